#include "calyramanagerpopup.h"

#include "components/calyramanagerbutton.h"
#include "components/programfile.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/win/messages.h"

#include <QWidget>

#include <algorithm>

TCalyraManagerFormPopup *CalyraManagerFormPopup = nullptr;

namespace {
constexpr int kDesignWidth = 273;
constexpr int kDesignHeight = 281;
// RGB(248, 248, 255) over the design's white.
constexpr TColor kBackground = TColor(0xFFF8F8);
// Posted to the popup itself by Left and Right: wParam 1 for the next menu,
// 0 for the previous one.
constexpr UINT kStepMenuMessage = WM_USER + 201;
} // namespace

TCalyraManagerFormPopup::TCalyraManagerFormPopup(TComponent *Owner) : TFramelessForm(Owner, htNone)
{
    SetName(u"CalyraManagerFormPopup");
    DoubleBuffered = true;
    KeyPreview = true;
    SetColor(kBackground);
    SetBounds(0, 0, kDesignWidth, kDesignHeight);
    // Used only while the main window turns alpha blending on.
    SetAlphaBlendValue(128);
    SetStayOnTop(this, true);
    // No task-bar entry of its own.
    Widget()->setWindowFlag(Qt::Tool, true);

    ImageBkgnd = new TImage(this);
    ImageBkgnd->SetName(u"ImageBkgnd");
    ImageBkgnd->SetParent(this);
    ImageBkgnd->SetVisible(false);
    TBitmap tile;
    if (tile.LoadFromFile(WideString::FromUtf8(ResolveProgramRelativeName(u".\\Resources\\PopupBackground.png"))))
        ImageBkgnd->SetPicture(&tile);
    ImageBkgnd->SetBounds(0, 0, tile.GetWidth(), tile.GetHeight());
    // Tile and frame picture; a frame picture that does not load leaves the
    // tile alone.
    UseTiledBackground(ImageBkgnd);

    OnDeactivate = [this](TObject *s) { FormDeactivate(s); };
    OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnResize = [this](TObject *s) { FormResize(s); };
}

TCalyraManagerFormPopup::~TCalyraManagerFormPopup()
{
    if (CalyraManagerFormPopup == this)
        CalyraManagerFormPopup = nullptr;
}

void TCalyraManagerFormPopup::FormDeactivate(TObject *)
{
    Hide();
}

std::vector<TCalyraManagerButton *> TCalyraManagerFormPopup::Items() const
{
    std::vector<TCalyraManagerButton *> items;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto *b = dynamic_cast<TCalyraManagerButton *>(GetControl(i)); b && b->GetVisible() && b->GetEnabled())
            items.push_back(b);
    std::stable_sort(items.begin(), items.end(),
                     [](const TCalyraManagerButton *a, const TCalyraManagerButton *b) { return a->GetTop() < b->GetTop(); });
    return items;
}

void TCalyraManagerFormPopup::HighlightItem(int Index)
{
    const std::vector<TCalyraManagerButton *> items = Items();
    if (Index >= 0 && Index < int(items.size()))
        items[size_t(Index)]->SetFocus();
}

void TCalyraManagerFormPopup::FormKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    switch (Key) {
    case VK_ESCAPE:
        Hide();
        break;
    case VK_DOWN:
    case VK_UP: {
        const std::vector<TCalyraManagerButton *> items = Items();
        const int n = int(items.size());
        if (n == 0)
            break;
        int current = -1;
        for (int i = 0; i < n; ++i)
            if (items[size_t(i)]->Focused())
                current = i;
        int next;
        if (current < 0)
            next = Key == VK_DOWN ? 0 : n - 1;
        else
            next = (current + (Key == VK_DOWN ? 1 : n - 1)) % n;
        HighlightItem(next);
        Key = 0;
        break;
    }
    case VK_LEFT:
    case VK_RIGHT:
        // The next menu replaces the item buttons, one of which is handling
        // this key now: it opens once the key is done.
        PostMessage(GetHandle(), kStepMenuMessage, WPARAM(Key == VK_RIGHT ? 1 : 0), 0);
        Key = 0;
        break;
    default:
        break;
    }
}

void TCalyraManagerFormPopup::Dispatch(TMessage &Message)
{
    if (Message.Msg == kStepMenuMessage) {
        // A menu closed meanwhile stays closed.
        if (GetVisible() && OnStepMenu)
            OnStepMenu(this, Message.WParam ? 1 : -1);
        Message.Result = 0;
        return;
    }
    TFramelessForm::Dispatch(Message);
}

void TCalyraManagerFormPopup::FormResize(TObject *)
{
    Invalidate();
}
