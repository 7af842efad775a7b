/*
 * Answers the cursor position and the monitor nearest a point through one file-wide backend of two
 * optional callables; either member left empty falls back to asking Qt, which answers nothing
 * before a QGuiApplication exists. GetMonitorInfoNear fetches the monitor list once per call and
 * keeps the monitor with the smallest squared distance to the point.
 */
#include "monitors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <climits>

namespace {

TScreenBackend s_backend;

TRect FromQRect(const QRect &r)
{
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

bool QtCursorPos(TPoint &Point)
{
    if (!QGuiApplication::instance())
        return false;
    const QPoint p = QCursor::pos();
    Point = TPoint{p.x(), p.y()};
    return true;
}

std::vector<TMonitorInfo> QtMonitors()
{
    std::vector<TMonitorInfo> list;
    if (!QGuiApplication::instance())
        return list;
    for (QScreen *s : QGuiApplication::screens())
        list.push_back({FromQRect(s->geometry()), FromQRect(s->availableGeometry())});
    return list;
}

// Squared distance from a point to a rectangle (0 inside).
long long DistanceSquared(const TRect &r, const TPoint &p)
{
    // Right and Bottom are exclusive, so the last column inside is Right - 1. For Left 0, Right
    // 1920 and x 1925, dx = 1925 - 1919 = 6; a point inside gives 0 on both axes.
    const long long dx = p.x < r.Left ? r.Left - p.x : p.x >= r.Right ? p.x - (r.Right - 1) : 0;
    const long long dy = p.y < r.Top ? r.Top - p.y : p.y >= r.Bottom ? p.y - (r.Bottom - 1) : 0;
    return dx * dx + dy * dy;
}

} // namespace

void SetScreenBackend(TScreenBackend Backend)
{
    s_backend = std::move(Backend);
}

bool GetCursorPos(TPoint &Point)
{
    return s_backend.CursorPos ? s_backend.CursorPos(Point) : QtCursorPos(Point);
}

bool GetMonitorInfoNear(const TPoint &Point, TMonitorInfo &Info)
{
    const std::vector<TMonitorInfo> monitors = s_backend.Monitors ? s_backend.Monitors() : QtMonitors();
    long long best = LLONG_MAX;
    for (const TMonitorInfo &m : monitors) {
        const long long d = DistanceSquared(m.Bounds, Point);
        // Strict < keeps the earlier monitor on a tie, so a point inside two overlapping monitors
        // gets the first one listed.
        if (d < best) {
            best = d;
            Info = m;
        }
    }
    // An empty list leaves best at LLONG_MAX, so the result is false and Info is left untouched.
    return best != LLONG_MAX;
}
