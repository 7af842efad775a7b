#include "tests/editors/routesfixture.h"

#include "components/calyramanagerbutton.h"
#include "components/calyravalueeditor.h"
#include "editors/messageeditorform.h"
#include "model/messagepack.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stringlist.h"
#include "platform/win/input.h"
#include "platform/win/msgbox.h"
#include "tests/support/modalrun.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QSize>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/stat.h>

namespace {

using RouteDialog = RoutesFixture;
using PackFiles = RoutesFixture;

std::vector<WideString> Texts(const TTntStringList *List)
{
    std::vector<WideString> v;
    for (int i = 0; i < List->Count(); ++i)
        v.push_back(List->Get(i));
    return v;
}

// ---- the dialog ----

TEST_F(RouteDialog, OkFollowsChangesAgainstTheStartingValues)
{
    WritePack("P");
    TEditRouteForm form(nullptr);
    form.StartName = u"Lyon";
    form.TntEditRouteName->SetText(u"Lyon");
    form.StartPack = u"P";
    form.ComboBoxExVisitorMessages->SetText(u"P");
    form.StartKeys[0] = "7";
    form.ComboBoxButtonYellow->SetText(u"7");
    form.PackSelected();
    EXPECT_FALSE(form.CalyraManagerButtonOk->GetEnabled());
    EXPECT_EQ(form.CalyraManagerButtonCancel->GetCaption(), WideString(u"[EditRouteForm::CalyraManagerButtonCancel]"));

    struct Step {
        const char16_t *name;
        const char16_t *yellow;
        bool ok;
    } steps[] = {
        {u"Lyon", u"7", false},   // nothing
        {u"Lyon", u"8", true},    // a key only
        {u"Lyon", u"7", false},   // back
        {u"LYON", u"7", true},    // the case only
        {u"Lyon2", u"7", true},   // another name
        {u"Lyon", u"7", false},   // the name back
        {u"   ", u"8", false},    // a name of blanks only
        {u"", u"8", false},       // no name
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(WideString(s.name).ToUtf8());
        form.TntEditRouteName->SetText(s.name);
        form.ComboBoxButtonYellow->SetText(s.yellow);
        form.KeyComboChange(0);
        EXPECT_EQ(form.CalyraManagerButtonOk->GetEnabled(), s.ok);
    }
}

// A route-name field keeps of an edit what the label can hold: what the
// label rule removes is refused, and so is what goes beyond the 20
// characters of a label, a character of two code units whole; an edit of
// which the name holds nothing is refused whole, so that what it was typed
// or pasted over stays; a deletion is taken.
TEST(RouteNameField, KeepsTheNameAsTheLabelWillBeStored)
{
    const std::u16string twenty = u"abcdefghijklmnopqrst", after1 = twenty.substr(1), after2 = twenty.substr(2),
                         first18 = twenty.substr(0, 18), x = u"x", emoji = u"\U0001F600", emoji2 = u"\U0001F601";
    const struct {
        std::u16string before, text;
        int caret;
        std::u16string kept;
        int keptCaret;
    } cases[] = {
        {u"Lyo", u"Lyon", 4, u"Lyon", 4},
        {u"St Mary", u"St. Mary", 3, u"St Mary", 2},             // the typed full stop goes
        {u"", u"a/b\\c", 5, u"abc", 3},                           // pasted
        {u"", u"Nord\t\u0085", 6, u"Nord", 4},                    // control characters
        {u"", u"Caf\u00e9 \u20ac", 6, u"Caf\u00e9 \u20ac", 6},     // a label may hold these
        {u"", u"\uFF80\uFF9C\uFF70 \uFFB5", 5, u"\uFF80\uFF9C\uFF70 \uFFB5", 5},  // and half-width letters
        {u"", u"Hall/West (1)", 13, u"HallWest 1", 10},
        {twenty, twenty + x, 21, twenty, 20},
        {twenty, x + twenty, 1, twenty, 0},                        // the character put in goes
        {u"abcdefghijklmnopqrs", u"abcdefghijklmnopqrs\U0001F600", 21, u"abcdefghijklmnopqrs", 19},  // never half
        {u"ab", u"ab", -3, u"ab", 0},
        {u"ab", u"ab", 9, u"ab", 2},
        // Typed or pasted over a selection ("b" of "abc", or all of it).
        {u"abc", u"a/c", 2, u"abc", 1},
        {u"abc", u".", 1, u"abc", 0},
        {u"abc", u"a()c", 3, u"abc", 1},
        {u"abc", u"a(X)c", 4, u"aXc", 2},
        {u"abc", u"ac", 1, u"ac", 1},                             // deleted
        // At the length of a label: an emoji in place of one character
        // does not fit and goes whole; in place of two it fits.
        {twenty, emoji + after1, 2, twenty, 0},
        {twenty, x + emoji + after1, 3, x + after1, 1},
        {twenty, emoji + after2, 2, emoji + after2, 2},
        // An emoji over one that shares its first half, and a second that
        // does not fit; half an emoji pasted alone.
        {first18 + emoji, first18 + emoji2 + emoji2, 22, first18 + emoji2, 20},
        {u"ab", u"ab\xD83D", 3, u"ab", 2},
        // A text the rule would change is no name before the edit: the whole
        // text is then the edit.
        {u"a/b", u"a/bc", 4, u"abc", 3},
    };
    for (const auto &c : cases) {
        int caret = c.caret;
        EXPECT_EQ(KeptRouteName(WideString(c.before), WideString(c.text), caret), WideString(c.kept))
            << WideString(c.text).ToUtf8();
        EXPECT_EQ(caret, c.keptCaret) << WideString(c.text).ToUtf8();
    }
}

TEST_F(RouteDialog, KeyCombosKeepValidNumbersAsTypedAndWhatANumberCanHoldOfTheRest)
{
    TEditRouteForm form(nullptr);
    struct Case {
        const char16_t *typed, *shown;
    } cases[] = {{u"1A", u"1A"},  {u"1a", u"1a"},          {u"x", u""},
                 {u"12f", u"12"}, {u"123456789", u"12345678"}, {u"ee", u"ee"}};
    for (const Case &c : cases) {
        form.ComboBoxButtonGreen->SetText(c.typed);
        form.KeyComboChange(1);
        EXPECT_EQ(form.ComboBoxButtonGreen->GetText(), WideString(c.shown)) << WideString(c.typed).ToUtf8();
    }
    EXPECT_FALSE(form.ComboBoxButtonSharp->GetVisible());
    EXPECT_FALSE(form.CheckBoxInfrared->GetVisible());
}

TEST_F(RouteDialog, TheNameFilterRefusesForbiddenKeysWithABeep)
{
    TEditRouteForm form(nullptr);
    for (char16_t key : {u'*', u'.', u'/', u'(', u'$', u'~'}) {
        char16_t k = key;
        form.TntEditRouteName->OnKeyPress(form.TntEditRouteName, k);
        EXPECT_EQ(k, 0) << int(key);
    }
    EXPECT_EQ(beeps, std::vector<UINT>(6, MB_ICONHAND));
    for (char16_t key : {u'a', u' ', u'-', u'\u00E9', u'\b', u'\u20AC', u'\u00A3', u'\u00B5', u'\uFF80', u'\uFFB5'}) {
        char16_t k = key;
        form.TntEditRouteName->OnKeyPress(form.TntEditRouteName, k);
        EXPECT_EQ(k, key);
    }
    EXPECT_EQ(beeps.size(), 6u);
}

// One rule for the name, whether it is typed key by key or pasted: the box
// shows the same name, as it will be stored, either way.
TEST_F(RouteDialog, TypedAndPastedNamesKeepTheSameCharacters)
{
    TEditRouteForm form(nullptr);
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    QLineEdit *edit = userinput::Inner<QLineEdit>(form.TntEditRouteName);
    ASSERT_NE(edit, nullptr);
    const struct {
        std::u16string text, stored;
    } cases[] = {
        {u"\uFF80\uFF9C\uFF70", u"\uFF80\uFF9C\uFF70"},              // half-width katakana
        {u"\uFFA3\uFFA4\uFFA7\uFFA8\uFFB5", u"\uFFA3\uFFA4\uFFA7\uFFA8\uFFB5"},  // half-width hangul
        {u"Prix \u20AC\u00A3\u00A4\u00A7\u00A8\u00B5", u"Prix \u20AC\u00A3\u00A4\u00A7\u00A8\u00B5"},
        {u"Hall/West (1)", u"HallWest 1"},
        {u"a\"#$%&'()*./:<=>?@[\\]^`{|}~b", u"ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(WideString(c.text).ToUtf8());
        const QString text = QString::fromStdU16String(c.text);
        form.TntEditRouteName->SetText(WideString());
        userinput::Click(form.TntEditRouteName);
        userinput::Type(edit, text);
        EXPECT_EQ(form.TntEditRouteName->GetText(), WideString(c.stored)) << "typed";
        form.TntEditRouteName->SetText(WideString());
        edit->insert(text);
        EXPECT_EQ(form.TntEditRouteName->GetText(), WideString(c.stored)) << "pasted";
    }
    form.Hide();
}

TEST_F(RouteDialog, OkTrimsTrailingBlanksAndTheBoxHoldsNoCharacterALabelDrops)
{
    TEditRouteForm form(nullptr);
    form.TntEditRouteName->SetText(u"  Lyon  ");
    EXPECT_TRUE(form.OkClick());
    EXPECT_EQ(form.GetModalResult(), mrOk);
    EXPECT_EQ(form.TntEditRouteName->GetText(), WideString(u"  Lyon"));

    // A text put in as a whole loses at once what a label cannot hold.
    form.SetModalResult(mrNone);
    form.TntEditRouteName->SetText(u"Ly*on\t\u0001");
    EXPECT_EQ(form.TntEditRouteName->GetText(), WideString(u"Lyon"));
    EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
    EXPECT_TRUE(form.OkClick());
    EXPECT_EQ(form.TntEditRouteName->GetText(), WideString(u"Lyon"));
}

// Typed and pasted into the name box: the box holds the 20 characters of a
// label, and a character of two code units (an emoji) that no longer fits
// goes whole, with the error beep, instead of leaving its first half, which
// no project file can hold.
TEST_F(RouteDialog, TheNameBoxHoldsALabelsLengthAndNeverHalfACharacter)
{
    TEditRouteForm form(nullptr);
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    QLineEdit *edit = userinput::Inner<QLineEdit>(form.TntEditRouteName);
    ASSERT_NE(edit, nullptr);
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    const struct {
        const char *what;
        QString typed;     // with real keys
        bool home;         // Home pressed after typing
        QString pasted;    // then pasted at the caret
        QString shown;
        size_t beeps;
    } cases[] = {
        {"a 21st character typed", QString(20, u'a') + u'b', false, QString(), QString(20, u'a'), 1},
        {"an emoji pasted at the 20th place", QString(19, u'a'), false, emoji, QString(19, u'a'), 1},
        {"an emoji pasted in front of 19 characters", QString(19, u'a'), true, emoji, QString(19, u'a'), 1},
        {"two emoji pasted after 17 characters", QString(17, u'a'), false, emoji + emoji, QString(17, u'a') + emoji, 1},
        {"an emoji that fits", QString(18, u'a'), false, emoji, QString(18, u'a') + emoji, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        form.TntEditRouteName->SetText(WideString());
        userinput::Click(form.TntEditRouteName);
        beeps.clear();
        userinput::Type(edit, c.typed);
        if (c.home)
            QTest::keyClick(edit, Qt::Key_Home);
        if (!c.pasted.isEmpty())
            edit->insert(c.pasted);
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(form.TntEditRouteName->GetText(), WideString(c.shown.toStdU16String()));
        EXPECT_EQ(beeps.size(), c.beeps);
    }
    // The box with the emoji that fits, for a look.
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form.Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/routedialog-name-emoji.png"));
    form.Hide();
}

TEST_F(RouteDialog, EscCancelsAndEnterPressesOkUnlessCancelHasTheFocus)
{
    TEditRouteForm form(nullptr);
    form.TntEditRouteName->SetText(u"Lyon");
    ASSERT_TRUE(form.CalyraManagerButtonOk->GetEnabled());
    uint16_t key = VK_ESCAPE;
    form.HandleKey(key);
    EXPECT_EQ(form.GetModalResult(), mrCancel);

    form.SetModalResult(mrNone);
    form.SetActiveControl(form.CalyraManagerButtonCancel);
    key = VK_RETURN;
    form.HandleKey(key);
    EXPECT_EQ(form.GetModalResult(), mrNone);
    form.SetActiveControl(form.CalyraManagerButtonClose);
    key = VK_RETURN;
    form.HandleKey(key);
    EXPECT_EQ(form.GetModalResult(), mrNone);

    form.SetActiveControl(form.TntEditRouteName);
    key = VK_RETURN;
    form.HandleKey(key);
    EXPECT_EQ(form.GetModalResult(), mrOk);
}

TEST_F(RouteDialog, ThePackEditorOpensInFrontOfTheDialog)
{
    WritePack("P");
    TEditRouteForm form(nullptr);
    dialogs.inputAnswers = {WideString(u"New pack")};
    struct {
        bool shown = false;
        QWindow *parent = nullptr;
        bool onTop = false, modal = false;
        Qt::WindowFlags flags;
        QSize size, least, most;
    } editor;
    // The route dialog shown as the routes tab shows it; in it the user
    // chooses Add new... of the pack menu.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            ASSERT_NE(MessageEditorForm, nullptr);
            QWidget *w = MessageEditorForm->Widget();
            editor.shown = w->isVisible();
            editor.parent = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
            editor.onTop = (w->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
            editor.modal = w->isModal();
            editor.flags = w->windowFlags();
            editor.size = w->size();
            editor.least = w->minimumSize();
            editor.most = w->maximumSize();
            EndModal(MessageEditorForm, mrCancel);
        });
        form.PopupItemAdd->Click();
        EndModal(&form, mrCancel);
    });
    ShowModal(&form);
    ASSERT_TRUE(editor.shown);
    EXPECT_EQ(editor.parent, form.Widget()->windowHandle());
    EXPECT_TRUE(editor.onTop);  // the route dialog stays on top
    EXPECT_TRUE(editor.modal);
    // A frame with a close box alone, of a size the user cannot change.
    EXPECT_FALSE(editor.flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(editor.flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(editor.flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(editor.flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(editor.least, editor.size);
    EXPECT_EQ(editor.most, editor.size);
}

TEST_F(RouteDialog, ThePackEditorOfModifyAnswersEscapeAndReturnFromItsTextField)
{
    WritePack("P", {u"Welcome", u"b", u"c", u"d", u"e"});
    UseEnglishTexts();
    TEditRouteForm form(nullptr);
    form.TntEditRouteName->SetText(u"Nord");
    ASSERT_TRUE(form.SelectPack(u"P"));
    form.PackSelected();
    const struct {
        Qt::Key key;
        const char16_t *stored;  // the first message afterwards
    } cases[] = {{Qt::Key_Escape, u"Welcome"}, {Qt::Key_Return, u"Welcome here"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key == Qt::Key_Escape ? "Escape" : "Return");
        bool typed = false, closed = false;
        // Modify... of the pack menu opens the editor; the person clicks the
        // first message, types after it and presses the key.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TMessageEditorForm *editor = MessageEditorForm;
            if (!editor || !IsModal(editor) || typed)
                return;
            poll.stop();
            QApplication::setActiveWindow(editor->Widget());
            TCalyraValueEditor *rows = editor->CalyraValueEditor;
            userinput::Click(rows, QPoint(20, rows->GetRowHeight() / 2));
            userinput::Click(rows->TextBox());
            windowkeys::Key(Qt::Key_End);
            windowkeys::Type(QStringLiteral(" here"));
            if (c.key == Qt::Key_Return) {
                QDir().mkpath(CALYRA_SCREENSHOT_DIR);
                EXPECT_TRUE(editor->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/messageeditor-keys.png"));
            }
            // The first key ends the edit of the message only, the second
            // one is the editor's.
            windowkeys::Key(c.key);
            EXPECT_TRUE(IsModal(editor) && !IsModalEnding(editor));
            EXPECT_EQ(rows->GetValues()->Get(0), WideString(c.stored));
            windowkeys::Key(c.key);
            typed = true;
            // An editor the key left open ends as Cancel would.
            QTimer::singleShot(2000, editor->Widget(), [editor, &closed] {
                if (MessageEditorForm == editor && IsModal(editor)) {
                    closed = false;
                    EndModal(editor, mrCancel);
                }
            });
            closed = true;
        });
        poll.start();
        form.PopupItemModify->Click();
        EXPECT_TRUE(typed);
        TTntStringList texts;
        ASSERT_TRUE(TEditRouteForm::LoadMessagePack(u"P", &texts));
        EXPECT_EQ(texts.Get(0), WideString(c.stored));
        EXPECT_TRUE(closed);
    }
}

// A pack command run with a click on "..." - here a Duplicate whose file
// cannot be written, confirmed in the pack editor and in the error box -
// leaves the keyboard where the person had it in the dialog: Return then
// confirms the dialog instead of opening the pack menu again (whose popup
// would take the next click on OK or Cancel to close itself).
TEST_F(RouteDialog, AfterAPackCommandReturnConfirmsTheDialog)
{
    WritePack("P", {u"a", u"b", u"c", u"d", u"Welcome"});
    // The duplicate's file cannot be written: its name is taken by a folder.
    ::mkdir(folder.file("Messages/Copy.lng").c_str(), 0755);
    dialogs.inputAnswers = {WideString(u"Copy")};
    int menus = 0;
    SetPopupMenuBackend([&menus](TPopupMenu *Menu, int, int) -> TMenuItem * {
        ++menus;
        TMenuItem *items = Menu->GetItems();
        for (int i = 0; i < items->Count(); ++i)
            if (items->GetItem(i)->GetName() == WideString(u"PopupItemDuplicate"))
                return items->GetItem(i);
        return nullptr;
    });
    // The person confirms the pack editor with its OK button.
    int editors = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (MessageEditorForm && IsModal(MessageEditorForm) && !IsModalEnding(MessageEditorForm)) {
            QApplication::setActiveWindow(MessageEditorForm->Widget());
            userinput::Click(MessageEditorForm->TntButtonOk);
            ++editors;
        }
    });
    poll.start();
    TEditRouteForm form(nullptr);
    ASSERT_TRUE(form.SelectPack(u"P"));
    form.PackSelected();
    const int result = testsupport::RunModalActing(&form, [&] {
        userinput::Click(form.TntEditRouteName);
        userinput::Type(form.TntEditRouteName, QStringLiteral("Nord"));
        userinput::Click(form.TntButtonEditMessages);
        poll.stop();
        // The dialog is the active window again, as the window system makes it.
        QApplication::setActiveWindow(form.Widget());
        EXPECT_EQ(QApplication::focusWidget(), userinput::KeyTarget(form.TntEditRouteName->Widget()));
        windowkeys::Key(Qt::Key_Return);
        if (IsModal(&form) && !IsModalEnding(&form))
            userinput::Click(form.CalyraManagerButtonCancel);
    });
    SetPopupMenuBackend({});
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(editors, 1);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "[Errors::CannotSaveMessagePack]");
    EXPECT_EQ(form.TntEditRouteName->GetText().ToUtf8(), "Nord");
}

// The pack menu's button is reached with Tab, and Return there opens the
// menu; a click on it leaves the keyboard where it was.
TEST_F(RouteDialog, ThePackMenuButtonTakesTheKeyboardFromTabOnly)
{
    int menus = 0;
    SetPopupMenuBackend([&menus](TPopupMenu *, int, int) -> TMenuItem * {
        ++menus;
        return nullptr;
    });
    TEditRouteForm form(nullptr);
    const int result = testsupport::RunModalActing(&form, [&] {
        userinput::Click(form.TntEditRouteName);
        QWidget *name = QApplication::focusWidget();
        userinput::Click(form.TntButtonEditMessages);
        EXPECT_EQ(menus, 1);
        EXPECT_EQ(QApplication::focusWidget(), name);
        form.ComboBoxExVisitorMessages->SetFocus();
        windowkeys::Key(Qt::Key_Tab);
        EXPECT_TRUE(form.TntButtonEditMessages->Focused());
        windowkeys::Key(Qt::Key_Return);
        EXPECT_EQ(menus, 2);
        windowkeys::Key(Qt::Key_Escape);
    });
    SetPopupMenuBackend({});
    EXPECT_EQ(result, mrCancel);
}

TEST_F(RouteDialog, WithoutPackFilesTheComboIsEmptyAndTheMenuMostlyOff)
{
    TEditRouteForm form(nullptr);
    EXPECT_EQ(form.ComboBoxExVisitorMessages->GetItems()->Count(), 0);
    EXPECT_EQ(form.GetPreviewMessage(), WideString());
    for (TMenuItem *i : {form.PopupItemDuplicate, form.PopupItemExport, form.PopupItemRename, form.PopupItemModify,
                         form.PopupItemDelete})
        EXPECT_FALSE(i->GetEnabled()) << i->GetName().ToUtf8();
    for (TMenuItem *i : {form.PopupItemView, form.PopupItemAdd, form.PopupItemImport})
        EXPECT_TRUE(i->GetEnabled()) << i->GetName().ToUtf8();
    EXPECT_EQ(TEditRouteForm::GetDefaultMessagePack(), WideString());
}

TEST_F(RouteDialog, TheSystemPackIsChosenAndReadOnlyPacksCannotBeChanged)
{
    WritePack("alpha");
    WritePack("English (System)", {u"0", u"1", u"2", u"3", u"Line||two"}, true);
    TEditRouteForm form(nullptr);
    EXPECT_EQ(Texts(form.ComboBoxExVisitorMessages->GetItems()),
              (std::vector<WideString>{u"alpha", u"English (System)"}));
    EXPECT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"English (System)"));
    EXPECT_EQ(form.GetPreviewMessage(), WideString(u"Line\r\ntwo"));
    EXPECT_TRUE(form.PopupItemDuplicate->GetEnabled());
    EXPECT_TRUE(form.PopupItemExport->GetEnabled());
    EXPECT_FALSE(form.PopupItemRename->GetEnabled());
    EXPECT_FALSE(form.PopupItemModify->GetEnabled());
    EXPECT_FALSE(form.PopupItemDelete->GetEnabled());
    form.ComboBoxExVisitorMessages->SetText(u"alpha");
    form.PackSelected();
    EXPECT_TRUE(form.PopupItemRename->GetEnabled());
    EXPECT_TRUE(form.PopupItemDelete->GetEnabled());
    EXPECT_EQ(form.GetPreviewMessage(), WideString(u"e"));
}

// ---- pack files ----

TEST_F(PackFiles, ShortAndLongFilesRead)
{
    std::string shortFile = PackBytes({u"one", u"two"}, 100);
    folder.write("Messages/Short.lng", shortFile);
    std::string longFile = PackBytes({u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}, 600);
    longFile[550] = 'X';
    folder.write("Messages/Long.lng", longFile);
    const std::u16string full32(32, u'w');
    folder.write("Messages/Full.lng", PackBytes({full32, u"x\r\ny"}));

    TTntStringList list;
    ASSERT_TRUE(TEditRouteForm::LoadMessagePack(u"Short", &list));
    EXPECT_EQ(Texts(&list), (std::vector<WideString>{u"one", u"two", u"", u"", u"", u"", u"", u""}));
    ASSERT_TRUE(TEditRouteForm::LoadMessagePack(u"Long", &list));
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(list.Get(7), WideString(u"h"));
    ASSERT_TRUE(TEditRouteForm::LoadMessagePack(u"Full", &list));
    EXPECT_EQ(list.Get(0), WideString(full32));
    EXPECT_EQ(list.Get(1), WideString(u"x||y"));
    EXPECT_FALSE(TEditRouteForm::LoadMessagePack(u"Missing", &list));
    EXPECT_FALSE(TEditRouteForm::LoadMessagePack(u"", &list));
    EXPECT_FALSE(TEditRouteForm::LoadMessagePack(u"Full", nullptr));
}

TEST_F(PackFiles, WritingCutsMessagesAndTurnsBreaksIntoCrLf)
{
    TTntStringList list;
    list.Add(WideString(std::u16string(40, u'a')));
    list.Add(u"one||two");
    for (int i = 2; i < 7; ++i)
        list.Add(u"m");
    // Seven texts: refused without a message, nothing written.
    EXPECT_FALSE(TEditRouteForm::SaveMessagePack(nullptr, u"New", &list));
    EXPECT_FALSE(TEditRouteForm::MessagePackExists(u"New"));
    list.Add(u"last");
    list.Add(u"ignored");
    ASSERT_TRUE(TEditRouteForm::SaveMessagePack(nullptr, u"New", &list));
    const std::string bytes = TempDir::read(folder.file("Messages/New.lng"));
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(bytes.substr(62, 2), std::string("a\0", 2));
    EXPECT_EQ(bytes.substr(64 + 6, 4), std::string("\r\0\n\0", 4));
    EXPECT_EQ(bytes.substr(7 * 64, 8), std::string("l\0a\0s\0t\0", 8));
    EXPECT_TRUE(shell.boxes.empty());

    // A read-only pack is never overwritten.
    WritePack("System", {u"s"}, true);
    EXPECT_FALSE(TEditRouteForm::SaveMessagePack(nullptr, u"System", &list));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Errors::CannotOverwriteSystemPack]"));
    EXPECT_EQ(shell.boxes[0].Flags, 0);
    EXPECT_EQ(TempDir::read(folder.file("Messages/System.lng")), PackBytes({u"s"}));
}

TEST_F(PackFiles, RenameNeverReplacesAndRefusesListedNames)
{
    WritePack("alpha");
    WritePack("Beta", {u"beta"});
    TEditRouteForm form(nullptr);
    form.ComboBoxExVisitorMessages->SetText(u"alpha");
    form.PackSelected();

    // Its own name and another pack's in any case: "DuplicateMessagePack";
    // Cancel ends the command.
    dialogs.inputAnswers = {WideString(u"ALPHA"), WideString(u" beta ")};
    shell.answers = {IDOK, IDCANCEL};
    form.RenamePack();
    ASSERT_EQ(shell.boxes.size(), 2u);
    for (const MessageBoxCall &b : shell.boxes) {
        EXPECT_EQ(b.Text, WideString(u"[Warnings::DuplicateMessagePack]"));
        EXPECT_EQ(b.Flags, 33);
    }
    ASSERT_EQ(dialogs.inputs.size(), 2u);
    EXPECT_EQ(dialogs.inputs[0].Value, WideString(u"alpha"));
    EXPECT_EQ(dialogs.inputs[0].Prompt, WideString(u"[EditRouteForm::InputMessagePackName] - alpha"));
    EXPECT_EQ(dialogs.inputs[1].Value, WideString(u"ALPHA"));
    EXPECT_TRUE(TEditRouteForm::MessagePackExists(u"alpha"));

    // Empty and forbidden names are asked again.
    shell.boxes.clear();
    dialogs.inputs.clear();
    dialogs.inputAnswers = {WideString(u"  "), WideString(u"a/b"), WideString(u"Gamma ")};
    shell.answers = {IDOK, IDOK};
    form.RenamePack();
    ASSERT_EQ(shell.boxes.size(), 3u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::EmptyMessagePackName]"));
    EXPECT_EQ(shell.boxes[1].Text, WideString(u"[Warnings::BadMessagePackName]\r\n\r\n[Warnings::RemoveTheseCharacters] /"));
    EXPECT_EQ(shell.boxes[2].Text, WideString(u"[Info::MessagePackRenamed]"));
    EXPECT_EQ(shell.boxes[2].Flags, 64);
    EXPECT_FALSE(TEditRouteForm::MessagePackExists(u"alpha"));
    EXPECT_TRUE(TEditRouteForm::MessagePackExists(u"Gamma"));
    EXPECT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"Gamma"));

    // The file routine itself never replaces.
    shell.boxes.clear();
    EXPECT_FALSE(TEditRouteForm::RenameMessagePackFile(nullptr, u"Gamma", u"Beta"));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Errors::CannotRenameMessagePack]"));
    EXPECT_EQ(TempDir::read(folder.file("Messages/Beta.lng")), PackBytes({u"beta"}));
    EXPECT_FALSE(TEditRouteForm::RenameMessagePackFile(nullptr, u"", u"X"));
}

// Duplicate proposes a name the pack name rule takes at once: the system
// pack's own name holds brackets, and any listed name is taken. A name the
// rule refuses is refused naming the characters to remove.
TEST_F(PackFiles, DuplicateProposesANameTheRuleTakesAndARefusalNamesTheCharacters)
{
    WritePack("English (System)", {u"0", u"1", u"2", u"3", u"Hello"}, true);
    WritePack("Kids");
    WritePack("Kids 2");
    TEditRouteForm form(nullptr);
    ASSERT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"English (System)"));
    // The editor that Duplicate opens is confirmed as it comes.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (MessageEditorForm && IsModal(MessageEditorForm))
            EndModal(MessageEditorForm, mrOk);
    });
    poll.start();

    // "English (Kids)" is refused naming the brackets; the question comes
    // again with that answer, and Cancel ends the command.
    dialogs.inputAnswers = {WideString(u"English (Kids)"), std::nullopt};
    shell.answers = {IDOK};
    form.PopupItemDuplicate->Click();
    ASSERT_EQ(dialogs.inputs.size(), 2u);
    EXPECT_EQ(dialogs.inputs[0].Value, WideString(u"English System"));
    EXPECT_EQ(dialogs.inputs[1].Value, WideString(u"English (Kids)"));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text,
              WideString(u"[Warnings::BadMessagePackName]\r\n\r\n[Warnings::RemoveTheseCharacters] ( )"));
    EXPECT_EQ(shell.boxes[0].Flags, 33);

    // The proposal taken as it is: a copy of the system pack.
    dialogs.inputs.clear();
    shell.boxes.clear();
    dialogs.inputAnswers = {WideString(u"English System")};
    form.PopupItemDuplicate->Click();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Info::MessagePackRenamed]"));
    TTntStringList texts;
    ASSERT_TRUE(TEditRouteForm::LoadMessagePack(u"English System", &texts));
    EXPECT_EQ(texts.Get(4), WideString(u"Hello"));
    EXPECT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"English System"));

    // A pack whose name is free of such characters: the first free number.
    form.ComboBoxExVisitorMessages->SetText(u"Kids");
    form.PackSelected();
    dialogs.inputs.clear();
    dialogs.inputAnswers = {std::nullopt};
    form.PopupItemDuplicate->Click();
    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_EQ(dialogs.inputs[0].Value, WideString(u"Kids 3"));
}

TEST_F(PackFiles, ImportSkipsTakenAndUnusableNamesWithOneMessage)
{
    WritePack("Beta", {u"beta"});
    const std::string a = folder.write("in/New.LNG", PackBytes({u"new"}));
    const std::string b = folder.write("in/BETA.lng", PackBytes({u"other"}));
    const std::string c = folder.write("in/...lng", PackBytes({u"dots"}));
    const std::string d = folder.write("in/Two.lng", PackBytes({u"two"}));
    TEditRouteForm form(nullptr);
    dialogs.ChooseFiles({WideString::FromUtf8(a), WideString::FromUtf8(b), WideString::FromUtf8(c),
                         WideString::FromUtf8(d)});
    form.ImportPacks();
    ASSERT_EQ(dialogs.choosers.size(), 1u);
    EXPECT_EQ(dialogs.choosers[0].Title, WideString(u"[TEditRouteForm::DialogImportPacks]"));
    EXPECT_EQ(Texts(form.ComboBoxExVisitorMessages->GetItems()), (std::vector<WideString>{u"Beta", u"New", u"Two"}));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "[Errors::CannotImportSomeMessagePacks]\r\n\r\n'" + b +
                                                "': [Warnings::DuplicateMessagePack]\r\n'" + c +
                                                "': [Warnings::BadMessagePackName]");
    EXPECT_EQ(TempDir::read(folder.file("Messages/Beta.lng")), PackBytes({u"beta"}));
    EXPECT_EQ(TempDir::read(folder.file("Messages/New.lng")), PackBytes({u"new"}));
}

// Import through the "..." button's menu: every name a pack file can have
// is taken; each refused file is named in the one box with its reason.
TEST_F(PackFiles, ImportTakesEveryPackNameAndNamesEachRefusedFile)
{
    WritePack("Beta", {u"beta"});
    const char *taken[] = {"Deutsch (CH).lng", "Nederlands v1.2.lng", "L'Italia.lng", "English (System).LNG",
                           "Fran\u00e7ais & Co.lng"};
    std::vector<WideString> chosen;
    for (const char *name : taken)
        chosen.push_back(WideString::FromUtf8(folder.write(std::string("in/") + name, PackBytes({u"m"}))));
    struct Refused {
        std::string path;
        const char *reason;
    } refused[] = {
        {folder.write("in/BETA.lng", PackBytes({u"other"})), "[Warnings::DuplicateMessagePack]"},
        {folder.write("in/...lng", PackBytes({u"dots"})), "[Warnings::BadMessagePackName]"},
        // Something not a pack in the way: the system's reason.
        {folder.write("in/Gamma.lng", PackBytes({u"gamma"})), "The file exists."},
    };
    ::mkdir(folder.file("Messages/Gamma.lng").c_str(), 0755);
    for (const Refused &r : refused)
        chosen.push_back(WideString::FromUtf8(r.path));
    dialogs.ChooseFiles(chosen);

    TEditRouteForm form(nullptr);
    form.Show();
    SetPopupMenuBackend([&form](TPopupMenu *, int, int) { return form.PopupItemImport; });
    userinput::Click(form.TntButtonEditMessages);
    SetPopupMenuBackend({});

    ASSERT_EQ(dialogs.choosers.size(), 1u);
    std::string listed;
    for (const WideString &name : Texts(form.ComboBoxExVisitorMessages->GetItems()))
        listed += name.ToUtf8() + "|";
    EXPECT_EQ(listed, "Beta|Deutsch (CH)|Nederlands v1.2|L'Italia|English (System)|Fran\u00e7ais & Co|");
    for (const char *name : taken) {
        std::string pack(name);
        pack.resize(pack.size() - 4);
        EXPECT_EQ(TempDir::read(folder.file("Messages/" + pack + ".lng")), PackBytes({u"m"})) << name;
    }
    EXPECT_EQ(TempDir::read(folder.file("Messages/Beta.lng")), PackBytes({u"beta"}));
    EXPECT_FALSE(TEditRouteForm::MessagePackExists(u"Gamma"));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].CaptionKey.ToUtf8(), "MessagePacks");
    EXPECT_EQ(shell.boxes[0].Flags, 0);
    std::string text = "[Errors::CannotImportSomeMessagePacks]\r\n";
    for (const Refused &r : refused)
        text += "\r\n'" + r.path + "': " + r.reason;
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), text);
}

TEST_F(PackFiles, ExportCopiesAndRefusesThePackFileItself)
{
    WritePack("Beta", {u"beta"});
    TEditRouteForm form(nullptr);
    ASSERT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"Beta"));
    const std::string out = folder.write("out/x.lng", "old");
    dialogs.ChooseFile(WideString::FromUtf8(out));
    // The chooser asks before replacing a file.
    shell.answers = {IDYES};
    form.ExportPack();
    ASSERT_EQ(dialogs.choosers.size(), 1u);
    EXPECT_EQ(dialogs.choosers[0].FileName, WideString(u"Beta.LNG"));
    EXPECT_EQ(dialogs.choosers[0].Title, WideString(u"[TEditRouteForm::DialogExportPack]"));
    EXPECT_EQ(TempDir::read(out), PackBytes({u"beta"}));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_TRUE(shell.boxes[0].Plain);
    shell.boxes.clear();

    dialogs.ChooseFile(WideString::FromUtf8(folder.file("Messages/Beta.lng")));
    shell.answers = {IDYES};
    form.ExportPack();
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[1].Text.ToUtf8().rfind("[Errors::CannotExportMessagePack]\r\n\r\n'" +
                                                  folder.file("Messages/Beta.lng") + "': ",
                                              0),
              0u);
    EXPECT_EQ(TempDir::read(folder.file("Messages/Beta.lng")), PackBytes({u"beta"}));
}

TEST_F(PackFiles, DeleteAsksAndSparesSystemPacks)
{
    WritePack("alpha");
    WritePack("Beta");
    TEditRouteForm form(nullptr);
    ASSERT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"alpha"));
    shell.answers = {IDCANCEL};
    form.DeletePack();
    EXPECT_TRUE(TEditRouteForm::MessagePackExists(u"alpha"));
    shell.boxes.clear();
    shell.answers = {IDOK};
    form.DeletePack();
    EXPECT_FALSE(TEditRouteForm::MessagePackExists(u"alpha"));
    EXPECT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"Beta"));
    ASSERT_EQ(shell.boxes.size(), 2u);
    // Its answer deletes a file: held in its first moments.
    EXPECT_EQ(shell.boxes[0].Flags, MB_OKCANCEL | MB_ICONQUESTION | MB_HOLDANSWER);
    EXPECT_EQ(shell.boxes[1].Text, WideString(u"[Info::MessagePackDeleted]"));

    WritePack("System", {u"s"}, true);
    shell.boxes.clear();
    EXPECT_FALSE(TEditRouteForm::DeleteMessagePackFile(nullptr, u"System"));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Errors::CannotDeleteSystemPack]"));
    EXPECT_TRUE(TEditRouteForm::MessagePackExists(u"System"));
    EXPECT_FALSE(TEditRouteForm::DeleteMessagePackFile(nullptr, u"Missing"));
    EXPECT_EQ(shell.boxes.size(), 1u);
}

}  // namespace

// ---- pictures for a look (saved when CALYRA_SHOT_DIR is set) ----

class RouteShots : public RoutesFixture {
protected:
    RouteShots() { UseEnglishTexts(); }
};

TEST_F(RouteShots, TabWithFortyRoutesAndTheDialogInAddAndModify)
{
    WritePack("English (System)", {u"Welcome", u"", u"", u"", u"Press a number||to listen"}, true);
    WritePack("Fran\u00e7ais");
    frame->Clear();
    frame->FillRouteSelectionModes();
    TranslationEngine->TranslateComponent(frame);
    sync.BeginUpdate();
    for (int i = 0; i < 40; ++i) {
        std::string name("Route ");
        name += std::to_string(i + 1);
        sync.AddRoute(WideString::FromUtf8(name));
        sync.SetRouteMessagePackName(i, i % 3 ? u"English (System)" : u"Fran\u00e7ais");
    }
    sync.EndUpdate();
    sync.RebuildViews();
    frame->POICountHasChanged(nullptr, 0);
    frame->ProjectSizeHasChanged(nullptr, 0, 0);
    Select({2, 3});
    frame->SetBounds(0, 0, 1060, 702);
    frame->TntListViewRoutesResize(nullptr);
    const QImage tab = frame->Widget()->grab().toImage();
    EXPECT_EQ(tab.size(), QSize(1060, 702));
    Save(tab, "routes-tab.png");

    people = {[](TEditRouteForm *f) {
                  f->TntEditRouteName->SetText(u"Lyon");
                  Save(f->Widget()->grab().toImage(), "route-dialog-add.png");
                  return int(mrCancel);
              },
              [](TEditRouteForm *f) {
                  f->ComboBoxButtonYellow->SetText(u"12");
                  f->KeyComboChange(0);
                  Save(f->Widget()->grab().toImage(), "route-dialog-modify.png");
                  return int(mrCancel);
              }};
    frame->AddRoutes();
    Select({1});
    frame->ModifyRoute();
    EXPECT_EQ(dialogsShown, 2);
}

// The dialog back after "already exists", the name kept and selected.
TEST_F(RouteShots, TheDialogAfterANameAlreadyTaken)
{
    WritePack("English (System)", {u"Welcome", u"", u"", u"", u"Press a number||to listen"}, true);
    sync.AddRoute(u"Lyon");
    sync.SetRouteMessagePackName(0, u"English (System)");
    shell.boxes.clear();
    RunDialogsForReal();
    actors = {[](TEditRouteForm *f) {
                  userinput::Type(f->TntEditRouteName, QStringLiteral("LYON"));
                  userinput::Click(f->CalyraManagerButtonOk);
              },
              [](TEditRouteForm *f) {
                  EXPECT_EQ(f->TntEditRouteName->GetSelLength(), 4);
                  Save(f->Widget()->grab().toImage(), "route-dialog-name-taken.png");
                  userinput::Click(f->CalyraManagerButtonCancel);
              }};
    frame->AddRoutes();
    EXPECT_EQ(dialogsShown, 2);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "A route of this name already exists.");
}
