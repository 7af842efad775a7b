// A project file that another window of the program (a second process) or
// another program has saved since this window opened or saved it, or a file
// this window neither opened nor saved (the new name of a converted older
// project), is not replaced unasked: Ctrl+S asks whether to replace it, save
// under another name or not save. The window's own saves, one after another,
// never ask.
#include "components/calyramanagerbutton.h"
#include "dialogs/messageboxform.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/registry/registry.h"
#include "platform/vcl/dialogctrls.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/startup/winmain.h"
#include "tests/support/childtest.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/messageboxwatch.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmpfschild.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <sys/mount.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kDiskSize = 64 << 10;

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

// A project file of one route, Label.
void WriteProject(const std::string &Path, const std::u16string &Label)
{
    TCalyraProjectFile first(nullptr);
    first.SetFileName(W(Path));
    ASSERT_TRUE(first.SetRoute(0, new TCalyraProjectRoute(&first, WideString(Label))));
    ASSERT_TRUE(first.Save());
}

// A project file of one route, "First".
void WriteFirst(const std::string &Path) { WriteProject(Path, u"First"); }

// A project of an older version of the program at Path, of one route "Old":
// of version 4.3.1.0, or of version 4.2.0.0 in its own element names.
void WriteOld(const std::string &Path, bool Version42)
{
    const std::u16string text =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n<CALYRA_PROJECT>\r\n" +
        std::u16string(Version42 ? u"<VER>4.2.0.0</VER>\r\n<LNG>\r\n<IDX>0</IDX>\r\n<NAM>Old</NAM>\r\n</LNG>\r\n"
                                 : u"<VER>4.3.1.0</VER>\r\n<Route>\r\n<Index>0</Index>\r\n<Label>Old</Label>\r\n"
                                   u"</Route>\r\n") +
        u"</CALYRA_PROJECT>\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    std::ofstream(Path, std::ios::binary) << bytes;
}

std::string Bytes(const std::string &Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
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
    // Starts the window anew with File on its command line, as
    // "CalyraManager File" does.
    void start(const std::string &File)
    {
        std::string argument = File;
        char program[] = "CalyraManager";
        char *argv[] = {program, argument.data(), nullptr};
        SetCommandLineArguments(2, argv);
        TranslationEngine = formEngine;
        delete form;
        SetUp();
        SetCommandLineArguments(1, argv);
    }
    // A change of the project: a route more. (The routes tab says that the
    // new route's pack is the default one; that is not what is tested.)
    void addRoute(const std::u16string &Label)
    {
        ASSERT_GE(ProjectSynchronizer->AddRoute(WideString(Label)), 0);
        QCoreApplication::processEvents();
        shell.boxes.clear();
    }
    // The question about File, as the box shows it: a file changed since
    // this window read or wrote it, or (Other) one it never read nor wrote.
    void expectQuestion(const std::string &File, bool Other = false)
    {
        ASSERT_EQ(shell.boxes.size(), 1u) << (shell.boxes.empty() ? std::string() : shell.boxes.back().Text.ToUtf8());
        EXPECT_EQ(shell.boxes[0].Text.str(), (Other ? u"ProjectFileExists '" : u"ProjectFileChangedOnDisk '") +
                                                 W(File).str() + u"'.\r\n\r\nReplaceChangedProjectFile");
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

// An older project is converted as it opens and named "<name> Updated":
// where a file of that name is there already (an earlier conversion, edited
// since), Ctrl+S asks before it replaces it, as for a file saved elsewhere;
// where none is, it saves unasked. Opened from the command line the project
// carries the new name too. The older file stays as it was.
TEST_F(ChangedOnDisk, AConvertedProjectsNewNameAsksBeforeItReplacesAFile)
{
    struct Case {
        const char *what;
        bool version42;
        bool fromStart;  // named on the command line instead of Ctrl+O
        bool there;      // "tour Updated.calyra" is there already
        int answer;
    } cases[] = {
        {"4.3, Cancel", false, false, true, IDCANCEL},  {"4.3, Yes", false, false, true, IDYES},
        {"4.2.0.0, No", true, false, true, IDNO},       {"4.2.0.0, Yes", true, false, true, IDYES},
        {"4.3 at the start, Cancel", false, true, true, IDCANCEL},
        {"4.3, none there", false, false, false, 0},    {"4.2.0.0 at the start, none there", true, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tour = dir.file("tour.calyra");
        const std::string updated = dir.file("tour Updated.calyra");
        const std::string mine = dir.file("mine.calyra");
        for (const std::string &f : {tour, updated, mine})
            fs::remove(f);
        WriteOld(tour, c.version42);
        const std::string old = Bytes(tour);
        if (c.there)
            WriteProject(updated, u"Edited");
        shell.answers = {IDOK};
        if (c.fromStart) {
            start(tour);
        } else {
            DialogDoubles dialogs;
            dialogs.ChooseFile(W(tour));
            userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier);
        }
        // (The routes tab then says that the route's pack is the default
        // one; that is not what is tested.)
        ASSERT_FALSE(shell.boxes.empty());
        EXPECT_EQ(shell.boxes[0].Text.str(), u"FileConversionNeeded");
        ASSERT_EQ(ProjectFile->GetFileName().ToUtf8(), updated);
        ASSERT_TRUE(ProjectFile->IsModified());
        shell.boxes.clear();

        DialogDoubles dialogs;
        dialogs.ChooseFile(W(mine));
        shell.answers = {c.answer};
        save();
        if (!c.there) {
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
            EXPECT_EQ(Labels(updated), std::vector<std::string>{"Old"});
        } else {
            expectQuestion(updated, true);
        }
        switch (c.answer) {
        case IDCANCEL:
            EXPECT_EQ(Labels(updated), std::vector<std::string>{"Edited"});
            EXPECT_TRUE(ProjectFile->IsModified());
            EXPECT_TRUE(dialogs.choosers.empty());
            break;
        case IDYES:
            EXPECT_EQ(Labels(updated), std::vector<std::string>{"Old"});
            EXPECT_FALSE(ProjectFile->IsModified());
            break;
        case IDNO:
            ASSERT_EQ(dialogs.choosers.size(), 1u);
            EXPECT_EQ(Labels(updated), std::vector<std::string>{"Edited"});
            EXPECT_EQ(Labels(mine), std::vector<std::string>{"Old"});
            EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), mine);
            break;
        }
        // Once written by this window, the file is its own: the next save
        // asks nothing.
        if (!ProjectFile->IsModified()) {
            shell.boxes.clear();
            addRoute(u"Later");
            save();
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
            EXPECT_FALSE(ProjectFile->IsModified());
        }
        EXPECT_EQ(Bytes(tour), old);
        shell.boxes.clear();
        shell.answers.clear();
        ProjectFile->New();
        ProjectSynchronizer->Clear();
    }
}

// What comes in the file's place after this window opened it: a Save
// replaces nothing unasked that the window did not read, and where it
// cannot save, it says why; either way nothing is lost.
TEST_F(ChangedOnDisk, WhatTakesTheFilesPlaceIsAskedAboutOrTold)
{
    const std::string folder = dir.file("tours");
    const std::string tour = folder + "/tour.calyra";
    const std::string other = dir.file("other.calyra");
    const std::string kept = dir.file("kept.calyra");
    const std::string mine = dir.file("mine.calyra");
    enum Outcome { Saved, SavedAsMine, Told, Unsaved };
    struct Case {
        const char *what;
        std::function<void()> change;
        int answer;         // 0: no question
        Outcome outcome;
        const char *reason = "";  // Told: the system's reason
    } cases[] = {
        {"the file gone", [&] { fs::remove(tour); }, 0, Saved},
        {"its folder gone", [&] { fs::remove_all(folder); }, 0, Told, "The system cannot find the path specified."},
        {"a folder in its place, Yes", [&] { fs::remove(tour); fs::create_directories(tour + "/x"); }, IDYES, Told,
         "Access is denied."},
        {"a folder in its place, No", [&] { fs::remove(tour); fs::create_directories(tour + "/x"); }, IDNO,
         SavedAsMine},
        {"a link to another project, Yes", [&] { fs::remove(tour); fs::create_symlink(other, tour); }, IDYES, Saved},
        {"a link to another project, Cancel", [&] { fs::remove(tour); fs::create_symlink(other, tour); }, IDCANCEL,
         Unsaved},
        {"a link to nothing", [&] { fs::remove(tour); fs::create_symlink(dir.file("nowhere"), tour); }, 0, Saved},
        {"a link to the file it was", [&] { fs::rename(tour, kept); fs::create_symlink(kept, tour); }, 0, Saved},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string &f : {folder, other, kept, mine})
            fs::remove_all(f);
        fs::create_directories(folder);
        WriteFirst(tour);
        WriteProject(other, u"Other");
        open(tour);
        addRoute(u"Mine");
        c.change();
        // What is in the file's place now, to compare with what stays.
        const bool link = fs::is_symlink(fs::symlink_status(tour));
        const bool isFolder = !link && fs::is_directory(tour);

        DialogDoubles dialogs;
        dialogs.ChooseFile(W(mine));
        shell.answers = {c.answer};
        save();
        if (c.answer != 0) {
            ASSERT_FALSE(shell.boxes.empty());
            EXPECT_EQ(shell.boxes[0].Text.str(),
                      u"ProjectFileChangedOnDisk '" + W(tour).str() + u"'.\r\n\r\nReplaceChangedProjectFile");
            shell.boxes.erase(shell.boxes.begin());
        }
        const std::vector<std::string> ours{"First", "Mine"};
        switch (c.outcome) {
        case Saved:
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(tour)));
            EXPECT_EQ(Labels(tour), ours);
            EXPECT_FALSE(ProjectFile->IsModified());
            break;
        case SavedAsMine:
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
            ASSERT_EQ(dialogs.choosers.size(), 1u);
            EXPECT_EQ(Labels(mine), ours);
            EXPECT_FALSE(ProjectFile->IsModified());
            break;
        case Told:
            ASSERT_EQ(shell.boxes.size(), 1u);
            EXPECT_EQ(shell.boxes[0].Text.ToUtf8(),
                      "Error while saving project ! '" + tour + "'.\r\n\r\n" + c.reason + "\r\n");
            EXPECT_EQ(shell.boxes[0].CaptionKey.str(), u"Exception");
            EXPECT_TRUE(ProjectFile->IsModified());
            break;
        case Unsaved:
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
            EXPECT_TRUE(ProjectFile->IsModified());
            EXPECT_TRUE(dialogs.choosers.empty());
            break;
        }
        // What came in the file's place is left as it came, but where the
        // person agreed to replace it; the other project and the file it
        // was are whole.
        if (c.outcome != Saved) {
            EXPECT_EQ(fs::is_symlink(fs::symlink_status(tour)), link);
            EXPECT_EQ(!link && fs::is_directory(tour), isFolder);
        }
        EXPECT_EQ(Labels(other), std::vector<std::string>{"Other"});
        if (fs::exists(kept)) {
            EXPECT_EQ(Labels(kept), std::vector<std::string>{"First"});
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

// Run in a child process by the next test, with a small tmpfs mounted on
// CALYRA_CHILD_DISK that holds the project: the disk fills up, or becomes
// read-only, after the window opened the project (and, on the full disk,
// after another window saved it). Each save says why it failed, keeps the
// file as it was and the project unsaved; once there is room, the save asks
// and writes.
TEST_F(ChangedOnDisk, DISABLED_SaveOnTheMountedDisk)
{
    const char *disk = std::getenv("CALYRA_CHILD_DISK");
    const char *how = std::getenv("CALYRA_CHILD_HOW");
    ASSERT_TRUE(disk && how);
    const bool full = std::string(how) == "full";
    const std::string tour = std::string(disk) + "/tour.calyra";
    WriteFirst(tour);
    open(tour);
    addRoute(u"Mine");
    if (full) {
        SaveElsewhere(tour, u"Theirs");
        FillDisk(disk, kDiskSize);
    } else if (!RemountInChild(disk, MS_RDONLY)) {
        return;
    }
    const std::vector<std::string> before = Labels(tour);
    shell.answers = {IDYES};
    save();
    ASSERT_EQ(shell.boxes.size(), full ? 2u : 1u);
    if (full)
        shell.boxes.erase(shell.boxes.begin());
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "Error while saving project ! '" + tour + "'.\r\n\r\n" +
                                                (full ? "There is not enough space on the disk."
                                                      : "The media is write protected.") +
                                                "\r\n");
    EXPECT_TRUE(ProjectFile->IsModified());
    EXPECT_EQ(Labels(tour), before);
    // Nothing of the failed save is left on the disk.
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(disk))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> left = full ? std::vector<std::string>{"other program's file", "tour.calyra"}
                                               : std::vector<std::string>{"tour.calyra"};
    EXPECT_EQ(names, left);
    if (!full)
        return;
    // Room again: still the other window's file, so the save asks first.
    fs::remove(std::string(disk) + "/other program's file");
    shell.boxes.clear();
    shell.answers = {IDYES};
    save();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].CaptionKey.str(), u"ProjectFileChanged");
    EXPECT_FALSE(ProjectFile->IsModified());
    EXPECT_EQ(Labels(tour), (std::vector<std::string>{"First", "Mine"}));
}

TEST_F(ChangedOnDisk, ASaveOnAFullOrReadOnlyDiskSaysWhyAndKeepsTheFile)
{
    for (const char *how : {"full", "read-only"}) {
        SCOPED_TRACE(how);
        const std::string disk = dir.file(std::string("disk-") + how);
        fs::create_directories(disk);
        TmpfsChildTest child("ChangedOnDisk.DISABLED_SaveOnTheMountedDisk",
                             {{"CALYRA_CHILD_DISK", disk}, {"CALYRA_CHILD_HOW", how}, {"TMPDIR", dir.path()}},
                             dir.file(std::string("child-") + how + ".out"), disk, kDiskSize);
        if (!child.ExpectPassed(120000))
            GTEST_SKIP() << child.WhyNotRun();
    }
}

// Run by a test below in a child process: a second window of the program
// opens the project (CALYRA_CHILD_PROJECT) with Ctrl+O and is closed, any
// question whether to save it answered No.
TEST(ChangedOnDiskChild, DISABLED_OpenAndClose)
{
    const char *project = std::getenv("CALYRA_CHILD_PROJECT");
    ASSERT_TRUE(project);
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
    shell.answers = {IDNO, IDNO};
    EXPECT_TRUE(form->AskToClose());
    TranslationEngine = formEngine;
    delete form;
    CalyraManagerMainForm = nullptr;
    registry::SetFolder(std::string());
}

// A second window that only opens the project and is closed leaves the file
// as it was: the first window's save then asks nothing.
TEST_F(ChangedOnDisk, ASecondWindowThatOnlyOpensTheProjectChangesNothing)
{
    const std::string tour = dir.file("tour.calyra");
    WriteFirst(tour);
    open(tour);
    addRoute(u"FromTheFirst");
    const std::string before = Bytes(tour);
    {
        ChildTest second("ChangedOnDiskChild.DISABLED_OpenAndClose", {{"CALYRA_CHILD_PROJECT", tour}},
                         dir.file("second.out"));
        ASSERT_TRUE(second.WaitFor(120000)) << second.Output();
        ASSERT_TRUE(second.Succeeded()) << second.Output();
    }
    EXPECT_EQ(Bytes(tour), before);
    save();
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    EXPECT_FALSE(ProjectFile->IsModified());
    EXPECT_EQ(Labels(tour), (std::vector<std::string>{"First", "FromTheFirst"}));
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

// The question is answered after the file went, or became a folder, while
// it was up: Yes writes the project where nothing is, and where it cannot
// write, the next box says why and the project stays unsaved; No saves
// under the chosen name; Cancel leaves what came there.
TEST(ChangedOnDiskBox, TheQuestionAnsweredAfterTheFileWentOrBecameAFolder)
{
    TempDir dir;
    TempDir config;
    registry::SetFolder(config.path());
    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    form->Show();
    QCoreApplication::processEvents();
    InstallShellDialogs();
    const std::string tour = dir.file("tour.calyra");
    const std::string mine = dir.file("mine.calyra");
    struct Case {
        const char *what;
        bool toFolder;  // the file becomes a folder; else it goes
        int button;     // 0 Yes, 1 No, 2 Cancel
    } cases[] = {
        {"gone, Yes", false, 0},
        {"gone, No", false, 1},
        {"a folder, Yes", true, 0},
        {"a folder, Cancel", true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tour);
        fs::remove(mine);
        WriteFirst(tour);
        // What the routes tab says of the routes' packs is not what is
        // tested: its boxes are closed.
        bool opened = false;
        testsupport::WatchMessageBoxes(
            [&] {
                opened = form->OpenProject(AnsiString(tour)) && ProjectSynchronizer->AddRoute(u"Mine") >= 0;
            },
            [](TMessageBoxForm *box) { userinput::Click(box->Buttons[0]); });
        ASSERT_TRUE(opened);
        SaveElsewhere(tour, u"Theirs");

        DialogDoubles dialogs;
        dialogs.ChooseFile(W(mine));
        std::vector<std::u16string> texts;
        const int unanswered = testsupport::WatchMessageBoxes(
            [&] { userinput::Key(form->Widget(), Qt::Key_S, Qt::ControlModifier); },
            [&](TMessageBoxForm *box) {
                texts.push_back(box->TntLabelText->GetCaption().str());
                if (texts.size() == 1) {
                    fs::remove(tour);
                    if (c.toFolder)
                        fs::create_directories(tour + "/x");
                    userinput::Click(box->Buttons[c.button]);
                } else {
                    userinput::Click(box->Buttons[0]);
                }
            });
        EXPECT_EQ(unanswered, 0);
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts[0].find(u"has changed this project file"), std::u16string::npos) << WideString(texts[0]).ToUtf8();
        const std::vector<std::string> ours{"First", "Mine"};
        if (c.button == 1) {
            EXPECT_EQ(texts.size(), 1u);
            EXPECT_EQ(Labels(mine), ours);
            EXPECT_FALSE(fs::exists(tour));
            EXPECT_FALSE(ProjectFile->IsModified());
        } else if (!c.toFolder) {
            EXPECT_EQ(texts.size(), 1u);
            EXPECT_EQ(Labels(tour), ours);
            EXPECT_FALSE(ProjectFile->IsModified());
        } else {
            // Yes: told why; Cancel: nothing more.
            ASSERT_EQ(texts.size(), c.button == 0 ? 2u : 1u);
            if (c.button == 0) {
                EXPECT_EQ(texts[1].rfind(u"Error while saving project ! '" + W(tour).str() + u"'.", 0), 0u)
                    << WideString(texts[1]).ToUtf8();
            }
            EXPECT_TRUE(fs::is_directory(tour + "/x"));
            EXPECT_TRUE(ProjectFile->IsModified());
            EXPECT_TRUE(dialogs.choosers.empty());
        }
    }
    delete form;
    CalyraManagerMainForm = nullptr;
    registry::SetFolder(std::string());
}

// The question about a file this window never opened, in the English pack's
// words, in the program's own box: a converted project's new name meets an
// earlier conversion. Saved as screenshots/existingfile-question.png; its
// Cancel button, clicked, saves nothing.
TEST(ChangedOnDiskBox, TheQuestionAboutAFileTheWindowNeverOpened)
{
    TempDir dir;
    TempDir config;
    registry::SetFolder(config.path());
    const std::string tour = dir.file("Museum tour.calyra");
    const std::string updated = dir.file("Museum tour Updated.calyra");
    WriteOld(tour, false);
    WriteProject(updated, u"Edited");
    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    form->SetBounds(0, 0, 1280, 860);
    form->Show();
    QCoreApplication::processEvents();
    InstallShellDialogs();
    // The conversion is agreed to; the routes tab's word on the route's
    // pack is taken note of.
    bool opened = false;
    testsupport::WatchMessageBoxes([&] { opened = form->OpenProject(AnsiString(tour)); },
                                   [](TMessageBoxForm *box) { userinput::Click(box->Buttons[0]); });
    ASSERT_TRUE(opened);
    ASSERT_EQ(ProjectFile->GetFileName().ToUtf8(), updated);

    std::vector<WideString> texts;
    const int unanswered = testsupport::WatchMessageBoxes(
        [&] { userinput::Key(form->Widget(), Qt::Key_S, Qt::ControlModifier); },
        [&](TMessageBoxForm *box) {
            texts.push_back(box->TntLabelText->GetCaption());
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            box->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/existingfile-question.png");
            userinput::Click(box->Buttons[2]);
        });
    EXPECT_EQ(unanswered, 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].str().find(u"A file of this name already exists, and this window has neither opened nor saved "
                                  u"it: '" + W(updated).str() + u"'."),
              std::u16string::npos)
        << texts[0].ToUtf8();
    EXPECT_NE(texts[0].str().find(u"What the file holds now is then lost."), std::u16string::npos) << texts[0].ToUtf8();
    EXPECT_EQ(Labels(updated), std::vector<std::string>{"Edited"});
    EXPECT_TRUE(ProjectFile->IsModified());
    delete form;
    CalyraManagerMainForm = nullptr;
    registry::SetFolder(std::string());
}
