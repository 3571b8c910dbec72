// The conversion start's checks in their order, the readings of the options,
// the job folder and the outputs in the way.

#include <gtest/gtest.h>

#include <functional>

#include "base/paths.h"
#include "convert/convstart.h"
#include "srclist/srclistmodel.h"
#include "support/convert_samples.h"
#include "support/srclist_samples.h"
#include "support/testsupport.h"

using namespace testing_support;

// Pins down what happens between the options a user sets and the first image converted: the
// options are checked, read into settings, the job folder is made and files already under the
// job's output names are found. The option tests begin with validOptions() and change only what
// they are about, so an unexpected result points at that change. The settings from
// convSettingsFrom also feed outputsInTheWay, which works out the names of a job from its items.
// The folder and output tests use a TempDir because their results depend on what is really on
// disk.
TEST(ConvStart, ChecksInOrderWithTheirProblems) {
    using K = StartProblemKind;
    // Rows that break two options at once pin the order of the checks: with both the work name and
    // the target empty, only NoWorkName may come back. An expected nullopt means the conversion
    // may start.
    struct Case {
        const char* what;
        std::function<void(ConvOptions&)> change;
        std::optional<StartProblem> expected;
    } cases[] = {
        {"valid", [](ConvOptions&) {}, std::nullopt},
        {"width 0.9 counts as 0", [](ConvOptions& o) { o.workType = ResizeMode::Width; o.width = 0.9; },
         StartProblem{.kind = K::NoWidth}},
        {"width 1", [](ConvOptions& o) { o.workType = ResizeMode::Width; o.width = 1; }, std::nullopt},
        {"size before work name", [](ConvOptions& o) { o.workType = ResizeMode::Height; o.workName.clear(); o.targetText.clear(); },
         StartProblem{.kind = K::NoHeight}},
        {"none ignores sizes", [](ConvOptions& o) { o.workType = ResizeMode::None; }, std::nullopt},
        {"work name before target", [](ConvOptions& o) { o.workName.clear(); o.targetText.clear(); },
         StartProblem{.kind = K::NoWorkName}},
        {"bad work name before target", [](ConvOptions& o) { o.workName = L"a:b"; o.targetText.clear(); },
         StartProblem{.kind = K::BadWorkName, .name = NameProblem::ForbiddenCharacter, .subject = L"a:b"}},
        {"target", [](ConvOptions& o) { o.targetText.clear(); }, StartProblem{.kind = K::NoTarget}},
        {"relative target", [](ConvOptions& o) { o.targetText = L"C:out"; },
         StartProblem{.kind = K::TargetNotFull, .subject = L"C:out"}},
        {"share target", [](ConvOptions& o) { o.targetText = L"\\\\nas\\photos"; }, std::nullopt},
    };
    // Every row gets fresh options, so one row's change can't leak into the next.
    for (const auto& c : cases) {
        ConvOptions o = validOptions();
        c.change(o);
        EXPECT_EQ(checkConvStart(o), c.expected) << c.what;
    }
    using P = NameProblem;
    // ".." also ends in a dot but must be OnlyDotsOrBlanks, so that reading wins over
    // TrailingBlankOrDot. A leading blank is accepted. The empty name gives None here because
    // checkConvStart reports it as NoWorkName.
    for (auto [name, problem] : {std::pair{L"trip.", P::TrailingBlankOrDot}, {L"trip ", P::TrailingBlankOrDot},
                                 {L"..", P::OnlyDotsOrBlanks}, {L"  ", P::OnlyDotsOrBlanks}, {L"CON", P::RefusedByWindows},
                                 {L" 여행 사진", P::None}, {L"", P::None}})
        EXPECT_EQ(folderNameProblem(name), problem) << name;
    // The tab stands for the control characters, which are refused like the punctuation. The colon
    // is covered by the "a:b" row above.
    for (const wchar_t* bad : {L"a\\b", L"a/b", L"a*", L"a?", L"a\"", L"a<", L"a>", L"a|", L"a\tb"})
        EXPECT_EQ(folderNameProblem(bad), NameProblem::ForbiddenCharacter) << bad;
}

TEST(ConvStart, ReadsTheOptions) {
    ConvOptions o = validOptions();
    o.hasRandName = true;
    o.hasCount = true;
    o.workType = ResizeMode::Width;
    // Sizes are cut toward zero, not rounded: 1366.9 becomes 1366, and -0.7 becomes 0 rather than
    // -1.
    o.width = 1366.9;
    o.height = -0.7;
    ConvSettings s = convSettingsFrom(o, {});
    // targetPath is already the job folder, the target joined with the work name, so later steps
    // must not append the name again.
    EXPECT_EQ(s.targetPath, L"C:\\out\\trip");
    EXPECT_EQ(s.workName, L"trip");
    EXPECT_TRUE(s.hasRandName);
    EXPECT_FALSE(s.hasDate);
    EXPECT_TRUE(s.hasCount);
    EXPECT_EQ(s.convExt, OutputFormat::Webp);
    EXPECT_EQ(s.convWidth, 1366);
    EXPECT_EQ(s.convHeight, 0);
    EXPECT_EQ(s.workType, ResizeMode::Width);
    EXPECT_EQ(s.convQuality, 75);
    EXPECT_EQ(s.threadLimitCnt, 4);
    // The counter is read straight from a default-made ConvRun, so the pointer must lead to a
    // counter from the start and not be null.
    EXPECT_EQ(ConvRun{}.workers->load(), 0) << "a job starts with no worker at work";

    // The match is exact and case-sensitive, and whatever isn't matched falls back to JPEG: "PNG"
    // gives .png but "png" gives .jpg.
    for (auto [text, ext] : {std::pair{L"JPG", L".jpg"}, {L"JPEG", L".jpg"}, {L"WEBP", L".webp"}, {L"PNG", L".png"},
                             {L"png", L".jpg"}, {L"GIF", L".jpg"}, {L"", L".jpg"}})
        EXPECT_EQ(extensionOf(convExtFor(text)), ext) << text;

    // The whole text has to be a number: "75%" reads as 0, not as 75 with the rest dropped.
    o.threadText = L"여덟";
    o.qualityText = L"75%";
    s = convSettingsFrom(o, {});
    EXPECT_EQ(s.threadLimitCnt, 0) << "not a number: one image at a time";
    EXPECT_EQ(s.convQuality, 0);
}

TEST(ConvStart, DecimalIntegers) {
    EXPECT_EQ(parseDecimal(L"16"), 16);
    EXPECT_EQ(parseDecimal(L"+7"), 7);
    EXPECT_EQ(parseDecimal(L"-0"), 0);
    EXPECT_EQ(parseDecimal(L"-42"), -42);
    EXPECT_EQ(parseDecimal(L"9223372036854775807"), INT64_MAX);
    // The lowest value has no positive counterpart in 64 bits, so reading the digits as a positive
    // number and negating at the end would overflow here.
    EXPECT_EQ(parseDecimal(L"-9223372036854775808"), INT64_MIN);
    // Overflow is refused, not clamped, and the last entry is a full-width digit, so only ASCII
    // digits count. The result is nullopt rather than 0, which keeps bad text apart from a real
    // "0".
    for (const wchar_t* bad : {L"", L"+", L"-", L" 1", L"1 ", L"1.0", L"0x10", L"9223372036854775808", L"１"})
        EXPECT_EQ(parseDecimal(bad), std::nullopt) << bad;
}

TEST(ConvStart, JobFolderIsCreatedOrItsFailureNamed) {
    TempDir root;
    ConvOptions o = validOptions();
    // Neither level of the target exists yet, so together with the work name three folders have to
    // be made in one call.
    o.targetText = root / L"새 폴더\\깊이";
    const std::wstring job = jobFolderOf(o);
    EXPECT_EQ(job, root / L"새 폴더\\깊이\\trip");
    EXPECT_EQ(prepareJobFolder(job), std::nullopt);
    EXPECT_TRUE(isExistFolder(job));
    EXPECT_EQ(prepareJobFolder(job), std::nullopt) << "an existing folder is used as it is";

    // A file where a folder on the way should be.
    writeFile(root / L"file", "x");
    const std::wstring blocked = root / L"file\\trip";
    auto problem = prepareJobFolder(blocked);
    // The lines below dereference the problem, so the test has to stop here if there is none.
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, StartProblemKind::JobFolderNotMade);
    EXPECT_EQ(problem->subject, blocked);
    EXPECT_NE(problem->systemCode, 0u) << "the system's error";
}

TEST(ConvStart, OutputsInTheWayAreFoundAsTheFileSystemComparesNames) {
    TempDir dir;
    std::vector<SrcListItem> items;
    const std::wstring src = dir / L"src\\";
    for (const wchar_t* name : {L"1.jpg", L"2.jpg", L"3.jpg"}) items.push_back(listItem(src, name));
    // The item in group A goes to its own subfolder as ow_A and doesn't take a number from the
    // three others, whose names are ow, ow (1) and ow (2).
    items.push_back(listItem(src, L"4.jpg", L"A"));
    ConvOptions o = validOptions();
    o.workName = L"ow";
    o.targetText = dir.path();
    const ConvSettings settings = convSettingsFrom(o, items);
    const std::wstring job = dir / L"ow";
    EXPECT_TRUE(outputsInTheWay(settings).empty()) << "no job folder, nothing in the way";

    // Folders alone are no obstacle; only files under the job's names are.
    ASSERT_TRUE(makeDirAll(job + L"\\A"));
    EXPECT_TRUE(outputsInTheWay(settings).empty());
    writeFile(job + L"\\ow.webp", "mine");
    writeFile(job + L"\\OW (1).WEBP", "mine");
    writeFile(job + L"\\ow (3).webp", "not a name of this job");
    writeFile(job + L"\\A\\ow_A.webp", "mine");
    // "OW (1).WEBP" is reported in the spelling the job would write, not the one on disk. "ow
    // (2).webp" is a name of this job but has no file, so it is left out. The comparison also
    // fixes the order, which follows the items.
    const auto inTheWay = outputsInTheWay(settings);
    EXPECT_EQ(inTheWay, (std::vector<std::wstring>{job + L"\\ow.webp", job + L"\\ow (1).webp", job + L"\\A\\ow_A.webp"}));
}
