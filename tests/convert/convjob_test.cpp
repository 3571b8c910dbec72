#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/paths.h"
#include "convert/convjob.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

SrcListItem item(const std::wstring& folder, const std::wstring& name, std::wstring prefix = L"", int rotate = 0) {
    SrcListItem i;
    i.Path = folder + L"\\";
    i.Filename = name;
    i.Prefix = std::move(prefix);
    i.Rotate = rotate;
    return i;
}

struct Reports {
    std::vector<int> progress;
    int completions = 0;
    int workersAtCompletion = -1;
};

Reports run(const ConvSettings& s) {
    Reports r;
    runConvJob(
        s, [&](int p) { r.progress.push_back(p); },
        [&] {
            ++r.completions;
            r.workersAtCompletion = s.currThreadCnt->load();
        });
    return r;
}

// One run of the stand-in tool: when it started and ended, and its output.
struct ToolRun {
    unsigned long long start = 0, end = 0;
    std::string out;
};

std::vector<ToolRun> toolRuns(const std::wstring& log) {
    std::map<std::string, ToolRun> byOut;
    std::vector<std::string> order;
    for (const auto& row : readFakeLog(log)) {
        if (row.size() < 3) continue;
        if (row[0] == "start") {
            const std::string out = row[2].substr(row[2].rfind('\x1f') + 1);
            byOut[out].out = out;
            byOut[out].start = std::stoull(row[1]);
            order.push_back(out);
        } else if (row[0] == "end") {
            byOut[row[2]].end = std::stoull(row[1]);
        }
    }
    std::vector<ToolRun> runs;
    for (const auto& o : order) runs.push_back(byOut[o]);
    return runs;
}

class FakeJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFakeMagick(log);
        settings.srcList = &model;
        settings.targetPath = dir / L"out\\trip";
        settings.workName = L"trip";
        settings.hasCount = true;
        settings.threadLimitCnt = 4;
        makeDirAll(settings.targetPath);
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", nullptr);
        SetEnvironmentVariableW(L"FAKE_MAGICK_LOG", nullptr);
    }
    void addItems(int n) {
        for (int i = 0; i < n; ++i) model.items.push_back(item(dir.path(), L"img" + std::to_wstring(i) + L".jpg"));
    }

    TempDir dir;
    std::wstring log = dir / L"tool.log";
    SrcListModel model;
    ConvSettings settings;
};

TEST_F(FakeJobTest, EachItemRunsTheToolOnceAndReportsInOrder) {
    addItems(5);
    model.items[1].checked = true;  // check marks play no part
    const Reports r = run(settings);
    EXPECT_EQ(r.progress, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.workersAtCompletion, 0) << "completion comes after every worker finished";
    const auto runs = toolRuns(log);
    ASSERT_EQ(runs.size(), 5u);
    for (const auto& run : runs) EXPECT_GT(run.end, 0u) << run.out;
    std::vector<std::wstring> outs;
    for (const auto& name : listFiles(settings.targetPath)) outs.push_back(name);
    EXPECT_EQ(outs, (std::vector<std::wstring>{L"0001_trip.jpg", L"0002_trip.jpg", L"0003_trip.jpg",
                                               L"0004_trip.jpg", L"0005_trip.jpg"}));
}

TEST_F(FakeJobTest, EmptyListGivesOnlyTheCompletionReport) {
    const Reports r = run(settings);
    EXPECT_TRUE(r.progress.empty());
    EXPECT_EQ(r.completions, 1);
    EXPECT_FALSE(fileExists(log));
}

TEST_F(FakeJobTest, LimitTwoDrainsBothBeforeStartingTheThird) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"1200");
    settings.threadLimitCnt = 2;
    addItems(4);
    run(settings);
    const auto runs = toolRuns(log);
    ASSERT_EQ(runs.size(), 4u);
    std::vector<ToolRun> byCount(runs);
    std::sort(byCount.begin(), byCount.end(), [](const ToolRun& a, const ToolRun& b) { return a.out < b.out; });
    const ToolRun &one = byCount[0], &two = byCount[1], &three = byCount[2], &four = byCount[3];
    EXPECT_LT(one.start, two.end) << "1 and 2 run together";
    EXPECT_LT(two.start, one.end) << "1 and 2 run together";
    EXPECT_GT(three.start, std::max(one.end, two.end)) << "3 starts after both have finished";
    EXPECT_GT(four.start, std::max(one.end, two.end));
    EXPECT_LT(three.start, four.end) << "3 and 4 run together";
    EXPECT_LT(four.start, three.end) << "3 and 4 run together";
}

TEST_F(FakeJobTest, LimitZeroConvertsOneAtATime) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"200");
    settings.threadLimitCnt = 0;
    addItems(3);
    run(settings);
    auto runs = toolRuns(log);
    ASSERT_EQ(runs.size(), 3u);
    std::sort(runs.begin(), runs.end(), [](const ToolRun& a, const ToolRun& b) { return a.start < b.start; });
    EXPECT_GT(runs[1].start, runs[0].end);
    EXPECT_GT(runs[2].start, runs[1].end);
}

TEST_F(FakeJobTest, WorkTypesPassTheirSizesAndRotation) {
    model.items = {item(dir.path(), L"a.jpg", L"", 90)};
    settings.convWidth = 640;
    settings.convHeight = 480;
    settings.convQuality = 60;
    settings.hasCount = false;
    for (const wchar_t* type : {L"none", L"width", L"height", L"other"}) {
        settings.workType = type;
        run(settings);
    }
    std::vector<std::string> argLines;
    for (const auto& row : readFakeLog(log))
        if (row[0] == "start") argLines.push_back(row[2]);
    ASSERT_EQ(argLines.size(), 3u) << "an unknown work type converts nothing";
    // The options between the source and the output.
    auto args = [](const std::string& line) {
        const auto all = splitLoggedArgs(line);
        return std::vector<std::string>(all.begin() + 1, all.end() - 1);
    };
    EXPECT_EQ(args(argLines[0]), (std::vector<std::string>{"-auto-orient", "-quality", "60", "-rotate", "90"}));
    EXPECT_EQ(args(argLines[1]), (std::vector<std::string>{"-auto-orient", "-resize", "640", "-quality", "60",
                                                           "-rotate", "90"}));
    EXPECT_EQ(args(argLines[2]), (std::vector<std::string>{"-auto-orient", "-resize", "x480", "-quality", "60",
                                                           "-rotate", "90"}));
}

// Real conversions by the carried tool.
class RealJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        useRealMagick();
        settings.srcList = &model;
        settings.workName = L"trip";
        settings.convQuality = 80;
        settings.threadLimitCnt = 4;
        settings.convExt = L".png";
        makeDirAll(src);
        for (const wchar_t* name : {L"photo.jpg", L"photo.png", L"photo.bmp", L"photo.webp"})
            writeFile(src + L"\\" + name, readFile(fixture(name)));
    }
    TempDir dir;
    std::wstring src = dir / L"사진";
    SrcListModel model;
    ConvSettings settings;
};

TEST_F(RealJobTest, PrefixesGetTheirSubFoldersAndBadSourcesLeaveAGap) {
    writeFile(src + L"\\broken.jpg", "not an image at all");
    model.items = {item(src, L"photo.jpg", L"A"), item(src, L"broken.jpg", L"A"), item(src, L"photo.png", L"A"),
                   item(src, L"photo.bmp", L"B", 90), item(src, L"photo.webp")};
    settings.targetPath = dir / L"out\\trip";
    settings.hasCount = true;
    settings.workType = L"width";
    settings.convWidth = 32;
    makeDirAll(settings.targetPath);
    const std::string before = readFile(src + L"\\photo.jpg");

    const Reports r = run(settings);
    EXPECT_EQ(r.progress, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(listFiles(settings.targetPath + L"\\A"),
              (std::vector<std::wstring>{L"0001_trip_A.png", L"0003_trip_A.png"}))
        << "the broken source leaves a gap and the job goes on";
    EXPECT_EQ(identify(settings.targetPath + L"\\A\\0001_trip_A.png"), "PNG 32 16");
    EXPECT_EQ(identify(settings.targetPath + L"\\B\\0004_trip_B.png"), "PNG 16 32");
    EXPECT_EQ(identify(settings.targetPath + L"\\0005_trip.png"), "PNG 32 16");
    EXPECT_EQ(readFile(src + L"\\photo.jpg"), before) << "sources are never modified";
}

TEST_F(RealJobTest, OutputNamedLikeASourceNeverOverwritesIt) {
    // Target folder = the sources' parent and work name = their folder's name:
    // the first output name is the source "trip.png" itself.
    const std::wstring tripDir = dir / L"trip";
    makeDirAll(tripDir);
    writeFile(tripDir + L"\\Trip.PNG", readFile(fixture(L"photo.png")));
    writeFile(tripDir + L"\\other.jpg", readFile(fixture(L"photo.jpg")));
    const std::string original = readFile(tripDir + L"\\Trip.PNG");
    model.items = {item(tripDir, L"other.jpg"), item(tripDir, L"Trip.PNG")};
    settings.targetPath = tripDir;
    settings.workType = L"height";
    settings.convHeight = 8;

    run(settings);
    EXPECT_EQ(readFile(tripDir + L"\\Trip.PNG"), original) << "the source image was overwritten";
    EXPECT_EQ(identify(tripDir + L"\\trip (1).png"), "PNG 16 8");
    EXPECT_EQ(identify(tripDir + L"\\trip (2).png"), "PNG 16 8");
}

}  // namespace
