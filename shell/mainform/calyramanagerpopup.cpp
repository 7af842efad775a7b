#include "calyramanagerpopup.h"

#include "components/programfile.h"
#include "platform/vcl/dialogctrls.h"

#include <QWidget>

TCalyraManagerFormPopup *CalyraManagerFormPopup = nullptr;

namespace {
constexpr int kDesignWidth = 273;
constexpr int kDesignHeight = 281;
// RGB(248, 248, 255) over the design's white.
constexpr TColor kBackground = TColor(0xFFF8F8);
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

void TCalyraManagerFormPopup::FormKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    if (Key == VK_ESCAPE)
        Hide();
}

void TCalyraManagerFormPopup::FormResize(TObject *)
{
    Invalidate();
}
