// A small 2-D drawing library in the manner of GDI+, as far as the program's
// skinned controls use it: start-up and shutdown per user, bitmaps loaded
// from picture files (PNG with alpha, JPEG, BMP) with per-pixel alpha reads,
// and a graphics object on a device context that draws bitmaps (1:1 or
// stretched), linear gradients at an angle, rectangles and text laid out in
// a rectangle. Sizes of fonts are points at 96 pixels per inch.
#pragma once

#include "platform/vcl/ustring.h"
#include "platform/win/gdi.h"

#include <cstdint>
#include <memory>

class QImage;

namespace gdiplus {

enum Status { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3, FileNotFound = 10, UnknownImageFormat = 13 };

// Starts the library for one user; the token goes back to Shutdown.
Status Startup(uintptr_t *token);
void Shutdown(uintptr_t token);
// Tests: make every later Startup fail (true) or work again (false).
void SetStartupFailsForTesting(bool fails);

using ARGB = uint32_t;  // 0xAARRGGBB
constexpr ARGB MakeARGB(int a, int r, int g, int b)
{
    return (ARGB(uint8_t(a)) << 24) | (ARGB(uint8_t(r)) << 16) | (ARGB(uint8_t(g)) << 8) | ARGB(uint8_t(b));
}

struct RectF {
    float X = 0, Y = 0, Width = 0, Height = 0;
};
struct RectI {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

class Bitmap {
public:
    ~Bitmap();
    // Loads a picture file (model or host path). Null with *status set when
    // the file is missing (FileNotFound) or not a readable picture
    // (UnknownImageFormat).
    static std::unique_ptr<Bitmap> FromFile(const WideString &fileName, Status *status);
    // Tests and generators: a bitmap from 32-bit pixels 0xAARRGGBB, row by row.
    static std::unique_ptr<Bitmap> FromPixels(int width, int height, const ARGB *pixels);
    int GetWidth() const;
    int GetHeight() const;
    // The pixel's colour; InvalidParameter (and 0) outside the bitmap.
    Status GetPixel(int x, int y, ARGB *color) const;

    // Platform-internal.
    const QImage &Image() const;

private:
    Bitmap();
    std::unique_ptr<QImage> m_image;
};

enum FontStyle { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleUnderline = 4, FontStyleStrikeout = 8 };
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum HotkeyPrefix { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };

struct StringFormat {
    StringAlignment Alignment = StringAlignmentNear;      // horizontal
    StringAlignment LineAlignment = StringAlignmentNear;  // vertical
    bool LineLimit = false;  // only whole lines are shown
    HotkeyPrefix Hotkey = HotkeyPrefixNone;
};

class Graphics {
public:
    // Draws on dc; the state of dc is put back when the object goes.
    explicit Graphics(HDC dc);
    ~Graphics();
    Graphics(const Graphics &) = delete;
    Graphics &operator=(const Graphics &) = delete;

    // Draws the source rectangle of the bitmap (pixels) into dest, scaled
    // when the sizes differ. Parts outside the bitmap draw nothing.
    Status DrawImage(const Bitmap &bitmap, const RectI &dest, int srcX, int srcY, int srcWidth, int srcHeight);
    // Fills rect with a linear gradient from color1 to color2 along the
    // angle (degrees, clockwise from the x axis, not scaled with the
    // rectangle's proportions): color1 at the corner where the gradient
    // starts, color2 at the opposite one.
    Status FillLinearGradient(const RectF &rect, ARGB color1, ARGB color2, float angle);
    Status FillRectangle(const RectF &rect, ARGB color);
    // Outlines rect; a 1-wide pen covers X .. X + Width and Y .. Y + Height.
    Status DrawRectangle(const RectF &rect, ARGB color, float penWidth);
    // Lays text out in layout (clipped to it) and draws it in color.
    Status DrawString(const WideString &text, const WideString &family, float sizeInPoints, int style,
                      const RectF &layout, const StringFormat &format, ARGB color);

private:
    HDC m_dc;
};

} // namespace gdiplus
