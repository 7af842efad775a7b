/*
 * Starts a private Xvfb and learns its display number through a pipe, counts the client places the
 * server still has by opening xcb connections, and drives its keyboard and mouse through XTest.
 * The X functions are looked up with dlopen and dlsym at run time, so only opaque pointers and
 * function pointers are kept. RunOnPrivateX ties these together: it starts a server, runs one test
 * of this program in a child on its display, and checks that the child ended, passed and really
 * ran.
 */
#include "privatex.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

PrivateXServer::PrivateXServer(const std::vector<std::string> &ServerArgs)
{
    int fds[2];
    // The pipe is close-on-exec so that no other child keeps it. The hook given to ChildProcess
    // clears that flag on the write end, so Xvfb keeps it across exec for -displayfd; the hook
    // yields 125 when fcntl fails.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const int writeEnd = fds[1];
    // The server writes its display number there once it takes clients.
    std::vector<std::string> args{"-displayfd", std::to_string(writeEnd), "-maxclients", std::to_string(kMaxClients),
                                  "-nolisten", "tcp", "-screen", "0", "640x480x24"};
    args.insert(args.end(), ServerArgs.begin(), ServerArgs.end());
    m_server = std::make_unique<ChildProcess>("/usr/bin/Xvfb", args, ChildProcess::TEnvironment{},
                                              m_log.file("xvfb.log"), std::string(),
                                              [writeEnd] { return fcntl(writeEnd, F_SETFD, 0) == 0 ? 0 : 125; });
    // The parent drops its write end so that read returns 0 once the server has closed its own
    // copy. Without this, a server that exits without writing would leave the loop waiting for the
    // poll limit.
    close(writeEnd);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // Reads one byte at a time until a newline, end of file, an error or 20 s without data. For
    // example "99\n" gives ":99"; with nothing read, m_display stays empty, which Display()
    // reports as no server.
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.empty())
        m_display = ":" + number;
}

PrivateXServer::~PrivateXServer()
{
    if (m_server && m_server->Running()) {
        // SIGTERM, then a wait of up to 10 s for the server to exit.
        kill(m_server->Pid(), SIGTERM);
        m_server->WaitFor(10000);
    }
}

int PrivateXServer::FreePlaces() const
{
    void *xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    // -1 when the library or any of the three symbols is missing, so a caller can tell "unknown"
    // from a count.
    if (!xcb)
        return -1;
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    if (!connect || !hasError || !disconnect)
        return -1;
    std::vector<void *> open;
    // Far more than any server takes by default.
    for (int i = 0; i < 4096; ++i) {
        // xcb_connect returns a connection object even when refused, so the refusal is read with
        // xcb_connection_has_error, and the refused object is still disconnected.
        void *c = connect(m_display.c_str(), nullptr);
        const bool refused = hasError(c) != 0;
        if (refused) {
            disconnect(c);
            break;
        }
        open.push_back(c);
    }
    // The count is taken before every accepted connection is closed again: with 58 accepted and
    // the 59th refused, the result is 58.
    for (void *c : open)
        disconnect(c);
    return int(open.size());
}

XTestInput::XTestInput(const std::string &Display)
{
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) {
        // m_display stays null, so every input method returns false and Why() gives the reason.
        m_why = dlerror();
        return;
    }
    void *xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xtst) {
        m_why = std::string(dlerror()) + " (package libxtst6, which scripts/install-deps installs)";
        return;
    }
    auto open = reinterpret_cast<void *(*)(const char *)>(dlsym(x11, "XOpenDisplay"));
    m_close = reinterpret_cast<int (*)(void *)>(dlsym(x11, "XCloseDisplay"));
    m_keycode = reinterpret_cast<unsigned char (*)(void *, unsigned long)>(dlsym(x11, "XKeysymToKeycode"));
    m_sync = reinterpret_cast<int (*)(void *, int)>(dlsym(x11, "XSync"));
    m_fakeKey = reinterpret_cast<int (*)(void *, unsigned int, int, unsigned long)>(dlsym(xtst, "XTestFakeKeyEvent"));
    m_fakeButton =
        reinterpret_cast<int (*)(void *, unsigned int, int, unsigned long)>(dlsym(xtst, "XTestFakeButtonEvent"));
    m_fakeMotion =
        reinterpret_cast<int (*)(void *, int, int, int, unsigned long)>(dlsym(xtst, "XTestFakeMotionEvent"));
    m_internAtom = reinterpret_cast<unsigned long (*)(void *, const char *, int)>(dlsym(x11, "XInternAtom"));
    m_sendEvent = reinterpret_cast<int (*)(void *, unsigned long, int, long, void *)>(dlsym(x11, "XSendEvent"));
    m_setFocus = reinterpret_cast<int (*)(void *, unsigned long, int, unsigned long)>(dlsym(x11, "XSetInputFocus"));
    // The optional atom, send and focus functions are checked in their own methods; any missing
    // core symbol leaves the display unopened.
    if (open && m_close && m_keycode && m_sync && m_fakeKey && m_fakeButton && m_fakeMotion)
        m_display = open(Display.c_str());
    if (!m_display)
        m_why = "cannot open the display " + Display;
}

XTestInput::~XTestInput()
{
    if (m_display)
        m_close(m_display);
}

bool XTestInput::Sync(bool Sent)
{
    // XSync without discarding waits until the server has handled every request sent, which is why
    // a true result means the server has made the event.
    m_sync(m_display, 0);
    return Sent;
}

bool XTestInput::Key(unsigned long Keysym, bool Down, unsigned long DelayMs)
{
    if (!m_display)
        return false;
    // A keysym with no keycode in the server's map gives 0 and nothing is sent.
    const unsigned char code = m_keycode(m_display, Keysym);
    return Sync(code != 0 && m_fakeKey(m_display, code, Down ? 1 : 0, DelayMs) != 0);
}

bool XTestInput::MoveTo(int X, int Y)
{
    // Screen -1 makes XTest use the screen the pointer is on.
    return m_display && Sync(m_fakeMotion(m_display, -1, X, Y, 0) != 0);
}

bool XTestInput::Button(unsigned Button, bool Down, unsigned long DelayMs)
{
    return m_display && Sync(m_fakeButton(m_display, Button, Down ? 1 : 0, DelayMs) != 0);
}

bool XTestInput::CloseRequest(unsigned long Window)
{
    if (!m_display || !m_internAtom || !m_sendEvent)
        return false;
    // Xlib's XClientMessageEvent, inside the XEvent union of 24 longs.
    union {
        struct {
            int type;
            unsigned long serial;
            int send_event;
            void *display;
            unsigned long window;
            unsigned long message_type;
            int format;
            long l[5];
        } message;
        // The padding makes the object as large as an XEvent, since XSendEvent reads a full one;
        // event{} zeroes every field not set below.
        long pad[24];
    } event{};
    constexpr int ClientMessage = 33, CurrentTime = 0;
    event.message.type = ClientMessage;
    event.message.window = Window;
    event.message.message_type = m_internAtom(m_display, "WM_PROTOCOLS", 0);
    event.message.format = 32;
    event.message.l[0] = long(m_internAtom(m_display, "WM_DELETE_WINDOW", 0));
    event.message.l[1] = CurrentTime;
    // With propagate off and an event mask of 0, X delivers the event to the client that created
    // Window.
    return Sync(m_sendEvent(m_display, Window, 0, 0, &event) != 0);
}

bool XTestInput::Focus(unsigned long Window)
{
    if (!m_display || !m_setFocus)
        return false;
    // RevertToNone, CurrentTime.
    return Sync(m_setFocus(m_display, Window, 0, 0) != 0);
}

void RunOnPrivateX(const std::string &Name, const std::vector<std::string> &ServerArgs,
                   const ChildProcess::TEnvironment &Env, int LimitMs)
{
    PrivateXServer x(ServerArgs);
    // ASSERT leaves the function at once when no server started, printing the Xvfb log.
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    TempDir dir;
    ChildProcess::TEnvironment env = Env;
    env.emplace_back("DISPLAY", x.Display());
    env.emplace_back("QT_QPA_PLATFORM", "xcb");
    ChildTest child(Name, env, dir.file("child.out"));
    const bool ended = child.WaitFor(LimitMs);
    // A child still running is killed here, before the server is ended.
    if (!ended)
        child.Kill();
    EXPECT_TRUE(ended) << "still running after " << LimitMs << " ms:\n" << child.Output();
    EXPECT_TRUE(child.Succeeded()) << child.Output();
    // The child's test must have run, not been filtered away.
    EXPECT_NE(child.Output().find("[  PASSED  ] 1 test"), std::string::npos) << child.Output();
}
