// Preview display speed with the real main window and the real image tool, on
// the 5120×2880 photos that bench/preview.sh puts beside this program:
// - an image already previewed shows again: from the request until the view
//   has painted it, against decoding the same preview file and drawing it
//   into a memory DC of the view's size alone (target at most 1.2). The
//   request is loadPreview after the shown image was forgotten; the same is
//   also timed from the table's current row set, as a click does, which adds
//   the table's selection change and the command buttons' toggling;
// - a new preview, from the current row set until painted, against the bare
//   tool run of the same command (target at most 1.2), and against the bare
//   tool run with the photo decoded whole, as the tool does by itself
//   (target at most 0.5), and against the tool the program carried before
//   (ImageMagick 7.0.8-58, which bench/preview.sh puts beside this program as
//   carried\magick_x64.exe) decoding the photo whole (target at most 0.25);
// - the longest wait of a closure handed to the window thread every 10 ms
//   while new previews are made (target 100 ms);
// - Down held through 50 rows (one press, then auto-repeats every 33 ms to the
//   list view): the longest wait meanwhile and until the last row shows, and
//   that the view ends up with the last row's preview.
// The two sides of a ratio are timed in pairs, taking turns going first; the
// figures are medians of the rounds.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/extract.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "app/workpaths.h"
#include "base/files.h"
#include "base/paths.h"
#include "convert/imagetool.h"
#include "convert/toolpolicy.h"
#include "preview/previewmgr.h"
#include "toolkit/draw/dc.h"
#include "win32/process.h"

namespace {

using Clock = std::chrono::steady_clock;
// Far beyond any preview of these photos: reaching it means the window hangs.
constexpr auto kGiveUp = std::chrono::seconds(120);
constexpr int kPhotos = 68;
constexpr int kHeldRows = 50;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What the window thread and the driving threads share. The poster's
// closures hold it, so one that runs late never outlives it.
struct Shared {
    KelvraUI* ui = nullptr;  // valid while the window is open
    std::mutex mutex;
    std::condition_variable changed;
    int shownCount = 0;
    Clock::time_point shownAt;
    std::atomic<long long> worstWaitUs{0};
};

// Runs f on the window thread and waits for it; false when it did not run in time.
template <typename F>
bool onWindow(const std::shared_ptr<Shared>& s, F f) {
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    s->ui->Sync([f = std::move(f), ran]() mutable {
        f();
        ran->set_value();
    });
    return done.wait_for(kGiveUp) == std::future_status::ready;
}

// Waits until the view has painted more images than before.
bool waitShown(const std::shared_ptr<Shared>& s, int before, Clock::time_point& at) {
    std::unique_lock lock(s->mutex);
    if (!s->changed.wait_for(lock, kGiveUp, [&] { return s->shownCount > before; })) return false;
    at = s->shownAt;
    return true;
}

// Hands a closure to the window thread every 10 ms and keeps the longest
// wait until one ran.
class Poster {
public:
    explicit Poster(std::shared_ptr<Shared> s)
        : thread_(threadEntry([s](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const auto sent = Clock::now();
                  s->ui->Sync([s, sent] {
                      const long long us =
                          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count();
                      long long worst = s->worstWaitUs.load();
                      while (us > worst && !s->worstWaitUs.compare_exchange_weak(worst, us)) {
                      }
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })) {}

private:
    std::jthread thread_;
};

double takeWorstMs(Shared& s) { return static_cast<double>(s.worstWaitUs.exchange(0)) / 1000.0; }

LPARAM keyLParam(bool repeat, bool up) {
    LPARAM l = 1 | (static_cast<LPARAM>(MapVirtualKeyW(VK_DOWN, MAPVK_VK_TO_VSC)) << 16);
    if (repeat || up) l |= LPARAM{1} << 30;
    if (up) l |= LPARAM{1} << 31;
    return l;
}

// Set by a run that could not finish; the program's status says so.
std::atomic<bool> failed{false};

class Driver {
public:
    Driver(MainWin& w, WorkPaths work, std::shared_ptr<Shared> s, std::wstring photos)
        : w_(w), work_(std::move(work)), s_(std::move(s)), photos_(std::move(photos)) {}

    // Prints every figure, or a line saying what went wrong.
    void run();

private:
    bool fail(const char* what) {
        std::printf("FAILED: %s\n", what);
        failed = true;
        return false;
    }
    // Runs request on the window thread and waits until the view has painted
    // the row's preview; took runs from the start of the request.
    template <typename F>
    bool shown(int row, F request, Clock::duration& took);
    // The table's current row set, as a click does.
    bool showThroughTable(int row, Clock::duration& took) {
        return shown(row, [this, row] { std::ignore = w_.Ui().sourceTable->SetCurrentIndex(row); }, took);
    }
    // The preview display asked directly, the shown image forgotten first.
    bool showByRequest(int row, Clock::duration& took) {
        return shown(row, [this, row] { w_.reloadPreview(row); }, took);
    }
    bool bareDecodeAndDraw(int row, Clock::duration& took);
    // plain: the photo decoded whole, as the tool does by itself; carried:
    // by the tool the program carried before.
    bool bareToolRun(int row, Clock::duration& took, bool plain = false, bool carried = false);
    bool shownIs(int row, bool& yes);

    bool setUp();
    bool shownAgain();
    bool newPreviews();
    bool heldDown();

    MainWin& w_;
    // The window's work folder and tool.
    const WorkPaths work_;
    std::shared_ptr<Shared> s_;
    std::wstring photos_;
    std::vector<std::wstring> paths_;
    HWND listView_ = nullptr;
    int viewW_ = 0, viewH_ = 0;
    ToolPlace carriedTool_;
};

template <typename F>
bool Driver::shown(int row, F request, Clock::duration& took) {
    Clock::time_point start, at;
    int before = 0;
    if (!onWindow(s_, [&] {
            {
                std::lock_guard lock(s_->mutex);
                before = s_->shownCount;
            }
            start = Clock::now();
            request();
        }))
        return fail("the window did not take the request");
    if (!waitShown(s_, before, at)) return fail("the preview was not shown");
    took = at - start;
    bool right = false;
    if (!shownIs(row, right)) return false;
    return right || fail("the view shows another row's preview");
}

bool Driver::shownIs(int row, bool& yes) {
    const std::wstring& path = paths_[static_cast<size_t>(row)];
    if (!onWindow(s_, [&, this] {
            yes = w_.PreviewedPath() == path && w_.ShownImage() && w_.Ui().previewView->Image() == w_.ShownImage();
        }))
        return fail("the window did not answer");
    return true;
}

bool Driver::bareDecodeAndDraw(int row, Clock::duration& took) {
    std::wstring file;
    for (const PreviewData& e : w_.Previews().Entries())
        if (e.SrcPath == paths_[static_cast<size_t>(row)]) file = e.TargetPath;
    bool drawn = false;
    if (!onWindow(s_, [&, this] {
            WindowDC screen(nullptr);
            MemoryDC memory(screen.get());
            UniqueGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), viewW_, viewH_));
            ScopedSelect select(memory.get(), bitmap.get());
            if (!select) return;
            const auto start = Clock::now();
            std::shared_ptr<Image> image = LoadImageFile(file);
            if (!image) return;
            // Scaled to fit and centred, as the view draws it.
            const Size size = image->Size();
            const double f = std::min(static_cast<double>(viewW_) / size.Width,
                                      static_cast<double>(viewH_) / size.Height);
            const int dw = static_cast<int>(size.Width * f), dh = static_cast<int>(size.Height * f);
            drawn = !image->drawStretched(memory.get(), {(viewW_ - dw) / 2, (viewH_ - dh) / 2, dw, dh});
            took = Clock::now() - start;
            image->Dispose();
        }))
        return fail("the window did not answer");
    return drawn || fail("the preview file could not be decoded and drawn alone");
}

bool Driver::bareToolRun(int row, Clock::duration& took, bool plain, bool carried) {
    const std::wstring out = JoinPath({work_.workFolder, L"preview_bench_" + std::to_wstring(row) + L".jpg"});
    const std::wstring& src = paths_[static_cast<size_t>(row)];
    const auto start = Clock::now();
    const bool ok =
        runImageTool(carried ? carriedTool_ : work_.tool,
                     plain ? widthConvertArgs(src, out, 1024, 75, 0, std::nullopt) : previewConvertArgs(src, out, 0))
            .ok();
    took = Clock::now() - start;
    DeleteFileW(out.c_str());
    return ok || fail("the bare tool run failed");
}

// Each side of a ratio is timed right after the other, so a load that comes
// and goes on the machine mostly falls on both; the ratio is the median of
// these pairs' ratios.
struct Pairs {
    std::vector<double> program, bare, ratios;
    void add(Clock::duration p, Clock::duration b) {
        program.push_back(ms(p));
        bare.push_back(ms(b));
        ratios.push_back(ms(p) / ms(b));
    }
};

bool Driver::setUp() {
    bool listed = false;
    if (!onWindow(s_, [&, this] {
            w_.Ui().previewView->ImageChanged().Attach([s = s_, &w = w_] {
                if (!w.Ui().previewView->Image()) return;
                // Painted now, so the time taken covers the image on screen.
                UpdateWindow(w.Ui().previewView->Handle());
                {
                    std::lock_guard lock(s->mutex);
                    ++s->shownCount;
                    s->shownAt = Clock::now();
                }
                s->changed.notify_all();
            });
            w_.useSourceFolder(photos_);
            for (const SrcListItem& item : w_.SourceList().items) paths_.push_back(item.FullPath());
            listView_ = w_.Ui().sourceTable->hwndNormalLV;
            RECT r;
            GetClientRect(w_.Ui().previewView->Handle(), &r);
            viewW_ = r.right;
            viewH_ = r.bottom;
            listed = paths_.size() == kPhotos;
        }))
        return fail("the window did not start");
    if (!listed) return fail("the photo folder does not hold the photos bench/preview.sh makes");
    // The carried tool, with the program's policy beside it, in a folder of its own.
    const std::wstring carriedFolder = JoinPath({work_.workFolder, L"carried"});
    carriedTool_.exe = JoinPath({carriedFolder, L"magick_x64.exe"});
    const std::wstring fetched = JoinPath({photos_, L"..", L"carried", L"magick_x64.exe"});
    if (!makeDirAll(carriedFolder) || !CopyFileW(fetched.c_str(), carriedTool_.exe.c_str(), FALSE) ||
        !writeFileAtomically(JoinPath({carriedFolder, L"policy.xml"}), magickPolicyBytes()))
        return fail("the carried tool is not beside the benchmark (bench/preview.sh fetches it)");
    std::printf("view %d x %d pixels; photos 5120 x 2880\n", viewW_, viewH_);
    return true;
}

// Two rows previewed once, then shown in turn: asked of the preview display
// directly, and through the table's current row, which adds the table's own
// selection change and the command buttons' disabling around the request.
bool Driver::shownAgain() {
    const int rowA = kHeldRows, rowB = kHeldRows + 1;
    Clock::duration took{};
    if (!showThroughTable(rowA, took) || !showThroughTable(rowB, took)) return false;
    Pairs byRequest, byTable;
    for (Pairs* pairs : {&byRequest, &byTable}) {
        for (int round = 0; round < 12; ++round) {
            const int row = round % 2 ? rowB : rowA;
            Clock::duration p{}, b{};
            auto program = [&] { return pairs == &byRequest ? showByRequest(row, p) : showThroughTable(row, p); };
            if (round % 4 < 2 ? !program() || !bareDecodeAndDraw(row, b) : !bareDecodeAndDraw(row, b) || !program())
                return false;
            pairs->add(p, b);
        }
    }
    std::printf("shown again, asked of the preview display: median %.1f ms (min %.1f, max %.1f); "
                "decoded and drawn alone: median %.1f ms\n",
                median(byRequest.program), *std::min_element(byRequest.program.begin(), byRequest.program.end()),
                *std::max_element(byRequest.program.begin(), byRequest.program.end()), median(byRequest.bare));
    std::printf("ratio shown again/decoded and drawn: %.3f (target at most 1.2)\n", median(byRequest.ratios));
    std::printf("shown again through the table's current row: median %.1f ms; decoded and drawn alone: median %.1f ms; "
                "ratio %.3f\n",
                median(byTable.program), median(byTable.bare), median(byTable.ratios));
    return true;
}

// Rows not seen before, each made through the table's current row, while
// closures are handed to the window thread.
bool Driver::newPreviews() {
    Pairs pairs, plainPairs, carriedPairs;
    double worst = 0;
    {
        Poster poster(s_);
        for (int row = kHeldRows + 2; row < kPhotos; ++row) {
            Clock::duration p{}, b{};
            auto program = [&] {
                takeWorstMs(*s_);
                const bool ok = showThroughTable(row, p);
                worst = std::max(worst, takeWorstMs(*s_));
                return ok;
            };
            Clock::duration plain{}, carried{};
            if (row % 2 ? !program() || !bareToolRun(row, b) || !bareToolRun(row, plain, true) ||
                              !bareToolRun(row, carried, true, true)
                        : !bareToolRun(row, carried, true, true) || !bareToolRun(row, plain, true) ||
                              !bareToolRun(row, b) || !program())
                return false;
            pairs.add(p, b);
            plainPairs.add(p, plain);
            carriedPairs.add(p, carried);
        }
    }
    std::printf("new preview: median %.0f ms (min %.0f, max %.0f); bare tool run: median %.0f ms (min %.0f, max %.0f)\n",
                median(pairs.program), *std::min_element(pairs.program.begin(), pairs.program.end()),
                *std::max_element(pairs.program.begin(), pairs.program.end()), median(pairs.bare),
                *std::min_element(pairs.bare.begin(), pairs.bare.end()),
                *std::max_element(pairs.bare.begin(), pairs.bare.end()));
    std::printf("ratio new preview/tool run: %.3f (target at most 1.2)\n", median(pairs.ratios));
    std::printf("bare tool run decoding the photo whole: median %.0f ms (min %.0f, max %.0f); ratio new "
                "preview/that run: %.3f (target at most 0.5)\n",
                median(plainPairs.bare), *std::min_element(plainPairs.bare.begin(), plainPairs.bare.end()),
                *std::max_element(plainPairs.bare.begin(), plainPairs.bare.end()), median(plainPairs.ratios));
    std::printf("the carried tool's run decoding the photo whole: median %.0f ms (min %.0f, max %.0f); ratio new "
                "preview/that run: %.3f (target at most 0.25)\n",
                median(carriedPairs.bare), *std::min_element(carriedPairs.bare.begin(), carriedPairs.bare.end()),
                *std::max_element(carriedPairs.bare.begin(), carriedPairs.bare.end()), median(carriedPairs.ratios));
    std::printf("longest wait for a posted closure while new previews were made: %.1f ms (target at most 100)\n", worst);
    return true;
}

// Down held from the first row through the last of kHeldRows: one press,
// then auto-repeats every 33 ms, then the key goes up.
bool Driver::heldDown() {
    Clock::duration took{};
    if (!onWindow(s_, [this] { SetFocus(listView_); }) || !showThroughTable(0, took)) return false;
    double worstHeld = 0, worstAfter = 0;
    bool lastShown = false;
    std::vector<int> selected;
    Clock::duration settle{};
    {
        Poster poster(s_);
        takeWorstMs(*s_);
        auto next = Clock::now();
        for (int press = 0; press < kHeldRows - 1; ++press) {
            std::this_thread::sleep_until(next);
            PostMessageW(listView_, WM_KEYDOWN, VK_DOWN, keyLParam(press > 0, false));
            next += std::chrono::milliseconds(33);
        }
        std::this_thread::sleep_until(next);
        PostMessageW(listView_, WM_KEYUP, VK_DOWN, keyLParam(false, true));
        const auto released = Clock::now();
        worstHeld = takeWorstMs(*s_);
        while (!lastShown && Clock::now() - released < kGiveUp) {
            if (!shownIs(kHeldRows - 1, lastShown)) return false;
            if (!lastShown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        settle = Clock::now() - released;
        worstAfter = takeWorstMs(*s_);
    }
    if (!onWindow(s_, [&, this] { selected = w_.Ui().sourceTable->SelectedIndexes(); })) return fail("the window did not answer");
    size_t made = 0;
    for (const PreviewData& e : w_.Previews().Entries())
        made += std::count(paths_.begin(), paths_.begin() + kHeldRows, e.SrcPath);
    const bool onLast = selected == std::vector<int>{kHeldRows - 1};
    std::printf("Down held through %d rows: the last row alone selected: %s; previews made on the way: %zu\n",
                kHeldRows, onLast ? "yes" : "no", made);
    std::printf("longest wait for a posted closure while Down was held: %.1f ms, then until the last row showed: "
                "%.1f ms (target at most 100)\n",
                worstHeld, worstAfter);
    std::printf("last row's preview shown: %s, %.0f ms after the key went up\n", lastShown ? "yes" : "no", ms(settle));
    return lastShown && onLast;
}

void Driver::run() { std::ignore = setUp() && shownAgain() && newPreviews() && heldDown(); }

}  // namespace

int wmain() {
    introduceProgram();
    const WorkPaths work = initWorkPaths();
    extractMagick(work.tool);
    // Another build of the tool to measure, in the carried one's place.
    if (const std::wstring other = win32::EnvironmentValue(L"TIRVO_BENCH_TOOL"); !other.empty())
        if (!CopyFileW(other.c_str(), work.tool.exe.c_str(), FALSE)) return 1;
    wchar_t exe[MAX_PATH];
    std::wstring photos(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH));
    photos = JoinPath({photos.substr(0, photos.find_last_of(L'\\')), L"preview_photos"});

    auto shared = std::make_shared<Shared>();
    MainWin w(work);
    std::jthread driver;
    w.afterStarting = [&] {
        shared->ui = &w.Builder();
        driver = std::jthread(threadEntry([&, window = w.Builder().Window()->Handle()] {
            // A run that cannot finish says why in a "FAILED:" line and ends
            // with status 1.
            Driver(w, work, shared, photos).run();
            PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }));
    };
    w.Start();
    if (driver.joinable()) driver.join();
    w.Previews().Clear();
    return failed ? 1 : 0;
}
