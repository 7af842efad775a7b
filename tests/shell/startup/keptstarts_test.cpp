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
#include "tests/support/privatex.h"

#include <gtest/gtest.h>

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
        XTestInput keyboard(x.Display());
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
