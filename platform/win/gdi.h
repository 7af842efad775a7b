// Device contexts: the drawing surface a paint handler gets. A device
// context wraps one painter of a window, a bitmap or a picture being
// printed; these calls are the few operations on it that controls use
// directly. GDI rules hold: rectangles exclude their right and bottom edges.
// A null device context is ignored by every call.
#pragma once

#include "messages.h"

#include <cstdint>

struct HDC__;
using HDC = HDC__ *;
using COLORREF = uint32_t;  // 0x00BBGGRR

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint &, const TPoint &) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    friend bool operator==(const TRect &, const TRect &) = default;
};

inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }
inline TRect Bounds(int l, int t, int w, int h) { return TRect{l, t, l + w, t + h}; }
inline TPoint Point(int x, int y) { return TPoint{x, y}; }
bool IntersectRect(TRect &dst, const TRect &a, const TRect &b);

constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(uint8_t(r)) | (COLORREF(uint8_t(g)) << 8) | (COLORREF(uint8_t(b)) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }

// Saves the state (origin, clip, pen, brush, font) and returns its level;
// RestoreDC with that level puts it back (and drops later saves).
int SaveDC(HDC dc);
bool RestoreDC(HDC dc, int level);
// Moves what is drawn afterwards by (dx, dy) device pixels.
bool OffsetViewportOrg(HDC dc, int dx, int dy);
// Narrows the clip region to the rectangle (logical coordinates).
bool IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// Fills the rectangle (right and bottom excluded) with a solid colour.
void FillSolidRect(HDC dc, const TRect &r, COLORREF color);
// Draws a 1-pixel frame inside the rectangle.
void FrameSolidRect(HDC dc, const TRect &r, COLORREF color);
// The dotted focus rectangle, drawn by inverting every other pixel of the
// frame, so drawing it twice removes it.
void DrawFocusRect(HDC dc, const TRect &r);
// Copies w x h pixels from (sx, sy) of the memory context src to (x, y) of dst.
bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy);

// The device context of the paint in progress for Wnd (valid until
// EndPaint); null when Wnd is not being painted or is stale.
HDC BeginPaint(HWND Wnd);
void EndPaint(HWND Wnd);
