// Conversions through the real main window and the real tool: every output
// format, every resize mode, each naming part on and off, rows given prefixes
// with the window's own command; the names written, the sub-folders, the
// sizes and the untouched sources checked. And the window's refusal of a
// person's mouse while a wait dialog is up, with real clicks through the
// display.

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <atomic>
#include <functional>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <type_traits>

#include "app/mainwin_driver.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/random.h"
#include "convert/imagetool.h"
#include "support/testsupport.h"
#include "support/windowsupport.h"
#include "win32/text.h"

using namespace testing_support;

namespace {

struct Source {
    const wchar_t* name;
    const wchar_t* fixture;
    int width, height;
};

// The scan lists them in this order (byte order of their names).
const Source kSources[] = {{L"a.jpg", L"photo.jpg", 64, 32},
                           {L"b.png", L"photo.png", 64, 32},
                           {L"c.bmp", L"photo.bmp", 64, 32},
                           {L"d.webp", L"photo.webp", 64, 32},
                           {L"e.jpg", L"photo4x3.jpg", 128, 96}};
constexpr size_t kRows = std::size(kSources);

enum class Resize { None, WidthPreset400, Width32, HeightPreset300, Height20 };

struct ConvCase {
    const wchar_t* workName;
    int format;  // index in the format list: JPG, WEBP, PNG
    Resize size;
    bool rand, count, date;
    std::array<const wchar_t*, kRows> prefixes;
};

const char* const kFormatNames[] = {"JPEG", "WEBP", "PNG"};
const wchar_t* const kExts[] = {L".jpg", L".webp", L".png"};

// The size the tool gives a source of w × h: the other side scaled and rounded.
std::pair<int, int> outputSize(Resize size, int w, int h) {
    auto scaled = [](int side, int to, int from) { return static_cast<int>((side * to * 2 + from) / (from * 2)); };
    switch (size) {
    case Resize::None: return {w, h};
    case Resize::WidthPreset400: return {400, scaled(h, 400, w)};
    case Resize::Width32: return {32, scaled(h, 32, w)};
    case Resize::HeightPreset300: return {scaled(w, 300, h), 300};
    case Resize::Height20: return {scaled(w, 20, h), 20};
    }
    return {0, 0};
}

std::wstring regexEscaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (std::wstring_view(L"\\^$.|?*+()[]{}").find(c) != std::wstring_view::npos) out += L'\\';
        out += c;
    }
    return out;
}

// One expected output: its folder, the pattern of its name (the time stamp,
// when there is one, as the first group) and what the tool reports of it.
struct Expected {
    std::wstring folder;
    std::wregex name;
    std::string identified;
};

// The names the naming rules give the rows of a case, in list order: work
// name, "_" prefix, "_" random part, "_" time stamp, the count "%04d_" in
// front, and " (n)" for the n-th repeat of a name in the same folder.
std::vector<Expected> expectedOutputs(const ConvCase& c, const std::wstring& job) {
    std::vector<Expected> out;
    std::map<std::wstring, int> repeats;
    for (size_t i = 0; i < kRows; ++i) {
        const std::wstring prefix = c.prefixes[i];
        std::wstring base = regexEscaped(c.workName);
        if (!prefix.empty()) base += L"_" + regexEscaped(prefix);
        if (c.rand) base += L"_[0-9a-f]{8}";
        if (c.date) base += L"_([0-9]{8}_[0-9]{6})";
        if (c.count) {
            wchar_t num[16];
            std::swprintf(num, 16, L"%04d", static_cast<int>(i + 1));
            base = num + (L"_" + base);
        }
        const std::wstring folder = prefix.empty() ? job : job + L"\\" + prefix;
        std::wstring suffix;
        if (!c.rand && !c.date) {
            // Fixed names: the repeats are numbered in list order.
            if (const int n = repeats[folder + L"\\" + base]++; n > 0) suffix = L" \\(" + std::to_wstring(n) + L"\\)";
        } else if (!c.rand && !c.count) {
            // Rows converted within the same second share a time stamp.
            suffix = L"( \\([0-9]+\\))?";
        }
        const auto [w, h] = outputSize(c.size, kSources[i].width, kSources[i].height);
        out.push_back({folder, std::wregex(base + suffix + regexEscaped(kExts[c.format])),
                       std::string(kFormatNames[c.format]) + " " + std::to_string(w) + " " + std::to_string(h)});
    }
    return out;
}

bool isFolder(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Gives each row its prefix as a person does: selects the rows of one prefix,
// types it into the prefix edit and presses "선택된 파일에 적용".
void applyPrefixes(MainWin& w, const std::array<const wchar_t*, kRows>& prefixes) {
    std::map<std::wstring, std::vector<int>> rowsOf;
    for (size_t i = 0; i < kRows; ++i) rowsOf[prefixes[i]].push_back(static_cast<int>(i));
    for (const auto& [prefix, rows] : rowsOf) {
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes(rows));
        typeText(w.Ui().prefixEdit, prefix);
        click(button(w, L"선택된 파일에 적용"));
    }
    for (size_t i = 0; i < kRows; ++i) ASSERT_EQ(w.SourceList().items[i].Prefix, prefixes[i]) << i;
}

void chooseSize(MainWin& w, Resize size) {
    switch (size) {
    case Resize::None: click(w.Ui().keepSizeRadio); break;
    case Resize::WidthPreset400:
        click(w.Ui().byWidthRadio);
        ASSERT_FALSE(w.Ui().widthPresets->SetCurrentIndex(1));
        ASSERT_EQ(w.Ui().widthEdit->Value(), 400);
        break;
    case Resize::Width32:
        click(w.Ui().byWidthRadio);
        ASSERT_FALSE(w.Ui().widthEdit->SetValue(32));
        break;
    case Resize::HeightPreset300:
        click(w.Ui().byHeightRadio);
        ASSERT_FALSE(w.Ui().heightPresets->SetCurrentIndex(1));
        ASSERT_EQ(w.Ui().heightEdit->Value(), 300);
        break;
    case Resize::Height20:
        click(w.Ui().byHeightRadio);
        ASSERT_FALSE(w.Ui().heightEdit->SetValue(20));
        break;
    }
}

void setCheck(CheckBox* box, bool on) {
    if (box->Checked() != on) click(box);
    ASSERT_EQ(box->Checked(), on);
}

// Every file the job wrote, as folder → names; sub-folders listed on their own.
struct Written {
    std::map<std::wstring, std::set<std::wstring>> files;
    std::set<std::wstring> subFolders;
};

Written writtenUnder(const std::wstring& job) {
    Written out;
    for (const auto& name : listFiles(job)) {
        const std::wstring path = job + L"\\" + name;
        if (!isFolder(path)) {
            out.files[job].insert(name);
            continue;
        }
        out.subFolders.insert(name);
        for (const auto& inner : listFiles(path)) out.files[path].insert(inner);
    }
    return out;
}

}  // namespace

TEST(MainWinConvert, EveryFormatSizeAndNamingPartThroughTheWindow) {
    Watchdog watchdog(150);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"원본";
    const std::wstring target = root / L"결과";
    ASSERT_TRUE(makeDirAll(src));
    std::map<std::wstring, std::string> sources;
    for (const Source& s : kSources) {
        sources[s.name] = readFile(fixture(s.fixture));
        writeFile(src + L"\\" + s.name, sources[s.name]);
    }

    const ConvCase cases[] = {
        // Fixed names: repeats in one folder numbered in list order.
        {L"trip", 0, Resize::None, false, false, false, {L"", L"A", L"A", L"B", L""}},
        {L"바다 사진", 1, Resize::WidthPreset400, true, false, false, {L"beach", L"beach", L"", L"", L"x"}},
        {L"h", 2, Resize::HeightPreset300, false, true, true, {L"", L"", L"산", L"산", L""}},
        // The tool would read "%d" in an output name as a number.
        {L"50%d", 0, Resize::Width32, false, true, false, {L"p", L"", L"p", L"", L"p"}},
        {L"dated", 1, Resize::None, false, false, true, {L"", L"", L"", L"B", L"B"}},
        {L"all", 2, Resize::None, true, true, true, {L"A", L"", L"", L"", L"A"}},
        {L"rd", 0, Resize::Height20, true, false, true, {L"", L"q", L"", L"q", L""}},
    };

    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(src); };
    runMain(w, [&] {
        HWND main = w.Builder().Window()->Handle();
        click(w.Ui().pickSourceButton);
        ASSERT_EQ(w.SourceList().RowCount(), static_cast<int>(kRows));
        for (size_t i = 0; i < kRows; ++i) ASSERT_EQ(w.SourceList().items[i].Filename, kSources[i].name);
        typeText(w.Ui().targetFolder, target);

        for (const ConvCase& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(std::wstring(c.workName)));
            applyPrefixes(w, c.prefixes);
            ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(c.format));
            chooseSize(w, c.size);
            setCheck(w.Ui().randomCheck, c.rand);
            setCheck(w.Ui().countCheck, c.count);
            setCheck(w.Ui().dateCheck, c.date);
            typeText(w.Ui().workNameEdit, c.workName);

            const std::wstring job = target + L"\\" + c.workName;
            const std::wstring before = dateString();
            {
                ScreenWatcher watcher(main, L"변환중...");
                click(button(w, L"변환시작"));
                EXPECT_TRUE(watcher.sawDialog());
                pumpFor(100);
                ASSERT_EQ(watcher.texts(), std::vector<std::wstring>{allConverted(kRows, job)});
            }
            const std::wstring after = dateString();
            EXPECT_TRUE(IsWindowEnabled(main));

            const std::vector<Expected> expected = expectedOutputs(c, job);
            Written written = writtenUnder(job);
            std::set<std::wstring> prefixFolders;
            for (const wchar_t* p : c.prefixes)
                if (*p) prefixFolders.insert(p);
            EXPECT_EQ(written.subFolders, prefixFolders);

            size_t count = 0;
            for (const auto& [folder, names] : written.files) count += names.size();
            EXPECT_EQ(count, kRows) << "one output per row";

            // Each row's output: a file of its folder whose name follows the
            // rules and whose content is the row's image at the expected size.
            for (size_t i = 0; i < expected.size(); ++i) {
                const Expected& e = expected[i];
                std::set<std::wstring>& names = written.files[e.folder];
                auto found = names.end();
                for (auto it = names.begin(); it != names.end(); ++it) {
                    std::wsmatch m;
                    if (!std::regex_match(*it, m, e.name)) continue;
                    if (identify(e.folder + L"\\" + *it) != e.identified) continue;
                    if (c.date) {
                        const std::wstring stamp = m[1].str();
                        EXPECT_TRUE(before <= stamp && stamp <= after) << ::testing::PrintToString(stamp);
                    }
                    found = it;
                    break;
                }
                EXPECT_NE(found, names.end()) << "row " << i << " (" << e.identified << ") in "
                                              << ::testing::PrintToString(e.folder) << " among "
                                              << ::testing::PrintToString(names);
                if (found != names.end()) names.erase(found);
            }
        }
    });
    for (const auto& [name, bytes] : sources) EXPECT_EQ(readFile(src + L"\\" + name), bytes) << "source untouched";
    EXPECT_EQ(listFiles(src).size(), kRows) << "nothing written beside the sources";
}

namespace {

// A person's left click at a point of the screen, through the system's input
// queue: the cursor moved there, the button pressed and released.
void realClick(POINT at) {
    SetCursorPos(at.x, at.y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

// The top-level window a click at the point would reach first, found by the
// stacking order alone (no message to any window). Tests run side by side on
// one display, so it can be another program's.
HWND topWindowAt(POINT at) {
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        RECT r;
        if (IsWindowVisible(h) && GetWindowRect(h, &r) && PtInRect(&r, at)) return h;
    }
    return nullptr;
}

// Raises the main window above every other program's and waits until the
// point is on it: a click elsewhere would prove nothing and could disturb
// another test.
bool bringToTopAt(HWND main, POINT at) {
    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (int i = 0; i < 200 && topWindowAt(at) != main; ++i) Sleep(10);
    return topWindowAt(at) == main;
}

POINT centreOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Each left button press the window thread takes from its input queue, seen
// by a mouse hook on that thread at the moment it is taken: the window it is
// for, and whether the wait dialog was up then.
class PressWatch {
public:
    struct Press {
        HWND target;
        bool dialogUp;
    };

    explicit PressWatch(std::wstring dialogTitle) : title_(std::move(dialogTitle)) {
        current_ = this;
        hook_.reset(SetWindowsHookExW(WH_MOUSE, proc, nullptr, GetCurrentThreadId()));
    }
    ~PressWatch() {
        hook_.reset();
        current_ = nullptr;
    }
    PressWatch(const PressWatch&) = delete;
    PressWatch& operator=(const PressWatch&) = delete;

    bool hooked() const { return hook_ != nullptr; }
    std::vector<Press> presses() {
        std::lock_guard lock(mutex_);
        return presses_;
    }

private:
    static LRESULT CALLBACK proc(int code, WPARAM message, LPARAM info) {
        // A press on a disabled window comes as a non-client one.
        if (code == HC_ACTION && (message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN) && current_) {
            const HWND target = reinterpret_cast<MOUSEHOOKSTRUCT*>(info)->hwnd;
            const bool up = findOwnWindow(nullptr, current_->title_) != nullptr;
            std::lock_guard lock(current_->mutex_);
            current_->presses_.push_back({target, up});
        }
        return CallNextHookEx(nullptr, code, message, info);
    }

    struct Unhook {
        void operator()(HHOOK h) const { UnhookWindowsHookEx(h); }
    };
    static inline PressWatch* current_ = nullptr;
    std::wstring title_;
    std::mutex mutex_;
    std::vector<Press> presses_;
    std::unique_ptr<std::remove_pointer_t<HHOOK>, Unhook> hook_;
};

// From a thread of its own, waits for the wait dialog with the title; as soon
// as it is up, clicks each of the given controls of the main window with the
// real mouse and tries to close the dialog as its close button does.
class ClicksDuringDialog {
public:
    // Each click waits until the window thread has taken its press (taken()
    // counts them): a press still queued when the dialog ends would be taken
    // by the enabled window afterwards and prove nothing.
    ClicksDuringDialog(HWND main, std::wstring title, std::vector<HWND> targets, std::function<size_t()> taken)
        : main_(main), title_(std::move(title)), targets_(std::move(targets)), taken_(std::move(taken)),
          thread_([this](std::stop_token stop) { run(stop); }) {}
    ~ClicksDuringDialog() {
        thread_.request_stop();
        thread_.join();
    }

    bool clicked() const { return clicked_; }
    bool mainDisabled() const { return mainDisabled_; }
    bool dialogRefusedClose() const { return dialogRefusedClose_; }

private:
    void run(std::stop_token stop) {
        HWND dlg = nullptr;
        while (!stop.stop_requested() && !(dlg = findOwnWindow(nullptr, title_))) Sleep(5);
        if (!dlg) return;
        mainDisabled_ = !IsWindowEnabled(main_);
        size_t pressed = taken_();
        for (HWND target : targets_) {
            const POINT at = centreOf(target);
            if (topWindowAt(at) != main_) return;
            realClick(at);
            ++pressed;
            for (int i = 0; i < 400 && taken_() < pressed; ++i) Sleep(5);
        }
        clicked_ = true;
        SendMessageTimeoutW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 5000, nullptr);
        dialogRefusedClose_ = IsWindow(dlg) && IsWindowVisible(dlg);
    }

    HWND main_;
    std::wstring title_;
    std::vector<HWND> targets_;
    std::function<size_t()> taken_;
    std::atomic<bool> clicked_{false}, mainDisabled_{false}, dialogRefusedClose_{false};
    std::jthread thread_;
};

// Both presses were taken by the window thread while the dialog was up, and
// were aimed at the main window, not at the dialog.
void expectPressesOnMainDuringDialog(PressWatch& watch, HWND main) {
    const auto presses = watch.presses();
    ASSERT_EQ(presses.size(), 2u);
    for (const auto& p : presses) {
        EXPECT_TRUE(p.dialogUp) << "a press handled after the dialog had gone proves nothing";
        EXPECT_TRUE(p.target == main || IsChild(main, p.target));
    }
}

// One empty file with an image name in each of outer × inner folders. Each
// folder read costs the scan far more than a file does, so a few thousand
// keep its dialog up for seconds.
int makeManyImageNames(const std::wstring& root, int outer, int inner) {
    int made = 0;
    for (int a = 0; a < outer; ++a) {
        for (int b = 0; b < inner; ++b) {
            const std::wstring dir = root + L"\\d" + std::to_wstring(a) + L"\\e" + std::to_wstring(b);
            if (!makeDirAll(dir)) return made;
            HANDLE h = CreateFileW((dir + L"\\img.png").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) return made;
            CloseHandle(h);
            ++made;
        }
    }
    return made;
}

void expectEverythingEnabled(MainWin& w) {
    EXPECT_TRUE(IsWindowEnabled(w.Builder().Window()->Handle()));
    for (size_t i = 0; i < w.Ui().commandButtons.size(); ++i) EXPECT_TRUE(IsWindowEnabled(w.Ui().commandButtons[i]->Handle())) << i;
}

}  // namespace

TEST(MainWinConvert, APhotoTurnedByALongOrientationComesOutAtTheSizeOfTheWholeDecode) {
    // 8000 x 2000 stored, turned upright by an orientation of 6 written as a
    // LONG: at width 1000 it comes out 1000 x 4000, not enlarged or not.
    Watchdog watchdog(150);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"src";
    ASSERT_TRUE(makeDirAll(src));
    writeFile(root / L"plain.bmp", fineDetailBmp(8000, 2000));
    ASSERT_FALSE(qualityConvertImage(testTool(), root / L"plain.bmp", root / L"plain.jpg", 90, 0).has_value());
    writeFile(src + L"\\tall.jpg", withExifFields(readFile(root / L"plain.jpg"), false, {{0x0112, 4, {6}}}));
    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(src); };
    runMain(w, [&] {
        const HWND main = w.Builder().Window()->Handle();
        click(w.Ui().pickSourceButton);
        ASSERT_EQ(w.SourceList().RowCount(), 1);
        typeText(w.Ui().targetFolder, root.path());
        click(w.Ui().byWidthRadio);
        ASSERT_FALSE(w.Ui().widthEdit->SetValue(1000));
        for (const bool noEnlarge : {true, false}) {
            setCheck(w.Ui().noEnlargeCheck, noEnlarge);
            const std::wstring name = noEnlarge ? L"kept" : L"enlarged";
            typeText(w.Ui().workNameEdit, name);
            ScreenWatcher watcher(main, L"변환중...");
            click(button(w, L"변환시작"));
            EXPECT_TRUE(watcher.sawDialog());
            pumpFor(100);
            ASSERT_EQ(watcher.texts(), std::vector<std::wstring>{allConverted(1, root / name)});
            EXPECT_EQ(identify(root / name + L"\\" + name + L".webp"), "WEBP 1000 4000") << win32::Narrow(name);
        }
    });
}

TEST(MainWinConvert, MouseOnTheMainWindowDoesNothingWhileTheScanRuns) {
    Watchdog watchdog(120);
    TempDir root;
    const int files = makeManyImageNames(root.path(), 80, 50);
    ASSERT_EQ(files, 4000);
    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(root.path()); };
    runMain(w, [&] {
        HWND main = w.Builder().Window()->Handle();
        // What "초기화" and "원본경로사용" would change, were they pressed.
        click(w.Ui().byWidthRadio);
        typeText(w.Ui().prefixEdit, L"keep");
        typeText(w.Ui().targetFolder, L"C:\\elsewhere");
        for (auto* b : {button(w, L"초기화"), w.Ui().sourceAsTargetButton}) ASSERT_TRUE(bringToTopAt(main, centreOf(b->Handle())));
        {
            PressWatch watch(L"원본 파일 목록 생성중");
            ASSERT_TRUE(watch.hooked());
            ClicksDuringDialog clicks(main, L"원본 파일 목록 생성중",
                                      {button(w, L"초기화")->Handle(), w.Ui().sourceAsTargetButton->Handle()},
                                      [&] { return watch.presses().size(); });
            click(w.Ui().pickSourceButton);
            ASSERT_TRUE(clicks.clicked());
            EXPECT_TRUE(clicks.mainDisabled());
            EXPECT_TRUE(clicks.dialogRefusedClose());
            expectPressesOnMainDuringDialog(watch, main);
        }
        EXPECT_EQ(w.SourceList().RowCount(), files);
        EXPECT_EQ(w.Ui().prefixEdit->Text(), L"keep");
        EXPECT_EQ(w.Ui().targetFolder->Text(), L"C:\\elsewhere");
        EXPECT_EQ(checkedWorkType(w.Ui().keepSizeRadio), L"width");
        EXPECT_TRUE(w.Ui().byWidthRadio->Checked());
        expectEverythingEnabled(w);

        // The same clicks with no dialog up do act: they reached the buttons.
        ASSERT_TRUE(bringToTopAt(main, centreOf(w.Ui().sourceAsTargetButton->Handle())));
        realClick(centreOf(w.Ui().sourceAsTargetButton->Handle()));
        EXPECT_TRUE(pumpUntil([&] { return w.Ui().targetFolder->Text() == root.path(); }, 5000));
        ASSERT_TRUE(bringToTopAt(main, centreOf(button(w, L"초기화")->Handle())));
        realClick(centreOf(button(w, L"초기화")->Handle()));
        EXPECT_TRUE(pumpUntil([&] { return w.SourceList().RowCount() == 0; }, 5000));
        EXPECT_EQ(w.Ui().prefixEdit->Text(), L"");
    });
}

TEST(MainWinConvert, MouseOnTheMainWindowDoesNothingWhileTheJobRuns) {
    Watchdog watchdog(120);
    TempDir root;
    const std::wstring log = root / L"tool.log";
    useFakeMagick(log);
    // One run of four slow images: the dialog stays up for about three seconds.
    EnvironmentOverride slow(L"FAKE_MAGICK_SLEEP_MS", std::wstring(L"800"));
    const std::wstring src = root / L"src";
    ASSERT_TRUE(makeDirAll(src));
    for (const wchar_t* f : {L"1.jpg", L"2.png", L"3.bmp", L"4.webp"}) writeFile(src + L"\\" + f, "x");
    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(src); };
    runMain(w, [&] {
        HWND main = w.Builder().Window()->Handle();
        click(w.Ui().pickSourceButton);
        ASSERT_EQ(w.SourceList().RowCount(), 4);
        ASSERT_FALSE(w.Ui().threadsSelect->SetCurrentIndex(0));
        ASSERT_EQ(w.Ui().threadsSelect->Text(), L"2");
        typeText(w.Ui().workNameEdit, L"job");
        typeText(w.Ui().targetFolder, root / L"out");
        typeText(w.Ui().prefixEdit, L"keep");
        for (auto* b : {button(w, L"초기화"), w.Ui().sourceAsTargetButton}) ASSERT_TRUE(bringToTopAt(main, centreOf(b->Handle())));
        {
            ScreenWatcher boxes(main);
            PressWatch watch(L"변환중...");
            ASSERT_TRUE(watch.hooked());
            ClicksDuringDialog clicks(main, L"변환중...", {button(w, L"초기화")->Handle(), w.Ui().sourceAsTargetButton->Handle()},
                                      [&] { return watch.presses().size(); });
            click(button(w, L"변환시작"));
            ASSERT_TRUE(clicks.clicked());
            EXPECT_TRUE(clicks.mainDisabled());
            EXPECT_TRUE(clicks.dialogRefusedClose());
            expectPressesOnMainDuringDialog(watch, main);
            pumpFor(100);
            EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{allConverted(4, root / L"out\\job")});
        }
        EXPECT_EQ(w.SourceList().RowCount(), 4);
        EXPECT_EQ(shownRows(w.Ui().sourceTable).size(), 4u);
        EXPECT_EQ(w.Ui().prefixEdit->Text(), L"keep");
        EXPECT_EQ(w.Ui().targetFolder->Text(), root / L"out");
        EXPECT_EQ(listFiles(root / L"out\\job").size(), 4u);
        expectEverythingEnabled(w);

        ASSERT_TRUE(bringToTopAt(main, centreOf(button(w, L"초기화")->Handle())));
        realClick(centreOf(button(w, L"초기화")->Handle()));
        EXPECT_TRUE(pumpUntil([&] { return w.SourceList().RowCount() == 0; }, 5000));
    });
    size_t starts = 0;
    for (const auto& line : readFakeLog(log))
        if (!line.empty() && line[0] == "start") ++starts;
    EXPECT_EQ(starts, 1u) << "small images share one run";
}

namespace {

// Every file beneath a folder, by its path relative to it, with what the
// tool reports of it.
std::map<std::wstring, std::string> treeUnder(const std::wstring& folder, const std::wstring& relative = L"") {
    std::map<std::wstring, std::string> out;
    for (const auto& name : listFiles(relative.empty() ? folder : folder + L"\\" + relative)) {
        const std::wstring rel = relative.empty() ? name : relative + L"\\" + name;
        if (isFolder(folder + L"\\" + rel)) out.merge(treeUnder(folder, rel));
        else out[rel] = identify(folder + L"\\" + rel);
    }
    return out;
}

// Converts the listed images through the window's "변환시작" with the
// settings the controls show, and gives the end message.
std::vector<std::wstring> convertThroughTheWindow(MainWin& w, const std::wstring& workName) {
    typeText(w.Ui().workNameEdit, workName);
    ScreenWatcher watcher(w.Builder().Window()->Handle(), L"변환중...");
    click(button(w, L"변환시작"));
    pumpFor(100);
    return watcher.texts();
}

}  // namespace

TEST(MainWinConvert, SourceFileNamesThroughTheWindow) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"원본";
    ASSERT_TRUE(makeDirAll(src));
    for (const auto& [name, fixtureName] : {std::pair{L"IMG_0001.jpeg", L"photo.jpg"}, {L"IMG_0001.webp", L"photo.webp"},
                                            {L"바다.png", L"photo.png"}, {L"scan.bmp", L"photo.bmp"}})
        writeFile(src + L"\\" + name, readFile(fixture(fixtureName)));
    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(src); };
    runMain(w, [&] {
        click(w.Ui().pickSourceButton);
        ASSERT_EQ(w.SourceList().RowCount(), 4);
        typeText(w.Ui().targetFolder, root / L"out");
        ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(0));  // JPG
        ASSERT_FALSE(w.Ui().nameFromSelect->SetCurrentIndex(1));
        ASSERT_EQ(w.Ui().nameFromSelect->Text(), L"원본 파일 이름");
        const std::wstring job = root / L"out\\trip";
        EXPECT_EQ(convertThroughTheWindow(w, L"trip"), std::vector<std::wstring>{allConverted(4, job)});
        const std::map<std::wstring, std::string> want = {{L"IMG_0001.jpg", "JPEG 64 32"},
                                                          {L"IMG_0001 (1).jpg", "JPEG 64 32"},
                                                          {L"scan.jpg", "JPEG 64 32"},
                                                          {L"바다.jpg", "JPEG 64 32"}};
        EXPECT_EQ(treeUnder(job), want);

        // Back to names from the work name: the job's names as before.
        ASSERT_FALSE(w.Ui().nameFromSelect->SetCurrentIndex(0));
        EXPECT_EQ(convertThroughTheWindow(w, L"work"), std::vector<std::wstring>{allConverted(4, root / L"out\\work")});
        EXPECT_EQ(treeUnder(root / L"out\\work"),
                  (std::map<std::wstring, std::string>{{L"work.jpg", "JPEG 64 32"},
                                                       {L"work (1).jpg", "JPEG 64 32"},
                                                       {L"work (2).jpg", "JPEG 64 32"},
                                                       {L"work (3).jpg", "JPEG 64 32"}}));
    });
}

TEST(MainWinConvert, TheSourceTreeMirroredWithSourceNamesThroughTheWindow) {
    Watchdog watchdog(150);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"원본";
    // Two levels, with equal names in sibling folders.
    const std::pair<const wchar_t*, const wchar_t*> sources[] = {
        {L"top.jpg", L"photo.jpg"},          {L"2023\\a.jpg", L"photo.jpg"},     {L"2023\\b.png", L"photo.png"},
        {L"2024\\a.jpg", L"photo4x3.jpg"},   {L"2024\\b.webp", L"photo.webp"},   {L"2024\\여름\\a.bmp", L"photo.bmp"},
        {L"2024\\여름\\a.png", L"photo.png"}};
    for (const auto& [name, fixtureName] : sources) {
        const std::wstring path = src + L"\\" + name;
        ASSERT_TRUE(makeDirAll(path.substr(0, path.find_last_of(L'\\'))));
        writeFile(path, readFile(fixture(fixtureName)));
    }
    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(src); };
    runMain(w, [&] {
        click(w.Ui().pickSourceButton);
        ASSERT_EQ(w.SourceList().RowCount(), 7);
        typeText(w.Ui().targetFolder, root / L"out");
        ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(0));  // JPG
        ASSERT_FALSE(w.Ui().nameFromSelect->SetCurrentIndex(1));
        click(w.Ui().keepFoldersCheck);
        ASSERT_TRUE(w.Ui().keepFoldersCheck->Checked());
        const std::wstring job = root / L"out\\tree";
        EXPECT_EQ(convertThroughTheWindow(w, L"tree"), std::vector<std::wstring>{allConverted(7, job)});
        const std::map<std::wstring, std::string> want = {
            {L"top.jpg", "JPEG 64 32"},          {L"2023\\a.jpg", "JPEG 64 32"},
            {L"2023\\b.jpg", "JPEG 64 32"},      {L"2024\\a.jpg", "JPEG 128 96"},
            {L"2024\\b.jpg", "JPEG 64 32"},      {L"2024\\여름\\a.jpg", "JPEG 64 32"},
            {L"2024\\여름\\a (1).jpg", "JPEG 64 32"}};
        EXPECT_EQ(treeUnder(job), want);

        // A prefix puts the row's tree under its own folder.
        int row = 0;
        while (row < 7 && w.SourceList().items[row].FullPath() != src + L"\\2024\\a.jpg") ++row;
        ASSERT_LT(row, 7);
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({row}));
        typeText(w.Ui().prefixEdit, L"best");
        click(button(w, L"선택된 파일에 적용"));
        EXPECT_EQ(convertThroughTheWindow(w, L"tree2"), std::vector<std::wstring>{allConverted(7, root / L"out\\tree2")});
        std::map<std::wstring, std::string> withPrefix = want;
        withPrefix.erase(L"2024\\a.jpg");
        withPrefix[L"best\\2024\\a_best.jpg"] = "JPEG 128 96";
        EXPECT_EQ(treeUnder(root / L"out\\tree2"), withPrefix);
    });
}

TEST(MainWinConvert, OutputsKeepTheirSourcesDatesThroughTheWindow) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"원본";
    ASSERT_TRUE(makeDirAll(src + L"\\sub"));
    // Each source of a day of its own, long past.
    const std::pair<const wchar_t*, const wchar_t*> sources[] = {
        {L"a.jpg", L"photo.jpg"}, {L"b.png", L"photo.png"}, {L"sub\\c.webp", L"photo.webp"}};
    std::map<std::wstring, unsigned long long> written;
    int day = 1;
    for (const auto& [name, fixtureName] : sources) {
        const std::wstring path = src + L"\\" + name;
        writeFile(path, readFile(fixture(fixtureName)));
        written[name] = utcTicks(2018, 5, day, 9, 15);
        ASSERT_TRUE(setFileTimes(path, utcTicks(2018, 4, day++, 8, 0), written[name]));
    }
    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(src); };
    runMain(w, [&] {
        click(w.Ui().pickSourceButton);
        ASSERT_EQ(w.SourceList().RowCount(), 3);
        typeText(w.Ui().targetFolder, root / L"out");
        ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(1));  // WEBP
        ASSERT_FALSE(w.Ui().nameFromSelect->SetCurrentIndex(1));
        click(w.Ui().keepFoldersCheck);
        click(w.Ui().keepDatesCheck);
        ASSERT_TRUE(w.Ui().keepDatesCheck->Checked());
        const std::wstring job = root / L"out\\dated";
        EXPECT_EQ(convertThroughTheWindow(w, L"dated"), std::vector<std::wstring>{allConverted(3, job)});
        for (const auto& [name, when] : written) {
            const std::wstring out = job + L"\\" + name.substr(0, name.find_last_of(L'.')) + L".webp";
            const std::optional<FileTimes> times = fileTimesOf(out);
            ASSERT_TRUE(times.has_value()) << ::testing::PrintToString(out);
            EXPECT_EQ(times->written, when) << ::testing::PrintToString(out);
        }

        // Without it, the outputs are of now.
        click(w.Ui().keepDatesCheck);
        const std::wstring fresh = root / L"out\\fresh";
        EXPECT_EQ(convertThroughTheWindow(w, L"fresh"), std::vector<std::wstring>{allConverted(3, fresh)});
        EXPECT_GT(fileTimesOf(fresh + L"\\a.webp").value().written, utcTicks(2025, 1, 1, 0, 0));
    });
}

TEST(MainWinConvert, ASizeLimitThroughTheWindow) {
    Watchdog watchdog(280);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"원본";
    ASSERT_TRUE(makeDirAll(src));
    for (const wchar_t* name : {L"camera1.jpg", L"camera2.jpg"}) writeFile(src + L"\\" + name, readFile(fixture(name)));
    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(src); };
    runMain(w, [&] {
        click(w.Ui().pickSourceButton);
        ASSERT_EQ(w.SourceList().RowCount(), 2);
        typeText(w.Ui().targetFolder, root / L"out");
        ASSERT_FALSE(w.Ui().nameFromSelect->SetCurrentIndex(1));
        ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(2));  // PNG: no quality to lower
        EXPECT_FALSE(IsWindowEnabled(w.Ui().maxKBEdit->Handle()));
        for (const auto& [format, ext] : {std::pair{0, L".jpg"}, std::pair{1, L".webp"}}) {
            ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(format));
            EXPECT_TRUE(IsWindowEnabled(w.Ui().maxKBEdit->Handle()));
            ASSERT_FALSE(w.Ui().maxKBEdit->SetValue(60));
            const std::wstring job = root / (std::wstring(L"out\\fit") + ext);
            EXPECT_EQ(convertThroughTheWindow(w, std::wstring(L"fit") + ext), std::vector<std::wstring>{allConverted(2, job)});
            for (const wchar_t* name : {L"camera1", L"camera2"}) {
                const std::wstring out = job + L"\\" + name + ext;
                EXPECT_TRUE(fileExists(out)) << ::testing::PrintToString(out);
                EXPECT_LE(fileSize(out), 60u * 1024) << ::testing::PrintToString(out);
            }

            // Nothing fits in 1 KB: every image named, nothing placed.
            ASSERT_FALSE(w.Ui().maxKBEdit->SetValue(1));
            const std::wstring none = root / (std::wstring(L"out\\none") + ext);
            const std::vector<std::wstring> texts = convertThroughTheWindow(w, std::wstring(L"none") + ext);
            ASSERT_EQ(texts.size(), 1u);
            const std::wregex named(L"이미지 2개 중 0개를 변환했습니다\\.\\n.*\\n\\n2개를 변환하지 못했습니다\\.\\n"
                                    L"camera1\\.jpg: 최대 크기에 맞출 수 없습니다 \\(가장 작게 만든 크기 [0-9]+ KB\\)\\n"
                                    L"camera2\\.jpg: 최대 크기에 맞출 수 없습니다 \\(가장 작게 만든 크기 [0-9]+ KB\\)"
                                    L"\\n\\n작업 폴더를 열까요\\?");
            EXPECT_TRUE(std::regex_match(texts[0], named)) << ::testing::PrintToString(texts[0]);
            EXPECT_TRUE(listFiles(none).empty());
        }
    });
}
