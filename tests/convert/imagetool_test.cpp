#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "base/files.h"
#include "base/paths.h"
#include "convert/imagetool.h"
#include "convert/toolcleanup.h"
#include "convert/toolsource.h"
#include "convert/toolpolicy.h"
#include "support/testsupport.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace {

using namespace testing_support;
using Args = std::vector<std::wstring>;

// The members are initialised in the order they are declared, so dir must stay ahead of log and
// toolDir, which are built from it. A test that expects an exact listing of toolDir relies on the
// folder holding just the copied tool and its policy.
class FakeToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFakeMagick(log);
        tool = testTool();
        // This comes after tool is set, because the helper copies from tool.exe and then points
        // tool at the copy. From here on a test's runs use the copy in toolDir.
        useToolCopy(toolDir, &ownPolicy);
    }
    void TearDown() override {
        for (const wchar_t* name : {L"FAKE_MAGICK_NO_OUTPUT", L"FAKE_MAGICK_OUTPUT", L"FAKE_MAGICK_EXIT",
                                    L"FAKE_MAGICK_SLEEP_MS", L"FAKE_MAGICK_LOG", L"FAKE_MAGICK_FRAMES_ON"})
            SetEnvironmentVariableW(name, nullptr);
        setToolTimeLimit(savedLimit);
    }
    // The arguments of each run, as the tool received them.
    std::vector<std::vector<std::string>> runs() {
        // Rows whose first column is not "start" are passed over, and the third column holds all
        // the arguments of one run in one string. splitLoggedArgs leaves out the "-define
        // filename:literal=true" that leads the logged list, so the first entry of a single
        // conversion's list is its source or its decode hint.
        std::vector<std::vector<std::string>> out;
        for (const auto& row : readFakeLog(log)) {
            if (row.size() >= 3 && row[0] == "start") out.push_back(splitLoggedArgs(row[2]));
        }
        return out;
    }
    // The stand-in tool copied into a folder of its own, with policy text beside it.
    void useToolCopy(const std::wstring& folder, const std::string* policy) {
        makeDirAll(folder);
        // The copy is made from whatever tool.exe names now, so a second call copies the earlier
        // copy, and tool.exe may only be changed after it. A failed ASSERT here returns from this
        // helper alone; the calling test goes on.
        ASSERT_TRUE(CopyFileW(tool.exe.c_str(), (folder + L"\\magick_x64.exe").c_str(), FALSE));
        tool.exe = folder + L"\\magick_x64.exe";
        // A null policy leaves the folder without a policy.xml, which is how a test gets a tool
        // that has none beside it.
        if (policy) writeFile(folder + L"\\policy.xml", *policy);
    }
    // Lines the stand-in logged at its start: time, arguments, current folder.
    std::vector<std::vector<std::string>> starts() {
        // Unlike runs(), this keeps the whole row: column 2 is the raw argument string and column
        // 3 the folder the tool ran in.
        std::vector<std::vector<std::string>> out;
        for (const auto& row : readFakeLog(log))
            if (row.size() >= 4 && row[0] == "start") out.push_back(row);
        return out;
    }
    TempDir dir;
    std::wstring log = dir / L"tool.log";
    // The tool the test runs: a copy of the stand-in in a folder of its own.
    ToolPlace tool;
    std::wstring toolDir = dir / L"tool";
    const std::string ownPolicy = kMagickPolicy;
    // Read when the fixture is constructed, before a test body can call setToolTimeLimit, so
    // TearDown puts back the value from before the test.
    std::chrono::milliseconds savedLimit = toolTimeLimit();
};

TEST_F(FakeToolTest, PathsWithBlanksAndKoreanReachTheToolAsSingleArguments) {
    const std::wstring src = dir / L"내 사진\\a b.jpg";
    const std::wstring dst = dir / L"결과 폴더\\c d.webp";
    makeDirAll(dir / L"결과 폴더");
    // The result is an optional error text, so having no value means success.
    EXPECT_FALSE(widthConvertImage(tool, src, dst, 800, 75, -90).has_value());
    const auto r = runs();
    ASSERT_EQ(r.size(), 1u);
    // The order matters to the picture: it is turned upright first, then resized to the asked
    // width, and the asked rotation comes last.
    const std::vector<std::string> want = {win32::Narrow(src), "-auto-orient", "-resize", "800", "-quality", "75",
                                           "-rotate", "-90"};
    // The last argument is left out of the comparison because it is the name the tool writes to,
    // which is not dst and is looked at in the next test. The ASSERT before this does not show
    // that r[0] has entries, only that there was one run.
    EXPECT_EQ(std::vector<std::string>(r[0].begin(), r[0].end() - 1), want);
    EXPECT_EQ(readFile(dst), "fake") << "the tool's output is moved to the destination";
}

TEST_F(FakeToolTest, TheToolWritesAShortNameInItsOwnFolder) {
    const std::wstring dst = dir / L"out.png";
    EXPECT_FALSE(qualityConvertImage(tool, dir / L"in.jpg", dst, 75, 0).has_value());
    const auto r = runs();
    ASSERT_EQ(r.size(), 1u);
    const std::wstring written = win32::Widen(r[0].back());
    // Joining with ".." gives the folder that holds a file, so this compares the two folders and
    // not the names.
    EXPECT_EQ(JoinPath({written, L".."}), JoinPath({tool.exe, L".."}));
    // The bound is on what the written name adds to the folder: fewer than 40 characters,
    // separator included. It keeps the path given to the tool short.
    EXPECT_LT(written.size(), JoinPath({tool.exe, L".."}).size() + 40);
    EXPECT_EQ(pathExtension(written), L".png") << "the extension gives the format";
    EXPECT_FALSE(fileExists(written)) << "moved, not copied";
    EXPECT_EQ(readFile(dst), "fake");
}

TEST_F(FakeToolTest, SuccessNeedsStatusZeroAndANonEmptyOutput) {
    struct Case {
        const char* what;
        const wchar_t* exitStatus;  // none: 0
        const wchar_t* output;      // none: no file; otherwise its content
        ToolResult want;
    };
    // The third and fourth rows fix which result wins when two things go wrong: a status other
    // than zero is reported as ExitStatus whether or not a file was written. NoOutput is left for
    // a run that ended with status 0 but gave nothing usable.
    const Case cases[] = {
        {"no output", nullptr, nullptr, ToolResult::NoOutput},
        {"empty output", nullptr, L"", ToolResult::NoOutput},
        {"partial output, then died", L"3", L"half a file", ToolResult::ExitStatus},
        {"status 1 without output", L"1", nullptr, ToolResult::ExitStatus},
        {"good", nullptr, L"whole", ToolResult::Converted},
    };
    for (const auto& c : cases) {
        // A null value removes the variable, so nothing set for one case carries over to the next.
        SetEnvironmentVariableW(L"FAKE_MAGICK_EXIT", c.exitStatus);
        SetEnvironmentVariableW(L"FAKE_MAGICK_NO_OUTPUT", c.output ? nullptr : L"1");
        SetEnvironmentVariableW(L"FAKE_MAGICK_OUTPUT", c.output);
        // Each case has a destination named after it, so a file from one case cannot be taken for
        // the output of another.
        const std::wstring dst = dir / (win32::Widen(c.what) + L".jpg");
        const ToolOutcome got = runImageTool(tool, qualityConvertArgs(dir / L"in.jpg", dst, 75, 0));
        EXPECT_EQ(got.result, c.want) << c.what;
        // Holds in both directions: the good case must have its file, and the partial output of
        // the case with status 3 must not reach the destination.
        EXPECT_EQ(fileExists(dst), c.want == ToolResult::Converted) << c.what;
        // Only the cases that set a status have a number to compare with; for the others the
        // result alone is checked.
        if (c.exitStatus) {
            EXPECT_EQ(got.exitStatus, std::stoul(c.exitStatus)) << c.what;
        }
    }
    EXPECT_EQ(listFiles(toolDir), (std::vector<std::wstring>{L"magick_x64.exe", L"policy.xml"}))
        << "failed runs leave nothing in the tool's folder";
}

TEST_F(FakeToolTest, AFailedRunLeavesAnExistingDestinationAndFails) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_NO_OUTPUT", L"1");
    const std::wstring dst = dir / L"out.jpg";
    writeFile(dst, "already here");
    // Both entry points must give the same error text, and the old content must survive both runs.
    // That works because the tool never writes to dst itself: its output is moved there only after
    // a good run.
    EXPECT_EQ(qualityConvertImage(tool, dir / L"in.jpg", dst, 75, 0), std::optional<std::wstring>(L"convert error"));
    EXPECT_EQ(heightConvertImage(tool, dir / L"in.jpg", dst, 10, 75, 0), std::optional<std::wstring>(L"convert error"));
    EXPECT_EQ(readFile(dst), "already here");
}

TEST_F(FakeToolTest, AnUnwritableOutputNameFails) {
    // The first three names hold characters that Windows does not allow in a file name. The fourth
    // is a legal path into a folder that does not exist, and that folder must not be created for
    // it.
    for (const wchar_t* name : {L"bad?name.png", L"bad<name>.png", L"bad|name.png", L"no\\such\\folder.png"}) {
        const std::wstring dst = dir / name;
        const ToolOutcome got = runImageTool(tool, qualityConvertArgs(dir / L"in.jpg", dst, 75, 0));
        // The result is NotPlaced and not NoOutput, because the tool writes to a name of its own
        // and succeeds; the bad name matters only when the output is moved.
        EXPECT_EQ(got.result, ToolResult::NotPlaced) << win32::Narrow(name);
        EXPECT_EQ(qualityConvertImage(tool, dir / L"in.jpg", dst, 75, 0),
                  std::optional<std::wstring>(L"convert error"));
    }
    // The listing covers folders as well as files, so a folder "no" would show up here. The
    // presence of tool.log shows that the tool did run.
    EXPECT_EQ(listFiles(dir.path()), (std::vector<std::wstring>{L"tool", L"tool.log"})) << "nothing written elsewhere";
    EXPECT_EQ(listFiles(toolDir), (std::vector<std::wstring>{L"magick_x64.exe", L"policy.xml"}));
}

TEST_F(FakeToolTest, OutputNamesAreTakenLiterallyByTheTool) {
    // The tool has no escape for "%" in an output name: it is told to take
    // the names as given, and a "%" in its folder is passed as it is.
    useToolCopy(dir / L"tool 50%d", &ownPolicy);
    // There is a percent sign in the source, in the destination and in the tool's folder. Only the
    // first and the last of these reach the tool, since the destination's own name is used for the
    // move alone.
    qualityConvertImage(tool, dir / L"in%d.jpg", dir / L"a%d 50%.jpg", 75, 0);
    const auto s = starts();
    ASSERT_EQ(s.size(), 1u);
    std::vector<std::string> raw;
    std::istringstream parts(s[0][2]);
    // The logged string is split here at its separator, 0x1F, because splitLoggedArgs drops the
    // leading pair that this test wants to see.
    for (std::string arg; std::getline(parts, arg, '\x1f');) raw.push_back(arg);
    // The next checks take the first two entries and the last one, so a shorter list has to stop
    // the test here.
    ASSERT_GE(raw.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(raw.begin(), raw.begin() + 2),
              (std::vector<std::string>{"-define", "filename:literal=true"}));
    const std::vector<std::string> own = splitLoggedArgs(s[0][2]);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.front(), win32::Narrow(dir / L"in%d.jpg")) << "the source is passed unchanged";
    // A search from the end that may only match at position 0 is a test for a prefix. The rest of
    // the name differs from run to run and is not checked.
    EXPECT_EQ(raw.back().rfind(win32::Narrow(dir / L"tool 50%d\\tirvo_out_"), 0), 0u) << raw.back();
}

TEST_F(FakeToolTest, WithoutItsOwnPolicyBesideItTheToolIsNotRun) {
    // An XML comment changes no setting, yet the policy must be refused: what counts is that the
    // text is exactly the expected one, not that it means the same.
    const std::string altered = std::string(kMagickPolicy) + "<!-- changed -->";
    struct Case {
        const char* what;
        const std::string* policy;
    };
    const Case cases[] = {{"missing", nullptr}, {"altered", &altered}};
    for (const auto& c : cases) {
        // Each case gets a folder of its own, so the policy that SetUp placed in toolDir is not
        // beside this copy.
        useToolCopy(dir / win32::Widen(c.what), c.policy);
        const std::wstring dst = dir / (win32::Widen(c.what) + L".jpg");
        EXPECT_EQ(runImageTool(tool, qualityConvertArgs(dir / L"in.jpg", dst, 75, 0)).result, ToolResult::NotConfined)
            << c.what;
        EXPECT_FALSE(fileExists(dst));
    }
    EXPECT_TRUE(runs().empty()) << "the tool was started";
}

TEST_F(FakeToolTest, TheToolRunsInItsOwnFolder) {
    // Whatever folder the program was started from.
    wchar_t old[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, old);
    SetCurrentDirectoryW(dir.path().c_str());
    const ToolOutcome got = runImageTool(tool, qualityConvertArgs(dir / L"in.jpg", dir / L"out.jpg", 75, 0));
    // Put back before anything is asserted: the current folder belongs to the whole process, and a
    // failing ASSERT returns at once. Windows also refuses to remove a folder that is some
    // process's current one, which would keep dir from being deleted.
    SetCurrentDirectoryW(old);
    EXPECT_TRUE(got.ok());
    const auto s = starts();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(win32::EqualPathText(JoinPath({win32::Widen(s[0][3])}), toolDir)) << s[0][3];
}

TEST_F(FakeToolTest, TheToolsTemporaryFilesGoToAFolderOfTheRunsOwnThatGoesWithItHoweverItEnds) {
    const EnvironmentOverride tempFile(L"FAKE_MAGICK_TEMP_FILE", std::wstring(L"1"));
    // The second case never ends by itself, so this limit is also about how long it takes.
    setToolTimeLimit(std::chrono::milliseconds(1500));
    struct Case {
        const char* how;
        const wchar_t* sleep;
        ToolResult result;
    };
    const Case cases[] = {{"ending by itself", nullptr, ToolResult::Converted},
                          {"ended at the time limit", L"never", ToolResult::TimeLimit}};
    for (const Case& c : cases) {
        const EnvironmentOverride sleep(L"FAKE_MAGICK_SLEEP_MS", c.sleep ? std::wstring(c.sleep) : std::wstring());
        EXPECT_EQ(runImageTool(tool, qualityConvertArgs(dir / L"in.jpg", dir / L"out.jpg", 75, 0)).result, c.result)
            << c.how;
        // The log grows over both cases, so the last "temp" row is kept, which is the one of the
        // run just made. If that run logged none in the first case, temp stays empty and the
        // prefix check below fails.
        std::wstring temp;
        for (const auto& row : readFakeLog(log))
            if (row.size() >= 2 && row[0] == "temp") temp = win32::Widen(row[1]);
        EXPECT_EQ(temp.rfind(toolDir + L"\\magick-tmp\\", 0), 0u) << c.how << ": " << win32::Narrow(temp);
        EXPECT_FALSE(fileExists(temp)) << c.how;
        // The magick-tmp folder itself must be gone too, not only the run's folder inside it,
        // because the listing would show it.
        EXPECT_EQ(listFiles(toolDir), (std::vector<std::wstring>{L"magick_x64.exe", L"policy.xml"})) << c.how;
        // Removes the output of the first case, so that the second starts without a file at the
        // destination.
        DeleteFileW((dir / L"out.jpg").c_str());
    }
}

TEST_F(FakeToolTest, TemporaryFoldersOfRunsCutShortGoAtTheNextStartUnlessJustMade) {
    const std::wstring root = toolDir + L"\\magick-tmp";
    // The first two names are sixteen hexadecimal digits, the form of a run's folder; the third is
    // not of that form.
    const std::wstring old = root + L"\\0123456789abcdef", young = root + L"\\fedcba9876543210",
                       other = root + L"\\not-a-run";
    for (const std::wstring& folder : {old, young, other}) {
        makeDirAll(folder);
        // Adding a file sets the write time of its folder, so the files have to be in place before
        // the folder's time is moved back below.
        writeFile(folder + L"\\magick-1234", std::string(4096, 'x'));
    }
    // Last written to two minutes ago.
    {
        // A folder can only be opened with FILE_FLAG_BACKUP_SEMANTICS, and FILE_WRITE_ATTRIBUTES
        // is enough for SetFileTime. The handle does not share deletion, so it has to be closed,
        // by the end of this block, before the sweep can remove the folder.
        win32::UniqueHandle h(CreateFileW(old.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_TRUE(h);
        FILETIME t;
        GetSystemTimeAsFileTime(&t);
        // The two 32-bit halves are joined into one number, so that the subtraction can borrow
        // from the high half.
        ULARGE_INTEGER v{{t.dwLowDateTime, t.dwHighDateTime}};
        // File times count units of 100 ns, 10,000,000 to the second, so two minutes are
        // 1,200,000,000 units.
        v.QuadPart -= 120ull * 10'000'000ull;
        t = {v.LowPart, v.HighPart};
        ASSERT_TRUE(SetFileTime(h.get(), nullptr, nullptr, &t));
    }
    // With a limit of one minute, the folder set back by two minutes is over it, and the one made
    // a moment ago is well within it.
    removeStaleToolTemporaries(tool, std::chrono::minutes(1));
    EXPECT_FALSE(fileExists(old));
    EXPECT_TRUE(fileExists(young + L"\\magick-1234")) << "a run may be starting";
    EXPECT_TRUE(fileExists(other + L"\\magick-1234")) << "not a run's folder";
}

TEST_F(FakeToolTest, ANeverEndingToolIsEndedAtTheTimeLimit) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"never");
    setToolTimeLimit(std::chrono::milliseconds(1500));
    const std::wstring dst = dir / L"out.jpg";
    const auto start = std::chrono::steady_clock::now();
    const ToolOutcome got = runImageTool(tool, qualityConvertArgs(dir / L"in.jpg", dst, 75, 0));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(got.result, ToolResult::TimeLimit);
    // The lower bound shows that the tool was given its full time. The upper one is wide, so that
    // a slow machine does not fail the test while a run without an end still does.
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_FALSE(fileExists(dst));
    const auto r = runs();
    ASSERT_EQ(r.size(), 1u);
    // The arguments are logged when the tool starts, so the name it was to write to is known even
    // though it was ended early.
    EXPECT_FALSE(fileExists(win32::Widen(r[0].back()))) << "the temporary name is cleared";
}

TEST_F(FakeToolTest, EachOutputOfARunHoldsItsOwnImageOnly) {
    // A source that decodes into two frames, between two of one frame.
    SetEnvironmentVariableW(L"FAKE_MAGICK_FRAMES_ON", L"multi=2");
    // The two formats differ in the case under test: a WebP file can hold several frames, while
    // for PNG the tool writes a file for each frame under names derived from the given one.
    for (const wchar_t* ext : {L".webp", L".png"}) {
        SCOPED_TRACE(win32::Narrow(ext));
        // The list is built anew for each format because it is moved into the run.
        std::vector<ToolImage> images;
        for (const wchar_t* name : {L"a", L"multi", L"c"})
            images.push_back({{dir / (std::wstring(name) + L".png"), dir / (std::wstring(name) + L"_out" + ext)}, {}});
        // All three images go through one run, and the outcomes come back in the order of the
        // images. The failure of the middle one as PNG must not touch the outcomes of its
        // neighbours.
        const auto outcomes = runImageToolGroup(tool, std::move(images));
        ASSERT_EQ(outcomes.size(), 3u);
        EXPECT_EQ(outcomes[0].result, ToolResult::Converted);
        EXPECT_EQ(readFile(dir / (std::wstring(L"a_out") + ext)), "a.png#0\n");
        EXPECT_EQ(outcomes[2].result, ToolResult::Converted);
        EXPECT_EQ(readFile(dir / (std::wstring(L"c_out") + ext)), "c.png#0\n") << "nothing of its neighbour";
        if (std::wstring(ext) == L".webp") {
            // One file of its own two frames.
            EXPECT_EQ(outcomes[1].result, ToolResult::Converted);
            EXPECT_EQ(readFile(dir / L"multi_out.webp"), "multi.png#0\nmulti.png#1\n");
        } else {
            // Written frame by frame beside its name: no output, nothing left.
            EXPECT_EQ(outcomes[1].result, ToolResult::NoOutput);
            EXPECT_FALSE(fileExists(dir / L"multi_out.png"));
        }
    }
    for (const auto& name : listFiles(toolDir))
        EXPECT_TRUE(name == L"magick_x64.exe" || name == L"policy.xml") << win32::Narrow(name) << " left behind";
}

TEST_F(FakeToolTest, ASourceBeyondThePathLimitReachesTheToolByAShortNameThatGoesAfterTheRun) {
    // Each round adds a separator and 60 characters until the folder alone has at least 300,
    // beyond the 260 of the classic Windows path limit, while each single name stays well within
    // what a file system takes.
    std::wstring deep = dir.path();
    while (deep.size() < 300) deep += L"\\" + std::wstring(60, L'f');
    ASSERT_TRUE(makeDirAll(deep));
    const std::wstring src = deep + L"\\사진.jpg";
    writeFile(src, "the source");
    {
        // The short name lasts as long as this object, so the object must outlive the run that
        // reads through the name. The block ends it before the folder is listed.
        const ToolSourceName name(tool, src);
        EXPECT_LT(name.Path().size(), 260u);
        EXPECT_EQ(JoinPath({name.Path(), L".."}), toolDir);
        EXPECT_EQ(pathExtension(name.Path()), L".jpg");
        EXPECT_EQ(readFile(name.Path()), "the source");
        EXPECT_FALSE(widthConvertImage(tool, name.Path(), dir / L"out.jpg", 100, 75, 0).has_value());
    }
    const auto r = runs();
    ASSERT_EQ(r.size(), 1u);
    // Covers the output name as well as the source: not one argument may be as long as the limit.
    for (const std::string& arg : r[0]) EXPECT_LT(win32::Widen(arg).size(), 260u) << arg;
    EXPECT_EQ(readFile(src), "the source") << "the source itself untouched";
    EXPECT_EQ(listFiles(toolDir), (std::vector<std::wstring>{L"magick_x64.exe", L"policy.xml"})) << "the name goes";
    // A short path is given as it is.
    EXPECT_EQ(ToolSourceName(tool, dir / L"a.jpg").Path(), dir / L"a.jpg");
}

// A source of more than 260 characters under dir, with the content given.
std::wstring deepSource(const TempDir& dir, const std::wstring& name, const std::string& content) {
    std::wstring deep = dir.path();
    while (deep.size() < 300) deep += L"\\" + std::wstring(60, L'd');
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(makeDirAll(deep));
    writeFile(deep + L"\\" + name, content);
    return deep + L"\\" + name;
}

// The files of the tool's folder besides the tool and its policy.
std::vector<std::wstring> leftIn(const std::wstring& toolDir) {
    std::vector<std::wstring> left = listFiles(toolDir);
    std::erase_if(left, [](const std::wstring& n) { return n == L"magick_x64.exe" || n == L"policy.xml"; });
    return left;
}

TEST_F(FakeToolTest, AReadOnlySourcesShortNameGoesAfterTheRun) {
    const std::wstring src = deepSource(dir, L"locked.jpg", "the source");
    // LongPath gives a form of the path that these Win32 calls accept beyond 260 characters.
    ASSERT_TRUE(SetFileAttributesW(LongPath(src).c_str(), FILE_ATTRIBUTE_READONLY));
    {
        const ToolSourceName name(tool, src);
        // The short name must really lie in the tool's folder; otherwise the check that nothing is
        // left there would prove nothing.
        EXPECT_EQ(JoinPath({name.Path(), L".."}), toolDir);
        EXPECT_EQ(readFile(name.Path()), "the source");
        EXPECT_FALSE(widthConvertImage(tool, name.Path(), dir / L"out.jpg", 100, 75, 0).has_value());
    }
    EXPECT_EQ(leftIn(toolDir), std::vector<std::wstring>{}) << "the copy goes";
    // The short name has to be deletable, and DeleteFileW refuses a read-only file. This checks
    // that the attribute was not taken off the source to get there.
    EXPECT_EQ(GetFileAttributesW(LongPath(src).c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
        << "the source stays read-only";
    // The attribute is cleared so that the temporary folder and its content can be deleted.
    SetFileAttributesW(LongPath(src).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FakeToolTest, TheSweepOfShortNamesGoesByWhenEachWasMadeAndKeepsAnyInUse) {
    // A photo taken hours ago, given by a short name now: a link to it, or a
    // copy of it when it is read-only, keeps its old write time.
    const std::wstring photo = deepSource(dir, L"old.jpg", "old photo");
    const std::wstring locked = deepSource(dir, L"locked.jpg", "old locked photo");
    // At three hours both photos are past the sweep's limit of one hour, so a sweep that went by
    // write time alone would delete their short names while they are in use.
    ageFile(photo, 3);
    ageFile(locked, 3);
    ASSERT_TRUE(SetFileAttributesW(LongPath(locked).c_str(), FILE_ATTRIBUTE_READONLY));
    // Names as a run of another program left them: stamped with the moment
    // they were made, or by an earlier version without a stamp.
    auto stamped = [&](long long hoursAgo) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        // Two hours are 2 * 3600 * 10,000,000 = 72,000,000,000 units. For -5 the cast wraps round
        // and the unsigned subtraction wraps back, so the stamp ends up 180,000,000,000 units
        // ahead of now.
        const unsigned long long at = ((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
                                      static_cast<unsigned long long>(hoursAgo * 3600 * 10'000'000LL);
        wchar_t name[64];
        swprintf(name, 64, L"tirvo_src_%016llx_0a1b2c3d.jpg", at);
        return std::wstring(name);
    };
    struct Case {
        std::wstring name;
        int writtenHoursAgo;
        bool readOnly, removed;
    };
    // Where a name has a stamp, the stamp decides and the write time is ignored, as the second and
    // third rows show from both sides. Without a stamp the write time decides. The last name has
    // seven digits after the second underscore where a stamped name has eight, so it is kept
    // although it is two hours old.
    const Case cases[] = {
        {stamped(2), 2, false, true},
        {stamped(2), 0, false, true},    // written since, as a copy keeps its source's time
        {stamped(0), 3, false, false},   // made just now from an old photo
        {stamped(-5), 3, false, false},  // made by a clock ahead of this one
        {stamped(2), 2, true, true},     // a copy of a read-only photo
        {L"tirvo_src_0123456789abcdef.jpg", 2, true, true},  // an earlier version's
        {L"tirvo_src_0123456789abcdef.jpg", 0, false, false},
        {L"tirvo_src_0123456789abcdef_0a1b2c3.jpg", 2, false, false},  // not a name of ours
    };
    for (const Case& c : cases) {
        const std::wstring path = toolDir + L"\\" + c.name;
        writeFile(path, "short name");
        // The time is set after the file is written, since writing would set it to now, and the
        // file becomes read-only last.
        ageFile(path, c.writtenHoursAgo);
        if (c.readOnly) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        {
            // Both kinds of short name are alive in the tool's folder during the sweep, in every
            // case. The two ASSERT_NE checks make sure that short names were made, as a short path
            // would have been handed back unchanged.
            const ToolSourceName link(tool, photo), copy(tool, locked);
            ASSERT_NE(link.Path(), photo);
            ASSERT_NE(copy.Path(), locked);
            removeStaleToolOutputs(tool, std::chrono::hours(1));
            EXPECT_EQ(readFile(link.Path()), "old photo") << "a link in use stays";
            EXPECT_EQ(readFile(copy.Path()), "old locked photo") << "a copy in use stays";
            EXPECT_EQ(fileExists(path), !c.removed) << win32::Narrow(c.name);
        }
        // A case that should be kept is removed here, and DeleteFileW needs the read-only
        // attribute gone. Where the sweep has already removed the file, both calls fail without
        // effect.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        // Checked after the block above has ended, so the link and the copy have to be gone as
        // well.
        EXPECT_EQ(leftIn(toolDir), std::vector<std::wstring>{}) << win32::Narrow(c.name);
    }
    EXPECT_EQ(readFile(photo), "old photo");
    SetFileAttributesW(LongPath(locked).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FakeToolTest, ARunOfManyTellsEachWrittenOutputAndEndsWhenItsReportFails) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"400");
    // A function and not a list, because each of the two runs below takes its images over.
    auto group = [&] {
        std::vector<ToolImage> images;
        for (int i = 0; i < 5; ++i)
            images.push_back({qualityConvertArgs(dir / (L"in" + std::to_wstring(i) + L".jpg"),
                                                 dir / (L"out" + std::to_wstring(i) + L".jpg"), 75, 0),
                              {}});
        return images;
    };
    std::vector<size_t> told;
    // The callback is given the number of outputs written so far, not the index of an image.
    const auto outcomes = runImageToolGroup(tool, group(), nullptr, [&](size_t written) { told.push_back(written); });
    ASSERT_EQ(outcomes.size(), 5u);
    for (const ToolOutcome& o : outcomes) EXPECT_EQ(o.result, ToolResult::Converted);
    // Told while the run went on, each number once at most and never the
    // whole run: the last output is known when the run has ended.
    EXPECT_GE(told.size(), 2u) << "outputs appear 400 ms apart";
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    // Sorted and without equal neighbours means strictly rising: 1, 2, 4 would pass, as outputs
    // may appear between two looks, but 1, 2, 2 would not.
    EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end());
    // EXPECT_GE above does not stop the test, and back() must not be called on an empty list.
    if (!told.empty()) {
        EXPECT_LE(told.back(), 4u);
    }

    // A report that fails ends the run at once, and the failure goes on.
    DeleteFileW(log.c_str());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(runImageToolGroup(tool, group(), nullptr, [](size_t) { throw std::runtime_error("report failed"); }),
                 std::runtime_error);
    // The first report comes after about 400 ms. A run that went on to its end would take about
    // 2000 ms and miss this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900)) << "five images take 2 s";
    const auto rows = readFakeLog(log);
    ASSERT_EQ(rows.size(), 1u) << "started, and ended before its own end";
    EXPECT_EQ(rows[0][0], "start");
}

TEST_F(FakeToolTest, InARunOfManyEachImageClearsTheDecodeHintOfTheImagesBeforeIt) {
    const std::wstring big = dir / L"big.jpg";
    writeFile(big, jpegHeaderOnly(5120, 2880));
    std::vector<ToolImage> images;
    // For width 1280 the big photo is decoded at half, 2560x1440, twice the output. For width 400
    // a quarter, 1280x720, is enough, since an eighth would give only 640. The second image has no
    // hint of its own and the fourth is not resized, so each of them has to undo the one before.
    // The fifth follows an image without a hint and has nothing to undo.
    images.push_back({widthConvertArgs(big, dir / L"o1.png", 1280, 75, 0), {}});
    images.push_back({widthConvertArgs(fixture(L"photo.png"), dir / L"o2.png", 32, 75, 0), {}});
    images.push_back({widthConvertArgs(big, dir / L"o3.png", 400, 75, 0), {}});
    images.push_back({qualityConvertArgs(big, dir / L"o4.png", 75, 0), {}});
    // The tool refuses to undo a hint no longer in force.
    images.push_back({widthConvertArgs(fixture(L"photo.png"), dir / L"o5.png", 32, 75, 0), {}});
    images.push_back({widthConvertArgs(big, dir / L"o6.png", 1280, 75, 0), {}});
    const auto outcomes = runImageToolGroup(tool, std::move(images));
    ASSERT_EQ(outcomes.size(), 6u);
    const auto r = runs();
    // All six images share one process, and a define stays in force there until it is undone, so a
    // hint could reach the images after it.
    ASSERT_EQ(r.size(), 1u);
    // Each image's arguments from its bracket (or, the last, from the one
    // before's end) up to its source.
    std::vector<std::vector<std::string>> leads;
    std::vector<std::string> lead;
    // Collects the options directly before each source. An option is kept until a plain value
    // follows: "-resize" is taken in, then "1280" empties the list again. The value of the hint
    // begins with "jpeg:" and is kept, so "-define" and its value are still there when the source
    // comes.
    for (const std::string& a : r[0]) {
        if (a == "(" || a == ")") continue;
        if (a == win32::Narrow(big) || a == win32::Narrow(fixture(L"photo.png"))) {
            leads.push_back(lead);
            lead.clear();
        } else if (a.rfind("-", 0) == 0 || a.rfind("+", 0) == 0 || a.rfind("jpeg:", 0) == 0) {
            lead.push_back(a);
        } else {
            lead.clear();
        }
    }
    // Only the options that stand before each source.
    const std::vector<std::vector<std::string>> want = {
        {"-define", "jpeg:size=2560x1440"},
        {"+define", "jpeg:size"},
        {"-define", "jpeg:size=1280x720"},
        {"+define", "jpeg:size"},
        {},
        {"-define", "jpeg:size=2560x1440"},
    };
    EXPECT_EQ(leads, want);
}

TEST(ImageTool, MissingToolFailsWithoutOutput) {
    TempDir dir;
    const ToolPlace missing{dir / L"no-tool.exe"};
    // The right policy is put beside the missing tool so that the check for it passes and the run
    // gets as far as starting the process. Without it the result would be NotConfined.
    writeFileAtomically(dir / L"policy.xml", magickPolicyBytes());
    const std::wstring dst = dir / L"out.jpg";
    EXPECT_EQ(runImageTool(missing, widthConvertArgs(fixture(L"photo.jpg"), dst, 10, 75, 0)).result,
              ToolResult::NotStarted);
    EXPECT_EQ(widthConvertImage(missing, fixture(L"photo.jpg"), dst, 10, 75, 0),
              std::optional<std::wstring>(L"convert error"));
    EXPECT_FALSE(fileExists(dst));
}

// Real conversions by the carried tool, checked with its identify.
class RealToolTest : public ::testing::Test {
protected:
    void SetUp() override { useRealMagick(); }
    TempDir dir;
};

TEST_F(RealToolTest, ARunBeyondItsLimitsFailsInsteadOfFillingTheDisk) {
    // A whole picture of one colour, 6000 x 6000: about 576 MB as the tool
    // holds it, converted within limits far below that, then within the
    // machine's.
    const std::wstring src = dir / L"flat.png", out = dir / L"flat.jpg";
    writeFile(src, blackPng(6000, 6000));
    constexpr std::uint64_t kMiB = 1 << 20;
    // The two limits come to 128 MiB together, far less than the picture needs, so the tool gives
    // up with a failing status of its own instead of using more.
    const ToolOutcome cramped =
        runImageTool(testTool(), qualityConvertArgs(src, out, 75, 0), {}, nullptr, {64 * kMiB, 64 * kMiB});
    EXPECT_EQ(cramped.result, ToolResult::ExitStatus);
    EXPECT_FALSE(fileExists(out));
    // The same conversion without these limits succeeds, which shows that the limits and not the
    // picture made the first one fail.
    EXPECT_TRUE(runImageTool(testTool(), qualityConvertArgs(src, out, 75, 0)).ok());
    EXPECT_EQ(identify(out), "JPEG 6000 6000");
}

TEST_F(RealToolTest, ConvertsEachSourceFormatWithResizeAndRotation) {
    struct Case {
        const wchar_t* source;
        const wchar_t* out;
        const char* kind;  // quality, width, height
        int size, rotate;
        std::string want;
    };
    // The JPEG, PNG, BMP and WebP photos are all 64x32. The size is applied before the rotation:
    // width 40 gives 40x20, and -90 turns that into 20x40. For "quality" the size is not used and
    // stands at 0.
    const Case cases[] = {
        {L"photo.jpg", L"q.png", "quality", 0, 0, "PNG 64 32"},
        {L"photo.png", L"q.jpg", "quality", 0, 90, "JPEG 32 64"},
        {L"photo.bmp", L"w.webp", "width", 100, 0, "WEBP 100 50"},
        {L"photo.webp", L"w.jpg", "width", 40, -90, "JPEG 20 40"},
        {L"photo.jpg", L"h.webp", "height", 16, 0, "WEBP 32 16"},
        {L"photo.bmp", L"h.png", "height", 64, 180, "PNG 128 64"},
        {L"photo.webp", L"q.png", "quality", 0, -270, "PNG 32 64"},
    };
    for (const auto& c : cases) {
        // The source's name is part of the output's, because q.png is the output of two cases.
        const std::wstring out = dir / (std::wstring(c.source) + L"-" + c.out);
        const std::wstring src = fixture(c.source);
        ToolError err;
        // The kinds are compared as strings; == on two const char pointers would compare
        // addresses.
        if (std::string(c.kind) == "quality") err = qualityConvertImage(testTool(), src, out, 80, c.rotate);
        if (std::string(c.kind) == "width") err = widthConvertImage(testTool(), src, out, c.size, 80, c.rotate);
        if (std::string(c.kind) == "height") err = heightConvertImage(testTool(), src, out, c.size, 80, c.rotate);
        EXPECT_FALSE(err.has_value()) << win32::Narrow(out);
        EXPECT_EQ(identify(out), c.want) << win32::Narrow(out);
    }
}

// The file without a PNG's tIME chunk, which holds the moment it was written;
// other files as they are.
std::string withoutWriteTime(const std::string& bytes) {
    // Anything that does not begin with the PNG signature is returned unchanged, so callers can
    // pass files of all formats.
    if (bytes.rfind("\x89PNG", 0) != 0) return bytes;
    std::string out = bytes.substr(0, 8);
    // A chunk is a length, a type, the data and a checksum, 12 bytes besides the data. The loop
    // stops when fewer than 12 bytes are left. With a length that points past the end, substr
    // takes what there is and the next position ends the loop.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        // PNG stores the length with its highest byte first, and it counts the data alone. A tIME
        // chunk has a length of 7, so 19 bytes are passed over.
        const size_t length = (size_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        // The keyword of a tEXt chunk ends with a zero byte, and 15 is the 14 characters of
        // "date:timestamp" and that byte. The length is given so that the zero takes part in the
        // comparison and a longer keyword does not match.
        const bool written = bytes.compare(at + 4, 4, "tIME") == 0 ||
                             (bytes.compare(at + 4, 4, "tEXt") == 0 && bytes.compare(at + 8, 15, "date:timestamp\0", 15) == 0);
        if (!written) out += bytes.substr(at, length + 12);
        at += length + 12;
    }
    return out;
}

TEST_F(RealToolTest, AnImageConvertedInARunOfManyIsByteIdenticalToItsOwnRun) {
    const std::wstring oriented = dir / L"oriented.jpg";
    writeFile(oriented, withExifOrientation(readFile(fixture(L"photo.jpg")), 6));
    struct Case {
        std::wstring source;
        const wchar_t* ext;
        const char* kind;  // quality, width, height
        int size, rotate;
    };
    const Case cases[] = {
        {fixture(L"photo.jpg"), L".jpg", "quality", 0, 0},     {fixture(L"photo.png"), L".webp", "width", 100, 90},
        {fixture(L"photo.bmp"), L".png", "height", 20, -90},   {fixture(L"photo.webp"), L".jpg", "width", 40, 180},
        {fixture(L"disc.png"), L".jpg", "quality", 0, 0},      {fixture(L"disc.webp"), L".png", "height", 48, 270},
        {oriented, L".webp", "width", 30, 0},                  {fixture(L"photo4x3.jpg"), L".jpg", "height", 200, -270},
        {fixture(L"redleft.png"), L".webp", "quality", 0, -180}, {oriented, L".png", "quality", 0, 90},
        // Decoded at half its size, then the same photo decoded whole, and
        // another image after it, once the hint is undone; then again.
        {fixture(L"photo4x3.jpg"), L".png", "width", 16, 0},   {fixture(L"photo4x3.jpg"), L".png", "quality", 0, 0},
        {fixture(L"photo.png"), L".jpg", "width", 50, 0},      {fixture(L"photo4x3.jpg"), L".webp", "width", 16, 90},
        {fixture(L"photo.webp"), L".png", "height", 20, 0},
    };
    auto argsFor = [](const Case& c, const std::wstring& out) {
        if (std::string(c.kind) == "width") return widthConvertArgs(c.source, out, c.size, 80, c.rotate);
        if (std::string(c.kind) == "height") return heightConvertArgs(c.source, out, c.size, 80, c.rotate);
        return qualityConvertArgs(c.source, out, 80, c.rotate);
    };
    // The index is that of the first photo4x3.jpg case of width 16. A case added before it shifts
    // the index, and this check with it.
    ASSERT_EQ(argsFor(cases[10], L"o.png").front(), L"-define") << "the photo is decoded at half its size";
    std::vector<ToolImage> group;
    std::vector<std::wstring> alone, grouped;
    for (size_t i = 0; i < std::size(cases); ++i) {
        alone.push_back(dir / (L"alone" + std::to_wstring(i) + cases[i].ext));
        grouped.push_back(dir / (L"grouped" + std::to_wstring(i) + cases[i].ext));
        // The output made alone is the reference, from a process that has seen no other image. The
        // same arguments but for the output name then go into the group.
        ASSERT_TRUE(runImageTool(testTool(), argsFor(cases[i], alone.back())).ok()) << i;
        group.push_back({argsFor(cases[i], grouped.back()), {}});
    }
    const std::vector<ToolOutcome> outcomes = runImageToolGroup(testTool(), std::move(group));
    ASSERT_EQ(outcomes.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(outcomes[i].ok()) << i;
        // Byte for byte, but for the moment of writing a PNG carries (its
        // time chunk, and the tool's "date:timestamp" text).
        const std::string a = withoutWriteTime(readFile(alone[i])), g = withoutWriteTime(readFile(grouped[i]));
        // Two missing or empty outputs would compare as equal, so one side is first shown to have
        // content.
        EXPECT_FALSE(a.empty()) << i;
        // A plain comparison with a message of its own: EXPECT_EQ would print the bytes of both
        // files when they differ.
        EXPECT_TRUE(a == g) << "case " << i << ": " << identify(alone[i]) << " alone, " << identify(grouped[i])
                            << " grouped";
    }
}

TEST_F(RealToolTest, ExifOrientationIsAppliedBeforeResizeAndRotation) {
    const std::wstring src = dir / L"oriented.jpg";
    // Orientation 6: the stored 64x32 picture is shown turned right, 32x64.
    writeFile(src, withExifOrientation(readFile(fixture(L"photo.jpg")), 6));
    // identify gives the size as stored, without the orientation, so the tag alone has not changed
    // the picture.
    ASSERT_EQ(identify(src), "JPEG 64 32");
    EXPECT_FALSE(qualityConvertImage(testTool(), src, dir / L"upright.png", 75, 0).has_value());
    EXPECT_EQ(identify(dir / L"upright.png"), "PNG 32 64");
    // Turned upright first, 32x64 becomes 16x32 at width 16. Resized first, 64x32 would become
    // 16x8 and end up as 8x16.
    EXPECT_FALSE(widthConvertImage(testTool(), src, dir / L"w.png", 16, 75, 0).has_value());
    EXPECT_EQ(identify(dir / L"w.png"), "PNG 16 32");
    EXPECT_FALSE(widthConvertImage(testTool(), src, dir / L"wr.png", 16, 75, 90).has_value());
    EXPECT_EQ(identify(dir / L"wr.png"), "PNG 32 16") << "rotation comes last";
}

// A JPEG of fine detail (fineDetailBmp) made by the tool at quality 92.
std::wstring makeDetailJpeg(const TempDir& dir, const std::wstring& name, int width, int height) {
    const std::wstring bmp = dir / (name + L".bmp"), jpg = dir / (name + L".jpg");
    writeFile(bmp, fineDetailBmp(width, height));
    EXPECT_FALSE(qualityConvertImage(testTool(), bmp, jpg, 92, 0).has_value());
    return jpg;
}

// The conversion of a case, decoded at the size the output needs or whole.
struct Resized {
    const char* kind;  // width, height
    int size, rotate;
    Args args(const std::wstring& src, const std::wstring& out, bool whole) const {
        // Without a header the arguments carry no decode hint and the tool decodes the picture
        // whole. Both forms are otherwise the same, so a difference between their outputs comes
        // from the hint.
        const std::optional<ImageHeader> header = whole ? std::nullopt : readImageHeader(src);
        return std::string(kind) == "width" ? widthConvertArgs(src, out, size, 75, rotate, header)
                                            : heightConvertArgs(src, out, size, 75, rotate, header);
    }
};

TEST_F(RealToolTest, FineDetailDecodedAtTheOutputsScaleStaysWithinTheFloorOfTheWholeDecode) {
    // At 1600x1200 the first case sits exactly on its margin: width 400 needs 800, which is half.
    // Width 390 needs 780, more than the 600 of 3/8, and so still takes half. Width 160 needs 400
    // and width 80 needs 200, two and a half times each, which are exactly a quarter and an
    // eighth.
    const std::wstring src = makeDetailJpeg(dir, L"detail", 1600, 1200);
    // Each scale at the least margin it is taken with: 1/2 and 3/8 at twice
    // the output, 1/4 and 1/8 at two and a half times.
    const Resized cases[] = {
        {"width", 400, 0},  {"width", 390, 0}, {"height", 300, 90}, {"width", 300, 0},
        {"height", 225, 90}, {"width", 160, 0}, {"width", 80, 0},
    };
    // These are matched to the cases by position. The hint for 3/8 is not 600x450 but 533x400, a
    // third of the source.
    const wchar_t* hints[] = {L"jpeg:size=800x600", L"jpeg:size=800x600", L"jpeg:size=800x600",
                              L"jpeg:size=533x400", L"jpeg:size=533x400", L"jpeg:size=400x300",
                              L"jpeg:size=200x150"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Both outputs are PNG, which is lossless, so the comparison shows the effect of the
        // decoding alone.
        const std::wstring hinted = dir / (L"hinted" + std::to_wstring(i) + L".png");
        const std::wstring whole = dir / (L"whole" + std::to_wstring(i) + L".png");
        const Args args = cases[i].args(src, hinted, false);
        // Entry 0 is "-define" and entry 1 its value. Checked before the run, since with no hint
        // both outputs would come from the same whole decode and always agree.
        ASSERT_EQ(args[1], hints[i]) << i;
        ASSERT_TRUE(runImageTool(testTool(), args).ok()) << i;
        ASSERT_TRUE(runImageTool(testTool(), cases[i].args(src, whole, true)).ok()) << i;
        const std::string size = identify(whole);
        ASSERT_FALSE(size.empty()) << i;
        EXPECT_EQ(identify(hinted), size) << i;
        const std::optional<double> psnr = imagePsnr(hinted, whole);
        ASSERT_TRUE(psnr.has_value()) << i;
        // A higher value means closer pictures, so this is the floor for the loss that the smaller
        // decode may bring.
        EXPECT_GE(*psnr, 38.0) << "case " << i << ": " << identify(hinted);
    }
}

TEST_F(RealToolTest, EveryExifOrientationGivesTheSizeAndPictureOfTheWholeDecode) {
    // Twice the output whichever way it is turned upright: at 3/8 of the
    // size, 240 x 180, to width 120 when it stays wide; at half, 320 x 240,
    // for the rest.
    const std::string plain = readFile(makeDetailJpeg(dir, L"plain", 640, 480));
    const Resized turns[] = {{"width", 120, 0}, {"width", 120, 90}, {"height", 120, 0}, {"height", 120, -90}};
    std::vector<ToolImage> hinted, whole;
    std::vector<std::pair<std::wstring, std::wstring>> outputs;
    // Orientations 5 to 8 swap width and height when shown, 1 to 4 do not. With four turns each
    // this makes 32 images in each of the two runs.
    for (int o = 1; o <= 8; ++o) {
        const std::wstring src = dir / (L"o" + std::to_wstring(o) + L".jpg");
        writeFile(src, withExifOrientation(plain, o));
        for (size_t t = 0; t < std::size(turns); ++t) {
            const std::wstring name = L"o" + std::to_wstring(o) + L"t" + std::to_wstring(t);
            outputs.emplace_back(dir / (name + L"-hinted.png"), dir / (name + L"-whole.png"));
            hinted.push_back({turns[t].args(src, outputs.back().first, false), {}});
            whole.push_back({turns[t].args(src, outputs.back().second, true), {}});
            // Every case has to carry a hint, or it would compare a whole decode with another.
            EXPECT_EQ(hinted.back().args.front(), L"-define") << win32::Narrow(name);
        }
    }
    for (const ToolOutcome& o : runImageToolGroup(testTool(), std::move(hinted))) EXPECT_TRUE(o.ok());
    for (const ToolOutcome& o : runImageToolGroup(testTool(), std::move(whole))) EXPECT_TRUE(o.ok());
    for (const auto& [a, b] : outputs) {
        const std::string size = identify(b);
        ASSERT_FALSE(size.empty()) << win32::Narrow(b);
        EXPECT_EQ(identify(a), size) << win32::Narrow(a);
        const std::optional<double> rmse = imageRmse(a, b);
        ASSERT_TRUE(rmse.has_value()) << win32::Narrow(a);
        // The size cannot tell an upright picture from one that is mirrored or upside down, so the
        // pixels are compared as well.
        EXPECT_LE(*rmse, 0.02) << win32::Narrow(a);
    }
}

TEST_F(RealToolTest, EveryEncodingOfTheOrientationGivesTheOutputSizeOfTheWholeDecode) {
    // Stored wide and shown tall (orientation 6): taken for upright, it would
    // be decoded at 3/8, 75 pixels wide where 100 are asked.
    const std::string plain = readFile(makeDetailJpeg(dir, L"plain", 800, 200));
    struct Case {
        const char* what;
        std::vector<ExifField> ifd0, ifd1;
        const char* whole;  // the output's size from the whole decode
    };
    // Each field is a tag, a type and its values; 0x0112 is the orientation, type 3 a SHORT and 4
    // a LONG. With two values the first one counts. An orientation that stands only in the second
    // directory belongs to the thumbnail, so the picture stays wide and 800x200 becomes 100x25.
    const Case cases[] = {
        {"SHORT", {{0x0112, 3, {6}}}, {}, "PNG 100 400"},
        {"LONG", {{0x0112, 4, {6}}}, {}, "PNG 100 400"},
        {"two values", {{0x0112, 3, {6, 1}}}, {}, "PNG 100 400"},
        {"in the thumbnail's directory only", {}, {{0x0112, 3, {6}}}, "PNG 100 25"},
    };
    std::vector<ToolImage> hinted, whole;
    std::vector<std::tuple<std::string, std::wstring, std::wstring, const char*>> outputs;
    for (const bool bigEndian : {false, true}) {
        // With enlarging allowed, a decode that came out 75 wide would be blown up to 100 and have
        // the right size all the same. Only when enlarging is off does the size show that too
        // little was decoded.
        for (const bool noEnlarge : {false, true}) {
            for (size_t i = 0; i < std::size(cases); ++i) {
                const Case& c = cases[i];
                const std::wstring name = L"c" + std::to_wstring(i) + (bigEndian ? L"mm" : L"ii") +
                                          (noEnlarge ? L"-kept" : L"-enlarged");
                const std::wstring src = dir / (name + L".jpg");
                writeFile(src, withExifFields(plain, bigEndian, c.ifd0, c.ifd1));
                const std::wstring a = dir / (name + L"-hinted.png"), b = dir / (name + L"-whole.png");
                const OutputOptions options{.noEnlarge = noEnlarge};
                hinted.push_back({widthConvertArgs(src, a, 100, 75, 0, readImageHeader(src), options), {}});
                whole.push_back({widthConvertArgs(src, b, 100, 75, 0, std::nullopt, options), {}});
                outputs.emplace_back(std::string(c.what) + (bigEndian ? ", big-endian" : ", little-endian") +
                                         (noEnlarge ? ", not enlarged" : ""),
                                     a, b, c.whole);
            }
        }
    }
    for (const ToolOutcome& o : runImageToolGroup(testTool(), std::move(hinted))) EXPECT_TRUE(o.ok());
    for (const ToolOutcome& o : runImageToolGroup(testTool(), std::move(whole))) EXPECT_TRUE(o.ok());
    for (const auto& [what, a, b, size] : outputs) {
        // The size from the whole decode is checked against the table first, so the hinted output
        // is measured by what the tool does and not by an assumption about it.
        EXPECT_EQ(identify(b), size) << what << ": the tool reads it so";
        EXPECT_EQ(identify(a), size) << what;
    }
}

TEST_F(RealToolTest, SourcesWhoseHeadersLieConvertOrFailAsWhenDecodedWhole) {
    const std::string jpeg = readFile(makeDetailJpeg(dir, L"made", 640, 480));
    std::string damaged = withExifOrientation(jpeg, 6);
    // The index adds up the 2 bytes that start the file, 4 of the block's marker and length, 6 of
    // the "Exif" mark, and 4 of byte order and magic number. It is the first byte of the offset to
    // the directory.
    damaged[2 + 4 + 6 + 4] = '\x7F';  // the directory lies beyond the block
    // The bytes of a PNG under the name of a JPEG, so the extension says one format and the
    // content another.
    writeFile(dir / L"png.jpg", readFile(fixture(L"photo.png")));
    writeFile(dir / L"cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    // FF DA is the marker that starts the image data. Four bytes from there keep the marker and
    // its length field, so the header is there but no picture follows.
    writeFile(dir / L"cutheader.jpg", jpeg.substr(0, jpeg.find("\xFF\xDA") + 4));
    writeFile(dir / L"damaged.jpg", damaged);
    const wchar_t* names[] = {L"png.jpg", L"cut.jpg", L"cutheader.jpg", L"damaged.jpg"};
    for (const wchar_t* name : names) {
        const std::wstring src = dir / name;
        for (const Resized& r : {Resized{"width", 32, 0}, Resized{"height", 100, 90}}) {
            const std::wstring hinted = dir / (std::wstring(name) + L"-" + win32::Widen(r.kind) + L"-hinted.png");
            const std::wstring whole = dir / (std::wstring(name) + L"-" + win32::Widen(r.kind) + L"-whole.png");
            const ToolOutcome a = runImageTool(testTool(), r.args(src, hinted, false));
            const ToolOutcome b = runImageTool(testTool(), r.args(src, whole, true));
            EXPECT_EQ(a.result, b.result) << win32::Narrow(hinted);
            // Nothing here says which sources convert and which fail. What is asked is that the
            // hint makes no difference, in the result, the status or the size of the output.
            EXPECT_EQ(a.exitStatus, b.exitStatus) << win32::Narrow(hinted);
            const std::string size = identify(whole);
            EXPECT_EQ(size.empty(), !b.ok()) << win32::Narrow(whole) << " is there exactly when converted";
            EXPECT_EQ(identify(hinted), size) << win32::Narrow(hinted);
        }
    }
    // The picture cut short is still decoded at a smaller scale, and the PNG
    // is not.
    const Resized narrow{"width", 32, 0};
    EXPECT_EQ(narrow.args(dir / L"cut.jpg", L"o.png", false).front(), L"-define");
    // The first argument is the source itself, so no hint stands before it: the format is judged
    // by the content and not by the extension.
    EXPECT_EQ(narrow.args(dir / L"png.jpg", L"o.png", false).front(), dir / L"png.jpg");
}

TEST_F(RealToolTest, OutputNameWithPercentIsWrittenExactly) {
    // Percent signs in the tool's own folder too.
    useRealMagickIn(dir / L"tool 50%d");
    const std::wstring out = dir / L"trip%d_50%_%%.jpg";
    EXPECT_FALSE(qualityConvertImage(testTool(), fixture(L"photo.png"), out, 75, 0).has_value());
    // The exact listing shows that the name was neither expanded nor changed, and that no second
    // file was written under a name made from "%d".
    EXPECT_EQ(listFiles(dir.path()), (std::vector<std::wstring>{L"tool 50%d", L"trip%d_50%_%%.jpg"}));
    EXPECT_EQ(identify(out), "JPEG 64 32");
    // The tool writes into its own folder first, so this shows that the output was moved out whole
    // and nothing of the run remains.
    EXPECT_EQ(listFiles(dir / L"tool 50%d"), (std::vector<std::wstring>{L"magick_x64.exe", L"policy.xml"}));
}

TEST_F(RealToolTest, KoreanAndBlankPathsConvert) {
    makeDirAll(dir / L"사진 모음");
    const std::wstring src = dir / L"사진 모음\\바다 풍경.jpg";
    writeFile(src, readFile(fixture(L"photo.jpg")));
    const std::wstring out = dir / L"사진 모음\\결과 1.png";
    EXPECT_FALSE(widthConvertImage(testTool(), src, out, 32, 75, 0).has_value());
    EXPECT_EQ(identify(out), "PNG 32 16");
}

TEST_F(RealToolTest, TransparencyBecomesWhiteInJpegAndStaysElsewhere) {
    // A red disc on a transparent canvas; the corner is outside the disc.
    struct Case {
        const wchar_t* source;
        const wchar_t* out;
        const char* corner;  // "r,g,b,a", or the alpha alone after "alpha "
    };
    const Case cases[] = {
        {L"disc.png", L"png.jpg", "255,255,255,255"},
        {L"disc.webp", L"webp.jpg", "255,255,255,255"},
        {L"disc.png", L"png.png", "alpha 0"},
        {L"disc.webp", L"webp.webp", "alpha 0"},
    };
    for (const auto& c : cases) {
        const std::wstring out = dir / c.out;
        EXPECT_FALSE(qualityConvertImage(testTool(), fixture(c.source), out, 90, 0).has_value()) << win32::Narrow(out);
        const std::string corner = pixelAt(out, 1, 1);
        const std::string want = c.corner;
        // For "alpha 0" only the part after the last comma is compared with "0", because the
        // colour of a fully transparent pixel is not seen and may differ by format.
        if (want.rfind("alpha ", 0) == 0) {
            EXPECT_EQ(corner.substr(corner.rfind(',') + 1), want.substr(6)) << win32::Narrow(out) << " " << corner;
        } else {
            EXPECT_EQ(corner, want) << win32::Narrow(out);
        }
        const std::string centre = pixelAt(out, 32, 32);
        // std::stoi throws on an empty text, so an output that could not be read has to end the
        // test here.
        ASSERT_FALSE(centre.empty()) << win32::Narrow(out);
        // std::stoi stops at the first comma, so this reads the red part alone: "254,0,0,255"
        // gives 254. The margin leaves room for what lossy formats change.
        EXPECT_GT(std::stoi(centre), 230) << "the disc stays red: " << centre;
    }
}

}  // namespace
