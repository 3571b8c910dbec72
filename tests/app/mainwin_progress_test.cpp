// The progress dialog as a user follows and stops a job of large photos,
// through the real main window and the real tool: the count and the image
// shown while it works, 취소 and Esc ending it within moments with nothing
// half-written left, and the message at the end.

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "app/mainwin_driver.h"
#include "base/paths.h"
#include "support/testsupport.h"
#include "support/windowsupport.h"
#include "win32/text.h"

using namespace testing_support;

namespace {

constexpr wchar_t kTitle[] = L"변환중...";

bool isCount(const std::wstring& text) { return std::regex_match(text, std::wregex(L"[0-9]+ / [0-9]+")); }

HWND childWithText(HWND window, const std::wstring& text) {
    for (HWND h = GetWindow(window, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        wchar_t buf[64] = {};
        InternalGetWindowText(h, buf, 64);
        if (text == buf) return h;
        if (HWND inner = childWithText(h, text)) return inner;
    }
    return nullptr;
}

// What the progress dialog shows while the job works, read from a thread of
// its own; once the count reaches stopAt, the job is stopped as stop says
// (a click on 취소, or Esc), and the moment of the press and of the dialog's
// going are kept.
class DialogWatch {
public:
    enum class Stop { Never, Button, Escape };
    explicit DialogWatch(int stopAt = -1, Stop stop = Stop::Never)
        : stopAt_(stopAt), stop_(stop), thread_([this](std::stop_token t) { watch(t); }) {}
    ~DialogWatch() {
        thread_.request_stop();
        thread_.join();
    }
    std::vector<std::wstring> counts() {
        std::lock_guard lock(mutex_);
        return counts_;
    }
    std::set<std::wstring> names() {
        std::lock_guard lock(mutex_);
        return names_;
    }
    bool pressed() const { return pressedAt_ != 0; }
    // From the press to the dialog's going, in milliseconds.
    ULONGLONG closedAfter() const { return goneAt_ - pressedAt_; }
    bool closeRefused() const { return closeRefused_; }

private:
    void watch(std::stop_token stop) {
        HWND dlg = nullptr;
        while (!stop.stop_requested() && !(dlg = findOwnWindow(nullptr, kTitle))) Sleep(2);
        while (!stop.stop_requested() && IsWindow(dlg) && IsWindowVisible(dlg)) {
            const auto texts = childTexts(dlg);
            int done = -1;
            {
                std::lock_guard lock(mutex_);
                // A label's text is on its window and on the static inside
                // it, set one after the other: the sample takes the later.
                std::wstring count;
                for (const std::wstring& text : texts) {
                    if (text.ends_with(L".png")) names_.insert(text);
                    if (isCount(text) && (count.empty() || std::stoi(text) > std::stoi(count))) count = text;
                }
                if (!count.empty()) {
                    if (counts_.empty() || counts_.back() != count) counts_.push_back(count);
                    done = std::stoi(count);
                }
            }
            if (!pressedAt_ && stop_ != Stop::Never && done >= stopAt_) press(dlg);
            Sleep(5);
        }
        if (pressedAt_) goneAt_ = GetTickCount64();
    }
    void press(HWND dlg) {
        // The close box first: still refused.
        SendMessageTimeoutW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 2000, nullptr);
        closeRefused_ = IsWindow(dlg) && IsWindowVisible(dlg);
        pressedAt_ = GetTickCount64();
        if (stop_ == Stop::Button) {
            PostMessageW(childWithText(dlg, L"취소"), BM_CLICK, 0, 0);
        } else {
            // As the keyboard gives it, to the control that has the focus.
            const HWND to = childWithText(dlg, L"취소");
            PostMessageW(to, WM_KEYDOWN, VK_ESCAPE, keyDownLParam(VK_ESCAPE, false));
            PostMessageW(to, WM_KEYUP, VK_ESCAPE, keyDownLParam(VK_ESCAPE, false) | 0xC0000000);
        }
    }

    int stopAt_;
    Stop stop_;
    std::mutex mutex_;
    std::vector<std::wstring> counts_;
    std::set<std::wstring> names_;
    std::atomic<ULONGLONG> pressedAt_{0}, goneAt_{0};
    std::atomic<bool> closeRefused_{false};
    std::jthread thread_;
};

// The dialog's texts at the moment the job ends it (CloseDLG hides it
// first), seen on the window thread by a hook there.
class LastTexts {
public:
    LastTexts() {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, proc, nullptr, GetCurrentThreadId());
    }
    ~LastTexts() {
        UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    LastTexts(const LastTexts&) = delete;
    LastTexts& operator=(const LastTexts&) = delete;
    std::vector<std::wstring> texts() const { return texts_; }

private:
    static LRESULT CALLBACK proc(int code, WPARAM wParam, LPARAM lParam) {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && current_ && m->message == WM_SHOWWINDOW && !m->wParam) {
            wchar_t title[64] = {};
            InternalGetWindowText(m->hwnd, title, 64);
            if (std::wstring(title) == kTitle) current_->texts_ = childTexts(m->hwnd);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline LastTexts* current_ = nullptr;
    HHOOK hook_ = nullptr;
    std::vector<std::wstring> texts_;
};

// Large photos: grey PNGs of 4000 × 3000 that the tool takes a second or so
// each to convert to WebP.
void writePhotos(const std::wstring& folder, int n) {
    ASSERT_TRUE(makeDirAll(folder));
    const std::string photo = grayPng(4000, 3000, 3000);
    for (int i = 0; i < n; ++i) writeFile(folder + L"\\photo" + std::to_wstring(10 + i) + L".png", photo);
}

// The image tool's processes that this program started and that still run.
int toolProcessesAlive() {
    int alive = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
        alive += e.th32ParentProcessID == GetCurrentProcessId() && std::wstring(e.szExeFile).ends_with(L"magick_x64.exe");
    CloseHandle(snap);
    return alive;
}

// The first number of a message line such as "이미지 10개 중 3개를 변환했습니다.".
int convertedIn(const std::wstring& text) {
    std::wsmatch m;
    if (std::regex_search(text, m, std::wregex(L"중 ([0-9]+)개를 변환했습니다"))) return std::stoi(m[1].str());
    return -1;
}

}  // namespace

TEST(MainWinProgress, TheDialogShowsTheCountAndTheImageAndEndsAtTheTotal) {
    Watchdog watchdog(180);
    useRealMagick();
    TempDir root;
    writePhotos(root / L"src", 6);
    MainWin w(testWorkPaths());
    w.startPaths = {root / L"src"};
    std::vector<std::wstring> opened;
    w.openFolder = [&](const std::wstring& folder) { opened.push_back(folder); };
    runMain(w, [&] {
        ASSERT_EQ(w.SourceList().RowCount(), 6);
        typeText(w.Ui().targetFolder, root / L"out");
        typeText(w.Ui().workNameEdit, L"big");
        LastTexts last;
        {
            DialogWatch watch;
            ScreenWatcher boxes(w.Builder().Window()->Handle(), L"", IDYES);
            click(button(w, L"변환시작"));
            pumpFor(100);
            const auto counts = watch.counts();
            ASSERT_FALSE(counts.empty());
            EXPECT_EQ(counts.front(), L"0 / 6");
            for (size_t i = 1; i < counts.size(); ++i)
                EXPECT_LT(std::stoi(counts[i - 1]), std::stoi(counts[i])) << "the count only goes up";
            EXPECT_GE(counts.size(), 3u) << "followed as the job went: " << ::testing::PrintToString(counts);
            EXPECT_FALSE(watch.names().empty());
            for (const std::wstring& name : watch.names())
                EXPECT_TRUE(std::regex_match(name, std::wregex(L"photo1[0-5]\\.png"))) << ::testing::PrintToString(name);
            EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{allConverted(6, root / L"out\\big")});
        }
        const auto texts = last.texts();
        EXPECT_TRUE(std::find(texts.begin(), texts.end(), L"6 / 6") != texts.end())
            << "the count ends at the total: " << ::testing::PrintToString(texts);
        EXPECT_EQ(opened, std::vector<std::wstring>{root / L"out\\big"}) << "예 opens the job folder";
    });
    EXPECT_EQ(listFiles(root / L"out\\big").size(), 6u);
}

TEST(MainWinProgress, CancelAndEscEndTheJobWithinMomentsAndLeaveOnlyWholeOutputs) {
    Watchdog watchdog(240);
    TempDir root;
    // A tool folder of its own: tests running beside it leave theirs in the shared one.
    useRealMagickIn(root / L"tool");
    writePhotos(root / L"src", 10);
    MainWin w(testWorkPaths());
    w.startPaths = {root / L"src"};
    runMain(w, [&] {
        ASSERT_EQ(w.SourceList().RowCount(), 10);
        typeText(w.Ui().targetFolder, root / L"out");
        int round = 0;
        for (DialogWatch::Stop how : {DialogWatch::Stop::Button, DialogWatch::Stop::Escape}) {
            SCOPED_TRACE(how == DialogWatch::Stop::Button ? "취소" : "Esc");
            const std::wstring job = root / (L"out\\stop" + std::to_wstring(++round));
            typeText(w.Ui().workNameEdit, L"stop" + std::to_wstring(round));
            std::vector<std::wstring> said;
            {
                // Stopped once an image is done, with others at work.
                DialogWatch watch(1, how);
                ScreenWatcher boxes(w.Builder().Window()->Handle());
                click(button(w, L"변환시작"));
                pumpFor(100);
                ASSERT_TRUE(watch.pressed());
                EXPECT_TRUE(watch.closeRefused()) << "the close box still does nothing";
                EXPECT_LT(watch.closedAfter(), 2000u);
                said = boxes.texts();
            }
            ASSERT_EQ(said.size(), 1u);
            const int converted = convertedIn(said[0]);
            EXPECT_GE(converted, 1) << ::testing::PrintToString(said[0]);
            EXPECT_LT(converted, 10);
            EXPECT_NE(said[0].find(L"취소되어 " + std::to_wstring(10 - converted) + L"개는 변환하지 않았습니다."),
                      std::wstring::npos)
                << ::testing::PrintToString(said[0]);
            const auto files = listFiles(job);
            EXPECT_EQ(files.size(), static_cast<size_t>(converted)) << ::testing::PrintToString(files);
            for (const auto& f : files) EXPECT_EQ(identify(job + L"\\" + f), "WEBP 4000 3000") << win32::Narrow(f);
            EXPECT_EQ(toolProcessesAlive(), 0);
            for (const auto& f : listFiles(JoinPath({testTool().exe, L".."})))
                EXPECT_FALSE(f.starts_with(L"tirvo_out_")) << "no temporary output left: " << win32::Narrow(f);
            EXPECT_TRUE(IsWindowEnabled(w.Builder().Window()->Handle()));
            for (size_t i = 0; i < w.Ui().commandButtons.size(); ++i) EXPECT_TRUE(IsWindowEnabled(w.Ui().commandButtons[i]->Handle())) << i;
        }
    });
}

namespace {

// Records what the window asks of its taskbar button, each change once.
class TaskbarRecorder : public TaskbarProgress {
public:
    explicit TaskbarRecorder(std::vector<std::string>& calls) : calls_(calls) {}
    void Show(int done, int total) override { add("show " + std::to_string(done) + "/" + std::to_string(total)); }
    void Pause() override { add("paused"); }
    void Failed() override { add("error"); }
    void Clear() override { add("cleared"); }

private:
    void add(const std::string& call) {
        if (calls_.empty() || calls_.back() != call) calls_.push_back(call);
    }
    std::vector<std::string>& calls_;
};

}  // namespace

TEST(MainWinProgress, TheTaskbarButtonFollowsTheJobPausesForTheQuestionTurnsRedAndClears) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"src";
    ASSERT_TRUE(makeDirAll(src));
    writeFile(src + L"\\a.png", readFile(fixture(L"photo.png")));
    writeFile(src + L"\\b.png", "this is text, not an image");
    writeFile(src + L"\\c.png", readFile(fixture(L"photo.png")));
    // In the way: the question comes first.
    ASSERT_TRUE(makeDirAll(root / L"out\\bar"));
    writeFile(root / L"out\\bar\\bar.png", "mine");
    std::vector<std::string> calls;
    MainWin w(testWorkPaths());
    w.startPaths = {src};
    w.taskbar = [&](HWND) { return std::make_unique<TaskbarRecorder>(calls); };
    runMain(w, [&] {
        ASSERT_EQ(w.SourceList().RowCount(), 3);
        ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(2));
        typeText(w.Ui().targetFolder, root / L"out");
        typeText(w.Ui().workNameEdit, L"bar");
        ScreenWatcher boxes(w.Builder().Window()->Handle(), L"", IDNO);
        click(button(w, L"변환시작"));
        pumpFor(100);
        ASSERT_EQ(boxes.texts().size(), 2u) << "the question and the end";
    });
    ASSERT_GE(calls.size(), 4u) << ::testing::PrintToString(calls);
    EXPECT_EQ(calls.front(), "paused");
    EXPECT_EQ(calls.back(), "cleared");
    const auto error = std::find(calls.begin(), calls.end(), "error");
    ASSERT_NE(error, calls.end()) << ::testing::PrintToString(calls);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "error"), 1);
    EXPECT_EQ(calls[calls.size() - 2], "show 3/3") << "the count at its end, left red";
    // Progress is shown between the question and the end, the first shown
    // before the red.
    EXPECT_TRUE(calls[1].starts_with("show "));
    EXPECT_LT(std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("show "); }),
              error);
}

