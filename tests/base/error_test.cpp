/*
 * Checks how a failure turns into text and where it ends up: in an Error's message and stack, in
 * the trace file, or in the message a program ends with when an exception leaves a thread.
 * lastError reads the calling thread's last error code, so it has to follow the failing call or
 * SetLastError directly. The thread cases run as death tests, since threadEntry ends the whole
 * process.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/trace.h"
#include "support/testsupport.h"
#include "base/error.h"
#include "win32/text.h"

namespace {

TEST(Error, TextIsMessageBlankLineAndStack) {
    Error e(L"read-only property");
    const std::wstring text = e.Text();
    // rfind from position 0 can match only at the very start, which makes it a starts-with test.
    ASSERT_EQ(text.rfind(L"read-only property\n\nStack:\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::wstring(L"read-only property\n\nStack:\n").size()) << "the stack is captured";
}

TEST(Error, EmptyMessageTakesTheInnerOne) {
    auto inner = std::make_shared<Error>(L"inner failure");
    Error e(L"", inner);
    EXPECT_EQ(e.Text().rfind(L"inner failure\n\nStack:\n", 0), 0u);
    EXPECT_EQ(e.Inner()->Message(), L"inner failure");
}

TEST(Error, SystemCallErrorNamesTheCallAndCode) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(lastError(L"MoveWindow").Message(), L"MoveWindow: Error 1400");
    SetLastError(0);
    // A code of 0 means the system gave no reason, so the message is the call's name alone.
    EXPECT_EQ(lastError(L"SetFocus").Message(), L"SetFocus");
    // A real failing call, read straight after it failed.
    EXPECT_EQ(GetFileAttributesW(L"C:\\no-such-folder\\file"), INVALID_FILE_ATTRIBUTES);
    // The folder itself is missing, which gives 3, path not found. A missing file in an existing
    // folder would give 2.
    EXPECT_EQ(lastError(L"GetFileAttributes").Message(), L"GetFileAttributes: Error 3");
}

TEST(Error, ADroppedErrorIsRecordedWithWhatWasBeingDone) {
    testing_support::TempDir dir;
    setTraceFile(dir / L"tirvo.log");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    const Error failed = lastError(L"SetWindowPos");
    EXPECT_EQ(failed.Code(), static_cast<unsigned long>(ERROR_INVALID_WINDOW_HANDLE));
    logFailure(MaybeError(failed), L"applying the layout");
    // An empty MaybeError means success and must not add a line.
    logFailure(MaybeError(), L"nothing failed");
    const std::string text = testing_support::readFile(dir / L"tirvo.log");
    setTraceFile(L"");
    EXPECT_NE(text.find("applying the layout: SetWindowPos: Error 1400: " +
                        win32::Narrow(systemErrorText(ERROR_INVALID_WINDOW_HANDLE))),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("nothing failed"), std::string::npos);
}

TEST(Error, StopCarriesItsMessage) {
    try {
        stop(L"property already registered");
        FAIL();
    } catch (const Stop& s) {
        EXPECT_EQ(s.Message(), L"property already registered");
        EXPECT_STREQ(s.what(), "property already registered");
    }
}

struct ThreadFailure {
    const char* name;
    std::function<void()> body;
    const char* message;
};

// googletest prints a parameter through this operator; without it, a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const ThreadFailure& c) { return os << c.name; }

class ThreadBoundary : public testing::TestWithParam<ThreadFailure> {};

TEST_P(ThreadBoundary, EndsTheProgramWithItsMessage) {
    // The jthread joins at the end of its block, so the child process waits for the worker to end
    // it with code 3. The message is searched for in the child's stderr, so more text may follow
    // it.
    EXPECT_EXIT({ std::jthread worker(threadEntry(GetParam().body)); }, testing::ExitedWithCode(3), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, ThreadBoundary,
    testing::Values(ThreadFailure{"Stop", [] { stop(L"worker stopped"); }, "TiRVO stopped: worker stopped"},
                    ThreadFailure{"StdException", [] { throw std::runtime_error("worker failed"); },
                                  "TiRVO stopped: unexpected exception: worker failed"},
                    ThreadFailure{"AnythingElse", [] { throw 7; }, "TiRVO stopped: unexpected exception"}),
    [](const testing::TestParamInfo<ThreadFailure>& info) { return std::string(info.param.name); });

TEST(Error, ThreadEntryPassesTheStopTokenOn) {
    std::atomic<bool> sawToken{false};
    {
        // At the end of this block the jthread's destructor requests the stop and then joins.
        // Without the token passed on, the loop would never end; with it, sawToken is set before
        // the check.
        std::jthread worker(threadEntry([&](std::stop_token token) {
            while (!token.stop_requested()) std::this_thread::yield();
            sawToken = true;
        }));
    }
    EXPECT_TRUE(sawToken);
}

}  // namespace
