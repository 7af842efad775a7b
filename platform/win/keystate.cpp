// Key states from the X server. Xlib is loaded when first needed, so the
// program neither links it nor needs it without a display; any failure on
// the way means "not held".
#include "keystate.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace {

// The few Xlib entry points used, with their C signatures.
struct Display;
using XOpenDisplayFn = Display *(*)(const char *);
using XKeysymToKeycodeFn = unsigned char (*)(Display *, unsigned long);
using XQueryKeymapFn = int (*)(Display *, char[32]);

struct X11Keyboard {
    Display *display = nullptr;
    XKeysymToKeycodeFn keysymToKeycode = nullptr;
    XQueryKeymapFn queryKeymap = nullptr;
};

X11Keyboard *x11Keyboard()
{
    static X11Keyboard keyboard;
    static std::once_flag once;
    std::call_once(once, [] {
        const char *display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        void *lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        auto open = reinterpret_cast<XOpenDisplayFn>(dlsym(lib, "XOpenDisplay"));
        keyboard.keysymToKeycode = reinterpret_cast<XKeysymToKeycodeFn>(dlsym(lib, "XKeysymToKeycode"));
        keyboard.queryKeymap = reinterpret_cast<XQueryKeymapFn>(dlsym(lib, "XQueryKeymap"));
        if (!open || !keyboard.keysymToKeycode || !keyboard.queryKeymap)
            return;
        // A connection of our own, kept for the life of the process.
        keyboard.display = open(nullptr);
    });
    return keyboard.display ? &keyboard : nullptr;
}

bool x11KeysymHeld(unsigned long keysym)
{
    X11Keyboard *k = x11Keyboard();
    if (!k)
        return false;
    unsigned char code = k->keysymToKeycode(k->display, keysym);
    if (code == 0)
        return false;
    char keys[32] = {};
    k->queryKeymap(k->display, keys);
    return (static_cast<unsigned char>(keys[code / 8]) >> (code % 8)) & 1;
}

bool x11Held(int vk)
{
    // X keysyms of the modifier keys.
    constexpr unsigned long ShiftL = 0xffe1, ShiftR = 0xffe2, ControlL = 0xffe3, ControlR = 0xffe4,
                            AltL = 0xffe9, AltR = 0xffea;
    switch (vk) {
    case VKS_LSHIFT: return x11KeysymHeld(ShiftL);
    case VKS_RSHIFT: return x11KeysymHeld(ShiftR);
    case VKS_SHIFT: return x11KeysymHeld(ShiftL) || x11KeysymHeld(ShiftR);
    case VKS_LCONTROL: return x11KeysymHeld(ControlL);
    case VKS_RCONTROL: return x11KeysymHeld(ControlR);
    case VKS_CONTROL: return x11KeysymHeld(ControlL) || x11KeysymHeld(ControlR);
    case VKS_LMENU: return x11KeysymHeld(AltL);
    case VKS_RMENU: return x11KeysymHeld(AltR);
    case VKS_MENU: return x11KeysymHeld(AltL) || x11KeysymHeld(AltR);
    default: return false;
    }
}

std::mutex s_mutex;
TKeyStateBackend s_backend;

} // namespace

int16_t GetAsyncKeyState(int VirtualKey)
{
    TKeyStateBackend backend;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        backend = s_backend;
    }
    bool held = backend ? backend(VirtualKey) : x11Held(VirtualKey);
    return held ? int16_t(0x8000) : int16_t(0);
}

void SetKeyStateBackend(TKeyStateBackend Backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_backend = std::move(Backend);
}
