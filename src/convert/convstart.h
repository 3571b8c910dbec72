#pragma once
// The conversion start without its windows: the options as read from the
// main window's controls, the checks in their order with the problems they
// find, the job folder, the job's settings and the outputs in the way. What
// the user reads of them is the program's to word.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/convsettings.h"

// The largest size limit a job takes, in KB.
inline constexpr int kMaxSizeLimitKB = 100000;

// The controls' contents, unconverted.
struct ConvOptions {
    NameFrom nameFrom = NameFrom::WorkName;
    bool keepFolders = false;
    bool keepDates = false;
    std::wstring sourceText;   // the source folder's text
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
    double maxKB = 0;          // the size limit's edit; 0 for none
    std::wstring targetText;   // the target folder's text
    OutputOptions outputs;     // not enlarging, leaving out the metadata
};

// What keeps a name from naming a folder as written.
enum class NameProblem {
    None,
    OnlyDotsOrBlanks,
    ForbiddenCharacter,  // one Windows forbids in a name, or a control character
    TrailingBlankOrDot,  // Windows drops it from the folder but not from the output names
    RefusedByWindows,    // a device name, or more than 255 characters
};

// A problem that keeps a job from starting, in the order the start finds them.
enum class StartProblemKind {
    NoWidth,           // the width mode without a width of at least 1
    NoHeight,          // the height mode without a height of at least 1
    NoWorkName,
    BadWorkName,       // the name's problem in name, the work name in subject
    NoTarget,
    TargetNotFull,     // a target that is no full path, given in subject
    JobFolderNotMade,  // the job folder in subject, the system's error in systemCode
};

struct StartProblem {
    StartProblemKind kind = StartProblemKind::NoWidth;
    NameProblem name = NameProblem::None;
    std::wstring subject{};
    unsigned long systemCode = 0;
    bool operator==(const StartProblem&) const = default;
};

// An optional sign and one or more decimal digits, nothing else, within the
// signed 64-bit range.
std::optional<std::int64_t> parseDecimal(const std::wstring& text);

// The format of the format list's text, matched exactly; JPG for anything
// else.
OutputFormat convExtFor(const std::wstring& formatText);

// Why a name cannot name a folder as written: the work name names the job
// folder, a prefix an output sub-folder (and starts every output name of its
// images). An empty name has no problem here.
NameProblem folderNameProblem(const std::wstring& name);

// The first problem in the order the start checks them, or none.
std::optional<StartProblem> checkConvStart(const ConvOptions& options);

// The target folder joined with the work name.
std::wstring jobFolderOf(const ConvOptions& options);

// Creates the job folder with its missing parents when it is missing; a
// failure gives the folder and the system's error.
std::optional<StartProblem> prepareJobFolder(const std::wstring& jobFolder);

// The job's settings from the options, for the given images of the list.
ConvSettings convSettingsFrom(const ConvOptions& options, std::vector<SrcListItem> items);

// The outputs a job with these settings would place where files already
// are (letter case ignored, as the file system compares names), in list
// order; none when the job folder does not exist yet.
std::vector<std::wstring> outputsInTheWay(const ConvSettings& settings);

