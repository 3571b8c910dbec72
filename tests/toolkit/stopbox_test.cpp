// A program that stops shows why in a box a user can read, then ends with
// status 3; without a box (scripted runs) it ends at once.

#include <windows.h>

#include <gtest/gtest.h>

#include "support/testsupport.h"
#include "win32/handles.h"
#include "win32/process.h"

namespace {

using namespace testing_support;

std::wstring stopProgram() { return exeDir() + L"\\stop_program.exe"; }

TEST(StopBox, TheMessageWaitsInABoxAndTheExitStatusStays) {
    // The child process gets no environment of its own below, so it inherits this value from the
    // test.
    EnvironmentOverride boxOn(L"TIRVO_NO_STOP_BOX", std::wstring(L"0"));
    // CreateProcessW may write to the command line, so it needs a modifiable buffer. The quotes
    // keep a path with spaces in one piece.
    std::wstring command = L"\"" + stopProgram() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    win32::UniqueHandle process(pi.hProcess), thread(pi.hThread);

    HWND box = nullptr;
    // Waits up to 400 times 50 ms, 20 seconds in all. Waiting on the process also serves as the
    // pause, so a program that ends without a box stops the loop early.
    for (int i = 0; i < 400 && !box; ++i) {
        box = win32::ShownWindowOf(pi.dwProcessId, L"TiRVO", L"#32770");
        if (!box && WaitForSingleObject(process.get(), 50) == WAIT_OBJECT_0) break;
    }
    ASSERT_NE(box, nullptr) << "no box was shown";
    wchar_t text[1024] = {};
    InternalGetWindowText(GetDlgItem(box, 0xFFFF), text, 1024);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves the rest of the text open.
    EXPECT_EQ(std::wstring(text).rfind(L"TiRVO stopped: the test asked for a stop", 0), 0u) << text;
    EXPECT_EQ(WaitForSingleObject(process.get(), 300), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the program waits for the user to read it";

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(WaitForSingleObject(process.get(), 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 3u);
}

TEST(StopBox, ScriptedRunsEndAtOnceWithTheSameStatus) {
    EXPECT_EQ(runAndWait(stopProgram(), {}, {L"TIRVO_NO_STOP_BOX=1"}, 20000), 3);
}

}  // namespace
