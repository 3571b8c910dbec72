#include "convert/convstart.h"

#include <windows.h>

#include <algorithm>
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

NameProblem folderNameProblem(const std::wstring& name) {
    if (name.empty()) return NameProblem::None;
    if (name.find_first_not_of(L". ") == std::wstring::npos) return NameProblem::OnlyDotsOrBlanks;
    for (wchar_t c : name) {
        if (c < 32 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos)
            return NameProblem::ForbiddenCharacter;
    }
    if (name.back() == L' ' || name.back() == L'.') return NameProblem::TrailingBlankOrDot;
    if (!isValidFileName(name)) return NameProblem::RefusedByWindows;
    return NameProblem::None;
}

std::optional<StartProblem> checkConvStart(const ConvOptions& o) {
    if (o.workType == ResizeMode::Width && truncated(o.width) <= 0) return StartProblem{.kind = StartProblemKind::NoWidth};
    if (o.workType == ResizeMode::Height && truncated(o.height) <= 0) return StartProblem{.kind = StartProblemKind::NoHeight};
    if (o.workName.empty()) return StartProblem{.kind = StartProblemKind::NoWorkName};
    if (const NameProblem problem = folderNameProblem(o.workName); problem != NameProblem::None)
        return StartProblem{.kind = StartProblemKind::BadWorkName, .name = problem, .subject = o.workName};
    if (o.targetText.empty()) return StartProblem{.kind = StartProblemKind::NoTarget};
    // The tool runs in a folder of its own, and the current folder is nothing
    // the user chose: a relative path would put the outputs somewhere unseen.
    if (!isFullPath(o.targetText))
        return StartProblem{.kind = StartProblemKind::TargetNotFull, .subject = o.targetText};
    return std::nullopt;
}

std::wstring jobFolderOf(const ConvOptions& options) { return JoinPath({options.targetText, options.workName}); }

std::optional<StartProblem> prepareJobFolder(const std::wstring& jobFolder) {
    auto problem = [&](unsigned long code) {
        return StartProblem{.kind = StartProblemKind::JobFolderNotMade, .subject = jobFolder, .systemCode = code};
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

ConvSettings convSettingsFrom(const ConvOptions& o, std::vector<SrcListItem> items) {
    ConvSettings s;
    s.items = std::move(items);
    s.targetPath = jobFolderOf(o);
    s.workName = o.workName;
    s.nameFrom = o.nameFrom;
    s.keepFolders = o.keepFolders;
    s.keepDates = o.keepDates;
    s.sourceRoot = o.sourceText;
    s.hasRandName = o.hasRandName;
    s.hasDate = o.hasDate;
    s.hasCount = o.hasCount;
    s.convExt = convExtFor(o.formatText);
    s.convWidth = truncated(o.width);
    s.convHeight = truncated(o.height);
    s.workType = o.workType;
    s.outputs = o.outputs;
    s.convQuality = clampToInt(parseDecimal(o.qualityText).value_or(0));
    // PNG is lossless: no quality to lower for a size.
    s.maxKB = s.convExt == OutputFormat::Png ? 0 : std::clamp(truncated(o.maxKB), 0, kMaxSizeLimitKB);
    s.threadLimitCnt = clampToInt(parseDecimal(o.threadText).value_or(0));
    return s;
}

std::vector<std::wstring> outputsInTheWay(const ConvSettings& settings) {
    if (!isExistFolder(settings.targetPath)) return {};
    // The names as the job gives them, sources excepted; what exists is read
    // once per folder, not once per name.
    OutputNames names;
    std::vector<std::wstring> outputs;
    int count = 1;
    for (const SrcListItem& item : settings.items) names.AddSource(item.FullPath());
    for (const SrcListItem& item : settings.items) {
        // A name that cannot be told free fails in the job with its reason.
        auto out = composeOutputPath(settings, item, count++, names);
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
