// What a person does to a form's frame: dragging its border (the sizing loop
// as Windows runs it: WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, then per step
// WM_SIZING and the move itself, WM_EXITSIZEMOVE), and closing forms while a
// layout is in flight and background threads hand them work.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/windowsupport.h"
#include "toolkit/layout/layout.h"
#include "toolkit/widgets/imageview.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/progressbar.h"
#include "toolkit/widgets/pushbutton.h"
#include "toolkit/widgets/splitter.h"

using namespace testing_support;

namespace {

constexpr int kMargin = 9;
constexpr int kSpacing = 6;
constexpr Size kTile{100, 30};

// Rectangle of a child window in its parent's client coordinates.
Rect boundsIn(WidgetBase* w) { return w->BoundsPixels(); }

Size clientSizeOf(FormBase* form) {
    const Rect r = form->ClientBoundsPixels();
    return {r.Width, r.Height};
}

// Buttons of kTile pixels in a flow layout wrap into rows that fill from the
// left; each row's slack is shared equally and every tile centred in its
// share, and across the row's height by its ideal height.
std::vector<Rect> expectedFlowRows(int count, int width, Margins m, int spacing, int idealHeight) {
    const int available = width - m.HNear - m.HFar;
    int perRow = 1;
    while (perRow < count && (perRow + 1) * kTile.Width + perRow * spacing <= available) ++perRow;
    std::vector<Rect> out;
    int y = m.VNear;
    for (int first = 0; first < count; first += perRow) {
        const int n = std::min(perRow, count - first);
        const int slack = available - n * kTile.Width - (n - 1) * spacing;
        const int half = slack / (2 * n);
        int p = m.HNear;
        for (int i = 0; i < n; ++i) {
            p += half;
            out.push_back({p, y + (kTile.Height - idealHeight) / 2, kTile.Width, idealHeight});
            p += half + kTile.Width + spacing;
        }
        y += kTile.Height + spacing;
    }
    return out;
}

std::vector<std::shared_ptr<PushButton>> addTiles(Container* parent, int count) {
    std::vector<std::shared_ptr<PushButton>> tiles;
    for (int i = 0; i < count; ++i) {
        auto b = NewPushButton(parent);
        if (!b) {
            ADD_FAILURE() << "button not made";
            return {};
        }
        EXPECT_FALSE((*b)->SetText(L"타일 " + std::to_wstring(i)));
        EXPECT_FALSE((*b)->SetMinMaxSize(kTile, kTile));
        tiles.push_back(*b);
    }
    return tiles;
}

// The frame of a form, as a person sees it while dragging.
class SizingLoop {
public:
    explicit SizingLoop(FormBase* form) : form_(form) {
        SendMessageW(form_->Handle(), WM_ENTERSIZEMOVE, 0, 0);
        MINMAXINFO mmi{};
        SendMessageW(form_->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        minTrack_ = {mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y};
    }
    ~SizingLoop() { SendMessageW(form_->Handle(), WM_EXITSIZEMOVE, 0, 0); }

    // One step of the right-bottom corner; the system keeps the size at or
    // above the tracking minimum it was given. Returns the size applied.
    Size dragTo(Size windowSize) {
        windowSize = {std::max(windowSize.Width, minTrack_.Width), std::max(windowSize.Height, minTrack_.Height)};
        return moveTo(windowSize, 0);
    }
    // A step to a size below the minimum, as a program or a window manager
    // may set it: without WM_WINDOWPOSCHANGING nothing clamps it.
    Size forceTo(Size windowSize) { return moveTo(windowSize, SWP_NOSENDCHANGING); }

private:
    Size moveTo(Size windowSize, UINT flags) {
        const Rect b = form_->BoundsPixels();
        RECT r{b.X, b.Y, b.X + windowSize.Width, b.Y + windowSize.Height};
        SendMessageW(form_->Handle(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r));
        SetWindowPos(form_->Handle(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
        return {r.right - r.left, r.bottom - r.top};
    }


    FormBase* form_;
    Size minTrack_;
};

}  // namespace

// Nested boxes, a flow layout and a splitter: at every step of a drag every
// child is where the rules put it for the new client size, before any
// further message is dispatched.
TEST(SizingLoop, EveryStepIsAppliedAndTheChildrenFollow) {
    Watchdog watchdog(60);
    auto tw = newTestWindow(Vertical, 640, 480, {kMargin, kMargin, kMargin, kMargin}, kSpacing);
    ASSERT_TRUE(tw);
    FormBase* form = tw->window.get();

    auto top = NewComposite(form);
    ASSERT_TRUE(top);
    auto topBox = NewHBoxLayout();
    ASSERT_FALSE(topBox->SetSpacing(kSpacing));
    ASSERT_FALSE((*top)->SetLayout(topBox));
    auto open = NewPushButton(top->get());
    auto progress = NewProgressBar(top->get());
    auto close = NewPushButton(top->get());
    ASSERT_TRUE(open && progress && close);
    ASSERT_FALSE((*open)->SetText(L"열기"));
    ASSERT_FALSE((*close)->SetText(L"닫기"));

    auto flow = NewComposite(form);
    ASSERT_TRUE(flow);
    auto flowLayout = NewFlowLayout();
    ASSERT_FALSE(flowLayout->SetSpacing(kSpacing));
    ASSERT_FALSE((*flow)->SetLayout(flowLayout));
    auto tiles = addTiles(flow->get(), 5);
    ASSERT_EQ(tiles.size(), 5u);

    auto splitter = NewHSplitter(form);
    ASSERT_TRUE(splitter);
    auto left = NewImageView(splitter->get());
    auto right = NewImageView(splitter->get());
    ASSERT_TRUE(left && right);
    // Scaled images want all the space they can get.
    (*left)->SetMode(ImageViewModeScaleToFit);
    (*right)->SetMode(ImageViewModeScaleToFit);
    ASSERT_EQ((*splitter)->Children().Len(), 3);
    WidgetBase* handle = (*splitter)->Children().At(1);

    form->Show();
    ASSERT_TRUE(waitForLayout(form));
    const int buttonIdealHeight = tiles[0]->SizeHint().Height;

    auto checkFollows = [&](int step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const Size c = clientSizeOf(form);
        const int inner = c.Width - 2 * kMargin;
        EXPECT_EQ(boundsIn(form->ClientComposite()), (Rect{0, 0, c.Width, c.Height}));

        // Top row: the buttons keep their width, the greedy bar takes the rest.
        const Rect t = boundsIn(top->get());
        EXPECT_EQ(t.X, kMargin);
        EXPECT_EQ(t.Y, kMargin);
        EXPECT_EQ(t.Width, inner);
        const int ow = (*open)->SizeHint().Width, cw = (*close)->SizeHint().Width;
        EXPECT_EQ(boundsIn(open->get()).X, 0);
        EXPECT_EQ(boundsIn(open->get()).Width, ow);
        EXPECT_EQ(boundsIn(progress->get()).X, ow + kSpacing);
        EXPECT_EQ(boundsIn(progress->get()).Width, inner - ow - cw - 2 * kSpacing);
        EXPECT_EQ(boundsIn(close->get()).X, inner - cw);

        // The flow: full width, exact rows for that width.
        const Rect f = boundsIn(flow->get());
        EXPECT_EQ(f.X, kMargin);
        EXPECT_EQ(f.Width, inner);
        EXPECT_EQ(f.Y, t.Y + t.Height + kSpacing);
        const auto rows = expectedFlowRows(5, inner, {}, kSpacing, buttonIdealHeight);
        for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(boundsIn(tiles[i].get()), rows[i]) << "tile " << i;
        EXPECT_GE(f.Height, rows.back().Y + rows.back().Height);

        // The splitter below it down to the bottom margin; panes and handle fill it.
        const Rect s = boundsIn(splitter->get());
        EXPECT_EQ(s.X, kMargin);
        EXPECT_EQ(s.Width, inner);
        EXPECT_EQ(s.Y, f.Y + f.Height + kSpacing);
        EXPECT_EQ(s.Y + s.Height, c.Height - kMargin);
        const Rect l = boundsIn(left->get()), h = boundsIn(handle), r = boundsIn(right->get());
        EXPECT_EQ(l.X, 0);
        EXPECT_EQ(h.X, l.Width);
        EXPECT_EQ(h.Width, 5);
        EXPECT_EQ(r.X, h.X + h.Width);
        EXPECT_EQ(r.X + r.Width, s.Width);
        for (const Rect& pane : {l, h, r}) EXPECT_EQ(pane.Height, s.Height);
    };
    checkFollows(0);

    const Rect start = form->BoundsPixels();
    const int appliedBefore = tw->stopwatch->passesApplied;
    int steps = 0;
    {
        SizingLoop drag(form);
        for (int i = 1; i <= 20; ++i) {
            // In and out, so the flow wraps into more rows and back.
            const int dx = (i <= 10 ? -i : i - 20) * 35;
            const int dy = (i <= 10 ? -i : i - 20) * 12;
            const Size applied = drag.dragTo({start.Width + dx, start.Height + dy});
            ASSERT_EQ(form->SizePixels(), applied);
            checkFollows(i);
            ++steps;
        }
    }
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(tw->stopwatch->passesApplied - appliedBefore, 20) << "one pass applied at once per step";

    // After the loop nothing is left to catch up on.
    ASSERT_TRUE(waitForLayout(form));
    checkFollows(21);
}

// A resizable dialog with a flow layout, given a step too narrow and too
// low for its rows: the pass enlarges the window itself from inside the
// loop. The nested move must neither block the step nor lose it.
TEST(SizingLoop, DialogThatGrowsItselfForItsFlowDoesNotBlock) {
    Watchdog watchdog(60);
    auto dlg = newDialogWithStyle(nullptr, WS_THICKFRAME);
    ASSERT_TRUE(dlg);
    Dialog* d = dlg->get();
    auto stopwatch = std::make_shared<LayoutStopwatch>();
    d->SetStopwatch(stopwatch);
    auto layout = NewFlowLayout();
    ASSERT_FALSE(layout->SetMargins({kMargin, kMargin, kMargin, kMargin}));
    ASSERT_FALSE(layout->SetSpacing(kSpacing));
    ASSERT_FALSE(d->SetLayout(layout));
    auto tiles = addTiles(d, 6);
    ASSERT_EQ(tiles.size(), 6u);
    d->Show();
    ASSERT_FALSE(d->SetBoundsPixels({60, 60, 700, 200}));
    ASSERT_TRUE(waitForLayout(d));
    const int idealHeight = tiles[0]->SizeHint().Height;
    const Margins m{kMargin, kMargin, kMargin, kMargin};
    const Rect start = d->BoundsPixels();
    const int frameWidth = start.Width - clientSizeOf(d).Width;
    const int frameHeight = start.Height - clientSizeOf(d).Height;

    {
        SizingLoop drag(d);
        for (int i = 1; i <= 8; ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            // Narrower, and too low for even one row: the pass grows the window.
            drag.forceTo({start.Width - i * 60, frameHeight + 20});
            const Size c = clientSizeOf(d);
            const auto rows = expectedFlowRows(6, c.Width, m, kSpacing, idealHeight);
            EXPECT_EQ(c.Height, rows.back().Y - (kTile.Height - idealHeight) / 2 + kTile.Height + kMargin)
                << "grown to exactly the height of the rows";
            EXPECT_EQ(c.Width, start.Width - i * 60 - frameWidth) << "the width as set";
            for (size_t t = 0; t < tiles.size(); ++t) EXPECT_EQ(tiles[t]->BoundsPixels(), rows[t]) << "tile " << t;
        }
    }
    d->Dispose();
}

// The minimum is taken for the client size: a window whose client is one
// pixel too narrow for two tiles side by side keeps its width and lays the
// tiles out one per row, instead of growing by the frame's width.
TEST(SizingLoop, FlowFormKeepsTheClientWidthItWasGiven) {
    Watchdog watchdog(30);
    const Margins m{kMargin, kMargin, kMargin, kMargin};
    // Narrow to begin with, so that the minimum for the former size (one
    // tile per row) does not hold the new width back.
    auto tw = newTestWindow(Vertical, 150, 300);
    ASSERT_TRUE(tw);
    auto layout = NewFlowLayout();
    ASSERT_FALSE(layout->SetMargins(m));
    ASSERT_FALSE(layout->SetSpacing(kSpacing));
    ASSERT_FALSE(tw->window->SetLayout(layout));
    auto tiles = addTiles(tw->client(), 3);
    ASSERT_EQ(tiles.size(), 3u);
    const int width = 2 * kTile.Width + kSpacing + 2 * kMargin - 1;
    ASSERT_FALSE(tw->window->SetClientSizePixels({width, 400}));
    tw->window->Show();
    ASSERT_TRUE(waitForLayout(tw->window.get()));
    EXPECT_EQ(clientSizeOf(tw->window.get()), (Size{width, 400}));
    const auto rows = expectedFlowRows(3, width, m, kSpacing, tiles[0]->SizeHint().Height);
    for (size_t t = 0; t < tiles.size(); ++t) EXPECT_EQ(tiles[t]->BoundsPixels(), rows[t]) << "tile " << t;
    EXPECT_EQ(rows[1].X, rows[0].X) << "one tile per row";
}

// Forms closed, by the user's close request handed over from a background
// task or disposed directly, while layout passes are being computed and a
// background thread keeps handing work to the window thread. Each close
// ends the form's layout performer; none may wait for ever.
TEST(FormTeardown, ClosingFormsWhileLayoutsAreInFlightNeverHangs) {
    Watchdog watchdog(100);
    // A window that outlives the loop keeps the thread's group, whose queue
    // the background thread feeds.
    auto keeper = newTestWindow(Vertical, 200, 100);
    ASSERT_TRUE(keeper);
    constexpr int kRounds = 16;
    int closedByLoop = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto tw = newTestWindow(Vertical, 400, 300, {kMargin, kMargin, kMargin, kMargin}, kSpacing);
        ASSERT_TRUE(tw);
        std::vector<std::shared_ptr<Label>> labels;
        for (int i = 0; i < 12; ++i) {
            auto l = NewLabel(tw->client());
            ASSERT_TRUE(l);
            labels.push_back(*l);
        }
        auto row = NewComposite(tw->client());
        ASSERT_TRUE(row);
        ASSERT_FALSE((*row)->SetLayout(NewFlowLayout()));
        auto tiles = addTiles(row->get(), 8);
        MainWindow* mw = tw->window.get();
        std::weak_ptr<WindowBase> weak = tw->window;
        mw->Show();

        std::atomic<bool> stop{false};
        std::atomic<int> handed{0};
        std::atomic<int> ran{0};
        const bool viaLoop = round % 2 == 0;
        std::thread worker([&, viaLoop] {
            // Each closure changes a text, which starts a pass; after a
            // while the close request itself is handed over.
            for (int i = 0; !stop; ++i) {
                // A few closures in flight at a time, as a busy background
                // task hands them; more would only fill the queue.
                while (!stop && handed - ran >= 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                keeper->window->Synchronize([&, i] {
                    ++ran;
                    auto form = weak.lock();
                    if (!form || form->IsDisposed()) return;
                    EXPECT_FALSE(labels[static_cast<size_t>(i) % labels.size()]->SetText(L"글 " + std::to_wstring(i)));
                    if (i % 3 == 0) {
                        const Rect b = form->BoundsPixels();
                        SetWindowPos(form->Handle(), nullptr, 0, 0, b.Width + (i % 2 ? 7 : -7), b.Height,
                                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                    }
                });
                if (++handed == 40 && viaLoop) {
                    ++handed;
                    keeper->window->Synchronize([&ran, weak] {
                        ++ran;
                        if (auto form = weak.lock(); form && !form->IsDisposed())
                            EXPECT_FALSE(static_cast<FormBase*>(form.get())->Close());
                    });
                }
            }
        });
        if (viaLoop) {
            EXPECT_EQ(mw->Run(), 0);
            ++closedByLoop;
        } else {
            pumpUntil([&] { return ran >= 25; });
            // A pass is started and, most likely, still computing.
            EXPECT_FALSE(labels[0]->SetText(L"마지막 글"));
            mw->Dispose();
        }
        stop = true;
        worker.join();
        EXPECT_TRUE(mw->IsDisposed());
        // The closures refer to this round's widgets.
        ASSERT_TRUE(pumpUntil([&] { return ran == handed; }));
    }
    EXPECT_EQ(closedByLoop, (kRounds + 1) / 2);
}
