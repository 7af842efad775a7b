// Device-independent bitmaps: the 40-byte bitmap info header of BMP files
// and frame buffers, and drawing such pixels onto a device context.
#pragma once

#include "gdi.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The bitmap info header as BMP files store it (little-endian, 40 bytes).
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: rows bottom-up; negative: top-down
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
// The file header in front of it in a BMP file (14 bytes).
struct BITMAPFILEHEADER {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPFILEHEADER) == 14);

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Bytes per row of an uncompressed 24-bit bitmap: 3 per pixel, padded to 4.
constexpr size_t DibRowBytes24(int32_t Width)
{
    return Width <= 0 ? 0 : (size_t(Width) * 3 + 3) & ~size_t(3);
}

// How later stretches scale: COLORONCOLOR drops and repeats pixels, HALFTONE
// smooths. Returns the previous mode, 0 for a null context or an unknown mode.
int SetStretchBltMode(HDC Dc, int Mode);

// Draws the SrcW x SrcH pixels at (SrcX, SrcY) of a 24-bit uncompressed
// bitmap (rows padded to 4 bytes, order as biHeight says) stretched onto
// (X, Y, W, H) of Dc. Bits holds BitsSize bytes; a bitmap that does not fit
// in them, another format, a usage other than DIB_RGB_COLORS or a raster
// operation other than SRCCOPY draws nothing. Returns the number of rows
// drawn, 0 on failure.
int StretchDIBits(HDC Dc, int X, int Y, int W, int H, int SrcX, int SrcY, int SrcW, int SrcH, const void *Bits,
                  size_t BitsSize, const BITMAPINFOHEADER *Info, uint32_t Usage, uint32_t Rop);
