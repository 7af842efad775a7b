// Drawing 24-bit bitmaps on a device context: orientation, padding and the
// refused cases.
#include "platform/vcl/graphics.h"
#include "platform/win/dib.h"

#include <gtest/gtest.h>

namespace {

// The header describes a 24-bit bitmap: biSize 40 is sizeof(BITMAPINFOHEADER), and the
// zero-initialised fields leave compression and the colour counts at 0.
BITMAPINFOHEADER Header(int w, int h)
{
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    return info;
}

// A 3 x 2 bitmap, bottom-up: bottom row blue, green, red; top row white, black, grey.
std::vector<uint8_t> Pixels()
{
    // Each row holds 3 pixels of 3 bytes, 9 bytes padded to 12, the next multiple of 4, so 24
    // bytes in all. Pixels are stored blue, green, red, and the 0xEE padding must never appear on
    // the bitmap.
    return {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xEE, 0xEE, 0xEE,  // row 0 (bottom) + padding
            0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0xEE, 0xEE, 0xEE};
}

} // namespace

TEST(DibDrawing, BottomUpRowsLandTheRightWayRound)
{
    TBitmap bitmap;
    bitmap.SetSize(5, 5);
    const auto bits = Pixels();
    const auto info = Header(3, 2);
    HDC dc = bitmap.Canvas()->GetHandle();
    // SetStretchBltMode returns the previous mode, so getting HALFTONE back from the second call
    // proves the first call took effect.
    EXPECT_NE(SetStretchBltMode(dc, HALFTONE), 0);
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), HALFTONE);
    // StretchDIBits returns the number of scan lines drawn, 2 here; the destination starts at 1,1,
    // so column 4 keeps its white.
    ASSERT_EQ(StretchDIBits(dc, 1, 1, 3, 2, 0, 0, 3, 2, bits.data(), bits.size(), &info, DIB_RGB_COLORS, SRCCOPY), 2);
    // $AABBGGRR
    EXPECT_EQ(bitmap.PixelARGB(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bitmap.PixelARGB(2, 1) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(bitmap.PixelARGB(3, 1) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(bitmap.PixelARGB(1, 2) & 0xFFFFFF, 0xFF0000u);  // blue
    EXPECT_EQ(bitmap.PixelARGB(2, 2) & 0xFFFFFF, 0x00FF00u);  // green
    EXPECT_EQ(bitmap.PixelARGB(3, 2) & 0xFFFFFF, 0x0000FFu);  // red
    EXPECT_EQ(bitmap.PixelARGB(4, 2) & 0xFFFFFF, 0xFFFFFFu);  // untouched
    // A negative height means top-down rows.
    const auto topDown = Header(3, -2);
    // With a height of -2 the first stored row is the top row, so blue lands at (1,1) where white
    // was before.
    ASSERT_EQ(StretchDIBits(dc, 1, 1, 3, 2, 0, 0, 3, 2, bits.data(), bits.size(), &topDown, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(bitmap.PixelARGB(1, 1) & 0xFFFFFF, 0xFF0000u);
}

// Each refused case must return 0 and leave pixel (0,0) white, as it started.
TEST(DibDrawing, RefusesWhatItCannotDrawSafely)
{
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    HDC dc = bitmap.Canvas()->GetHandle();
    const auto bits = Pixels();
    struct Case {
        const char *name;
        BITMAPINFOHEADER info;
        size_t size;
        uint32_t usage;
        uint32_t rop;
    };
    BITMAPINFOHEADER eightBit = Header(3, 2);
    eightBit.biBitCount = 8;
    BITMAPINFOHEADER compressed = Header(3, 2);
    compressed.biCompression = 1;
    // The 3 x 2 bitmap needs 24 bytes, so a 23-byte buffer is refused, and so is a height of 3,
    // which would need 36. Extreme and zero sizes, other bit depths, compression, palette usage
    // and any raster operation other than SRCCOPY are refused as well.
    const Case cases[] = {
        {"buffer one byte short", Header(3, 2), bits.size() - 1, DIB_RGB_COLORS, SRCCOPY},
        {"taller than the buffer", Header(3, 3), bits.size(), DIB_RGB_COLORS, SRCCOPY},
        {"huge width", Header(INT32_MAX, 1), bits.size(), DIB_RGB_COLORS, SRCCOPY},
        {"lowest height", Header(3, INT32_MIN), bits.size(), DIB_RGB_COLORS, SRCCOPY},
        {"zero width", Header(0, 2), bits.size(), DIB_RGB_COLORS, SRCCOPY},
        {"8 bits", eightBit, bits.size(), DIB_RGB_COLORS, SRCCOPY},
        {"compressed", compressed, bits.size(), DIB_RGB_COLORS, SRCCOPY},
        {"palette usage", Header(3, 2), bits.size(), 1, SRCCOPY},
        {"other raster operation", Header(3, 2), bits.size(), DIB_RGB_COLORS, 0x00EE0086},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, bits.data(), c.size, &c.info, c.usage, c.rop), 0)
            << c.name;
        EXPECT_EQ(bitmap.PixelARGB(0, 0) & 0xFFFFFF, 0xFFFFFFu) << c.name;
    }
    const auto info = Header(3, 2);
    // A null device context or null bits are refused, and so is SetStretchBltMode on a null
    // context.
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 3, 2, 0, 0, 3, 2, bits.data(), bits.size(), &info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, nullptr, bits.size(), &info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(SetStretchBltMode(nullptr, COLORONCOLOR), 0);
}
