#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <string>

#include "toolkit/base/event.h"
#include "toolkit/core/form.h"
#include "toolkit/base/windowgroup.h"

namespace {

TEST(Event, DetachedSlotIsReusedAndKeepsItsPlaceInOrder) {
    EventPublisher pub;
    std::string calls;
    const int a = pub.Event().Attach([&] { calls += 'A'; });
    const int b = pub.Event().Attach([&] { calls += 'B'; });
    pub.Event().Detach(a);
    const int c = pub.Event().Attach([&] { calls += 'C'; });
    EXPECT_EQ(c, a);
    EXPECT_NE(b, a);
    pub.Publish();
    EXPECT_EQ(calls, "CB");
}

TEST(Event, OnceHandlerRunsOnceAndFreesItsSlot) {
    IntEventPublisher pub;
    std::vector<std::int64_t> seen;
    const int h = pub.Event().Once([&](std::int64_t v) { seen.push_back(v); });
    pub.Publish(1);
    pub.Publish(2);
    EXPECT_EQ(seen, std::vector<std::int64_t>{1});
    EXPECT_EQ(pub.Event().Attach([](std::int64_t) {}), h) << "the once slot is free again";
}

TEST(Event, HandlerAppendedDuringPublicationWaitsForTheNextOne) {
    EventPublisher pub;
    int late = 0;
    bool attached = false;
    pub.Event().Attach([&] {
        if (!attached) {
            attached = true;
            pub.Event().Attach([&] { ++late; });
        }
    });
    pub.Publish();
    EXPECT_EQ(late, 0);
    pub.Publish();
    EXPECT_EQ(late, 1);
}

TEST(Event, HandlerAttachedIntoAFreeSlotDuringPublicationRunsInThatPublication) {
    // The slot list is read by index while publishing: a handler put into a
    // free slot further on is called in the same run.
    EventPublisher pub;
    std::string calls;
    const int first = pub.Event().Attach([] {});
    const int freeSlot = pub.Event().Attach([] {});
    pub.Event().Detach(freeSlot);
    pub.Event().Detach(first);
    pub.Event().Attach([&] {
        calls += '1';
        if (calls.size() == 1) pub.Event().Attach([&] { calls += '2'; });
    });
    pub.Publish();
    EXPECT_EQ(calls, "12");
}

TEST(Event, HandlerMayDetachItselfWhileRunning) {
    EventPublisher pub;
    int runs = 0;
    int handle = -1;
    handle = pub.Event().Attach([&] {
        ++runs;
        pub.Event().Detach(handle);
    });
    pub.Publish();
    pub.Publish();
    EXPECT_EQ(runs, 1);
}

TEST(Event, DetachOutsideTheListStops) {
    EventPublisher pub;
    pub.Event().Attach([] {});
    EXPECT_THROW(pub.Event().Detach(5), Stop);
    EXPECT_THROW(pub.Event().Detach(-1), Stop);
}

TEST(Event, ArgumentsReachHandlers) {
    IntRangeEventPublisher range;
    std::int64_t from = 0, to = 0;
    range.Event().Attach([&](std::int64_t a, std::int64_t b) {
        from = a;
        to = b;
    });
    range.Publish(-3, 1LL << 40);
    EXPECT_EQ(from, -3);
    EXPECT_EQ(to, 1LL << 40);

    CloseEventPublisher close;
    close.Event().Attach([](bool& canceled, CloseReason reason) {
        EXPECT_FALSE(canceled);
        if (reason == CloseReasonUser) canceled = true;
    });
    bool canceled = false;
    close.Publish(canceled, CloseReasonUser);
    EXPECT_TRUE(canceled);

    StringEventPublisher text;
    std::wstring got;
    text.Event().Attach([&](const std::wstring& s) { got = s; });
    text.Publish(L"변환");
    EXPECT_EQ(got, L"변환");
}

// A form that counts the layout passes the event bracket starts.
struct CountingForm : FormBase {
    int passes = 0;
    bool startLayout() override {
        ++passes;
        return true;
    }
};

TEST(Event, LayoutRequestsOfNestedPublicationsGiveOnePass) {
    // The bracket needs a window group on this thread whose active form is ours.
    auto group = windowGroupManager.CreateGroup(GetCurrentThreadId());
    CountingForm form;
    group->SetActiveForm(&form);

    EventPublisher outer, inner;
    inner.Event().Attach([&] { form.layoutScheduled = true; });
    outer.Event().Attach([&] {
        form.layoutScheduled = true;
        inner.Publish();
        EXPECT_EQ(form.passes, 0) << "no pass while the outer publication runs";
        inner.Publish();
    });
    outer.Publish();
    EXPECT_EQ(form.passes, 1);
    EXPECT_FALSE(form.layoutScheduled);
    EXPECT_EQ(form.inProgressEventCount, 0);

    // Integer events are not bracketed: nothing starts a pass for them.
    IntEventPublisher plain;
    plain.Event().Attach([&](std::int64_t) { form.layoutScheduled = true; });
    plain.Publish(1);
    EXPECT_EQ(form.passes, 1);
    EXPECT_TRUE(form.layoutScheduled);

    group->SetActiveForm(nullptr);
    group->Done();
}

}  // namespace

namespace {

// An HDROP as the shell makes it for a drag of the given files.
HDROP makeDrop(const std::vector<std::wstring>& files) {
    std::wstring list;
    for (const auto& f : files) list += f + L'\0';
    list += L'\0';
    const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL mem = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(mem));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(mem);
    return static_cast<HDROP>(mem);
}

TEST(DropFilesEvent, HandlersReceiveTheDroppedNames) {
    DropFilesEventPublisher pub;
    std::vector<std::wstring> got;
    int calls = 0;
    pub.Event().Attach([&](const std::vector<std::wstring>& files) {
        got = files;
        ++calls;
    });
    pub.Publish(makeDrop({L"C:\\photos\\a.jpg", L"D:\\사진 폴더\\바다.png"}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, (std::vector<std::wstring>{L"C:\\photos\\a.jpg", L"D:\\사진 폴더\\바다.png"}));
}

TEST(Event, HandlerThatThrowsLeavesNoPublicationInProgress) {
    auto group = windowGroupManager.CreateGroup(GetCurrentThreadId());
    CountingForm form;
    group->SetActiveForm(&form);

    EventPublisher failing;
    failing.Event().Attach([&] {
        form.layoutScheduled = true;
        stop(L"handler failed");
    });
    EXPECT_THROW(failing.Publish(), Stop);
    EXPECT_EQ(form.inProgressEventCount, 0);
    // The form still lays out: the next publication ends with a pass.
    const int before = form.passes;
    EventPublisher next;
    next.Event().Attach([&] { form.layoutScheduled = true; });
    next.Publish();
    EXPECT_EQ(form.passes, before + 1);

    group->SetActiveForm(nullptr);
    group->Done();
}

}  // namespace
