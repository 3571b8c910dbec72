// Layout speed: a form with 500 widgets in nested boxes. Prints the time of
// one layout pass (item tree build, computation, application) for the first
// pass and for a pass after a resize, and their ratio; then the application
// of a resize pass against a bare batch of deferred moves that takes the same
// windows from the same places to the same rectangles, and their ratio.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "toolkit/widgets/checkbox.h"
#include "toolkit/core/form.h"
#include "toolkit/widgets/label.h"
#include "toolkit/core/itemtree.h"
#include "toolkit/layout/layout.h"
#include "toolkit/layout/performer.h"
#include "toolkit/widgets/lineedit.h"
#include "toolkit/widgets/pushbutton.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds spent in each phase of one pass. Neighbouring phases share a timestamp in pass(),
// so total() equals the whole span from the first reading to the last.
struct PassTimes {
    double build = 0, compute = 0, apply = 0;
    double total() const { return build + compute + apply; }
};

// A set MaybeError means failure. Ending the process here keeps a half-built form or a
// half-applied pass from being timed; std::exit does not destroy the callers' locals.
void must(MaybeError err) {
    if (err) {
        std::fprintf(stderr, "toolkit call failed\n");
        std::exit(1);
    }
}

// Unwraps a freshly made widget or ends the run. The shared_ptr in the parameter is gone once this
// returns, so the raw pointer is good only while something else owns the widget.
template <typename T>
T* must(Result<std::shared_ptr<T>> made) {
    if (!made) {
        std::fprintf(stderr, "widget not made\n");
        std::exit(1);
    }
    return made->get();
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Runs the three phases back to back. The client size goes only into the computation and the
// window itself is not resized here, so two calls with different sizes stand for a resize.
PassTimes pass(MainWindow* mw, Size client) {
    PassTimes t;
    const auto t0 = Clock::now();
    auto root = CreateLayoutItemsForContainer(mw->ClientComposite());
    // The tree is built from the client composite, but its root is given the main window's handle.
    // This assignment counts towards the build time.
    root->handle = mw->Handle();
    const auto t1 = Clock::now();
    auto results = layoutTree(root, client, [] { return false; });
    const auto t2 = Clock::now();
    must(applyLayoutResults(results));
    const auto t3 = Clock::now();
    t.build = ms(t0, t1);
    t.compute = ms(t1, t2);
    t.apply = ms(t2, t3);
    return t;
}

// 25 rows × 4 columns × 5 widgets = 500 widgets, 125 composites around them.
std::shared_ptr<MainWindow> buildForm(int& widgets) {
    auto mw = *NewMainWindowWithCfg({L"layout bench", {0, 0, 1200, 900}});
    must(mw->SetLayout(NewVBoxLayout()));
    // Callers pass the same counter for every form, so it starts over here; otherwise it would
    // grow by 500 with each form built.
    widgets = 0;
    for (int r = 0; r < 25; ++r) {
        Composite* row = must(NewComposite(mw.get()));
        auto h = NewHBoxLayout();
        must(h->SetSpacing(6));
        must(row->SetLayout(h));
        for (int c = 0; c < 4; ++c) {
            Composite* col = must(NewComposite(row));
            auto v = NewVBoxLayout();
            must(v->SetSpacing(2));
            must(col->SetLayout(v));
            // The inner must unwraps the label and the outer one checks SetText. The numbers run
            // across rows: row 2, column 3 gives 2 * 4 + 3 = 11, and the last is 99.
            must(must(NewLabel(col))->SetText(L"이름 " + std::to_wstring(r * 4 + c)));
            must(NewLineEdit(col));
            must(must(NewPushButton(col))->SetText(L"변경"));
            must(must(NewCheckBox(col))->SetText(L"사용"));
            must(must(NewLabel(col))->SetText(L"설명"));
            widgets += 5;
        }
    }
    return mw;
}

struct Move {
    HWND window;
    Rect bounds;
};

// The windows whose rectangle differs between two passes, batch by batch.
std::vector<std::vector<Move>> movesBetween(const std::vector<LayoutResult>& from, const std::vector<LayoutResult>& to) {
    // Keyed by window handle, so both result sets have to come from the same form. A window found
    // only in the second set is compared with a value-initialized Rect.
    std::map<HWND, Rect> before;
    for (const LayoutResult& lr : from)
        for (const LayoutResultItem& ri : lr.items) before[ri.Item->handle] = ri.Bounds;
    std::vector<std::vector<Move>> batches;
    for (const LayoutResult& lr : to) {
        std::vector<Move> batch;
        for (const LayoutResultItem& ri : lr.items)
            if (before[ri.Item->handle] != ri.Bounds) batch.push_back({ri.Item->handle, ri.Bounds});
        // Containers in which nothing moves are dropped, so the batch count printed later covers
        // only those with at least one move.
        if (!batch.empty()) batches.push_back(std::move(batch));
    }
    return batches;
}

// The same moves as applying the results makes, with nothing around them:
// one deferred batch per container.
double bareMoves(const std::vector<std::vector<Move>>& batches) {
    const auto t0 = Clock::now();
    for (const auto& batch : batches) {
        HDWP hdwp = BeginDeferWindowPos(static_cast<int>(batch.size()));
        // DeferWindowPos may return a different handle from the one it was given, so each call's
        // result feeds the next. SWP_NOZORDER makes the null insert-after argument ignored.
        for (const Move& m : batch)
            hdwp = DeferWindowPos(hdwp, m.window, nullptr, m.bounds.X, m.bounds.Y, m.bounds.Width, m.bounds.Height,
                                  SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOZORDER);
        // The deferred moves are carried out here, so this call has to lie inside the timed span.
        EndDeferWindowPos(hdwp);
    }
    return ms(t0, Clock::now());
}

// Sorts its own copy, leaving the caller's samples in order. It needs at least one sample; with 7
// it takes index 3, with 15 index 7, the true middle of an odd count.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int wmain() {
    int widgets = 0;
    std::vector<double> first, resized, firstBuild, firstCompute, firstApply, resizedBuild, resizedCompute, resizedApply;
    // Each round builds a new form, so pass a is the first one timed on it and pass b follows on
    // the same windows with only the width changed, from 1180 to 1000.
    for (int round = 0; round < 7; ++round) {
        auto mw = buildForm(widgets);
        ShowWindow(mw->Handle(), SW_SHOWNA);
        const PassTimes a = pass(mw.get(), {1180, 860});
        const PassTimes b = pass(mw.get(), {1000, 860});
        first.push_back(a.total());
        firstBuild.push_back(a.build);
        firstCompute.push_back(a.compute);
        firstApply.push_back(a.apply);
        resized.push_back(b.total());
        resizedBuild.push_back(b.build);
        resizedCompute.push_back(b.compute);
        resizedApply.push_back(b.apply);
        mw->Dispose();
    }
    std::printf("widgets: %d\n", widgets);
    // Each median is taken on its own, so build, compute and apply need not add up to the printed
    // total.
    std::printf("first pass: %.2f ms (build %.2f, compute %.2f, apply %.2f), median of %zu\n", median(first),
                median(firstBuild), median(firstCompute), median(firstApply), first.size());
    std::printf("pass after resize: %.2f ms (build %.2f, compute %.2f, apply %.2f)\n", median(resized),
                median(resizedBuild), median(resizedCompute), median(resizedApply));
    std::printf("ratio resize/first: %.3f\n", median(resized) / median(first));

    // Apply and bare batch alternate on one form, each moving every window
    // from the wide arrangement to the narrow one.
    auto mw = buildForm(widgets);
    ShowWindow(mw->Handle(), SW_SHOWNA);
    // Computes an arrangement without applying it. The root is returned with the results because
    // their items still refer to tree items when they are compared and applied later.
    auto resultsFor = [&](Size client) {
        auto root = CreateLayoutItemsForContainer(mw->ClientComposite());
        root->handle = mw->Handle();
        auto results = layoutTree(root, client, [] { return false; });
        return LayoutPass{root, std::move(results)};
    };
    const LayoutPass wide = resultsFor({1180, 860});
    const LayoutPass narrow = resultsFor({1000, 860});
    const auto moves = movesBetween(wide.results, narrow.results);
    size_t moved = 0;
    for (const auto& batch : moves) moved += batch.size();
    std::vector<double> apply, bare;
    for (int round = 0; round < 15; ++round) {
        // Untimed: puts the windows back in the wide arrangement. Without this before each side,
        // the windows would already stand at their narrow places and the timed moves would change
        // nothing.
        must(applyLayoutResults(wide.results));
        const auto t0 = Clock::now();
        must(applyLayoutResults(narrow.results));
        apply.push_back(ms(t0, Clock::now()));
        must(applyLayoutResults(wide.results));
        bare.push_back(bareMoves(moves));
    }
    mw->Dispose();
    std::printf("apply of a resize pass (%zu windows move, in %zu batches): %.2f ms; bare deferred batches of the "
                "same moves: %.2f ms (medians of %zu)\n",
                moved, moves.size(), median(apply), median(bare), apply.size());
    std::printf("ratio apply/bare: %.3f (target at most 1.1)\n", median(apply) / median(bare));
    return 0;
}
