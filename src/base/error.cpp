#include "base/error.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

#include "base/trace.h"
#include "win32/text.h"

Error::Error(std::wstring message, std::shared_ptr<const Error> inner)
    : inner_(std::move(inner)), message_(std::move(message)), stack_(captureStack(2)) {}

std::wstring Error::Text() const {
    std::wstring msg = message_;
    if (msg.empty() && inner_) msg = inner_->Message();
    return msg + L"\n\nStack:\n" + stack_;
}

unsigned long Error::Code() const { return code_ != 0 || !inner_ ? code_ : inner_->Code(); }

Error lastError(const std::wstring& function) {
    const DWORD code = GetLastError();
    if (code == 0) return Error(function);
    Error err(function + L": Error " + std::to_wstring(code));
    err.code_ = code;
    return err;
}

void logFailure(const MaybeError& err, std::wstring_view doing) noexcept {
    if (!err) return;
    try {
        // The whole chain, outermost first: "SetChecked: SendMessage(LVM_SETITEMSTATE)".
        std::wstring message;
        for (const Error* e = &*err; e; e = e->Inner().get())
            if (!e->Message().empty()) message += (message.empty() ? L"" : L": ") + e->Message();
        // The message already names the code; the sink adds the system's text for it.
        const unsigned long code = err->Code();
        if (code != 0) {
            const std::wstring text = systemErrorText(code);
            if (!text.empty()) message += L": " + text;
        }
        logFailure(std::wstring(doing) + L": " + message, 0);
    } catch (...) {
        // Out of memory: the failure goes unrecorded, as the sink itself would do.
    }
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

namespace {

StopReport& stopReport() {
    static StopReport report;
    return report;
}

// Set by the first stop that shows its box; a stop on another thread meanwhile
// waits for the reader instead of taking the box away with the process.
std::atomic<bool> stopBoxUp{false};

void showStopBox(const std::wstring& text) {
    if (!stopReport().showBox) return;
    bool expected = false;
    if (!stopBoxUp.compare_exchange_strong(expected, true)) {
        // A bounded wait: the first stop ends the process when its box goes.
        for (int i = 0; i < 600; ++i) Sleep(1000);
        return;
    }
    // Fails at once where no box can be shown (no desktop, a service).
    MessageBoxW(nullptr, text.c_str(), stopReport().programName.c_str(),
                MB_OK | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
}

}  // namespace

void setStopReport(StopReport report) { stopReport() = std::move(report); }

void endProcessWithStop(const std::wstring& message) {
    const std::wstring& name = stopReport().programName;
    const std::wstring text = (name.empty() ? L"" : name + L" ") + L"stopped: " + message + L"\n";
    OutputDebugStringW(text.c_str());
    std::fputs(win32::Narrow(text).c_str(), stderr);
    std::fflush(stderr);
    showStopBox(text);
    ExitProcess(3);
}

void endProcessWithCurrentException() {
    try {
        throw;
    } catch (const Stop& s) {
        endProcessWithStop(s.Message());
    } catch (const std::exception& e) {
        endProcessWithStop(L"unexpected exception: " + win32::Widen(e.what()));
    } catch (...) {
        endProcessWithStop(L"unexpected exception");
    }
}
