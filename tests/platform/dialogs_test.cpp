// The dialogs that ask a person something: file and folder choosers, the
// input box and the plain message boxes, over scripted backends and over
// the Qt ones.
#include "platform/vcl/dialogs.h"
#include "platform/win/msgbox.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

std::vector<std::u16string> patternsOf(const TFileFilter &f)
{
    std::vector<std::u16string> p;
    for (const WideString &s : f.Patterns)
        p.push_back(s.str());
    return p;
}

} // namespace

struct FilterCase {
    const char *filter;
    std::vector<std::u16string> texts;
    std::vector<std::vector<std::u16string>> patterns;
};

class FileFilterParse : public ::testing::TestWithParam<FilterCase> {};

// Sizes are compared first with ASSERT so the loop below never indexes past the expected vectors;
// the filter string is streamed so a failing row names itself.
TEST_P(FileFilterParse, SplitsTextsAndPatterns)
{
    const FilterCase &c = GetParam();
    const auto filters = ParseFileFilter(c.filter);
    ASSERT_EQ(filters.size(), c.texts.size()) << c.filter;
    for (size_t i = 0; i < filters.size(); ++i) {
        EXPECT_EQ(filters[i].Text.str(), c.texts[i]);
        EXPECT_EQ(patternsOf(filters[i]), c.patterns[i]);
    }
}

// Rows cover the empty filter (no entries), blanks around the separator, a text whose own
// parentheses and semicolons stay part of the text while the pattern field splits on ';', a
// trailing text with no pattern field, and "Empty||", whose empty pattern field drops that entry
// and leaves the next pair.
INSTANTIATE_TEST_SUITE_P(
    Table, FileFilterParse,
    ::testing::Values(
        FilterCase{"", {}, {}},
        FilterCase{"Calyra Manager Files|*.calyra", {u"Calyra Manager Files"}, {{u"*.calyra"}}},
        // Blanks around "|" go.
        FilterCase{"Calyra Manager Files | *.calyra", {u"Calyra Manager Files"}, {{u"*.calyra"}}},
        FilterCase{"Images Files(*.jpg; *.bmp; *.png)|*.jpg;*.bmp;*.png|All Files (*.*)|*.*",
                   {u"Images Files(*.jpg; *.bmp; *.png)", u"All Files (*.*)"},
                   {{u"*.jpg", u"*.bmp", u"*.png"}, {u"*.*"}}},
        // A text without patterns is left out.
        FilterCase{"Message Packs (*.LNG)|*.LNG|Dangling", {u"Message Packs (*.LNG)"}, {{u"*.LNG"}}},
        FilterCase{"Empty||Wav|*.wav", {u"Wav"}, {{u"*.wav"}}}));

// Flags passed to DefaultMessageBoxResult and the answer expected when no one presses a button.
struct DefaultButtonCase {
    int flags;
    int expected;
};

class DefaultButton : public ::testing::TestWithParam<DefaultButtonCase> {};

TEST_P(DefaultButton, FollowsSetAndDefaultFlag)
{
    // Flags are streamed in hex so a failing row shows the bits it was built from.
    EXPECT_EQ(DefaultMessageBoxResult(GetParam().flags), GetParam().expected) << std::hex << GetParam().flags;
}

// The DEFBUTTON bits pick among the box's own buttons: MB_OKCANCEL with DEFBUTTON2 gives IDCANCEL
// and MB_ABORTRETRYIGNORE with DEFBUTTON2 gives IDRETRY, but MB_OK with DEFBUTTON2 stays IDOK
// because OK is its only button; in these rows icon and modality bits never move the answer off
// the first button.
INSTANTIATE_TEST_SUITE_P(Table, DefaultButton,
                         ::testing::Values(DefaultButtonCase{MB_OK, IDOK}, DefaultButtonCase{MB_OK | MB_DEFBUTTON2, IDOK},
                                           DefaultButtonCase{MB_OKCANCEL | MB_ICONQUESTION, IDOK},
                                           DefaultButtonCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                                           DefaultButtonCase{MB_YESNO | MB_ICONERROR | MB_SYSTEMMODAL, IDYES},
                                           DefaultButtonCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                                           DefaultButtonCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                                           DefaultButtonCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                                           DefaultButtonCase{MB_RETRYCANCEL, IDRETRY},
                                           DefaultButtonCase{0x0F, IDOK}));

// With no dialog backend installed, the choosers and the input query all report cancel and leave
// their in/out values as they were; the Qt tests below call RemoveDialogBackends after each run,
// which keeps this true whatever order the tests run in.
TEST(FileChooser, WithoutBackendIsCancelled)
{
    TTntOpenDialog dialog(nullptr);
    dialog.FileName = "/keep.calyra";
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, WideString("/keep.calyra"));
    WideString dir = "/keep";
    EXPECT_FALSE(WideSelectDirectory("Select output directory", "", dir));
    EXPECT_EQ(dir, WideString("/keep"));
    WideString value = "x";
    EXPECT_FALSE(WideInputQuery("c", "p", value));
    EXPECT_EQ(value, WideString("x"));
}

TEST(FileChooser, OpenAsksWithItsPropertiesAndTakesTheAnswer)
{
    TempDir dir;
    // The name holds a non-ASCII letter, so the path must come back through WideString unchanged.
    const std::string file = dir.write("ü.calyra", "x");
    DialogDoubles dialogs;
    TTntOpenDialog dialog(nullptr);
    dialog.Title = "Open project";
    // The blanks around the first '|' must be stripped, which the Filters[0].Text check below
    // confirms.
    dialog.Filter = "Calyra Manager Files | *.calyra|All|*.*";
    dialog.FilterIndex = 1;
    dialog.FileName = "old.calyra";
    dialog.InitialDir = WideString(dir.path());
    dialog.DefaultExt = "calyra";
    dialog.Options = ofFileMustExist | ofPathMustExist | ofHideReadOnly;
    // The queued answer names the file and filter 2; only one answer is queued, so exactly one
    // chooser request is expected.
    dialogs.ChooseFile(WideString(file), 2);
    ASSERT_TRUE(dialog.Execute());

    ASSERT_EQ(dialogs.choosers.size(), 1u);
    // The request carries the dialog's properties as they were before Execute, including the old
    // FileName, not the answer.
    const TChooserRequest &r = dialogs.choosers[0];
    EXPECT_EQ(r.Kind, TChooserRequest::ckOpen);
    EXPECT_EQ(r.Title, WideString("Open project"));
    ASSERT_EQ(r.Filters.size(), 2u);
    EXPECT_EQ(r.Filters[0].Text, WideString("Calyra Manager Files"));
    EXPECT_EQ(r.FilterIndex, 1);
    EXPECT_EQ(r.FileName, WideString("old.calyra"));
    EXPECT_EQ(r.InitialDir, WideString(dir.path()));
    EXPECT_EQ(r.DefaultExt, WideString("calyra"));

    // On success the dialog takes the chosen name and filter, GetFiles holds that one name, and
    // because the file ends in DefaultExt, ofExtensionDifferent stays clear.
    EXPECT_EQ(dialog.FileName, WideString(file));
    EXPECT_EQ(dialog.FilterIndex, 2);
    ASSERT_EQ(dialog.GetFiles()->Count(), 1);
    EXPECT_EQ(dialog.GetFiles()->Get(0), WideString(file));
    EXPECT_FALSE(dialog.Options & ofExtensionDifferent);

    // Cancelling keeps what the dialog had.
    dialogs.CancelChooser();
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, WideString(file));
}

// DefaultExt set on the save dialog, the name the chooser returns, the FileName expected
// afterwards, and whether ofExtensionDifferent should end up set.
struct ExtensionCase {
    const char *defaultExt;
    const char *chosen;
    const char *fileName;
    bool different;
};

class ChooserExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ChooserExtension, DefaultExtensionAddedAndDifferenceReported)
{
    const ExtensionCase &c = GetParam();
    DialogDoubles dialogs;
    TTntSaveDialog dialog(nullptr);
    dialog.DefaultExt = c.defaultExt;
    dialogs.ChooseFile(c.chosen);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, WideString(c.fileName));
    EXPECT_EQ((dialog.Options & ofExtensionDifferent) != 0, c.different) << c.chosen;
}

// A name without an extension gets DefaultExt appended with or without its leading dot ("clip"
// with ".mp4" gives "clip.mp4"); a different extension is kept and flagged; the comparison ignores
// case ("pack.lng" against "LNG" is not different); an empty DefaultExt adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooserExtension,
    ::testing::Values(ExtensionCase{"calyra", "/tmp/a", "/tmp/a.calyra", false},
                      ExtensionCase{".mp4", "/tmp/clip", "/tmp/clip.mp4", false},
                      ExtensionCase{".mp4", "/tmp/clip.AVI", "/tmp/clip.AVI", true},
                      ExtensionCase{"LNG", "/tmp/pack.lng", "/tmp/pack.lng", false},
                      // A dot in a folder name is no extension.
                      ExtensionCase{"calyra", "/tmp/v1.0/a", "/tmp/v1.0/a.calyra", false},
                      ExtensionCase{"", "/tmp/a", "/tmp/a", false}));

TEST(FileChooser, SaveAsksBeforeReplacingAnExistingFile)
{
    TempDir dir;
    // write creates the file on disk while file only builds a path, so only "existing" can bring
    // up the replace question.
    const WideString existing(dir.write("p.calyra", "x"));
    const WideString fresh(dir.file("q.calyra"));
    // ShellDoubles records every message box in boxes and answers each one from its answers list.
    ShellDoubles shell;
    DialogDoubles dialogs;
    TTntSaveDialog dialog(nullptr);
    dialog.Title = "Save";
    dialog.DefaultExt = "calyra";
    dialog.Options = ofOverwritePrompt | ofHideReadOnly;

    // No: the chooser comes back with that name; then a new file needs no
    // question.
    shell.answers = {IDNO};
    dialogs.ChooseFile(existing);
    dialogs.ChooseFile(fresh);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, fresh);
    ASSERT_EQ(shell.boxes.size(), 1u);
    // The question is a plain box titled with the dialog's Title, and its button kind, the bits
    // under the 0x0F mask, is Yes/No.
    EXPECT_TRUE(shell.boxes[0].Plain);
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString("Save"));
    EXPECT_EQ(shell.boxes[0].Flags & 0x0F, MB_YESNO);
    // Yes replaces the file: the question takes no answer in its first
    // moments.
    EXPECT_TRUE(shell.boxes[0].Flags & MB_HOLDANSWER);
    // Pos returns 0 when the text is absent, so a non-zero result means the question names the
    // file.
    EXPECT_NE(shell.boxes[0].Text.Pos(existing), 0);
    ASSERT_EQ(dialogs.choosers.size(), 2u);
    EXPECT_EQ(dialogs.choosers[0].Kind, TChooserRequest::ckSave);
    // The second request's FileName is the refused name rather than the dialog's starting
    // FileName.
    EXPECT_EQ(dialogs.choosers[1].FileName, existing);

    // Yes replaces.
    shell.answers = {IDYES};
    dialogs.ChooseFile(existing);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, existing);
    // One more box, the question answered Yes, makes two in total.
    EXPECT_EQ(shell.boxes.size(), 2u);

    // Without the option nothing is asked.
    dialog.Options = 0;
    dialogs.ChooseFile(existing);
    ASSERT_TRUE(dialog.Execute());
    // The count stays at two, so without ofOverwritePrompt no box is shown even for an existing
    // file.
    EXPECT_EQ(shell.boxes.size(), 2u);
}

// With ofFileMustExist and ofPathMustExist, each unacceptable answer brings an error box titled
// "Open" and then another chooser request, until an answer passes or the chooser is cancelled.
TEST(FileChooser, MissingFilesAndFoldersAreRefusedAndAskedAgain)
{
    TempDir dir;
    const WideString present(dir.write("a.lng", "x"));
    ShellDoubles shell;
    DialogDoubles dialogs;
    TTntOpenDialog dialog(nullptr);
    // ofAllowMultiSelect lets the final two-name answer be kept whole; the same name given twice
    // still counts as two files.
    dialog.Options = ofFileMustExist | ofPathMustExist | ofAllowMultiSelect;
    // A missing file, then a file in a missing folder, then a folder, then
    // two good files; the last answer is taken.
    dialogs.ChooseFile(WideString(dir.file("none.lng")));
    dialogs.ChooseFile(WideString(dir.file("gone/a.lng")));
    dialogs.ChooseFile(WideString(dir.path()));
    dialogs.ChooseFiles({present, present});
    ASSERT_TRUE(dialog.Execute());
    ASSERT_EQ(shell.boxes.size(), 3u);
    // The three boxes follow the three refused answers in order: a missing file, a missing folder,
    // then a folder given where a file is wanted.
    EXPECT_NE(shell.boxes[0].Text.Pos("File not found."), 0);
    EXPECT_NE(shell.boxes[1].Text.Pos("Path does not exist."), 0);
    EXPECT_NE(shell.boxes[2].Text.Pos("not valid"), 0);
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString("Open"));
    EXPECT_EQ(dialog.GetFiles()->Count(), 2);
    // Four requests are the three refused answers plus the accepted one.
    EXPECT_EQ(dialogs.choosers.size(), 4u);

    // A refusal followed by Cancel: false, the dialog unchanged.
    dialog.FileName = "";
    dialogs.ChooseFile(WideString(dir.file("none.lng")));
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(dialog.FileName.IsEmpty());
}

// Without ofAllowMultiSelect, a multi-name answer is cut down to its first name, which becomes
// FileName.
TEST(FileChooser, SingleChoiceKeepsTheFirstFile)
{
    DialogDoubles dialogs;
    TTntOpenDialog dialog(nullptr);
    dialogs.ChooseFiles({"/a.mp3", "/b.mp3"});
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetFiles()->Count(), 1);
    EXPECT_EQ(dialog.FileName, WideString("/a.mp3"));
}

struct FolderCase {
    const char *chosen;
    const char *expected;
};

class FolderChooser : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderChooser, ChosenFolderWithoutTrailingSeparator)
{
    DialogDoubles dialogs;
    WideString dir = "/start";
    // The folder chooser gets the current folder as its FileName and the caption as its Title, and
    // its answer loses any trailing separators.
    dialogs.ChooseFile(GetParam().chosen);
    ASSERT_TRUE(WideSelectDirectory("Select output directory", "", dir));
    EXPECT_EQ(dir, WideString(GetParam().expected));
    ASSERT_EQ(dialogs.choosers.size(), 1u);
    EXPECT_EQ(dialogs.choosers[0].Kind, TChooserRequest::ckFolder);
    EXPECT_EQ(dialogs.choosers[0].Title, WideString("Select output directory"));
    EXPECT_EQ(dialogs.choosers[0].FileName, WideString("/start"));
}

// "/media/card//" shows that repeated trailing separators all go, while the root "/" is left as it
// is.
INSTANTIATE_TEST_SUITE_P(Table, FolderChooser,
                         ::testing::Values(FolderCase{"/media/card", "/media/card"}, FolderCase{"/media/card/", "/media/card"},
                                           FolderCase{"/media/card//", "/media/card"}, FolderCase{"/", "/"}));

// Cancel returns false and leaves the in/out folder untouched.
TEST(FolderChooser, CancelKeepsTheFolder)
{
    DialogDoubles dialogs;
    WideString dir = "/start";
    dialogs.CancelChooser();
    EXPECT_FALSE(WideSelectDirectory("c", "", dir));
    EXPECT_EQ(dir, WideString("/start"));
}

// Two answers are queued, a text and std::nullopt, and the second query returning false shows that
// nullopt acts as Cancel.
TEST(InputQuery, AnswersAndCancels)
{
    DialogDoubles dialogs;
    WideString value = "Default";
    // Leading and trailing blanks and a non-ASCII letter show that the text comes back exactly as
    // given.
    dialogs.inputAnswers = {WideString(u"  Paket \u00fc "), std::nullopt};
    ASSERT_TRUE(WideInputQuery("AddNew", "Name", value));
    EXPECT_EQ(value.str(), u"  Paket \u00fc ");  // as typed; callers trim
    EXPECT_FALSE(WideInputQuery("AddNew", "Name", value));
    EXPECT_EQ(value.str(), u"  Paket \u00fc ");
    ASSERT_EQ(dialogs.inputs.size(), 2u);
    EXPECT_EQ(dialogs.inputs[0].Caption, WideString("AddNew"));
    EXPECT_EQ(dialogs.inputs[0].Prompt, WideString("Name"));
    // The first request proposes the value held before the query, "Default".
    EXPECT_EQ(dialogs.inputs[0].Value, WideString("Default"));
}

// Boxes from MessageBoxA/W and from the class library's ShowMessage are both recorded, and each
// carries flags saying which path it came from.
TEST(PlainMessageBox, SystemAndClassLibraryBoxesAreRecorded)
{
    ShellDoubles shell;
    shell.answers = {IDNO};
    EXPECT_EQ(MessageBoxA(nullptr, "Calyra Manager seems to be hung.", "Calyra Manager time-out", 0x1014), IDNO);
    ShowMessage("Cannot select a partition root as output directory");
    // A stale owner is no owner; the box still shows.
    EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x1234), "t", "c", MB_OKCANCEL), IDOK);
    // Three boxes in call order: MessageBoxA, ShowMessage, then the stale-owner call, whose IDOK
    // is what DefaultMessageBoxResult gives for MB_OKCANCEL.
    ASSERT_EQ(shell.boxes.size(), 3u);
    EXPECT_TRUE(shell.boxes[0].Plain);
    EXPECT_FALSE(shell.boxes[0].ClassLibrary);
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString("Calyra Manager time-out"));
    EXPECT_EQ(shell.boxes[0].Flags, MB_YESNO | MB_ICONERROR | MB_SYSTEMMODAL);
    EXPECT_TRUE(shell.boxes[1].ClassLibrary);
    EXPECT_EQ(shell.boxes[1].Flags, MB_OK);
    // ShowMessage uses MB_OK and titles its box with the application display name.
    EXPECT_EQ(shell.boxes[1].CaptionKey.str(), QApplication::applicationDisplayName().toStdU16String());
    EXPECT_EQ(shell.boxes[1].Text, WideString("Cannot select a partition root as output directory"));
}

// With no backend the box is never shown and the answer is the default button: DEFBUTTON2 on
// Yes/No gives IDNO, as in the DefaultButton table.
TEST(PlainMessageBox, WithoutBackendAnswersTheDefaultButton)
{
    EXPECT_EQ(MessageBoxW(nullptr, "t", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

namespace {

// Runs Action on the modal widget of type W once it is shown: the dialog
// posts itself when it opens, so a queued call reaches it inside its loop.
template <typename W>
void whenShown(std::function<void(W *)> Action)
{
    // A zero-delay singleShot queues the lambda on the event loop, which the modal dialog's own
    // loop keeps running; Action is captured by value so it outlives this call.
    QTimer::singleShot(0, qApp, [Action] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w) {
            // Not yet modal: look again on the next turn of the loop.
            whenShown<W>(Action);
            return;
        }
        Action(w);
    });
}

} // namespace

// Flags for MessageBoxW, the button to click (NoButton closes the box through reject), the
// expected result, and the icon and button count the Qt box should show.
struct QtBoxCase {
    int flags;
    QMessageBox::StandardButton press;  // NoButton: close with Escape
    int expected;
    QMessageBox::Icon icon;
    int buttons;
};

class QtPlainBox : public ::testing::TestWithParam<QtBoxCase> {};

TEST_P(QtPlainBox, ButtonsIconAndAnswer)
{
    const QtBoxCase &c = GetParam();
    // InstallQtDialogs sends MessageBoxW to a real QMessageBox, and RemoveDialogBackends right
    // after the call puts later tests back on the no-backend path.
    InstallQtDialogs();
    QString title, text;
    bool onTop = false;
    int buttons = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The box is read from inside its modal loop, and the values are copied into locals because
    // the checks run only after MessageBoxW returns.
    whenShown<QMessageBox>([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        buttons = int(box->buttons().size());
        icon = box->icon();
        if (c.press == QMessageBox::NoButton)
            box->reject();
        else
            box->button(c.press)->click();
    });
    // The text uses CRLF and the caption a non-ASCII letter; the checks expect a bare LF in the Qt
    // box and the caption intact.
    const int result = MessageBoxW(nullptr, u"Line 1\r\nLine 2", u"Caption \u00e9", c.flags);
    RemoveDialogBackends();
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(title, QString::fromUtf8("Caption \u00e9"));
    EXPECT_EQ(text, QStringLiteral("Line 1\nLine 2"));
    // Every row expects the box to stay on top, whether or not MB_SYSTEMMODAL is set.
    EXPECT_TRUE(onTop);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(icon, c.icon);
}

// Rows closed with NoButton show what closing without a button returns: IDCANCEL when Cancel
// exists, IDNO for Yes/No whatever the default button, IDABORT for Abort/Retry/Ignore, IDOK for a
// lone OK; MB_OK without an icon bit shows NoIcon.
INSTANTIATE_TEST_SUITE_P(
    Table, QtPlainBox,
    ::testing::Values(QtBoxCase{MB_OK | MB_ICONERROR, QMessageBox::Ok, IDOK, QMessageBox::Critical, 1},
                      QtBoxCase{MB_YESNO | MB_ICONERROR | MB_SYSTEMMODAL, QMessageBox::No, IDNO, QMessageBox::Critical, 2},
                      QtBoxCase{MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::NoButton, IDCANCEL, QMessageBox::Question, 3},
                      QtBoxCase{MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, QMessageBox::NoButton, IDNO, QMessageBox::Warning, 2},
                      QtBoxCase{MB_OKCANCEL | MB_ICONINFORMATION, QMessageBox::Ok, IDOK, QMessageBox::Information, 2},
                      // Closed without a button: the answer that changes
                      // nothing, not the default Yes (the watchdog's "End
                      // the program?").
                      QtBoxCase{MB_YESNO | MB_ICONERROR | MB_SYSTEMMODAL, QMessageBox::NoButton, IDNO,
                                QMessageBox::Critical, 2},
                      QtBoxCase{MB_ABORTRETRYIGNORE | MB_ICONERROR, QMessageBox::NoButton, IDABORT, QMessageBox::Critical,
                                3},
                      QtBoxCase{MB_OK, QMessageBox::NoButton, IDOK, QMessageBox::NoIcon, 1}));

// MessageBoxW called from a std::thread must still build its box on the GUI thread, while the main
// thread runs its event loop until the worker reports back.
TEST(QtPlainBox, FromAWorkerThreadTheBoxShowsOnTheGuiThread)
{
    InstallQtDialogs();
    bool onGui = false;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        onGui = box->thread() == qApp->thread();
        box->button(QMessageBox::Ok)->click();
    });
    int result = 0;
    bool finished = false;
    std::thread worker([&] {
        result = MessageBoxW(nullptr, "Exception raised in file copy thread:", "CALYRA MANAGER EXCEPTION", MB_OK | MB_ICONERROR);
        // The flag is set through a queued call on qApp, so it is written on the main thread, the
        // one reading it below.
        QMetaObject::invokeMethod(qApp, [&] { finished = true; }, Qt::QueuedConnection);
    });
    // WaitForMoreEvents blocks until an event arrives, so the loop sleeps instead of spinning; the
    // queued call that sets finished is one such event.
    while (!finished)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // join comes only after finished is set, by which time the worker has already returned from
    // MessageBoxW.
    worker.join();
    RemoveDialogBackends();
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(onGui);
}

// A real QFileDialog: the filter text is turned into Qt name filters, FilterIndex 1 preselects the
// first one, and the filter chosen in the dialog comes back 1-based.
TEST(QtChooser, FiltersTitleAndChosenFilterGoThroughQFileDialog)
{
    TempDir dir;
    const std::string file = dir.write("b.ogg", "x");
    InstallQtDialogs();
    QStringList filters;
    QString title, selectedFilter;
    bool noOverwriteQuestion = false;
    whenShown<QFileDialog>([&](QFileDialog *d) {
        filters = d->nameFilters();
        title = d->windowTitle();
        selectedFilter = d->selectedNameFilter();
        noOverwriteQuestion = d->testOption(QFileDialog::DontConfirmOverwrite);
        // The second filter and the existing file are chosen, so FilterIndex should read 2
        // afterwards.
        d->selectNameFilter(filters.value(1));
        d->selectFile(QString::fromStdString(file));
        static_cast<QDialog *>(d)->accept();  // QFileDialog's own is protected
    });
    TTntOpenDialog dialog(nullptr);
    dialog.Title = "Open audio";
    dialog.Filter = "MP3 Files (.mp3)|*.mp3|Ogg Files (.ogg)|*.ogg";
    dialog.FilterIndex = 1;
    dialog.InitialDir = WideString(dir.path());
    dialog.Options = ofFileMustExist | ofPathMustExist;
    const bool ok = dialog.Execute();
    RemoveDialogBackends();
    ASSERT_TRUE(ok);
    EXPECT_EQ(title, QStringLiteral("Open audio"));
    // Each Qt filter is the original text with its patterns appended in parentheses, even when the
    // text already shows them.
    EXPECT_EQ(filters, QStringList({QStringLiteral("MP3 Files (.mp3) (*.mp3)"), QStringLiteral("Ogg Files (.ogg) (*.ogg)")}));
    EXPECT_EQ(selectedFilter, filters.value(0));
    // The open chooser is expected to set DontConfirmOverwrite on the QFileDialog.
    EXPECT_TRUE(noOverwriteQuestion);
    EXPECT_EQ(dialog.FileName, WideString(file));
    EXPECT_EQ(dialog.FilterIndex, 2);
}

// The window system shows the title with the program's name after it; the
// box is wide enough for the bar to show that whole, beside its buttons.
TEST(QtInputQuery, TheTitleFitsTheBox)
{
    InstallQtDialogs();
    // The display name is saved here and restored at the end so later tests see what they started
    // with.
    const QString program = QApplication::applicationDisplayName();
    // A fixed display name makes the measured title the same on every machine.
    QApplication::setApplicationDisplayName(QStringLiteral("Calyra Manager"));
    for (const char *caption : {"New message pack", "Duplicate a message pack"}) {
        int width = 0;
        whenShown<QInputDialog>([&](QInputDialog *d) {
            width = d->width();
            // Rejecting cancels the query, so WideInputQuery returns false and only the recorded
            // width matters.
            d->reject();
        });
        WideString value;
        EXPECT_FALSE(WideInputQuery(caption, "Name of the message pack", value));
        // The title is measured in the bold application font with an em dash and the display name
        // appended; the extra 100 pixels are the room left for the bar's buttons.
        QFont bold = QApplication::font();
        bold.setBold(true);
        const int title = QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(caption) +
                                                               QStringLiteral(" \u2014 Calyra Manager"));
        EXPECT_GE(width, title + 100) << caption;
    }
    QApplication::setApplicationDisplayName(program);
    RemoveDialogBackends();
}

// The prompt becomes the dialog's label, the in/out value is proposed as its text, and the
// accepted text replaces that value.
TEST(QtInputQuery, TextGoesThroughQInputDialog)
{
    InstallQtDialogs();
    QString label, proposed;
    whenShown<QInputDialog>([&](QInputDialog *d) {
        label = d->labelText();
        proposed = d->textValue();
        d->setTextValue(QStringLiteral("Neu"));
        d->accept();
    });
    WideString value = "Alt";
    const bool ok = WideInputQuery("Rename", "Name", value);
    RemoveDialogBackends();
    ASSERT_TRUE(ok);
    EXPECT_EQ(label, QStringLiteral("Name"));
    EXPECT_EQ(proposed, QStringLiteral("Alt"));
    EXPECT_EQ(value, WideString("Neu"));
}
