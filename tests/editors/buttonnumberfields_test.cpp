// The fields that hold a button number, typed into with real keys: the
// coloured-key combos of the route dialog and the key-link rows of the POI
// property editor. A character the field cannot hold ("f", a sign, a blank,
// a ninth character) is refused alone with the error beep; what was typed
// before it stays.
#include "tests/editors/poitabfixture.h"
#include "tests/editors/routesfixture.h"
#include "tests/support/windowkeys.h"

#include "editors/poiproperties.h"
#include "model/nativerecords.h"
#include "platform/win/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

// What is typed into an empty field, and what the field then shows. "<"
// stands for Home, ">" for Right: the caret moves, nothing is typed.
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
};

// Types T into Edit with real key events; "<" is Home and ">" Right.
void TypeInto(QLineEdit *Edit, const char *T)
{
    for (const char *c = T; *c; ++c) {
        if (*c == '<')
            QTest::keyClick(Edit, Qt::Key_Home);
        else if (*c == '>')
            QTest::keyClick(Edit, Qt::Key_Right);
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

class POIKeyLinkFields : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        AddRoutes(1);
        AddPOI(0, 0, MakeFile("a.mp3", 10));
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
    std::vector<UINT> beeps;
};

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
    windowkeys::Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(project->GetButtonNumber(2).str(), "12345e67");
}

} // namespace
