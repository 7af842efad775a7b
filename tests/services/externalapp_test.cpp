#include "platform/process/launcher.h"
#include "services/externalapp.h"
#include "platform/vcl/controls.h"
#include "tests/support/modalrun.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/stubdesktop.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>

namespace {

struct Launch {
    std::string program;
    std::vector<std::string> args;
};

// A private desktop: MIME database, applications, lists and a PATH.
struct ExternalAppTest : ::testing::Test {
    TempDir dir;
    std::vector<Launch> launches;
    bool answer = true;
    std::map<std::string, std::string> saved;

    void setEnv(const char *name, const std::string &value)
    {
        if (!saved.count(name)) {
            const char *old = std::getenv(name);
            saved[name] = old ? old : std::string("\x01");
        }
        setenv(name, value.c_str(), 1);
    }

    void SetUp() override
    {
        setEnv("XDG_DATA_HOME", dir.file("home-data"));
        setEnv("XDG_DATA_DIRS", dir.file("data"));
        setEnv("XDG_CONFIG_HOME", dir.file("config"));
        setEnv("XDG_CONFIG_DIRS", dir.file("etc"));
        setEnv("PATH", dir.file("bin"));
        dir.write("data/mime/globs2",
                  "# comment\n"
                  "50:application/pdf:*.pdf\n"
                  "50:text/html:*.htm\n"
                  "50:text/plain:*.txt\n"
                  "40:application/x-low:*.dat\n"
                  "60:application/x-high:*.dat\n"
                  "50:application/x-viewer2:*.v2\n");
        dir.write("data/applications/viewer.desktop",
                  "[Desktop Entry]\nName=Viewer\nExec=\"/opt/My Viewer/viewer\" --page 1 %f\n");
        dir.write("data/applications/hidden.desktop", "[Desktop Entry]\nHidden=true\nExec=hidden %f\n");
        dir.write("data/applications/browser.desktop", "[Desktop Entry]\nExec=browser --new-window %u %i\n");
        dir.write("data/applications/mail.desktop", "[Desktop Entry]\nExec=mailer %U\n");
        dir.write("data/applications/viewer2.desktop", "[Desktop Entry]\nExec=viewer2 --file=%f\n");
        dir.write("data/applications/high.desktop", "[Desktop Entry]\nExec=high\n");
        dir.write("data/applications/mimeinfo.cache",
                  "[MIME Cache]\n"
                  "application/pdf=hidden.desktop;viewer.desktop;\n"
                  "text/html=browser.desktop;\n"
                  "application/x-viewer2=viewer2.desktop;\n"
                  "application/x-high=high.desktop;\n");
        dir.write("config/mimeapps.list",
                  "[Default Applications]\n"
                  "x-scheme-handler/mailto=missing.desktop;mail.desktop\n");
        SetStartProgramBackend([this](const std::string &program, const std::vector<std::string> &args) {
            launches.push_back({program, args});
            return answer;
        });
    }

    void TearDown() override
    {
        SetStartProgramBackend({});
        for (const auto &[name, value] : saved) {
            if (value == "\x01")
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
    }

    void installXdgOpen()
    {
        const std::string p = dir.write("bin/xdg-open", "#!/bin/sh\n");
        ::chmod(p.c_str(), 0755);
    }
};

} // namespace

TEST(ExternalAppCommandTest, SplitCommand)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(externalapp::SplitCommand("\"/opt/My Viewer/viewer\" --page 1"), (V{"/opt/My Viewer/viewer", "--page", "1"}));
    EXPECT_EQ(externalapp::SplitCommand("  a  \"\"  b\t"), (V{"a", "", "b"}));
    EXPECT_EQ(externalapp::SplitCommand("x\"y z\"w"), (V{"xy zw"}));
    EXPECT_TRUE(externalapp::SplitCommand("").empty());
}

TEST(ExternalAppCommandTest, DesktopExecBecomesACommand)
{
    struct Case {
        const char *exec;
        const char *command;
    } cases[] = {
        {"evince %U", "evince \"%1\""},
        {"\"/opt/My App/app\" %f", "\"/opt/My App/app\" \"%1\""},
        {"app --url=%u --icon %i %c %k", "app --url=%1 --icon"},
        {"app 100%%", "app 100%"},
        {"app \"quoted \\\\\\\\ arg\"", "app \"quoted \\ arg\""},
        {"app\\sname", "app name"},  // "\s" is a blank, which separates
        {"app \"unterminated", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(externalapp::CommandFromDesktopExec(c.exec), c.command) << c.exec;
}

TEST_F(ExternalAppTest, PdfViewerIsCutBeforeItsQuotedFileArgument)
{
    EXPECT_EQ(GetShellOpenCommand(".pdf"), "\"/opt/My Viewer/viewer\" --page 1");
    EXPECT_EQ(GetShellOpenCommand(".PDF"), "\"/opt/My Viewer/viewer\" --page 1");
    ASSERT_TRUE(ExecuteExternalApp(".pdf", "\"/prog/Help/0x0809.pdf\""));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, "/opt/My Viewer/viewer");
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"--page", "1", "/prog/Help/0x0809.pdf"}));
}

TEST_F(ExternalAppTest, CommandWithoutQuotedArgumentIsKeptWholeAndFilledIn)
{
    EXPECT_EQ(GetShellOpenCommand(".v2"), "viewer2 --file=%1");
    ASSERT_TRUE(ExecuteExternalApp(".v2", "/a b/c.v2"));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, "viewer2");
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"--file=/a b/c.v2"}));
}

TEST_F(ExternalAppTest, AssociationLookupOrder)
{
    // The highest glob weight names the type.
    EXPECT_EQ(GetShellOpenCommand(".dat"), "high");
    // A default application of mimeapps.list comes first; a missing desktop
    // file is passed over.
    EXPECT_EQ(GetShellOpenCommand("mailto"), "mailer");
    ASSERT_TRUE(ExecuteExternalApp("mailto:", "someone@example.org"));
    EXPECT_EQ(launches.back().program, "mailer");
    EXPECT_EQ(launches.back().args, (std::vector<std::string>{"someone@example.org"}));
    EXPECT_EQ(GetShellOpenCommand(".htm"), "browser --new-window");
}

TEST_F(ExternalAppTest, NoAssociationStartsNothing)
{
    EXPECT_EQ(GetShellOpenCommand(".stat"), "");
    EXPECT_EQ(GetShellOpenCommand(""), "");
    EXPECT_FALSE(ExecuteExternalApp(".stat", ""));
    EXPECT_FALSE(ExecuteExternalApp("", "x"));
    // A known type without application and no opener either.
    EXPECT_EQ(GetShellOpenCommand(".txt"), "");
    EXPECT_FALSE(ExecuteExternalApp(".txt", "a.txt"));
    EXPECT_TRUE(launches.empty());
}

TEST_F(ExternalAppTest, TheDesktopOpenerStandsInForUnnamedApplications)
{
    installXdgOpen();
    EXPECT_EQ(GetShellOpenCommand(".txt"), "xdg-open");
    EXPECT_EQ(GetShellOpenCommand(".stat"), "");  // unknown type: still nothing
    ASSERT_TRUE(ExecuteExternalApp("explorer.exe", "E:\\"));
    ASSERT_TRUE(ExecuteExternalApp("Explorer.exe", "\"/media/card/My Route\""));
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].program, "xdg-open");
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"E:\\"}));
    EXPECT_EQ(launches[1].args, (std::vector<std::string>{"/media/card/My Route"}));
}

TEST_F(ExternalAppTest, TheDesktopOpenerWithNothingToOpenIsNoProgram)
{
    installXdgOpen();
    EXPECT_EQ(GetShellOpenCommand(".txt"), "xdg-open");
    EXPECT_FALSE(ExecuteExternalApp(".txt", ""));
    EXPECT_FALSE(ExecuteExternalApp(".txt", "%1"));
    EXPECT_FALSE(ExecuteExternalApp(".txt", "", [](bool) { ADD_FAILURE(); }));
    EXPECT_TRUE(launches.empty());
    // With a file it opens it.
    ASSERT_TRUE(ExecuteExternalApp(".txt", "a.txt"));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, "xdg-open");
}

TEST_F(ExternalAppTest, ArgumentsAreNeverReadByAShellNorExpanded)
{
    setEnv("MY_TOOLS", "/opt/my tools");
    ASSERT_TRUE(ExecuteExternalApp("%MY_TOOLS%/tool", "a; rm -rf ~ $(x) %MY_TOOLS%"));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, "/opt/my tools/tool");
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"a; rm -rf ~ $(x) %MY_TOOLS%"}));
}

TEST_F(ExternalAppTest, WithoutArgumentNoPlaceholderIsPassed)
{
    ASSERT_TRUE(ExecuteExternalApp("tool \"%1\" -x", ""));
    ASSERT_TRUE(ExecuteExternalApp("tool", "%1"));
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"-x"}));
    EXPECT_TRUE(launches[1].args.empty());
}

TEST_F(ExternalAppTest, AFailedStartIsReported)
{
    answer = false;
    EXPECT_FALSE(ExecuteExternalApp("tool", "x"));
    EXPECT_EQ(launches.size(), 1u);
}

// Opening for a window with the desktop's real programs: what could not be
// opened is told, once at the start when no program could be started, and
// from the event loop when the one started ended with a failure; never to a
// window that has gone meanwhile.
TEST(OpenWithExternalApp, AFailureIsToldToTheWindowStillThere)
{
    testsupport::StubDesktop desktop;
    desktop.AddType("text/html", "*.htm");
    struct Case {
        const char *name;
        int opener;  // its status; -1: no opener
        int told;    // -1: nothing told
        bool started;
    } cases[] = {
        {"no program", -1, int(TOpenFailure::NotStarted), false},
        {"an opener that finds no program", 3, int(TOpenFailure::Failed), true},
        {"an opener that shows it", 0, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.opener < 0)
            desktop.RemoveOpener();
        else
            desktop.SetOpener(c.opener);
        desktop.Forget();
        TWinControl owner(nullptr);
        std::vector<int> told;
        EXPECT_EQ(OpenWithExternalApp(&owner, ".htm", "https://example.org/a b?c=1",
                                      [&](TOpenFailure Why) { told.push_back(int(Why)); }),
                  c.started);
        // Not started: told before the call returns.
        if (!c.started) {
            EXPECT_EQ(told, std::vector<int>{c.told});
        }
        ASSERT_TRUE(testsupport::OpenersEnded());
        EXPECT_EQ(told, c.told < 0 ? std::vector<int>() : std::vector<int>{c.told});
        EXPECT_EQ(desktop.Given(), c.started ? "https://example.org/a b?c=1\n" : "(none)");
    }

    // The window went before its program ended: nothing is told.
    desktop.SetOpener(3);
    bool told = false;
    {
        TWinControl owner(nullptr);
        ASSERT_TRUE(OpenWithExternalApp(&owner, "explorer.exe", "/some folder", [&](TOpenFailure) { told = true; }));
    }
    ASSERT_TRUE(testsupport::OpenersEnded());
    EXPECT_FALSE(told);
}

// A failure learnt once the program has ended waits for the modal windows
// shown since the program was started (a message, a question) and is told
// once the last of them has gone, never while one is up, where it would
// take a key meant for that one; the modal window that it was started from
// holds nothing back. The program ends while the windows are up.
TEST(OpenWithExternalApp, AFailureWaitsForTheModalWindowsShownSince)
{
    testsupport::StubDesktop desktop;
    desktop.SetHeldOpener(3);
    struct Case {
        const char *name;
        bool fromAModalWindow;  // started from a modal window, up until the failure is told
        bool shownSince;        // a modal window shown after the start, up when the program ends
    } cases[] = {
        {"from a window, nothing shown since", false, false},
        {"from a window, a modal window shown since", false, true},
        {"from a modal window, nothing shown since", true, false},
        {"from a modal window, another shown over it since", true, true},
    };
    // Runs Inside in the modal loop of Form, then ends it.
    auto modal = [](TForm &Form, const std::function<void()> &Inside) {
        testsupport::RunModalActing(
            &Form,
            [&] {
                Inside();
                EndModal(&Form, mrOk);
            },
            60000);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TForm owner(nullptr), from(nullptr), since(nullptr);
        owner.Show();
        int told = 0;
        bool toldWhileShownSince = false, toldWhileFrom = false;
        // The program ends, and its end is handled, while what was shown
        // since is up.
        auto endTheProgram = [&] {
            EXPECT_TRUE(desktop.LetGo());
            EXPECT_TRUE(testsupport::OpenersEnded());
        };
        auto start = [&] {
            EXPECT_TRUE(OpenWithExternalApp(&owner, "explorer.exe", "/a folder", [&](TOpenFailure Why) {
                EXPECT_EQ(Why, TOpenFailure::Failed);
                ++told;
                toldWhileShownSince = since.GetVisible();
                toldWhileFrom = from.GetVisible();
            }));
            if (c.shownSince)
                modal(since, [&] {
                    endTheProgram();
                    EXPECT_EQ(told, 0);
                });
            else
                endTheProgram();
            testsupport::PumpUntil([&] { return told > 0; }, 10000);
        };
        if (c.fromAModalWindow)
            modal(from, start);
        else
            start();
        EXPECT_EQ(told, 1);
        EXPECT_FALSE(toldWhileShownSince);
        EXPECT_EQ(toldWhileFrom, c.fromAModalWindow);
    }
}

// OpenWithDesktop words the failure in the message box and names what was
// to be opened.
TEST(OpenWithExternalApp, TheMessageNamesWhatCouldNotBeOpened)
{
    testsupport::StubDesktop desktop;
    ShellDoubles shell;
    TWinControl owner(nullptr);
    EXPECT_FALSE(OpenWithDesktop(&owner, "explorer.exe", "mailto:info@example.org", u"mailto:info@example.org"));
    desktop.SetOpener(3);
    EXPECT_TRUE(OpenWithDesktop(&owner, "explorer.exe", "/a/b c", u"/a/b c"));
    ASSERT_TRUE(testsupport::OpenersEnded());
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Errors::NoProgramToOpen] 'mailto:info@example.org'."));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"ResourceMissing"));
    EXPECT_EQ(shell.boxes[1].Text, WideString(u"[Errors::ProgramCouldNotOpen] '/a/b c'."));
    EXPECT_EQ(shell.boxes[1].CaptionKey, WideString(u"ResourceError"));
    EXPECT_EQ(desktop.Given(), "/a/b c\n");
}
