// The property editor of the points-of-interest tab takes the keyboard with
// a click into its visible text field, whatever cell of the tracks grid was
// chosen before: the keys the user then types reach the field, not the grid.
#include "tests/editors/poitabfixture.h"
#include "editors/poiproperties.h"
#include "model/nativerecords.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include <functional>

namespace {

struct TypingCase {
    const char *name;
    int row;
    const char *typed;
    // The stored value of the POI of the cell.
    std::function<std::string(const TCalyraProjectPOI *)> stored;
    // What it is after the typing; null: what it was with the typed text
    // after it. The field shows its text with the typed text after it.
    const char *expected;
};

void PrintTo(const TypingCase &c, std::ostream *os) { *os << c.name; }

// A cell of the tracks grid (column = route, grid row = slot + 1).
struct Cell {
    const char *name;
    int col, row;
};

class POITypingFocus : public POITab, public ::testing::WithParamInterface<TypingCase> {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        AddRoutes(2);
        // POIs "T<route><slot>" at route 0 slots 0 and 1, route 1 slot 0.
        const struct {
            int route, slot;
            const char *name;
        } pois[] = {{0, 0, "T00"}, {0, 1, "T01"}, {1, 0, "T10"}};
        for (const auto &p : pois) {
            TCalyraProjectPOI *poi = AddPOI(p.route, p.slot, MakeFile(std::string(p.name) + ".mp3", 10));
            ASSERT_NE(poi, nullptr);
            poi->SetTitle(WideString::FromUtf8(p.name));
        }
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        Settle();
    }

    // The control that shows the value of the selected row.
    TWinControl *Field() const
    {
        TCalyraValueEditor *ed = Editor();
        return ed->ComboBox()->GetVisible() ? static_cast<TWinControl *>(ed->ComboBox()) : ed->TextBox();
    }
};

TEST_P(POITypingFocus, AClickIntoTheFieldTakesTheKeyboardWhateverCellWasChosenBefore)
{
    const TypingCase &c = GetParam();
    ASSERT_NE(QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr, nullptr)
        << "no keyboard focus on this platform";
    const Cell seconds[] = {{"OtherRoute", 1, 1}, {"SameRouteNextSlot", 0, 2}, {"SameCell", 0, 1}};
    for (const Cell &second : seconds) {
        SCOPED_TRACE(second.name);
        // A cell, the row's label, then another cell: the editor keeps the row.
        UserClick(Tracks(), 0, 1);
        ClickLabel(c.row);
        ASSERT_EQ(Editor()->GetSelectedIndex(), c.row);
        UserClick(Tracks(), second.col, second.row);
        ASSERT_EQ(Tracks()->GetSelection(), (TGridRect{second.col, second.row, second.col, second.row}));
        ASSERT_EQ(Editor()->GetSelectedIndex(), c.row);
        TWinControl *field = Field();
        ASSERT_TRUE(field->IsShowing());

        // The grid has the keyboard now; the click into the field takes it.
        userinput::Click(field);
        Settle();
        // The field's line edit takes the keys, itself or through its
        // combo box.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        auto *edit = qobject_cast<QLineEdit *>(focus);
        if (auto *combo = qobject_cast<QComboBox *>(focus))
            edit = combo->lineEdit();
        ASSERT_NE(edit, nullptr) << "focus is on " << focus->metaObject()->className();
        EXPECT_TRUE(field->Widget()->isAncestorOf(edit));

        const TCalyraProjectPOI *poi = sync.GetPOI(second.col, second.row - 1);
        ASSERT_NE(poi, nullptr);
        const std::string expected = c.expected ? std::string(c.expected) : c.stored(poi) + c.typed;
        const QString shown = edit->text() + QString::fromLatin1(c.typed);
        windowkeys::Key(Qt::Key_End);
        windowkeys::Type(QString::fromLatin1(c.typed));
        Settle();
        EXPECT_EQ(edit->text(), shown);
        EXPECT_EQ(c.stored(poi), expected);

        // Ctrl+A selects the field's text, not the grid's cells.
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        EXPECT_FALSE(edit->text().isEmpty());
        EXPECT_EQ(edit->selectedText(), edit->text());
        EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{second.col, second.row, second.col, second.row}));
    }
    // The tab as it looks now, kept in the build's screenshot folder.
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poitab-typing-" + c.name + ".png"));
}

// Escape and Return in a value being typed, as in a grid's cell: Escape
// puts back the value the field had when the typing began (the POI holds it
// again), Return ends the typing and keeps what was typed.
TEST_F(POITypingFocus, EscapePutsBackTheTypedValueAndReturnKeepsIt)
{
    UserClick(Tracks(), 0, 1);
    ClickLabel(prTitle);
    ASSERT_EQ(Editor()->GetSelectedIndex(), int(prTitle));
    userinput::Click(Field());
    Settle();
    const TCalyraProjectPOI *poi = sync.GetPOI(0, 0);
    ASSERT_NE(poi, nullptr);
    windowkeys::Key(Qt::Key_End);
    windowkeys::Type(QStringLiteral("xy"));
    EXPECT_EQ(poi->GetTitle().ToUtf8(), "T00xy");
    windowkeys::Key(Qt::Key_Escape);
    Settle();
    EXPECT_EQ(poi->GetTitle().ToUtf8(), "T00");
    EXPECT_EQ(Editor()->TextBox()->GetText().ToUtf8(), "T00");
    EXPECT_FALSE(Editor()->IsEditing());
    windowkeys::Key(Qt::Key_End);
    windowkeys::Type(QStringLiteral("z"));
    windowkeys::Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(poi->GetTitle().ToUtf8(), "T00z");
    EXPECT_FALSE(Editor()->IsEditing());
    // Escape after the typing ended changes nothing.
    windowkeys::Key(Qt::Key_Escape);
    Settle();
    EXPECT_EQ(poi->GetTitle().ToUtf8(), "T00z");
}

// Escape puts back only what the typing changed in the POIs it was typed
// for: after another POI was chosen the typing is over and Escape leaves
// both POIs as they are; over POIs of differing titles, whose typing waits
// for its end, it leaves each POI its own title - never what was typed, nor
// the sign of differing values.
TEST_F(POITypingFocus, EscapeNeverGivesAPOIAValueItDidNotHave)
{
    struct Case {
        const char *name;
        // Chooses the POIs and the title row, types "xy" over the title,
        // and may choose again.
        std::function<void()> typeThenChoose;
        const char *first, *second;  // the titles of (0, 0) and (0, 1) after Escape
    };
    auto typeInto = [&] {
        ClickLabel(prTitle);
        ASSERT_EQ(Editor()->GetSelectedIndex(), int(prTitle));
        userinput::Click(Field());
        Settle();
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        windowkeys::Type(QStringLiteral("xy"));
        Settle();
    };
    const Case cases[] = {
        {"another POI chosen after the typing",
         [&] {
             UserClick(Tracks(), 0, 1);
             typeInto();
             UserClick(Tracks(), 0, 2);
             userinput::Click(Field());
             Settle();
         },
         "xy", "T01"},
        {"typed over two POIs of differing titles",
         [&] {
             UserClick(Tracks(), 0, 1);
             UserKey(Tracks(), Qt::Key_Down, Qt::ShiftModifier);
             Settle();
             typeInto();
         },
         "T00", "T01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCalyraProjectPOI *first = sync.GetPOI(0, 0), *second = sync.GetPOI(0, 1);
        ASSERT_TRUE(first && second);
        first->SetTitle(u"T00");
        second->SetTitle(u"T01");
        c.typeThenChoose();
        windowkeys::Key(Qt::Key_Escape);
        Settle();
        EXPECT_EQ(first->GetTitle().ToUtf8(), c.first);
        EXPECT_EQ(second->GetTitle().ToUtf8(), c.second);
        EXPECT_FALSE(Editor()->IsEditing());
    }
}

std::string TitleOf(const TCalyraProjectPOI *p) { return p->GetTitle().ToUtf8(); }

INSTANTIATE_TEST_SUITE_P(
    Rows, POITypingFocus,
    ::testing::Values(
        // A text row: the typed letters end the title ("T" + route + slot).
        TypingCase{"Title", prTitle, "xy", TitleOf, nullptr},
        // A number row: "0", End, "7" shows "07" and is 7.
        TypingCase{"SMPTEOffset", prSMPTEOffset, "7",
                   [](const TCalyraProjectPOI *p) { return std::to_string(p->GetSMPTEOffset()); }, "7"},
        // A combo row of button numbers.
        TypingCase{"Info1", prInfo1, "12",
                   [](const TCalyraProjectPOI *p) { return std::string(UnpackButtonNumber(p->GetInfoPOI(0)).c_str()); }, "12"},
        TypingCase{"ChainingPOI", prChainingPOI, "34",
                   [](const TCalyraProjectPOI *p) { return std::string(UnpackButtonNumber(p->GetChainingPOICode()).c_str()); },
                   "34"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
