// The fields that hold a number, typed into with real keys: the
// coloured-key combos of the route dialog, the key-link and number rows of
// the POI property editor and the button-number cells. A character the field
// cannot hold ("f", a sign, a blank, a ninth character, one that takes the
// number out of its range) is refused alone with the error beep; what was
// typed before it stays.
#include "tests/editors/poitabfixture.h"
#include "tests/editors/routesfixture.h"
#include "tests/support/windowkeys.h"

#include "editors/poiproperties.h"
#include "model/nativerecords.h"
#include "platform/win/beep.h"
#include "platform/win/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <climits>
#include <functional>
#include <initializer_list>

namespace {

// What is typed into an empty field, and what the field then shows. "<"
// stands for Home, ">" for Right, "{" for Shift+Right, "}" for Shift+End,
// "~" for Delete and "^" for Backspace (windowkeys::CaretKey).
struct Typing {
    const char *typed;
    const char *shown;
    int refused;  // characters refused, one beep each
};

const Typing kTypings[] = {
    {"105f", "105", 1},
    {"105.", "105", 1},
    {"105-", "105", 1},
    {"105(", "105", 1},
    {"105$", "105", 1},
    {"105x", "105", 1},
    {"105 ", "105", 1},
    {"12.x!", "12", 3},
    {"1.2", "12", 1},
    {"1A", "1A", 0},  // a valid number stays as typed, upper case too
    {"e0", "e0", 0},
    {"123456789", "12345678", 1},
    // Typed at the front of a full field: the new character goes, the
    // number stays whole.
    {"12345678<9", "12345678", 1},
    // A refused character in the middle keeps the caret where it was.
    {"1278<>>x34", "123478", 1},
    // A refused character typed over a selection leaves the selected
    // characters where they were ("{" and "}" select, "~" and "^" delete).
    {"123<>{x", "123", 1},
    {"123<}.", "123", 1},
    {"123<}4", "4", 0},
    {"12345678<>{9", "19345678", 0},
    {"123<>~", "13", 0},
};

// Types T into Edit with real key events; the characters that
// windowkeys::CaretKey names press their keys ("<" Home, ">" Right...).
void TypeInto(QLineEdit *Edit, const char *T)
{
    for (const char *c = T; *c; ++c) {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        if (windowkeys::CaretKey(*c, key, modifiers))
            QTest::keyClick(Edit, key, modifiers);
        else
            QTest::keyClicks(Edit, QString(QChar::fromLatin1(*c)));
    }
}

QLineEdit *EditOf(TWinControl *Combo)
{
    auto *combo = userinput::Inner<QComboBox>(Combo);
    return combo ? combo->lineEdit() : nullptr;
}

class RouteDialogKeyFields : public RoutesFixture {};

TEST_F(RouteDialogKeyFields, ACharacterTheFieldCannotHoldIsRefusedAlone)
{
    TEditRouteForm form(nullptr);
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    for (int k = 0; k < 3; ++k) {
        TTntComboBox *combo = form.KeyCombo(k);
        QLineEdit *edit = EditOf(combo);
        ASSERT_NE(edit, nullptr);
        for (const Typing &t : kTypings) {
            SCOPED_TRACE(std::string(combo->GetName().ToUtf8()) + " typed " + t.typed);
            combo->SetText(WideString());
            userinput::Click(combo);
            beeps.clear();
            TypeInto(edit, t.typed);
            EXPECT_EQ(edit->text().toStdString(), t.shown);
            EXPECT_EQ(combo->GetText(), WideString::FromUtf8(t.shown));
            EXPECT_EQ(beeps, std::vector<UINT>(size_t(t.refused), MB_ICONHAND));
        }
    }
    // The dialog with refused characters behind it, for a look.
    form.ComboBoxButtonYellow->SetText(WideString());
    form.TntEditRouteName->SetText(u"Nord");
    userinput::Click(form.ComboBoxButtonYellow);
    TypeInto(EditOf(form.ComboBoxButtonYellow), "105f.-x");
    EXPECT_EQ(form.ComboBoxButtonYellow->GetText(), WideString(u"105"));
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form.Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/routedialog-refused-keys.png"));
    form.Hide();
}

TEST_F(RouteDialogKeyFields, APastedTextKeepsWhatANumberCanHold)
{
    TEditRouteForm form(nullptr);
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    QLineEdit *edit = EditOf(form.ComboBoxButtonRed);
    userinput::Click(form.ComboBoxButtonRed);
    TypeInto(edit, "1");
    beeps.clear();
    // A paste is one edit: the characters that cannot be held go, once.
    edit->insert(QStringLiteral("2-3 4.5f6789"));
    EXPECT_EQ(form.ComboBoxButtonRed->GetText(), WideString(u"12345678"));
    EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
    form.Hide();
}

// What is typed into an emptied field of the property editor, what the
// field then shows, what the chosen POI then holds and how many characters
// were refused. "<" stands for Home, ">" for Right.
struct RowTyping {
    const char *typed;
    const char *shown;
    int stored;
    int refused;
};

// The property editor of the points tab, the first of two POIs chosen with a
// click; the error beeps recorded.
class POIFields : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        AddRoutes(1);
        AddPOI(0, 0, MakeFile("a.mp3", 10));
        AddPOI(0, 1, MakeFile("b.mp3", 10));
        SetBeepBackend([this](UINT t) { beeps.push_back(t); });
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        UserClick(Tracks(), 0, 1);
    }
    void TearDown() override
    {
        SetBeepBackend(nullptr);
        POITab::TearDown();
    }
    TCalyraProjectPOI *POI() { return sync.GetPOI(0, 0); }
    // The line edit of Row's in-place editor, chosen with a click on the
    // row, its text emptied with the keys a person uses.
    QLineEdit *EmptiedField(int Row)
    {
        ClickLabel(Row);
        EXPECT_EQ(Editor()->GetSelectedIndex(), Row);
        TWinControl *field = Editor()->TextBox()->GetVisible() ? static_cast<TWinControl *>(Editor()->TextBox())
                                                               : static_cast<TWinControl *>(Editor()->ComboBox());
        EXPECT_TRUE(field->IsShowing());
        auto *combo = userinput::Inner<QComboBox>(field);
        QLineEdit *edit = combo ? combo->lineEdit() : userinput::Inner<QLineEdit>(field);
        if (!edit)
            return nullptr;
        userinput::Click(field);
        // (Ctrl+A on this tab selects every POI.)
        edit->selectAll();
        windowkeys::Key(Qt::Key_Backspace);
        Settle();
        return edit;
    }
    // Each of Typings typed into Row's emptied field, after Reset: what the
    // field shows, what Stored reads of the chosen POI and the beeps.
    void ExpectTypings(int Row, std::initializer_list<RowTyping> Typings, const std::function<void()> &Reset,
                       const std::function<int()> &Stored)
    {
        for (const RowTyping &t : Typings) {
            SCOPED_TRACE(std::string("typed ") + t.typed);
            Reset();
            frame->RefreshValueEditor();
            QLineEdit *edit = EmptiedField(Row);
            ASSERT_NE(edit, nullptr);
            ASSERT_EQ(edit->text(), QString());
            beeps.clear();
            windowkeys::TypeWithCaretKeys(t.typed);
            Settle();
            EXPECT_EQ(edit->text().toStdString(), t.shown);
            EXPECT_EQ(Stored(), t.stored);
            EXPECT_EQ(Editor()->GetSelectedIndex(), Row);
            EXPECT_EQ(beeps, std::vector<UINT>(size_t(t.refused), MB_ICONHAND));
        }
    }
    std::vector<UINT> beeps;
};

using POIKeyLinkFields = POIFields;

TEST_F(POIKeyLinkFields, ACharacterTheFieldCannotHoldIsRefusedAlone)
{
    const struct {
        int row;
        std::function<uint32_t(const TCalyraProjectPOI *)> stored;
    } rows[] = {{prInfo1, [](const TCalyraProjectPOI *p) { return uint32_t(p->GetInfoPOI(0)); }},
                {prIntroJingle, [](const TCalyraProjectPOI *p) { return uint32_t(p->GetIntroJinglePOI()); }},
                {prChainingPOI, [](const TCalyraProjectPOI *p) { return uint32_t(p->GetChainingPOICode()); }},
                {prSyncCodeMax, [](const TCalyraProjectPOI *p) { return uint32_t(p->GetSyncCodeMax()); }}};
    for (const auto &r : rows) {
        ClickLabel(r.row);
        ASSERT_EQ(Editor()->GetSelectedIndex(), r.row);
        TTntComboBox *combo = Editor()->ComboBox();
        ASSERT_TRUE(combo->IsShowing());
        QLineEdit *edit = EditOf(combo);
        ASSERT_NE(edit, nullptr);
        for (const Typing &t : kTypings) {
            SCOPED_TRACE("row " + std::to_string(r.row) + " typed " + t.typed);
            userinput::Click(combo);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            Settle();
            ASSERT_EQ(edit->text(), QString());
            beeps.clear();
            TypeInto(edit, t.typed);
            Settle();
            EXPECT_EQ(edit->text().toStdString(), t.shown);
            EXPECT_EQ(Editor()->GetSelectedIndex(), r.row);
            // What the field shows is the POI's link.
            EXPECT_EQ(r.stored(sync.GetPOI(0, 0)), PackButtonNumber(AnsiString(t.shown)));
            EXPECT_EQ(beeps, std::vector<UINT>(size_t(t.refused), MB_ICONHAND));
        }
    }
}

// The property editor's rows that hold a number other than a button number:
// the SMPTE offset (a signed 32-bit number, free text), the volume (1 to 100
// per cent, or "None") and the loop count ("PlayOnce", "LoopForever", "x2"
// to "x32"). Every value the row holds can be typed key by key; a character
// it cannot hold is refused alone with the error beep, and what was typed
// before it stays, stored.
using POINumberRows = POIFields;

TEST_F(POINumberRows, TheSMPTEOffsetTakesEveryNumberItHoldsKeyByKey)
{
    ExpectTypings(prSMPTEOffset,
                  {
                      {"1500", "1500", 1500, 0},
                      {"1500.", "1500", 1500, 1},
                      // A lone minus sign, and the emptied field, are no
                      // number yet: the POI keeps what it held (here what
                      // the case before stored).
                      {"-", "-", 1500, 0},
                      {"-25", "-25", -25, 0},
                      {"25<-", "-25", -25, 0},
                      {"25-", "25", 25, 1},
                      {"40000", "40000", 40000, 0},
                      {"-2147483648", "-2147483648", INT_MIN, 0},
                      {"21474836479", "2147483647", INT_MAX, 1},
                      {"1a2", "12", 12, 1},
                      {"abc", "", 12, 3},
                      {"12<>x3", "132", 132, 1},
                      // An edit the offset cannot hold is refused whole:
                      // what was selected or deleted stays.
                      {"1500<}x", "1500", 1500, 1},
                      {"32000<>{x", "32000", 32000, 1},
                      {"-2147483648<~", "-2147483648", INT_MIN, 1},
                      {"-5<>^", "5", 5, 0},
                      {"1500<}-", "-", 1500, 0},
                  },
                  [] {}, [this] { return POI()->GetSMPTEOffset(); });
    EXPECT_EQ(sync.GetPOI(0, 1)->GetSMPTEOffset(), 0);
}

TEST_F(POINumberRows, TheVolumeTakesItsNumberKeyByKeyAndShowsItAsItsItem)
{
    ExpectTypings(prVolume,
                  {
                      {"3", "3 %", 3, 0},
                      {"37", "37 %", 37, 0},
                      {"370", "37 %", 37, 1},
                      {"100", "100 %", 100, 0},
                      {"0", "", 0, 1},
                      {"3x", "3 %", 3, 1},
                      {"None", "None", 0, 0},
                      {"Nx", "N", 0, 1},
                      // An edit the volume cannot hold is refused whole.
                      {"100<~", "100 %", 100, 1},
                      {"37<}0", "37 %", 37, 1},
                      {"37<}x", "37 %", 37, 1},
                      {"37<}5", "5 %", 5, 0},
                  },
                  [this] { POI()->SetPoiVolume(0); }, [this] { return POI()->GetPoiVolume(); });
    // Typed over the value the row shows: the caret stays after the digits.
    POI()->SetPoiVolume(25);
    frame->RefreshValueEditor();
    QLineEdit *edit = EmptiedField(prVolume);
    ASSERT_NE(edit, nullptr);
    windowkeys::TypeWithCaretKeys("4");
    EXPECT_EQ(edit->cursorPosition(), 1);
    windowkeys::TypeWithCaretKeys("2");
    EXPECT_EQ(edit->text(), QStringLiteral("42 %"));
    EXPECT_EQ(POI()->GetPoiVolume(), 42);
    // The digits taken out one by one leave an empty field, never a
    // refused one.
    beeps.clear();
    windowkeys::Key(Qt::Key_Backspace);
    windowkeys::Key(Qt::Key_Backspace);
    Settle();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(beeps.empty());
    EXPECT_EQ(POI()->GetPoiVolume(), 4);
}

TEST_F(POINumberRows, TheLoopCountTakesEveryItemKeyByKey)
{
    ExpectTypings(prLoop,
                  {
                      {"x", "x", 0, 0},
                      {"x5", "x5", 5, 0},
                      {"x32", "x32", 32, 0},
                      {"x33", "x3", 3, 1},
                      {"5", "", 0, 1},
                      {"LoopForever", "LoopForever", 1, 0},
                      {"loopf", "loopf", 0, 0},
                  },
                  [this] { POI()->SetLoop(0); }, [this] { return POI()->GetLoop(); });
    // A refused character keeps the text and the caret it had.
    POI()->SetLoop(0);
    frame->RefreshValueEditor();
    QLineEdit *edit = EmptiedField(prLoop);
    ASSERT_NE(edit, nullptr);
    windowkeys::TypeWithCaretKeys("x12<>q");
    EXPECT_EQ(edit->text(), QStringLiteral("x12"));
    EXPECT_EQ(edit->cursorPosition(), 1);
    EXPECT_EQ(POI()->GetLoop(), 12);
    // Where the refused character repeats the one before the caret, the
    // caret still comes back to where it was typed.
    POI()->SetLoop(0);
    frame->RefreshValueEditor();
    edit = EmptiedField(prLoop);
    ASSERT_NE(edit, nullptr);
    windowkeys::TypeWithCaretKeys("x3<>3");
    EXPECT_EQ(edit->text(), QStringLiteral("x3"));
    EXPECT_EQ(edit->cursorPosition(), 1);
    EXPECT_EQ(POI()->GetLoop(), 3);
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poi-loop-typed.png"));
}

// The remote device row of a project whose players sense infrared only
// lists "None", an empty item, "Infrared" and an empty item, the empty ones
// keeping each device on its place: they are no choice. Emptying the field,
// or choosing an empty item, writes nothing; Return then shows the stored
// value again.
TEST_F(POINumberRows, TheRemoteDeviceListsEmptyPlacesAreNoChoice)
{
    project->GetTableOfContents()->Record->RemoteSendingIR = 1;
    ASSERT_EQ(project->GetRemoteSendingDevice(), 2);
    frame->RefreshValueEditor();
    QLineEdit *edit = EmptiedField(prRemoteDevice);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(POI()->GetRemoteControlDevice(), 0);
    auto *combo = userinput::Inner<QComboBox>(Editor()->ComboBox());
    ASSERT_EQ(combo->count(), 4);
    ASSERT_TRUE(userinput::ChooseItem(combo, 1));
    Settle();
    EXPECT_EQ(POI()->GetRemoteControlDevice(), 0);
    ASSERT_TRUE(userinput::ChooseItem(combo, 2));
    Settle();
    EXPECT_EQ(POI()->GetRemoteControlDevice(), 2);
    edit = EmptiedField(prRemoteDevice);
    windowkeys::Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Settle();
    EXPECT_EQ(POI()->GetRemoteControlDevice(), 2);
    EXPECT_EQ(edit->text(), QString::fromStdU16String(Value(prRemoteDevice).str()));
    EXPECT_FALSE(edit->text().isEmpty());
}

// The button-number cells of the points-of-interest tab, typed into as a
// person does: a character typed onto a selected cell opens its editor, the
// others go into it, Return stores the number. A character a number cannot
// hold is refused alone with the error beep; an upper-case letter of a
// number shows as the number is stored, in lower case; what was typed
// before stays and is stored, instead of the cell going back to the number
// it held.
class POINumberCells : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        AddRoutes(1);
        sync.SetButtonNumber(2, "5");
        SetBeepBackend([this](UINT t) { beeps.push_back(t); });
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        Settle();
    }
    void TearDown() override
    {
        SetBeepBackend(nullptr);
        POITab::TearDown();
    }
    QLineEdit *CellEditor() const { return Numbers()->Widget()->findChild<QLineEdit *>(); }
    // Row 3 chosen with a click, after a click elsewhere: no editor is open.
    void ChooseTheCell()
    {
        UserClick(Numbers(), 1, 5);
        UserClick(Numbers(), 1, 3);
        ASSERT_FALSE(Numbers()->GetEditorMode());
        ASSERT_EQ(QApplication::focusWidget(), Numbers()->Widget());
    }
    std::vector<UINT> beeps;
};

TEST_F(POINumberCells, ACharacterTheNumberCannotHoldIsRefusedAlone)
{
    const Typing typings[] = {
        {"105f", "105", 1},          {"105.", "105", 1},          {"105-", "105", 1},
        {"105(", "105", 1},          {"105 ", "105", 1},          {"12.x!", "12", 3},
        {"7[", "7", 1},              {"7Z", "7", 1},              {"1A", "1a", 0},
        {"Eb", "eb", 0},             {"e0", "e0", 0},             {"123456789", "12345678", 1},
        {"12345678<9", "12345678", 1}, {"1278<>>x34", "123478", 1},
    };
    for (const Typing &t : typings) {
        SCOPED_TRACE(std::string("typed ") + t.typed);
        sync.SetButtonNumber(2, "5");
        ChooseTheCell();
        beeps.clear();
        windowkeys::TypeWithCaretKeys(t.typed, [this] { Settle(); });
        ASSERT_TRUE(Numbers()->GetEditorMode());
        ASSERT_NE(CellEditor(), nullptr);
        EXPECT_EQ(CellEditor()->text().toStdString(), t.shown);
        EXPECT_EQ(beeps, std::vector<UINT>(size_t(t.refused), MB_ICONHAND));
        windowkeys::Key(Qt::Key_Return);
        Settle();
        EXPECT_FALSE(Numbers()->GetEditorMode());
        EXPECT_EQ(project->GetButtonNumber(2).str(), t.shown);
        EXPECT_EQ(Numbers()->GetCells(1, 3).ToUtf8(), t.shown);
    }
    // The editor with refused characters behind it, for a look.
    sync.SetButtonNumber(2, "5");
    ChooseTheCell();
    for (char c : std::string("105f.-X"))
        windowkeys::Character(c);
    Settle();
    EXPECT_EQ(CellEditor()->text().toStdString(), "105");
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poi-number-refused-keys.png"));
    windowkeys::Key(Qt::Key_Escape);
    Settle();
    EXPECT_EQ(project->GetButtonNumber(2).str(), "5");
}

TEST_F(POINumberCells, APastedTextKeepsWhatANumberCanHold)
{
    ChooseTheCell();
    windowkeys::Character('1');
    Settle();
    ASSERT_NE(CellEditor(), nullptr);
    beeps.clear();
    // A paste is one edit: what cannot be held goes, with one beep.
    CellEditor()->insert(QStringLiteral("2-3 4.5E6789"));
    Settle();
    EXPECT_EQ(CellEditor()->text().toStdString(), "12345e67");
    EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
    // A paste of which the number can hold nothing is refused whole: the
    // selected number stays.
    CellEditor()->setSelection(2, 3);
    CellEditor()->insert(QStringLiteral("x-"));
    Settle();
    EXPECT_EQ(CellEditor()->text().toStdString(), "12345e67");
    EXPECT_EQ(beeps, std::vector<UINT>(2, MB_ICONHAND));
    windowkeys::Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(project->GetButtonNumber(2).str(), "12345e67");
}

} // namespace
