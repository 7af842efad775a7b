// Text drawing with a logical font made for one drawing: the part of GDI's
// text output the grid and the value editor use (DrawText formats, text
// turned by an escapement, reference-point alignment). Text is always drawn
// as typed: "&" is an ordinary character (no prefix processing).
#pragma once

#include "gdi.h"
#include "platform/vcl/ustring.h"

// A logical font. Height < 0 is the character height in pixels, Height > 0
// the cell height (character plus internal leading), 0 a default of 16
// pixels. Escapement in tenths of a degree, counter-clockwise (900: the text
// reads upwards).
struct TLogFont {
    int Height = 0;
    int Escapement = 0;
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    WideString FaceName;
};

// DrawText formats.
enum : unsigned {
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_SINGLELINE = 0x0020,
    DT_NOPREFIX = 0x0800,
};

// Reference-point alignment of TextOutAligned.
enum : unsigned {
    TA_LEFT = 0,
    TA_TOP = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};

// Draws Text on one line inside R (clipped to it) in Color with the format's
// placement. Returns the height of the text, 0 for a null context.
int DrawTextLine(HDC dc, const WideString &Text, const TRect &R, unsigned Format, const TLogFont &Font,
                 COLORREF Color);
// Draws Text with its reference point at (x, y), turned by the font's
// escapement, clipped to Clip.
void TextOutAligned(HDC dc, int x, int y, const WideString &Text, unsigned Align, const TLogFont &Font,
                    COLORREF Color, const TRect &Clip);
// The width in pixels of Text in Font (unturned).
int TextWidthOf(const TLogFont &Font, const WideString &Text);
// The client rectangle a paint in progress must cover (its update region's
// bounds); Fallback when the context has no such limit.
TRect GetClipBox(HDC dc, const TRect &Fallback);
