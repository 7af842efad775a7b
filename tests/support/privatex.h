// A real X server for the tests that need one (the window system's own key
// repeat, its clicks), and a person's keyboard and mouse on it through the
// XTest extension. The server is a private Xvfb of the test's own, ended
// with the test. The X libraries are opened at run time, so no test program
// needs their headers.
#pragma once

#include "childtest.h"
#include "tempdir.h"

#include <memory>
#include <string>
#include <vector>

// A private X server of its own display number, ended with the test.
class PrivateXServer {
public:
    // The clients it takes; one of these places is its own.
    static constexpr int kMaxClients = 64;
    static constexpr int kPlaces = kMaxClients - 1;

    // ServerArgs are added to its command line (e.g. "-ardelay", "150": the
    // key repeat's delay; the repeat is on by default).
    explicit PrivateXServer(const std::vector<std::string> &ServerArgs = {});
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // ":N", empty when the server did not start.
    const std::string &Display() const { return m_display; }
    std::string Log() const { return TempDir::read(m_log.file("xvfb.log")); }

    // How many more clients the server takes now: connections are opened
    // until it refuses one, then all of them are closed (the server frees
    // their places soon after, not at once).
    int FreePlaces() const;

private:
    TempDir m_log;
    std::unique_ptr<ChildProcess> m_server;
    std::string m_display;
};

// A keyboard and a mouse of the test on a display, used as a person uses
// them. The server lets go of its keys and buttons when it goes.
class XTestInput {
public:
    explicit XTestInput(const std::string &Display);
    ~XTestInput();
    XTestInput(const XTestInput &) = delete;
    XTestInput &operator=(const XTestInput &) = delete;

    // Presses or lets go of the key of Keysym (0xff0d Return, 0x20 space,
    // 0xff1b Escape, 0xffe3 the left Ctrl). The server makes the event
    // DelayMs after it has the request, which gives the event a later time
    // stamp than the one before it. Done by the server when this returns
    // true.
    bool Key(unsigned long Keysym, bool Down, unsigned long DelayMs = 0);
    // Moves the pointer to (X, Y) of the screen.
    bool MoveTo(int X, int Y);
    // Presses or lets go of mouse button Button (1 the left one).
    bool Button(unsigned Button, bool Down, unsigned long DelayMs = 0);
    // Asks the top-level window Window (its X id) to close, as a window
    // manager does for Alt+F4 or the close box: the client message
    // WM_PROTOCOLS with WM_DELETE_WINDOW. Done by the server when this
    // returns true.
    bool CloseRequest(unsigned long Window);
    // Gives the keyboard to the window Window (its X id), or with 0 to no
    // window at all, as when another program's window has it: the keys
    // pressed and let go of meanwhile reach no window of the program.
    bool Focus(unsigned long Window);
    // Why no key can be pressed ("" when keys can be).
    const std::string &Why() const { return m_why; }

private:
    bool Sync(bool Sent);
    std::string m_why;
    void *m_display = nullptr;
    int (*m_close)(void *) = nullptr;
    unsigned char (*m_keycode)(void *, unsigned long) = nullptr;
    int (*m_sync)(void *, int) = nullptr;
    int (*m_fakeKey)(void *, unsigned int, int, unsigned long) = nullptr;
    int (*m_fakeButton)(void *, unsigned int, int, unsigned long) = nullptr;
    int (*m_fakeMotion)(void *, int, int, int, unsigned long) = nullptr;
    unsigned long (*m_internAtom)(void *, const char *, int) = nullptr;
    int (*m_sendEvent)(void *, unsigned long, int, long, void *) = nullptr;
    int (*m_setFocus)(void *, unsigned long, int, unsigned long) = nullptr;
};

// Runs the test Name of this program (a disabled one, see ChildTest) in a
// child process whose Qt windows are on a private X server started with
// ServerArgs, the environment Env added. The child gets the display in
// DISPLAY (and the xcb platform); its test drives the display with
// XTestInput. Adds a failure to the running test unless the child passed
// within LimitMs (a child still running then is killed).
void RunOnPrivateX(const std::string &Name, const std::vector<std::string> &ServerArgs,
                   const ChildProcess::TEnvironment &Env = {}, int LimitMs = 120000);
