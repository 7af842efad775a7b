// The property editor's rows that hold a number other than a button number,
// typed into with real keys: the SMPTE offset (a signed 32-bit number, free
// text), the volume (1 to 100 per cent, or "None") and the loop count
// ("PlayOnce", "LoopForever", "x2" to "x32"). Every value the row holds can
// be typed key by key; a character it cannot hold is refused alone with the
// error beep, and what was typed before it stays, stored.
#include "tests/editors/poitabfixture.h"
#include "tests/support/windowkeys.h"

#include "editors/poiproperties.h"
#include "platform/win/beep.h"
#include "platform/win/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <climits>
#include <functional>

namespace {

class POINumberRows : public POITab {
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
    // The line edit of the row's in-place editor, its text emptied with the
    // keys a person uses.
    QLineEdit *EmptiedField(int Row)
    {
        ClickLabel(Row);
        EXPECT_EQ(Editor()->GetSelectedIndex(), Row);
        TWinControl *field = Row == prSMPTEOffset ? static_cast<TWinControl *>(Editor()->TextBox())
                                                  : static_cast<TWinControl *>(Editor()->ComboBox());
        EXPECT_TRUE(field->IsShowing());
        QLineEdit *edit = nullptr;
        if (auto *combo = userinput::Inner<QComboBox>(field))
            edit = combo->lineEdit();
        else
            edit = userinput::Inner<QLineEdit>(field);
        if (!edit)
            return nullptr;
        userinput::Click(field);
        // (Ctrl+A on this tab selects every POI.)
        edit->selectAll();
        windowkeys::Key(Qt::Key_Backspace);
        Settle();
        return edit;
    }
    TCalyraProjectPOI *POI() { return sync.GetPOI(0, 0); }
    std::vector<UINT> beeps;
};

struct RowTyping {
    const char *typed;  // "<" is Home, ">" is Right
    const char *shown;
    int stored;
    int refused;
};

TEST_F(POINumberRows, TheSMPTEOffsetTakesEveryNumberItHoldsKeyByKey)
{
    const RowTyping typings[] = {
        {"1500", "1500", 1500, 0},
        {"1500.", "1500", 1500, 1},
        {"-", "-", 0, 0},
        {"-25", "-25", -25, 0},
        {"25<-", "-25", -25, 0},
        {"25-", "25", 25, 1},
        {"40000", "40000", 40000, 0},
        {"-2147483648", "-2147483648", INT_MIN, 0},
        {"21474836479", "2147483647", INT_MAX, 1},
        {"1a2", "12", 12, 1},
        {"abc", "", 0, 3},
        {"12<>x3", "132", 132, 1},
    };
    for (const RowTyping &t : typings) {
        SCOPED_TRACE(std::string("typed ") + t.typed);
        QLineEdit *edit = EmptiedField(prSMPTEOffset);
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->text(), QString());
        beeps.clear();
        windowkeys::TypeWithCaretKeys(t.typed);
        Settle();
        EXPECT_EQ(edit->text().toStdString(), t.shown);
        EXPECT_EQ(POI()->GetSMPTEOffset(), t.stored);
        EXPECT_EQ(Editor()->GetSelectedIndex(), prSMPTEOffset);
        EXPECT_EQ(beeps, std::vector<UINT>(size_t(t.refused), MB_ICONHAND));
    }
    EXPECT_EQ(sync.GetPOI(0, 1)->GetSMPTEOffset(), 0);
}

TEST_F(POINumberRows, TheVolumeTakesItsNumberKeyByKeyAndShowsItAsItsItem)
{
    const RowTyping typings[] = {
        {"3", "3 %", 3, 0},
        {"37", "37 %", 37, 0},
        {"370", "37 %", 37, 1},
        {"100", "100 %", 100, 0},
        {"0", "", 0, 1},
        {"3x", "3 %", 3, 1},
        {"None", "None", 0, 0},
        {"Nx", "N", 0, 1},
    };
    for (const RowTyping &t : typings) {
        SCOPED_TRACE(std::string("typed ") + t.typed);
        POI()->SetPoiVolume(0);
        frame->RefreshValueEditor();
        QLineEdit *edit = EmptiedField(prVolume);
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->text(), QString());
        beeps.clear();
        windowkeys::TypeWithCaretKeys(t.typed);
        Settle();
        EXPECT_EQ(edit->text().toStdString(), t.shown);
        EXPECT_EQ(POI()->GetPoiVolume(), t.stored);
        EXPECT_EQ(beeps, std::vector<UINT>(size_t(t.refused), MB_ICONHAND));
    }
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
    const RowTyping typings[] = {
        {"x", "x", 0, 0},
        {"x5", "x5", 5, 0},
        {"x32", "x32", 32, 0},
        {"x33", "x3", 3, 1},
        {"5", "", 0, 1},
        {"LoopForever", "LoopForever", 1, 0},
        {"loopf", "loopf", 0, 0},
    };
    for (const RowTyping &t : typings) {
        SCOPED_TRACE(std::string("typed ") + t.typed);
        POI()->SetLoop(0);
        frame->RefreshValueEditor();
        QLineEdit *edit = EmptiedField(prLoop);
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->text(), QString());
        beeps.clear();
        windowkeys::TypeWithCaretKeys(t.typed);
        Settle();
        EXPECT_EQ(edit->text().toStdString(), t.shown);
        EXPECT_EQ(POI()->GetLoop(), t.stored);
        EXPECT_EQ(beeps, std::vector<UINT>(size_t(t.refused), MB_ICONHAND));
    }
    // A refused character keeps the text and the caret it had.
    POI()->SetLoop(0);
    frame->RefreshValueEditor();
    QLineEdit *edit = EmptiedField(prLoop);
    ASSERT_NE(edit, nullptr);
    windowkeys::TypeWithCaretKeys("x12<>q");
    EXPECT_EQ(edit->text(), QStringLiteral("x12"));
    EXPECT_EQ(edit->cursorPosition(), 1);
    EXPECT_EQ(POI()->GetLoop(), 12);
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

}  // namespace
