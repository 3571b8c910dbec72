#include "convert/convstart.h"

#include <windows.h>

#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>

#include "base/files.h"
#include "base/paths.h"
#include "base/trace.h"
#include "convert/naming.h"
#include "srclist/srclistmodel.h"

namespace {

int clampToInt(std::int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// A number edit's value truncated toward zero.
int truncated(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v);
    if (t >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

// The system's text for the code, followed by the code in brackets.
std::wstring reasonWithCode(DWORD code) { return systemErrorText(code) + L" (" + std::to_wstring(code) + L")"; }

std::wstring fileNameOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::optional<std::int64_t> parseDecimal(const std::wstring& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    if (i == text.size()) return std::nullopt;
    // Accumulated as a negative number, whose range holds the minimum.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9') return std::nullopt;
        const int d = c - L'0';
        if (value < (kMin + d) / 10) return std::nullopt;
        value = value * 10 - d;
    }
    if (negative) return value;
    if (value == kMin) return std::nullopt;
    return -value;
}

OutputFormat convExtFor(const std::wstring& formatText) {
    if (formatText == L"WEBP") return OutputFormat::Webp;
    if (formatText == L"PNG") return OutputFormat::Png;
    return OutputFormat::Jpg;  // "JPG", "JPEG" and anything else
}

std::wstring extensionOf(OutputFormat format) {
    switch (format) {
        case OutputFormat::Webp: return L".webp";
        case OutputFormat::Png: return L".png";
        case OutputFormat::Jpg: break;
    }
    return L".jpg";
}

namespace {

// The messages for one kind of name; the subject starts the one for a name
// Windows reserves.
struct NameTexts {
    const wchar_t* onlyDotsOrBlanks;
    const wchar_t* forbiddenCharacter;
    const wchar_t* trailingBlankOrDot;
    const wchar_t* subject;
};

std::wstring folderNameProblem(const std::wstring& name, const NameTexts& t) {
    if (name.empty()) return {};
    if (name.find_first_not_of(L". ") == std::wstring::npos) return t.onlyDotsOrBlanks;
    for (wchar_t c : name) {
        if (c < 32 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return t.forbiddenCharacter;
    }
    if (name.back() == L' ' || name.back() == L'.') return t.trailingBlankOrDot;
    if (!isValidFileName(name)) return std::wstring(t.subject) + L" \"" + name + L"\"은(는) 폴더 이름으로 쓸 수 없습니다.";
    return {};
}

}  // namespace

std::wstring workNameProblem(const std::wstring& workName) {
    return folderNameProblem(workName, {L"작업명칭은 점(.)이나 공백만으로 지을 수 없습니다.",
                                        L"작업명칭에는 \\ / : * ? \" < > | 문자와 제어 문자를 쓸 수 없습니다.",
                                        L"작업명칭은 공백이나 점(.)으로 끝날 수 없습니다.", L"작업명칭"});
}

std::wstring prefixProblem(const std::wstring& prefix) {
    return folderNameProblem(prefix, {L"Prefix는 점(.)이나 공백만으로 지을 수 없습니다.",
                                      L"Prefix에는 \\ / : * ? \" < > | 문자와 제어 문자를 쓸 수 없습니다.",
                                      L"Prefix는 공백이나 점(.)으로 끝날 수 없습니다.", L"Prefix"});
}

std::optional<StartMessage> checkConvStart(const ConvOptions& o) {
    if (o.workType == ResizeMode::Width && truncated(o.width) <= 0) return StartMessage{L"변환할 폭 값을 입력하세요.", false};
    if (o.workType == ResizeMode::Height && truncated(o.height) <= 0)
        return StartMessage{L"변환할 높이 값을 입력하세요.", false};
    if (o.workName.empty()) return StartMessage{L"작업명칭을 입력하세요.", true};
    if (std::wstring problem = workNameProblem(o.workName); !problem.empty()) return StartMessage{problem, true};
    if (o.targetText.empty()) return StartMessage{L"대상 폴더를 선택하세요.", true};
    // The tool runs in a folder of its own, and the current folder is nothing
    // the user chose: a relative path would put the outputs somewhere unseen.
    if (!isFullPath(o.targetText))
        return StartMessage{L"저장경로는 드라이브 문자(C:\\…)나 \\\\서버\\공유로 시작하는 전체 경로여야 합니다.\n" +
                                o.targetText,
                            true};
    return std::nullopt;
}

std::wstring jobFolderOf(const ConvOptions& options) { return JoinPath({options.targetText, options.workName}); }

std::optional<StartMessage> prepareJobFolder(const std::wstring& jobFolder) {
    auto problem = [&](unsigned long code) {
        return StartMessage{L"작업 폴더를 만들 수 없습니다.\n" + jobFolder + L"\n\n" + reasonWithCode(code), true};
    };
    if (isExistFolder(jobFolder)) return std::nullopt;
    // A folder the system cannot answer for (an unreachable share, a drive
    // with no medium) is neither taken as made nor made.
    if (const auto there = pathExists(jobFolder); !there) return problem(there.error());
    SetLastError(ERROR_SUCCESS);
    if (makeDirAll(jobFolder)) return std::nullopt;
    DWORD code = GetLastError();
    // makeDirAll refuses a name Windows would alter without a system error.
    if (code == ERROR_SUCCESS) code = ERROR_INVALID_NAME;
    return problem(code);
}

ConvSettings convSettingsFrom(const ConvOptions& o, const SrcListModel* srcList) {
    ConvSettings s;
    s.srcList = srcList;
    s.targetPath = jobFolderOf(o);
    s.workName = o.workName;
    s.hasRandName = o.hasRandName;
    s.hasDate = o.hasDate;
    s.hasCount = o.hasCount;
    s.convExt = convExtFor(o.formatText);
    s.convWidth = truncated(o.width);
    s.convHeight = truncated(o.height);
    s.workType = o.workType;
    s.outputs = o.outputs;
    s.convQuality = clampToInt(parseDecimal(o.qualityText).value_or(0));
    s.threadLimitCnt = clampToInt(parseDecimal(o.threadText).value_or(0));
    return s;
}

std::vector<std::wstring> outputsInTheWay(const ConvSettings& settings) {
    if (!settings.srcList || !isExistFolder(settings.targetPath)) return {};
    // The names as the job gives them, sources excepted; what exists is read
    // once per folder, not once per name.
    OutputNames names;
    std::vector<std::wstring> outputs;
    int count = 1;
    for (const SrcListItem& item : settings.srcList->items) names.AddSource(item.FullPath());
    for (const SrcListItem& item : settings.srcList->items) {
        // A name that cannot be told free fails in the job with its reason.
        auto out = composeOutputPath(settings, item.Prefix, count++, names);
        if (out && !out->empty()) outputs.push_back(std::move(*out));
    }
    std::map<std::wstring, std::unordered_set<std::wstring>> present;
    std::vector<std::wstring> inTheWay;
    for (const std::wstring& out : outputs) {
        const size_t cut = out.find_last_of(L'\\');
        const std::wstring folder = out.substr(0, cut);
        auto [it, fresh] = present.try_emplace(foldPathCase(folder));
        if (fresh) {
            for (const std::wstring& name : fileNamesIn(folder)) it->second.insert(foldPathCase(name));
        }
        if (it->second.contains(foldPathCase(out.substr(cut + 1)))) inTheWay.push_back(out);
    }
    return inTheWay;
}

std::wstring inTheWayQuestion(const std::vector<std::wstring>& inTheWay, const std::wstring& jobFolder) {
    std::wstring text = L"작업 폴더에 결과 파일과 이름이 같은 파일이 " + std::to_wstring(inTheWay.size()) +
                        L"개 있습니다.\n" + jobFolder + L"\n";
    constexpr size_t kListed = 5;
    for (size_t i = 0; i < inTheWay.size() && i < kListed; ++i) {
        const std::wstring& path = inTheWay[i];
        text += L"\n" + (path.size() > jobFolder.size() + 1 ? path.substr(jobFolder.size() + 1) : path);
    }
    if (inTheWay.size() > kListed) text += L"\n… 외 " + std::to_wstring(inTheWay.size() - kListed) + L"개";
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
            return L"결과 파일을 제자리로 옮길 수 없습니다" +
                   (r.systemCode ? L" (" + reasonWithCode(r.systemCode) + L")" : std::wstring());
        case ItemReason::Cancelled: return L"취소되어 변환하지 않았습니다";
        case ItemReason::NoTarget: return L"결과 폴더에 쓸 수 없습니다 (" + reasonWithCode(r.systemCode) + L")";
        case ItemReason::NoMemory: return L"메모리가 부족해 변환하지 못했습니다";
        case ItemReason::ReadsOtherFile:
            return L"다른 파일을 읽어 결과에 넣게 하는 PNG 텍스트(profile)가 있어 변환하지 않았습니다";
    }
    return L"알 수 없는 이유";
}

std::wstring progressCountText(int done, int total) {
    return std::to_wstring(done) + L" / " + std::to_wstring(total);
}

std::wstring jobSummary(const std::vector<ItemResult>& results, const std::wstring& jobFolder) {
    if (results.empty()) return L"목록에 이미지가 없어 변환하지 않았습니다.\n" + jobFolder;
    std::vector<const ItemResult*> failed;
    size_t converted = 0, cancelled = 0;
    for (const ItemResult& r : results) {
        if (r.ok()) ++converted;
        else if (r.reason == ItemReason::Cancelled) ++cancelled;
        else failed.push_back(&r);
    }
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
