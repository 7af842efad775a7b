// Key states from the X server. Xlib is loaded when first needed, so the
// program neither links it nor needs it without a display; any failure on
// the way means "not held". Each question opens its own short connection.
#include "keystate.h"

#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <initializer_list>
#include <mutex>

namespace {

// The few Xlib entry points used, with their C signatures.
struct Display;
using XOpenDisplayFn = Display *(*)(const char *);
using XCloseDisplayFn = int (*)(Display *);
using XKeysymToKeycodeFn = unsigned char (*)(Display *, unsigned long);
using XQueryKeymapFn = int (*)(Display *, char[32]);

struct X11Library {
    XOpenDisplayFn openDisplay = nullptr;
    XCloseDisplayFn closeDisplay = nullptr;
    XKeysymToKeycodeFn keysymToKeycode = nullptr;
    XQueryKeymapFn queryKeymap = nullptr;
};

const X11Library *x11Library()
{
    static X11Library library;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void *lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        library.openDisplay = reinterpret_cast<XOpenDisplayFn>(dlsym(lib, "XOpenDisplay"));
        library.closeDisplay = reinterpret_cast<XCloseDisplayFn>(dlsym(lib, "XCloseDisplay"));
        library.keysymToKeycode = reinterpret_cast<XKeysymToKeycodeFn>(dlsym(lib, "XKeysymToKeycode"));
        library.queryKeymap = reinterpret_cast<XQueryKeymapFn>(dlsym(lib, "XQueryKeymap"));
        loaded = library.openDisplay && library.closeDisplay && library.keysymToKeycode && library.queryKeymap;
    });
    return loaded ? &library : nullptr;
}

// Asks the X server's keymap: Ask gets the display and the keymap (bit N
// of the 32 bytes: key code N is down). The display is connected to for the
// question only: a process that only asks once, such as a later start that
// then waits for the running program, takes none of the display's client
// places while it waits. False when there is no display to ask.
bool x11Keymap(const std::function<void(Display *, const X11Library &, const char *)> &Ask)
{
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    const X11Library *x = x11Library();
    if (!x)
        return false;
    Display *display = x->openDisplay(nullptr);
    if (!display)
        return false;
    char keys[32] = {};
    x->queryKeymap(display, keys);
    Ask(display, *x, keys);
    x->closeDisplay(display);
    return true;
}

bool keyIn(const char *Keys, unsigned Code)
{
    return (static_cast<unsigned char>(Keys[Code / 8]) >> (Code % 8)) & 1;
}

// Whether any of Keysyms is held.
bool x11AnyHeld(std::initializer_list<unsigned long> Keysyms)
{
    bool held = false;
    x11Keymap([&](Display *display, const X11Library &x, const char *keys) {
        for (unsigned long keysym : Keysyms) {
            const unsigned char code = x.keysymToKeycode(display, keysym);
            if (code != 0 && keyIn(keys, code))
                held = true;
        }
    });
    return held;
}

bool x11Held(int vk)
{
    // X keysyms of the modifier keys.
    constexpr unsigned long ShiftL = 0xffe1, ShiftR = 0xffe2, ControlL = 0xffe3, ControlR = 0xffe4,
                            AltL = 0xffe9, AltR = 0xffea;
    switch (vk) {
    case VKS_LSHIFT: return x11AnyHeld({ShiftL});
    case VKS_RSHIFT: return x11AnyHeld({ShiftR});
    case VKS_SHIFT: return x11AnyHeld({ShiftL, ShiftR});
    case VKS_LCONTROL: return x11AnyHeld({ControlL});
    case VKS_RCONTROL: return x11AnyHeld({ControlR});
    case VKS_CONTROL: return x11AnyHeld({ControlL, ControlR});
    case VKS_LMENU: return x11AnyHeld({AltL});
    case VKS_RMENU: return x11AnyHeld({AltR});
    case VKS_MENU: return x11AnyHeld({AltL, AltR});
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

bool HeldKeyCodes(std::bitset<256> &Held)
{
    return x11Keymap([&](Display *, const X11Library &, const char *keys) {
        Held.reset();
        for (unsigned code = 0; code < 256; ++code)
            Held[code] = keyIn(keys, code);
    });
}

void SetKeyStateBackend(TKeyStateBackend Backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_backend = std::move(Backend);
}
