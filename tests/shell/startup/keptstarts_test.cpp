// Real starts that the running program keeps waiting: what they hold while
// they wait, and what becomes of their projects when the program that keeps
// them dies.
#include "platform/instance/instancechannel.h"
#include "platform/registry/registry.h"
#include "platform/win/keystate.h"
#include "services/mainmessages.h"
#include "services/persistentparameters.h"
#include "shell/startup/winmain.h"
#include "tests/shell/startup/startedprogram.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a start says while the running program shows a dialog and keeps
// its project until it has ended.
const char *const kWaitsForADialog = "shows a dialog; waiting";
// ... and while the running program is still starting.
const char *const kWaitsForTheStart = "still starting; waiting";

// The stored preferences of the programs a test starts: a run before this
// one has asked for the language already.
void NotTheFirstLaunch()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    registry::SetFolder(std::string(config) + "/calyra-registry");
    {
        TPersistentParameters p(nullptr, "Calyra Manager 5.0\\Main Application");
        p.Load();
        p.FirstLaunch = false;
        p.Save();
    }
    registry::SetFolder(std::string());
}

// A private X server of its own display number, ended with the test.
class PrivateXServer {
public:
    // The clients it takes; one of these places is its own.
    static constexpr int kMaxClients = 64;
    static constexpr int kPlaces = kMaxClients - 1;

    PrivateXServer()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        const int writeEnd = fds[1];
        // The server writes its display number there once it takes clients.
        m_server = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb",
            std::vector<std::string>{"-displayfd", std::to_string(writeEnd), "-maxclients", std::to_string(kMaxClients),
                                     "-nolisten", "tcp", "-screen", "0", "640x480x24"},
            ChildProcess::TEnvironment{}, m_log.file("xvfb.log"), std::string(),
            [writeEnd] { return fcntl(writeEnd, F_SETFD, 0) == 0 ? 0 : 125; });
        close(writeEnd);
        std::string number;
        pollfd p {fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~PrivateXServer()
    {
        if (m_server && m_server->Running()) {
            kill(m_server->Pid(), SIGTERM);
            m_server->WaitFor(10000);
        }
    }
    // ":N", empty when the server did not start.
    const std::string &Display() const { return m_display; }
    std::string Log() const { return TempDir::read(m_log.file("xvfb.log")); }

    // How many more clients the server takes now: connections are opened
    // until it refuses one, then all of them are closed (the server frees
    // their places soon after, not at once).
    int FreePlaces() const
    {
        void *xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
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
            void *c = connect(m_display.c_str(), nullptr);
            const bool refused = hasError(c) != 0;
            if (refused) {
                disconnect(c);
                break;
            }
            open.push_back(c);
        }
        for (void *c : open)
            disconnect(c);
        return int(open.size());
    }

private:
    TempDir m_log;
    std::unique_ptr<ChildProcess> m_server;
    std::string m_display;
};

// A keyboard of the test on Display, pressing keys as a person does. The
// server lets go of its keys when it goes.
class FakeKeyboard {
public:
    explicit FakeKeyboard(const std::string &Display)
    {
        void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11) {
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
        m_fake = reinterpret_cast<int (*)(void *, unsigned int, int, unsigned long)>(dlsym(xtst, "XTestFakeKeyEvent"));
        if (open && m_close && m_keycode && m_sync && m_fake)
            m_display = open(Display.c_str());
        if (!m_display)
            m_why = "cannot open the display " + Display;
    }
    ~FakeKeyboard()
    {
        if (m_display)
            m_close(m_display);
    }
    // Presses or lets go of the key of Keysym; done by the server when this
    // returns true.
    bool Key(unsigned long Keysym, bool Down)
    {
        if (!m_display)
            return false;
        const unsigned char code = m_keycode(m_display, Keysym);
        const bool sent = code != 0 && m_fake(m_display, code, Down ? 1 : 0, 0) != 0;
        m_sync(m_display, 0);
        return sent;
    }
    // Why no key can be pressed ("" when keys can be).
    const std::string &Why() const { return m_why; }

private:
    std::string m_why;
    void *m_display = nullptr;
    int (*m_close)(void *) = nullptr;
    unsigned char (*m_keycode)(void *, unsigned long) = nullptr;
    int (*m_sync)(void *, int) = nullptr;
    int (*m_fake)(void *, unsigned int, int, unsigned long) = nullptr;
};

} // namespace

// The left Ctrl key is read from the display (a start holding it runs beside
// the running program), and each reading lets the display go again.
TEST(KeptStarts, TheLeftCtrlKeyIsReadFromTheDisplayWhichIsLetGoAgain)
{
    PrivateXServer x;
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    ScopedEnv display("DISPLAY", x.Display());
    constexpr unsigned long ControlL = 0xffe3;
    {
        FakeKeyboard keyboard(x.Display());
        ASSERT_TRUE(keyboard.Key(ControlL, true)) << keyboard.Why();
        EXPECT_LT(GetAsyncKeyState(VKS_LCONTROL), 0);
        EXPECT_LT(GetAsyncKeyState(VKS_CONTROL), 0);
        EXPECT_EQ(GetAsyncKeyState(VKS_RCONTROL), 0);
        EXPECT_EQ(GetAsyncKeyState(VKS_LSHIFT), 0);
        ASSERT_TRUE(keyboard.Key(ControlL, false));
        EXPECT_EQ(GetAsyncKeyState(VKS_LCONTROL), 0);
    }
    // Every place is free again, the keyboard's too.
    int nowFree = -1;
    EXPECT_TRUE(waitFor([&] { return (nowFree = x.FreePlaces()) == PrivateXServer::kPlaces; }, 10000))
        << nowFree << " places free of " << PrivateXServer::kPlaces;
}

// A start that waits for the running program holds nothing but its
// connection to that program: it takes none of the display's client places,
// which are few (a few hundred waiting starts would otherwise leave none for
// the program itself or the person's other programs).
TEST(KeptStarts, AStartThatWaitsTakesNoPlaceOnTheDisplay)
{
    ProgramEnvironment env;
    PrivateXServer x;
    ASSERT_FALSE(x.Display().empty()) << x.Log();

    // The first program is still starting: its first launch asks for the
    // language, and nobody answers.
    ChildProcess first(CALYRA_PROGRAM, {}, {{MessageLogVariable, ""}}, env.Work().file("first.err"), env.Work().path());
    ASSERT_TRUE(waitFor([] { return instancechannel::FindRunningInstance(); })) << first.Output();
    // Later starts on the private display, each with a project.
    std::vector<std::unique_ptr<Program>> starts;
    for (int i = 0; i < 4; ++i) {
        const std::string project = env.Work().write("p" + std::to_string(i) + ".calyra", "not a project");
        starts.push_back(std::make_unique<Program>(env.Work().path(), std::vector<std::string>{project},
                                                   env.Work().file("p" + std::to_string(i) + ".err"), nullptr,
                                                   ChildProcess::TEnvironment{{"DISPLAY", x.Display()}}));
    }
    for (auto &start : starts)
        ASSERT_TRUE(waitFor([&] { return start->Output().find(kWaitsForTheStart) != std::string::npos; }))
            << start->Status() << start->Output();
    for (auto &start : starts)
        EXPECT_TRUE(start->Running()) << start->Output();
    // The display takes as many clients as before.
    int nowFree = -1;
    EXPECT_TRUE(waitFor([&] { return (nowFree = x.FreePlaces()) == PrivateXServer::kPlaces; }, 10000))
        << nowFree << " places free of " << PrivateXServer::kPlaces;
}

// The running program opens a project handed over, and its box saying why it
// cannot shows (nobody answers it); a second start arrives meanwhile and
// waits for that box to end. Both starts wait. The program is then killed:
// neither start ends as if its project had been opened; one takes the first
// place and both projects are opened there.
TEST(KeptStarts, StartsKeptByAProgramThatIsKilledOpenTheirProjectsThemselves)
{
    ProgramEnvironment env;
    NotTheFirstLaunch();
    // Its messages shown as boxes, which wait for a person, not logged.
    ChildProcess first(CALYRA_PROGRAM, {}, {{MessageLogVariable, ""}}, env.Work().file("first.err"), env.Work().path());
    ASSERT_TRUE(waitFor([] { return instancechannel::FindRunningInstance(); })) << first.Output();
    // Answered once its window shows.
    ASSERT_EQ(instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 0, WideString(), kFirstHandOverMs),
              instancechannel::TSendResult::Answered)
        << first.Output();

    const std::string a = env.Work().write("a.calyra", "not a project");
    const std::string b = env.Work().write("b.calyra", "not a project");
    Program startA(env.Work().path(), {a}, env.Work().file("a.err"));
    Program startB(env.Work().path(), {b}, env.Work().file("b.err"));
    // One of them is being opened (its box shows); the other waits for it.
    auto waitsForTheBox = [&] {
        return startA.Output().find(kWaitsForADialog) != std::string::npos ||
               startB.Output().find(kWaitsForADialog) != std::string::npos;
    };
    ASSERT_TRUE(waitFor([&] { return waitsForTheBox() || !startA.Running() || !startB.Running(); }))
        << startA.Output() << startB.Output();
    EXPECT_TRUE(waitsForTheBox()) << startA.Output() << startB.Output();
    ASSERT_TRUE(startA.Running()) << startA.Status() << startA.Output();
    ASSERT_TRUE(startB.Running()) << startB.Status() << startB.Output();
    EXPECT_EQ(env.Messages(), "");

    first.Kill();
    for (const std::string &path : {a, b})
        EXPECT_TRUE(waitFor([&] { return env.Messages().find(" '" + path + "'.") != std::string::npos; }, 30000))
            << path << "\n" << env.Messages() << startA.Output() << startB.Output();
    // One start is now the running program; the other handed over to it and
    // ended once its project had been tried there.
    EXPECT_TRUE(waitFor([&] { return startA.Running() != startB.Running(); })) << startA.Output() << startB.Output();
    Program &ended = startA.Running() ? startB : startA;
    EXPECT_TRUE(ToldNotOpened(ended)) << ended.Status() << ended.Output();
}
