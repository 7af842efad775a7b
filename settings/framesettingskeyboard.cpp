/*
 * Edits the record's key map. A two-column grid lists each named key slot with the translated
 * function it holds, and a keypad picture beside it flashes the selected key's spot. A key is
 * chosen by clicking its grid row or its spot on the picture. A right click, a double click or
 * Enter opens a popup of every function plus "No function", and picking one writes the code into
 * the record. Selection maps grid rows to slots through keypad::KeyRows, and the picture's spots
 * are keypad::KeyHotSpots. After each change a red note lists the digits no keypad key types, and
 * a message warns when a digit newly loses its key.
 */
#include "framesettingskeyboard.h"

#include "keypadlayout.h"

#include "../model/calyrasettings.h"
#include "../model/nativerecords.h"
#include "../platform/files/hostpath.h"
#include "../platform/vcl/dialogctrls.h"
#include "../platform/vcl/extctrls.h"
#include "../platform/vcl/graphics.h"
#include "../platform/vcl/grids.h"
#include "../platform/vcl/menus.h"
#include "../platform/vcl/stdctrls.h"
#include "../platform/win/input.h"
#include "../platform/win/messages.h"
#include "../platform/win/msgbox.h"
#include "../services/messagebox.h"
#include "../services/translationengine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The translation section of this editor's titles and notes.
const char16_t *const Section = u"TFrameSettingsEditorKeyboard";

// The translation key is "%" followed by the code as a signed number: code 65 gives "%65", 0 (no
// function) gives "%0", and a byte of 200 gives "%-56".
WideString FunctionName(char Code)
{
    return TranslateText(u"TFrameSettingsEditorKeyboard::FunctionName",
                         WideString(u"%") + IntToStr(int(static_cast<signed char>(Code))));
}

// The single product key map that both SetToDefault and IsDefault compare each slot against,
// whatever the record's product.
const char *DefaultKeyMap()
{
    return TTableOfContents::ProductKeyMap;
}

// The number of functions in the alphabet; menu item Tags run from 0 to FunctionCount, and the
// last of them is "No function".
const int FunctionCount = int(std::strlen(TTableOfContents::FunctionAlphabet));

// The code of a function menu item: the function alphabet's character at
// its Tag, or no function (0) for the item after the alphabet; -1 for any
// other Tag.
int CodeOfItem(const TMenuItem *Item)
{
    if (!Item || Item->Tag < 0 || Item->Tag > FunctionCount)
        return -1;
    // The character is read as unsigned char, so a code above 127 comes out positive and never as
    // the -1 of a bad Tag.
    return Item->Tag == FunctionCount ? 0 : static_cast<unsigned char>(TTableOfContents::FunctionAlphabet[Item->Tag]);
}

// The code of the function that types digit D (0 to 9) on the player.
char DigitCode(int D)
{
    // Digit 7 gives '7', while 0 gives 'Z'.
    return D == 0 ? 'Z' : char('0' + D);
}

// The digits (0 to 9) that no key of the keypad types in Map.
std::vector<int> DigitsWithoutKey(const char *Map)
{
    std::vector<int> missing;
    for (int d = 0; d <= 9; ++d) {
        bool typed = false;
        // Only grid rows 1 to RowCount count, each through its slot in KeyRows; the result stays
        // ascending, so missing 5 and 3 give {3, 5}.
        for (int row = 1; row <= keypad::RowCount && !typed; ++row)
            typed = Map[keypad::KeyRows[row]] == DigitCode(d);
        if (!typed)
            missing.push_back(d);
    }
    return missing;
}

// "3, 5": the digits for a message.
WideString DigitList(const std::vector<int> &Digits)
{
    std::string text;
    for (int d : Digits) {
        if (!text.empty())
            text += ", ";
        text += char('0' + d);
    }
    return WideString(text);
}

// The grid's design width and that of its key column.
constexpr int kGridWidth = 330, kKeyColumnWidth = 100;

// Packs X into the low 16 bits and Y into the high 16 bits, as a mouse message's lParam; a
// negative coordinate wraps, so X = -1 gives 0xFFFF in the low word.
LPARAM PointParam(int X, int Y)
{
    return LPARAM(uint32_t(uint16_t(X)) | uint32_t(uint16_t(Y)) << 16);
}

}  // namespace

// Builds every control in code. Both keypad bitmaps are loaded from the program's Resources folder
// and owned by the frame: the plain one is shown in the centred keyboard image, and each one is
// also set into a hidden image.
TFrameSettingsEditorKeyboard::TFrameSettingsEditorKeyboard(TComponent *Owner)
    : TFrameSettingsEditor(Owner), m_plain(std::make_unique<TBitmap>()), m_highlight(std::make_unique<TBitmap>())
{
    SetName(u"FrameSettingsEditorKeyboard");
    SetBounds(0, 0, 524, 270);

    TntPopupMenuFunctionList = new TPopupMenu(this);
    TntPopupMenuFunctionList->SetName(u"TntPopupMenuFunctionList");
    TntPopupMenuFunctionList->OnPopup = [this](TObject *Sender) { TntPopupMenuFunctionListPopup(Sender); };

    TTntStringGrid *grid = CalyraManagerStringGridKeyEditor = new TTntStringGrid(this);
    grid->SetName(u"CalyraManagerStringGridKeyEditor");
    grid->SetParent(this);
    grid->SetBounds(0, 0, kGridWidth, 270);
    grid->SetAlign(alLeft);
    grid->SetBorderStyle(bsGridNone);
    grid->SetColor(clCream);
    grid->SetFixedColor(clSkyBlue);
    grid->SetColCount(2);
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    grid->SetDefaultColWidth(kKeyColumnWidth);
    grid->SetDefaultRowHeight(20);
    grid->GetFont()->SetName(u"MS Sans Serif");
    grid->GetFont()->SetHeight(-13);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect | goThumbTracking);
    grid->DoubleBuffered = true;
    grid->OnMouseDown = [this](TObject *S, TMouseButton B, TShiftState Sh, int X, int Y) {
        CalyraManagerStringGridKeyEditorMouseDown(S, B, Sh, X, Y);
    };
    grid->OnMouseUp = [this](TObject *S, TMouseButton B, TShiftState Sh, int X, int Y) {
        CalyraManagerStringGridKeyEditorMouseUp(S, B, Sh, X, Y);
    };
    grid->OnDblClick = [this](TObject *S) { CalyraManagerStringGridKeyEditorDblClick(S); };
    grid->OnKeyPress = [this](TObject *S, char16_t &Key) { CalyraManagerStringGridKeyEditorKeyPress(S, Key); };
    grid->OnSelectCell = [this](TObject *S, int C, int R, bool &Can) {
        CalyraManagerStringGridKeyEditorSelectCell(S, C, R, Can);
    };

    const WideString plain = WideString::FromUtf8(hostpath::ProgramFile("Resources/KeyboardMapWisp.png"));
    const WideString lit = WideString::FromUtf8(hostpath::ProgramFile("Resources/KeyboardMapWispHighlight.png"));
    m_plain->LoadFromFile(plain);
    m_highlight->LoadFromFile(lit);
    ImageKeyboardMapWisp = new TImage(this);
    ImageKeyboardMapWisp->SetName(u"ImageKeyboardMapWisp");
    ImageKeyboardMapWisp->SetParent(this);
    ImageKeyboardMapWisp->SetVisible(false);
    ImageKeyboardMapWisp->SetBounds(330, 0, keypad::PictureWidth, keypad::PictureHeight);
    ImageKeyboardMapWisp->SetPicture(m_plain.get());
    ImageKeyboardMapWispHighlight = new TImage(this);
    ImageKeyboardMapWispHighlight->SetName(u"ImageKeyboardMapWispHighlight");
    ImageKeyboardMapWispHighlight->SetParent(this);
    ImageKeyboardMapWispHighlight->SetVisible(false);
    ImageKeyboardMapWispHighlight->SetBounds(330, 0, keypad::PictureWidth, keypad::PictureHeight);
    ImageKeyboardMapWispHighlight->SetPicture(m_highlight.get());

    TntImageKeyboard = new TImage(this);
    TntImageKeyboard->SetName(u"TntImageKeyboard");
    TntImageKeyboard->SetParent(this);
    TntImageKeyboard->SetBounds(330, 0, 194, 270);
    TntImageKeyboard->SetAlign(alClient);
    TntImageKeyboard->SetCenter(true);
    TntImageKeyboard->OnMouseDown = [this](TObject *S, TMouseButton B, TShiftState Sh, int X, int Y) {
        TntImageKeyboardMouseDown(S, B, Sh, X, Y);
    };
    TntImageKeyboard->OnMouseMove = [this](TObject *S, TShiftState Sh, int X, int Y) {
        TntImageKeyboardMouseMove(S, Sh, X, Y);
    };
    TntImageKeyboard->OnMouseUp = [this](TObject *S, TMouseButton B, TShiftState Sh, int X, int Y) {
        TntImageKeyboardMouseUp(S, B, Sh, X, Y);
    };
    TntImageKeyboard->OnDblClick = [this](TObject *S) { TntImageKeyboardDblClick(S); };
    ShowPlainPicture();

    // Shown while some digit has no key: the player then cannot take a
    // button number that holds it. Its text is made from the map (it has no
    // name: the translation of the frame's controls leaves it alone).
    TntStaticTextDigitsWithoutKey = new TTntStaticText(this);
    TntStaticTextDigitsWithoutKey->SetParent(this);
    TntStaticTextDigitsWithoutKey->SetAlign(alBottom);
    TntStaticTextDigitsWithoutKey->SetHeight(36);
    TntStaticTextDigitsWithoutKey->SetShowAccelChar(false);
    TntStaticTextDigitsWithoutKey->GetFont()->SetColor(clRed);
    TntStaticTextDigitsWithoutKey->SetVisible(false);

    TimerFlash = new TTimer(this);
    TimerFlash->SetName(u"TimerFlash");
    TimerFlash->SetEnabled(false);
    // Half the flash cycle: the highlight shows for 333 ms, then the plain picture for 333 ms.
    TimerFlash->SetInterval(333);
    TimerFlash->OnTimer = [this](TObject *S) { TimerFlashTimer(S); };

    // No cell is selected at first, so no key flashes and the popup cannot open until a key is
    // chosen.
    grid->SetSelection(TGridRect{-1, -1, -1, -1});
    SetProduct(5);
    PlaceGrid();
}

void TFrameSettingsEditorKeyboard::Resize()
{
    PlaceGrid();
    TFrameSettingsEditor::Resize();
}

void TFrameSettingsEditorKeyboard::PlaceGrid()
{
    // The frame takes its design size before it holds its controls.
    TTntStringGrid *grid = CalyraManagerStringGridKeyEditor;
    if (!grid || !TntImageKeyboard || GetClientWidth() <= 0)
        return;
    // The picture keeps its whole width; a narrowed grid shares what it
    // shows between its key and its function column.
    grid->SetWidth(std::clamp(GetClientWidth() - keypad::PictureWidth, 0, kGridWidth));
    // Example: a client 150 wider than the picture gives a grid 150 wide with a key column 75
    // wide; with 330 or more to spare, the design widths of 330 and 100 hold.
    grid->SetColWidths(0, std::min(kKeyColumnWidth, grid->GetWidth() / 2));
}

TFrameSettingsEditorKeyboard::~TFrameSettingsEditorKeyboard() = default;

void TFrameSettingsEditorKeyboard::ShowPlainPicture()
{
    TntImageKeyboard->SetPicture(m_plain.get());
}

void TFrameSettingsEditorKeyboard::ProductChanged()
{
    bool canSelect = true;
    // Selecting no cell stops the flashing and shows the plain picture before the menu is rebuilt.
    CalyraManagerStringGridKeyEditorSelectCell(CalyraManagerStringGridKeyEditor, -1, -1, canSelect);
    CalyraManagerStringGridKeyEditor->SetColWidths(1, 300);
    TMenuItem *items = TntPopupMenuFunctionList->GetItems();
    items->Clear();
    // The function alphabet, then "No function": a key may have none, as a
    // project can hold it.
    for (int i = 0; i <= FunctionCount; ++i) {
        TMenuItem *item = new TMenuItem(this);
        item->SetCaption(FunctionName(i < FunctionCount ? TTableOfContents::FunctionAlphabet[i] : 0));
        item->SetName(WideString(u"TntMenuItm") + IntToStr(i));
        item->SetGroupIndex(2);
        item->SetRadioItem(true);
        // Tag holds the alphabet index, which CodeOfItem turns back into the code; all items share
        // radio group 2, so only one tick shows at a time.
        item->Tag = i;
        item->OnClick = [this](TObject *Sender) { FunctionMenuItemClick(Sender); };
        items->Add(item);
    }
    // Reloaded last, so the grid and the digit note follow the record.
    LoadSettings();
}

void TFrameSettingsEditorKeyboard::ShowDigitsWithoutKey()
{
    TTableOfContentsRecord *r = Record();
    // Without a record no digit is reported and the note is hidden.
    const std::vector<int> missing = r ? DigitsWithoutKey(r->KeyMap) : std::vector<int>();
    TntStaticTextDigitsWithoutKey->SetVisible(!missing.empty());
    if (!missing.empty())
        TntStaticTextDigitsWithoutKey->SetCaption(TranslateText(Section, u"DigitsWithoutKey") + u" " +
                                                  DigitList(missing) + u".");
}

void TFrameSettingsEditorKeyboard::LoadSettings()
{
    TTableOfContentsRecord *r = Record();
    if (!r)
        return;
    FLoading = true;
    TTntStringGrid *grid = CalyraManagerStringGridKeyEditor;
    grid->SetCells(0, 0, TranslateText(Section, u"TitleName"));
    grid->SetCells(1, 0, TranslateText(Section, u"TitleValue"));
    // Room is made for every slot first, then trimmed to one heading row plus one row per named
    // slot; a slot with an empty name gets no row.
    grid->SetRowCount(keypad::SlotCount);
    int row = 1;
    for (int s = 0; s < keypad::SlotCount; ++s) {
        if (!*keypad::KeyNames[s])
            continue;
        grid->SetCells(0, row, TranslateText(u"TFrameSettingsEditorKeyboard::KeyName", keypad::KeyNames[s]));
        grid->SetCells(1, row, FunctionName(r->KeyMap[s]));
        ++row;
    }
    grid->SetRowCount(row);
    ShowDigitsWithoutKey();
    FLoading = false;
}

bool TFrameSettingsEditorKeyboard::SetToDefault()
{
    TTableOfContentsRecord *r = Record();
    // Only product 5 is reset; for any other product, or without a record, nothing changes and
    // false is returned.
    if (!r || FProduct != 5)
        return false;
    bool changed = false;
    for (int s = 0; s < keypad::SlotCount; ++s) {
        const char code = DefaultKeyMap()[s];
        // A slot whose default code is 0 is left as it is; listeners are told and the grid
        // reloaded only when some slot really changed.
        if (code != 0 && r->KeyMap[s] != code) {
            r->KeyMap[s] = code;
            changed = true;
        }
    }
    if (changed) {
        NotifySettingsChanged();
        SetProjectModified();
        LoadSettings();
    }
    return true;
}

bool TFrameSettingsEditorKeyboard::IsDefault()
{
    TTableOfContentsRecord *r = Record();
    if (!r)
        return true;
    // Product 0 or above 5 never counts as default; products 1 to 5 are all compared with the same
    // map, skipping slots whose default is 0.
    if (r->Product == 0 || r->Product > 5)
        return false;
    for (int s = 0; s < keypad::SlotCount; ++s) {
        const char code = DefaultKeyMap()[s];
        if (code != 0 && r->KeyMap[s] != code)
            return false;
    }
    return true;
}

int TFrameSettingsEditorKeyboard::GetSelectedKeyRow() const
{
    const TGridRect sel = CalyraManagerStringGridKeyEditor->GetSelection();
    // Only the function column of a keypad row counts: grid row 3 gives 2, while the key column or
    // the heading row gives -1.
    if (sel.Left == 1 && sel.Top >= 1 && sel.Top <= keypad::RowCount)
        return sel.Top - 1;
    return -1;
}

int TFrameSettingsEditorKeyboard::GetSelectedKeySlot() const
{
    const int row = GetSelectedKeyRow();
    // Grid row r selects slot KeyRows[r].
    return row < 0 ? -1 : keypad::KeyRows[row + 1];
}

int TFrameSettingsEditorKeyboard::FindFunctionIndex(char Code)
{
    for (int i = 0; i < FunctionCount; ++i)
        if (TTableOfContents::FunctionAlphabet[i] == Code)
            return i;
    // A code not found, including 0, gives index 0, the first function.
    return 0;
}

void TFrameSettingsEditorKeyboard::PopupFunctionMenuAtRow(int Row)
{
    // The popup opens at the centre of the row's function cell, turned into screen coordinates.
    const TRect cell = CalyraManagerStringGridKeyEditor->CellRect(1, Row + 1);
    const TPoint p = CalyraManagerStringGridKeyEditor->ClientToScreen(
        TPoint{cell.Left + cell.Width() / 2, cell.Top + cell.Height() / 2});
    TntPopupMenuFunctionList->Popup(p.x, p.y);
}

void TFrameSettingsEditorKeyboard::FunctionMenuItemClick(TObject *Sender)
{
    TMenuItem *item = dynamic_cast<TMenuItem *>(Sender);
    TTableOfContentsRecord *r = Record();
    if (!item || !r)
        return;
    const int row = GetSelectedKeyRow();
    const int slot = GetSelectedKeySlot();
    if (slot < 0 || CodeOfItem(item) < 0)
        return;
    const char code = char(CodeOfItem(item));
    // The old code is asked of the settings' contents, while the new one is written straight into
    // the record.
    const char old = FSettings->Contents->GetKeyFunction(slot);
    if (code == old)
        return;
    const std::vector<int> before = DigitsWithoutKey(r->KeyMap);
    CalyraManagerStringGridKeyEditor->SetCells(1, row + 1, FunctionName(code));
    r->KeyMap[slot] = code;
    const char d = DefaultKeyMap()[slot];
    // Listeners hear only when the key leaves or reaches its default code; a change between two
    // non-default functions only marks the project.
    if (old == d || code == d)
        NotifySettingsChanged();
    SetProjectModified();
    ShowDigitsWithoutKey();
    // A digit that no key types any more: the player cannot take the button
    // numbers that hold it. The map is kept as chosen.
    const std::vector<int> after = DigitsWithoutKey(r->KeyMap);
    // Warns only when some digit is missing that was not before. Going from {} to {3} warns "3";
    // from {3} to {3, 5} warns "3, 5", listing every missing digit; from {3, 5} back to {3} only
    // updates the note.
    if (std::any_of(after.begin(), after.end(),
                    [&](int digit) { return std::find(before.begin(), before.end(), digit) == before.end(); }))
        ShowMessageBox(this, TranslateText(u"Warnings", u"KeyMapDigitsWithoutKey") + u" " + DigitList(after) + u".",
                       u"KeyMap", MB_ICONEXCLAMATION | MB_OK);
}

void TFrameSettingsEditorKeyboard::TntPopupMenuFunctionListPopup(TObject *)
{
    const int slot = GetSelectedKeySlot();
    TTableOfContentsRecord *r = Record();
    const char current = slot >= 0 && r ? r->KeyMap[slot] : 0;
    // The slot's default function becomes the menu's default item; with no slot selected, or a
    // default not in the alphabet, the first item is the default.
    const int d = slot >= 0 ? FindFunctionIndex(DefaultKeyMap()[slot]) : 0;
    TMenuItem *items = TntPopupMenuFunctionList->GetItems();
    // The key's function is ticked, "No function" for a key without one.
    auto ticked = [&](TMenuItem *Item) { return slot >= 0 && CodeOfItem(Item) == static_cast<unsigned char>(current); };
    // Every item that is not the key's is unticked in a first pass, and the key's item is ticked
    // in a second pass once all others are clear. The unsigned compare matches CodeOfItem for
    // codes above 127.
    for (int i = 0; i < items->Count(); ++i) {
        TMenuItem *item = items->GetItem(i);
        if (!ticked(item))
            item->SetChecked(false);
        item->SetDefault(i == d);
    }
    for (int i = 0; i < items->Count(); ++i)
        if (ticked(items->GetItem(i)))
            items->GetItem(i)->SetChecked(true);
}

void TFrameSettingsEditorKeyboard::CalyraManagerStringGridKeyEditorMouseDown(TObject *, TMouseButton Button,
                                                                            TShiftState, int X, int Y)
{
    TTntStringGrid *grid = CalyraManagerStringGridKeyEditor;
    if (Button == mbRight) {
        // The right click first selects the row under it, as a left one does.
        PostMessage(grid->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(X, Y));
        return;
    }
    int col = -1, row = -1;
    grid->MouseToCell(X, Y, col, row);
    // A left click anywhere on a key row, even on its name, selects that row's function cell; a
    // click on the heading row or outside the cells clears the selection.
    if (row >= 1 && row < grid->GetRowCount() && col >= 0 && col <= 1)
        grid->SetSelection(TGridRect{1, row, 1, row});
    else
        grid->SetSelection(TGridRect{-1, -1, -1, -1});
}

void TFrameSettingsEditorKeyboard::CalyraManagerStringGridKeyEditorMouseUp(TObject *, TMouseButton Button,
                                                                          TShiftState, int X, int Y)
{
    // On release the popup opens only while a key row is selected.
    if (Button != mbRight || GetSelectedKeyRow() < 0)
        return;
    const TPoint p = CalyraManagerStringGridKeyEditor->ClientToScreen(TPoint{X, Y});
    TntPopupMenuFunctionList->Popup(p.x, p.y);
}

void TFrameSettingsEditorKeyboard::CalyraManagerStringGridKeyEditorDblClick(TObject *)
{
    const int row = GetSelectedKeyRow();
    if (row >= 0)
        PopupFunctionMenuAtRow(row);
}

void TFrameSettingsEditorKeyboard::CalyraManagerStringGridKeyEditorKeyPress(TObject *, char16_t &Key)
{
    // Enter (13) opens the popup for the selected key; other keys are left to the grid.
    if (Key != 13)
        return;
    const int row = GetSelectedKeyRow();
    if (row >= 0)
        PopupFunctionMenuAtRow(row);
}

void TFrameSettingsEditorKeyboard::CalyraManagerStringGridKeyEditorSelectCell(TObject *, int ACol, int ARow,
                                                                             bool &CanSelect)
{
    // Any selection first stops the flashing and shows the plain picture; only a keypad row of the
    // function column restarts it.
    TimerFlash->SetEnabled(false);
    ShowPlainPicture();
    if (ACol == 1 && ARow >= 1 && ARow <= keypad::RowCount) {
        // Tag is set to 0 before the direct call, which flips it to 1, so the highlight appears at
        // once instead of after the first interval.
        TimerFlash->Tag = 0;
        TimerFlashTimer(TimerFlash);
        TimerFlash->SetEnabled(true);
    }
    // Selection is never refused.
    CanSelect = true;
}

void TFrameSettingsEditorKeyboard::TimerFlashTimer(TObject *)
{
    // Tag alternates on each tick between 1 (highlighted) and 0 (plain).
    TimerFlash->Tag = TimerFlash->Tag == 0 ? 1 : 0;
    const int slot = GetSelectedKeySlot();
    // With no key selected, the flashing stops until a keypad row is selected again.
    if (slot < 0) {
        ShowPlainPicture();
        TimerFlash->SetEnabled(false);
        return;
    }
    if (TimerFlash->Tag != 1) {
        ShowPlainPicture();
        return;
    }
    const keypad::THotSpot &h = keypad::KeyHotSpots[slot];
    TBitmap shown;
    // Copies the plain picture and pastes over it the slot's hot-spot rectangle from the
    // highlighted one, so only that key lights up.
    shown.SetImage(m_plain->Image());
    const TRect spot{h.Left, h.Top, h.Left + h.Width, h.Top + h.Height};
    shown.Canvas()->CopyRect(spot, m_highlight->Canvas(), spot);
    TntImageKeyboard->SetPicture(&shown);
}

TPoint TFrameSettingsEditorKeyboard::PictureOffset() const
{
    // The centring offset is half the spare room; the shift keeps the sign, so a control narrower
    // than the picture gives a negative offset. A control 200 wide around a picture 180 wide gives
    // 10.
    return TPoint{(TntImageKeyboard->GetWidth() - m_plain->GetWidth()) >> 1,
                  (TntImageKeyboard->GetHeight() - m_plain->GetHeight()) >> 1};
}

int TFrameSettingsEditorKeyboard::KeySlotAt(int X, int Y) const
{
    const TPoint d = PictureOffset();
    // Rows are searched from the last one up, so where hot spots overlap, the later row's key
    // wins.
    for (int row = keypad::RowCount; row >= 1; --row) {
        const keypad::THotSpot &h = keypad::KeyHotSpots[keypad::KeyRows[row]];
        if (X >= d.x + h.Left && X < d.x + h.Left + h.Width && Y >= d.y + h.Top && Y < d.y + h.Top + h.Height)
            return keypad::KeyRows[row];
    }
    return -1;
}

void TFrameSettingsEditorKeyboard::TntImageKeyboardMouseDown(TObject *, TMouseButton, TShiftState, int X, int Y)
{
    TTntStringGrid *grid = CalyraManagerStringGridKeyEditor;
    const int slot = KeySlotAt(X, Y);
    int row = -1;
    // The search runs down to row 1 without stopping, so a slot found in several rows gets the
    // lowest-numbered one.
    for (int r = keypad::RowCount; r >= 1 && slot >= 0; --r)
        if (keypad::KeyRows[r] == slot)
            row = r;
    if (row < 0) {
        grid->SetSelection(TGridRect{-1, -1, -1, -1});
        return;
    }
    grid->SetSelection(TGridRect{1, row, 1, row});
    // Scrolls the row into view: with top row 1 and 10 rows visible, row 14 makes row 5 the top.
    if (row < grid->GetTopRow())
        grid->SetTopRow(row);
    else if (row >= grid->GetTopRow() + grid->VisibleRowCount())
        grid->SetTopRow(row - grid->VisibleRowCount() + 1);
    bool canSelect = true;
    // The flashing for the row just selected is started by a direct call.
    CalyraManagerStringGridKeyEditorSelectCell(grid, 1, row, canSelect);
}

void TFrameSettingsEditorKeyboard::TntImageKeyboardMouseMove(TObject *, TShiftState, int X, int Y)
{
    // The hand cursor shows only over a key's spot.
    TntImageKeyboard->SetCursor(KeySlotAt(X, Y) >= 0 ? crHandPoint : crDefault);
}

void TFrameSettingsEditorKeyboard::TntImageKeyboardMouseUp(TObject *, TMouseButton Button, TShiftState, int X, int Y)
{
    if (Button != mbRight || GetSelectedKeyRow() < 0)
        return;
    const TPoint p = TntImageKeyboard->ClientToScreen(TPoint{X, Y});
    TntPopupMenuFunctionList->Popup(p.x, p.y);
}

void TFrameSettingsEditorKeyboard::TntImageKeyboardDblClick(TObject *)
{
    const int slot = GetSelectedKeySlot();
    if (slot < 0)
        return;
    const keypad::THotSpot &h = keypad::KeyHotSpots[slot];
    const TPoint d = PictureOffset();
    // The popup opens at the centre of the key's spot, with the centring offset added, in screen
    // coordinates.
    const TPoint p = TntImageKeyboard->ClientToScreen(TPoint{d.x + h.Left + h.Width / 2, d.y + h.Top + h.Height / 2});
    TntPopupMenuFunctionList->Popup(p.x, p.y);
}
