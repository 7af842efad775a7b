// The message-pack editor: the designed window, the caption in normal and
// read-only use, the preview following the selected and the typed message,
// the 32-character limit, and the owner's sequence around a modal run.
#include "devicefonts.h"

#include "editors/messageeditorform.h"
#include "editors/screenemu.h"
#include "platform/files/hostpath.h"
#include "platform/win/beep.h"
#include "platform/win/messages.h"
#include "platform/win/msgbox.h"
#include "tests/support/modalrun.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <string>

using namespace devicefonts;

namespace {

// Each test gets a form built over a program folder moved to the fixture's temporary dir, which
// holds one device font, and a shell whose engine holds the texts the caption and the read-only
// mode ask for; keys it lacks come back in brackets, as BuildsTheDesignedWindow shows.
class MessageEditorTest : public DeviceFontsTest {
protected:
    ShellDoubles shell;
    std::string previousFolder;
    std::unique_ptr<TMessageEditorForm> form;

    void SetUp() override
    {
        // Kept so TearDown can point the program folder back where it was for the tests that
        // follow.
        previousFolder = hostpath::ProgramFolder();
        hostpath::SetProgramFolder(dir.path());
        // The font is written before the form is constructed, so the form finds it there.
        dir.write("Fonts/a16.vrf", Build(u'A', 16, {Solid(3, 16), Solid(5, 16)}));
        // The base caption, the read-only suffix and the Close text that UpdateCaption uses; every
        // other caption stays a bracketed key.
        shell.engine.Texts[u"::MessageEditorForm"] = u"Message Packs";
        shell.engine.Texts[u"TMessageEditorForm::ReadOnly"] = u"Read only";
        shell.engine.Texts[u"TMessageEditorForm::Close"] = u"Close";
        form = std::make_unique<TMessageEditorForm>(nullptr);
    }
    void TearDown() override
    {
        // The form goes first, while the program folder and the base fixture it was built over
        // still stand.
        form.reset();
        hostpath::SetProgramFolder(previousFolder);
        DeviceFontsTest::TearDown();
    }
    // The editor's own value list: Put and Get on it read and change the rows directly, bypassing
    // the box and the change handlers.
    TTntStringList *values() const { return form->CalyraValueEditor->GetValues(); }
    // The screen another preview draws for message Kind.
    std::vector<std::string> expectedScreen(int Kind, const WideString &Text)
    {
        // A separate emulator draws the same kind and text, so each test compares the form's
        // preview with another drawing rather than with rows written by hand.
        TFormScreenEmu emu(nullptr);
        emu.ShowMessageText(nullptr, char(Kind), Text);
        return Rows(*emu.GetScreen());
    }
    std::vector<std::string> screen() const { return Rows(*form->GetScreenEmu()->GetScreen()); }
};

} // namespace

TEST_F(MessageEditorTest, BuildsTheDesignedWindow)
{
    // The global points at the form while it lives and is cleared when it is destroyed, as the end
    // of this test checks.
    EXPECT_EQ(MessageEditorForm, form.get());
    EXPECT_EQ(form->GetWidth(), 902);
    EXPECT_EQ(form->GetHeight(), 533);
    // Centred on the screen when shown (where it appears: DialogPlacement).
    EXPECT_EQ(form->GetPosition(), poScreenCenter);
    EXPECT_EQ(form->GetBorderStyle(), bsSingle);
    EXPECT_EQ(form->GetBorderIcons(), TBorderIcons(biSystemMenu));
    EXPECT_EQ(form->GetCaption(), u"Message Packs");
    EXPECT_EQ(form->GetBaseCaption(), u"Message Packs");
    // These captions are keys the test engine holds no text for, so they show bracketed.
    EXPECT_EQ(form->TntGroupBox->GetCaption(), u"[MessageEditorForm::TntGroupBox]");
    EXPECT_EQ(form->TntButtonOk->GetCaption(), u"[MessageEditorForm::TntButtonOk]");
    EXPECT_EQ(form->TntButtonOk->ModalResult, mrOk);
    EXPECT_EQ(form->TntButtonCancel->ModalResult, mrCancel);

    TCalyraValueEditor *list = form->CalyraValueEditor;
    EXPECT_EQ(list->GetParent(), form->TntGroupBox);
    EXPECT_EQ(list->GetRowHeight(), 25);
    EXPECT_EQ(list->GetMaxLabelsWidth(), 180);
    // No row is selected at first, so nothing has been drawn on the preview yet.
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_TRUE(list->RealTime);
    ASSERT_EQ(list->GetLabels()->Count(), 8);
    ASSERT_EQ(values()->Count(), 8);
    for (int k = 0; k < 8; ++k) {
        // Labels are keyed from 1 while rows count from 0: row 7 shows Label8.
        EXPECT_EQ(list->GetLabels()->Get(k), WideString("[TMessageEditorForm::Labels::Label" + std::to_string(k + 1) + "]"));
        EXPECT_TRUE(values()->Get(k).IsEmpty());
    }

    EXPECT_TRUE(form->ImageBkgndWisp->GetVisible());
    EXPECT_EQ(form->PaintBox->GetLeft(), 48);
    EXPECT_EQ(form->PaintBox->GetTop(), 70);
    EXPECT_EQ(form->PaintBox->GetWidth(), 80);
    EXPECT_EQ(form->PaintBox->GetHeight(), 126);
    EXPECT_EQ(form->GetScreenEmu()->GetPaintBox(), form->PaintBox);
    // A new form takes product 5 without being told.
    EXPECT_EQ(form->GetProduct(), 5);
    EXPECT_FALSE(form->GetModified());
    // The form counts as one user of the device fonts for as long as it lives; destroying it
    // brings the count back to 0.
    EXPECT_EQ(GetDeviceFontUsers(), 1);

    form.reset();
    EXPECT_EQ(MessageEditorForm, nullptr);
    EXPECT_EQ(GetDeviceFontUsers(), 0);
}

TEST_F(MessageEditorTest, TakesOnlyProduct5)
{
    // Any other product is ignored: the form and its emulator stay at 5, whose screen is 80 wide,
    // as the paint box is.
    form->SetProduct(3);
    EXPECT_EQ(form->GetProduct(), 5);
    EXPECT_EQ(form->GetScreenEmu()->GetProduct(), 5);
    EXPECT_EQ(form->GetScreenEmu()->GetScreen()->GetWidth(), 80);
}

TEST_F(MessageEditorTest, CaptionNamesThePackAndTheReadOnlyMode)
{
    // The caption is "base - pack"; it changes only when UpdateCaption is called.
    form->SetPackName(u"English (System)");
    form->UpdateCaption();
    EXPECT_EQ(form->GetCaption(), u"Message Packs - English (System)");
    EXPECT_EQ(form->TntButtonCancel->GetCaption(), u"[MessageEditorForm::TntButtonCancel]");

    // Hiding OK is how the form is put in read-only use: the caption gains the suffix and Cancel
    // reads Close.
    form->TntButtonOk->Hide();
    form->UpdateCaption();
    EXPECT_EQ(form->GetCaption(), u"Message Packs - English (System) (Read only)");
    EXPECT_EQ(form->TntButtonCancel->GetCaption(), u"Close");
}

TEST_F(MessageEditorTest, PreviewShowsTheSelectedMessageWithLineBreaks)
{
    // Kind is the row index; "||" in a stored message is a line break on the preview, so "A||AB"
    // is drawn as "A\r\nAB".
    values()->Put(2, u"A||AB");
    values()->Put(5, u"B");
    form->CalyraValueEditor->SetSelectedIndex(2);
    EXPECT_EQ(screen(), expectedScreen(2, u"A\r\nAB"));
    form->CalyraValueEditor->SetSelectedIndex(5);
    EXPECT_EQ(screen(), expectedScreen(5, u"B"));

    // Indexes outside 0..7 change nothing.
    const auto before = screen();
    // ShowPreview ignores indexes outside 0..7, and deselecting leaves the last screen up; neither
    // marks the pack modified.
    form->ShowPreview(8, u"AAA");
    form->ShowPreview(-1, u"AAA");
    EXPECT_EQ(screen(), before);
    form->CalyraValueEditor->SetSelectedIndex(-1);
    EXPECT_EQ(screen(), before);
    EXPECT_FALSE(form->GetModified());
}

TEST_F(MessageEditorTest, TypingFollowsOnThePreviewAndStopsAt32Characters)
{
    form->SetPackName(u"Mine");
    form->CalyraValueEditor->SetSelectedIndex(0);
    // SetText passes through the editor as typing does: the value keeps "||", only the preview
    // splits it, and the first change sets Modified without touching the caption.
    form->CalyraValueEditor->TextBox()->SetText(u"A||A");  // as typed
    EXPECT_EQ(values()->Get(0), u"A||A");
    EXPECT_TRUE(form->GetModified());
    EXPECT_EQ(form->GetCaption(), u"Message Packs - Mine");
    EXPECT_EQ(screen(), expectedScreen(0, u"A\r\nA"));

    const WideString longText(u'A', 33);
    // 33 characters come back as 32, in the stored value and in the box alike.
    form->CalyraValueEditor->TextBox()->SetText(longText);
    EXPECT_EQ(values()->Get(0), WideString(u'A', 32));
    EXPECT_EQ(form->CalyraValueEditor->TextBox()->GetText(), WideString(u'A', 32));
}

// The person clicks a row and types: the box stops at 32 characters with
// the error beep, and never shows more than the row stores.
TEST_F(MessageEditorTest, TypingStopsAtTheLimitWithABeepAndTheBoxShowsWhatIsStored)
{
    std::vector<UINT> beeps;
    // Beeps go to this list instead of the system; the backend is reset at the end so other tests
    // beep normally.
    SetBeepBackend([&](UINT Type) { beeps.push_back(Type); });
    TCalyraValueEditor *list = form->CalyraValueEditor;
    TTntEdit *box = list->TextBox();
    form->Show();
    // Rows are 25 high, so y = 25 + 12 is the middle of row 1.
    userinput::Click(list->PaintBox(), QPoint(400, 25 + 12));
    ASSERT_EQ(list->GetSelectedIndex(), 1);

    // 34 characters typed: 32 are stored and each of the two keys left over, D and E, beeps once
    // with MB_ICONHAND.
    userinput::Type(box, QString(30, u'A') + QStringLiteral("BCDE"));
    const WideString full = WideString(u'A', 30) + u"BC";
    EXPECT_EQ(box->GetText().ToUtf8(), full.ToUtf8());
    EXPECT_EQ(values()->Get(1).ToUtf8(), full.ToUtf8());
    EXPECT_EQ(beeps, (std::vector<UINT>{MB_ICONHAND, MB_ICONHAND}));
    EXPECT_EQ(screen(), expectedScreen(1, full));

    // Keys that type nothing do not beep; room made by a backspace is
    // typed into.
    userinput::Key(box, Qt::Key_Left);
    userinput::Key(box, Qt::Key_End);
    userinput::Key(box, Qt::Key_Backspace);
    userinput::Type(box, QStringLiteral("Z"));
    EXPECT_EQ(values()->Get(1).ToUtf8(), std::string(30, 'A') + "BZ");
    EXPECT_EQ(beeps.size(), 2u);

    // Typing over a selection replaces it.
    userinput::Key(box, Qt::Key_A, Qt::ControlModifier);
    userinput::Type(box, QStringLiteral("x"));
    EXPECT_EQ(box->GetText().ToUtf8(), "x");
    EXPECT_EQ(values()->Get(1).ToUtf8(), "x");
    EXPECT_EQ(beeps.size(), 2u);

    // A pasted text longer than a message shows only what is stored.
    QGuiApplication::clipboard()->setText(QString(40, u'P'));
    userinput::Key(box, Qt::Key_A, Qt::ControlModifier);
    userinput::Key(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->GetText().ToUtf8(), std::string(32, 'P'));
    EXPECT_EQ(values()->Get(1).ToUtf8(), std::string(32, 'P'));

    // A paste whose last character does not fit whole leaves it out whole.
    QGuiApplication::clipboard()->setText(QString(31, u'Q') + QString::fromUtf8("\xF0\x9F\x98\x80"));
    userinput::Key(box, Qt::Key_A, Qt::ControlModifier);
    userinput::Key(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->GetText().str(), std::u16string(31, u'Q'));
    EXPECT_EQ(values()->Get(1).str(), std::u16string(31, u'Q'));
    SetBeepBackend(nullptr);
}

// The limit counts the code units the pack file holds, an emoji taking two:
// typed where both fit it is taken, else it is refused whole with the error
// beep, as a letter typed into a full box is.
TEST_F(MessageEditorTest, AnEmojiTypedIsTakenWholeOrRefusedWithABeep)
{
    std::vector<UINT> beeps;
    SetBeepBackend([&](UINT Type) { beeps.push_back(Type); });
    TCalyraValueEditor *list = form->CalyraValueEditor;
    TTntEdit *box = list->TextBox();
    form->Show();
    // y = 2 * 25 + 12 is the middle of row 2.
    userinput::Click(list->PaintBox(), QPoint(400, 2 * 25 + 12));
    ASSERT_EQ(list->GetSelectedIndex(), 2);
    // One character that takes two UTF-16 code units, counted as two by the limit.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    struct Case {
        const char *what;
        QString before;  // typed into the emptied box first
        bool selectAll;  // then everything selected
        QString typed;
        QString after;
        size_t beeps;
    } cases[] = {
        {"at the 32nd place", QString(31, u'a'), false, emoji, QString(31, u'a'), 1},
        {"at the 31st place", QString(30, u'a'), false, emoji, QString(30, u'a') + emoji, 0},
        {"a letter after it", QString(30, u'a') + emoji, false, QStringLiteral("b"), QString(30, u'a') + emoji, 1},
        {"two, of which one fits", QString(29, u'a'), false, emoji + emoji, QString(29, u'a') + emoji, 1},
        {"over a selection", QString(32, u'a'), true, emoji, emoji, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The box is emptied before each case, so no case inherits the text of the one before.
        userinput::Key(box, Qt::Key_A, Qt::ControlModifier);
        userinput::Key(box, Qt::Key_Delete);
        userinput::Type(box, c.before);
        if (c.selectAll)
            userinput::Key(box, Qt::Key_A, Qt::ControlModifier);
        // Cleared after the setup typing, so only the beeps of the typed key are counted.
        beeps.clear();
        userinput::Type(box, c.typed);
        EXPECT_EQ(box->GetText().str(), c.after.toStdU16String());
        EXPECT_EQ(values()->Get(2).str(), c.after.toStdU16String());
        EXPECT_EQ(beeps.size(), c.beeps);
        EXPECT_EQ(screen(), expectedScreen(2, WideString(c.after.toStdU16String())));
    }
    SetBeepBackend(nullptr);
}

// A text longer than a message that reaches the editor otherwise than by
// typing is cut to 32 units between characters.
TEST_F(MessageEditorTest, ALongerTextIsCutBetweenCharacters)
{
    // Cut at 32 units: 31 a and an emoji keep only the a's, 31 a and "bc" keep "b", 30 a, an emoji
    // and x keep the emoji, which ends at exactly 32.
    const std::u16string a31(31, u'a'), smile = u"\U0001F600";
    struct Case {
        std::u16string text;
        std::u16string kept;
    } cases[] = {
        {a31 + smile, a31},
        {a31 + u"bc", a31 + u"b"},
        {a31.substr(1) + smile + u"x", a31.substr(1) + smile},
    };
    for (const Case &c : cases) {
        WideString value(c.text);
        // Called as the editor calls it, with row 0; the handler trims the value in place.
        form->CalyraValueEditorValueEdited(nullptr, 0, value);
        EXPECT_EQ(value.str(), c.kept);
    }
}

TEST_F(MessageEditorTest, ChangingAcceptsAtMost32AndMarksTheFirstChange)
{
    values()->Put(1, u"old");
    struct Case {
        int row;
        WideString text;
        bool accept;
        bool modified;
    };
    // 33 is refused and marks nothing; writing back the stored "old" is accepted but is no change;
    // row 9, outside the eight, is accepted and marks nothing; 32 new characters are accepted and
    // mark the pack modified.
    const Case cases[] = {
        {1, WideString(u'x', 33), false, false},
        {1, u"old", true, false},
        {9, u"new", true, false},
        {1, WideString(u'x', 32), true, true},
    };
    for (const auto &c : cases) {
        // Set to the opposite of the expected answer, so a handler that never writes accept fails
        // the check.
        bool accept = !c.accept;
        form->CalyraValueEditorValueChanging(nullptr, c.row, c.text, accept);
        EXPECT_EQ(accept, c.accept) << c.row << " " << c.text.ToUtf8();
        EXPECT_EQ(form->GetModified(), c.modified) << c.row << " " << c.text.ToUtf8();
    }
    // Every message is its own default value, so none is drawn in bold.
    WideString value(u"other");
    // The default asked for is whatever the row stores now, so no row differs from its default.
    form->CalyraValueEditorGetDefaultValue(nullptr, 1, value);
    EXPECT_EQ(value, u"old");
    eCalyraEditorType type = etComboList;
    // Every row is edited in a plain text box, whatever type is passed in.
    form->CalyraValueEditorGetEditorType(nullptr, 4, type);
    EXPECT_EQ(type, etEdit);
}

TEST_F(MessageEditorTest, OwnerSequenceOkAndCancel)
{
    struct Case {
        const char *what;
        std::function<void(TMessageEditorForm &)> close;
        int result;
        size_t questions;  // the close box asks before it drops what was typed
    };
    const Case cases[] = {
        {"OK", [](TMessageEditorForm &f) { f.TntButtonOk->Click(); }, mrOk, 0},
        {"Cancel", [](TMessageEditorForm &f) { f.TntButtonCancel->Click(); }, mrCancel, 0},
        {"close box", [](TMessageEditorForm &f) { SendMessage(f.GetHandle(), WM_CLOSE, 0, 0); }, mrCancel, 1},
    };
    for (const auto &c : cases) {
        shell.boxes.clear();
        // The one answer is for the close box's question; OK and Cancel ask nothing and leave it
        // unused.
        shell.answers = {IDYES};
        TMessageEditorForm editor(nullptr);
        editor.SetProduct(5);
        // Checked after the run: neither the run nor its closing changes the emulator's title.
        editor.GetScreenEmu()->SetTitle(nullptr, u"AA");
        editor.SetPackName(u"Pack");
        for (int k = 0; k < 8; ++k)
            editor.CalyraValueEditor->GetValues()->Put(k, WideString(std::u16string(u"m") + char16_t(u'0' + k)));
        editor.SetModified(true);
        editor.UpdateCaption();
        // Runs once the modal loop shows the form: it selects row 3, types, then closes, so
        // ShowModal returns with no further input.
        editor.OnShow = [&](TObject *) {
            editor.CalyraValueEditor->SetSelectedIndex(3);
            editor.CalyraValueEditor->TextBox()->SetText(u"typed");
            c.close(editor);
        };
        // OK gives mrOk; Cancel and a close box answered Yes give mrCancel.
        EXPECT_EQ(ShowModal(&editor), c.result) << c.what;
        EXPECT_EQ(shell.boxes.size(), c.questions) << c.what;
        // The typed text is still in the list however the form closed; only the modal result tells
        // OK from Cancel.
        EXPECT_EQ(editor.CalyraValueEditor->GetValues()->Get(3), u"typed") << c.what;
        EXPECT_EQ(editor.GetScreenEmu()->GetTitle(), u"AA");
    }
}

// A person types into the messages as into a grid's cells: Escape puts back
// the message being edited and Return ends its edit, both leaving the editor
// open; other messages keep what was typed; outside an edit Return is OK.
TEST_F(MessageEditorTest, EscapeAndReturnInAMessageBeingEditedEndOnlyThatEdit)
{
    // Rows hold m1 to m8, so row 3 holds m4.
    for (int k = 0; k < 8; ++k)
        values()->Put(k, WideString(std::u16string(u"m") + char16_t(u'1' + k)));
    TCalyraValueEditor *list = form->CalyraValueEditor;
    TTntEdit *box = list->TextBox();
    auto clickMessage = [&](int Row) { userinput::Click(list->PaintBox(), QPoint(400, Row * 25 + 12)); };
    // Still running modally and not already on its way out.
    auto open = [&] { return IsModal(form.get()) && !IsModalEnding(form.get()); };
    // The lambda runs inside the form's modal loop, and the loop's result comes back here.
    const int result = testsupport::RunModalActing(form.get(), [&] {
        clickMessage(2);
        userinput::Type(box, QStringLiteral("abc"));
        // Clicking another row ends the edit of row 2 and keeps its "abc", which Escape on row 3
        // later leaves alone.
        clickMessage(3);
        userinput::Type(box, QStringLiteral("xyz"));
        EXPECT_TRUE(list->IsEditing());
        EXPECT_EQ(values()->Get(3).ToUtf8(), "m4xyz");
        // Escape puts back only the row being edited, in the value, the box and the preview, and
        // keeps the form open.
        userinput::Key(box, Qt::Key_Escape);
        EXPECT_TRUE(open());
        EXPECT_FALSE(list->IsEditing());
        EXPECT_EQ(values()->Get(3).ToUtf8(), "m4");
        EXPECT_EQ(box->GetText().ToUtf8(), "m4");
        EXPECT_EQ(screen(), expectedScreen(3, u"m4"));
        EXPECT_EQ(values()->Get(2).ToUtf8(), "m3abc");
        // Typing again starts a new edit of row 3; Return ends it keeping "q", and the form stays
        // open.
        userinput::Type(box, QStringLiteral("q"));
        userinput::Key(box, Qt::Key_Return);
        EXPECT_TRUE(open());
        EXPECT_FALSE(list->IsEditing());
        EXPECT_EQ(values()->Get(3).ToUtf8(), "m4q");
        // No longer editing: Return is the editor's OK.
        userinput::Key(box, Qt::Key_Return);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(values()->Get(2).ToUtf8(), "m3abc");
    EXPECT_EQ(values()->Get(3).ToUtf8(), "m4q");
    // Closing with OK asks no question, though rows were changed.
    EXPECT_TRUE(shell.boxes.empty());
}

// A message that reads "(...)" is a message like any other: what is typed
// after it is added to it, not typed in its place.
TEST_F(MessageEditorTest, AMessageThatReadsLikeTheSignOfDifferingValuesIsText)
{
    // Stored as text, so End and X append to it as to any message.
    values()->Put(0, u"(...)");
    TCalyraValueEditor *list = form->CalyraValueEditor;
    TTntEdit *box = list->TextBox();
    const int result = testsupport::RunModalActing(form.get(), [&] {
        userinput::Click(list->PaintBox(), QPoint(400, 12));
        userinput::Key(box, Qt::Key_End);
        userinput::Type(box, QStringLiteral("X"));
        EXPECT_EQ(box->GetText().ToUtf8(), "(...)X");
        EXPECT_EQ(values()->Get(0).ToUtf8(), "(...)X");
        userinput::Key(box, Qt::Key_Return);
        userinput::Click(form->TntButtonOk);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(values()->Get(0).ToUtf8(), "(...)X");
}

// Tab leaves a message being edited for the next control, keeping what was
// typed, as it leaves any field.
TEST_F(MessageEditorTest, TabLeavesAMessageBeingEdited)
{
    TCalyraValueEditor *list = form->CalyraValueEditor;
    TTntEdit *box = list->TextBox();
    const int result = testsupport::RunModalActing(form.get(), [&] {
        userinput::Click(list->PaintBox(), QPoint(400, 12));
        userinput::Type(box, QStringLiteral("Hello"));
        ASSERT_TRUE(list->IsEditing());
        // While editing, keyboard focus is inside the box's widget; Tab must take it elsewhere
        // without losing "Hello".
        QWidget *field = QApplication::focusWidget();
        ASSERT_TRUE(box->Widget()->isAncestorOf(field));
        windowkeys::Key(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), field);
        userinput::Click(form->TntButtonOk);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(values()->Get(0).ToUtf8(), "Hello");
}

// Leaving the editor with Escape or its close box after messages were
// changed asks whether to drop the changes: No keeps the editor open with
// them, Yes closes it as Cancel. Without changes, in read-only viewing, and
// with the Cancel button, nothing is asked.
TEST_F(MessageEditorTest, LeavingWithChangedMessagesAsksFirst)
{
    // The question's text, checked on every box the cases raise.
    shell.engine.Texts[u"Warnings::DropMessageChanges"] = u"Drop the changes?";
    struct Case {
        const char *what;
        bool readOnly;
        QString typed;
        std::function<void(TMessageEditorForm &)> leave;
        std::deque<int> answers;
        size_t questions;
    };
    // The three ways of leaving; only Escape and the close box may ask.
    auto escape = [](TMessageEditorForm &f) { userinput::Key(f.CalyraValueEditor->TextBox(), Qt::Key_Escape); };
    auto closeBox = [](TMessageEditorForm &f) { SendMessage(f.GetHandle(), WM_CLOSE, 0, 0); };
    auto cancel = [](TMessageEditorForm &f) { userinput::Click(f.TntButtonCancel); };
    const Case cases[] = {
        {"Escape, nothing typed", false, QString(), escape, {}, 0},
        {"Escape, typed, No then Yes", false, QStringLiteral("new"), escape, {IDNO, IDYES}, 2},
        {"close box, typed, No then Yes", false, QStringLiteral("new"), closeBox, {IDNO, IDYES}, 2},
        {"close box, typed back to what it was", false, QStringLiteral("\b"), closeBox, {}, 0},
        {"Cancel button, typed", false, QStringLiteral("new"), cancel, {}, 0},
        {"read-only, Escape, typed", true, QStringLiteral("new"), escape, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMessageEditorForm editor(nullptr);
        editor.SetPackName(u"Pack");
        editor.CalyraValueEditor->GetValues()->Put(0, u"Welcome");
        // Read-only use is OK hidden, as in CaptionNamesThePackAndTheReadOnlyMode.
        editor.TntButtonOk->SetVisible(!c.readOnly);
        editor.UpdateCaption();
        shell.boxes.clear();
        shell.answers = c.answers;
        int stillOpen = 0;
        const int result = testsupport::RunModalActing(&editor, [&] {
            TCalyraValueEditor *list = editor.CalyraValueEditor;
            userinput::Click(list->PaintBox(), QPoint(400, 12));
            if (!c.typed.isEmpty()) {
                // "\b" stands for typing x then erasing it: keys were pressed but the message is
                // back to "Welcome", and no question is asked, so changes are judged by what the
                // rows hold.
                if (c.typed == QStringLiteral("\b")) {
                    userinput::Type(list->TextBox(), QStringLiteral("x"));
                    userinput::Key(list->TextBox(), Qt::Key_Backspace);
                } else {
                    userinput::Type(list->TextBox(), c.typed);
                }
                // The edit ended: the keys are the editor's again.
                userinput::Key(list->TextBox(), Qt::Key_Return);
            }
            // At most three tries while the form stays up. With answers No then Yes: the first try
            // asks and No keeps it open; the second counts stillOpen as 1, checks "Welcomenew"
            // survived, asks, and Yes ends it. When nothing is asked the first try ends the loop
            // and stillOpen stays 0.
            for (int tries = 0; tries < 3 && editor.GetVisible() && !IsModalEnding(&editor); ++tries) {
                if (tries > 0) {
                    ++stillOpen;
                    EXPECT_EQ(editor.CalyraValueEditor->GetValues()->Get(0).ToUtf8(), "Welcomenew");
                }
                c.leave(editor);
            }
        });
        // Every way of leaving in the table ends as Cancel.
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(shell.boxes.size(), c.questions);
        for (const MessageBoxCall &b : shell.boxes) {
            EXPECT_EQ(b.Text.ToUtf8(), "Drop the changes?");
            EXPECT_EQ(b.CaptionKey.ToUtf8(), "MessagePacks");
            // A Yes/No warning whose default button is No.
            EXPECT_EQ(b.Flags, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_HOLDANSWER);
        }
        EXPECT_EQ(stillOpen, c.questions ? 1 : 0);
    }
}

// The editor with a two-line message, saved as
// screenshots/messageeditor.png for people to look at.
TEST(MessageEditorLookTest, TwoLineMessage)
{
    // No fixture here: the form is built over the real program folder, whose six device fonts this
    // test expects.
    ShellDoubles shell;
    shell.engine.EchoKey = true;
    TMessageEditorForm editor(nullptr);
    ASSERT_EQ(GetDeviceFontCount(), 6);
    editor.SetCaption(u"Message Packs");
    editor.TntGroupBox->SetCaption(u"Message labels");
    editor.TntButtonOk->SetCaption(u"&OK");
    editor.TntButtonCancel->SetCaption(u"&Cancel");
    // One text for each of the eight rows.
    const char16_t *texts[] = {u"Welcome", u"Goodbye", u"Low battery", u"CALYRA",
                               u"Press a number", u"Not found", u"Please wait", u"Thank you"};
    for (int k = 0; k < 8; ++k) {
        editor.CalyraValueEditor->GetLabels()->Put(k, WideString("Message " + std::to_string(k + 1)));
        editor.CalyraValueEditor->GetValues()->Put(k, texts[k]);
    }
    editor.GetScreenEmu()->SetTitle(nullptr, u"Museum");
    editor.SetPackName(u"English (System)");
    editor.UpdateCaption();
    editor.CalyraValueEditor->SetSelectedIndex(4);
    // "||" makes the selected row 4 show on two lines in the picture.
    editor.CalyraValueEditor->TextBox()->SetText(u"Press||a number");
    const QImage shot = editor.Widget()->grab().toImage();
    EXPECT_EQ(editor.CalyraValueEditor->GetValues()->Get(4), u"Press||a number");
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/messageeditor.png");
}

// A message typed up to its limit, one more key refused, saved as
// screenshots/messageeditor-limit.png.
TEST(MessageEditorLookTest, MessageAtTheLimit)
{
    ShellDoubles shell;
    shell.engine.EchoKey = true;
    std::vector<UINT> beeps;
    SetBeepBackend([&](UINT Type) { beeps.push_back(Type); });
    TMessageEditorForm editor(nullptr);
    editor.SetCaption(u"Message Packs");
    editor.TntGroupBox->SetCaption(u"Message labels");
    editor.TntButtonOk->SetCaption(u"&OK");
    editor.TntButtonCancel->SetCaption(u"&Cancel");
    for (int k = 0; k < 8; ++k)
        editor.CalyraValueEditor->GetLabels()->Put(k, WideString("Message " + std::to_string(k + 1)));
    editor.GetScreenEmu()->SetTitle(nullptr, u"Museum");
    editor.SetPackName(u"Mine");
    editor.UpdateCaption();
    editor.Show();
    // y = 6 * 25 + 12 is the middle of row 6.
    userinput::Click(editor.CalyraValueEditor->PaintBox(), QPoint(400, 6 * 25 + 12));
    // 33 characters typed: the first 32 are kept and the final "!" is refused with one beep.
    userinput::Type(editor.CalyraValueEditor->TextBox(), QStringLiteral("Please return||the guide. Thanks!"));
    EXPECT_EQ(editor.CalyraValueEditor->GetValues()->Get(6).ToUtf8(), "Please return||the guide. Thanks");
    EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
    const QImage shot = editor.Widget()->grab().toImage();
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/messageeditor-limit.png");
    SetBeepBackend(nullptr);
}

// With the English pack the window shows its designed texts.
TEST(MessageEditorPackTest, EnglishPackHoldsEveryCaption)
{
    // The real English pack from the program folder, found whatever the case of its folder name.
    TTranslationEngine engine(u"CalyraManager", hostpath::FromHost(hostpath::ResolveNoCase(hostpath::ProgramFolder(), "Language Packs")), u"0x0809");
    // The global engine is swapped for this one and put back after the inner block, so the form is
    // destroyed while this engine still lives.
    TTranslationEngine *previous = TranslationEngine;
    TranslationEngine = &engine;
    {
        TMessageEditorForm editor(nullptr);
        EXPECT_EQ(editor.GetCaption(), u"Message Packs");
        EXPECT_EQ(editor.TntGroupBox->GetCaption(), u"Message labels");
        EXPECT_EQ(editor.TntButtonOk->GetCaption(), u"&OK");
        EXPECT_EQ(editor.TntButtonCancel->GetCaption(), u"&Cancel");
        // Labels count from 0, so index 7 holds "Message 8".
        EXPECT_EQ(editor.CalyraValueEditor->GetLabels()->Get(7), u"Message 8");
        // Hiding OK before UpdateCaption puts the pack's read-only suffix and Close text in place.
        editor.TntButtonOk->Hide();
        editor.SetPackName(u"P");
        editor.UpdateCaption();
        EXPECT_EQ(editor.GetCaption(), u"Message Packs - P (Read only)");
        EXPECT_EQ(editor.TntButtonCancel->GetCaption(), u"Close");
    }
    TranslationEngine = previous;
}
