#pragma once
// Two settings of different lengths, each filling every field, for tests
// that must tell one written file from another.

#include "app/settings.h"

namespace testing_support {

inline Settings settingsSample(int which) {
    Settings s;
    if (which == 0) {
        s.sourceFolder = L"C:\\Users\\민수\\Pictures\\여행 2024";
        s.targetFolder = L"D:\\공유";
        s.format = L"PNG";
        s.quality = 90;
        s.resize = ResizeMode::Width;
        s.width = 1280;
        s.height = 600;
        s.threads = 4;
        s.noEnlarge = true;
        s.stripMetadata = false;
        s.nameFrom = NameFrom::SourceName;
        s.keepFolders = true;
        s.keepDates = false;
        s.maxKB = 60;
        s.window = WindowPlace{40, 30, 1200, 760, false};
        s.panes = {700, 495};
    } else {
        s.sourceFolder = L"E:\\photos\\" + std::wstring(200, L'a');
        s.targetFolder = L"C:\\out, with a comma;and=equals";
        s.format = L"JPG";
        s.quality = 25;
        s.resize = ResizeMode::Height;
        s.width = 0;
        s.height = 99999;
        s.threads = 2;
        s.noEnlarge = false;
        s.stripMetadata = true;
        s.nameFrom = NameFrom::WorkName;
        s.keepFolders = false;
        s.keepDates = true;
        s.maxKB = 100000;
        s.window = WindowPlace{-8, -8, 1936, 1056, true};
        s.panes = {1, 2, 3};
    }
    return s;
}

}  // namespace testing_support
