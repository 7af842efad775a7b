// The state of a key at this moment, independent of any window's messages:
// the start-up's "left Ctrl held" test, the transfer's modifier keys at a
// click, and the keys a question's close request waits for. The answer
// comes from a replaceable backend, so tests script it; the default reads
// the X server's keymap when there is a display and answers "not held"
// without one.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>

// Virtual key numbers this module knows (the Windows values).
enum : int {
    VKS_SHIFT = 0x10,
    VKS_CONTROL = 0x11,
    VKS_MENU = 0x12,
    VKS_LSHIFT = 0xA0,
    VKS_RSHIFT = 0xA1,
    VKS_LCONTROL = 0xA2,
    VKS_RCONTROL = 0xA3,
    VKS_LMENU = 0xA4,
    VKS_RMENU = 0xA5,
};

// As the Windows call: the high bit is set (the value is negative) while the
// key is held; 0 otherwise, and for keys this module does not know.
int16_t GetAsyncKeyState(int VirtualKey);

// The keys held at this moment by the window system's key codes (on X the
// codes its key events carry as their native scan code), read from the X
// server's keymap whatever window has the keyboard: bit N for code N.
// False, Held untouched, where there is no display to ask. No backend
// stands in for it.
bool HeldKeyCodes(std::bitset<256> &Held);

// A backend answers whether VirtualKey is held now. An empty function puts
// the default backend back.
using TKeyStateBackend = std::function<bool(int VirtualKey)>;
void SetKeyStateBackend(TKeyStateBackend Backend);
