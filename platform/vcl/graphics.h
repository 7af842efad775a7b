// The class library's graphics: colours ($BBGGRR), fonts, pens, brushes,
// the canvas that paint handlers draw on and bitmaps. A canvas draws on a
// device context (platform/win/gdi.h) with GDI's rules: the right and bottom
// edges of a rectangle are not drawn, a line does not draw its end point.
// Fonts are sized in points at 96 pixels per inch; "Arial" and the other
// Windows faces are drawn with the metric-compatible Liberation fonts.
#pragma once

#include "classes.h"
#include "platform/win/drawtext.h"
#include "platform/win/gdi.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFont;
class QImage;

// A colour $BBGGRR, or a system colour (high byte 0xFF, low byte its index).
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clWindow = TColor(0xFF000005);
constexpr TColor clWindowText = TColor(0xFF000008);
constexpr TColor clBtnFace = TColor(0xFF00000F);
constexpr TColor clHighlight = TColor(0xFF00000D);
constexpr TColor clHighlightText = TColor(0xFF00000E);
constexpr TColor clBtnText = TColor(0xFF000012);
constexpr TColor clGrayText = TColor(0xFF000011);

// System colours resolved to their RGB value ($00BBGGRR); others unchanged.
COLORREF ColorToRGB(TColor c);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

class TFont : public TObject {
public:
    TFont();
    AnsiString ClassName() const override { return "TFont"; }
    // Copies name, size, colour, style and character set; fires OnChange.
    void Assign(const TFont *Source);

    const WideString &GetName() const { return m_name; }
    void SetName(const WideString &v);
    // Size in points; Height is the matching character height in pixels,
    // negative as the class library gives it (-Size * 96 / 72).
    int GetSize() const { return m_size; }
    void SetSize(int v);
    int GetHeight() const;
    void SetHeight(int v);
    TColor GetColor() const { return m_color; }
    void SetColor(TColor v);
    TFontStyles GetStyle() const { return m_style; }
    void SetStyle(TFontStyles v);
    int GetCharset() const { return m_charset; }
    void SetCharset(int v) { m_charset = v; }

    std::function<void(TObject *)> OnChange;

    // Platform-internal: the matching Qt font.
    QFont ToQFont() const;

private:
    void Changed();
    WideString m_name;
    int m_size;
    TColor m_color;
    TFontStyles m_style = 0;
    int m_charset = 1;
};

enum TBrushStyle { bsSolid, bsClear };


class TPen : public TObject {
public:
    TColor Color = clBlack;
    int Width = 1;
};

class TBrush : public TObject {
public:
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

class TBitmap;

class TCanvas : public TObject {
public:
    TCanvas();
    ~TCanvas() override;
    AnsiString ClassName() const override { return "TCanvas"; }

    // The device context drawn on; null when none (drawing is then ignored).
    HDC GetHandle() const { return m_dc; }
    void SetHandle(HDC dc) { m_dc = dc; }
    bool HandleAllocated() const { return m_dc != nullptr; }

    TFont *Font() { return &m_font; }
    TPen *Pen() { return &m_pen; }
    TBrush *Brush() { return &m_brush; }

    // Fills the rectangle with the brush (right and bottom excluded).
    void FillRect(const TRect &r);
    // Outline with the pen, inside filled with the brush; right and bottom
    // edges excluded.
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect &r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    // 1-pixel frame in the brush colour.
    void FrameRect(const TRect &r);
    void MoveTo(int x, int y);
    // Line from the current position to (x, y), end point not drawn.
    void LineTo(int x, int y);
    // Filled with the brush, outlined with the pen.
    void Polygon(const std::vector<TPoint> &points);
    void DrawFocusRect(const TRect &r);
    // Text with its top-left corner at (x, y), background filled with the
    // brush unless the brush is clear.
    void TextOut(int x, int y, const WideString &text);
    // Text laid out in r by DrawText's DT_* flags (left, centre or right;
    // top, centre or bottom of one line; "&" marks the hot key unless
    // DT_NOPREFIX), background filled with the brush unless it is clear.
    void TextRect(const TRect &r, const WideString &text, unsigned format);
    int TextWidth(const WideString &text);
    int TextHeight(const WideString &text);
    TPoint TextExtent(const WideString &text);
    void Draw(int x, int y, const TBitmap *bitmap);
    void StretchDraw(const TRect &r, const TBitmap *bitmap);
    // Copies the pixels of Source's rectangle Src into Dest, scaled when the
    // sizes differ (the pixels replace what was there). Needs a source
    // canvas of a bitmap; otherwise nothing is drawn.
    void CopyRect(const TRect &Dest, TCanvas *Source, const TRect &Src);
    // Colour of one pixel (bitmaps only); clNone elsewhere.
    TColor GetPixel(int x, int y) const;

private:
    HDC m_dc = nullptr;
    TFont m_font;
    TPen m_pen;
    TBrush m_brush;
    TPoint m_pos;
};

// A picture in memory: 32-bit with alpha. It has a canvas of its own.
class TBitmap : public TObject {
public:
    TBitmap();
    ~TBitmap() override;
    AnsiString ClassName() const override { return "TBitmap"; }

    int GetWidth() const;
    int GetHeight() const;
    bool Empty() const;
    // Resizes to w x h, filled opaque white.
    void SetSize(int w, int h);
    // Loads a PNG, BMP or JPEG file (host path or model path). Returns false
    // and leaves the bitmap empty when the file is missing or damaged.
    bool LoadFromFile(const WideString &fileName);
    TCanvas *Canvas();
    // Pixel as $AABBGGRR (alpha in the high byte); 0 outside the bitmap.
    uint32_t PixelARGB(int x, int y) const;

    // Platform-internal.
    const QImage &Image() const;
    void SetImage(const QImage &image);

private:
    void ReleaseCanvas() const;
    std::unique_ptr<QImage> m_image;
    mutable std::unique_ptr<TCanvas> m_canvas;
    mutable std::unique_ptr<HDC__> m_dc;
    mutable std::unique_ptr<class QPainter> m_painter;
};

// Platform-internal: make sure the Windows font faces are drawn with their
// metric-compatible substitutes.
void EnsureFontSubstitutes();
