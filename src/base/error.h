#pragma once
// The error value and the programming-error stop, shared by every floor.
//
// Operations return Result<T> (a std::expected<T, Error>), or MaybeError
// where there is no value; misuse that can only be a programming error throws
// Stop, which the shared window procedure catches so that it never crosses a
// Win32 callback.

#include <concepts>
#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>  // std::ignore, for an error dropped on purpose
#include <utility>

class Error {
public:
    explicit Error(std::wstring message, std::shared_ptr<const Error> inner = nullptr);

    const std::wstring& Message() const { return message_; }
    const std::shared_ptr<const Error>& Inner() const { return inner_; }
    const std::wstring& Stack() const { return stack_; }
    // The system error code of the failed call, or the inner error's; 0 for none.
    unsigned long Code() const;

    // "%s\n\nStack:\n%s" of the message (or the inner error's when empty) and
    // the call stack at the error's making.
    std::wstring Text() const;

private:
    friend Error lastError(const std::wstring& function);

    std::shared_ptr<const Error> inner_;
    std::wstring message_;
    std::wstring stack_;
    unsigned long code_ = 0;
};

// An error or none, and a value or an error. Both are [[nodiscard]]: a
// caller handles the error or drops it on purpose, in writing.
class [[nodiscard]] MaybeError : public std::optional<Error> {
public:
    using std::optional<Error>::optional;
};

template <typename T>
class [[nodiscard]] Result : public std::expected<T, Error> {
public:
    using std::expected<T, Error>::expected;
};

// The error of a failed system call: "%s: Error %d" with GetLastError, or the
// bare name when the system gave no code. Read GetLastError before anything
// else can change it.
Error lastError(const std::wstring& function);

// Records a dropped error in the failure log (base/trace.h), after what was
// being done: logFailure(label->SetText(text), L"setting the label's text").
// None records nothing.
void logFailure(const MaybeError& err, std::wstring_view doing) noexcept;

// The current call stack as one return address a line.
std::wstring captureStack(int skip = 1);

class Stop : public std::exception {
public:
    explicit Stop(std::wstring message);
    const std::wstring& Message() const { return message_; }
    const char* what() const noexcept override { return narrow_.c_str(); }

private:
    std::wstring message_;
    std::string narrow_;
};

// Throws a Stop with the message.
[[noreturn]] void stop(const std::wstring& message);

// What a stop shows of the program: its name, which heads the stop's text and
// titles its box, and whether the box is shown at all. A program started from
// Explorer has no console and no debugger: without a box its window would just
// vanish; scripted runs switch the box off, since nobody is there to press OK.
struct StopReport {
    std::wstring programName;
    bool showBox = true;
};

// Set by the program at start, before any other thread runs; read by a stop.
void setStopReport(StopReport report);

// Ends the process after a stop: the message goes to the debugger and the
// standard error stream, then to the stop box, and the process exits with
// status 3.
[[noreturn]] void endProcessWithStop(const std::wstring& message);

// Ends the process with the message of the exception being handled: a stop's
// own text, else "unexpected exception" and what the exception says. Only
// inside a catch block.
[[noreturn]] void endProcessWithCurrentException();

// The one boundary of every thread entry and every callback from the system
// (window procedure, hand-off queue, wWinMain): no exception leaves f; one
// that would ends the process with its message.
template <typename F>
decltype(auto) guarded(F&& f) noexcept {
    try {
        return std::forward<F>(f)();
    } catch (...) {
        endProcessWithCurrentException();
    }
}

// A thread entry inside that boundary; a stop token is passed on to f when
// it takes one: std::jthread(threadEntry([](std::stop_token stop) { ... })).
template <typename F>
auto threadEntry(F f) {
    return [f = std::move(f)]<typename... A>(A&&... args) mutable noexcept
        requires std::invocable<F&, A...>
    { guarded([&] { f(std::forward<A>(args)...); }); };
}
