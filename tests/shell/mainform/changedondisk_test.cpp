// A project file that another window of the program (a second process) or
// another program has saved since this window opened or saved it is not
// replaced unasked: Ctrl+S asks whether to replace it, save under another
// name or not save. The window's own saves, one after another, never ask.
#include "components/calyramanagerbutton.h"
#include "dialogs/messageboxform.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/registry/registry.h"
#include "platform/vcl/dialogctrls.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/childtest.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/messageboxwatch.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

WideString W(const std::string &s) { return WideString::FromUtf8(s); }

// The route labels the project file Path holds, read as another window
// would read it.
std::vector<std::string> Labels(const std::string &Path)
{
    TCalyraProjectFile p(nullptr);
    std::vector<std::string> labels;
    TLoadFailure failure;
    if (!p.LoadFrom(W(Path), nullptr, &failure))
        return {"(unreadable: " + failure.Reason.ToUtf8() + ")"};
    for (int i = 0; i < p.GetRouteCount(); ++i)
        if (TCalyraProjectRoute *r = p.GetRoute(i))
            labels.push_back(r->GetLabel().ToUtf8());
    return labels;
}

// What another window does: opens the file, adds a route and saves it.
void SaveElsewhere(const std::string &Path, const std::u16string &Label)
{
    TCalyraProjectFile other(nullptr);
    ASSERT_TRUE(other.LoadFrom(W(Path)));
    ASSERT_TRUE(other.SetRoute(other.GetRouteCount(), new TCalyraProjectRoute(&other, WideString(Label))));
    ASSERT_TRUE(other.Save());
}

// A project file of one route, "First".
void WriteFirst(const std::string &Path)
{
    TCalyraProjectFile first(nullptr);
    first.SetFileName(W(Path));
    ASSERT_TRUE(first.SetRoute(0, new TCalyraProjectRoute(&first, u"First")));
    ASSERT_TRUE(first.Save());
}

class ChangedOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(config.path());
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        form->Show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        TranslationEngine = formEngine;
        delete form;
        CalyraManagerMainForm = nullptr;
        registry::SetFolder(std::string());
    }

    // Ctrl+O on File, through the open chooser.
    void open(const std::string &File)
    {
        DialogDoubles dialogs;
        dialogs.ChooseFile(W(File));
        userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(ProjectFile->GetFileName().ToUtf8(), File);
        shell.boxes.clear();
    }
    void save() { userinput::Key(form->Widget(), Qt::Key_S, Qt::ControlModifier); }
    // A change of the project: a route more. (The routes tab says that the
    // new route's pack is the default one; that is not what is tested.)
    void addRoute(const std::u16string &Label)
    {
        ASSERT_GE(ProjectSynchronizer->AddRoute(WideString(Label)), 0);
        QCoreApplication::processEvents();
        shell.boxes.clear();
    }
    // The question about File, as the box shows it.
    void expectQuestion(const std::string &File)
    {
        ASSERT_EQ(shell.boxes.size(), 1u) << shell.boxes.back().Text.ToUtf8();
        EXPECT_EQ(shell.boxes[0].Text.str(),
                  u"ProjectFileChangedOnDisk '" + W(File).str() + u"'.\r\n\r\nReplaceChangedProjectFile");
        EXPECT_EQ(shell.boxes[0].CaptionKey.str(), u"ProjectFileChanged");
        // Yes replaces what the other one saved: the question takes no
        // answer in its first moments.
        EXPECT_EQ(shell.boxes[0].Flags, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3 | MB_HOLDANSWER);
    }

    TempDir config;
    TempDir dir;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *formEngine = nullptr;
};

} // namespace

// The window's own saves, one after another, and a save of a file nobody
// touched, ask nothing.
TEST_F(ChangedOnDisk, TheWindowsOwnSavesNeverAsk)
{
    const std::string tour = dir.file("tour.calyra");
    WriteFirst(tour);
    open(tour);
    save();
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    for (const char16_t *label : {u"One", u"Two", u"Three"}) {
        addRoute(label);
        save();
        EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
        EXPECT_FALSE(ProjectFile->IsModified());
    }
    EXPECT_EQ(Labels(tour), (std::vector<std::string>{"First", "One", "Two", "Three"}));
    // Saved under another name, then again under that name.
    DialogDoubles dialogs;
    const std::string copy = dir.file("copy.calyra");
    dialogs.ChooseFile(W(copy));
    userinput::Key(form->Widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    addRoute(u"Four");
    save();
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    EXPECT_EQ(Labels(copy), (std::vector<std::string>{"First", "One", "Two", "Three", "Four"}));
}

// Saved elsewhere since this window opened it, or since it saved it: Ctrl+S
// asks. Cancel writes nothing and keeps the change unsaved; Yes replaces the
// file, and the next save asks nothing; No asks for another name and saves
// there, the other file left as it is.
TEST_F(ChangedOnDisk, ASaveOverAFileChangedElsewhereAsks)
{
    struct Case {
        const char *what;
        int answer;
        bool savedBefore;  // this window saved the file before it changed
    } cases[] = {
        {"Cancel, after opening", IDCANCEL, false}, {"Yes, after opening", IDYES, false},
        {"No, after opening", IDNO, false},         {"Cancel, after a save", IDCANCEL, true},
        {"Yes, after a save", IDYES, true},         {"No, after a save", IDNO, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tour = dir.file("tour.calyra");
        const std::string mine = dir.file("mine.calyra");
        fs::remove(mine);
        WriteFirst(tour);
        open(tour);
        if (c.savedBefore) {
            addRoute(u"Saved");
            save();
            ASSERT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
        }
        addRoute(u"Mine");
        const std::vector<std::string> ours = c.savedBefore ? std::vector<std::string>{"First", "Saved", "Mine"}
                                                            : std::vector<std::string>{"First", "Mine"};
        SaveElsewhere(tour, u"Theirs");
        const std::vector<std::string> theirs = Labels(tour);
        ASSERT_EQ(theirs.back(), "Theirs");

        DialogDoubles dialogs;
        dialogs.ChooseFile(W(mine));
        shell.answers = {c.answer};
        save();
        expectQuestion(tour);
        shell.boxes.clear();
        switch (c.answer) {
        case IDCANCEL:
            EXPECT_EQ(Labels(tour), theirs);
            EXPECT_TRUE(ProjectFile->IsModified());
            EXPECT_TRUE(dialogs.choosers.empty());
            // Asked again at the next Ctrl+S (Cancel is the default).
            save();
            expectQuestion(tour);
            EXPECT_EQ(Labels(tour), theirs);
            break;
        case IDYES:
            EXPECT_EQ(Labels(tour), ours);
            EXPECT_FALSE(ProjectFile->IsModified());
            addRoute(u"Later");
            save();
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
            break;
        case IDNO:
            ASSERT_EQ(dialogs.choosers.size(), 1u);
            EXPECT_EQ(Labels(tour), theirs);
            EXPECT_EQ(Labels(mine), ours);
            EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), mine);
            EXPECT_FALSE(ProjectFile->IsModified());
            break;
        }
        shell.boxes.clear();
        shell.answers.clear();
        ProjectFile->New();
        ProjectSynchronizer->Clear();
    }
}

// Closing the window with a change unsaved: Yes at "save it?" meets the
// file changed elsewhere; Cancel there keeps the window and the change.
TEST_F(ChangedOnDisk, CancellingTheQuestionWhileClosingKeepsTheWindow)
{
    const std::string tour = dir.file("tour.calyra");
    WriteFirst(tour);
    open(tour);
    addRoute(u"Mine");
    SaveElsewhere(tour, u"Theirs");
    shell.answers = {IDYES, IDCANCEL};
    EXPECT_FALSE(form->AskToClose());
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[0].Text.str(), u"ProjectNotSaved");
    EXPECT_EQ(shell.boxes[1].CaptionKey.str(), u"ProjectFileChanged");
    EXPECT_TRUE(ProjectFile->IsModified());
    EXPECT_EQ(Labels(tour), (std::vector<std::string>{"First", "Theirs"}));
}

// Run by the next test in a child process: a second window of the program
// opens the project (CALYRA_CHILD_PROJECT), adds the route
// CALYRA_CHILD_ROUTE and saves it with Ctrl+S, asked nothing.
TEST(ChangedOnDiskChild, DISABLED_OpenAddAndSave)
{
    const char *project = std::getenv("CALYRA_CHILD_PROJECT");
    const char *route = std::getenv("CALYRA_CHILD_ROUTE");
    ASSERT_TRUE(project && route);
    TempDir config;
    registry::SetFolder(config.path());
    ShellDoubles shell;
    shell.engine.EchoKey = true;
    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    TTranslationEngine *formEngine = TranslationEngine;
    TranslationEngine = &shell.engine;
    form->Show();
    QCoreApplication::processEvents();
    {
        DialogDoubles dialogs;
        dialogs.ChooseFile(W(project));
        userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier);
    }
    EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), project);
    EXPECT_GE(ProjectSynchronizer->AddRoute(W(route)), 0);
    QCoreApplication::processEvents();
    // What the routes tab says of the routes' packs is not what is tested.
    shell.boxes.clear();
    userinput::Key(form->Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    EXPECT_FALSE(ProjectFile->IsModified());
    TranslationEngine = formEngine;
    delete form;
    CalyraManagerMainForm = nullptr;
    registry::SetFolder(std::string());
}

// Two windows in two processes on one project: the first opens it, the
// second opens it, changes it and saves; the first then saves its own
// change and is asked, its project left unsaved at Cancel; at Yes the file
// holds the first's project.
TEST_F(ChangedOnDisk, ASecondWindowsSaveIsNotOverwrittenUnasked)
{
    const std::string tour = dir.file("tour.calyra");
    WriteFirst(tour);
    open(tour);
    addRoute(u"FromTheFirst");
    {
        ChildTest second("ChangedOnDiskChild.DISABLED_OpenAddAndSave",
                         {{"CALYRA_CHILD_PROJECT", tour}, {"CALYRA_CHILD_ROUTE", "FromTheSecond"}},
                         dir.file("second.out"));
        ASSERT_TRUE(second.WaitFor(120000)) << second.Output();
        ASSERT_TRUE(second.Succeeded()) << second.Output();
    }
    ASSERT_EQ(Labels(tour), (std::vector<std::string>{"First", "FromTheSecond"}));
    shell.answers = {IDCANCEL};
    save();
    expectQuestion(tour);
    EXPECT_EQ(Labels(tour), (std::vector<std::string>{"First", "FromTheSecond"}));
    EXPECT_TRUE(ProjectFile->IsModified());
    shell.boxes.clear();
    shell.answers = {IDYES};
    save();
    expectQuestion(tour);
    EXPECT_EQ(Labels(tour), (std::vector<std::string>{"First", "FromTheFirst"}));
    EXPECT_FALSE(ProjectFile->IsModified());
}

// The question as the English pack words it, in the program's own box:
// saved as screenshots/changedondisk-question.png; its Cancel button,
// clicked, saves nothing.
TEST(ChangedOnDiskBox, TheQuestionInTheProgramsBox)
{
    TempDir dir;
    TempDir config;
    registry::SetFolder(config.path());
    const std::string tour = dir.file("Museum tour.calyra");
    WriteFirst(tour);
    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    form->SetBounds(0, 0, 1280, 860);
    form->Show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->OpenProject(AnsiString(tour)));
    ASSERT_GE(ProjectSynchronizer->AddRoute(u"Mine"), 0);
    SaveElsewhere(tour, u"Theirs");

    InstallShellDialogs();
    std::vector<WideString> texts;
    std::vector<WideString> buttons;
    const int unanswered = testsupport::WatchMessageBoxes(
        [&] { userinput::Key(form->Widget(), Qt::Key_S, Qt::ControlModifier); },
        [&](TMessageBoxForm *box) {
            texts.push_back(box->TntLabelText->GetCaption());
            for (TCalyraManagerButton *b : box->Buttons)
                if (b && b->GetVisible())
                    buttons.push_back(b->GetCaption());
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            box->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/changedondisk-question.png");
            userinput::Click(box->Buttons[2]);
        });
    EXPECT_EQ(unanswered, 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].str().find(u"has changed this project file since this window opened or saved it: '" +
                                  W(tour).str() + u"'."),
              std::u16string::npos)
        << texts[0].ToUtf8();
    EXPECT_NE(texts[0].str().find(u"\r\nCancel: do not save."), std::u16string::npos) << texts[0].ToUtf8();
    EXPECT_EQ(buttons.size(), 3u);
    EXPECT_EQ(Labels(tour), (std::vector<std::string>{"First", "Theirs"}));
    EXPECT_TRUE(ProjectFile->IsModified());
    delete form;
    CalyraManagerMainForm = nullptr;
    registry::SetFolder(std::string());
}
