// Device-context operations over QPainter. Painters draw without
// antialiasing so that lines and edges land on whole pixels as GDI draws them.
#include "gdi_qt.h"

#include <QPaintEngine>

#include <algorithm>

bool IntersectRect(TRect &dst, const TRect &a, const TRect &b)
{
    // The overlap takes the larger left and top and the smaller right and bottom. Disjoint
    // rectangles give an empty result: (0,0,10,10) and (20,0,30,10) give Left 20 and Right 10, so
    // dst becomes all zeros and the call returns false.
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    if (r.IsEmpty()) {
        dst = TRect{};
        return false;
    }
    dst = r;
    return true;
}

int SaveDC(HDC dc)
{
    QPainter *p = PainterOf(dc);
    if (!p)
        return 0;
    p->save();
    // The first save returns 1, and each later save returns one more; RestoreDC checks levels
    // against this counter.
    return ++dc->saveLevel;
}

bool RestoreDC(HDC dc, int level)
{
    QPainter *p = PainterOf(dc);
    if (!p || level <= 0 || level > dc->saveLevel)
        return false;
    // The painter is popped once per level from the current one down to level: saveLevel 3 with
    // level 2 restores twice and leaves saveLevel at 1.
    while (dc->saveLevel >= level) {
        p->restore();
        --dc->saveLevel;
    }
    return true;
}

bool OffsetViewportOrg(HDC dc, int dx, int dy)
{
    QPainter *p = PainterOf(dc);
    if (!p)
        return false;
    p->translate(dx, dy);
    return true;
}

bool IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    QPainter *p = PainterOf(dc);
    if (!p)
        return false;
    // A negative width or height is clamped to 0, so an inverted rectangle clips everything away.
    p->setClipRect(QRect(left, top, std::max(0, right - left), std::max(0, bottom - top)), Qt::IntersectClip);
    return true;
}

void FillSolidRect(HDC dc, const TRect &r, COLORREF color)
{
    QPainter *p = PainterOf(dc);
    if (!p || r.IsEmpty())
        return;
    p->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), QColorOf(color));
}

void FrameSolidRect(HDC dc, const TRect &r, COLORREF color)
{
    QPainter *p = PainterOf(dc);
    if (!p || r.IsEmpty())
        return;
    QColor c = QColorOf(color);
    // Four one-pixel strips along the edges; each corner is filled twice, which makes no
    // difference for an opaque fill.
    p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void DrawFocusRect(HDC dc, const TRect &r)
{
    QPainter *p = PainterOf(dc);
    if (!p || r.IsEmpty())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    // Raster operations need the raster engine (images, widgets' backing
    // stores); elsewhere fall back to plain dark dots.
    bool raster = p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster;
    if (raster)
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QColor c = raster ? QColor(255, 255, 255) : QColor(0, 0, 0);
    auto dot = [&](int x, int y) {
        // Only pixels where x+y is even are touched, which gives the dotted pattern. XOR with
        // white inverts them, so a second identical call puts them back.
        if (((x + y) & 1) == 0)
            p->fillRect(QRect(x, y, 1, 1), c);
    };
    for (int x = r.Left; x < r.Right; ++x) {
        dot(x, r.Top);
        // These guards keep a rectangle one pixel high or wide from inverting the same pixels
        // twice, which would cancel out under XOR.
        if (r.Bottom - 1 > r.Top)
            dot(x, r.Bottom - 1);
    }
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        dot(r.Left, y);
        if (r.Right - 1 > r.Left)
            dot(r.Right - 1, y);
    }
    p->restore();
}

bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy)
{
    QPainter *p = PainterOf(dst);
    if (!p || !src || !src->image || w <= 0 || h <= 0)
        return false;
    p->save();
    // Source mode replaces the destination pixels, alpha included, instead of blending over them.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(QRect(x, y, w, h), *src->image, QRect(sx, sy, w, h));
    p->restore();
    return true;
}
