#include "toolkit/widgets/groupbox.h"

#include "toolkit/core/itemtree.h"
#include "toolkit/draw/metrics.h"

namespace {

// Holds the inner composite's item; places it inside the frame.
class GroupBoxLayoutItem : public ContainerLayoutItem {
public:
    LayoutFlags Flags() const override { return children.empty() ? 0 : children[0]->Flags(); }
    bool IsMinSizer() const override { return true; }
    Size MinSize() override {
        if (children.empty()) return {};
        const Size m = MinSizeEffectiveForChild(children[0].get());
        return {m.Width + 2 * pos.Width, m.Height + pos.Height + 2};
    }
    bool IsIdealSizer() const override { return true; }
    Size IdealSize() override {
        if (children.empty() || !children[0]->IsIdealSizer()) return MinSize();
        const Size ideal = children[0]->IdealSize();
        return {ideal.Width, ideal.Height + pos.Height};
    }
    bool HasHeightForWidth() override { return !children.empty() && children[0]->HasHeightForWidth(); }
    int HeightForWidth(int w) override {
        return children.empty() ? 0 : children[0]->HeightForWidth(w - 2 * pos.Width) + pos.Height;
    }
    Size MinSizeForSize(Size) override { return MinSize(); }
    std::vector<LayoutResultItem> PerformLayout() override {
        if (children.empty()) return {};
        const Size s = geometry.ClientSize;
        return {{children[0].get(), {pos.Width, pos.Height, s.Width - 2 * pos.Width, s.Height - pos.Height - 4}}};
    }

    Size pos;  // x: the frame's side, y: the header
};

}  // namespace

Result<std::shared_ptr<GroupBox>> NewGroupBox(Container* parent) {
    auto gb = std::make_shared<GroupBox>();
    if (MaybeError err = gb->initGroupBox(parent)) return std::unexpected(*err);
    return gb;
}

MaybeError GroupBox::initGroupBox(::Container* parent) {
    if (!parent) return Error(L"parent cannot be nil");
    if (MaybeError err = InitWindow(this, parent->AsWindow(), groupBoxWindowClass, WS_CHILD | WS_VISIBLE, WS_EX_CONTROLPARENT))
        return err;
    auto frame = NewNativePart(this, L"BUTTON", WS_VISIBLE | BS_GROUPBOX, {0, 0, 80, 24}, 1);
    if (!frame) {
        Dispose();
        return Error(L"CreateWindowEx(BUTTON)", std::make_shared<Error>(frame.error()));
    }
    hWndGroupBox = (*frame)->Handle();
    auto inner = std::make_shared<Composite>();
    inner->name = L"composite";
    if (MaybeError err = initPart(this, inner.get(), compositeWindowClass, WS_VISIBLE, WS_EX_CONTROLPARENT)) {
        Dispose();
        return err;
    }
    SetWindowLongPtrW(inner->Handle(), GWLP_ID, 3);
    // The frame stays below the contents, which clip their siblings.
    SetWindowPos(hWndGroupBox, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    inner->SetBackground(Brush::NullBrush());
    composite = inner;
    SetFont(font);
    SetBackground(Brush::NullBrush());
    MustRegisterProperty(L"Title", ::Property([this] { return PropertyValue(Title()); },
                                              [this](const PropertyValue& v) -> MaybeError {
                                                  const auto* s = std::get_if<std::wstring>(&v);
                                                  return SetTitle(s ? *s : std::wstring());
                                              },
                                              &TitleChanged()));
    if (MaybeError err = parent->Children().Add(std::static_pointer_cast<WidgetBase>(shared_from_this()))) {
        Dispose();
        return err;
    }
    return std::nullopt;
}

void GroupBox::applyFont() {
    WidgetBase::applyFont();
    headerHeight = calculateTextSize(Font(), DPI(), L"gM").Height;
}

std::wstring GroupBox::Title() const {
    const int len = GetWindowTextLengthW(hWndGroupBox);
    std::wstring buf(static_cast<size_t>(len) + 1, L'\0');
    buf.resize(static_cast<size_t>(GetWindowTextW(hWndGroupBox, buf.data(), len + 1)));
    return buf;
}

MaybeError GroupBox::SetTitle(const std::wstring& title) {
    if (!SetWindowTextW(hWndGroupBox, title.c_str())) return lastError(L"SetWindowText");
    titleChangedPublisher.Publish();
    return std::nullopt;
}

std::shared_ptr<LayoutItem> GroupBox::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    auto item = std::make_shared<GroupBoxLayoutItem>();
    item->ctx = ctx;
    item->pos = {::IntFrom96DPI(1, ctx->dpi), calculateTextSize(Font(), ctx->dpi, L"gM").Height};
    if (composite->layout) {
        auto inner = createLayoutItemForWidgetWithContext(composite.get(), ctx);
        inner->parent = item.get();
        item->children.push_back(std::move(inner));
    }
    return item;
}

LRESULT GroupBox::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_WINDOWPOSCHANGED:
        if (!(reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_NOSIZE) && hWndGroupBox) {
            const Rect r = ClientBoundsPixels();
            MoveWindow(hWndGroupBox, 0, 0, r.Width, r.Height, TRUE);
        }
        break;
    case WM_COMMAND:
        if (WindowBase* child = windowFromHandle(GetDlgItem(hwnd, LOWORD(wParam))))
            return child->WndProc(child->Handle(), msg, wParam, lParam);
        return 0;
    case WM_NOTIFY:
        if (composite) {
            LRESULT result = 0;
            if (routeContainerMessage(composite.get(), composite->Handle(), msg, wParam, lParam, result)) return result;
        }
        break;
    case WM_CTLCOLORSTATIC:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    default:
        break;
    }
    return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
}
