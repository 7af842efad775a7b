// Handle-to-widget bindings, kept beside the handle table: the table itself
// knows nothing of widgets, so hidden windows stay free of Qt Widgets.
#include "windowwidget.h"

#include <QPointer>
#include <QWidget>

#include <mutex>
#include <unordered_map>

namespace {

std::mutex s_mutex;
std::unordered_map<HWND, QPointer<QWidget>> s_widgets;

} // namespace

void SetWindowWidget(HWND Wnd, QWidget *Widget)
{
    if (!IsWindow(Wnd))
        return;
    std::lock_guard<std::mutex> lock(s_mutex);
    // Drop bindings whose handle or widget has gone, so the map stays small.
    for (auto it = s_widgets.begin(); it != s_widgets.end();) {
        if (it->second.isNull() || !IsWindow(it->first))
            it = s_widgets.erase(it);
        else
            ++it;
    }
    if (Widget)
        s_widgets[Wnd] = Widget;
    else
        s_widgets.erase(Wnd);
}

QWidget *GetWindowWidget(HWND Wnd)
{
    if (!IsWindow(Wnd))
        return nullptr;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_widgets.find(Wnd);
    return it == s_widgets.end() ? nullptr : it->second.data();
}

bool GetClientRect(HWND Wnd, RECT *Rect)
{
    if (!IsWindow(Wnd) || !Rect)
        return false;
    *Rect = RECT{0, 0, 0, 0};
    if (QWidget *w = GetWindowWidget(Wnd)) {
        Rect->right = w->width();
        Rect->bottom = w->height();
    }
    return true;
}

bool InvalidateRect(HWND Wnd, const RECT *Rect, bool /*Erase: widgets always paint their background*/)
{
    if (!IsWindow(Wnd))
        return false;
    if (QWidget *w = GetWindowWidget(Wnd)) {
        if (Rect)
            w->update(QRect(Rect->left, Rect->top, Rect->right - Rect->left, Rect->bottom - Rect->top));
        else
            w->update();
    }
    return true;
}
