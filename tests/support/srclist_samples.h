#pragma once
// A row of the source list, for the tests of the list and of its table.

#include <string>
#include <utility>

#include "srclist/srclistmodel.h"

namespace testing_support {

// The folder as given, with or without its "\".
inline SrcListItem listItem(std::wstring path, std::wstring name, std::wstring prefix = L"", int rotate = 0) {
    SrcListItem i;
    i.Path = std::move(path);
    i.Filename = std::move(name);
    i.Prefix = std::move(prefix);
    i.Rotate = rotate;
    return i;
}

}  // namespace testing_support
