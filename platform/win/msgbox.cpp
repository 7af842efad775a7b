/*
 * Shows the plain message box through a backend kept in one mutex-guarded global, and works out
 * the button set, the default answer and the Escape answer from the low bits of the MB_ flags.
 * MessageBoxA, MessageBoxW and ShowPlainMessageBox all end in ShowPlain. Without a backend, the
 * caption and text go to standard error and the default button answers.
 */
#include "msgbox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex s_mutex;
TPlainMessageBoxBackend s_backend;
} // namespace

int MessageBoxButtons(int Flags, int Buttons[3])
{
    auto set = [&](std::initializer_list<int> ids) {
        int n = 0;
        for (int id : ids)
            Buttons[n++] = id;
        return n;
    };
    // Only the low nibble picks the set, so picture, default-button and modality bits do not
    // disturb it; values 6 to 15 fall to OK alone.
    switch (Flags & 0x0F) {
    case MB_OKCANCEL: return set({IDOK, IDCANCEL});
    case MB_ABORTRETRYIGNORE: return set({IDABORT, IDRETRY, IDIGNORE});
    case MB_YESNOCANCEL: return set({IDYES, IDNO, IDCANCEL});
    case MB_YESNO: return set({IDYES, IDNO});
    case MB_RETRYCANCEL: return set({IDRETRY, IDCANCEL});
    default: return set({IDOK});
    }
}

int DefaultMessageBoxResult(int Flags)
{
    int buttons[3];
    const int count = MessageBoxButtons(Flags, buttons);
    // MB_DEFBUTTON3 (0x200) gives index 2; with MB_YESNO there are only two buttons, so IDYES, the
    // first, answers.
    const int index = (Flags >> 8) & 0x0F;  // MB_DEFBUTTON1..3 -> 0..2
    return index < count ? buttons[index] : buttons[0];
}

int EscapeMessageBoxResult(int Flags)
{
    int buttons[3];
    const int count = MessageBoxButtons(Flags, buttons);
    // The outer loop sets the preference: YesNoCancel holds both No and Cancel and answers
    // IDCANCEL.
    for (int wanted : {IDCANCEL, IDNO, IDABORT})
        for (int i = 0; i < count; ++i)
            if (buttons[i] == wanted)
                return wanted;
    return buttons[0];
}

TPlainMessageBoxBackend SetPlainMessageBoxBackend(TPlainMessageBoxBackend Backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // After the swap, Backend holds the old backend, which goes back to the caller.
    std::swap(s_backend, Backend);
    return Backend;
}

namespace {
int ShowPlain(const TPlainMessageBox &Box)
{
    TPlainMessageBoxBackend backend;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        // Copied under the lock and called outside it, so a backend showing a modal box does not
        // hold the mutex while it waits.
        backend = s_backend;
    }
    if (backend)
        return backend(Box);
    std::fprintf(stderr, "[%s] %s\n", Box.Caption.ToUtf8().c_str(), Box.Text.ToUtf8().c_str());
    return DefaultMessageBoxResult(Box.Flags);
}
} // namespace

int MessageBoxW(HWND Owner, const WideString &Text, const WideString &Caption, int Flags)
{
    TPlainMessageBox box;
    // A stale handle becomes no owner, so backends see only null or a live window.
    box.Owner = IsWindow(Owner) ? Owner : nullptr;
    box.Text = Text;
    box.Caption = Caption;
    box.Flags = Flags;
    return ShowPlain(box);
}

int MessageBoxA(HWND Owner, const char *Text, const char *Caption, int Flags)
{
    // Null texts become empty strings before conversion.
    return MessageBoxW(Owner, WideString::FromUtf8(Text ? Text : ""), WideString::FromUtf8(Caption ? Caption : ""), Flags);
}

int ShowPlainMessageBox(const TPlainMessageBox &Box)
{
    return ShowPlain(Box);
}
