// The system's alert sounds (MessageBeep): the caller names the kind of
// alert by a message-box icon flag (MB_ICONHAND for an error, MB_OK for the
// default sound...; platform/win/msgbox.h) or 0xFFFFFFFF for the simple
// beep. The sound is made by a replaceable backend: the default one rings
// the desktop's bell through Qt; tests install a recording one.
#pragma once

#include "messages.h"

#include <functional>

// Sounds the alert of kind Type; true when a backend took it.
bool MessageBeep(UINT Type);

// The backend: it gets the kind of each alert. An empty function puts the
// default one back; returns the previous backend (empty for the default).
using TBeepBackend = std::function<void(UINT Type)>;
TBeepBackend SetBeepBackend(TBeepBackend Backend);
