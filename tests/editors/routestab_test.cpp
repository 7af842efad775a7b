#include "tests/editors/routesfixture.h"

#include "components/calyramanagerbutton.h"
#include "model/calyrautils.h"
#include "model/nativerecords.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/win/msgbox.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>

namespace {

using RoutesTab = RoutesFixture;

TEST_F(RoutesTab, ButtonsAtNoRouteOneRouteAndTheFullList)
{
    // No route: Add blinks, everything else is off.
    EXPECT_TRUE(frame->CalyraManagerButtonAddRoute->GetEnabled());
    EXPECT_TRUE(frame->TimerAddButtonFlash->GetEnabled());
    EXPECT_EQ(frame->TimerAddButtonFlash->GetInterval(), 500u);
    frame->TimerAddButtonFlash->OnTimer(frame->TimerAddButtonFlash);
    EXPECT_TRUE(frame->CalyraManagerButtonAddRoute->GetSelected());
    frame->TimerAddButtonFlash->OnTimer(frame->TimerAddButtonFlash);
    EXPECT_FALSE(frame->CalyraManagerButtonAddRoute->GetSelected());
    frame->TimerAddButtonFlash->OnTimer(frame->TimerAddButtonFlash);
    for (auto *b : {frame->CalyraManagerButtonModifyRoute, frame->CalyraManagerButtonDeleteRoute,
                    frame->CalyraManagerButtonMoveUp, frame->CalyraManagerButtonMoveDown})
        EXPECT_FALSE(b->GetEnabled());
    EXPECT_TRUE(frame->PopupAdd->GetDefault());

    WritePack("P");
    AddRoutes(3);
    frame->UpdateButtons();
    EXPECT_FALSE(frame->TimerAddButtonFlash->GetEnabled());
    EXPECT_FALSE(frame->CalyraManagerButtonAddRoute->GetSelected());

    struct Case {
        std::initializer_list<int> rows;
        bool modify, del, up, down;
    } cases[] = {
        {{}, false, false, false, false},
        {{0}, true, true, false, true},
        {{1}, true, true, true, true},
        {{2}, true, true, true, false},
        {{0, 2}, false, true, false, false},
        {{1, 2}, false, true, true, false},
    };
    for (const Case &c : cases) {
        Select(c.rows);
        SCOPED_TRACE(testing::Message() << "selected " << c.rows.size());
        EXPECT_EQ(frame->CalyraManagerButtonModifyRoute->GetEnabled(), c.modify);
        EXPECT_EQ(frame->CalyraManagerButtonDeleteRoute->GetEnabled(), c.del);
        EXPECT_EQ(frame->CalyraManagerButtonMoveUp->GetEnabled(), c.up);
        EXPECT_EQ(frame->CalyraManagerButtonMoveDown->GetEnabled(), c.down);
        EXPECT_EQ(frame->PopupModify->GetEnabled(), c.modify);
        EXPECT_EQ(frame->PopupDelete->GetEnabled(), c.del);
        EXPECT_EQ(frame->PopupMoveUp->GetEnabled(), c.up);
        EXPECT_EQ(frame->PopupMoveDown->GetEnabled(), c.down);
        EXPECT_EQ(frame->PopupModify->GetDefault(), c.modify);
        EXPECT_EQ(frame->PopupAdd->GetDefault(), !c.modify);
    }
    // Row pictures: the one-based position.
    EXPECT_EQ(Row(0)->GetImageIndex(), 1);
    EXPECT_EQ(Row(2)->GetImageIndex(), 3);
    EXPECT_EQ(frame->ImageListIndex->Count(), 33);
}

TEST_F(RoutesTab, TheAddLoopStopsAtTheFullListAndRowsFromThe33rdHaveNoPicture)
{
    WritePack("P");
    AddRoutes(126);
    frame->UpdateButtons();
    people = {Enter(u"A"), Enter(u"B"), Enter(u"C")};
    frame->AddRoutes();
    EXPECT_EQ(dialogsShown, 2);
    EXPECT_EQ(Rows(), 128);
    EXPECT_FALSE(frame->CalyraManagerButtonAddRoute->GetEnabled());
    EXPECT_FALSE(frame->PopupAdd->GetEnabled());
    EXPECT_EQ(Row(31)->GetImageIndex(), 32);
    EXPECT_EQ(Row(32)->GetImageIndex(), -1);
    // The popup item does nothing while the button is off.
    frame->PopupAdd->Click();
    EXPECT_EQ(dialogsShown, 2);
}

TEST_F(RoutesTab, ANewRouteGetsItsSubItemsPackAndKeyCodes)
{
    WritePack("English (System)");
    WritePack("Other");
    sync.SetButtonNumber(0, "12");
    sync.SetButtonNumber(1, "1a");
    sync.SetButtonNumber(2, "12");
    people = {[](TEditRouteForm *f) {
                  // The key combos list the grid's numbers, repeats kept.
                  EXPECT_EQ(f->ComboBoxButtonYellow->GetItems()->Count(), 4);
                  EXPECT_EQ(f->ComboBoxButtonYellow->GetItems()->Get(3), WideString(u"12"));
                  EXPECT_TRUE(f->TntLabelAddRoute->GetVisible());
                  EXPECT_EQ(f->CalyraManagerButtonCancel->GetCaption(), WideString(u"[EditRouteForm::CalyraManagerButtonCloseDialog]"));
                  f->ComboBoxExVisitorMessages->SetText(u"Other");
                  f->PackSelected();
                  return Enter(u"Lyon  ", {u"1A", u"x", u"12"})(f);
              },
              [](TEditRouteForm *f) {
                  // The last pack of this run is proposed again.
                  EXPECT_EQ(f->ComboBoxExVisitorMessages->GetText(), WideString(u"Other"));
                  return int(mrCancel);
              }};
    frame->AddRoutes();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0)->GetCaption(), WideString(u"Lyon"));
    const TListSubItems *subs = Row(0)->GetSubItems();
    ASSERT_EQ(subs->Count(), 5);
    EXPECT_EQ(subs->Get(0), WideString(u"Other"));
    EXPECT_EQ(subs->Get(1), WideString(u"0"));
    EXPECT_EQ(subs->Get(2), FormatByteSize(0));
    EXPECT_EQ(subs->Get(3), WideString());
    EXPECT_EQ(sync.GetRouteInfoPOI(0, 0), int(PackButtonNumber("1a")));
    EXPECT_EQ(sync.GetRouteInfoPOI(0, 1), 0);
    EXPECT_EQ(sync.GetRouteInfoPOI(0, 2), int(PackButtonNumber("12")));
    EXPECT_EQ(sync.GetRouteInfoPOI(0, 3), 0);
    EXPECT_FALSE(sync.GetRouteInfrared(0));
    EXPECT_FALSE(sync.GetRouteRadiofrequency(0));
    EXPECT_EQ(frame->TntComboBoxStartupRoute->GetItems()->Get(1), WideString(u"Lyon"));
    EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(RoutesTab, NamesDifferingOnlyInCaseAreRefusedAndTheLoopAsksAgain)
{
    WritePack("P");
    people = {Enter(u"LYON"), Enter(u"Lyon"), Enter(u"Paris")};
    frame->AddRoutes();
    EXPECT_EQ(Captions(), "LYON,Paris");
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Errors::RouteAlreadyExists]"));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Routes"));
    EXPECT_EQ(shell.boxes[0].Flags, 48);
    EXPECT_EQ(frame->FindRouteByName(u"paris", -1), 1);
    EXPECT_EQ(frame->FindRouteByName(u"paris", 1), -1);
}

TEST_F(RoutesTab, ModifyStartsFromTheRouteAndWritesInOrder)
{
    WritePack("P");
    WritePack("Q");
    AddRoutes(2);
    sync.SetRouteInfoPOI(1, 0, int(PackButtonNumber("7")));
    PickStartup(2);
    Select({1});
    people = {[](TEditRouteForm *f) {
        EXPECT_TRUE(f->TntLabelModifyRoute->GetVisible());
        EXPECT_EQ(f->TntEditRouteName->GetText(), WideString(u"R1"));
        EXPECT_EQ(f->ComboBoxExVisitorMessages->GetText(), WideString(u"P"));
        EXPECT_EQ(f->ComboBoxButtonYellow->GetText(), WideString(u"7"));
        EXPECT_FALSE(f->CalyraManagerButtonOk->GetEnabled());
        // Only the case of the name changes: that is a change.
        return Enter(u"r1")(f);
    }};
    frame->ModifyRoute();
    EXPECT_EQ(Row(1)->GetCaption(), WideString(u"r1"));
    EXPECT_EQ(project->GetRoute(1)->GetLabel(), WideString(u"r1"));
    EXPECT_EQ(sync.GetRouteInfoPOI(1, 0), int(PackButtonNumber("7")));
    EXPECT_EQ(frame->TntComboBoxStartupRoute->GetItemIndex(), 2);
    EXPECT_EQ(frame->TntComboBoxStartupRoute->GetItems()->Get(2), WideString(u"r1"));
    EXPECT_EQ(project->GetStartupRoute(), 1);

    // A name of another route changes nothing.
    people.push_back(Enter(u"R0", {u"9"}));
    frame->ModifyRoute();
    EXPECT_EQ(Row(1)->GetCaption(), WideString(u"r1"));
    EXPECT_EQ(sync.GetRouteInfoPOI(1, 0), int(PackButtonNumber("7")));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Flags, 48);
}

// After "already exists" the same dialog comes back with the typed name
// selected and the focus in the name box: typing replaces it.
TEST_F(RoutesTab, ANameTakenByAnotherRouteStaysSelectedInTheDialog)
{
    struct Case {
        const char *what;
        bool modify;
        const char *captions;
        int dialogs;
    } cases[] = {
        {"Add", false, "R0,R1,Lyon", 3},    // the Add run goes on after Lyon
        {"Modify", true, "R0,Lyon", 2},
    };
    WritePack("P");
    ShowTab();
    RunDialogsForReal();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sync.Clear();
        AddRoutes(2);
        dialogsShown = 0;
        actors = {[](TEditRouteForm *f) {
                      userinput::Key(f->TntEditRouteName, Qt::Key_A, Qt::ControlModifier);
                      userinput::Type(f->TntEditRouteName, QStringLiteral("r0"));
                      userinput::Click(f->CalyraManagerButtonOk);
                  },
                  [this](TEditRouteForm *f) {
                      ASSERT_EQ(shell.boxes.size(), 1u);
                      EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "[Errors::RouteAlreadyExists]");
                      EXPECT_EQ(shell.boxes[0].Flags, 48);
                      EXPECT_EQ(f->TntEditRouteName->GetText().ToUtf8(), "r0");
                      EXPECT_EQ(f->TntEditRouteName->GetSelStart(), 0);
                      EXPECT_EQ(f->TntEditRouteName->GetSelLength(), 2);
                      EXPECT_TRUE(f->TntEditRouteName->Focused());
                      userinput::Type(f->TntEditRouteName, QStringLiteral("Lyon"));
                      userinput::Click(f->CalyraManagerButtonOk);
                  }};
        if (c.modify) {
            ClickRow(1);
            userinput::Click(frame->CalyraManagerButtonModifyRoute);
        } else {
            userinput::Click(frame->CalyraManagerButtonAddRoute);
        }
        EXPECT_EQ(dialogsShown, c.dialogs);
        EXPECT_EQ(Captions(), c.captions);
        EXPECT_EQ(shell.boxes.size(), 1u);
        shell.boxes.clear();
    }
}

// Every dialog of an Add run opens with "Close" on its Cancel button, also
// those that propose the pack of the route added before.
TEST_F(RoutesTab, EachDialogOfAnAddRunStartsWithClose)
{
    WritePack("English (System)");
    WritePack("Other");
    ShowTab();
    RunDialogsForReal();
    const std::string close = "[EditRouteForm::CalyraManagerButtonCloseDialog]";
    actors = {[&](TEditRouteForm *f) {
                  EXPECT_EQ(f->CalyraManagerButtonCancel->GetCaption().ToUtf8(), close);
                  f->ComboBoxExVisitorMessages->SetText(u"Other");
                  f->PackSelected();
                  userinput::Type(f->TntEditRouteName, QStringLiteral("Lyon"));
                  EXPECT_EQ(f->CalyraManagerButtonCancel->GetCaption().ToUtf8(), "[EditRouteForm::CalyraManagerButtonCancel]");
                  userinput::Click(f->CalyraManagerButtonOk);
              },
              [&](TEditRouteForm *f) {
                  EXPECT_EQ(f->ComboBoxExVisitorMessages->GetText().ToUtf8(), "Other");
                  EXPECT_EQ(f->CalyraManagerButtonCancel->GetCaption().ToUtf8(), close);
                  userinput::Type(f->TntEditRouteName, QStringLiteral("Nice"));
                  userinput::Click(f->CalyraManagerButtonOk);
              },
              [&](TEditRouteForm *f) {
                  EXPECT_EQ(f->CalyraManagerButtonCancel->GetCaption().ToUtf8(), close);
                  userinput::Click(f->CalyraManagerButtonCancel);
              }};
    userinput::Click(frame->CalyraManagerButtonAddRoute);
    EXPECT_EQ(dialogsShown, 3);
    EXPECT_EQ(Captions(), "Lyon,Nice");
}

// A route naming its pack in another letter case than the file: Modify
// selects that pack and shows its message, and nothing counts as changed.
TEST_F(RoutesTab, ModifySelectsThePackWhateverItsLetterCase)
{
    WritePack("English (System)");
    WritePack("Deutsch", {u"", u"", u"", u"", u"Hallo"});
    AddRoutes(1, u"deutsch");
    ASSERT_EQ(sync.GetRouteMessagePackName(0).ToUtf8(), "deutsch");
    ShowTab();
    RunDialogsForReal();
    actors = {[](TEditRouteForm *f) {
                  EXPECT_EQ(f->ComboBoxExVisitorMessages->GetText().ToUtf8(), "Deutsch");
                  EXPECT_EQ(f->GetPreviewMessage().ToUtf8(), "Hallo");
                  EXPECT_FALSE(f->CalyraManagerButtonOk->GetEnabled());
                  // A change elsewhere keeps the route on its pack.
                  userinput::Type(f->TntEditRouteName, QStringLiteral("X"));
                  EXPECT_TRUE(f->CalyraManagerButtonOk->GetEnabled());
                  userinput::Click(f->CalyraManagerButtonOk);
              }};
    ClickRow(0);
    userinput::Click(frame->CalyraManagerButtonModifyRoute);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(Captions(), "R0X");
    EXPECT_EQ(sync.GetRouteMessagePackName(0).UpperCase().ToUtf8(), "DEUTSCH");
    EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(RoutesTab, TheStartupRouteFollowsDeletesAndMoves)
{
    WritePack("P");
    AddRoutes(4);
    PickStartup(3);  // R2
    EXPECT_EQ(project->GetStartupRoute(), 2);

    // Deleting another route keeps it on R2 by name.
    Select({0});
    shell.answers = {IDYES};
    frame->DeleteRoutes();
    EXPECT_EQ(Captions(), "R1,R2,R3");
    EXPECT_EQ(frame->TntComboBoxStartupRoute->GetText(), WideString(u"R2"));
    EXPECT_EQ(project->GetStartupRoute(), 1);
    ASSERT_EQ(shell.boxes.size(), 1u);
    // Its answer deletes: held in its first moments.
    EXPECT_EQ(shell.boxes[0].Flags, MB_YESNO | MB_ICONEXCLAMATION | MB_HOLDANSWER);

    // Moving it down stores its new place.
    Select({1});
    frame->MoveRoutes(true);
    EXPECT_EQ(Captions(), "R1,R3,R2");
    EXPECT_EQ(project->GetStartupRoute(), 2);
    EXPECT_TRUE(Row(2)->GetSelected());

    // No, and a box that could not show (3), keep the routes.
    for (int answer : {IDNO, IDABORT}) {
        shell.answers = {answer};
        frame->DeleteRoutes();
        EXPECT_EQ(Rows(), 3);
    }
    // Deleting the start-up route falls back to "keep the route used last".
    shell.answers = {IDYES};
    frame->DeleteRoutes();
    EXPECT_EQ(Captions(), "R1,R3");
    EXPECT_EQ(frame->TntComboBoxStartupRoute->GetItemIndex(), 0);
    EXPECT_EQ(project->GetStartupRoute(), -1);
    EXPECT_EQ(frame->TntComboBoxStartupRoute->GetItems()->Count(), 3);
}

// Deleting routes that hold points of interest says that the points go
// with them; routes without any get the plain question.
TEST_F(RoutesTab, DeletingRoutesThatHoldPointsSaysThePointsGoToo)
{
    WritePack("P");
    AddRoutes(3);
    ASSERT_TRUE(sync.AddPOI(1, 4, u"/m/Hall.mp3"));
    ShowTab();
    ClickRow(0);
    shell.answers = {IDNO};
    userinput::Key(frame->TntListViewRoutes, Qt::Key_Delete);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "[Warnings::DeleteSelectionConfirmation]");
    ClickRow(1);
    shell.answers = {IDNO};
    userinput::Key(frame->TntListViewRoutes, Qt::Key_Delete);
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[1].Text.ToUtf8(), "[Warnings::DeleteRoutesWithPOIs]");
    EXPECT_EQ(shell.boxes[1].CaptionKey.ToUtf8(), "Routes");
    EXPECT_EQ(shell.boxes[1].Flags, MB_YESNO | MB_ICONEXCLAMATION | MB_HOLDANSWER);
    EXPECT_EQ(Captions(), "R0,R1,R2");
    EXPECT_EQ(project->GetPOICount(), 1);
    shell.answers = {IDYES};
    userinput::Key(frame->TntListViewRoutes, Qt::Key_Delete);
    EXPECT_EQ(Captions(), "R0,R2");
    EXPECT_EQ(project->GetPOICount(), 0);
}

TEST_F(RoutesTab, ABlockWithAGapMovesByOnePlace)
{
    WritePack("P");
    AddRoutes(4);
    Select({0, 2});
    frame->MoveRoutes(true);
    EXPECT_EQ(Captions(), "R1,R0,R3,R2");
    EXPECT_TRUE(Row(1)->GetSelected());
    EXPECT_TRUE(Row(3)->GetSelected());
    EXPECT_FALSE(frame->CalyraManagerButtonMoveDown->GetEnabled());
    frame->MoveRoutes(false);
    EXPECT_EQ(Captions(), "R0,R1,R2,R3");
    // The start-up combo followed every move.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame->TntComboBoxStartupRoute->GetItems()->Get(i + 1), Row(i)->GetCaption());
    EXPECT_EQ(project->GetRoute(2)->GetLabel(), WideString(u"R2"));
}

TEST_F(RoutesTab, RenameInPlace)
{
    WritePack("P");
    AddRoutes(2);
    // A name confirmed in the list's editor is stored as the label rule
    // keeps it, and the list shows what was stored.
    struct Case {
        std::u16string typed;
        std::u16string shown;
        bool box;
    } cases[] = {
        {u"Lyon/Nord", u"LyonNord", false},                    // what the label rule drops goes
        {u"St. Mary", u"St Mary", false},                // a control character too
        {u"Café €", u"Café €", false},     // a label may hold the euro sign
        {u"r0", u"R1", true},                                  // another route's name, any case
        {u"   ", u"R1", false},                                // blanks only keep the old caption
        {u"./", u"R1", false},                                 // as does nothing left
        {u"Lyon  ", u"Lyon", false},                           // trailing blanks go
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"ABCDEFGHIJKLMNOPQRST", false},  // cut to 20
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideString(c.typed).ToUtf8());
        sync.RenameRoute(1, u"R1");
        shell.boxes.clear();
        frame->TntListViewRoutes->FinishEdit(1, WideString(c.typed));
        EXPECT_EQ(Row(1)->GetCaption(), WideString(c.shown));
        EXPECT_EQ(project->GetRoute(1)->GetLabel(), WideString(c.shown));
        ASSERT_EQ(shell.boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(shell.boxes[0].Flags, 64);
        }
    }
}

// F2 and typing in the list's own editor: the editor shows the name as it
// will be stored while it is typed - a character a label cannot hold, or
// one beyond the 20 a label keeps, is refused alone with the error beep -
// and Return stores what it shows.
TEST_F(RoutesTab, RenameInPlaceThroughTheListEditor)
{
    WritePack("P");
    AddRoutes(2);
    ShowTab();
    struct Case {
        const char16_t *typed;
        const char16_t *pasted;  // then put in at the caret at once, as a paste
        const char *shown;       // in the editor, then in the list
        size_t beeps;
        const char *stored;
        size_t boxes;
    } cases[] = {
        {u"St. Mary/2", nullptr, "St Mary2", 2, "St Mary2", 0},
        {u"abcdefghijklmnopqrst/", nullptr, "abcdefghijklmnopqrst", 1, "abcdefghijklmnopqrst", 0},
        {u"abcdefghijklmnopqrst*uvw", nullptr, "abcdefghijklmnopqrst", 4, "abcdefghijklmnopqrst", 0},
        {u"abcdefghijklmnopqrstuvw", nullptr, "abcdefghijklmnopqrst", 3, "abcdefghijklmnopqrst", 0},
        {u"Nord-Est", nullptr, "Nord-Est", 0, "Nord-Est", 0},
        {u"Saal ", u"(Nord)", "Saal Nord", 1, "Saal Nord", 0},
        {u"Hall/West (1)", nullptr, "HallWest 1", 3, "HallWest 1", 0},
        // Letters of any script and signs are name characters, typed or
        // pasted alike: half-width katakana, hangul, the euro sign.
        {u"\uFF80\uFF9C\uFF70 \u20AC\u00A7", u"\uFFB5\u00A3", "\xEF\xBE\x80\xEF\xBE\x9C\xEF\xBD\xB0 \xE2\x82\xAC\xC2\xA7\xEF\xBE\xB5\xC2\xA3", 0,
         "\xEF\xBE\x80\xEF\xBE\x9C\xEF\xBD\xB0 \xE2\x82\xAC\xC2\xA7\xEF\xBE\xB5\xC2\xA3", 0},
        {u"r0", nullptr, "r0", 0, "R1", 1},  // another route's name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideString(c.typed).ToUtf8());
        sync.RenameRoute(1, u"R1");
        shell.boxes.clear();
        // A click on the row already selected would start an edit of its own.
        ClickRow(0);
        ClickRow(1);
        userinput::Key(frame->TntListViewRoutes, Qt::Key_F2);
        auto *editor = frame->TntListViewRoutes->Widget()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        beeps.clear();
        userinput::Type(editor, QString::fromStdU16String(c.typed));
        if (c.pasted)
            editor->insert(QString::fromStdU16String(c.pasted));
        EXPECT_EQ(editor->text().toStdString(), c.shown);
        EXPECT_EQ(beeps.size(), c.beeps);
        userinput::Key(editor, Qt::Key_Return);
        // The view ends the edit from its event loop and frees the editor.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frame->TntListViewRoutes->IsEditing());
        EXPECT_EQ(Row(1)->GetCaption().ToUtf8(), c.stored);
        EXPECT_EQ(project->GetRoute(1)->GetLabel().ToUtf8(), c.stored);
        EXPECT_EQ(shell.boxes.size(), c.boxes);
    }
    // The list after the last good rename, for a look; the caption column
    // takes the list's width, as when the main window shows the tab.
    frame->TntListViewRoutesResize(frame->TntListViewRoutes);
    sync.RenameRoute(1, u"R1");
    ClickRow(0);
    ClickRow(1);
    userinput::Key(frame->TntListViewRoutes, Qt::Key_F2);
    auto *editor = frame->TntListViewRoutes->Widget()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    userinput::Type(editor, QStringLiteral("St. Mary's"));
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(tabWindow->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/routes-rename-editing.png"));
    userinput::Key(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Row(1)->GetCaption().ToUtf8(), "St Marys");
    EXPECT_TRUE(tabWindow->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/routes-renamed.png"));
}

// Every box a route name is typed in - the route dialog's name box (here
// in Modify) and the list's own editor (F2) - takes an edit as the name can
// hold it, typed with real keys over a selection made with Shift: a typed
// character or a paste of which the name can hold nothing is refused whole
// with the error beep, so that what was selected stays and the caret stands
// where the edit began; a paste keeps what the name holds of it, up to the
// 20 characters of a label, and a character of two code units goes whole or
// not at all; a deletion is taken. Return stores what the box shows.
TEST_F(RoutesTab, ANameBoxKeepsWhatWasSelectedWhenAnEditIsRefused)
{
    WritePack("P");
    AddRoutes(2);
    ShowTab();
    RunDialogsForReal();
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    const struct {
        const char *typed;  // over the whole name; windowkeys::CaretKey keys
        QString pasted;     // then pasted with Ctrl+V
        const char *then;   // then typed
        QString shown;
        size_t beeps;
    } cases[] = {
        {"abc<>{/", {}, "", "abc", 1},
        {"abc<}.", {}, "", "abc", 1},
        {"abc<>{", "/", "x", "axbc", 1},
        {"abc<}", "()", "", "abc", 1},
        {"abc<>{", "(X)", "y", "aXyc", 1},
        {"abc<>~", {}, "", "ac", 0},
        {"abc<>{^", {}, "", "ac", 0},
        {"abcdefghijklmnopqrst<{", emoji, "", "abcdefghijklmnopqrst", 1},
        {"abcdefghijklmnopqrst<{", "x" + emoji, "", "xbcdefghijklmnopqrst", 1},
        {"abcdefghijklmnopqrs<{", emoji, "", emoji + "bcdefghijklmnopqrs", 0},
        {"abcdefghijklmnopqrst<{", "z", "", "zbcdefghijklmnopqrst", 0},
    };
    // Selects the whole name, types, pastes and types as the case says, and
    // checks what the box then shows.
    auto edit = [this](QLineEdit *box, const auto &c) {
        ASSERT_EQ(QApplication::focusWidget(), box);
        windowkeys::Key(Qt::Key_Home);
        windowkeys::Key(Qt::Key_End, Qt::ShiftModifier);
        beeps.clear();
        windowkeys::TypeWithCaretKeys(c.typed);
        if (!c.pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(c.pasted);
            windowkeys::Key(Qt::Key_V, Qt::ControlModifier);
        }
        windowkeys::TypeWithCaretKeys(c.then);
        EXPECT_EQ(box->text().toStdString(), c.shown.toStdString());
        EXPECT_EQ(beeps.size(), c.beeps);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string stored = c.shown.toStdString();
        {
            SCOPED_TRACE("route dialog");
            sync.RenameRoute(1, u"R1");
            actors = {[&](TEditRouteForm *f) {
                userinput::Click(f->TntEditRouteName);
                edit(f->TntEditRouteName->Widget()->findChild<QLineEdit *>(), c);
                windowkeys::Key(Qt::Key_Return);
            }};
            dialogsShown = 0;
            ClickRow(0);
            ClickRow(1);
            userinput::Click(frame->CalyraManagerButtonModifyRoute);
            EXPECT_EQ(dialogsShown, 1);
            EXPECT_EQ(project->GetRoute(1)->GetLabel().ToUtf8(), stored);
        }
        {
            SCOPED_TRACE("F2");
            sync.RenameRoute(1, u"R1");
            QApplication::setActiveWindow(tabWindow->Widget());
            ClickRow(0);
            ClickRow(1);
            windowkeys::Key(Qt::Key_F2);
            auto *editor = frame->TntListViewRoutes->Widget()->findChild<QLineEdit *>();
            ASSERT_NE(editor, nullptr);
            edit(editor, c);
            windowkeys::Key(Qt::Key_Return);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(frame->TntListViewRoutes->IsEditing());
            EXPECT_EQ(project->GetRoute(1)->GetLabel().ToUtf8(), stored);
        }
    }
}

// Two routes whose names differ only in letter case or in blanks against
// underscores would share one folder on the card: every way of naming a
// route in the tab refuses the name of another route's folder, typed with
// real keys - F2 in the list and Return, and the route dialog of Add and
// of Modify confirmed with Return - and lets a route take its own folder's
// other spelling.
TEST_F(RoutesTab, ANameOfAnotherRoutesCardFolderIsRefusedEverywhere)
{
    WritePack("P");
    ShowTab();
    RunDialogsForReal();
    const char *taken[] = {"St_Mary", "st mary", "ST_MARY", "st_mary"};
    auto reset = [&] {
        sync.Clear();
        sync.AddRoute(u"St Mary");
        sync.SetRouteMessagePackName(0, u"P");
        sync.AddRoute(u"Nord");
        sync.SetRouteMessagePackName(1, u"P");
        shell.boxes.clear();
        dialogsShown = 0;
    };
    auto retype = [](const char *Name) {
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        for (const char *c = Name; *c; ++c)
            windowkeys::Character(*c);
    };
    auto f2Rename = [&](int Row, const char *Name) {
        QApplication::setActiveWindow(tabWindow->Widget());
        ClickRow(Row == 0 ? 1 : 0);
        ClickRow(Row);
        windowkeys::Key(Qt::Key_F2);
        auto *editor = frame->TntListViewRoutes->Widget()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), editor);
        retype(Name);
        windowkeys::Key(Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frame->TntListViewRoutes->IsEditing());
    };
    for (const char *name : taken) {
        SCOPED_TRACE(name);
        {
            SCOPED_TRACE("F2");
            reset();
            f2Rename(1, name);
            EXPECT_EQ(Captions(), "St Mary,Nord");
            EXPECT_EQ(project->GetRoute(1)->GetLabel().ToUtf8(), "Nord");
            ASSERT_EQ(shell.boxes.size(), 1u);
            EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "[Errors::RouteAlreadyExists]");
        }
        for (bool modify : {false, true}) {
            SCOPED_TRACE(modify ? "Modify" : "Add");
            reset();
            actors = {[&](TEditRouteForm *f) {
                          userinput::Click(f->TntEditRouteName);
                          retype(name);
                          windowkeys::Key(Qt::Key_Return);
                      },
                      [&](TEditRouteForm *f) {
                          // The dialog comes back with the name to correct.
                          ASSERT_EQ(shell.boxes.size(), 1u);
                          EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "[Errors::RouteAlreadyExists]");
                          EXPECT_EQ(f->TntEditRouteName->GetText().ToUtf8(), name);
                          windowkeys::Key(Qt::Key_Escape);
                      }};
            if (modify) {
                ClickRow(1);
                userinput::Click(frame->CalyraManagerButtonModifyRoute);
            } else {
                userinput::Click(frame->CalyraManagerButtonAddRoute);
            }
            EXPECT_EQ(dialogsShown, 2);
            EXPECT_EQ(Captions(), "St Mary,Nord");
            EXPECT_EQ(shell.boxes.size(), 1u);
        }
    }
    // A route takes another spelling of its own folder's name.
    reset();
    f2Rename(0, "St_Mary");
    EXPECT_EQ(Captions(), "St_Mary,Nord");
    EXPECT_TRUE(shell.boxes.empty());
    actors = {[&](TEditRouteForm *) {
        retype("st mary");
        windowkeys::Key(Qt::Key_Return);
    }};
    ClickRow(0);
    userinput::Click(frame->CalyraManagerButtonModifyRoute);
    EXPECT_EQ(Captions(), "st mary,Nord");
    EXPECT_TRUE(shell.boxes.empty());
}

// The route dialog's name box likewise: a pasted name shows at once as it
// will be stored, and OK stores what it shows.
TEST_F(RoutesTab, ThePastedNameOfTheRouteDialogShowsAsItWillBeStored)
{
    WritePack("P");
    ShowTab();
    RunDialogsForReal();
    actors = {[this](TEditRouteForm *f) {
                  userinput::Click(f->TntEditRouteName);
                  auto *box = f->TntEditRouteName->Widget()->findChild<QLineEdit *>();
                  ASSERT_NE(box, nullptr);
                  beeps.clear();
                  userinput::Type(box, QStringLiteral("Saal"));
                  box->insert(QStringLiteral(" (Nord)\\2"));
                  EXPECT_EQ(box->text().toStdString(), "Saal Nord2");
                  EXPECT_EQ(box->cursorPosition(), 10);
                  EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
                  // Typed, a character the name cannot hold is refused alone.
                  userinput::Key(box, Qt::Key_Home);
                  userinput::Type(box, QStringLiteral("."));
                  EXPECT_EQ(box->text().toStdString(), "Saal Nord2");
                  EXPECT_EQ(box->cursorPosition(), 0);
                  userinput::Click(f->CalyraManagerButtonOk);
              }};
    userinput::Click(frame->CalyraManagerButtonAddRoute);
    EXPECT_EQ(Captions(), "Saal Nord2");
    EXPECT_EQ(project->GetRoute(0)->GetLabel().ToUtf8(), "Saal Nord2");
}

// Routes whose packs have no file get the default pack, with one warning
// that names them; a single route's warning names its pack.
TEST_F(RoutesTab, MissingPacksAreReplacedWithOneWarningNamingTheRoutes)
{
    WritePack("Zeta");
    WritePack("alpha");
    AddRoutes(3, u"Gone");
    for (int i : {0, 2})
        sync.SetRouteMessagePackName(i, u"Gone");
    sync.SetRouteMessagePackName(1, u"Zeta");
    shell.boxes.clear();
    frame->CheckMessagePacks();
    ASSERT_EQ(shell.boxes.size(), 1u);
    // Without "English (System)" the first pack by name is the default.
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::MessagePacksNotFound]\r\n\r\nR0  (Gone)\r\nR2  (Gone)"
                                              u"\r\n\r\n[Warnings::MessagePacksReplacedBy] alpha"));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"MessagePacks"));
    EXPECT_EQ(shell.boxes[0].Flags, 48);
    EXPECT_EQ(sync.GetRouteMessagePackName(0), WideString(u"alpha"));
    EXPECT_EQ(sync.GetRouteMessagePackName(1), WideString(u"Zeta"));
    EXPECT_EQ(sync.GetRouteMessagePackName(2), WideString(u"alpha"));
    EXPECT_EQ(Row(2)->GetSubItems()->Get(0), WideString(u"alpha"));
    shell.boxes.clear();
    frame->CheckMessagePacks();
    EXPECT_TRUE(shell.boxes.empty());
    // One route alone.
    sync.SetRouteMessagePackName(1, u"Gone");
    frame->CheckMessagePacks();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text,
              WideString(u"[Warnings::MessagePackNotFound] Gone [Warnings::MessagePackReplacedBy] alpha"));
    EXPECT_EQ(sync.GetRouteMessagePackName(1), WideString(u"alpha"));
}

TEST_F(RoutesTab, WithNoPackFileEveryRouteIsWarnedAndKeepsItsName)
{
    AddRoutes(2, u"Gone");
    shell.boxes.clear();
    for (int pass = 0; pass < 2; ++pass)
        frame->CheckMessagePacks();
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[1].Text, WideString(u"[Warnings::MessagePacksNotFound]\r\n\r\nR0  (Gone)\r\nR1  (Gone)"));
    EXPECT_EQ(sync.GetRouteMessagePackName(0), WideString(u"Gone"));
}

// A hand-made project of 128 routes that name no pack, opened: one warning
// names the routes, and every route gets the default pack.
TEST_F(RoutesTab, AnOpenedProjectWhoseRoutesNameNoPackIsWarnedOnce)
{
    WritePack("English (System)");
    WritePack("Other");
    std::u16string routes;
    for (int i = 0; i < 128; ++i) {
        const std::u16string n = WideString(IntToStr(i)).str();
        routes += u"<Route><Index>" + n + u"</Index><Label>Hall " + n + u"</Label></Route>\r\n";
    }
    std::u16string doc = u"\uFEFF<CALYRA_PROJECT>\r\n<VER>5.0.0.8</VER>\r\n" + routes + u"</CALYRA_PROJECT>\r\n";
    std::string bytes;
    for (char16_t c : doc) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    sync.Clear();
    project->SetFileName(WideString(folder.write("hand.calyra", bytes)));
    ASSERT_TRUE(project->Load());
    shell.boxes.clear();
    sync.RebuildViews();
    ASSERT_EQ(Rows(), 128);
    ASSERT_EQ(shell.boxes.size(), 1u);
    const std::u16string &text = shell.boxes[0].Text.str();
    EXPECT_EQ(text.rfind(u"[Warnings::MessagePacksNotFound]\r\n\r\nHall 0\r\nHall 1\r\n", 0), 0u);
    EXPECT_NE(text.find(u"\r\nHall 127\r\n\r\n[Warnings::MessagePacksReplacedBy] English (System)"),
              std::u16string::npos);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(sync.GetRouteMessagePackName(i), WideString(u"English (System)")) << i;
}

// A pack the project keeps itself (the Messages folder would not take it)
// is offered in the route dialog as a pack file is: Modify starts on it with
// OK off and shows its texts, it can be chosen again after another pack was
// picked, and Add offers it too. It has no file to rename, change, delete or
// export; it can be viewed and duplicated.
TEST_F(RoutesTab, APackTheProjectKeepsIsOfferedAndCanBeChosenAgain)
{
    WritePack("English (System)", {u"", u"", u"", u"", u"Welcome"}, true);
    project->CarryMessagePack(u"Guide", {u"g0", u"g1", u"g2", u"g3", u"Guide hello"});
    AddRoutes(2, u"guide");
    ASSERT_TRUE(shell.boxes.empty());
    ShowTab();
    RunDialogsForReal();
    auto offered = [](TEditRouteForm *f) {
        TTntStringList *items = f->ComboBoxExVisitorMessages->GetItems();
        std::vector<std::string> names;
        for (int i = 0; i < items->Count(); ++i)
            names.push_back(items->Get(i).ToUtf8());
        return names;
    };
    actors = {[&](TEditRouteForm *f) {
                  EXPECT_EQ(offered(f), (std::vector<std::string>{"English (System)", "Guide"}));
                  EXPECT_EQ(f->ComboBoxExVisitorMessages->GetText().ToUtf8(), "Guide");
                  EXPECT_EQ(f->GetPreviewMessage().ToUtf8(), "Guide hello");
                  EXPECT_FALSE(f->CalyraManagerButtonOk->GetEnabled());
                  EXPECT_TRUE(f->PopupItemView->GetEnabled());
                  EXPECT_TRUE(f->PopupItemDuplicate->GetEnabled());
                  EXPECT_FALSE(f->PopupItemRename->GetEnabled());
                  EXPECT_FALSE(f->PopupItemModify->GetEnabled());
                  EXPECT_FALSE(f->PopupItemDelete->GetEnabled());
                  EXPECT_FALSE(f->PopupItemExport->GetEnabled());
                  auto *combo = userinput::Inner<QComboBox>(f->ComboBoxExVisitorMessages);
                  EXPECT_TRUE(userinput::ChooseItem(combo, QStringLiteral("English (System)")));
                  EXPECT_EQ(f->GetPreviewMessage().ToUtf8(), "Welcome");
                  EXPECT_TRUE(userinput::ChooseItem(combo, QStringLiteral("Guide")));
                  EXPECT_EQ(f->GetPreviewMessage().ToUtf8(), "Guide hello");
                  Save(f->Widget()->grab().toImage(), "route-dialog-project-pack.png");
                  userinput::Type(f->TntEditRouteName, QStringLiteral("X"));
                  userinput::Click(f->CalyraManagerButtonOk);
              },
              [&](TEditRouteForm *f) {
                  EXPECT_EQ(offered(f), (std::vector<std::string>{"English (System)", "Guide"}));
                  auto *combo = userinput::Inner<QComboBox>(f->ComboBoxExVisitorMessages);
                  EXPECT_TRUE(userinput::ChooseItem(combo, QStringLiteral("Guide")));
                  userinput::Type(f->TntEditRouteName, QStringLiteral("Added"));
                  userinput::Click(f->CalyraManagerButtonOk);
              }};
    ClickRow(0);
    userinput::Click(frame->CalyraManagerButtonModifyRoute);
    EXPECT_EQ(Captions(), "R0X,R1");
    EXPECT_EQ(sync.GetRouteMessagePackName(0).UpperCase().ToUtf8(), "GUIDE");
    userinput::Click(frame->CalyraManagerButtonAddRoute);
    EXPECT_EQ(dialogsShown, 3);
    EXPECT_EQ(Captions(), "R0X,R1,Added");
    EXPECT_EQ(sync.GetRouteMessagePackName(2).ToUtf8(), "Guide");
    // No pack was found missing or put in another's place.
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
}

// Tab leaves the route list for the next control, and the list reached
// with Tab again takes the keys as after a click: the arrows move the
// selection and a typed letter is no button's hot key, so "a" opens no
// route dialog and "d" deletes nothing.
TEST_F(RoutesTab, TabLeavesTheListAndTheListReachedWithTabTakesTheKeys)
{
    WritePack("P");
    AddRoutes(3);
    ShowTab();
    QApplication::setActiveWindow(tabWindow->Widget());
    auto *view = userinput::Inner<QTreeWidget>(frame->TntListViewRoutes);
    ASSERT_NE(view, nullptr);
    ClickRow(0);
    ASSERT_EQ(QApplication::focusWidget(), view);
    auto inList = [&] {
        QWidget *f = QApplication::focusWidget();
        return f && (f == frame->TntListViewRoutes->Widget() || frame->TntListViewRoutes->Widget()->isAncestorOf(f));
    };
    windowkeys::Key(Qt::Key_Tab);
    ProcessMessages();
    EXPECT_FALSE(inList());
    // Round the window's controls with Tab until the list has the keyboard again.
    int tabs = 0;
    while (tabs < 50 && !inList()) {
        windowkeys::Key(Qt::Key_Tab);
        ProcessMessages();
        ++tabs;
    }
    ASSERT_LT(tabs, 50);
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(frame->TntListViewRoutes->GetItemIndex(), 0);
    windowkeys::Key(Qt::Key_Down);
    ProcessMessages();
    EXPECT_EQ(frame->TntListViewRoutes->GetItemIndex(), 1);
    for (char c : std::string("admu")) {
        windowkeys::Character(c);
        ProcessMessages();
    }
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_EQ(Captions(), "R0,R1,R2");
    EXPECT_TRUE(shell.boxes.empty());
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(tabWindow->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/routes-list-by-tab.png"));
}

TEST_F(RoutesTab, StartupAndModeChoicesAreStored)
{
    WritePack("P");
    AddRoutes(2);
    PickStartup(2);
    EXPECT_EQ(project->GetStartupRoute(), 1);
    PickStartup(-1);
    EXPECT_EQ(project->GetStartupRoute(), -1);
    frame->TntComboBoxRouteSelectionMode->SetItemIndex(5);
    frame->TntComboBoxRouteSelectionMode->OnChange(frame->TntComboBoxRouteSelectionMode);
    EXPECT_EQ(project->GetRouteSelectionMode(), 5);
    EXPECT_EQ(frame->TntComboBoxRouteSelectionMode->GetItems()->Count(), 8);
    // A project loaded shows its values through the route-count notice.
    project->SetStartupRoute(0);
    project->SetRouteSelectionMode(3);
    frame->RouteCountHasChanged(nullptr, 2);
    EXPECT_EQ(frame->TntComboBoxStartupRoute->GetItemIndex(), 1);
    EXPECT_EQ(frame->TntComboBoxRouteSelectionMode->GetItemIndex(), 3);
}

TEST_F(RoutesTab, ColumnZeroTakesTheRestOfTheWidth)
{
    frame->TntListViewRoutes->SetBounds(0, 0, 900, 300);
    frame->TntListViewRoutesResize(nullptr);
    EXPECT_EQ(frame->TntListViewRoutes->GetColumns()->GetItem(0)->GetWidth(), 900 - 160 - 128 - 168 - 20);
    frame->TntListViewRoutes->SetBounds(0, 0, 300, 300);
    frame->TntListViewRoutesResize(nullptr);
    EXPECT_EQ(frame->TntListViewRoutes->GetColumns()->GetItem(0)->GetWidth(), 80);
}

}  // namespace
