// Mouse, keyboard and painting constants of window messages: the key flags of
// mouse messages, virtual key codes, the message numbers controls handle
// beyond the basic set, and the helpers that pack and unpack coordinates.
#pragma once

#include "messages.h"

enum : UINT {
    WM_MOVE = 0x0003,
    WM_GETDLGCODE = 0x0087,
    WM_SYSCHAR = 0x0106,
    WM_SYSKEYUP = 0x0105,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_CONTEXTMENU = 0x007B,
    WM_ACTIVATE = 0x0006,
    WM_DRAWITEM = 0x002B,
    WM_NCHITTEST = 0x0084,
    WM_NCLBUTTONDOWN = 0x00A1,
    WM_NCLBUTTONDBLCLK = 0x00A3,
    WM_SYSCOMMAND = 0x0112,
    WM_DEVICECHANGE = 0x0219,
    // Presses a push button as a click does.
    BM_CLICK = 0x00F5,
    // The class library's own messages: a dialog key (wParam: Escape or
    // Return) offered to the controls of a dialog, and a character offered to
    // every control of a form as a possible accelerator; answer non-zero to
    // take it.
    CM_DIALOGKEY = 0xB005,
    CM_DIALOGCHAR = 0xB006,
};

// Low word of WM_ACTIVATE's wParam.
enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// System commands (WM_SYSCOMMAND's wParam).
enum : WPARAM { SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_RESTORE = 0xF120 };

// Answers of WM_NCHITTEST.
enum : int {
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
};

// Key flags in wParam of mouse messages.
enum : WPARAM {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// Virtual key codes; letters and digits are their upper-case ASCII codes.
enum : uint16_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    // The numeric keypad's digits (with Num Lock on) and operators.
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_LCONTROL = 0xA2,
    // The punctuation keys, named by the characters they carry on a US
    // keyboard.
    VK_OEM_1 = 0xBA,       // ; :
    VK_OEM_PLUS = 0xBB,    // = +
    VK_OEM_COMMA = 0xBC,   // , <
    VK_OEM_MINUS = 0xBD,   // - _
    VK_OEM_PERIOD = 0xBE,  // . >
    VK_OEM_2 = 0xBF,       // / ?
    VK_OEM_3 = 0xC0,       // ` ~
    VK_OEM_4 = 0xDB,       // [ {
    VK_OEM_5 = 0xDC,       // \ |
    VK_OEM_6 = 0xDD,       // ] }
    VK_OEM_7 = 0xDE,       // ' "
};

// Answer bits of WM_GETDLGCODE; a push button answers DLGC_BUTTON with
// DLGC_DEFPUSHBUTTON (the default button) or DLGC_UNDEFPUSHBUTTON.
enum : LRESULT {
    DLGC_WANTARROWS = 0x0001,
    DLGC_WANTTAB = 0x0002,
    DLGC_WANTALLKEYS = 0x0004,
    DLGC_DEFPUSHBUTTON = 0x0010,
    DLGC_UNDEFPUSHBUTTON = 0x0020,
    DLGC_WANTCHARS = 0x0080,
    DLGC_BUTTON = 0x2000,
};

// Flags in lParam of WM_PRINTCLIENT.
enum : LPARAM { PRF_CHECKVISIBLE = 0x0001, PRF_CLIENT = 0x0004, PRF_ERASEBKGND = 0x0008, PRF_CHILDREN = 0x0010 };

// lParam of mouse messages: x in the low word, y in the high word, both
// signed 16-bit.
inline LPARAM MakeMouseLParam(int x, int y)
{
    return LPARAM((uint32_t(uint16_t(int16_t(y))) << 16) | uint32_t(uint16_t(int16_t(x))));
}
inline int GET_X_LPARAM(LPARAM l) { return int16_t(uint16_t(uint32_t(l) & 0xFFFF)); }
inline int GET_Y_LPARAM(LPARAM l) { return int16_t(uint16_t((uint32_t(l) >> 16) & 0xFFFF)); }
