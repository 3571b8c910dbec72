#pragma once
// The conversion start without its windows: the options as read from the
// main window's controls, the checks in their order with their messages, the
// job folder, the job's settings and the message that ends a job with failed
// images.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/convresults.h"
#include "convert/convsettings.h"

class SrcListModel;

// The controls' contents, unconverted.
struct ConvOptions {
    bool hasRandName = false;
    bool hasDate = false;
    bool hasCount = false;
    std::wstring threadText;   // the worker limit's drop-down text
    std::wstring formatText;   // "JPG", "WEBP", "PNG"
    ResizeMode workType = ResizeMode::None;  // the group's recorded checked button
    double width = 0;
    double height = 0;
    std::wstring workName;
    std::wstring qualityText;
    std::wstring targetText;   // the target folder's text
    OutputOptions outputs;     // "확대하지 않음" and "메타데이터 지우기"
};

// A message of the start: with no owner the main window stays usable while it
// is open; owned, it is modal to the main window.
struct StartMessage {
    std::wstring text;
    bool ownedByMain = false;
    bool operator==(const StartMessage&) const = default;
};

// An optional sign and one or more decimal digits, nothing else, within the
// signed 64-bit range.
std::optional<std::int64_t> parseDecimal(const std::wstring& text);

// The format of the format list's text, matched exactly; JPG for anything
// else.
OutputFormat convExtFor(const std::wstring& formatText);

// Why the work name cannot name the job folder as written, or empty: a
// character Windows forbids, a trailing blank or dot (which Windows drops from
// the folder but not from the output names), only dots and blanks, a device
// name, or more than 255 characters.
std::wstring workNameProblem(const std::wstring& workName);
// The same for a prefix, which names an output sub-folder and starts every
// output name of its images; an empty prefix has none.
std::wstring prefixProblem(const std::wstring& prefix);

// The first problem in the order the start checks them, or none.
std::optional<StartMessage> checkConvStart(const ConvOptions& options);

// The target folder joined with the work name.
std::wstring jobFolderOf(const ConvOptions& options);

// Creates the job folder with its missing parents when it is missing; a
// failure gives the message naming the folder and the system's reason.
std::optional<StartMessage> prepareJobFolder(const std::wstring& jobFolder);

// The job's settings from the options, for the given source list.
ConvSettings convSettingsFrom(const ConvOptions& options, const SrcListModel* srcList);

// The outputs a job with these settings would place where files already
// are (letter case ignored, as the file system compares names), in list
// order; none when the job folder does not exist yet.
std::vector<std::wstring> outputsInTheWay(const ConvSettings& settings);

// The question before such a job: how many files are in the way, the first
// few by their place in the job folder, and the three answers (yes: replace,
// no: keep them and number the new outputs past them, cancel).
std::wstring inTheWayQuestion(const std::vector<std::wstring>& inTheWay, const std::wstring& jobFolder);

// The count the progress dialog shows: "37 / 259".
std::wstring progressCountText(int done, int total);

// The message after a job: how many images were converted into which
// folder and, where it applies, how many failed (the first ten named with
// their reasons) and how many the user's stop left unconverted; a job whose
// list was empty says so.
std::wstring jobSummary(const std::vector<ItemResult>& results, const std::wstring& jobFolder);

// The reason of one failed item, for the user.
std::wstring reasonText(const ItemResult& result);
