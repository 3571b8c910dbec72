#pragma once
// A conversion's options as the controls hold them, for the tests of its
// start and of what the user reads of it.

#include "convert/convstart.h"

namespace testing_support {

// Options that pass every check of a conversion's start.
inline ConvOptions validOptions() {
    ConvOptions o;
    o.workName = L"trip";
    o.targetText = L"C:\\out";
    o.threadText = L"4";
    o.qualityText = L"75";
    o.formatText = L"WEBP";
    return o;
}

}  // namespace testing_support
