// A later start of the real program hands its project to this window and
// ends only once the window has acted on it: with status 0 when the project
// was opened, or when the person declined its opening at a question the
// window asked; with status 1, saying so, when the window could not open it
// (the window's own box says why).
#include "model/projectfile.h"
#include "platform/instance/instancechannel.h"
#include "platform/registry/registry.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/startup/winmain.h"
#include "tests/shell/startup/startedprogram.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class HandOverAnswer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        form->Show();
        // The running program's end of the channel, as its start makes it.
        server = std::make_unique<instancechannel::TInstanceServer>(HandOverForwarder(
            [] { return CalyraManagerMainForm ? CalyraManagerMainForm->GetHandle() : HWND(nullptr); }));
        ASSERT_TRUE(server->Listen());
    }
    void TearDown() override
    {
        server.reset();
        TranslationEngine = m_formEngine;
        delete form;
        CalyraManagerMainForm = nullptr;
        registry::SetFolder(std::string());
    }
    // A project saved as the program saves one.
    std::string SavedProject(const std::string &Name)
    {
        const std::string path = env.Work().file(Name);
        TCalyraProjectFile project(nullptr);
        project.New();
        project.SetFileName(WideString::FromUtf8(path));
        EXPECT_TRUE(project.Save()) << path;
        return path;
    }
    // A project of the program's version 4.3, which must be converted.
    std::string OldProject(const std::string &Name)
    {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : std::u16string(u"<CALYRA_PROJECT><VER>4.3.0.0</VER></CALYRA_PROJECT>")) {
            bytes += char(c & 0xFF);
            bytes += char(c >> 8);
        }
        return env.Work().write(Name, bytes);
    }
    std::vector<std::string> BoxKeys() const
    {
        std::vector<std::string> keys;
        for (const MessageBoxCall &b : shell.boxes)
            keys.push_back(b.CaptionKey.ToUtf8() + ": " + b.Text.ToUtf8().substr(0, b.Text.ToUtf8().find(' ')));
        return keys;
    }

    ProgramEnvironment env;
    TempDir m_config;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
    std::unique_ptr<instancechannel::TInstanceServer> server;
};

} // namespace

TEST_F(HandOverAnswer, AStartEndsWithZeroOnlyOnceItsProjectIsOpenedOrDeclined)
{
    const std::string held = SavedProject("Held.calyra");
    const std::string tour = SavedProject("Tour.calyra");
    const std::string old = OldProject("Old.calyra");
    const std::string damaged = env.Work().write("Damaged.calyra", "not a project");
    const std::string missing = env.Work().file("Gone.calyra");
    struct Case {
        const char *what;
        std::string argument;   // "" for a start without one
        bool holdsChanges;      // the window holds a changed project first
        std::vector<int> answers;
        bool succeeds;          // status 0; else 1 with its note
        std::vector<std::string> boxes;
        std::string heldAfter;  // the window's project afterwards
    } cases[] = {
        {"a project: opened", tour, false, {}, true, {}, tour},
        {"the person keeps the changed project at the question", tour, true, {IDCANCEL}, true,
         {"ProjectHasChanged: ProjectNotSaved"}, held},
        {"the person declines an old project's conversion", old, false, {IDCANCEL}, true,
         {"Information: FileConversionNeeded"}, held},
        {"a file that holds no project", damaged, false, {}, false, {"ProjectError: FileOpenError"}, held},
        {"a file that is not there", missing, false, {}, false, {"ProjectError: FileOpenError"}, held},
        {"no project: the window only comes forward", "", true, {}, true, {}, held},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(form->OpenProject(AnsiString(held)));
        if (c.holdsChanges)
            ProjectFile->SetModified();
        shell.boxes.clear();
        shell.answers.assign(c.answers.begin(), c.answers.end());
        std::vector<std::string> args;
        if (!c.argument.empty())
            args.push_back(c.argument);
        Program start(env.Work().path(), args, env.Work().file("start.err"));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !start.Running(); }, 30000)) << start.Output();
        if (c.succeeds) {
            EXPECT_TRUE(start.Succeeded()) << start.Status() << start.Output();
        } else {
            EXPECT_TRUE(ToldNotOpened(start)) << start.Status() << start.Output();
            EXPECT_NE(start.Output().find(c.argument), std::string::npos) << start.Output();
        }
        EXPECT_EQ(BoxKeys(), c.boxes);
        EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), c.heldAfter);
        EXPECT_TRUE(form->GetPendingHandOver().IsEmpty());
    }
}
