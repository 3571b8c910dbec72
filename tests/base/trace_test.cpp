/*
 * Writes real log files through the logging functions and removeOwnFile, then reads them back to
 * check their wording, size and completeness. TraceFileIn gives each test a log of its own. The
 * log's path is a single setting for the process, so only one TraceFileIn may be alive at a time.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/trace.h"
#include "support/testsupport.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

// Points the log into a fresh folder for one test and back to none after it,
// so no other test writes into a folder that is gone.
class TraceFileIn {
public:
    // dir is already built here, since members are initialised before the constructor's body runs.
    TraceFileIn() { setTraceFile(log()); }
    // The body runs before dir is destroyed, so the log is let go while its folder still exists.
    ~TraceFileIn() { setTraceFile(L""); }
    std::wstring log() const { return dir / L"tirvo.log"; }
    // A log to which nothing was written may not exist at all, and that counts as empty text.
    std::string text() const { return fileExists(log()) ? readFile(log()) : std::string(); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(text());
        // getline cuts at the line feed only, so a line ending in CR LF keeps its \r, which the
        // thread test relies on.
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

private:
    TempDir dir;
};

TEST(Trace, RecordsTheFailedCallWithTheSystemsCodeAndText) {
    TraceFileIn trace;
    ASSERT_EQ(traceFile(), trace.log());
    ASSERT_FALSE(DeleteFileW(L"C:\\no-such-folder\\file.part"));
    logLastError(L"removing a partial file: DeleteFileW");
    // Writing the log makes system calls that can change the last error, so logLastError has to
    // put the code back.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << "the caller's error code is left as it was";

    const std::wstring systemText = systemErrorText(ERROR_PATH_NOT_FOUND);
    ASSERT_FALSE(systemText.empty());
    const auto lines = trace.lines();
    ASSERT_EQ(lines.size(), 1u) << trace.text();
    EXPECT_NE(lines[0].find("removing a partial file: DeleteFileW: Error 3: " + win32::Narrow(systemText)),
              std::string::npos)
        << lines[0];
}

TEST(Trace, RemovingAFileRecordsAFailureButNotAFileAlreadyGone) {
    TraceFileIn trace;
    TempDir dir;
    // The file being gone is the result wanted, so nothing is recorded.
    removeOwnFile(dir / L"never-written.part");
    EXPECT_EQ(trace.text(), "");

    const std::wstring held = dir / L"held.part";
    writeFile(held, "partial");
    // Open without delete sharing, as another program reading the file would.
    win32::UniqueHandle open(
        CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(open);
    // The handle has to be open during this call. Being declared after dir, it is closed before
    // that folder is removed.
    removeOwnFile(held);
    const std::string expected = "removing " + win32::Narrow(held) + ": DeleteFileW: Error " +
                                 std::to_string(ERROR_SHARING_VIOLATION) + ": " +
                                 win32::Narrow(systemErrorText(ERROR_SHARING_VIOLATION));
    EXPECT_NE(trace.text().find(expected), std::string::npos) << trace.text();
}

TEST(Trace, TheFileKeepsItsLastPartUnderTheLimit) {
    TraceFileIn trace;
    const std::wstring filler(150, L'x');
    // The filler alone adds up to about three times the limit, and the words around it add more,
    // so the log has to be trimmed along the way.
    const int count = static_cast<int>(3 * kTraceFileLimit / filler.size());
    for (int i = 0; i < count; ++i) logFailure(L"line " + std::to_wstring(i) + L" " + filler, 0);

    EXPECT_LE(fileSize(trace.log()), kTraceFileLimit);
    const auto lines = trace.lines();
    ASSERT_FALSE(lines.empty());
    // Whole lines only, the newest kept.
    const std::string tail = win32::Narrow(L" " + filler);
    for (const std::string& line : lines) EXPECT_NE(line.find(tail), std::string::npos) << line;
    EXPECT_NE(lines.back().find("line " + std::to_string(count - 1) + " "), std::string::npos);
    // The lower bound rules out a log that meets the limit by being emptied.
    EXPECT_GT(fileSize(trace.log()), kTraceFileLimit / 4) << "the last part stays";
}

TEST(Trace, LinesWrittenFromSeveralThreadsAtOnceAreAllKept) {
    TraceFileIn trace;
    constexpr int kThreads = 8, kLines = 150;
    {
        // Leaving this block joins every writer, so the log is complete before it is read.
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    logFailure(L"writer " + std::to_wstring(t) + L" line " + std::to_wstring(i) + L" end", 0);
            });
    }
    // The text from "writer " on is unique to each thread and line number, so 8 × 150 = 1200
    // different entries mean that no line was lost.
    std::set<std::string> seen;
    for (const std::string& line : trace.lines()) {
        const size_t at = line.find("writer ");
        // Finding these 7 characters also makes the line long enough for size() - 5 below not to
        // wrap.
        ASSERT_NE(at, std::string::npos) << line;
        // Each line whole: its words and its own ending, never another line's.
        ASSERT_EQ(line.substr(line.size() - 5), " end\r") << line;
        seen.insert(line.substr(at));
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

}  // namespace
