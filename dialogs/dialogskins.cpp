/*
 * Paints dialog backgrounds into new bitmaps that the caller owns: a message box whose caption
 * band, emblem and sign follow the message kind, a process box with a trough, and the bar that
 * fills that trough. The helpers blend colours channel by channel, fill vertical gradients one row
 * at a time and draw a disc as a 72-sided polygon.
 */
#include "dialogskins.h"

#include <algorithm>
#include <cmath>

namespace {

TColor mix(TColor a, TColor b, int num, int den)
{
    // Each channel moves linearly by num/den towards b: mix(black, white, 1, 3) gives (0 * 2 + 255
    // * 1) / 3 = 85 per channel, 0x555555.
    auto ch = [&](int shift) {
        const int x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        return ((x * (den - num) + y * num) / den) & 0xFF;
    };
    return TColor(ch(0) | (ch(8) << 8) | (ch(16) << 16));
}

void gradient(TCanvas *c, const TRect &r, TColor top, TColor bottom)
{
    // At least 1 so an empty rectangle cannot divide by zero; rows take 0/h up to (h-1)/h of
    // bottom, so with h 4 the last row is three quarters of the way.
    const int h = std::max(1, r.Height());
    for (int y = r.Top; y < r.Bottom; ++y) {
        c->Brush()->Color = mix(top, bottom, y - r.Top, h);
        c->FillRect(Rect(r.Left, y, r.Right, y + 1));
    }
}

void disc(TCanvas *c, int cx, int cy, int radius, TColor fill, TColor edge)
{
    std::vector<TPoint> pts;
    // 72 points 5 degrees apart (pi/36) around the centre, rounded to whole pixels.
    for (int i = 0; i < 72; ++i) {
        const double a = i * 3.14159265358979 / 36.0;
        pts.push_back(Point(cx + int(std::lround(radius * std::cos(a))), cy + int(std::lround(radius * std::sin(a)))));
    }
    c->Brush()->Color = fill;
    c->Pen()->Color = edge;
    c->Pen()->Width = 2;
    c->Polygon(pts);
}

// The outer frame, the body and a caption band of the kind's colour.
void panel(TCanvas *c, int w, int h, int bandHeight, TColor band)
{
    gradient(c, Rect(0, 0, w, h), 0xF7F3F0, 0xE6DCD6);
    gradient(c, Rect(0, 0, w, bandHeight), mix(band, clWhite, 1, 3), band);
    c->Brush()->Color = mix(band, clBlack, 1, 3);
    c->FillRect(Rect(0, bandHeight, w, bandHeight + 2));
    c->Brush()->Color = 0x5A4A40;
    c->FrameRect(Rect(0, 0, w, h));
    c->Brush()->Color = clWhite;
    c->FrameRect(Rect(1, 1, w - 1, h - 1));
}

TColor kindColour(TMessageKind kind)
{
    switch (kind) {
    case mkQuestion: return 0xC07830;     // blue
    case mkWarning: return 0x1A8CE0;      // amber
    case mkInformation: return 0x3A9A3A;  // green
    // The default covers mkError and any other kind.
    default: return 0x2A2AC0;             // red
    }
}

} // namespace

std::unique_ptr<TBitmap> DrawMessageBoxBackground(TMessageKind Kind)
{
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(449, 272);
    TCanvas *c = bmp->Canvas();
    const TColor colour = kindColour(Kind);
    panel(c, 449, 272, 60, colour);
    // The line above the buttons.
    c->Brush()->Color = 0xC8BEB8;
    c->FillRect(Rect(16, 222, 433, 223));
    // The emblem: a disc of the kind's colour with its sign.
    disc(c, 60, 136, 34, colour, mix(colour, clBlack, 1, 2));
    // Any kind other than the three named draws the multiplication sign; only mkError also gets
    // the larger 34-point font.
    const wchar_t *sign = Kind == mkQuestion ? L"?" : Kind == mkWarning ? L"!" : Kind == mkInformation ? L"i" : L"\u00D7";
    TFont *f = c->Font();
    f->SetName(u"Arial");
    f->SetSize(Kind == mkError ? 34 : 30);
    f->SetStyle(fsBold);
    f->SetColor(clWhite);
    c->Brush()->Style = bsClear;
    const WideString text(std::u16string(1, char16_t(sign[0])));
    const TPoint ext = c->TextExtent(text);
    // Centres the sign on the disc's centre (60, 136) by half its extent; the clear brush keeps
    // the disc visible behind the glyph, and the solid style is restored afterwards.
    c->TextOut(60 - ext.x / 2, 136 - ext.y / 2, text);
    c->Brush()->Style = bsSolid;
    return bmp;
}

std::unique_ptr<TBitmap> DrawProcessBoxBackground()
{
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(313, 129);
    TCanvas *c = bmp->Canvas();
    panel(c, 313, 129, 48, 0xA06428);
    // The trough the bar grows in.
    c->Brush()->Color = 0x4A3C34;
    c->FillRect(Rect(60, 65, 253, 95));
    c->Brush()->Color = 0x6E5E54;
    c->FillRect(Rect(62, 67, 251, 93));
    return bmp;
}

std::unique_ptr<TBitmap> DrawProcessBoxBar()
{
    auto bmp = std::make_unique<TBitmap>();
    // 189 by 26 matches the trough's inner fill exactly: 251 - 62 = 189 and 93 - 67 = 26.
    bmp->SetSize(189, 26);
    gradient(bmp->Canvas(), Rect(0, 0, 189, 26), 0x60D080, 0x208030);
    return bmp;
}
