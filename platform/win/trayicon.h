// The notification-area icon ("tray") of a window, as the shell's
// notify-icon call has it: one icon per window and identifier, added,
// modified and deleted by message; mouse actions on it arrive at the window
// as its callback message (wParam the identifier, lParam the mouse message:
// WM_LBUTTONDOWN for a left click, WM_RBUTTONUP for a right click,
// NIN_BALLOONUSERCLICK for a click on the balloon). The icon shows no menu
// of its own. The default backend is QSystemTrayIcon, which refuses without
// a tray host (headless desktops); tests install a recording backend.
#pragma once

#include "messages.h"
#include "platform/vcl/ustring.h"

#include <functional>

class TBitmap;

enum : UINT { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };
enum : UINT { NIF_MESSAGE = 0x01, NIF_ICON = 0x02, NIF_TIP = 0x04, NIF_INFO = 0x10 };
enum : UINT { NIIF_NONE = 0, NIIF_INFO = 1, NIIF_WARNING = 2, NIIF_ERROR = 3 };
enum : LPARAM { NIN_BALLOONUSERCLICK = 0x0405 };

struct TNotifyIconData {
    HWND Wnd = nullptr;
    UINT ID = 0;
    UINT Flags = 0;
    UINT CallbackMessage = 0;
    const TBitmap *Icon = nullptr;  // read during the call only
    WideString Tip;
    WideString Info;       // balloon text
    WideString InfoTitle;  // balloon title
    UINT InfoFlags = NIIF_NONE;
    UINT Timeout = 0;      // balloon time-out in milliseconds
};

// Adds, modifies or deletes the icon of Data.Wnd and Data.ID; true when the
// desktop took it. Modifying or deleting an icon that does not exist, or
// any call for a stale window handle, gives false.
bool Shell_NotifyIcon(UINT Message, const TNotifyIconData &Data);

// Replaces the backend (empty: Qt's). The backend is called with the
// handle already checked.
using TNotifyIconBackend = std::function<bool(UINT Message, const TNotifyIconData &Data)>;
void SetNotifyIconBackend(TNotifyIconBackend Backend);
