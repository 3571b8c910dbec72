/*
 * Turns the outcomes of a conversion into the Korean texts the user reads; it shows no window
 * itself and keeps no state. Name checks go through one function that picks a sentence from a
 * table of texts, so the work name and the prefix share the same rules with different wording.
 * After a job, the summary sorts the results into converted, cancelled and failed, and takes the
 * reason of each failure it lists from the same function that explains a single item.
 */
#include "app/convtexts.h"

#include <windows.h>

#include "base/error.h"
#include "base/trace.h"

namespace {

// The system's text for the code, followed by the code in brackets.
std::wstring systemReason(DWORD code) { return systemErrorText(code) + L" (" + std::to_wstring(code) + L")"; }

// Cuts after the last separator of either kind: "a\b/c.png" gives "c.png". A path without one
// comes back whole, and one that ends in a separator gives an empty name.
std::wstring fileNameOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// The messages for one kind of name; the subject starts the one for a name
// Windows refuses.
struct NameTexts {
    // The first three are whole sentences, returned as they stand.
    const wchar_t* onlyDotsOrBlanks;
    const wchar_t* forbiddenCharacter;
    const wchar_t* trailingBlankOrDot;
    // A fragment, not a sentence: it goes before the quoted name in the text for a refused name.
    const wchar_t* subject;
};

// An empty result means the name has no problem, so callers can test the text itself.
std::wstring nameProblemText(NameProblem problem, const std::wstring& name, const NameTexts& t) {
    switch (problem) {
        case NameProblem::None: return {};
        case NameProblem::OnlyDotsOrBlanks: return t.onlyDotsOrBlanks;
        case NameProblem::ForbiddenCharacter: return t.forbiddenCharacter;
        case NameProblem::TrailingBlankOrDot: return t.trailingBlankOrDot;
        case NameProblem::RefusedByWindows:
            return std::wstring(t.subject) + L" \"" + name + L"\"은(는) 폴더 이름으로 쓸 수 없습니다.";
    }
    // Reached just for a value outside the enumerators; it reads as no problem.
    return {};
}

// Filled by position, so the order must follow the fields of NameTexts; a swap would compile and
// show the wrong sentence.
constexpr NameTexts kWorkNameTexts{L"작업명칭은 점(.)이나 공백만으로 지을 수 없습니다.",
                                   L"작업명칭에는 \\ / : * ? \" < > | 문자와 제어 문자를 쓸 수 없습니다.",
                                   L"작업명칭은 공백이나 점(.)으로 끝날 수 없습니다.", L"작업명칭"};
constexpr NameTexts kPrefixTexts{L"Prefix는 점(.)이나 공백만으로 지을 수 없습니다.",
                                 L"Prefix에는 \\ / : * ? \" < > | 문자와 제어 문자를 쓸 수 없습니다.",
                                 L"Prefix는 공백이나 점(.)으로 끝날 수 없습니다.", L"Prefix"};

}  // namespace

// The second value of each pair is ownedByMain. The subject's meaning depends on the kind: the
// name that breaks a rule, or the path that cannot be used.
StartMessage startMessage(const StartProblem& p) {
    switch (p.kind) {
        case StartProblemKind::NoWidth: return {L"변환할 폭 값을 입력하세요.", false};
        case StartProblemKind::NoHeight: return {L"변환할 높이 값을 입력하세요.", false};
        case StartProblemKind::NoWorkName: return {L"작업명칭을 입력하세요.", true};
        case StartProblemKind::BadWorkName: return {nameProblemText(p.name, p.subject, kWorkNameTexts), true};
        case StartProblemKind::NoTarget: return {L"대상 폴더를 선택하세요.", true};
        case StartProblemKind::TargetNotFull:
            return {L"저장경로는 드라이브 문자(C:\\…)나 \\\\서버\\공유로 시작하는 전체 경로여야 합니다.\n" + p.subject,
                    true};
        case StartProblemKind::JobFolderNotMade:
            return {L"작업 폴더를 만들 수 없습니다.\n" + p.subject + L"\n\n" + systemReason(p.systemCode), true};
    }
    // No return follows, so stop must not come back; a new kind without a case above ends up here.
    stop(L"unexpected start problem");
}

std::wstring workNameProblem(const std::wstring& workName) {
    return nameProblemText(folderNameProblem(workName), workName, kWorkNameTexts);
}

std::wstring prefixProblem(const std::wstring& prefix) {
    return nameProblemText(folderNameProblem(prefix), prefix, kPrefixTexts);
}

// Expects the files to lie under jobFolder, which must be the same spelling the paths were built
// from, since the shortening below goes by length alone.
std::wstring inTheWayQuestion(const std::vector<std::wstring>& inTheWay, const std::wstring& jobFolder) {
    std::wstring text = L"작업 폴더에 결과 파일과 이름이 같은 파일이 " + std::to_wstring(inTheWay.size()) +
                        L"개 있습니다.\n" + jobFolder + L"\n";
    constexpr size_t kListed = 5;
    for (size_t i = 0; i < inTheWay.size() && i < kListed; ++i) {
        const std::wstring& path = inTheWay[i];
        // Drops the folder and one separator: with "C:\out" (6 characters), "C:\out\a.jpg" is cut
        // at 7 and leaves "a.jpg". A path too short for that is shown whole, which also keeps
        // substr within its range.
        text += L"\n" + (path.size() > jobFolder.size() + 1 ? path.substr(jobFolder.size() + 1) : path);
    }
    // With 7 files, five are listed and this line counts the other 2.
    if (inTheWay.size() > kListed) text += L"\n… 외 " + std::to_wstring(inTheWay.size() - kListed) + L"개";
    // The wording is tied to Yes, No and Cancel buttons, so the box that shows it must offer these
    // three.
    text += L"\n\n예: 기존 파일을 새 결과로 바꿉니다.\n"
            L"아니요: 기존 파일은 그대로 두고, 새 결과에 다음 번호를 붙입니다.\n"
            L"취소: 변환하지 않습니다.";
    return text;
}

std::wstring reasonText(const ItemResult& r) {
    switch (r.reason) {
        case ItemReason::Converted: return L"변환됨";
        case ItemReason::NotRun: return L"변환되지 않았습니다";
        case ItemReason::BadName: return L"Windows가 쓸 수 없는 이름입니다";
        case ItemReason::NotConfined: return L"변환 도구의 보안 설정이 프로그램의 것이 아니어서 실행하지 않았습니다";
        case ItemReason::ToolNotStarted: return L"변환 도구를 실행할 수 없습니다";
        case ItemReason::ExitStatus:
            return L"이미지를 읽거나 쓸 수 없습니다 (변환 도구 종료 코드 " + std::to_wstring(r.exitStatus) + L")";
        case ItemReason::TimeLimit: return L"시간 제한을 넘어 중단되었습니다";
        case ItemReason::NoOutput: return L"결과 파일이 만들어지지 않았습니다";
        case ItemReason::NotPlaced:
            // A code of 0 means the system gave no reason, and the brackets are left out.
            return L"결과 파일을 제자리로 옮길 수 없습니다" +
                   (r.systemCode ? L" (" + systemReason(r.systemCode) + L")" : std::wstring());
        case ItemReason::Cancelled: return L"취소되어 변환하지 않았습니다";
        case ItemReason::NoTarget: return L"결과 폴더에 쓸 수 없습니다 (" + systemReason(r.systemCode) + L")";
        case ItemReason::NoMemory: return L"메모리가 부족해 변환하지 못했습니다";
        case ItemReason::TooLarge:
            // Rounded up to whole KB, so 1025 bytes read as 2 KB and a size just over the limit is
            // not shown as equal to it.
            return L"최대 크기에 맞출 수 없습니다 (가장 작게 만든 크기 " +
                   std::to_wstring((r.smallestBytes + 1023) / 1024) + L" KB)";
        case ItemReason::ReadsOtherFile:
            return L"다른 파일을 읽어 결과에 넣게 하는 PNG 텍스트(profile)가 있어 변환하지 않았습니다";
        case ItemReason::ImplausibleSize:
            return L"파일 크기에 비해 너무 큰 그림이라고 되어 있어 변환하지 않았습니다 (" +
                   std::to_wstring(r.claimed.width) + L"×" + std::to_wstring(r.claimed.height) + L" 픽셀)";
    }
    return L"알 수 없는 이유";
}

std::wstring progressCountText(int done, int total) {
    return std::to_wstring(done) + L" / " + std::to_wstring(total);
}

// Cancelled items are counted apart from failures, so stopping a job does not fill the failure
// list.
std::wstring jobSummary(const std::vector<ItemResult>& results, const std::wstring& jobFolder) {
    if (results.empty()) return L"목록에 이미지가 없어 변환하지 않았습니다.\n" + jobFolder;
    // Points into results, which outlives this call, so nothing is copied.
    std::vector<const ItemResult*> failed;
    size_t converted = 0, cancelled = 0;
    for (const ItemResult& r : results) {
        if (r.ok()) ++converted;
        else if (r.reason == ItemReason::Cancelled) ++cancelled;
        else failed.push_back(&r);
    }
    // With 10 results of which 7 converted, the second form says 7 of 10; the first needs all of
    // them converted.
    std::wstring text = converted == results.size()
                            ? L"이미지 " + std::to_wstring(converted) + L"개를 모두 변환했습니다.\n"
                            : L"이미지 " + std::to_wstring(results.size()) + L"개 중 " + std::to_wstring(converted) +
                                  L"개를 변환했습니다.\n";
    text += jobFolder;
    if (!failed.empty()) {
        text += L"\n\n" + std::to_wstring(failed.size()) + L"개를 변환하지 못했습니다.";
        constexpr size_t kListed = 10;
        for (size_t i = 0; i < failed.size() && i < kListed; ++i)
            text += L"\n" + fileNameOf(failed[i]->source) + L": " + reasonText(*failed[i]);
        if (failed.size() > kListed) text += L"\n… 외 " + std::to_wstring(failed.size() - kListed) + L"개";
    }
    if (cancelled > 0) text += L"\n\n취소되어 " + std::to_wstring(cancelled) + L"개는 변환하지 않았습니다.";
    return text;
}
