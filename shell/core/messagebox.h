// The program's message box for translated messages. The box itself is a
// window of the shell; everything reaches it through ShowMessageBox, whose
// backend can be replaced (tests script the answers).
#pragma once

#include "../../platform/vcl/classes.h"

#include <functional>

// Button sets, pictures and results, with their Windows values.
enum : int {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_ABORTRETRYIGNORE = 0x02,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_SYSTEMMODAL = 0x1000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Shows Text with the caption CaptionKey (translated in "MessageBoxForm")
// and returns the identifier of the pressed button. A null Owner stands for
// the main form.
int ShowMessageBox(TComponent *Owner, const WideString &Text, const WideString &CaptionKey, int Flags);

// Replaces the box. Without one, ShowMessageBox writes the text to standard
// error and answers with the default button of Flags.
using TMessageBoxBackend = std::function<int(TComponent *Owner, const WideString &Text, const WideString &CaptionKey, int Flags)>;
void SetMessageBoxBackend(TMessageBoxBackend backend);

// The identifier of the default button of a button set.
int DefaultMessageBoxResult(int Flags);
