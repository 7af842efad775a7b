/*
 * Paints and moves a borderless form itself. TNineSliceGeometry::Parts maps a frame picture's
 * corners and edges onto the client area, and PaintWindow tiles the chosen picture and then draws
 * those parts through GDI+, once UseTiledBackground has set the tile and loaded the frame. WndProc
 * hands WM_PRINTCLIENT to PrintClient and skips erasing while tiled. It also turns a left press
 * where HitTest answers HTCAPTION into a drag that later mouse moves follow until the button is
 * released, with m_dragging, m_dragStart and m_formStart carrying that drag between the messages.
 */
#include "framelessform.h"

#include "components/calyramanagerbutton.h"
#include "components/programfile.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/win/input.h"

std::vector<TNineSliceGeometry::Part> TNineSliceGeometry::Parts(int w, int h, int clientW, int clientH)
{
    std::vector<Part> parts;
    if (w <= 0 || h <= 0)
        return parts;
    // Each side of the picture is cut into thirds, and the middle band takes the remainder: w =
    // 100 gives cw = 33 and mw = 34.
    const int cw = w / 3, ch = h / 3;
    const int mw = w - 2 * cw, mh = h - 2 * ch;
    // Corners, unscaled.
    parts.push_back({Bounds(0, 0, cw, ch), Bounds(0, 0, cw, ch)});
    // Corners keep their picture size and are pinned to the client's edges, so on a client
    // narrower than two corners they overlap.
    parts.push_back({Bounds(w - cw, 0, cw, ch), Bounds(clientW - cw, 0, cw, ch)});
    parts.push_back({Bounds(0, h - ch, cw, ch), Bounds(0, clientH - ch, cw, ch)});
    parts.push_back({Bounds(w - cw, h - ch, cw, ch), Bounds(clientW - cw, clientH - ch, cw, ch)});
    if (mw > 0) {
        // Edges keep the picture's thickness and stretch along the client: a 100-wide picture on a
        // 313-wide client stretches its 34-pixel top middle to 313 - 66 = 247.
        parts.push_back({Bounds(cw, 0, mw, ch), Bounds(cw, 0, clientW - 2 * cw, ch)});
        parts.push_back({Bounds(cw, h - ch, mw, ch), Bounds(cw, clientH - ch, clientW - 2 * cw, ch)});
    }
    if (mh > 0) {
        parts.push_back({Bounds(0, ch, cw, mh), Bounds(0, ch, cw, clientH - 2 * ch)});
        parts.push_back({Bounds(w - cw, ch, cw, mh), Bounds(clientW - cw, ch, cw, clientH - 2 * ch)});
    }
    return parts;
}

TFramelessForm::TFramelessForm(TComponent *Owner, THitTestVariant Variant) : TForm(Owner), m_variant(Variant)
{
    SetBorderStyle(bsNoneBorder);
}

TFramelessForm::~TFramelessForm() = default;

int TFramelessForm::HitTest(int X, int Y) const
{
    if (m_variant == htNone)
        return HTCLIENT;
    TControl *c = ControlAtPos(X, Y, false);
    if (m_variant == htSurface)
        return (!c || !dynamic_cast<TWinControl *>(c)) ? HTCAPTION : HTCLIENT;
    // Picture variant: a press drags over any control found except one whose class name is
    // TCalyraManagerButton; empty form surface stays client.
    return (c && c->ClassName() != "TCalyraManagerButton") ? HTCAPTION : HTCLIENT;
}

bool TFramelessForm::PrintClient(HDC DC, unsigned Flags)
{
    // Returning false lets WndProc pass the message on to TForm.
    if (((Flags & PRF_CHECKVISIBLE) && !GetVisible()) || !(Flags & PRF_CLIENT) || !DC)
        return false;
    PaintWindow(DC);
    PaintControls(DC);
    // Each visible TCalyraManagerButton is painted through its own PaintTo at its position, after
    // the form and its other controls.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto *b = dynamic_cast<TCalyraManagerButton *>(GetControl(i)); b && b->GetVisible())
            b->PaintTo(DC, b->GetLeft(), b->GetTop());
    return true;
}

void TFramelessForm::UseTiledBackground(TImage *Tile)
{
    m_tile = Tile;
    gdiplus::Status status;
    m_frame = gdiplus::Bitmap::FromFile(WideString::FromUtf8(ResolveProgramRelativeName(u".\\Resources\\Frame2.png")), &status);
    // The form repaints so the new background shows at once.
    Invalidate();
}

void TFramelessForm::PaintWindow(HDC DC)
{
    if (!m_tile) {
        TForm::PaintWindow(DC);
        return;
    }
    const TBitmap *tile = m_tile->GetPicture();
    // The size check keeps the tiling loops from stepping by zero; the last row and column of
    // tiles are cut off by the form's edge.
    if (tile && tile->GetWidth() > 0 && tile->GetHeight() > 0) {
        TCanvas canvas;
        canvas.SetHandle(DC);
        for (int y = 0; y < GetHeight(); y += tile->GetHeight())
            for (int x = 0; x < GetWidth(); x += tile->GetWidth())
                canvas.Draw(x, y, tile);
    }
    if (m_frame) {
        gdiplus::Graphics g(DC);
        // The parts are recomputed from the current client size on each paint, so the frame
        // follows a resize.
        for (const auto &p : TNineSliceGeometry::Parts(m_frame->GetWidth(), m_frame->GetHeight(), GetWidth(), GetHeight()))
            g.DrawImage(*m_frame, gdiplus::RectI{p.Dest.Left, p.Dest.Top, p.Dest.Right - p.Dest.Left, p.Dest.Bottom - p.Dest.Top},
                        p.Source.Left, p.Source.Top, p.Source.Right - p.Source.Left, p.Source.Bottom - p.Source.Top);
    }
}

void TFramelessForm::WndProc(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_PRINTCLIENT:
        if (PrintClient(reinterpret_cast<HDC>(Message.WParam), unsigned(Message.LParam))) {
            Message.Result = 0;
            return;
        }
        break;
    case WM_ERASEBKGND:
        // While tiled, PaintWindow covers the whole form, so erasing is skipped; a result of 1
        // reports the background as erased.
        if (m_tile) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_LBUTTONDOWN: {
        const int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        if (HitTest(x, y) == HTCAPTION) {
            m_dragging = true;
            // The press and the form's position are kept in screen coordinates, because client
            // coordinates shift as the form itself moves.
            m_dragStart = ClientToScreen(TPoint{x, y});
            m_formStart = TPoint{GetLeft(), GetTop()};
            Message.Result = 0;
            return;
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (m_dragging) {
            const TPoint p = ClientToScreen(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
            // The form moves by the mouse's offset from the press: pressed at screen 500,300 with
            // the form at 100,100, a move to 520,310 puts the form at 120,110.
            SetBounds(m_formStart.x + p.x - m_dragStart.x, m_formStart.y + p.y - m_dragStart.y, GetWidth(), GetHeight());
            Message.Result = 0;
            return;
        }
        break;
    case WM_LBUTTONUP:
        if (m_dragging) {
            m_dragging = false;
            Message.Result = 0;
            return;
        }
        break;
    default:
        break;
    }
    TForm::WndProc(Message);
}
