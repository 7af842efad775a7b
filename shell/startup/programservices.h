// The shell services the program runs with, installed once before its main
// window is built: the message box and the progress box of the shared
// dialogs (dialogs/), the Qt choosers, input box and plain message boxes,
// and the repaint of windows while a project loads without a message loop.
// Tests of the model keep their recording doubles instead.
#pragma once

// Name of the environment variable that, when it names a file, replaces the
// message box by a log: each message is appended to that file as one line
// "[CaptionKey] Text" (a plain box: "[Caption] Text") and answered with the
// default button of its flags, and no box is shown. For running the program unattended (tests, scripts).
extern const char *const MessageLogVariable;

void InstallProgramServices();
// Puts back the services' defaults (standard error, no progress window, no
// repaint, choosers and input boxes cancelled).
void RemoveProgramServices();
