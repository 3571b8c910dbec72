/*
 * Makes errors that carry the call stack of their making, and ends the process with exit code 3
 * when an exception must not travel further. An Error is a value to hand back, while stop() throws
 * a Stop. Both ways of ending the process meet in endProcessWithStop, which writes to the debugger
 * and to stderr.
 */
#include "toolkit/base/error.h"

#include <windows.h>

#include <cstdio>

#include "win32/text.h"

Error::Error(std::wstring message, std::shared_ptr<const Error> inner)
    : inner_(std::move(inner)), message_(std::move(message)), stack_(captureStack(2)) {}

std::wstring Error::Text() const {
    std::wstring msg = message_;
    if (msg.empty() && inner_) msg = inner_->Message();
    return msg + L"\n\nStack:\n" + stack_;
}

Error lastError(const std::wstring& function) {
    // Read first, because building the text could overwrite the thread's error code.
    const DWORD code = GetLastError();
    if (code == 0) return Error(function);
    return Error(function + L": Error " + std::to_wstring(code));
}

std::wstring captureStack(int skip) {
    void* frames[48];
    USHORT n = RtlCaptureStackBackTrace(static_cast<DWORD>(skip), 48, frames, nullptr);
    std::wstring out;
    wchar_t line[32];
    for (USHORT i = 0; i < n; ++i) {
        std::swprintf(line, 32, L"%p\n", frames[i]);
        out += line;
    }
    return out;
}

Stop::Stop(std::wstring message) : message_(std::move(message)), narrow_(win32::Narrow(message_)) {}

void stop(const std::wstring& message) { throw Stop(message); }

void endProcessWithStop(const std::wstring& message) {
    const std::wstring text = L"TiRVO stopped: " + message + L"\n";
    OutputDebugStringW(text.c_str());
    std::fputs(win32::Narrow(text).c_str(), stderr);
    std::fflush(stderr);
    ExitProcess(3);
}

void endProcessWithCurrentException() {
    try {
        // Throws the exception in flight again to learn its type, so this must be called while one
        // is being handled.
        throw;
    } catch (const Stop& s) {
        endProcessWithStop(s.Message());
    } catch (const std::exception& e) {
        endProcessWithStop(L"unexpected exception: " + win32::Widen(e.what()));
    } catch (...) {
        endProcessWithStop(L"unexpected exception");
    }
}
