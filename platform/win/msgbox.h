// The system's plain message box: a fixed text and caption, the button set
// and picture of its MB_ flags, shown above the program's windows. It is
// the box of a few untranslated English texts (a hung program, a failed
// worker thread); the program's own translated box lives in the shell
// (services/messagebox.h) and shares the flags and results defined here.
//
// The box is behind a replaceable backend. Without one installed, the text
// goes to standard error and the default button of the flags answers, so
// that nothing waits for a person (tests, tools). The program installs the
// Qt box (platform/vcl/dialogs.h, InstallQtDialogs).
#pragma once

#include "platform/vcl/ustring.h"
#include "platform/win/messages.h"

#include <functional>

// Button sets, pictures, default buttons and modality, with their Windows
// values.
enum : int {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_ABORTRETRYIGNORE = 0x02,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONERROR = 0x10,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000,
    // This program's own, beside the system's: a question whose answer
    // cannot be undone (it deletes, drops unsaved work, downloads or starts
    // a program, formats a card). Its box takes no answer, neither a key nor
    // a click, in its first moments (platform/vcl/questionkeys.h), and its
    // buttons show that they wait.
    MB_HOLDANSWER = 0x1000000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The identifier of the default button of a button set (MB_DEFBUTTON2/3
// pick the second or third button; a set without such a button keeps its
// first).
int DefaultMessageBoxResult(int Flags);

// The answer of a box closed without a button (Escape, its close box), as
// the program's own message box answers Escape: Cancel where the set has
// one, No beside Yes, Abort beside Retry and Ignore, else OK - never the
// default button of a question.
int EscapeMessageBoxResult(int Flags);

// The buttons of a set, in the order they are shown (IDOK for an unknown set).
int MessageBoxButtons(int Flags, int Buttons[3]);

// What a plain box shows. Owner is the window the box belongs to (null or a
// stale handle: no owner); ClassLibrary tells the class library's
// ShowMessage box (caption: the application's title) from the system's.
struct TPlainMessageBox {
    HWND Owner = nullptr;
    WideString Text;
    WideString Caption;
    int Flags = MB_OK;
    bool ClassLibrary = false;
};

// Shows Box and returns the identifier of the pressed button; closing the
// box without a button (Escape, its close box) answers as
// EscapeMessageBoxResult says.
using TPlainMessageBoxBackend = std::function<int(const TPlainMessageBox &Box)>;
// Replaces the backend (empty: back to standard error). Returns the previous.
TPlainMessageBoxBackend SetPlainMessageBoxBackend(TPlainMessageBoxBackend Backend);

// Shows Box through the backend (the plain boxes below and the class
// library's ShowMessage come here).
int ShowPlainMessageBox(const TPlainMessageBox &Box);

// The system's message box (MessageBoxW and, with UTF-8 text, MessageBoxA):
// Text and Caption as given, never translated.
int MessageBoxW(HWND Owner, const WideString &Text, const WideString &Caption, int Flags);
int MessageBoxA(HWND Owner, const char *Text, const char *Caption, int Flags);
