// The program's private window messages (their numbers are fixed).
#pragma once

#include "platform/win/messages.h"

enum : UINT {
    WM_INSTANCE_OPEN_FILE = WM_USER + 2,       // 1026: a second start hands a path over
    WM_REDUCE_APPLICATION = WM_USER + 3,       // 1027
    WM_TRANSFER_STARTED = WM_USER + 819,       // 1843
    WM_TRANSFER_NEXT_COMMAND = WM_USER + 820,  // 1844
    WM_TRANSFER_FINISHED = WM_USER + 821,      // 1845
    WM_IMPORT_STARTED = WM_USER + 822,         // 1846
    WM_IMPORT_FINISHED = WM_USER + 823,        // 1847
    WM_TRAY_ICON_NOTIFY = WM_APP + 100,        // 32868
    WM_WATCHDOG_PING = WM_APP + 101,           // 32869
};
