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

// A later start's hand-over of a project: the running instance keeps it
// until it has acted on it. While it is kept, the start is told why it
// waits (the note), and then how it ended (the answer).
enum : LRESULT {
    // Notes: the project is being opened now; or it is opened once the
    // dialog or question the window shows has ended (or the window is
    // closing: should it close, the project is given back to its start).
    HANDOVER_OPENING = 1,
    HANDOVER_AFTER_DIALOG = 2,
    // Answers: opened; its opening was declined at a question the window
    // asked; not opened (the window said why).
    HANDOVER_OPENED = 1,
    HANDOVER_DECLINED = 2,
    HANDOVER_NOT_OPENED = 3,
};
