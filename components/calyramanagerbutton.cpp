/*
 * Draws a skinned push button from one picture divided into horizontal bands, one band per look.
 * The geometry helpers map the button's rectangle onto a band, stretching it in three slices when
 * needed, and map a point back to a picture pixel so transparent pixels are not part of the
 * button. The control replaces its window procedure with InterceptMessages, which paints, tracks
 * the mouse and keyboard into the pressed, hover and focus flags, and forwards anything it does
 * not fully handle to the saved procedure. Every state change ends in UpdateAspect, which repaints
 * at once through PaintTo.
 */
#include "calyramanagerbutton.h"

#include "mouseshift.h"
#include "programfile.h"

#include "platform/files/hostpath.h"
#include "platform/vcl/forms.h"

#include <algorithm>

// ---- geometry ----

namespace {

// One direction of a band: its extent on the picture, the extent it is
// drawn over and whether it is stretched there (in three slices, each edge
// slice a third of the picture).
struct Axis {
    // The band's extent on the picture, in pixels.
    int Picture;
    // The extent the band covers on the button; the callers never make it smaller than Picture.
    int Drawn;
    bool Stretched;

    // A source range on the picture and the destination range it is drawn into.
    struct Span {
        int Source, SourceLength, Dest, DestLength;
    };
    std::vector<Span> Spans() const
    {
        // An unstretched band is copied once at its own size.
        if (!Stretched)
            return {{0, Picture, 0, Picture}};
        // Both edge slices keep their size and only the middle is scaled. With Picture 90 and
        // Drawn 150: L = 30 and M = 30, giving {0,30,0,30}, {60,30,120,30} and the middle
        // {30,30,30,90}, so both edges are drawn before the middle.
        const int L = Picture / 3, M = Picture - 2 * L;
        return {{0, L, 0, L}, {Picture - L, L, Drawn - L, L}, {L, M, L, Drawn - 2 * L}};
    }
    // How much longer the band is drawn than it is on the picture.
    int Growth() const { return Stretched ? Drawn - Picture : 0; }
};

// Stretched or not, the band is drawn at least as wide as the picture, so a button narrower than
// its picture still gets the whole picture.
Axis HorizontalAxis(const TButtonSkinGeometry &g)
{
    return Axis{g.PictureWidth, std::max(g.ButtonWidth, g.PictureWidth), g.StretchesX()};
}

// The height is only changed when stretching; otherwise the band keeps its own height whatever the
// button's height is.
Axis VerticalAxis(const TButtonSkinGeometry &g)
{
    const bool stretched = g.StretchesY();
    return Axis{g.BandHeight(), stretched ? g.ButtonHeight : g.BandHeight(), stretched};
}

} // namespace

// Returns the drawing calls for one band, from the rows of bands stacked down the picture (band n
// starts at n times the band height). The call count is the row spans times the column spans: 1, 3
// or 9. A missing picture or a zero band height gives no calls.
std::vector<TButtonSkinGeometry::Draw> TButtonSkinGeometry::BandDraws(int Band, int X, int Y) const
{
    const int pw = PictureWidth, h = BandHeight(), sy = Band * h;
    if (pw <= 0 || h <= 0)
        return {};
    std::vector<Draw> draws;
    for (const Axis::Span &row : VerticalAxis(*this).Spans())
        for (const Axis::Span &column : HorizontalAxis(*this).Spans())
            draws.push_back(Draw{{column.Source, sy + row.Source, column.SourceLength, row.SourceLength},
                                 {X + column.Dest, Y + row.Dest, column.DestLength, row.DestLength}});
    return draws;
}

// Maps a button x to a picture column, inverting the three-slice stretch. For example pw 90 on a
// 150-wide button: L = 30; x = 75 gives 45*30/90 + 30 = 45; x = 130 is past 120, giving 130 + 90 -
// 150 = 70.
int TButtonSkinGeometry::HitColumn(int X) const
{
    const int pw = PictureWidth;
    int W, L, M;
    if (StretchesX()) {
        W = std::max(ButtonWidth, pw);
        L = pw / 3;
        M = pw - 2 * L;
    } else {
        W = pw;
        L = pw / 2;
        M = 0;
    }
    // The last column and everything right of it count as outside the button.
    if (X >= W - 1)
        return kOutside;
    if (X < L)
        return X;
    if (X > W - L)
        return X + pw - W;
    // When the edge slices leave no middle to scale, the point is treated as opaque; this also
    // keeps W - 2L from being zero in the division below.
    if (2 * L >= W)
        return kOpaque;
    return (X - L) * M / (W - 2 * L) + L;
}

// The vertical counterpart of HitColumn. The row it returns lies within the first band, so hit
// testing always reads the pixels of band 0, whatever band is being shown.
int TButtonSkinGeometry::HitRow(int Y) const
{
    const int h = BandHeight();
    const int H = StretchesY() ? ButtonHeight : h;
    if (Y >= H - 1)
        return kOutside;
    if (!StretchesY())
        return Y;
    const int T = h / 3, N = h - 2 * T;
    if (Y < T)
        return Y;
    if (Y > H - T)
        return Y + h - H;
    return (Y - T) * N / (H - 2 * T) + T;
}

// The caption rectangle keeps its origin and grows by as much as the stretched band grew. With
// TextWidth 90, a 90-wide picture stretched onto 150, the width becomes 150.
gdiplus::RectF TButtonSkinGeometry::MapRect(int Left, int Top, int Width, int Height) const
{
    return gdiplus::RectF{float(Left), float(Top), float(Width + HorizontalAxis(*this).Growth()),
                          float(Height + VerticalAxis(*this).Growth())};
}

// ---- construction ----

TCalyraManagerButton::TCalyraManagerButton(TComponent *Owner) : TCustomControl(Owner)
{
    // Not opaque, so the parent's background can show through transparent parts of the skin.
    ControlStyle &= ~unsigned(csOpaque);
    // The result is remembered so that painting and hit testing are skipped, and no Shutdown call
    // is made, when GDI+ did not start.
    FGdiplusStarted = gdiplus::Startup(&FGdiplusToken) == gdiplus::Ok;
    SetTabStop(true);
    SetBounds(m_left, m_top, 75, 25);
    GetFont()->SetSize(10);
    GetFont()->SetColor(clWhite);
    GetFont()->SetName("Arial");
    DownFont = std::make_unique<TFont>();
    DoubleBuffered = true;
    // The saved procedure receives every message InterceptMessages does not finish itself, and is
    // put back in the destructor.
    FOldWindowProc = GetWindowProc();
    SetWindowProc([this](TMessage &m) { InterceptMessages(m); });
}

TCalyraManagerButton::~TCalyraManagerButton()
{
    // The bitmap is a GDI+ object, so it is released before GDI+ is shut down.
    FBitmap.reset();
    FGraphics = nullptr;
    if (FGdiplusStarted)
        gdiplus::Shutdown(FGdiplusToken);
    SetWindowProc(FOldWindowProc);
}

// ---- properties ----

void TCalyraManagerButton::SetCaption(const WideString &Value)
{
    if (Value == GetCaption())
        return;
    // Every setter below repaints only when the value really changes.
    m_caption = Value;
    UpdateAspect();
}

void TCalyraManagerButton::SetEnabled(bool Value)
{
    TCustomControl::SetEnabled(Value);
    UpdateAspect();
}

void TCalyraManagerButton::VisibleChanged()
{
    TCustomControl::VisibleChanged();
    // A hidden or disabled button must not treat a later double click as the second half of a
    // click it once received.
    FFirstClickHere = false;
}

void TCalyraManagerButton::EnabledChanged()
{
    TCustomControl::EnabledChanged();
    FFirstClickHere = false;
}

void TCalyraManagerButton::SetHideFocusRect(bool Value)
{
    if (Value == HideFocusRect)
        return;
    HideFocusRect = Value;
    UpdateAspect();
}

void TCalyraManagerButton::SetSelected(bool Value)
{
    if (Value == Selected)
        return;
    Selected = Value;
    UpdateAspect();
}

void TCalyraManagerButton::SetComplexBackground(bool Value)
{
    if (Value == ComplexBackground)
        return;
    ComplexBackground = Value;
    UpdateAspect();
}

void TCalyraManagerButton::SetStretchX(bool Value)
{
    if (Value == StretchX)
        return;
    StretchX = Value;
    UpdateAspect();
}

void TCalyraManagerButton::SetTextAlphaChannel(int Value)
{
    // Clamped to the byte range of an ARGB alpha, so 300 becomes 255. Only the caption uses it,
    // hence no repaint without a caption.
    Value = std::clamp(Value, 0, 255);
    if (Value == TextAlphaChannel)
        return;
    TextAlphaChannel = Value;
    if (!GetCaption().IsEmpty())
        UpdateAspect();
}

void TCalyraManagerButton::SetDownFont(const TFont *Value)
{
    DownFont->Assign(Value);
}

// Shared by the eight caption rectangle setters, which pass the field to change by reference.
void TCalyraManagerButton::SetCaptionRect(int &Field, int Value)
{
    if (Value == Field)
        return;
    Field = Value;
    if (!GetCaption().IsEmpty())
        UpdateAspect();
}

void TCalyraManagerButton::SetTextLeft(int Value) { SetCaptionRect(TextLeft, Value); }
void TCalyraManagerButton::SetTextTop(int Value) { SetCaptionRect(TextTop, Value); }
void TCalyraManagerButton::SetTextWidth(int Value) { SetCaptionRect(TextWidth, Value); }
void TCalyraManagerButton::SetTextHeight(int Value) { SetCaptionRect(TextHeight, Value); }
void TCalyraManagerButton::SetDownTextLeft(int Value) { SetCaptionRect(DownTextLeft, Value); }
void TCalyraManagerButton::SetDownTextTop(int Value) { SetCaptionRect(DownTextTop, Value); }
void TCalyraManagerButton::SetDownTextWidth(int Value) { SetCaptionRect(DownTextWidth, Value); }
void TCalyraManagerButton::SetDownTextHeight(int Value) { SetCaptionRect(DownTextHeight, Value); }

void TCalyraManagerButton::SetGDIplusFileName(const WideString &Value)
{
    PictureFileName = Value;
    FBitmap.reset();
    if (!Value.IsEmpty()) {
        gdiplus::Status status = gdiplus::GenericError;
        // The name may be relative to the program; a picture that fails to load leaves no bitmap,
        // and the button falls back to the gradient look.
        FBitmap = gdiplus::Bitmap::FromFile(hostpath::FromHost(ResolveProgramRelativeName(Value)), &status);
        if (status != gdiplus::Ok)
            FBitmap.reset();
    }
    if (FBitmap) {
        const int pw = FBitmap->GetWidth(), ph = FBitmap->GetHeight();
        // Without a caption rectangle, a default is taken from the picture: its full width and a
        // ninth of its height, the pressed one moved by 4 pixels. A 90 by 225 picture gives 90 by
        // 25.
        if (TextWidth == 0 || TextHeight == 0) {
            TextLeft = 0;
            TextTop = 0;
            TextWidth = pw;
            TextHeight = ph / 9;
            DownTextLeft = 4;
            DownTextTop = 4;
            DownTextWidth = pw;
            DownTextHeight = ph / 9;
        }
        // The button only grows here, to at least the picture's width and a ninth of its height;
        // it never shrinks.
        SetBounds(m_left, m_top, std::max(GetWidth(), pw), std::max(GetHeight(), ph / 9));
    }
    UpdateAspect();
}

// Snapshot of the sizes the geometry functions need; without a bitmap the picture size stays zero,
// so BandDraws yields nothing.
TButtonSkinGeometry TCalyraManagerButton::Geometry() const
{
    TButtonSkinGeometry g;
    if (FBitmap) {
        g.PictureWidth = FBitmap->GetWidth();
        g.PictureHeight = FBitmap->GetHeight();
    }
    g.ButtonWidth = GetWidth();
    g.StretchX = StretchX;
    g.Fit = true;
    g.ButtonHeight = GetHeight();
    return g;
}

// ---- look ----

void TCalyraManagerButton::UpdateAspect()
{
    // A button without a parent is not painted; Update paints at once instead of waiting for the
    // next paint message.
    if (!GetParent())
        return;
    Invalidate();
    Update();
}

bool TCalyraManagerButton::FocusMarkApplies() const
{
    return Focused() && !HideFocusRect && GetEnabled();
}

// Bands 0 to 2 are normal, hovered and pressed, with pressing taking precedence over hovering; a
// selected button uses 3 to 5; a disabled one uses band 6 in every case.
int TCalyraManagerButton::StateBand() const
{
    if (!GetEnabled())
        return 6;
    int band = (FPressed || FKeyPressed) ? 2 : MouseInside ? 1 : 0;
    return Selected ? band + 3 : band;
}

// Bands 7 and 8 are overlays drawn over the state band; -1 means no focus mark.
int TCalyraManagerButton::FocusBand() const
{
    if (!FocusMarkApplies())
        return -1;
    return (FPressed || FKeyPressed) ? 8 : 7;
}

void TCalyraManagerButton::PaintTo(HDC DC, int X, int Y)
{
    if (!FGdiplusStarted || !DC)
        return;
    const int W = GetWidth(), H = GetHeight();
    if (W <= 0 || H <= 0)
        return;
    // Everything is drawn off screen first and copied out in one piece.
    TBitmap buffer;
    HDC drawDC = DC;
    int dx = X, dy = Y;
    // Double buffered, drawing goes to a bitmap at its own origin and is copied to DC at (X, Y) at
    // the end.
    if (DoubleBuffered) {
        buffer.SetSize(W, H);
        drawDC = buffer.Canvas()->GetHandle();
        dx = 0;
        dy = 0;
    }
    // The clip and the saved state are undone by RestoreDC before the copy, so the caller's DC is
    // left as it was.
    int level = SaveDC(drawDC);
    IntersectClipRect(drawDC, dx, dy, dx + W, dy + H);
    if (ComplexBackground) {
        DrawParentBackground(drawDC, dx, dy);
    } else {
        // A solid fill uses the form's color when the parent is a form, otherwise the button's own
        // color.
        TColor fill = (GetParent() && dynamic_cast<TForm *>(GetParent())) ? GetParent()->GetColor() : GetColor();
        FillSolidRect(drawDC, Rect(dx, dy, dx + W, dy + H), ColorToRGB(fill));
    }
    {
        // The Graphics object lives only in this block, so it is gone before RestoreDC and BitBlt;
        // FGraphics points at it only while it exists.
        gdiplus::Graphics g(drawDC);
        FGraphics = &g;
        if (FBitmap) {
            TButtonSkinGeometry geo = Geometry();
            for (const auto &d : geo.BandDraws(StateBand(), dx, dy))
                g.DrawImage(*FBitmap, d.Dest, d.Source.X, d.Source.Y, d.Source.Width, d.Source.Height);
            int focus = FocusBand();
            if (focus >= 0)
                for (const auto &d : geo.BandDraws(focus, dx, dy))
                    g.DrawImage(*FBitmap, d.Dest, d.Source.X, d.Source.Y, d.Source.Width, d.Source.Height);
        } else {
            PaintGradient(g, dx, dy);
        }
        if (!GetCaption().IsEmpty())
            PaintCaption(g, dx, dy);
        FGraphics = nullptr;
    }
    // The dotted focus rectangle is only for the gradient look; a skinned button shows focus
    // through its focus band.
    if (!FBitmap && Focused() && !HideFocusRect)
        ::DrawFocusRect(drawDC, Rect(dx + 2, dy + 2, dx + W - 2, dy + H - 2));
    RestoreDC(drawDC, level);
    if (DoubleBuffered)
        BitBlt(DC, X, Y, W, H, drawDC, 0, 0);
}

// Each state has its own pair of gray levels, pressed for instance going from 255 to 143, tested
// in the order disabled, selected, pressed, hovered. The rectangle is one pixel smaller so that
// the black border stays inside the button.
void TCalyraManagerButton::PaintGradient(gdiplus::Graphics &g, int X, int Y)
{
    int first, second;
    if (!GetEnabled()) {
        first = 80;
        second = 80;
    } else if (Selected) {
        first = 216;
        second = 104;
    } else if (FPressed || FKeyPressed) {
        first = 255;
        second = 143;
    } else if (MouseInside) {
        first = 192;
        second = 80;
    } else {
        first = 160;
        second = 48;
    }
    gdiplus::RectF r{float(X), float(Y), float(GetWidth() - 1), float(GetHeight() - 1)};
    g.FillLinearGradient(r, gdiplus::MakeARGB(255, first, first, first), gdiplus::MakeARGB(255, second, second, second),
                         30.0f);
    g.DrawRectangle(r, gdiplus::MakeARGB(255, 0, 0, 0), 1.0f);
}

// The hotkey prefix is shown, so an ampersand in the caption underlines the following letter.
void TCalyraManagerButton::PaintCaption(gdiplus::Graphics &g, int X, int Y)
{
    gdiplus::StringFormat format;
    format.Alignment = gdiplus::StringAlignmentCenter;
    format.LineAlignment = gdiplus::StringAlignmentCenter;
    format.LineLimit = true;
    format.Hotkey = gdiplus::HotkeyPrefixShow;
    const bool pressed = FPressed || FKeyPressed;
    const TFont *font = pressed ? DownFont.get() : GetFont();
    COLORREF rgb = ColorToRGB(font->GetColor());
    gdiplus::ARGB color = gdiplus::MakeARGB(TextAlphaChannel, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    gdiplus::RectF r;
    int style = gdiplus::FontStyleRegular;
    float size = float(font->GetSize());
    // Pressed, the down font and the down rectangle are used; without a skin the caption just
    // moves one pixel right and down.
    if (pressed) {
        if (MouseInside)
            style |= gdiplus::FontStyleUnderline;
        r = FBitmap ? Geometry().MapRect(DownTextLeft, DownTextTop, DownTextWidth, DownTextHeight)
                    : gdiplus::RectF{1, 1, float(GetWidth()), float(GetHeight())};
    } else {
        // The focus mark enlarges the font by one point and makes it bold, but only while not
        // pressed.
        if (FocusMarkApplies()) {
            size += 1;
            style |= gdiplus::FontStyleBold;
        }
        if (MouseInside)
            style |= gdiplus::FontStyleUnderline;
        r = FBitmap ? Geometry().MapRect(TextLeft, TextTop, TextWidth, TextHeight)
                    : gdiplus::RectF{0, 0, float(GetWidth()), float(GetHeight())};
    }
    r.X += float(X);
    r.Y += float(Y);
    g.DrawString(GetCaption(), font->GetName(), size, style, r, format, color);
}

// Paints the parent into this DC as if it were its own, and afterwards the parent's other windowed
// controls that overlap this button. Non-windowed controls are skipped, as are other buttons of
// this class; their own paint would call back into this function, so two such buttons would
// otherwise keep painting each other.
void TCalyraManagerButton::DrawParentBackground(HDC DC, int X, int Y)
{
    TWinControl *parent = GetParent();
    if (!parent)
        return;
    int level = SaveDC(DC);
    // The parent's client point (Left, Top) lands on (X, Y).
    OffsetViewportOrg(DC, X - GetLeft(), Y - GetTop());
    parent->Perform(WM_ERASEBKGND, WPARAM(DC), LPARAM(DC));
    parent->Perform(WM_PAINT, WPARAM(DC), 0);
    RestoreDC(DC, level);
    const TRect mine = GetBoundsRect();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl *c = parent->GetControl(i);
        if (c == this || !c->GetVisible() || dynamic_cast<TCalyraManagerButton *>(c) ||
            !dynamic_cast<TWinControl *>(c))
            continue;
        TRect overlap;
        if (!IntersectRect(overlap, mine, c->GetBoundsRect()))
            continue;
        int l = SaveDC(DC);
        OffsetViewportOrg(DC, c->GetLeft() - GetLeft() + X, c->GetTop() - GetTop() + Y);
        c->Perform(WM_PAINT, WPARAM(DC), 0);
        RestoreDC(DC, l);
    }
}

// Returns 255 for every point when there is no skin, 0 outside it or when the pixel cannot be
// read, and otherwise the top byte of the pixel's ARGB value.
int TCalyraManagerButton::GetAlphaChannel(int X, int Y) const
{
    if (!FBitmap || !FGdiplusStarted)
        return 255;
    TButtonSkinGeometry geo = Geometry();
    const int row = geo.HitRow(Y);
    int column = geo.HitColumn(X);
    if (row == TButtonSkinGeometry::kOutside || column == TButtonSkinGeometry::kOutside)
        return 0;
    if (column == TButtonSkinGeometry::kOpaque)
        return 255;
    gdiplus::ARGB c = 0;
    if (FBitmap->GetPixel(column, row, &c) != gdiplus::Ok)
        return 0;
    return int(c >> 24);
}

// ---- input ----

void TCalyraManagerButton::DoClickSound(TObject *)
{
    PlayClickSound(Sound);
}

void TCalyraManagerButton::Clicked(TObject *Sender)
{
    DoClickSound(this);
    if (OnClick)
        OnClick(Sender);
}

// Points whose alpha is below 128 are not part of the button. Entering with the left button down
// counts as pressed again, so a press dragged out and back in can still click.
bool TCalyraManagerButton::Internal_OnMouseEnter(TObject *, TShiftState Shift, int X, int Y)
{
    if (!GetEnabled() || !GetVisible() || !Application->GetActive() || GetAlphaChannel(X, Y) < 128 || MouseInside)
        return false;
    MouseInside = true;
    if (Shift.Contains(ssLeft))
        FPressed = true;
    // Leave tracking is requested once and re-armed after each WM_MOUSELEAVE.
    if (!FTrackingLeave) {
        TrackMouseEvent(GetHandle());
        FTrackingLeave = true;
    }
    UpdateAspect();
    return true;
}

void TCalyraManagerButton::Internal_OnMouseLeave(TObject *)
{
    FFirstClickHere = false;
    // Repaints only when something visible changes.
    if (FPressed || MouseInside) {
        FPressed = false;
        MouseInside = false;
        UpdateAspect();
    }
}

// Only the left button on an opaque pixel inside the button presses it; it then takes focus if its
// owner is a form. The result is always false.
bool TCalyraManagerButton::Internal_OnMouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y)
{
    if (!GetEnabled() || !GetVisible() || X < 0 || Y < 0 || X >= GetWidth() || Y >= GetHeight() || Button != mbLeft ||
        GetAlphaChannel(X, Y) < 128)
        return false;
    FPressed = true;
    if (auto *form = dynamic_cast<TForm *>(GetOwner()))
        form->SetActiveControl(this);
    UpdateAspect();
    return false;
}

bool TCalyraManagerButton::Internal_OnMouseUp(TObject *Sender, TMouseButton Button, TShiftState, int X, int Y)
{
    // The pressed state is cleared whatever happens, so a press released over a transparent pixel
    // or outside gives no click.
    if (!GetEnabled() || !GetVisible() || Button != mbLeft || !FPressed)
        return false;
    FPressed = false;
    if (X >= 0 && X <= GetWidth() && Y >= 0 && Y <= GetHeight() && GetAlphaChannel(X, Y) >= 128)
        Clicked(Sender);
    UpdateAspect();
    return false;
}

void TCalyraManagerButton::InterceptMessages(TMessage &Message)
{
    // Read for every message but only meaningful for the mouse ones.
    const int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
    switch (Message.Msg) {
    case WM_MOVE:
        if (ComplexBackground)
            UpdateAspect();
        Message.Result = 0;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();
        Message.Result = 0;
        break;
    case WM_PAINT: {
        // A DC passed in WParam is painted into directly; otherwise the update region is painted
        // through BeginPaint and EndPaint. The message is not forwarded.
        HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : BeginPaint(GetHandle());
        PaintTo(dc, 0, 0);
        if (!Message.WParam)
            EndPaint(GetHandle());
        Message.Result = 0;
        return;
    }
    case WM_ERASEBKGND:
        // Reported as erased without erasing, since PaintTo covers the whole button.
        Message.Result = 1;
        return;
    case WM_KEYDOWN:
        // Return presses the button through its dialog's keys (BM_CLICK).
        if (Message.WParam == VK_SPACE) {
            FKeyPressed = true;
            UpdateAspect();
        }
        break;
    case WM_KEYUP:
        if (Message.WParam == VK_SPACE) {
            FKeyPressed = false;
            Clicked(this);
            UpdateAspect();
        }
        break;
    case WM_MOUSEMOVE:
        // Leaving the rectangle, or moving onto a transparent pixel while inside, both count as
        // leaving.
        if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) {
            if (MouseInside)
                Internal_OnMouseLeave(this);
        } else {
            if (!MouseInside)
                Internal_OnMouseEnter(this, SingleShiftState(Message.WParam), x, y);
            if (MouseInside && GetAlphaChannel(x, y) < 128)
                Internal_OnMouseLeave(this);
        }
        Message.Result = 0;
        break;
    case WM_LBUTTONDOWN:
        Message.Result = 0;
        Internal_OnMouseDown(this, mbLeft, SingleShiftState(Message.WParam), x, y);
        // Records whether this first click pressed the button, for the double click that may
        // follow.
        FFirstClickHere = FPressed;
        break;
    case WM_LBUTTONDBLCLK:
        Message.Result = 0;
        // The second click of a double click whose first one went to
        // another control, which the first click put away for this one.
        if (FFirstClickHere)
            Internal_OnMouseDown(this, mbLeft, SingleShiftState(Message.WParam), x, y);
        FFirstClickHere = false;
        break;
    case WM_LBUTTONUP:
        Message.Result = 0;
        Internal_OnMouseUp(this, mbLeft, SingleShiftState(Message.WParam), x, y);
        break;
    case WM_MOUSELEAVE:
        Internal_OnMouseLeave(this);
        FTrackingLeave = false;
        Message.Result = 0;
        break;
    case WM_PRINTCLIENT:
        if (GetVisible() || !(Message.LParam & PRF_CHECKVISIBLE))
            PaintTo(reinterpret_cast<HDC>(Message.WParam), 0, 0);
        // The class library's own printing would paint the button again.
        return;
    case WM_GETDLGCODE:
    case CM_DIALOGKEY:
    case BM_CLICK:
        // A push button: Return with the keyboard on it is its own.
        PushButtonDialogMessage(this, Default, Cancel, Message, [this] { Clicked(this); });
        return;
    case CM_DIALOGCHAR:
        // A matching accelerator clicks the button and stops the message; other characters go on
        // to the saved procedure.
        if (IsAccel(uint16_t(Message.WParam), WideString(AnsiString(GetCaption()))) && GetEnabled() && GetVisible() &&
            GetParent() && GetParent()->IsShowing()) {
            Clicked(this);
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    if (FOldWindowProc)
        FOldWindowProc(Message);
}

// ---- Assign ----

void TCalyraManagerButton::Assign(TObject *Source)
{
    // Only another button of this class can be copied; anything else raises EConvertError naming
    // its class, or nil.
    auto *src = dynamic_cast<TCalyraManagerButton *>(Source);
    if (!src) {
        AnsiString name = Source ? Source->ClassName() : AnsiString("nil");
        throw EConvertError(WideString(AnsiString("Cannot assign ") + name + " to TCalyraManagerButton."));
    }
    // The picture comes first because loading it can set a default caption rectangle and enlarge
    // the bounds; the copied rectangle and size below then replace both.
    SetGDIplusFileName(src->PictureFileName);
    GetFont()->Assign(src->GetFont());
    DownFont->Assign(src->DownFont.get());
    TextAlphaChannel = src->TextAlphaChannel;
    SetCaption(src->GetCaption());
    // These fields are assigned directly, so they do not repaint on their own; only the setters
    // called here do.
    TextLeft = src->TextLeft;
    TextTop = src->TextTop;
    TextWidth = src->TextWidth;
    TextHeight = src->TextHeight;
    DownTextLeft = src->DownTextLeft;
    DownTextTop = src->DownTextTop;
    DownTextWidth = src->DownTextWidth;
    DownTextHeight = src->DownTextHeight;
    SetShowHint(src->GetShowHint());
    SetHint(src->GetHint());
    SetAnchors(src->GetAnchors());
    SetAlign(src->GetAlign());
    SetEnabled(src->GetEnabled());
    SetVisible(src->GetVisible());
    Sound = src->Sound;
    SetWidth(src->GetWidth());
    SetHeight(src->GetHeight());
    StretchX = src->StretchX;
}
