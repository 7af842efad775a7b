// The camera's settings and stream-format dialogs. They stand in for the
// property pages a capture device and its stream configuration offer; the
// Qt backend shows small modal dialogs of our own, tests install a scripted
// backend that records the calls and answers for the person.
#pragma once

#include "cameracontrols.h"
#include "capturegraph.h"
#include "platform/win/messages.h"

#include <vector>

class TCaptureDialogs {
public:
    virtual ~TCaptureDialogs();
    // The camera's settings: one row per control, each change applied to
    // Controls at once. Modal; returns when the person closes it. Parent
    // may be null or stale (the dialog then has no parent); (X, Y) is the
    // dialog's position in Parent's client area.
    virtual void ShowSettings(HWND Parent, int X, int Y, TCameraControls &Controls,
                              const std::vector<TCameraControlInfo> &Pages) = 0;
    // The stream format: the person picks one of Formats (only the usable
    // ones can be picked). Returns its index, or -1 when the dialog was
    // cancelled or nothing was picked.
    virtual int ShowFormat(HWND Parent, int X, int Y, const std::vector<TCaptureFormat> &Formats, int Current) = 0;
};

// The installed backend: the Qt one unless SetCaptureDialogs replaced it.
TCaptureDialogs &CaptureDialogs();
// Installs Dialogs (not owned); null puts the Qt backend back.
void SetCaptureDialogs(TCaptureDialogs *Dialogs);
