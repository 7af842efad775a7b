// Two real starts of the program, headless: the second hands its project
// path, made absolute, to the first and ends once the first has opened it
// (or tried to); the first takes it over. And the second start's decisions,
// scripted in-process.
#include "platform/instance/instancechannel.h"
#include "platform/win/keystate.h"
#include "shell/startup/programservices.h"
#include "services/mainmessages.h"
#include "shell/startup/winmain.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/whileserving.h"
#include "tests/shell/startup/startedprogram.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(TwoInstances, SecondStartHandsItsAbsolutePathToTheFirstAndEnds)
{
    ProgramEnvironment env;
    TempDir &work = env.Work();
    work.write("tours/Old Town.calyra", "not a project yet");

    Program first(work.path(), {}, work.file("first.err"));
    ASSERT_GT(first.Pid(), 0);
    ASSERT_TRUE(waitFor([] { return instancechannel::FindRunningInstance(); })) << first.Output();

    // The second start gives a path relative to its own folder.
    Program second(work.path() + "/tours", {"./Old Town.calyra"}, work.file("second.err"));
    ASSERT_TRUE(second.WaitFor(20000)) << second.Output();
    // The file holds no project: the start is told so, and fails.
    EXPECT_TRUE(ToldNotOpened(second)) << second.Status() << second.Output();

    // The first instance opened the absolute path (the file holds no project,
    // so its message names it by its full name, then says why).
    const std::string expected = " '" + work.path() + "/tours/Old Town.calyra'.    ";
    EXPECT_TRUE(waitFor([&] { return env.Messages().find(expected) != std::string::npos; }))
        << env.Messages() << first.Output();
    const std::string log = env.Messages();
    const size_t line = log.rfind('\n', log.find(expected));
    EXPECT_EQ(log.compare(line == std::string::npos ? 0 : line + 1, 15, "[ProjectError] "), 0) << log;

    // Still the one instance, still running.
    EXPECT_TRUE(first.Running());
    kill(first.Pid(), SIGTERM);
    EXPECT_TRUE(first.WaitFor(20000)) << first.Output();
}

// A "\\" in a start's path is part of a file's name, at the start itself and
// in a later start's hand-over: each opens the file its path names, not the
// one a folder of the name before the "\\" holds.
TEST(TwoInstances, APathHoldingABackslashOpensTheFileItNames)
{
    ProgramEnvironment env;
    TempDir &work = env.Work();
    std::string project = "\xFF\xFE";
    for (char16_t c : std::u16string(u"<CALYRA_PROJECT><VER>5.0.0.0</VER></CALYRA_PROJECT>")) {
        project += char(c & 0xFF);
        project += char(c >> 8);
    }
    const std::string started = work.write("start\\tour.calyra", project);
    const std::string handed = work.write("hand\\over.calyra", project);
    work.write("start/tour.calyra", "not a project");
    work.write("hand/over.calyra", "not a project");

    Program first(work.path(), {started}, work.file("first.err"));
    ASSERT_TRUE(waitFor([] { return instancechannel::FindRunningInstance(); })) << first.Output();
    Program second(work.path(), {handed}, work.file("second.err"));
    ASSERT_TRUE(second.WaitFor(20000)) << second.Output();
    // Opened: the start ends with status 0, and neither opening said a word.
    EXPECT_TRUE(WIFEXITED(second.Status()) && WEXITSTATUS(second.Status()) == 0)
        << second.Status() << second.Output();
    EXPECT_EQ(env.Messages(), "");
    EXPECT_TRUE(first.Running());
    kill(first.Pid(), SIGTERM);
    EXPECT_TRUE(first.WaitFor(20000)) << first.Output();
}

TEST(TwoInstances, AStartWhosePathTheChannelCannotCarrySaysSoAndFails)
{
    ProgramEnvironment env;
    // A real project file whose absolute path is longer than a hand-over
    // can carry (the file system takes it).
    std::string folder;
    for (char c : std::string("abcde"))
        folder += "/" + std::string(220, c);
    const std::string deep = env.Work().write(folder.substr(1) + "/tour.calyra", "not a project");
    ASSERT_GT(deep.size(), size_t(instancechannel::MaxTextLength));

    Program first(env.Work().path(), {}, env.Work().file("first.err"));
    ASSERT_TRUE(waitFor([] { return instancechannel::FindRunningInstance(); })) << first.Output();
    Program second(env.Work().path(), {deep}, env.Work().file("second.err"));
    ASSERT_TRUE(second.WaitFor(20000)) << second.Output();
    EXPECT_TRUE(WIFEXITED(second.Status()) && WEXITSTATUS(second.Status()) != 0)
        << second.Status() << second.Output();
    EXPECT_NE(second.Output().find(deep), std::string::npos) << second.Output();
    // Nothing else was opened in its place, and the instance runs on.
    EXPECT_FALSE(first.WaitFor(500)) << first.Output();
    EXPECT_EQ(env.Messages(), "") << env.Messages();
}

TEST(TwoInstances, APeerCanOnlyHandAPathOverAndNeitherCloseNorCommandTheWindow)
{
    ProgramEnvironment env;
    env.Work().write("tour.calyra", "not a project");
    Program first(env.Work().path(), {}, env.Work().file("first.err"));
    ASSERT_TRUE(waitFor([] { return instancechannel::FindRunningInstance(); })) << first.Output();

    // Another program of the same user speaks the channel's protocol and
    // sends the main window's other messages; each with a path, so that a
    // window that took them for a hand-over would open it.
    const WideString bogus = WideString::FromUtf8(env.Work().file("bogus.calyra"));
    const UINT hostile[] = {WM_CLOSE, WM_QUIT, WM_REDUCE_APPLICATION, WM_TRANSFER_STARTED, WM_IMPORT_STARTED,
                            WM_TRANSFER_NEXT_COMMAND, WM_TRAY_ICON_NOTIFY, WM_WATCHDOG_PING};
    for (UINT msg : hostile) {
        EXPECT_EQ(instancechannel::SendToRunningInstance(msg, 1, bogus, kFirstHandOverMs),
                  instancechannel::TSendResult::Answered)
            << msg;
        EXPECT_FALSE(first.WaitFor(300)) << "message " << msg << " ended the program";
    }
    // A real hand-over is still taken.
    const std::string tour = env.Work().file("tour.calyra");
    EXPECT_EQ(instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1, WideString::FromUtf8(tour),
                                                     kFirstHandOverMs),
              instancechannel::TSendResult::Answered);
    EXPECT_TRUE(waitFor([&] { return env.Messages().find(" '" + tour + "'.") != std::string::npos; }))
        << env.Messages() << first.Output();
    EXPECT_EQ(env.Messages().find("bogus"), std::string::npos) << env.Messages();
    EXPECT_TRUE(first.Running());
}

TEST(TwoInstances, StartsCloseTogetherLeaveOneInstanceThatHasBothPaths)
{
    // The second start follows the first after this many milliseconds;
    // either may come first.
    for (int delayMs : {0, 20, 50}) {
        SCOPED_TRACE("second start " + std::to_string(delayMs) + " ms after the first");
        ProgramEnvironment env;
        const std::string pathA = env.Work().write("a.calyra", "not a project");
        const std::string pathB = env.Work().write("b.calyra", "not a project");
        Program a(env.Work().path(), {pathA}, env.Work().file("a.err"));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        Program b(env.Work().path(), {pathB}, env.Work().file("b.err"));

        // One of them hands its path over and ends once the other has tried
        // it (neither file holds a project, so it is told it was not opened).
        if (!waitFor([&] { return !a.Running() || !b.Running(); })) {
            ADD_FAILURE() << "both keep running\n" << a.Output() << b.Output();
            continue;
        }
        Program &ended = a.Running() ? b : a;
        Program &running = a.Running() ? a : b;
        EXPECT_TRUE(ToldNotOpened(ended)) << ended.Status() << ended.Output();
        // The other keeps running and opens both paths: its own and the one
        // handed over (neither file holds a project, so each open names its
        // file in the message log, which only a running instance writes).
        EXPECT_TRUE(waitFor([&] {
            const std::string log = env.Messages();
            return log.find(" '" + pathA + "'.") != std::string::npos && log.find(" '" + pathB + "'.") != std::string::npos;
        })) << env.Messages() << running.Output();
        EXPECT_FALSE(running.WaitFor(500)) << running.Output();
    }
}

TEST(TwoInstances, ARelativeArgumentIsMadeAbsoluteAgainstTheWorkingFolder)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    if (here == "/")
        here.clear();
    struct Case {
        const char *arg;
        std::string expected;
    } cases[] = {
        {"p.calyra", here + "/p.calyra"},
        {"./sub/../p.calyra", here + "/p.calyra"},
        {"/abs/q.calyra", "/abs/q.calyra"},
        {"Führung.calyra", here + "/Führung.calyra"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HandOverPath(c.arg).ToUtf8(), c.expected) << c.arg;
}

namespace {

// The in-process half: a listening channel in this test and the second
// start's function on another thread.
class HandOverDecision : public ::testing::Test {
protected:
    void SetUp() override { chmod(m_runtime.path().c_str(), 0700); }
    void TearDown() override { SetKeyStateBackend({}); }

    THandOver runSecondStart(std::vector<std::string> args)
    {
        args.insert(args.begin(), "CalyraManager");
        std::vector<char *> argv;
        for (std::string &s : args)
            argv.push_back(s.data());
        return WhileServing([&] { return HandOverToRunningInstance(int(argv.size()), argv.data(), m_lock); });
    }

    // A first instance that holds Place, its messages' texts kept in Received.
    static std::unique_ptr<instancechannel::TInstanceServer> firstInstance(instancechannel::TInstanceLock Place,
                                                                           std::vector<WideString> &Received)
    {
        return std::make_unique<instancechannel::TInstanceServer>(
            [&Received](UINT, WPARAM) {
                WideString t;
                instancechannel::ReadHandOverText(t);
                Received.push_back(t);
                return true;
            },
            std::move(Place));
    }

    TempDir m_runtime;
    ScopedEnv m_env {"XDG_RUNTIME_DIR", m_runtime.path()};
    // The second start's own claim on the first place.
    instancechannel::TInstanceLock m_lock;
    std::vector<std::pair<WPARAM, WideString>> m_received;
    instancechannel::TInstanceServer m_server {[this](UINT, WPARAM w) {
        WideString t;
        instancechannel::ReadHandOverText(t);
        m_received.push_back({w, t});
        return true;
    }};
};

} // namespace

TEST_F(HandOverDecision, LeftCtrlHeldStartsAnIndependentInstance)
{
    ASSERT_TRUE(m_server.Listen());
    SetKeyStateBackend([](int vk) { return vk == VKS_LCONTROL; });
    EXPECT_EQ(runSecondStart({"/x.calyra"}), THandOver::None);
    EXPECT_TRUE(m_received.empty());
}

TEST_F(HandOverDecision, WithoutAnArgumentTheRunningInstanceOnlyComesForward)
{
    ASSERT_TRUE(m_server.Listen());
    SetKeyStateBackend([](int) { return false; });
    EXPECT_EQ(runSecondStart({}), THandOver::Done);
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(m_received[0].first, 0u);
    EXPECT_TRUE(m_received[0].second.IsEmpty());
}

TEST_F(HandOverDecision, APathTooLongForTheChannelIsNotCutButLeftOut)
{
    ASSERT_TRUE(m_server.Listen());
    SetKeyStateBackend([](int) { return false; });
    std::string longPath = "/" + std::string(1100, 'a') + ".calyra";
    // The running instance comes forward, but the start's project is opened
    // nowhere: the start fails.
    EXPECT_EQ(runSecondStart({longPath}), THandOver::Failed);
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(m_received[0].first, 0u);
    EXPECT_TRUE(m_received[0].second.IsEmpty());
}

TEST_F(HandOverDecision, WithoutARunningInstanceTheStartGoesOn)
{
    EXPECT_EQ(runSecondStart({"/x.calyra"}), THandOver::None);
}

// A start gives the running instance 4 s to take its hand-over, or the
// whole number of milliseconds, at most an hour, that the variable holds.
TEST(HandOverTimeout, IsFourSecondsUnlessAWholeNumberOfMillisecondsIsGiven)
{
    EXPECT_EQ(HandOverTimeoutMs(), 4000u);
    const struct {
        const char *value;
        unsigned ms;
    } cases[] = {
        {"600000", 600000}, {"1", 1},   {"3600000", 3600000}, {"3600001", 4000}, {"0", 4000},
        {"", 4000},         {"-1", 4000}, {" 250", 4000},     {"250ms", 4000},   {"99999999999999999999999", 4000},
    };
    for (const auto &c : cases) {
        ScopedEnv env(HandOverTimeoutVariable, c.value);
        EXPECT_EQ(HandOverTimeoutMs(), c.ms) << "'" << c.value << "'";
    }
}

TEST(HandOverForwarding, OnlyTheHandOverReachesTheMainWindow)
{
    TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    std::vector<std::pair<UINT, WPARAM>> got;
    // Answers as the main window does when it has taken a hand-over.
    HWND window = AllocateHWnd([&](TMessage &m) {
        got.push_back({m.Msg, m.WParam});
        m.Result = 1;
    });
    {
        instancechannel::TInstanceServer server(HandOverForwarder([&] { return window; }));
        ASSERT_TRUE(server.Listen());
        struct Case {
            UINT msg;
            WPARAM wParam;
            const char16_t *text;
            bool passes;
            WPARAM passedWParam;
        } cases[] = {
            {WM_INSTANCE_OPEN_FILE, 1, u"/a.calyra", true, 1},
            {WM_INSTANCE_OPEN_FILE, 0, u"", true, 0},
            // Claims a path but brings none; or a path with an odd wParam.
            {WM_INSTANCE_OPEN_FILE, 1, u"", true, 0},
            {WM_INSTANCE_OPEN_FILE, 0x7777, u"/b.calyra", true, 1},
            {WM_CLOSE, 0, u"", false, 0},
            {WM_QUIT, 0, u"", false, 0},
            {WM_REDUCE_APPLICATION, 0, u"", false, 0},
            {WM_TRANSFER_STARTED, 0, u"", false, 0},
            {WM_TRANSFER_NEXT_COMMAND, 0, u"", false, 0},
            {WM_TRANSFER_FINISHED, 0, u"", false, 0},
            {WM_IMPORT_STARTED, 0, u"", false, 0},
            {WM_IMPORT_FINISHED, 0, u"", false, 0},
            {WM_TRAY_ICON_NOTIFY, 0, u"", false, 0},
            {WM_WATCHDOG_PING, 0, u"", false, 0},
            // The main window's own timers (2 opens a pending hand-over).
            {WM_TIMER, 2, u"/c.calyra", false, 0},
            {WM_INSTANCE_OPEN_FILE + 0x10000, 1, u"/d.calyra", false, 0},
        };
        for (const Case &c : cases) {
            got.clear();
            EXPECT_EQ(WhileServing([&] {
                          return instancechannel::SendToRunningInstance(c.msg, c.wParam, WideString(c.text), 4000);
                      }),
                      instancechannel::TSendResult::Answered)
                << c.msg;
            if (c.passes) {
                ASSERT_EQ(got.size(), 1u) << c.msg;
                EXPECT_EQ(got[0].first, UINT(WM_INSTANCE_OPEN_FILE));
                EXPECT_EQ(got[0].second, c.passedWParam) << c.msg << " " << c.wParam;
            } else {
                EXPECT_TRUE(got.empty()) << "message " << c.msg << " reached the window";
            }
        }
    }
    DeallocateHWnd(window);
}

TEST_F(HandOverDecision, AStartWaitsForAFirstInstanceThatIsStillStarting)
{
    SetKeyStateBackend([](int) { return false; });
    // The first instance holds its place but opens its channel only later.
    instancechannel::TInstanceLock place;
    ASSERT_EQ(place.Claim(), instancechannel::TClaimResult::First);
    std::vector<WideString> received;
    const auto first = firstInstance(std::move(place), received);
    QTimer::singleShot(300, [&] { EXPECT_TRUE(first->Listen()); });
    EXPECT_EQ(runSecondStart({"/x.calyra"}), THandOver::Done);
    EXPECT_FALSE(m_lock.IsHeld());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], WideString(u"/x.calyra"));
}

TEST_F(HandOverDecision, AStartTakesThePlaceOfAFirstInstanceThatEndsBeforeListening)
{
    SetKeyStateBackend([](int) { return false; });
    auto place = std::make_unique<instancechannel::TInstanceLock>();
    ASSERT_EQ(place->Claim(), instancechannel::TClaimResult::First);
    QTimer::singleShot(300, [&] { place.reset(); });
    EXPECT_EQ(runSecondStart({"/x.calyra"}), THandOver::None);
    EXPECT_TRUE(m_lock.IsHeld());
    EXPECT_TRUE(m_received.empty());
}

// A start that reaches a first instance still making its window is kept
// there, and ends only once that window has taken its path.
TEST_F(HandOverDecision, AStartKeptWhileTheWindowIsMadeEndsOnceTheWindowTakesIt)
{
    SetKeyStateBackend([](int) { return false; });
    instancechannel::TInstanceLock place;
    ASSERT_EQ(place.Claim(), instancechannel::TClaimResult::First);
    std::vector<WideString> received;
    const auto first = firstInstance(std::move(place), received);
    first->SetHeld(true);
    ASSERT_TRUE(first->Listen());
    // The window is there once the start is kept.
    size_t receivedWhileHeld = 99;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (first->KeptCount() == 1) {
            receivedWhileHeld = received.size();
            first->SetHeld(false);
            window.stop();
        }
    });
    window.start(5);
    EXPECT_EQ(runSecondStart({"/x.calyra"}), THandOver::Done);
    EXPECT_EQ(receivedWhileHeld, 0u);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], WideString(u"/x.calyra"));
    EXPECT_FALSE(m_lock.IsHeld());
}

// Where the first instance's window is never made (the instance ends),
// the start it kept is not told its path was taken: it takes the first
// place itself and goes on to open its project.
TEST_F(HandOverDecision, AStartKeptByAnInstanceWhoseWindowNeverComesTakesItsPlace)
{
    SetKeyStateBackend([](int) { return false; });
    instancechannel::TInstanceLock place;
    ASSERT_EQ(place.Claim(), instancechannel::TClaimResult::First);
    std::vector<WideString> received;
    auto first = firstInstance(std::move(place), received);
    first->SetHeld(true);
    ASSERT_TRUE(first->Listen());
    QTimer failed;
    QObject::connect(&failed, &QTimer::timeout, [&] {
        if (first && first->KeptCount() == 1)
            first.reset();
    });
    failed.start(5);
    EXPECT_EQ(runSecondStart({"/x.calyra"}), THandOver::None);
    EXPECT_TRUE(m_lock.IsHeld());
    EXPECT_EQ(first, nullptr);
    EXPECT_TRUE(received.empty());
}

// Real starts: the first instance's window is still being made (its first
// launch asks for the language, and nobody answers), and two later starts
// hand their projects over. They are kept, and wait. The first instance is
// then killed before its window was ever shown: neither start ends as if
// its project had been taken; one takes the first place, and both projects
// are opened there.
TEST(TwoInstances, StartsKeptByAFirstInstanceThatDiesBeforeItsWindowAreOpenedAfterAll)
{
    ProgramEnvironment env;
    TempDir &work = env.Work();
    // Its messages shown as boxes (so its first launch asks for the
    // language), not logged.
    ChildProcess first(CALYRA_PROGRAM, {}, {{MessageLogVariable, ""}}, work.file("first.err"), work.path());
    ASSERT_TRUE(waitFor([] { return instancechannel::FindRunningInstance(); })) << first.Output();

    const std::string a = work.write("a.calyra", "not a project");
    const std::string b = work.write("b.calyra", "not a project");
    Program startA(work.path(), {a}, work.file("a.err"));
    Program startB(work.path(), {b}, work.file("b.err"));
    const std::string waiting = "still starting; waiting until it takes the project";
    for (Program *start : {&startA, &startB})
        ASSERT_TRUE(waitFor([&] { return start->Output().find(waiting) != std::string::npos || !start->Running(); }))
            << start->Output();
    // Neither ended: their projects are opened nowhere yet.
    ASSERT_TRUE(startA.Running()) << startA.Status() << startA.Output();
    ASSERT_TRUE(startB.Running()) << startB.Status() << startB.Output();
    EXPECT_EQ(env.Messages(), "");

    first.Kill();
    for (const std::string &path : {a, b})
        EXPECT_TRUE(waitFor([&] { return env.Messages().find(" '" + path + "'.") != std::string::npos; }, 30000))
            << path << "\n" << env.Messages() << startA.Output() << startB.Output();
    // One start is now the running instance; the other handed over to it and
    // ended once it had been tried there (its file holds no project).
    EXPECT_TRUE(waitFor([&] { return startA.Running() != startB.Running(); })) << startA.Output() << startB.Output();
    Program &ended = startA.Running() ? startB : startA;
    EXPECT_TRUE(ToldNotOpened(ended)) << ended.Status() << ended.Output();
}
