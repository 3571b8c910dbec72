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
        wchar_t name[512];
        const UINT len = DragQueryFileW(drop, i, name, 512);
        if (len == 0) continue;
        files.emplace_back(name, len);
    }
    DragFinish(drop);
    publishToHandlers(files);
}
