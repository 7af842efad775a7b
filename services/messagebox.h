// The program's message box for translated messages. The box itself is a
// window of the shared dialogs (dialogs/messageboxform.h), installed at
// start-up; everything reaches it through ShowMessageBox, whose backend can
// be replaced (tests script the answers). The flags and results are the
// system's (platform/win/msgbox.h), as is the plain box of a few untranslated
// texts.
#pragma once

#include "../platform/vcl/classes.h"
#include "../platform/win/msgbox.h"

#include <functional>

// Shows Text with the caption CaptionKey (translated in "MessageBoxForm")
// and returns the identifier of the pressed button. A null Owner stands for
// the main form.
int ShowMessageBox(TComponent *Owner, const WideString &Text, const WideString &CaptionKey, int Flags);

// Replaces the box. Without one, ShowMessageBox writes the text to standard
// error and answers with the default button of Flags.
using TMessageBoxBackend = std::function<int(TComponent *Owner, const WideString &Text, const WideString &CaptionKey, int Flags)>;
void SetMessageBoxBackend(TMessageBoxBackend backend);

// Takes back the box that a ShowMessageBox call for Owner still shows (the
// innermost such call): the box goes at once and that call returns Result.
// For a question whose answer no longer means anything. False when no such
// box is shown.
bool EndMessageBox(TComponent *Owner, int Result);
// Replaces how EndMessageBox finds and ends the box (installed with the box).
using TMessageBoxEnder = std::function<bool(TComponent *Owner, int Result)>;
void SetMessageBoxEnder(TMessageBoxEnder ender);
