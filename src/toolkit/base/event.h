#pragma once
// Events and their publishers.
//
// Every event kind is a pair: the event, which holds an ordered list of
// handler slots and is what handlers attach to, and its publisher, which owns
// the event, hands it out through Event() and alone can publish.
//
// - Attach(handler) puts the handler into the first free slot, or a new one,
//   and returns the slot's index as the handle. Once(handler) does the same
//   for one publication. Detach(handle) frees the slot, which a later Attach
//   reuses; detaching a handle outside the list is a programming error.
// - Publish calls the handlers of the slots that existed when it started, in
//   slot order; a slot appended by a handler waits for the next publication.
//   A once handler's slot is freed after its call.
// - Events belong to the window thread: widgets and models publish there, and
//   background work hands a publication over with Synchronize.
// - The no-argument EventPublisher brackets its run for the active form's
//   layout, so that layout requests made by its handlers give one pass.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

enum CloseReason : std::uint8_t { CloseReasonUnknown = 0, CloseReasonUser = 1 };

// A 16-bit virtual-key code.
using Key = std::uint16_t;

// Letter keys have no VK_ name: their code is the capital letter.
constexpr Key kKeyA = 'A';

// 1 left, 2 right, 16 middle (the MK_ bits).
using MouseButton = int;

namespace event_detail {
[[noreturn]] void badHandle(int handle);
}

template <typename... Args>
class BasicEvent {
public:
    using Handler = std::function<void(Args...)>;
    struct HandlerInfo {
        Handler handler;
        bool once = false;
    };

    int Attach(Handler handler) {
        auto& list = *slots_;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].handler) {
                list[i] = HandlerInfo{std::move(handler), false};
                return static_cast<int>(i);
            }
        }
        list.push_back(HandlerInfo{std::move(handler), false});
        return static_cast<int>(list.size() - 1);
    }

    int Once(Handler handler) {
        int handle = Attach(std::move(handler));
        (*slots_)[static_cast<size_t>(handle)].once = true;
        return handle;
    }

    void Detach(int handle) {
        auto& list = *slots_;
        if (handle < 0 || static_cast<size_t>(handle) >= list.size()) event_detail::badHandle(handle);
        list[static_cast<size_t>(handle)] = HandlerInfo{};
    }

    // Number of slots, free ones included.
    size_t SlotCount() const { return slots_->size(); }

private:
    template <typename...>
    friend class BasicEventPublisher;

    // Shared with a running publication, so that a handler may destroy the
    // event's owner without pulling the list from under the loop.
    std::shared_ptr<std::vector<HandlerInfo>> slots_ = std::make_shared<std::vector<HandlerInfo>>();
};

template <typename... Args>
class BasicEventPublisher {
public:
    BasicEvent<Args...>& Event() { return event_; }

    void Publish(Args... args) { publishToHandlers(args...); }

protected:
    void publishToHandlers(Args... args) {
        auto slots = event_.slots_;
        const size_t count = slots->size();
        for (size_t i = 0; i < count; ++i) {
            auto& slot = (*slots)[i];
            if (!slot.handler) continue;
            const bool once = slot.once;
            // A copy, because the handler may detach itself.
            auto handler = slot.handler;
            handler(args...);
            if (once) (*slots)[i] = {};
        }
    }

    BasicEvent<Args...> event_;
};

using Event = BasicEvent<>;
using IntEvent = BasicEvent<std::int64_t>;
using IntRangeEvent = BasicEvent<std::int64_t, std::int64_t>;
using KeyEvent = BasicEvent<Key>;
using CloseEvent = BasicEvent<bool&, CloseReason>;
using MouseEvent = BasicEvent<int, int, MouseButton>;
using StringEvent = BasicEvent<const std::wstring&>;
using DropFilesEvent = BasicEvent<const std::vector<std::wstring>&>;
using ErrorEvent = BasicEvent<const Error&>;

using EventHandler = Event::Handler;
using IntEventHandler = IntEvent::Handler;
using IntRangeEventHandler = IntRangeEvent::Handler;
using KeyEventHandler = KeyEvent::Handler;
using CloseEventHandler = CloseEvent::Handler;
using MouseEventHandler = MouseEvent::Handler;
using StringEventHandler = StringEvent::Handler;
using DropFilesEventHandler = DropFilesEvent::Handler;
using ErrorEventHandler = ErrorEvent::Handler;

using EventHandlerInfo = Event::HandlerInfo;
using IntEventHandlerInfo = IntEvent::HandlerInfo;
using IntRangeEventHandlerInfo = IntRangeEvent::HandlerInfo;
using KeyEventHandlerInfo = KeyEvent::HandlerInfo;
using CloseEventHandlerInfo = CloseEvent::HandlerInfo;
using MouseEventHandlerInfo = MouseEvent::HandlerInfo;
using StringEventHandlerInfo = StringEvent::HandlerInfo;
using DropFilesEventHandlerInfo = DropFilesEvent::HandlerInfo;
using ErrorEventHandlerInfo = ErrorEvent::HandlerInfo;

// The one publisher whose run is bracketed for the active form's layout.
class EventPublisher : public BasicEventPublisher<> {
public:
    void Publish();
};

using IntEventPublisher = BasicEventPublisher<std::int64_t>;
using IntRangeEventPublisher = BasicEventPublisher<std::int64_t, std::int64_t>;
using KeyEventPublisher = BasicEventPublisher<Key>;
using CloseEventPublisher = BasicEventPublisher<bool&, CloseReason>;
using MouseEventPublisher = BasicEventPublisher<int, int, MouseButton>;
using StringEventPublisher = BasicEventPublisher<const std::wstring&>;
using ErrorEventPublisher = BasicEventPublisher<const Error&>;

class DropFilesEventPublisher : public BasicEventPublisher<const std::vector<std::wstring>&> {
public:
    // Reads the dropped names from the shell, releases the drop and then
    // calls the handlers.
    void Publish(HDROP drop);
};
