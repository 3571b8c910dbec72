/*
 * Runs whole conversion jobs through runConvJob and checks what comes out: the files placed, the
 * reason kept for each image, the reports made and the command lines the tool was started with.
 * One fixture drives a fake tool that logs its starts and ends and is steered by environment
 * variables; the other drives the real ImageMagick on small fixture images. A test fills a
 * TestJob, run() hands it over as both settings and run, and the outcome is read back from the
 * shared results object, the target folder and the log. The environment and the tool time limit
 * belong to the process, so the fake fixture puts them back after each test. A test that runs a
 * job twice has to clear the log or renew the results wherever it means to read only the second
 * run.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <atomic>
#include <system_error>
#include <thread>

#include "base/files.h"
#include "base/paths.h"
#include "base/trace.h"
#include "convert/convjob.h"
#include "win32/process.h"
#include "convert/imagetool.h"
#include "convert/toolpolicy.h"
#include "support/testsupport.h"
#include "base/error.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

// The folder is passed without a trailing backslash, as one is added here to form Path.
SrcListItem item(const std::wstring& folder, const std::wstring& name, std::wstring prefix = L"", int rotate = 0) {
    SrcListItem i;
    i.Path = folder + L"\\";
    i.Filename = name;
    i.Prefix = std::move(prefix);
    i.Rotate = rotate;
    return i;
}

// A job as the tests set it up: what is asked and its run in one.
struct TestJob : ConvSettings, ConvRun {};

// Both -1 values are counts no report can give, so a completion that never came leaves
// workersAtCompletion at -1 and fails a check for 0 instead of passing by chance.
struct Reports {
    std::vector<int> progress;  // the counts of images done, as told
    int total = -1;
    int completions = 0;
    int workersAtCompletion = -1;
};

// The run's reports recorded in r.
ConvRun recording(const TestJob& s, Reports& r) {
    // Copies only the ConvRun part of the TestJob. Results and workers are shared pointers, so the
    // job still writes where the test looks, in s.results. The callbacks hold r by reference, so r
    // has to outlive the job.
    ConvRun job = s;
    job.progress = [&r](int done, int total) {
        r.progress.push_back(done);
        r.total = total;
    };
    // The shared pointer itself is captured, which keeps the counter alive whatever becomes of s.
    // Reading it inside the callback catches the number of workers at that very moment; after the
    // job has returned it would prove nothing about the order.
    job.completed = [&r, workers = s.workers] {
        ++r.completions;
        r.workersAtCompletion = workers->load();
    };
    return job;
}

// Passes s twice, once as what is asked and once, with the recorders fitted, as its run. The
// reports are complete on return because the job tells its completion before runConvJob comes
// back.
Reports run(const TestJob& s) {
    Reports r;
    runConvJob(s, recording(s, r));
    return r;
}

// One run of the stand-in tool: when it started and ended, and its output.
struct ToolRun {
    // An end of 0 means that no end row was logged, as for a run killed at its time limit.
    unsigned long long start = 0, end = 0;
    std::string out;
};

// Pairs the start and end rows of the log by output path and returns the runs in the order of
// their start rows. This needs each output to occur once in the log: a second start for the same
// path overwrites the first one's times and lists the run twice. Tests that convert to the same
// names again therefore delete the log in between.
std::vector<ToolRun> toolRuns(const std::wstring& log) {
    std::map<std::string, ToolRun> byOut;
    std::vector<std::string> order;
    for (const auto& row : readFakeLog(log)) {
        // The code below reads up to row[2], so a shorter row, such as one only partly written, is
        // passed over.
        if (row.size() < 3) continue;
        if (row[0] == "start") {
            // A start row carries the arguments joined by \x1f with the output last, so the text
            // after the last separator is the output. Without a separator rfind gives npos, npos +
            // 1 wraps to 0, and the whole text is taken.
            const std::string out = row[2].substr(row[2].rfind('\x1f') + 1);
            byOut[out].out = out;
            byOut[out].start = std::stoull(row[1]);
            order.push_back(out);
        } else if (row[0] == "end") {
            // An end row names the output directly. One without a start makes a map entry but
            // never reaches the list, because only starts are put in order.
            byOut[row[2]].end = std::stoull(row[1]);
        }
    }
    // The map sorts by path, so the runs are picked by the remembered order instead; tests compare
    // them by index with other data gathered from the start rows.
    std::vector<ToolRun> runs;
    for (const auto& o : order) runs.push_back(byOut[o]);
    return runs;
}

// Gives the reasons in the order the results object holds them, which is that of the job's items,
// so that a whole job is checked with one comparison.
std::vector<ItemReason> reasons(const ConvRun& s) {
    std::vector<ItemReason> out;
    for (const auto& r : s.results->Items()) out.push_back(r.reason);
    return out;
}

// Gives each test a folder, a log and a job of its own around the fake tool. The defaults number
// the outputs and name them after the work, so the first image becomes 0001_trip.jpg; tests change
// only what they are about.
class FakeJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFakeMagick(log);
        settings.tool = testTool();
        settings.targetPath = dir / L"out\\trip";
        settings.workName = L"trip";
        settings.hasCount = true;
        settings.threadLimitCnt = 4;
        // Made ahead of the job because tests put files in it or list it; the test of an
        // unreachable target points the job elsewhere.
        makeDirAll(settings.targetPath);
    }
    // The tool inherits this process's environment, so a delay left set here would slow the tool
    // runs of whichever test comes next. The time limit is likewise one value for the process.
    void TearDown() override {
        SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", nullptr);
        SetEnvironmentVariableW(L"FAKE_MAGICK_LOG", nullptr);
        setToolTimeLimit(savedLimit);
    }
    // Small images (no file: their size cannot be read), which share runs.
    void addItems(int n) {
        // Names count from 0 and outputs from 1: img1.jpg is results[1] and becomes 0002_trip.jpg.
        // The names start over at each call, so a test calls this once.
        for (int i = 0; i < n; ++i) settings.items.push_back(item(dir.path(), L"img" + std::to_wstring(i) + L".jpg"));
    }
    // Large photos as their headers tell (12 megapixels), which run alone.
    void addLargeItems(int n) {
        // A file is needed here, unlike for the small images, because the 4000 x 3000 = 12 million
        // pixels are read from its header.
        for (int i = 0; i < n; ++i) {
            const std::wstring name = L"big" + std::to_wstring(i) + L".png";
            writeFile(dir / name, grayPng(4000, 3000, 1));
            settings.items.push_back(item(dir.path(), name));
        }
    }

    // Declared before log, which is built from it: members are initialized in the order of
    // declaration.
    TempDir dir;
    std::wstring log = dir / L"tool.log";
    TestJob settings;
    // Read when the fixture is constructed, before a test body can change the limit, so TearDown
    // restores the value from before.
    std::chrono::milliseconds savedLimit = toolTimeLimit();
};

// Four workers are allowed, yet five small images make a single run: the limit is an upper bound
// and does not force the work apart. The progress still has to count image by image.
TEST_F(FakeJobTest, SmallImagesShareARunAndTheCountIsReportedInOrder) {
    addItems(5);
    settings.items[1].checked = true;  // check marks play no part
    const Reports r = run(settings);
    EXPECT_EQ(r.progress, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.total, 5);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.workersAtCompletion, 0) << "completion comes after every worker finished";
    const auto runs = toolRuns(log);
    ASSERT_EQ(runs.size(), 1u) << "one run converts them all";
    // An end was logged, so the run finished by itself and was not cut off.
    EXPECT_GT(runs[0].end, 0u);
    std::vector<std::wstring> outs;
    for (const auto& name : listFiles(settings.targetPath)) outs.push_back(name);
    EXPECT_EQ(outs, (std::vector<std::wstring>{L"0001_trip.jpg", L"0002_trip.jpg", L"0003_trip.jpg",
                                               L"0004_trip.jpg", L"0005_trip.jpg"}));
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(5, ItemReason::Converted));
}

// With one worker nothing pushes the job to cut its work up, so three runs for three photos can
// only come from their size.
TEST_F(FakeJobTest, LargePhotosRunAlone) {
    addLargeItems(3);
    settings.threadLimitCnt = 1;
    run(settings);
    EXPECT_EQ(toolRuns(log).size(), 3u);
    EXPECT_EQ(listFiles(settings.targetPath),
              (std::vector<std::wstring>{L"0001_trip.jpg", L"0002_trip.jpg", L"0003_trip.jpg"}));
}

TEST_F(FakeJobTest, TwoJobsSideBySideEachRunTheToolTheyAreGiven) {
    // Each job's tool: a copy of the stand-in in a folder of its own, with
    // the policy beside it. Each job has a small image, a source beyond the
    // tool's path limit (given to the tool by a short name beside it), and a
    // large photo, which runs alone.
    std::wstring deep = dir.path();
    while (deep.size() < 300) deep += L"\\" + std::wstring(50, L's');
    // Each round of the loop above adds 51 characters, a backslash and 50 letters, until the
    // folder alone is past the classic Windows limit of 260.
    ASSERT_TRUE(makeDirAll(deep));
    // Both copies still point to the fixture's results and worker counter. They get their own
    // below, or the two jobs would write into each other's.
    TestJob jobs[2] = {settings, settings};
    for (int n = 0; n < 2; ++n) {
        TestJob& job = jobs[n];
        // The job's number goes into its tool folder, its target folder and its image names, which
        // lets the log, shared by both jobs, be told apart by job further down.
        const std::wstring own = L"job" + std::to_wstring(n);
        const std::wstring folder = dir / (own + L"tool");
        ASSERT_TRUE(makeDirAll(folder));
        job.tool.exe = folder + L"\\magick_x64.exe";
        ASSERT_TRUE(CopyFileW(settings.tool.exe.c_str(), job.tool.exe.c_str(), FALSE));
        ASSERT_TRUE(writeFileAtomically(magickPolicyPath(job.tool), magickPolicyBytes()));
        // New objects in place of the ones the copies share. With a common worker counter, one
        // job's completion would see the other's workers.
        job.results = std::make_shared<ConvResults>();
        job.workers = std::make_shared<std::atomic<int>>(0);
        job.targetPath = dir / (own + L"out\\trip");
        ASSERT_TRUE(makeDirAll(job.targetPath));
        writeFile(dir / (own + L"big.png"), grayPng(4000, 3000, 1));
        // One byte holds no readable image size, so this source counts as small and shares a run
        // with small.jpg, which has no file at all.
        writeFile(deep + L"\\" + own + L"deep.jpg", "x");
        job.items = {item(dir.path(), own + L"small.jpg"), item(deep, own + L"deep.jpg"),
                     item(dir.path(), own + L"big.png")};
    }
    {
        // Both threads are joined when they leave this block, so the checks below see two finished
        // jobs.
        std::jthread first([&] { run(jobs[0]); }), second([&] { run(jobs[1]); });
    }
    for (const TestJob& job : jobs) {
        EXPECT_EQ(reasons(job), std::vector<ItemReason>(3, ItemReason::Converted));
        EXPECT_EQ(listFiles(job.targetPath),
                  (std::vector<std::wstring>{L"0001_trip.jpg", L"0002_trip.jpg", L"0003_trip.jpg"}));
        EXPECT_EQ(listFiles(job.tool.Folder()), (std::vector<std::wstring>{L"magick_x64.exe", L"policy.xml"}))
            << "nothing left beside the tool";
    }
    // Every run started in the folder of its own job's tool, wrote there and
    // was given the deep source by a short name there.
    size_t runs = 0;
    for (const auto& row : readFakeLog(log)) {
        if (row.size() < 4 || row[0] != "start") continue;
        ++runs;
        // The comparison yields 0 or 1, which serves as the job's index. The next check makes sure
        // that the other job's name is absent, so that a mixed run cannot pass as belonging to job
        // 1.
        const int n = row[2].find("job1") != std::string::npos;
        EXPECT_EQ(row[2].find(n ? "job0" : "job1"), std::string::npos) << "one job's images in a run: " << row[2];
        EXPECT_TRUE(win32::EqualPathText(JoinPath({win32::Widen(row[3])}), jobs[n].tool.Folder())) << row[3];
        const std::vector<std::string> args = splitLoggedArgs(row[2]);
        // The last argument is the output, and joined with .. it gives the folder the tool writes
        // to. That is the tool's own folder: the job moves the finished file to the target
        // afterwards.
        EXPECT_TRUE(win32::EqualPathText(JoinPath({win32::Widen(args.back()), L".."}), jobs[n].tool.Folder()))
            << row[2];
        for (const std::string& arg : args) EXPECT_LT(win32::Widen(arg).size(), 260u) << arg;
    }
    // Two jobs with two runs each: the small image together with the deep one, and the large photo
    // by itself.
    EXPECT_EQ(runs, 4u) << "each job's large photo runs alone";
}

// What decides the sharing is the decoded size, not the size in the file. At half scale a photo is
// 2560 x 1440, some 3.7 million pixels, against 14.7 million when whole. The half-size picture
// still covers a width of 1280 but not one of 4000, so the wider case has to decode everything and
// runs each photo alone.
TEST_F(FakeJobTest, PhotosDecodedAtASmallerScaleAreCostedByWhatIsDecodedAndShareRuns) {
    // 5120 x 2880 JPEGs: at width 1280 the decoder gives 2560 x 1440 of them,
    // a small image's work; at width 4000 it decodes them whole.
    for (int i = 0; i < 3; ++i) {
        const std::wstring name = L"photo" + std::to_wstring(i) + L".jpg";
        writeFile(dir / name, jpegHeaderOnly(5120, 2880));
        settings.items.push_back(item(dir.path(), name));
    }
    // With a single worker the number of runs depends on the cost of the images and not on how
    // many workers want a share.
    settings.threadLimitCnt = 1;
    settings.workType = ResizeMode::Width;
    struct Case {
        int width;
        size_t runs, hints;
    };
    for (const Case c : {Case{1280, 1, 3}, Case{4000, 3, 0}}) {
        // The log would otherwise still hold the first case's rows and its runs would be counted
        // again.
        DeleteFileW(log.c_str());
        settings.convWidth = c.width;
        // The second case finds the first one's outputs in place; replacing keeps both cases on
        // the same names.
        settings.replaceExisting = true;
        run(settings);
        size_t runs = 0, hints = 0;
        for (const auto& row : readFakeLog(log)) {
            if (row.size() < 3 || row[0] != "start") continue;
            ++runs;
            // Adds 1 for each argument equal to the size hint, so hints ends as the number of
            // photos decoded at the smaller scale.
            for (const std::string& a : splitLoggedArgs(row[2])) hints += a == "jpeg:size=2560x1440";
        }
        EXPECT_EQ(runs, c.runs) << c.width;
        EXPECT_EQ(hints, c.hints) << c.width;
    }
}

// As an example, 8 processors give 48 photos and a limit of 16 workers. The job has to make 8 runs
// of 6; sharing by workers would make 16 runs of 3.
TEST_F(FakeJobTest, TheWorkIsCutIntoAShareForEachProcessorWhateverTheLimit) {
    // Six photos for each processor, decoded at 2560 x 1440 at width 1280,
    // and a limit of twice the processors: one run of six for each
    // processor, not one run of three for each worker. Each image takes long
    // enough that every worker has asked for its run before one ends.
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"300");
    const int processors = win32::LogicalProcessorCount();
    for (int i = 0; i < 6 * processors; ++i) {
        const std::wstring name = L"photo" + std::to_wstring(i) + L".jpg";
        writeFile(dir / name, jpegHeaderOnly(5120, 2880));
        settings.items.push_back(item(dir.path(), name));
    }
    settings.threadLimitCnt = 2 * processors;
    settings.workType = ResizeMode::Width;
    settings.convWidth = 1280;
    run(settings);
    const auto runs = toolRuns(log);
    // Half the workers allowed get a run, since there are as many shares as processors and the
    // limit is twice that.
    ASSERT_EQ(runs.size(), static_cast<size_t>(processors));
    std::vector<size_t> images;
    for (const auto& row : readFakeLog(log))
        if (row.size() >= 3 && row[0] == "start") {
            const auto args = splitLoggedArgs(row[2]);
            // Each photo brings one size hint with it, so counting the hints in a command line
            // gives the number of images in that run.
            images.push_back(static_cast<size_t>(std::count(args.begin(), args.end(), "jpeg:size=2560x1440")));
        }
    EXPECT_EQ(images, std::vector<size_t>(static_cast<size_t>(processors), 6u));
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(settings.items.size(), ItemReason::Converted));
}

// With 8 processors there are 10 places, 2 for the large images and 8 for 48 photos. Eight shares
// hold 6 photos each, while a cut for all ten runs at work would leave fewer than 5 in each.
TEST_F(FakeJobTest, LargePhotosRunningAloneBesideDoNotCutTheSharedWorkFiner) {
    // Two large PNGs, each in a run of its own, beside six photos for each
    // processor: the photos still go in one run of six for each processor,
    // as many as there are beside the large ones, not shares cut for every
    // run at work.
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"300");
    const int processors = win32::LogicalProcessorCount();
    addLargeItems(2);
    for (int i = 0; i < 6 * processors; ++i) {
        const std::wstring name = L"photo" + std::to_wstring(i) + L".jpg";
        writeFile(dir / name, jpegHeaderOnly(5120, 2880));
        settings.items.push_back(item(dir.path(), name));
    }
    // Room for both large images and one shared run per processor at once, so that no shared run
    // has to wait for a place.
    settings.threadLimitCnt = 2 + processors;
    settings.workType = ResizeMode::Width;
    settings.convWidth = 1280;
    run(settings);
    std::vector<size_t> shared;
    size_t alone = 0;
    for (const auto& row : readFakeLog(log))
        if (row.size() >= 3 && row[0] == "start") {
            const auto args = splitLoggedArgs(row[2]);
            const auto photos = static_cast<size_t>(std::count(args.begin(), args.end(), "jpeg:size=2560x1440"));
            // The large sources are PNGs and carry no JPEG size hint, so a run without one is a
            // large image by itself.
            if (photos == 0) ++alone;
            else shared.push_back(photos);
        }
    EXPECT_EQ(alone, 2u);
    EXPECT_EQ(shared, std::vector<size_t>(static_cast<size_t>(processors), 6u));
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(settings.items.size(), ItemReason::Converted));
}

// Both files declare 20000 x 20000, which is 400 million pixels. The job has to refuse them from
// the header alone, keep the claimed size in the result and still count them in the progress.
TEST_F(FakeJobTest, ImagesClaimingFarMorePixelsThanTheirFilesCarryAreNeverGivenToTheTool) {
    writeFile(dir / L"bomb.jpg", withClaimedJpegSize(readFile(fixture(L"photo.jpg")), 20000, 20000));
    writeFile(dir / L"bomb.png", blackPng(20000, 20000));
    // The acceptable image stands between the two refused ones, so a job that stopped at the first
    // or dropped what follows would be noticed. It has no file, and so no size to refuse.
    settings.items = {item(dir.path(), L"bomb.jpg"), item(dir.path(), L"img.jpg"), item(dir.path(), L"bomb.png")};
    const Reports r = run(settings);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.progress, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(reasons(settings),
              (std::vector<ItemReason>{ItemReason::ImplausibleSize, ItemReason::Converted, ItemReason::ImplausibleSize}));
    const auto results = settings.results->Items();
    for (size_t i : {0u, 2u}) EXPECT_EQ(results[i].claimed, (PixelSize{20000, 20000})) << i;
    const auto args = loggedArguments(log);
    // Looks through the arguments of the runs in the log, so a refused source would be found
    // wherever it stood in a command line.
    EXPECT_EQ(std::count_if(args.begin(), args.end(), [](const std::string& a) { return a.find("bomb") != std::string::npos; }), 0);
    // The number follows the place in the list: the first image was refused, yet the second is
    // still 0002.
    EXPECT_EQ(listFiles(settings.targetPath), std::vector<std::wstring>{L"0002_trip.jpg"});
}

// An empty list is a finished job, not an error: nothing is counted, but whoever waits for the
// completion is still told. The missing log file shows that the tool was not started.
TEST_F(FakeJobTest, EmptyListGivesOnlyTheCompletionReport) {
    const Reports r = run(settings);
    EXPECT_TRUE(r.progress.empty());
    EXPECT_EQ(r.completions, 1);
    EXPECT_FALSE(fileExists(log));
}

// The most runs alive at one moment.
size_t mostAliveAtOnce(const std::vector<ToolRun>& runs) {
    size_t most = 0;
    for (const ToolRun& a : runs) {
        size_t alive = 0;
        for (const ToolRun& b : runs) alive += b.start <= a.start && a.start < b.end;
        most = std::max(most, alive);
    }
    return most;
}

// For each run, the runs alive when it started, itself included.
std::vector<std::vector<size_t>> aliveAtEachStart(const std::vector<ToolRun>& runs) {
    std::vector<std::vector<size_t>> alive(runs.size());
    for (size_t a = 0; a < runs.size(); ++a)
        for (size_t b = 0; b < runs.size(); ++b)
            if (runs[b].start <= runs[a].start && runs[a].start < runs[b].end) alive[a].push_back(b);
    return alive;
}

TEST_F(FakeJobTest, RunsAtWorkTogetherHoldNoMoreMemoryAndDiskThanTheJobsBudget) {
    // Two large photos and four small images, each run held long enough for
    // every worker to ask for one: with room for one large photo the runs go
    // one at a time, with room for all they overlap; either way the limits
    // of the runs alive at once add up to the budget at most, and a large
    // photo's run gets what it needs.
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"300");
    addLargeItems(2);
    addItems(4);
    settings.threadLimitCnt = 4;
    // The figure matches the 4000 x 3000 images of addLargeItems, which are not resized here: 12
    // million pixels read and as many written.
    const std::uint64_t large = toolBytesNeeded(12e6, 12e6);
    struct Case {
        std::uint64_t budget;
        bool overlap;
    };
    // The first budget holds exactly one large photo, so a second run has to wait until the first
    // gives its share back. Eight times as much leaves room for the runs to overlap.
    for (const Case c : {Case{large, false}, Case{8 * large, true}}) {
        DeleteFileW(log.c_str());
        settings.replaceExisting = true;
        // The same amount is set for memory and for disk; the two are added up and checked
        // separately below.
        settings.resourceBudget = {c.budget, c.budget};
        run(settings);
        EXPECT_EQ(reasons(settings), std::vector<ItemReason>(6, ItemReason::Converted)) << c.budget;
        std::vector<ToolRun> runs = toolRuns(log);
        std::vector<LoggedLimits> limits;
        std::vector<bool> isLarge;
        for (const auto& row : readFakeLog(log))
            if (row.size() >= 3 && row[0] == "start") {
                // Gathered in the order of the start rows, the order toolRuns keeps as well, so
                // one index means the same run in runs, limits and isLarge.
                limits.push_back(loggedLimits(row[2]));
                isLarge.push_back(row[2].find("big") != std::string::npos);
            }
        ASSERT_EQ(limits.size(), runs.size());
        // Two large photos alone and at least one run for the small images.
        ASSERT_GE(runs.size(), 3u);
        const auto alive = aliveAtEachStart(runs);
        for (size_t a = 0; a < runs.size(); ++a) {
            std::uint64_t memory = 0, disk = 0;
            // The runs alive include the one that has just started. The sum can only grow at a
            // start, so checking it at each start covers the time in between too.
            for (size_t b : alive[a]) {
                memory += limits[b].memory;
                disk += limits[b].disk;
            }
            EXPECT_LE(memory, c.budget) << a;
            EXPECT_LE(disk, c.budget) << a;
            EXPECT_GT(limits[a].memory, 0u) << a;
            EXPECT_GT(limits[a].disk, 0u) << a;
            // Memory and disk count together here: the tool can put on disk what does not fit its
            // memory, so a large photo's run is served when the two limits reach its need in sum.
            if (isLarge[a]) EXPECT_GE(limits[a].memory + limits[a].disk, large) << a;
        }
        // Without this the budget checks would also pass for a job that ran everything one by one,
        // whatever its budget.
        EXPECT_EQ(mostAliveAtOnce(runs) > 1, c.overlap) << c.budget;
    }
}

// Six runs on two places. While one place is held for some 4 seconds, the runs of about 300 ms
// have to go on one after another on the other.
TEST_F(FakeJobTest, TheLimitHoldsAndAWorkerTakesTheNextRunWithoutWaitingForTheOthers) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"300");
    // The first photo takes long; the others follow one another beside it.
    EnvironmentOverride slow(L"FAKE_MAGICK_SLOW_ON", std::wstring(L"big0.=4000"));
    settings.threadLimitCnt = 2;
    addLargeItems(6);
    run(settings);
    const std::vector<ToolRun> runs = toolRuns(log);
    ASSERT_EQ(runs.size(), 6u);
    // Checked before the durations are compared: the times are unsigned, so a missing end of 0
    // minus a start would wrap to a huge value and pass for the longest run.
    for (const ToolRun& r : runs) ASSERT_GT(r.end, 0u) << r.out;
    EXPECT_EQ(mostAliveAtOnce(runs), 2u);
    // Runs followed one another on the other place while the long one went
    // on: with waves, nothing would start until it had ended but the one
    // started beside it.
    const ToolRun& longest = *std::max_element(runs.begin(), runs.end(), [](const ToolRun& a, const ToolRun& b) {
        return a.end - a.start < b.end - b.start;
    });
    size_t startedMeanwhile = 0;
    // The strict comparison leaves out the longest run itself. The run started beside it may be
    // counted, which is why one is not enough below and at least two are asked for.
    for (const ToolRun& r : runs) startedMeanwhile += r.start > longest.start && r.start < longest.end;
    EXPECT_GE(startedMeanwhile, 2u);
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(6, ItemReason::Converted));
}

// The count has to be exactly 3: more would break the limit, and fewer would leave a place empty
// although runs were waiting.
TEST_F(FakeJobTest, TheLimitHoldsForManyRuns) {
    // Long enough that the first three overlap however slowly processes
    // start on a busy machine.
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"1500");
    settings.threadLimitCnt = 3;
    addLargeItems(9);
    run(settings);
    const auto runs = toolRuns(log);
    ASSERT_EQ(runs.size(), 9u);
    EXPECT_EQ(mostAliveAtOnce(runs), 3u);
}

// A limit of 0 must not mean no workers, which would never finish, nor unlimited ones. The large
// images make three separate runs, so an overlap could show.
TEST_F(FakeJobTest, LimitZeroConvertsOneAtATime) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"200");
    settings.threadLimitCnt = 0;
    addLargeItems(3);
    run(settings);
    auto runs = toolRuns(log);
    ASSERT_EQ(runs.size(), 3u);
    // Sorted by start time, so that each run can be compared with the one directly before it.
    std::sort(runs.begin(), runs.end(), [](const ToolRun& a, const ToolRun& b) { return a.start < b.start; });
    EXPECT_GT(runs[1].start, runs[0].end);
    EXPECT_GT(runs[2].start, runs[1].end);
}

// Width and height are both set throughout, so the arguments show that only the one the work type
// asks for is passed: none, then 640, then x480. The options must also keep their order, as
// ImageMagick applies operations in the order given; the resize comes before the rotation.
TEST_F(FakeJobTest, WorkTypesPassTheirSizesAndRotation) {
    settings.items = {item(dir.path(), L"a.jpg", L"", 90)};
    settings.convWidth = 640;
    settings.convHeight = 480;
    settings.convQuality = 60;
    settings.hasCount = false;
    // The jobs run one after another and append to the same log, so argLines[i] below belongs to
    // the i-th work type.
    for (const ResizeMode type : {ResizeMode::None, ResizeMode::Width, ResizeMode::Height}) {
        settings.workType = type;
        run(settings);
    }
    std::vector<std::string> argLines;
    for (const auto& row : readFakeLog(log))
        if (row[0] == "start") argLines.push_back(row[2]);
    ASSERT_EQ(argLines.size(), 3u) << "one run per work type";
    // The options between the source and the output.
    auto args = [](const std::string& line) {
        const auto all = splitLoggedArgs(line);
        return std::vector<std::string>(all.begin() + 1, all.end() - 1);
    };
    // A JPEG output has its transparent parts made white.
    EXPECT_EQ(args(argLines[0]), (std::vector<std::string>{"-auto-orient", "-quality", "60", "-rotate", "90",
                                                           "-background", "white", "-alpha", "remove"}));
    EXPECT_EQ(args(argLines[1]), (std::vector<std::string>{"-auto-orient", "-resize", "640", "-quality", "60",
                                                           "-rotate", "90", "-background", "white", "-alpha",
                                                           "remove"}));
    EXPECT_EQ(args(argLines[2]), (std::vector<std::string>{"-auto-orient", "-resize", "x480", "-quality", "60",
                                                           "-rotate", "90", "-background", "white", "-alpha",
                                                           "remove"}));
}

// A refused image keeps its entry, with its source and an empty output, so results and items go by
// the same index. It keeps its number as well: the third image is 0003 although nothing was
// written for the second.
TEST_F(FakeJobTest, EachItemsResultIsKept) {
    addItems(3);
    // A question mark cannot stand in a Windows file name, so this image fails at naming while its
    // neighbours go ahead.
    settings.items[1].Prefix = L"bad?";
    const Reports r = run(settings);
    EXPECT_EQ(r.completions, 1);
    const auto results = settings.results->Items();
    ASSERT_EQ(results.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(results[i].source, settings.items[i].FullPath());
    EXPECT_EQ(reasons(settings), (std::vector<ItemReason>{ItemReason::Converted, ItemReason::BadName,
                                                          ItemReason::Converted}));
    EXPECT_EQ(results[0].output, settings.targetPath + L"\\0001_trip.jpg");
    EXPECT_EQ(results[1].output, L"");
    EXPECT_EQ(results[2].output, settings.targetPath + L"\\0003_trip.jpg");
}

// The prefix makes a subfolder and also ends the file name. Windows file names ignore case by
// default, so trip_A.png and trip_a.png would be one file; the second output has to be numbered or
// it would overwrite the first.
TEST_F(FakeJobTest, PrefixesDifferingOnlyInCaseGiveTwoFiles) {
    addItems(2);
    settings.items[0].Prefix = L"A";
    settings.items[1].Prefix = L"a";
    // With a count the names would differ by their numbers and the clash would not arise.
    settings.hasCount = false;
    settings.convExt = OutputFormat::Png;
    run(settings);
    // Windows holds the two prefixes in one folder, named as first created.
    EXPECT_EQ(listFiles(settings.targetPath), std::vector<std::wstring>{L"A"});
    EXPECT_EQ(listFiles(settings.targetPath + L"\\A"), (std::vector<std::wstring>{L"trip_A.png", L"trip_a (1).png"}));
    EXPECT_EQ(reasons(settings), (std::vector<ItemReason>{ItemReason::Converted, ItemReason::Converted}));
}

// By default an existing file is kept and the new one gets the next free number. The second file
// in the way differs from the output in case only, and still has to count as taken.
TEST_F(FakeJobTest, FilesAlreadyThereAreNumberedPastUnlessReplacingWasChosen) {
    addItems(2);
    writeFile(settings.targetPath + L"\\0001_trip.jpg", "mine");
    writeFile(settings.targetPath + L"\\0002_TRIP.JPG", "mine too");
    run(settings);
    EXPECT_EQ(readFile(settings.targetPath + L"\\0001_trip.jpg"), "mine");
    EXPECT_EQ(readFile(settings.targetPath + L"\\0002_TRIP.JPG"), "mine too");
    auto results = settings.results->Items();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].output, settings.targetPath + L"\\0001_trip (1).jpg");
    EXPECT_EQ(results[1].output, settings.targetPath + L"\\0002_trip (1).jpg");
    // The fake tool writes the text "fake", which tells a converted file from one that was there
    // before.
    for (const auto& r : results) EXPECT_EQ(readFile(r.output), "fake");

    settings.replaceExisting = true;
    // The second run gets an empty results object, so what is read afterwards cannot come from the
    // first.
    settings.results = std::make_shared<ConvResults>();
    run(settings);
    results = settings.results->Items();
    EXPECT_EQ(results[0].output, settings.targetPath + L"\\0001_trip.jpg");
    EXPECT_EQ(readFile(settings.targetPath + L"\\0001_trip.jpg"), "fake");
    // This opens the file first written as 0002_TRIP.JPG, since Windows looks names up without
    // regard to case.
    EXPECT_EQ(readFile(settings.targetPath + L"\\0002_trip.jpg"), "fake");
    // The two names that were there at first and the two numbered files of the first run.
    EXPECT_EQ(listFiles(settings.targetPath).size(), 4u) << "nothing else written";
}

// A job must not depend on getting its threads. However a start goes wrong, each image is still
// converted, the count stays in order and the completion comes once with no worker left.
TEST_F(FakeJobTest, FailingThreadStartsStillConvertAndReportCompletionOnce) {
    addItems(5);
    settings.threadLimitCnt = 8;
    int call = 0;
    // Fails in three ways: with the error std::thread gives when the system has no thread left,
    // with memory running out, and with a jthread that holds no thread and never ran the work. The
    // last raises nothing, so a job that only caught exceptions would miss it.
    const WorkerStarter failing = [&](std::function<void()> work) -> std::jthread {
        switch (++call) {
            case 2: throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            case 3: throw std::bad_alloc();
            case 4: return std::jthread();  // nothing started
            default: return std::jthread(std::move(work));
        }
    };
    Reports r;
    runConvJob(settings, recording(settings, r), failing);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.workersAtCompletion, 0);
    EXPECT_EQ(r.progress, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(listFiles(settings.targetPath).size(), 5u) << "items without a thread are converted all the same";
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(5, ItemReason::Converted));
}

// With one worker and one image to a run the order is fixed: two reports are recorded and the
// third throws. The exception must not overtake the clean-up, because workers still running would
// use objects that the caller is about to destroy.
TEST_F(FakeJobTest, AFailingReportEndsTheJobWithOneCompletionAfterItsWorkers) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"300");
    settings.threadLimitCnt = 1;
    addLargeItems(6);
    Reports r;
    // A failing report is the caller's fault: it reaches the caller, after
    // the completion, and is never swallowed.
    ConvRun job = recording(settings, r);
    // Replaces only the progress recorder; the completion recorder set by recording() stays and
    // still counts.
    job.progress = [&](int done, int) {
        if (done == 3) throw std::runtime_error("report failed");
        r.progress.push_back(done);
    };
    EXPECT_THROW(runConvJob(settings, job), std::runtime_error);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.workersAtCompletion, 0) << "started workers are joined first";
    EXPECT_EQ(r.progress, (std::vector<int>{1, 2}));
    const auto got = reasons(settings);
    // The reports come after the conversions, so the image whose report failed is itself converted
    // and keeps its result.
    EXPECT_EQ(std::vector<ItemReason>(got.begin(), got.begin() + 3), std::vector<ItemReason>(3, ItemReason::Converted));
    // The fourth may have been taken before the report failed; no later one was.
    EXPECT_EQ(std::vector<ItemReason>(got.begin() + 4, got.end()), std::vector<ItemReason>(2, ItemReason::NotRun));
}

// img0 is placed before the stall at img1. When the run is ended, img0 must keep its file, img1
// alone bears the time limit, and img2, not reached yet, gets a run of its own.
TEST_F(FakeJobTest, ARunEndedAtItsTimeLimitKeepsWhatItPlacedAndConvertsTheRestAnew) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"100");
    EnvironmentOverride stall(L"FAKE_MAGICK_STALL_ON", std::wstring(L"img1."));
    setToolTimeLimit(std::chrono::milliseconds(1500));
    addItems(3);
    run(settings);
    EXPECT_EQ(reasons(settings),
              (std::vector<ItemReason>{ItemReason::Converted, ItemReason::TimeLimit, ItemReason::Converted}));
    const auto runs = toolRuns(log);
    ASSERT_EQ(runs.size(), 2u) << "one run of all three, then one of the last";
    // A run of several images opens with a parenthesis around the first one, where a run of one
    // image begins with its source path.
    EXPECT_EQ(splitLoggedArgs(readFakeLog(log)[0][2]).front(), "(") << "the first run held several images";
    EXPECT_EQ(listFiles(settings.targetPath), (std::vector<std::wstring>{L"0001_trip.jpg", L"0003_trip.jpg"}));
    EXPECT_EQ(readFile(settings.targetPath + L"\\0001_trip.jpg"), "fake");
}

// The clock has to start anew with each output rather than allow for the whole run up front. One
// image at 100 ms, the 1.5 s limit and six more images at 100 ms come to about 2.2 s, so 8 s
// leaves room for slow process starts.
TEST_F(FakeJobTest, AHangingRunIsEndedOneLimitAfterItsLastOutput) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"100");
    EnvironmentOverride stall(L"FAKE_MAGICK_STALL_ON", std::wstring(L"img1."));
    setToolTimeLimit(std::chrono::milliseconds(1500));
    addItems(8);
    const auto start = std::chrono::steady_clock::now();
    run(settings);
    // A limit per image of the run would have waited 12 s for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    std::vector<ItemReason> want(8, ItemReason::Converted);
    // Only the image that stalled is to blame; those waiting behind it in the same run are
    // converted afterwards.
    want[1] = ItemReason::TimeLimit;
    EXPECT_EQ(reasons(settings), want);
    EXPECT_EQ(splitLoggedArgs(readFakeLog(log)[0][2]).front(), "(") << "the first run held several images";
}

// A run of six images reports while it is still going: the job notices each output as it is
// written, raises the count and passes the name on to the next image.
TEST_F(FakeJobTest, TheCountAndTheNameFollowTheImagesOfARunAsTheirOutputsAreWritten) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"400");
    addItems(6);
    std::mutex mutex;
    std::vector<std::wstring> names;
    settings.nowConverting = [&](const std::wstring& source) {
        // The name is told from a worker thread, so the list is guarded here and again where the
        // test reads it.
        std::lock_guard lock(mutex);
        names.push_back(source);
    };
    std::vector<int> progress;
    std::vector<std::chrono::steady_clock::time_point> when;
    ConvRun job = settings;
    job.progress = [&](int done, int) {
        progress.push_back(done);
        when.push_back(std::chrono::steady_clock::now());
    };
    runConvJob(settings, job);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(toolRuns(log).size(), 1u) << "one run converts them all";
    // The outputs appear 400 ms apart; told only at the run's end, the count
    // would jump from none to all at once.
    EXPECT_GE(when.back() - when.front(), std::chrono::milliseconds(1000));
    std::lock_guard lock(mutex);
    EXPECT_GE(names.size(), 3u) << "the name follows the image at work";
    // The names are img0 to img5 with single digits, so alphabetical order is the order of the
    // list.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "in the run's order";
    EXPECT_EQ(names.front(), settings.items.front().FullPath());
}

// The tool stops at img2 and leaves img3 and img4 unconverted. The job has to find out which image
// was at fault, record the exit status for that one only and convert the rest again.
TEST_F(FakeJobTest, ABadImageInTheMiddleOfARunCostsOnlyItself) {
    EnvironmentOverride fail(L"FAKE_MAGICK_FAIL_ON", std::wstring(L"img2."));
    addItems(5);
    run(settings);
    std::vector<ItemReason> want(5, ItemReason::Converted);
    want[2] = ItemReason::ExitStatus;
    EXPECT_EQ(reasons(settings), want);
    EXPECT_EQ(settings.results->Items()[2].exitStatus, 1u);
    EXPECT_EQ(listFiles(settings.targetPath).size(), 4u);
    // All five, then the last one placed and the bad one on their own, then
    // the two it stopped before.
    EXPECT_LE(toolRuns(log).size(), 4u);
}

// Each folder name has 240 characters, below the 255 Windows allows for one name, and three of
// them with their backslashes add 723 to a path. For 150 images that is over 108,000 characters,
// more than three times what one command line holds.
TEST_F(FakeJobTest, ACommandLineThatWouldPassTheLimitIsSplit) {
    std::wstring deep = dir.path();
    for (int i = 0; i < 3; ++i) deep += L"\\" + std::wstring(240, static_cast<wchar_t>(L'a' + i));
    // Neither the folders nor the files are made, so no size can be read and the images count as
    // small; the length of the command line is then what has to split them.
    for (int i = 0; i < 150; ++i) settings.items.push_back(item(deep, L"img" + std::to_wstring(i) + L".jpg"));
    settings.threadLimitCnt = 1;
    run(settings);
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(150, ItemReason::Converted));
    size_t total = 0;
    const auto rows = readFakeLog(log);
    size_t runs = 0;
    for (const auto& row : rows) {
        if (row[0] != "start") continue;
        ++runs;
        size_t length = 0;
        // Counts 3 more for each argument, room for two quotes and a space, so the estimate errs
        // on the long side.
        for (const std::string& arg : splitLoggedArgs(row[2])) length += win32::Widen(arg).size() + 3;
        // Windows takes at most 32767 characters for a command line; the check asks the job to
        // stay a further 300 below that.
        EXPECT_LT(length, 32767u - 300u);
        total += length;
    }
    // Checks the premise of the test: had the images fitted one command line, the split would not
    // have been needed.
    EXPECT_GT(total, 32767u) << "the images would not fit one command line";
    EXPECT_GE(runs, 2u);
}

// Here no image ever finishes, so each run ends without progress. The job must still get through
// its list: every ended run has to settle at least one image, or the same ones would be tried
// without end.
TEST_F(FakeJobTest, NeverEndingToolRunsAreEndedAndCountedFailed) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"never");
    setToolTimeLimit(std::chrono::milliseconds(1500));
    settings.threadLimitCnt = 2;
    addItems(3);
    const auto start = std::chrono::steady_clock::now();
    const Reports r = run(settings);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.completions, 1);
    // One limit for each of the three images, one after another, is 4.5 s; the rest is room for a
    // busy machine.
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(3, ItemReason::TimeLimit));
    EXPECT_TRUE(listFiles(settings.targetPath).empty());
}

// A slash in a prefix would work as a path separator and lead the output into a folder nobody
// asked for, so the name is refused as a whole and not split or cleaned up.
TEST_F(FakeJobTest, NamesWindowsCannotHoldFailWithoutWritingElsewhere) {
    addItems(3);
    settings.items[1].Prefix = L"2023/07";
    settings.items[2].Prefix = L"ok";
    run(settings);
    EXPECT_EQ(reasons(settings), (std::vector<ItemReason>{ItemReason::Converted, ItemReason::BadName,
                                                          ItemReason::Converted}));
    EXPECT_EQ(listFiles(settings.targetPath), (std::vector<std::wstring>{L"0001_trip.jpg", L"ok"}))
        << "no folder 2023 is made";

    // A work name ending in a blank: Windows would drop the blank from the
    // folder while every output path kept it.
    TestJob trail = settings;
    // Clears the slash so that the work name is the only thing left to refuse.
    trail.items[1].Prefix.clear();
    // The copy shares the results with the first job, whose reasons would otherwise stand here.
    trail.results = std::make_shared<ConvResults>();
    trail.workName = L"trail ";
    trail.targetPath = dir / L"out2\\trail ";
    EXPECT_FALSE(makeDirAll(trail.targetPath)) << "such a folder is never made";
    run(trail);
    EXPECT_EQ(reasons(trail), std::vector<ItemReason>(3, ItemReason::BadName));
    EXPECT_TRUE(listFiles(dir / L"out2").empty());
}

// The images fail before conversion, yet each is still counted in the progress, and each carries
// the Windows error code so that the user can be told why.
TEST_F(FakeJobTest, AnUnreachableTargetFailsEveryImageWithTheSystemsReasonAndRunsNothing) {
    settings.targetPath = L"\\\\no-such-host\\share\\trip";
    addItems(2);
    const Reports r = run(settings);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.progress, (std::vector<int>{1, 2}));
    for (const ItemResult& item : settings.results->Items()) {
        EXPECT_EQ(item.reason, ItemReason::NoTarget);
        EXPECT_NE(item.systemCode, 0u);
    }
    EXPECT_FALSE(fileExists(log)) << "the tool was never started";
}

// The cancel is set before the job starts, so the job meets it already while planning. The
// prefixes would each need a folder, which makes an early side effect visible in the target.
TEST_F(FakeJobTest, ACancelWhilePlanningNamesAndMakesNothing) {
    addItems(3);
    settings.items[0].Prefix = L"p1";
    settings.items[2].Prefix = L"p2";
    settings.cancel->Set();
    const Reports r = run(settings);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(3, ItemReason::Cancelled));
    EXPECT_TRUE(listFiles(settings.targetPath).empty()) << "no prefix folder made";
    EXPECT_FALSE(fileExists(log));
}

// Only the first image can be placed. The second is converted but finds no folder to go to; the
// third and fourth must take the same reason without starting the tool, which makes two runs for
// four images.
TEST_F(FakeJobTest, AJobFolderThatGoesAwayFailsTheImagesLeftWithTheSystemsReason) {
    // Long enough that the folder is certainly gone before the second run
    // places its output, on a busy machine too.
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"3000");
    settings.threadLimitCnt = 1;
    addLargeItems(4);  // one run each, one after the other
    // The folder goes once the first output is in place, while the second
    // run is at work; tried until it is gone (a file may be held open a
    // moment).
    const std::wstring first = settings.targetPath + L"\\0001_trip.jpg";
    // Waits for the first output, then empties and removes the folder, trying again every 10 ms
    // while something in it is still held open. Both loops also watch the stop request, so the
    // thread ends even if the output never comes.
    std::jthread remover([&](std::stop_token stop) {
        while (!stop.stop_requested() && !fileExists(first)) Sleep(10);
        while (!stop.stop_requested()) {
            for (const auto& f : listFiles(settings.targetPath)) DeleteFileW((settings.targetPath + L"\\" + f).c_str());
            if (RemoveDirectoryW(settings.targetPath.c_str())) return;
            Sleep(10);
        }
    });
    const Reports r = run(settings);
    // Asks the remover to stop in case it is still trying, or the join would wait for ever after a
    // job that went wrong.
    remover.request_stop();
    remover.join();
    EXPECT_EQ(r.completions, 1);
    const auto items = settings.results->Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].reason, ItemReason::Converted);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(items[i].reason, ItemReason::NotPlaced) << i;
        EXPECT_NE(items[i].systemCode, 0u) << i;
    }
    EXPECT_EQ(toolRuns(log).size(), 2u) << "the images left were not converted for nothing";
}

// A finished file is placed by way of a temporary .part file, and a program that was killed can
// leave one behind. The next job clears these from the folders it writes to, but must leave what
// may be the user's or belong to a job still running.
TEST_F(FakeJobTest, PlacementsAKilledProgramLeftGoOnceOlderThanAnHour) {
    addItems(2);
    // The prefix brings a second output folder into the job, which has to be cleared like the
    // target itself.
    settings.items[1].Prefix = L"p";
    const std::wstring prefixFolder = settings.targetPath + L"\\p";
    ASSERT_TRUE(makeDirAll(prefixFolder));
    const std::wstring stale = L"tirvo_0123456789abcdef.part";
    // Not ours, or not old: they stay.
    const std::vector<std::pair<std::wstring, bool>> others = {
        {L"tirvo_fedcba9876543210.part", false}, {L"tirvo_0123456789abcdeg.part", true},
        {L"tirvo_0123456789abcdef0.part", true}, {L"tirvo_0123456789abcdef.part.jpg", true},
        {L"mine.part", true},                    {L"tirvo_ABCDEF0123456789.part", true}};
    for (const std::wstring& folder : {settings.targetPath, prefixFolder}) {
        writeFile(folder + L"\\" + stale, "cut short");
        ageFile(folder + L"\\" + stale, 2);
        for (const auto& [name, old] : others) {
            writeFile(folder + L"\\" + name, "user's");
            if (old) ageFile(folder + L"\\" + name, 2);
        }
    }
    run(settings);
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(2, ItemReason::Converted));
    for (const std::wstring& folder : {settings.targetPath, prefixFolder}) {
        EXPECT_FALSE(fileExists(folder + L"\\" + stale));
        for (const auto& [name, old] : others) EXPECT_TRUE(fileExists(folder + L"\\" + name)) << win32::Narrow(name);
    }
}

// Two failures raised at the same point are treated differently. Running out of memory costs the
// one image and the job goes on; a Stop is not turned into a result but leaves the worker, and the
// job still has to report its completion.
TEST_F(FakeJobTest, OutOfMemoryFailsOnlyItsRunAndAStopLeavesTheJobForTheBoundary) {
    // The name of the image at work is told as its run starts: failing
    // there fails the run.
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"100");
    settings.threadLimitCnt = 1;
    addLargeItems(3);
    // The name ends in big1.png for the second image only, so the images before and after it show
    // that the others are unharmed.
    settings.nowConverting = [&](const std::wstring& source) {
        if (source.ends_with(L"big1.png")) throw std::bad_alloc();
    };
    setTraceFile(dir / L"tirvo.log");
    Reports r = run(settings);
    setTraceFile(L"");
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(reasons(settings),
              (std::vector<ItemReason>{ItemReason::Converted, ItemReason::NoMemory, ItemReason::Converted}));
    EXPECT_NE(readFile(dir / L"tirvo.log").find("out of memory"), std::string::npos) << "recorded in the trace";

    // A stop on a worker goes to the worker's boundary (here a recorder in
    // place of the program's end), and the job still ends.
    TestJob stopping = settings;
    // The copy still points to the first job's results, so it gets its own, and a target folder of
    // its own as well.
    stopping.results = std::make_shared<ConvResults>();
    stopping.targetPath = dir / L"out\\stop";
    makeDirAll(stopping.targetPath);
    stopping.nowConverting = [&](const std::wstring& source) {
        if (source.ends_with(L"big1.png")) stop(L"a programming error");
    };
    std::atomic<int> stops = 0;
    // Starts each worker with a catch around its work. An exception leaving a thread's function
    // would call std::terminate and end the whole test program.
    const WorkerStarter boundary = [&](std::function<void()> work) {
        return std::jthread([&stops, work = std::move(work)] {
            try {
                work();
            } catch (const Stop&) {
                // Counted on a worker thread and read on the test's thread, hence the atomic.
                ++stops;
            }
        });
    };
    int completions = 0;
    ConvRun stoppingJob = stopping;
    stoppingJob.completed = [&] { ++completions; };
    runConvJob(stopping, stoppingJob, boundary);
    EXPECT_EQ(stops.load(), 1);
    EXPECT_EQ(completions, 1);
    // The stopped image keeps the state it had before it was run: no reason is made up for it.
    EXPECT_EQ(reasons(stopping)[1], ItemReason::NotRun);
}

// Real conversions by the carried tool.
class RealJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        useRealMagick();
        settings.tool = testTool();
        settings.workName = L"trip";
        settings.convQuality = 80;
        settings.threadLimitCnt = 4;
        settings.convExt = OutputFormat::Png;
        makeDirAll(src);
        // The same picture in four formats, 64 x 32 pixels; the sizes expected in the tests are
        // worked out from that.
        for (const wchar_t* name : {L"photo.jpg", L"photo.png", L"photo.bmp", L"photo.webp"})
            writeFile(src + L"\\" + name, readFile(fixture(name)));
    }
    // Comes before src, which is built from it.
    TempDir dir;
    std::wstring src = dir / L"사진";
    TestJob settings;
};

// Mixes two prefixes, a rotation, four source formats and a file that is no image in one job.
// Numbers follow the list across the folders, so folder B starts at 0004, and the broken second
// image leaves 0002 unused.
TEST_F(RealJobTest, PrefixesGetTheirSubFoldersAndBadSourcesLeaveAGap) {
    writeFile(src + L"\\broken.jpg", "not an image at all");
    settings.items = {item(src, L"photo.jpg", L"A"), item(src, L"broken.jpg", L"A"), item(src, L"photo.png", L"A"),
                   item(src, L"photo.bmp", L"B", 90), item(src, L"photo.webp")};
    settings.targetPath = dir / L"out\\trip";
    settings.hasCount = true;
    settings.workType = ResizeMode::Width;
    settings.convWidth = 32;
    makeDirAll(settings.targetPath);
    const std::string before = readFile(src + L"\\photo.jpg");

    const Reports r = run(settings);
    EXPECT_EQ(r.progress, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(listFiles(settings.targetPath + L"\\A"),
              (std::vector<std::wstring>{L"0001_trip_A.png", L"0003_trip_A.png"}))
        << "the broken source leaves a gap and the job goes on";
    EXPECT_EQ(identify(settings.targetPath + L"\\A\\0001_trip_A.png"), "PNG 32 16");
    // At a width of 32 the picture becomes 32 x 16 and is then turned by 90 degrees, which gives
    // 16 x 32. Turned first, it would come out as 32 x 64.
    EXPECT_EQ(identify(settings.targetPath + L"\\B\\0004_trip_B.png"), "PNG 16 32");
    EXPECT_EQ(identify(settings.targetPath + L"\\0005_trip.png"), "PNG 32 16");
    EXPECT_EQ(readFile(src + L"\\photo.jpg"), before) << "sources are never modified";
    const auto results = settings.results->Items();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[1].reason, ItemReason::ExitStatus);
    EXPECT_NE(results[1].exitStatus, 0u);
    EXPECT_EQ(reasons(settings), (std::vector<ItemReason>{ItemReason::Converted, ItemReason::ExitStatus,
                                                          ItemReason::Converted, ItemReason::Converted,
                                                          ItemReason::Converted}));
}

// The source in the way is spelled Trip.PNG, which Windows takes for the same file as trip.png.
// The first output therefore moves on to trip (1).png and the second to trip (2).png, and the
// source stays as it was, even when it is itself the image being converted.
TEST_F(RealJobTest, OutputNamedLikeASourceNeverOverwritesIt) {
    // Target folder = the sources' parent and work name = their folder's name:
    // the first output name is the source "trip.png" itself.
    const std::wstring tripDir = dir / L"trip";
    makeDirAll(tripDir);
    writeFile(tripDir + L"\\Trip.PNG", readFile(fixture(L"photo.png")));
    writeFile(tripDir + L"\\other.jpg", readFile(fixture(L"photo.jpg")));
    const std::string original = readFile(tripDir + L"\\Trip.PNG");
    settings.items = {item(tripDir, L"other.jpg"), item(tripDir, L"Trip.PNG")};
    settings.targetPath = tripDir;
    settings.workType = ResizeMode::Height;
    settings.convHeight = 8;

    run(settings);
    EXPECT_EQ(readFile(tripDir + L"\\Trip.PNG"), original) << "the source image was overwritten";
    // 64 x 32 at a height of 8 keeps its proportions and becomes 16 x 8.
    EXPECT_EQ(identify(tripDir + L"\\trip (1).png"), "PNG 16 8");
    EXPECT_EQ(identify(tripDir + L"\\trip (2).png"), "PNG 16 8");
}

TEST_F(RealJobTest, SourcesBeyondTheToolsPathLimitConvertAndLeaveNoShortNameBehind) {
    // A folder for the tool alone, so that whatever the job leaves beside the tool shows in the
    // listing at the end.
    TempDir tool;
    useRealMagickIn(tool.path());
    settings.tool = testTool();
    std::wstring deep = src;
    while (deep.size() < 300) deep += L"\\" + std::wstring(50, L's');
    ASSERT_TRUE(makeDirAll(deep));
    for (const wchar_t* name : {L"photo.jpg", L"photo.png"}) writeFile(deep + L"\\" + name, readFile(fixture(name)));
    // Shared runs and a run of its own.
    settings.items = {item(deep, L"photo.jpg"), item(deep, L"photo.png"), item(src, L"photo.bmp")};
    settings.targetPath = dir / L"out\\trip";
    settings.hasCount = true;
    ASSERT_TRUE(makeDirAll(settings.targetPath));
    run(settings);
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(3, ItemReason::Converted));
    EXPECT_EQ(identify(settings.targetPath + L"\\0001_trip.png"), "PNG 64 32");
    EXPECT_EQ(readFile(deep + L"\\photo.jpg"), readFile(fixture(L"photo.jpg"))) << "the source untouched";
    // With a start position of 0, rfind can match only at the beginning of the name, so npos means
    // that the name does not begin with tirvo_.
    for (const auto& name : listFiles(tool.path()))
        EXPECT_EQ(name.rfind(L"tirvo_", 0), std::wstring::npos) << win32::Narrow(name) << " left in the tool's folder";
}

// The three one-byte files count as small and can share a run, while big.png goes alone, so both
// forms of command line are looked at. The log takes each argument as the tool received it.
TEST_F(FakeJobTest, NoArgumentTheToolReceivesIsBeyondThePathLimit) {
    std::wstring deep = dir.path();
    while (deep.size() < 300) deep += L"\\" + std::wstring(50, L's');
    ASSERT_TRUE(makeDirAll(deep));
    for (int i = 0; i < 3; ++i) {
        const std::wstring name = L"deep" + std::to_wstring(i) + L".png";
        writeFile(deep + L"\\" + name, "x");
        settings.items.push_back(item(deep, name));
    }
    settings.items.push_back(item(deep, L"big.png"));
    writeFile(deep + L"\\big.png", grayPng(4000, 3000, 1));  // a run of its own
    run(settings);
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(4, ItemReason::Converted));
    const std::vector<std::string> args = loggedArguments(log);
    // Without arguments the loop below would check nothing and the test would pass on an empty
    // log.
    EXPECT_FALSE(args.empty());
    for (const std::string& arg : args) EXPECT_LT(win32::Widen(arg).size(), 260u) << arg;
}

// The tool cannot write to the final path itself, so its output has to be made elsewhere under a
// shorter name and moved by the program. A prefix folder is included, because the job makes that
// one itself at the same depth.
TEST_F(RealJobTest, EveryOutputArrivesBeyondTheToolsPathLimit) {
    // Deep enough that every output path is longer than the tool can write.
    std::wstring deep = dir / L"out";
    while (deep.size() < 240) deep += L"\\" + std::wstring(40, L'd');
    settings.targetPath = deep + L"\\trip";
    ASSERT_TRUE(makeDirAll(settings.targetPath));
    settings.items = {item(src, L"photo.jpg"), item(src, L"photo.png", L"A"), item(src, L"photo.bmp"),
                   item(src, L"photo.webp", L"A")};
    settings.workType = ResizeMode::Width;
    settings.convWidth = 32;
    settings.hasCount = true;
    const Reports r = run(settings);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(4, ItemReason::Converted));
    for (const auto& result : settings.results->Items()) {
        // Checks the premise of the test, that the path really is beyond the limit, and also that
        // a path was recorded at all.
        EXPECT_GE(result.output.size(), 260u);
        EXPECT_EQ(identify(result.output), "PNG 32 16") << win32::Narrow(result.output);
    }
}

TEST_F(RealJobTest, DecompressionBombsFailQuicklyAndTouchNothingElse) {
    // Tiny files declaring canvases far beyond any photo: beyond the width
    // limit, and within it but beyond the memory and disk limits.
    useRealMagickIn(dir / L"tool");
    settings.tool = testTool();
    // 100000 x 100000 is 10 billion pixels and the next file's 60000 x 60000 is 3.6 billion, both
    // declared by very small files.
    writeFile(src + L"\\wide.png", grayPng(100000, 100000, 1));
    writeFile(src + L"\\huge.png", grayPng(60000, 60000, 1));
    settings.items = {item(src, L"wide.png"), item(src, L"huge.png"), item(src, L"photo.jpg")};
    settings.targetPath = dir / L"out\\trip";
    makeDirAll(settings.targetPath);
    settings.workType = ResizeMode::None;
    settings.threadLimitCnt = 1;
    // Listed before the job starts, to be compared with the listing after it.
    const std::vector<std::wstring> toolFolderBefore = listFiles(testWorkFolder());
    const auto start = std::chrono::steady_clock::now();
    const Reports r = run(settings);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.completions, 1);
    EXPECT_LT(took, std::chrono::seconds(60)) << "far below the time limit";
    EXPECT_EQ(reasons(settings), (std::vector<ItemReason>{ItemReason::ImplausibleSize, ItemReason::ImplausibleSize,
                                                          ItemReason::Converted}));
    // There is no count here, so all three images want the name trip.png. The two refused ones had
    // already taken trip.png and trip (1).png when the names were given out, and those stay
    // unused.
    EXPECT_EQ(listFiles(settings.targetPath), std::vector<std::wstring>{L"trip (2).png"});
    EXPECT_EQ(listFiles(testWorkFolder()), toolFolderBefore) << "no file left in the tool's folder";
}

// Depth can get lost without any error, so the test looks at both the depth the output declares
// and the pixels themselves.
TEST_F(RealJobTest, ASixteenBitPngConvertedToPngKeepsItsSixteenBits) {
    writeFile(src + L"\\deep.png", readFile(fixture(L"deep16.png")));
    settings.items = {item(src, L"deep.png")};
    settings.targetPath = dir / L"out\\trip";
    makeDirAll(settings.targetPath);
    run(settings);
    ASSERT_EQ(reasons(settings), std::vector<ItemReason>{ItemReason::Converted});
    const std::wstring out = settings.targetPath + L"\\trip.png";
    // %z makes identify print the bit depth. That alone would also be 16 for samples cut to 8 bits
    // and stretched again, so compare then counts the pixels that differ, and there must be none.
    EXPECT_EQ(runCapture(testTool().exe, {L"identify", L"-format", L"%z", out}), "16");
    // Every pixel as it was: 1024 rows of a gradient take 1024 distinct
    // values, which 8 bits would fold into 256.
    EXPECT_EQ(
        runCapture(testTool().exe, {L"compare", L"-metric", L"AE", fixture(L"deep16.png"), out, dir / L"diff.png"}),
        "0");
}

}  // namespace

// With keepFolders an output goes to the same place below the target that its source has below
// sourceRoot. The three sources would all become photo.png and stay apart only through their
// folders. The job has to make the missing folders itself, even past the path limit, and a folder
// it cannot make costs only the image that needs it.
TEST_F(RealJobTest, KeptFoldersAreMadeBeyondThePathLimitAndOneThatCannotBeFailsOnlyItsImage) {
    std::wstring deep = src;
    while (deep.size() < 300) deep += L"\\" + std::wstring(50, L's');
    ASSERT_TRUE(makeDirAll(deep));
    writeFile(deep + L"\\photo.jpg", readFile(fixture(L"photo.jpg")));
    const std::wstring blocked = src + L"\\blocked";
    ASSERT_TRUE(makeDirAll(blocked));
    writeFile(blocked + L"\\photo.png", readFile(fixture(L"photo.png")));
    settings.items = {item(deep, L"photo.jpg"), item(blocked, L"photo.png"), item(src, L"photo.bmp")};
    settings.targetPath = dir / L"out\\trip";
    settings.nameFrom = NameFrom::SourceName;
    settings.keepFolders = true;
    settings.sourceRoot = src;
    ASSERT_TRUE(makeDirAll(settings.targetPath));
    // A file stands where the image's folder would be made.
    writeFile(settings.targetPath + L"\\blocked", "not a folder");
    const Reports r = run(settings);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(reasons(settings),
              (std::vector<ItemReason>{ItemReason::Converted, ItemReason::NoTarget, ItemReason::Converted}));
    EXPECT_NE(settings.results->Items()[1].systemCode, 0u);
    // Cutting the length of src off deep leaves the relative part with its leading backslash,
    // ready to be put behind the target folder.
    EXPECT_EQ(identify(settings.targetPath + deep.substr(src.size()) + L"\\photo.png"), "PNG 64 32");
    // The third source lies directly in sourceRoot, so its output lies directly in the target.
    EXPECT_EQ(identify(settings.targetPath + L"\\photo.png"), "PNG 64 32");
    EXPECT_EQ(readFile(settings.targetPath + L"\\blocked"), "not a folder");
}

TEST_F(RealJobTest, OutputsTakeTheirSourcesTimesAlsoInSharedRunsAndOverExistingFiles) {
    // Not every file system stores creation times as they are set, so this is tried out first and
    // the creation check is left out where it could not hold.
    const bool creationKept = creationTimesAreKept(dir.path());
    settings.items = {item(src, L"photo.jpg"), item(src, L"photo.png"), item(src, L"photo.bmp"), item(src, L"photo.webp")};
    std::vector<FileTimes> times;
    for (int i = 0; i < 4; ++i) {
        // Each source gets a year of its own, 2010 to 2013, and its creation differs from its last
        // write. Times handed to the wrong output of a shared run, or the two kinds swapped, would
        // therefore show.
        times.push_back({utcTicks(2010 + i, 1, 2, 3, 4), utcTicks(2010 + i, 6, 7, 8, 9)});
        ASSERT_TRUE(setFileTimes(settings.items[i].FullPath(), times.back().created, times.back().written));
    }
    settings.targetPath = dir / L"out\\trip";
    settings.hasCount = true;
    settings.keepDates = true;
    settings.replaceExisting = true;
    ASSERT_TRUE(makeDirAll(settings.targetPath));
    // A file of today in the way of the first output, replaced.
    writeFile(settings.targetPath + L"\\0001_trip.png", "older output");
    run(settings);
    EXPECT_EQ(reasons(settings), std::vector<ItemReason>(4, ItemReason::Converted));
    for (int i = 0; i < 4; ++i) {
        // Source i has the output numbered i + 1, so index 0 is 0001_trip.png, the one that
        // replaced an existing file.
        const auto got = fileTimesOf(settings.targetPath + L"\\000" + std::to_wstring(i + 1) + L"_trip.png");
        ASSERT_TRUE(got.has_value()) << i;
        EXPECT_EQ(got->written, times[i].written) << i;
        if (creationKept) {
            EXPECT_EQ(got->created, times[i].created) << i;
        }
    }
}

// A limit that can be met must be kept to, one that cannot must leave nothing behind, and one that
// is not reached must not change the file at all.
TEST_F(RealJobTest, ASizeLimitKeepsOutputsWithinItAtTheChosenQualityOrPlacesNothing) {
    for (const wchar_t* name : {L"camera1.jpg", L"camera2.jpg"}) writeFile(src + L"\\" + name, readFile(fixture(name)));
    settings.items = {item(src, L"camera1.jpg"), item(src, L"camera2.jpg")};
    settings.convQuality = 75;
    settings.hasCount = true;
    struct Case {
        OutputFormat format;
        int maxKB;
        bool fits;
    };
    // The order matters: the position gives the output folder out0 to out7, and the comparison at
    // the end relies on 4 and 5 being WebP without a limit and with a wide one, and on 6 and 7
    // being the same for JPEG. A maxKB of 0 sets no limit.
    const Case cases[] = {{OutputFormat::Jpg, 60, true}, {OutputFormat::Webp, 60, true}, {OutputFormat::Jpg, 1, false},
                          {OutputFormat::Webp, 1, false}, {OutputFormat::Webp, 0, true}, {OutputFormat::Webp, 5000, true},
                          {OutputFormat::Jpg, 0, true}, {OutputFormat::Jpg, 5000, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.format) << " " << c.maxKB);
        settings.targetPath = dir / (L"out" + std::to_wstring(n++));
        ASSERT_TRUE(makeDirAll(settings.targetPath));
        settings.convExt = c.format;
        settings.maxKB = c.maxKB;
        // Without a new object the results of the case before would be read along with this one's.
        settings.results = std::make_shared<ConvResults>();
        run(settings);
        const auto results = settings.results->Items();
        ASSERT_EQ(results.size(), 2u);
        for (const ItemResult& r : results) {
            if (c.fits) {
                EXPECT_EQ(r.reason, ItemReason::Converted);
                // A KB is 1024 bytes here, so a limit of 60 allows 61440 bytes.
                if (c.maxKB > 0) EXPECT_LE(fileSize(r.output), static_cast<std::uint64_t>(c.maxKB) * 1024);
            } else {
                EXPECT_EQ(r.reason, ItemReason::TooLarge);
                // The result tells the smallest size that was reached, which has to be above the
                // limit of 1 KB or the image would not have failed.
                EXPECT_GT(r.smallestBytes, 1024u);
            }
        }
        if (!c.fits) EXPECT_TRUE(listFiles(settings.targetPath).empty()) << "nothing placed";
    }
    // A limit the output at the chosen quality is within leaves it as it is:
    // the writers' searches would lower or raise the quality.
    for (const auto& [limited, unlimited] : {std::pair{5, 4}, std::pair{7, 6}})
        for (const wchar_t* name : {L"\\0001_trip", L"\\0002_trip"}) {
            const std::wstring ext = limited == 5 ? L".webp" : L".jpg";
            // Compares byte for byte, since even a slightly different quality would give another
            // file; a comparison of sizes could miss that.
            EXPECT_EQ(readFile(dir / (L"out" + std::to_wstring(limited) + name + ext)),
                      readFile(dir / (L"out" + std::to_wstring(unlimited) + name + ext)));
        }
}
