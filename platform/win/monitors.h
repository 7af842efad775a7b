// The mouse cursor's position and the monitors of the desktop: where the
// main window goes when it is maximised. Answers come from a replaceable
// backend, so tests script several monitors and a cursor that cannot be
// read; the default asks Qt (QCursor::pos, QGuiApplication::screens).
#pragma once

#include "gdi.h"

#include <functional>
#include <vector>

struct TMonitorInfo {
    TRect Bounds;    // the whole monitor, in desktop coordinates
    TRect WorkArea;  // without the desktop's panels
};

// The cursor's position in desktop coordinates; false when it cannot be read.
bool GetCursorPos(TPoint &Point);
// The monitor that holds Point, else the one nearest to it; false when the
// desktop reports no monitor.
bool GetMonitorInfoNear(const TPoint &Point, TMonitorInfo &Info);

struct TScreenBackend {
    std::function<bool(TPoint &Point)> CursorPos;
    std::function<std::vector<TMonitorInfo>()> Monitors;
};
// Replaces the backend; empty members (or an empty backend) put back Qt's.
void SetScreenBackend(TScreenBackend Backend);
