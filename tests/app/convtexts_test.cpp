// What the user reads of a conversion: the start's messages in the order of
// its checks and their owners, the message after a job, the progress count and
// the question about files in the way.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/convtexts.h"
#include "base/paths.h"
#include "support/convert_samples.h"
#include "support/testsupport.h"

using namespace testing_support;

namespace {

// Both checkConvStart and prepareJobFolder answer with an optional problem. Passing "no problem"
// on as nullopt lets a start that is allowed be compared with its expected value in the same way
// as one that is refused.
std::optional<StartMessage> messageOf(const std::optional<StartProblem>& problem) {
    if (!problem) return std::nullopt;
    return startMessage(*problem);
}

}  // namespace

// Each case spoils options that pass as they stand, which the first case proves, so the change
// alone decides the outcome. Where a case spoils two things, the message of the earlier check is
// expected: the size comes first, then the work name, then the target. "a:b" with an empty target,
// for example, must still be refused for its name.
TEST(ConvTexts, StartChecksInOrderWithTheirMessagesAndOwners) {
    struct Case {
        const char* what;
        std::function<void(ConvOptions&)> change;
        // The flag is ownedByMain: false for the messages about a size, true for those about the
        // work name or the target folder.
        std::optional<StartMessage> expected;
    } cases[] = {
        {"valid", [](ConvOptions&) {}, std::nullopt},
        {"width 0", [](ConvOptions& o) { o.workType = ResizeMode::Width; }, StartMessage{L"변환할 폭 값을 입력하세요.", false}},
        {"width 0.9 counts as 0", [](ConvOptions& o) { o.workType = ResizeMode::Width; o.width = 0.9; },
         StartMessage{L"변환할 폭 값을 입력하세요.", false}},
        {"width negative", [](ConvOptions& o) { o.workType = ResizeMode::Width; o.width = -5; },
         StartMessage{L"변환할 폭 값을 입력하세요.", false}},
        {"width 1", [](ConvOptions& o) { o.workType = ResizeMode::Width; o.width = 1; }, std::nullopt},
        {"height 0.5", [](ConvOptions& o) { o.workType = ResizeMode::Height; o.height = 0.5; o.width = 800; },
         StartMessage{L"변환할 높이 값을 입력하세요.", false}},
        {"none ignores sizes", [](ConvOptions& o) { o.workType = ResizeMode::None; }, std::nullopt},
        {"size before work name", [](ConvOptions& o) { o.workType = ResizeMode::Height; o.workName.clear(); o.targetText.clear(); },
         StartMessage{L"변환할 높이 값을 입력하세요.", false}},
        {"work name before target", [](ConvOptions& o) { o.workName.clear(); o.targetText.clear(); },
         StartMessage{L"작업명칭을 입력하세요.", true}},
        {"target", [](ConvOptions& o) { o.targetText.clear(); }, StartMessage{L"대상 폴더를 선택하세요.", true}},
        {"forbidden character", [](ConvOptions& o) { o.workName = L"a:b"; o.targetText.clear(); },
         StartMessage{L"작업명칭에는 \\ / : * ? \" < > | 문자와 제어 문자를 쓸 수 없습니다.", true}},
        {"trailing dot", [](ConvOptions& o) { o.workName = L"trip."; },
         StartMessage{L"작업명칭은 공백이나 점(.)으로 끝날 수 없습니다.", true}},
        {"trailing blank", [](ConvOptions& o) { o.workName = L"trip "; },
         StartMessage{L"작업명칭은 공백이나 점(.)으로 끝날 수 없습니다.", true}},
        {"only dots", [](ConvOptions& o) { o.workName = L".."; },
         StartMessage{L"작업명칭은 점(.)이나 공백만으로 지을 수 없습니다.", true}},
        {"only blanks", [](ConvOptions& o) { o.workName = L"  "; },
         StartMessage{L"작업명칭은 점(.)이나 공백만으로 지을 수 없습니다.", true}},
        {"device name", [](ConvOptions& o) { o.workName = L"CON"; },
         StartMessage{L"작업명칭 \"CON\"은(는) 폴더 이름으로 쓸 수 없습니다.", true}},
        {"leading blank is fine", [](ConvOptions& o) { o.workName = L" 여행 사진"; }, std::nullopt},
        {"relative target", [](ConvOptions& o) { o.targetText = L"out"; },
         StartMessage{L"저장경로는 드라이브 문자(C:\\…)나 \\\\서버\\공유로 시작하는 전체 경로여야 합니다.\nout", true}},
        {"drive-relative target", [](ConvOptions& o) { o.targetText = L"C:out"; },
         StartMessage{L"저장경로는 드라이브 문자(C:\\…)나 \\\\서버\\공유로 시작하는 전체 경로여야 합니다.\nC:out", true}},
        {"share target", [](ConvOptions& o) { o.targetText = L"\\\\nas\\photos"; }, std::nullopt},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that no change reaches the next one.
        ConvOptions o = validOptions();
        c.change(o);
        EXPECT_EQ(messageOf(checkConvStart(o)), c.expected) << c.what;
    }
    // The forbidden characters beyond the colon, which the table covers, and a tab for the control
    // characters. Only the presence of a problem is checked here; the table holds the wording.
    for (const wchar_t* bad : {L"a\\b", L"a/b", L"a*", L"a?", L"a\"", L"a<", L"a>", L"a|", L"a\tb"})
        EXPECT_FALSE(workNameProblem(bad).empty()) << bad;
}

TEST(ConvTexts, AJobFolderNotMadeIsNamedWithTheSystemsReason) {
    TempDir root;
    // A file where a folder on the way should be.
    writeFile(root / L"file", "x");
    // A file cannot hold a folder, so making this one must fail whatever rights the test runs
    // with.
    const std::wstring blocked = root / L"file\\trip";
    auto message = messageOf(prepareJobFolder(blocked));
    // An assertion that ends the test, since the lines below dereference the message.
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->ownedByMain);
    // rfind with position 0 can match only at the very start, so this is a "begins with" test that
    // leaves the system's own wording after the blank line open.
    EXPECT_EQ(message->text.rfind(L"작업 폴더를 만들 수 없습니다.\n" + blocked + L"\n\n", 0), 0u) << message->text;
    EXPECT_NE(message->text.find(L"("), std::wstring::npos) << "the system's reason with its code";
}

// One list of results grows through the test, so each expected count includes the rows pushed
// before it: none, then 3 converted, then 5 with two failures, then 17.
TEST(ConvTexts, TheEndOfAJobSaysWhatWasConvertedWhereWhatFailedAndWhatWasStopped) {
    const std::wstring job = L"C:\\out\\trip";
    std::vector<ItemResult> results;
    // An empty list has a text of its own; it must not read as "all 0 converted".
    EXPECT_EQ(jobSummary(results, job), L"목록에 이미지가 없어 변환하지 않았습니다.\nC:\\out\\trip");
    for (int i = 0; i < 3; ++i) results.push_back({L"C:\\src\\ok" + std::to_wstring(i) + L".jpg", L"o", ItemReason::Converted});
    EXPECT_EQ(jobSummary(results, job), L"이미지 3개를 모두 변환했습니다.\nC:\\out\\trip");

    // The last value is the tool's exit status, which the message repeats in parentheses. The
    // other reasons pushed here leave it out.
    results.push_back({L"C:\\src\\zero.jpg", L"", ItemReason::ExitStatus, 1});
    results.push_back({L"C:\\src\\text.png", L"", ItemReason::NoOutput});
    EXPECT_EQ(jobSummary(results, job), L"이미지 5개 중 3개를 변환했습니다.\nC:\\out\\trip\n"
                                        L"\n2개를 변환하지 못했습니다."
                                        L"\nzero.jpg: 이미지를 읽거나 쓸 수 없습니다 (변환 도구 종료 코드 1)"
                                        L"\ntext.png: 결과 파일이 만들어지지 않았습니다");

    // With the two failures above this makes 12. The ten that are named are zero.jpg, text.png and
    // bad0 to bad7, which leaves bad8 and bad9 to the "외 2개" line.
    for (int i = 0; i < 10; ++i)
        results.push_back({L"C:\\src\\bad" + std::to_wstring(i) + L".jpg", L"", ItemReason::TimeLimit});
    // Cancelled rows count towards the total but not as failures: 3 converted + 12 failed + 2
    // cancelled = 17.
    results.push_back({L"C:\\src\\later1.jpg", L"", ItemReason::Cancelled});
    results.push_back({L"C:\\src\\later2.jpg", L"", ItemReason::Cancelled});
    const std::wstring many = jobSummary(results, job);
    EXPECT_EQ(many.rfind(L"이미지 17개 중 3개를 변환했습니다.\nC:\\out\\trip\n\n12개를 변환하지 못했습니다.\n", 0), 0u);
    EXPECT_NE(many.find(L"bad7.jpg"), std::wstring::npos);
    EXPECT_EQ(many.find(L"bad8.jpg"), std::wstring::npos) << "only the first ten are named";
    EXPECT_EQ(many.find(L"later"), std::wstring::npos) << "stopped images are counted, not named";
    // Checks the end of the text: first the failures left unnamed, 12 - 10 = 2, then the cancelled
    // images in a paragraph of their own.
    EXPECT_TRUE(many.ends_with(L"\n… 외 2개\n\n취소되어 2개는 변환하지 않았습니다.")) << ::testing::PrintToString(many);
    EXPECT_EQ(progressCountText(37, 259), L"37 / 259");
}

// The paths go in whole and are shown relative to the job folder, so a file in a sub-folder keeps
// that folder's name, as in "A\ow_A.webp".
TEST(ConvTexts, TheQuestionAboutOutputsInTheWayNamesTheFirstFive) {
    const std::wstring job = L"C:\\out\\ow";
    const std::vector<std::wstring> inTheWay{job + L"\\ow.webp", job + L"\\ow (1).webp", job + L"\\A\\ow_A.webp"};
    const std::wstring question = inTheWayQuestion(inTheWay, job);
    // In the literal, "\now" is a line break followed by "ow". The comparison stops after "예: ",
    // so the explanation of the answers can be reworded without touching this test.
    EXPECT_EQ(question.rfind(L"작업 폴더에 결과 파일과 이름이 같은 파일이 3개 있습니다.\n" + job + L"\n\now.webp\now (1).webp\nA\\ow_A.webp\n\n예: ", 0),
              0u)
        << ::testing::PrintToString(question);
    std::vector<std::wstring> many;
    // Eight files, f0 to f7: five are named, f4 being the last of them, and 8 - 5 = 3 are only
    // counted.
    for (int i = 0; i < 8; ++i) many.push_back(job + L"\\f" + std::to_wstring(i) + L".webp");
    const std::wstring long_ = inTheWayQuestion(many, job);
    EXPECT_NE(long_.find(L"\nf4.webp\n… 외 3개\n"), std::wstring::npos) << ::testing::PrintToString(long_);
    EXPECT_EQ(long_.find(L"f5.webp"), std::wstring::npos);
}
