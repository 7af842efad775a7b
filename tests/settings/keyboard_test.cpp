// The keypad-map editor.
#include "settings/framesettingskeyboard.h"
#include "settings/keypadlayout.h"
#include "settingsfixture.h"

#include "platform/files/hostpath.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/menus.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Fixture that replaces the popup backend. Every popup request records the menu, its position and
// each item's (checked, default) state. The request is then answered with pick. The destructor
// removes the backend.
class KeyboardEditor : public SettingsFixture {
protected:
    TComponent owner{nullptr};
    std::vector<TPopupMenu *> popups;
    std::vector<std::vector<std::pair<bool, bool>>> states;  // (ticked, bold) per item
    std::vector<TPoint> at;
    // The item the popup backend returns as chosen; null unless a test sets it.
    TMenuItem *pick = nullptr;
    KeyboardEditor()
    {
        SetPopupMenuBackend([this](TPopupMenu *Menu, int X, int Y) {
            popups.push_back(Menu);
            at.push_back(TPoint{X, Y});
            std::vector<std::pair<bool, bool>> s;
            for (int i = 0; i < Menu->GetItems()->Count(); ++i)
                s.emplace_back(Menu->GetItems()->GetItem(i)->GetChecked(), Menu->GetItems()->GetItem(i)->GetDefault());
            states.push_back(s);
            return pick;
        });
    }
    ~KeyboardEditor() override { SetPopupMenuBackend(nullptr); }
    TFrameSettingsEditorKeyboard *Make()
    {
        auto *e = dynamic_cast<TFrameSettingsEditorKeyboard *>(
            Settings()->CreateItemEditor(&owner, RowOf("Keys mapping"), false));
        EXPECT_NE(e, nullptr);
        return e;
    }
    void SelectRow(TFrameSettingsEditorKeyboard *e, int row)
    {
        // Selects column 1, the function cell, of the grid row; row 0 is the title row.
        e->CalyraManagerStringGridKeyEditor->SetSelection(TGridRect{1, row, 1, row});
    }
    void Choose(TFrameSettingsEditorKeyboard *e, char code)
    {
        // Clicks the menu item that FindFunctionIndex gives for the code.
        e->TntPopupMenuFunctionList->GetItems()->GetItem(TFrameSettingsEditorKeyboard::FindFunctionIndex(code))->Click();
    }
};

TEST_F(KeyboardEditor, RowsAndTexts)
{
    // The function cell shows the code as a decimal in its caption: 'Z' is 90, and 0 shows "%0".
    Rec().KeyMap[0] = 'Z';
    Rec().KeyMap[1] = 0;
    TFrameSettingsEditorKeyboard *e = Make();
    ASSERT_TRUE(e);
    TTntStringGrid *g = e->CalyraManagerStringGridKeyEditor;
    // One title row plus 15 key rows.
    ASSERT_EQ(g->GetRowCount(), 16);
    EXPECT_EQ(g->GetColWidths(1), 300);
    EXPECT_EQ(g->GetCells(0, 0), WideString(u"[TFrameSettingsEditorKeyboard::TitleName]"));
    EXPECT_EQ(g->GetCells(1, 0), WideString(u"[TFrameSettingsEditorKeyboard::TitleValue]"));
    const char *names[15] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Cancel", "Asterisk", "PlayPause",
                             "Plus", "Minus"};
    for (int r = 1; r <= 15; ++r)
        EXPECT_EQ(g->GetCells(0, r), WideString("[TFrameSettingsEditorKeyboard::KeyName::" + std::string(names[r - 1]) + "]"));
    EXPECT_EQ(g->GetCells(1, 1), WideString(u"[TFrameSettingsEditorKeyboard::FunctionName::%90]"));
    EXPECT_EQ(g->GetCells(1, 2), WideString(u"[TFrameSettingsEditorKeyboard::FunctionName::%0]"));
    // No key row is selected at first.
    EXPECT_EQ(e->GetSelectedKeyRow(), -1);
    // The 29 functions, then "No function".
    TMenuItem *items = e->TntPopupMenuFunctionList->GetItems();
    // Item i is named with i and tagged with i. Every item is a radio item in group 2. Item 14 is
    // 'Z' and item 29 is "No function".
    ASSERT_EQ(items->Count(), 30);
    for (int i = 0; i < 30; ++i) {
        TMenuItem *it = items->GetItem(i);
        EXPECT_EQ(it->GetName(), WideString("TntMenuItm" + std::to_string(i)));
        EXPECT_EQ(it->Tag, i);
        EXPECT_TRUE(it->GetRadioItem());
        EXPECT_EQ(it->GetGroupIndex(), 2);
    }
    EXPECT_EQ(items->GetItem(14)->GetCaption(), WideString(u"[TFrameSettingsEditorKeyboard::FunctionName::%90]"));
    EXPECT_EQ(items->GetItem(29)->GetCaption(), WideString(u"[TFrameSettingsEditorKeyboard::FunctionName::%0]"));
    EXPECT_FALSE(project->IsModified());
}

TEST_F(KeyboardEditor, TitlesAndKeyNamesOnSkyBlueFunctionsOnCream)
{
    TFrameSettingsEditorKeyboard *e = Make();
    ASSERT_TRUE(e);
    TTntStringGrid *g = e->CalyraManagerStringGridKeyEditor;
    const QImage img = g->Widget()->grab().toImage();
    // A point on a cell's last pixel row, below its text.
    auto colourAt = [&](int Col, int Row) {
        const TRect r = g->CellRect(Col, Row);
        const QColor c = img.pixelColor(r.Left + 40, r.Bottom - 1);
        return COLORREF(c.red() | (c.green() << 8) | (c.blue() << 16));
    };
    EXPECT_EQ(colourAt(0, 0), COLORREF(clSkyBlue));
    EXPECT_EQ(colourAt(1, 0), COLORREF(clSkyBlue));
    EXPECT_EQ(colourAt(0, 5), COLORREF(clSkyBlue));
    EXPECT_EQ(colourAt(1, 5), COLORREF(clCream));
}

TEST_F(KeyboardEditor, FunctionChangesNotifyAtTheDefaultOnly)
{
    TFrameSettingsEditorKeyboard *e = Make();
    ASSERT_TRUE(e);
    // Grid row 2 is key 1, which is slot 1, and its default is '1'.
    SelectRow(e, 2);  // key 1, default '1'
    EXPECT_EQ(e->GetSelectedKeySlot(), 1);
    // Choosing the function the key already has changes nothing.
    Choose(e, '1');
    EXPECT_FALSE(project->IsModified());
    Choose(e, 'Z');
    EXPECT_EQ(Rec().KeyMap[1], 'Z');
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_TRUE(project->IsModified());
    // 'Z' to 'Y' stays off the default, so no further "settings" notification comes; the cell
    // shows 'Y' as 89.
    Choose(e, 'Y');
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_EQ(e->CalyraManagerStringGridKeyEditor->GetCells(1, 2), WideString(u"[TFrameSettingsEditorKeyboard::FunctionName::%89]"));
    // Returning to the default '1' notifies again.
    Choose(e, '1');
    EXPECT_EQ(Count("settings"), 2);
}

TEST_F(KeyboardEditor, SetToDefaultAndItsRefusal)
{
    TFrameSettingsEditorKeyboard *e = Make();
    ASSERT_TRUE(e);
    // Every slot is set to 'f' under product 5.
    Rec().Product = 5;
    for (int s = 0; s < keypad::SlotCount; ++s)
        Rec().KeyMap[s] = 'f';
    EXPECT_FALSE(e->IsDefault());
    EXPECT_TRUE(e->SetToDefault());
    for (int s = 0; s < keypad::SlotCount; ++s) {
        const char d = TTableOfContents::ProductKeyMap[s];
        // SetToDefault writes ProductKeyMap's entry where it is nonzero. A zero entry leaves the
        // slot's 'f'.
        EXPECT_EQ(Rec().KeyMap[s], d ? d : 'f') << s;
    }
    EXPECT_TRUE(e->IsDefault());
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_TRUE(TFrameSettingsEditorKeyboard::IsDefaultValue(u"", project->GetTableOfContents()));
    // With Product 0 the same map is no longer default, for the editor or for IsDefaultValue.
    Rec().Product = 0;
    EXPECT_FALSE(e->IsDefault());
    EXPECT_FALSE(TFrameSettingsEditorKeyboard::IsDefaultValue(u"", project->GetTableOfContents()));
    e->SetProduct(3);
    // After SetProduct(3), SetToDefault returns false.
    EXPECT_FALSE(e->SetToDefault());
}

TEST_F(KeyboardEditor, RightClickTicksTheFunctionAndBoldsTheDefault)
{
    // Slot 18 is Minus, the key on grid row 15.
    Rec().KeyMap[18] = 'R';  // Minus
    TFrameSettingsEditorKeyboard *e = Make();
    ASSERT_TRUE(e);
    SelectRow(e, 15);
    e->TntPopupMenuFunctionListPopup(e->TntPopupMenuFunctionList);
    // The popup handler runs first, then a right button release over the grid opens the menu,
    // whose states the fixture records.
    e->CalyraManagerStringGridKeyEditorMouseUp(nullptr, mbRight, TShiftState(), 20, 20);
    ASSERT_EQ(states.size(), 1u);
    for (int i = 0; i < 29; ++i) {
        // The ticked item is the key's function 'R', and the bold item is its default '-'.
        EXPECT_EQ(states[0][i].first, TTableOfContents::FunctionAlphabet[i] == 'R') << i;
        EXPECT_EQ(states[0][i].second, TTableOfContents::FunctionAlphabet[i] == '-') << i;
    }
}

TEST_F(KeyboardEditor, ClickingEveryHotSpotSelectsAndScrollsItsRow)
{
    TFrameSettingsEditorKeyboard *e = Make();
    ASSERT_TRUE(e);
    // At 120 pixels high the grid cannot show all 15 key rows, so selecting some of them has to
    // scroll.
    e->SetBounds(0, 0, 524, 120);  // a short grid: some rows need scrolling
    TTntStringGrid *g = e->CalyraManagerStringGridKeyEditor;
    const TPoint d = e->PictureOffset();
    for (int row = 1; row <= 15; ++row) {
        // KeyRows maps a grid row to its hot spot. The press lands 1 pixel in from the spot's
        // left, on its last row.
        const keypad::THotSpot &h = keypad::KeyHotSpots[keypad::KeyRows[row]];
        e->TntImageKeyboardMouseDown(nullptr, mbLeft, TShiftState(), d.x + h.Left + 1, d.y + h.Top + h.Height - 1);
        // GetSelectedKeyRow counts keys from 0, one less than the grid row.
        EXPECT_EQ(e->GetSelectedKeyRow(), row - 1);
        // The selected row must lie between TopRow and the last visible row, so the grid scrolled
        // to it.
        EXPECT_GE(row, g->GetTopRow()) << row;
        EXPECT_LT(row, g->GetTopRow() + g->VisibleRowCount()) << row;
        EXPECT_TRUE(e->TimerFlash->GetEnabled());
    }
    // Outside every key: nothing selected; the next tick stops the blinking.
    e->TntImageKeyboardMouseDown(nullptr, mbLeft, TShiftState(), d.x + 2, d.y + 2);
    EXPECT_EQ(e->GetSelectedKeyRow(), -1);
    // The timer handler is called directly. With no row selected, one tick disables the timer.
    e->TimerFlashTimer(e->TimerFlash);
    EXPECT_FALSE(e->TimerFlash->GetEnabled());
}

TEST_F(KeyboardEditor, DoubleClickOpensTheMenuOverTheKey)
{
    TFrameSettingsEditorKeyboard *e = Make();
    ASSERT_TRUE(e);
    const TPoint d = e->PictureOffset();
    const keypad::THotSpot &h = keypad::KeyHotSpots[18];
    e->TntImageKeyboardMouseDown(nullptr, mbLeft, TShiftState(), d.x + h.Left + 3, d.y + h.Top + 3);
    e->TntImageKeyboardDblClick(nullptr);
    ASSERT_EQ(at.size(), 1u);
    // The menu must open at a fixed point of the picture, offset by PictureOffset and converted to
    // screen coordinates.
    const TPoint expected = e->TntImageKeyboard->ClientToScreen(TPoint{d.x + 39 + 11, d.y + 142 + 8});
    EXPECT_EQ(at[0], expected);
}

// Characters typed onto the key-map grid are no keys of its: every
// printable ASCII character, typed as on a US keyboard with a key's row
// selected, leaves the key map and the selection as they were and opens
// no menu; the arrow keys and Enter keep their work.
TEST_F(KeyboardEditor, TypedCharactersChangeNothing)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 524, 270);
    auto *e = dynamic_cast<TFrameSettingsEditorKeyboard *>(
        Settings()->CreateItemEditor(&form, RowOf("Keys mapping"), false));
    ASSERT_TRUE(e);
    e->SetParent(&form);
    e->SetBounds(0, 0, 524, 270);
    form.Show();
    form.Widget()->activateWindow();
    // Activating the form lets Qt deliver the typed keys to the focused grid.
    QApplication::setActiveWindow(form.Widget());
    TTntStringGrid *g = e->CalyraManagerStringGridKeyEditor;
    // The function of the key "2", clicked; again whenever an earlier
    // character moved away, so that each character is judged alone.
    auto clickTheKey = [&] {
        // Top row 1 keeps grid row 3 (key "2") in view before its centre is clicked.
        g->SetTopRow(1);
        const TRect cell = g->CellRect(1, 3);
        userinput::Click(g, QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
        ProcessMessages();
    };
    clickTheKey();
    ASSERT_EQ(QApplication::focusWidget(), g->Widget());
    ASSERT_EQ(e->GetSelectedKeyRow(), 2);
    const TGridRect selected = g->GetSelection();
    // The whole key map is copied so that every character can be compared against it.
    const std::vector<uint8_t> map(std::begin(Rec().KeyMap), std::end(Rec().KeyMap));
    // 0x20 to 0x7E, the printable ASCII characters.
    for (char c = 0x20; c < 0x7F; ++c) {
        SCOPED_TRACE(std::string("typed '") + c + "'");
        // If a character moved the selection or took focus away, the key is clicked again first.
        if (g->GetSelection() != selected || QApplication::focusWidget() != g->Widget())
            clickTheKey();
        windowkeys::Character(c);
        ProcessMessages();
        EXPECT_EQ(g->GetSelection(), selected);
        EXPECT_EQ(std::vector<uint8_t>(std::begin(Rec().KeyMap), std::end(Rec().KeyMap)), map);
        EXPECT_TRUE(popups.empty());
        EXPECT_TRUE(events.empty());
    }
    windowkeys::Key(Qt::Key_Down);
    ProcessMessages();
    // Down moves to the next key (zero-based 3); Return then opens that key's menu once.
    EXPECT_EQ(e->GetSelectedKeyRow(), 3);
    windowkeys::Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ProcessMessages();
    EXPECT_EQ(popups.size(), 1u);
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form.Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/keymap-typed.png"));
}

// The function menu offers "No function", which a project can hold for a
// key: it is ticked for such a key and can be chosen. A map that leaves a
// digit without a key (the player then cannot take the button numbers that
// hold it) is kept, with a line that names the digits; a change that makes
// it so warns. Worked with the mouse: a right click on a key's row opens its
// menu, whose answer the test gives.
TEST_F(KeyboardEditor, ADigitWithoutAKeyIsNamedAndNoFunctionCanBeChosen)
{
    // Starts from ProductKeyMap with slot 3 cleared, so the digit 3 has no key.
    std::copy(std::begin(TTableOfContents::ProductKeyMap), std::end(TTableOfContents::ProductKeyMap),
              std::begin(Rec().KeyMap));
    Rec().KeyMap[3] = 0;  // key 3 has no function
    TForm form(nullptr);
    form.SetBounds(0, 0, 524, 360);
    auto *e = dynamic_cast<TFrameSettingsEditorKeyboard *>(
        Settings()->CreateItemEditor(&form, RowOf("Keys mapping"), false));
    ASSERT_TRUE(e);
    e->SetParent(&form);
    e->SetBounds(0, 0, 524, 360);
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    TTntStringGrid *g = e->CalyraManagerStringGridKeyEditor;
    TMenuItem *items = e->TntPopupMenuFunctionList->GetItems();
    // The last item, "No function".
    TMenuItem *noFunction = items->GetItem(29);
    auto item = [&](char Code) { return items->GetItem(TFrameSettingsEditorKeyboard::FindFunctionIndex(Code)); };
    // A right click on the function of key row Row, the menu answered with Pick.
    auto rightClick = [&](int Row, TMenuItem *Pick) {
        // Sets the menu's answer first, then presses and releases the right button at the centre
        // of the function cell, with top row 1 keeping it in view.
        pick = Pick;
        g->SetTopRow(1);
        const TRect cell = g->CellRect(1, Row);
        const QPointF p((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
        QWidget *w = g->Widget();
        // The press selects the row (through a message of its own) before
        // the button comes up.
        QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        ProcessMessages();
        QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
        ProcessMessages();
    };
    const WideString line = u"[TFrameSettingsEditorKeyboard::DigitsWithoutKey] ";
    ASSERT_TRUE(e->TntStaticTextDigitsWithoutKey->IsShowing());
    // The line is shown as soon as the editor loads and names 3.
    EXPECT_EQ(e->TntStaticTextDigitsWithoutKey->GetCaption(), line + u"3.");

    // Key 3's menu ticks "No function"; the digit 3 is chosen again.
    rightClick(4, item('3'));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0][29].first);
    EXPECT_EQ(Rec().KeyMap[3], '3');
    EXPECT_FALSE(e->TntStaticTextDigitsWithoutKey->GetVisible());
    EXPECT_TRUE(shell.boxes.empty());

    // Key 6 made a second key 5: no key types 6 any more.
    rightClick(7, item('5'));
    EXPECT_EQ(Rec().KeyMap[6], '5');
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::KeyMapDigitsWithoutKey] 6."));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"KeyMap"));
    EXPECT_EQ(shell.boxes[0].Flags, 48);
    EXPECT_TRUE(e->TntStaticTextDigitsWithoutKey->GetVisible());
    EXPECT_EQ(e->TntStaticTextDigitsWithoutKey->GetCaption(), line + u"6.");

    // Key 6 without a function: no new digit goes, no new warning.
    rightClick(7, noFunction);
    EXPECT_EQ(Rec().KeyMap[6], 0);
    EXPECT_EQ(g->GetCells(1, 7), WideString(u"[TFrameSettingsEditorKeyboard::FunctionName::%0]"));
    // 6 was already keyless, so no box is added.
    EXPECT_EQ(shell.boxes.size(), 1u);
    EXPECT_TRUE(project->IsModified());

    // Every digit key without a function: all ten are named.
    for (int row = 1; row <= 10; ++row)
        rightClick(row, noFunction);
    EXPECT_EQ(e->TntStaticTextDigitsWithoutKey->GetCaption(), line + u"0, 1, 2, 3, 4, 5, 6, 7, 8, 9.");
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form.Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/keymap-digits-without-key.png"));
    // Reset so that later popups get no answer.
    pick = nullptr;
}

TEST_F(KeyboardEditor, KeypadPicturesDifferOnlyInsideHotSpots)
{
    QImage plain(QString::fromStdString(hostpath::ProgramFile("Resources/KeyboardMapWisp.png")));
    QImage lit(QString::fromStdString(hostpath::ProgramFile("Resources/KeyboardMapWispHighlight.png")));
    ASSERT_EQ(plain.size(), QSize(160, 248));
    ASSERT_EQ(lit.size(), QSize(160, 248));
    int inside = 0;
    for (int y = 0; y < 248; ++y)
        for (int x = 0; x < 160; ++x) {
            bool hot = false;
            for (const keypad::THotSpot &h : keypad::KeyHotSpots)
                hot |= h.Left >= 0 && x >= h.Left && x < h.Left + h.Width && y >= h.Top && y < h.Top + h.Height;
            // Outside every hot spot the two pictures must match pixel for pixel. Inside, the
            // differing pixels are counted, and there must be more than 1000.
            if (!hot)
                ASSERT_EQ(plain.pixel(x, y), lit.pixel(x, y)) << x << "," << y;
            else
                inside += plain.pixel(x, y) != lit.pixel(x, y);
        }
    EXPECT_GT(inside, 1000);
}

}  // namespace
