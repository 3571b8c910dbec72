#pragma once
// A batch conversion job: what the user asked of it, and its run.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert/convresults.h"
#include "convert/imagetool.h"
#include "convert/jobcancel.h"
#include "srclist/srclistmodel.h"

// How a job sizes its outputs: as the source, or to a fixed width or height
// with the other side in proportion.
enum class ResizeMode { None, Width, Height };

// The output format.
enum class OutputFormat { Jpg, Webp, Png };

// What an output's name starts from: the work name, or its source's file
// name without the extension.
enum class NameFrom { WorkName, SourceName };

// ".jpg", ".webp" or ".png".
std::wstring extensionOf(OutputFormat format);

// How each output of a job comes out: its format, size, quality and limit.
struct OutputShape {
    OutputFormat format = OutputFormat::Jpg;
    ResizeMode mode = ResizeMode::None;
    int width = 0, height = 0;  // the side the mode fixes counts
    int quality = 0;
    int maxKB = 0;              // no limit when 0
    OutputOptions options;
    bool operator==(const OutputShape&) const = default;
};

// What the user asked of a job, filled before it starts; the job works from
// its own copy.
struct ConvSettings {
    // The images the job converts, in list order: copied when the job is
    // asked for, so that nothing the job reads changes under it.
    std::vector<SrcListItem> items;
    // The tool the job's runs use.
    ToolPlace tool;
    std::wstring targetPath;  // chosen target folder joined with the work name
    std::wstring workName;
    NameFrom nameFrom = NameFrom::WorkName;
    // With keepFolders, each output goes into its source's folder relative
    // to sourceRoot (the folder the list was made from), beneath the job
    // folder and the prefix's folder; a source outside it goes to those.
    std::wstring sourceRoot;
    bool keepFolders = false;
    // Each output has its source's creation and last write times.
    bool keepDates = false;
    bool hasRandName = false;
    bool hasDate = false;
    bool hasCount = false;
    OutputFormat convExt = OutputFormat::Jpg;
    int convWidth = 0;
    int convHeight = 0;
    ResizeMode workType = ResizeMode::None;
    OutputOptions outputs;
    int convQuality = 0;
    // The largest JPG or WEBP output in KB (1024 bytes); 0 for no limit. The
    // quality then is the highest at or below convQuality that keeps within it.
    int maxKB = 0;
    int threadLimitCnt = 0;
    // The memory and disk the job's runs of the tool may hold together; none
    // for what the machine can give when the job starts.
    ToolLimits resourceBudget;
    // Files already at an output's name: replaced only when the user said so;
    // otherwise the new output takes the next free number past them.
    bool replaceExisting = false;

    OutputShape Shape() const {
        return {convExt, workType, convWidth, convHeight, convQuality, maxKB, outputs};
    }
};

// A job at work: what the window that shows it and the job's threads share.
struct ConvRun {
    // The user's stop: no run starts any more and the runs at work end.
    std::shared_ptr<JobCancel> cancel = std::make_shared<JobCancel>();
    // Each item's result; complete once completed has been told.
    std::shared_ptr<ConvResults> results = std::make_shared<ConvResults>();
    // Told, on the job's thread, how many of the list's images are done, as
    // that count grows.
    std::function<void(int done, int total)> progress;
    // Told, on a worker's thread, the source of an image whose run starts.
    std::function<void(const std::wstring& source)> nowConverting;
    // Told once, on every way out of the job, after every worker has finished.
    std::function<void()> completed;
    // Workers started and not yet finished.
    std::shared_ptr<std::atomic<int>> workers = std::make_shared<std::atomic<int>>(0);
};
