// The widget behind a window handle, for the platform code that draws into
// a window of the program (the video renderer) or asks for its size.
//
// A handle made by AllocateHWnd has no widget; a control that shows itself
// on screen registers its widget here when it makes its handle.
#pragma once

#include "messages.h"

#include <cstdint>

class QWidget;

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Binds Widget to the live handle Wnd (null unbinds). The binding ends by
// itself when the widget is destroyed or the handle removed. A stale handle
// is ignored.
void SetWindowWidget(HWND Wnd, QWidget *Widget);
// The widget bound to Wnd; null for a stale handle or one without a widget.
QWidget *GetWindowWidget(HWND Wnd);

// The client area of Wnd: origin 0,0 and the widget's size; an empty
// rectangle for a handle without a widget. False for a stale handle.
bool GetClientRect(HWND Wnd, RECT *Rect);

// Marks Rect of Wnd's client area (null: all of it) for repainting; Erase
// has the background painted first. False for a stale handle.
bool InvalidateRect(HWND Wnd, const RECT *Rect, bool Erase);
