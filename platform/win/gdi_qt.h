// Platform-internal: a device context is a QPainter plus what GDI keeps with
// it. Only platform code includes this header.
#pragma once

#include "gdi.h"

#include <QPainter>

struct HDC__ {
    QPainter *painter = nullptr;
    QImage *image = nullptr;  // the bitmap behind a memory context, else null
    int saveLevel = 0;
};

// The painter of a device context; null for a null context.
inline QPainter *PainterOf(HDC dc) { return dc ? dc->painter : nullptr; }
inline QColor QColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
