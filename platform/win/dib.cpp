/*
 * Maps GDI-style bitmap drawing onto the QPainter behind a device context. The stretch mode
 * becomes Qt's smooth pixmap hint, and StretchDIBits checks a 24-bit header against the buffer
 * size, wraps the bytes in a QImage and draws a source rectangle into a destination rectangle.
 */
#include "dib.h"

#include "gdi_qt.h"

#include <QImage>

int SetStretchBltMode(HDC Dc, int Mode)
{
    QPainter *p = PainterOf(Dc);
    if (!p || Mode < BLACKONWHITE || Mode > HALFTONE)
        return 0;
    // Only HALFTONE and COLORONCOLOR can be told apart afterwards, so an earlier BLACKONWHITE or
    // WHITEONBLACK reads back as COLORONCOLOR.
    const int previous = p->testRenderHint(QPainter::SmoothPixmapTransform) ? HALFTONE : COLORONCOLOR;
    p->setRenderHint(QPainter::SmoothPixmapTransform, Mode == HALFTONE);
    return previous;
}

int StretchDIBits(HDC Dc, int X, int Y, int W, int H, int SrcX, int SrcY, int SrcW, int SrcH, const void *Bits,
                  size_t BitsSize, const BITMAPINFOHEADER *Info, uint32_t Usage, uint32_t Rop)
{
    QPainter *p = PainterOf(Dc);
    if (!p || !Bits || !Info || Usage != DIB_RGB_COLORS || Rop != SRCCOPY)
        return 0;
    if (Info->biSize < sizeof(BITMAPINFOHEADER) || Info->biBitCount != 24 || Info->biCompression != BI_RGB ||
        Info->biPlanes != 1)
        return 0;
    const int32_t width = Info->biWidth;
    // INT32_MIN has no positive counterpart; no real bitmap is that tall.
    if (width <= 0 || Info->biHeight == 0 || Info->biHeight == INT32_MIN)
        return 0;
    const int32_t height = Info->biHeight < 0 ? -Info->biHeight : Info->biHeight;
    const size_t rowBytes = DibRowBytes24(width);
    // Dividing instead of multiplying avoids overflow; width 3 gives 12-byte rows, so 100 rows
    // need at least 1200 bytes.
    if (rowBytes > size_t(INT32_MAX) || size_t(height) > BitsSize / rowBytes)
        return 0;
    if (W <= 0 || H <= 0 || SrcW <= 0 || SrcH <= 0)
        return 0;
    // The image only looks at the caller's bytes; nothing is copied.
    QImage image(static_cast<const uchar *>(Bits), width, height, qsizetype(rowBytes), QImage::Format_BGR888);
    // A positive height stores rows bottom-up, so the image is flipped to top-down.
    if (Info->biHeight > 0)
        image = image.mirrored(false, true);
    p->save();
    // Source composition replaces the destination pixels, as SRCCOPY does.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(QRect(X, Y, W, H), image, QRect(SrcX, SrcY, SrcW, SrcH));
    p->restore();
    return SrcH;
}
