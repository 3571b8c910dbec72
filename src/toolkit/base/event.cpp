#include "toolkit/base/event.h"

#include <shellapi.h>

#include "toolkit/base/windowgroup.h"

namespace event_detail {
void badHandle(int handle) { stop(L"Kelvra: invalid event handle " + std::to_wstring(handle)); }
}  // namespace event_detail

void EventPublisher::Publish() {
    FormHooks* form = activeFormOfThread();
    if (!form) return publishToHandlers();
    form->publishingStarted();
    try {
        publishToHandlers();
    } catch (...) {
        // Ended on this way out too: a form left counting a publication that
        // never ends would never lay out again.
        form->publishingEnded();
        throw;
    }
    form->publishingEnded();
}

void DropFilesEventPublisher::Publish(HDROP drop) {
    std::vector<std::wstring> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Each name at its full length: a folder deep enough passes any fixed buffer.
        const UINT len = DragQueryFileW(drop, i, nullptr, 0);
        if (len == 0) continue;
        std::wstring name(len + 1, L'\0');
        const UINT got = DragQueryFileW(drop, i, name.data(), len + 1);
        if (got == 0) continue;
        name.resize(got);
        files.push_back(std::move(name));
    }
    DragFinish(drop);
    publishToHandlers(files);
}
