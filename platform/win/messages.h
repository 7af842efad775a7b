// Window handles and window messages.
//
// A window handle is an entry of one process-wide table; every call checks
// the handle there first, so a stale or foreign handle is harmless (calls on
// it fail or do nothing). Handles are never reused within a process.
//
// Each handle belongs to the thread that made it, whose event loop runs its
// window procedure. A message sent from that thread is a direct call; from
// another thread it waits until the owner's event loop has handled it (or
// until the time-out given to SendMessageTimeout). Posted messages are queued
// in order and handled by the owner's event loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

using UINT = uint32_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
struct HWND__;
using HWND = HWND__ *;

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// A window procedure: handles Msg and leaves its answer in Result.
using TWndMethod = std::function<void(TMessage &)>;

enum : UINT {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MOUSEWHEEL = 0x020A,
    WM_MOUSELEAVE = 0x02A3,
    WM_PRINTCLIENT = 0x0318,
    WM_USER = 0x0400,
    WM_APP = 0x8000,
};

enum : UINT { SMTO_NORMAL = 0x0, SMTO_BLOCK = 0x1, SMTO_ABORTIFHUNG = 0x2 };

// Makes a hidden window whose messages go to Proc, owned by the calling
// thread (which must run a Qt event loop for posted messages and timers).
HWND AllocateHWnd(TWndMethod Proc);
// Removes the handle; its queued messages are dropped, its timers stopped.
// A stale handle is ignored.
void DeallocateHWnd(HWND Wnd);
// True while Wnd is a live handle.
bool IsWindow(HWND Wnd);

// The window procedure of Wnd; an empty function for a stale handle.
TWndMethod GetWindowProc(HWND Wnd);
// Replaces the window procedure and returns the previous one (empty for a
// stale handle, which is left alone). Whoever replaces a procedure keeps the
// previous one, passes on what it does not consume and puts it back.
TWndMethod SetWindowProc(HWND Wnd, TWndMethod Proc);

// Queues a message for Wnd; false for a stale handle.
bool PostMessage(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Calls Wnd's procedure (waiting for its thread when needed); 0 for a stale handle.
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// As SendMessage, but gives up after TimeoutMs milliseconds when Wnd belongs
// to another thread. Returns false for a stale handle or a time-out; the
// answer goes to *Result when given.
bool SendMessageTimeout(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT Flags, UINT TimeoutMs, LRESULT *Result);
// The same, also giving up (false) as soon as *Abort is set: it is looked
// at every 20 ms while the call waits for another thread. A null Abort
// never aborts.
bool SendMessageTimeout(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT Flags, UINT TimeoutMs, LRESULT *Result,
                        const std::atomic<bool> *Abort);

// Starts (or restarts) timer IDEvent of Wnd: WM_TIMER with wParam IDEvent
// every Elapse milliseconds. Returns IDEvent, 0 for a stale handle.
UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse);
bool KillTimer(HWND Wnd, UINT_PTR IDEvent);

// Handles the calling thread's queued messages (the class library's
// Application->ProcessMessages).
void ProcessMessages();
