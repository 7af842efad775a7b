// The button-number and tracks grids of the points-of-interest tab: what
// their cells show, selection, scrolling side by side, the feedback-only
// drag, the button-number editor and the routes' column widths.
#include "frameeditpois.h"

#include "components/calyramanagergrid.h"
#include "components/calyravalueeditor.h"
#include "editors/projectsynchronizer.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/win/beep.h"
#include "platform/win/input.h"
#include "platform/win/msgbox.h"

#include <algorithm>

namespace {

// Grid rows run 1..LastRow below the header row 0, and row r shows the POI in slot r-1 of each
// route.
constexpr int LastRow = 2048;
constexpr uint16_t KeyF2 = 0x71;

// Packs client coordinates as a mouse message's lParam, X in the low word and Y in the high word;
// X=10, Y=3 gives 0x0003000A.
LPARAM PointParam(int X, int Y)
{
    return LPARAM((uint32_t(uint16_t(Y)) << 16) | uint16_t(X));
}

// Column ACol is the route. The header row gives null. The synchronizer is asked first, and
// without it the project file's route is read directly. Row 1 maps to slot 0.
TCalyraProjectPOI *POIAt(int ACol, int ARow)
{
    if (ARow < 1)
        return nullptr;
    if (ProjectSynchronizer)
        return ProjectSynchronizer->GetPOI(ACol, ARow - 1);
    if (!ProjectFile)
        return nullptr;
    TCalyraProjectRoute *route = ProjectFile->GetRoute(ACol);
    return route ? route->GetPOI(ARow - 1) : nullptr;
}

// The name shown for a media file: after the last "/" of a path read from
// a device configuration, else without its folder.
WideString ShownName(const WideString &Path)
{
    const std::u16string &p = Path.str();
    const bool imported = ProjectFile && ProjectFile->IsImported();
    // Imported paths are cut only at "/", so a backslash stays in the name. Other paths are cut at
    // either separator: "C:\a\b.mp3" gives "b.mp3", and a path with no separator is shown whole.
    const size_t cut = imported ? p.rfind(u'/') : p.find_last_of(u"/\\");
    return cut == std::u16string::npos ? Path : WideString(p.substr(cut + 1));
}

TColor RGBColor(int r, int g, int b)
{
    return TColor(uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16));
}

}  // namespace

// ---- what the cells show ----

void TFrameEditPOIs::CalyraManagerGridTracksGetCellText(TObject *, int ACol, int ARow, int, WideString &Value,
                                                       bool &missing, bool &, bool &crossout)
{
    // The header row's text is left as the grid has it, not cleared.
    if (ARow < 1)
        return;
    TCalyraProjectPOI *poi = POIAt(ACol, ARow);
    Value = WideString();
    if (!poi)
        return;
    // Video wins whenever present. Audio is shown only when the POI has no video.
    TCalyraMediaFileProperties *media = poi->HasAudio() && !poi->HasVideo() ? poi->GetAudio()
                                        : poi->HasVideo()                  ? poi->GetVideo()
                                                                           : nullptr;
    if (media) {
        Value = ShownName(media->GetFileName());
        missing = media->IsMissing();
    } else {
        // A POI of a picture or a subtitle alone is shown by its title.
        Value = poi->GetExpandedTitle();
    }
    // POIs left out of the transfer are drawn crossed out.
    crossout = !poi->GetIncludeInTransfer();
}

void TFrameEditPOIs::CalyraManagerGridTracksGetCellAdditionalText(TObject *, int ACol, int ARow, int,
                                                                 WideString &Value, bool &missing, bool &minimize,
                                                                 bool &)
{
    Value = WideString();
    if (ARow < 1)
        return;
    TCalyraProjectPOI *poi = POIAt(ACol, ARow);
    // The second line of a cell shows the POI's value for the property row selected in the value
    // editor. With no row selected, or an index outside the property table, it stays empty.
    const int row = ValueEditor->GetSelectedIndex();
    if (!poi || row < 0 || row >= POIPropertyCount)
        return;
    bool isPath = false;
    GetPOIPropertyTexts(this, poi, row, Value, missing, isPath);
    // Paths are drawn minimized so they fit the cell.
    minimize = isPath;
}

void TFrameEditPOIs::CalyraManagerGridNumbersGetCellText(TObject *, int ACol, int ARow, int, WideString &Value,
                                                        bool &, bool &, bool &)
{
    // Column 0 numbers the rows from 1. The number column's cells keep their own text.
    if (ACol == 0 && ARow >= 1)
        Value = IntToStr(ARow);
}

void TFrameEditPOIs::CalyraManagerGridTracksGetCellColor(TObject *, int ACol, int ARow, const WideString,
                                                        TColor &Value)
{
    // Empty slots stay white, so only cells holding a POI are tinted.
    if (!POIAt(ACol, ARow)) {
        Value = clWhite;
        return;
    }
    // Blue is always 255, and red and green are lowered by row and column parity. An even row and
    // even column gives (248,255,255); an odd row and even column gives (241,255,255); an odd row
    // and odd column gives (248,248,255); an even row and odd column gives (255,248,255).
    const bool oddRow = ARow % 2 != 0, oddCol = ACol % 2 != 0;
    Value = RGBColor((oddRow ? 248 : 255) - (oddCol ? 0 : 7), oddCol ? 248 : 255, 255);
}

void TFrameEditPOIs::CalyraManagerGridNumbersGetCellColor(TObject *, int, int ARow, const WideString AText,
                                                         TColor &Value)
{
    // Empty number cells stay white, and filled ones alternate tint by row.
    if (AText.IsEmpty())
        Value = clWhite;
    else
        Value = ARow % 2 != 0 ? TColor(0xFFF8F0) : TColor(0xFFFFF0);
}

void TFrameEditPOIs::CalyraManagerGridTracksGetUserIconWidth(TObject *, int &AWidth)
{
    // The width fits the 23-pixel icons drawn one pixel in from the left edge.
    AWidth = 24;
}

void TFrameEditPOIs::CalyraManagerGridTracksUserDrawIcon(TObject *, TCanvas *ACanvas, TRect ARect, int ACol,
                                                        int ARow)
{
    TCalyraProjectPOI *poi = POIAt(ACol, ARow);
    if (!poi || !ACanvas || !ACanvas->HandleAllocated())
        return;
    gdiplus::Graphics g(ACanvas->GetHandle());
    // An icon is drawn only when the POI has that media and its bitmap is loaded. The whole bitmap
    // is scaled into a 23x23 square.
    auto draw = [&](int kind, bool present, int x, int y) {
        const gdiplus::Bitmap *icon = m_icons[size_t(kind)].get();
        if (present && icon)
            g.DrawImage(*icon, gdiplus::RectI{x, y, 23, 23}, 0, 0, icon->GetWidth(), icon->GetHeight());
    };
    // The picture icons sit at the right end of a 220-pixel column.
    draw(pikVideo, poi->HasVideo(), ARect.Left + 1, ARect.Bottom - 24);
    // Audio sits top-left, video bottom-left, subtitle top-right and image bottom-right. Bottom
    // icons start 24 pixels above the cell's bottom edge.
    draw(pikSubtitle, poi->HasSubtitle(), ARect.Left + 197, ARect.Top + 1);
    draw(pikImage, poi->HasImage(), ARect.Left + 197, ARect.Bottom - 24);
    draw(pikAudio, poi->HasAudio(), ARect.Left + 1, ARect.Top + 1);
}

void TFrameEditPOIs::CalyraManagerGridTracksColWidthsChanged(TObject *)
{
    // Widths set while the synchronizer rebuilds the grid are not written back to the routes.
    if (!ProjectFile || (ProjectSynchronizer && ProjectSynchronizer->Rebuilding))
        return;
    bool changed = false;
    // Only columns that have both a grid column and a route are compared.
    for (int i = 0; i < ProjectFile->GetRouteCount() && i < CalyraManagerGridTracks->GetColCount(); ++i) {
        TCalyraProjectRoute *route = ProjectFile->GetRoute(i);
        if (!route)
            continue;
        const int w = CalyraManagerGridTracks->GetColWidths(i);
        if (w != route->GetColumnWidth()) {
            route->SetColumnWidth(w);
            changed = true;
        }
    }
    // The project is marked modified, and the state change reported, only when some width actually
    // differed.
    if (changed) {
        ProjectFile->SetModified();
        if (ProjectSynchronizer)
            ProjectSynchronizer->DoProjectStateHasChanged();
    }
}

// ---- mouse ----

void TFrameEditPOIs::CalyraManagerGridNumbersMouseDown(TObject *, TMouseButton Button, TShiftState Shift, int X,
                                                      int Y)
{
    TCalyraManagerGrid *numbers = CalyraManagerGridNumbers;
    TCalyraManagerGrid *tracks = CalyraManagerGridTracks;
    int c = -1, r = -1;
    numbers->MouseToCell(X, Y, c, r);
    if (Button == mbMiddle)
        return;
    if (Button == mbRight) {
        // A right press on an unselected cell posts a left press at the same point, so that cell
        // is selected once this handler returns. A right press on a selected cell keeps the
        // selection for the menu.
        if (c >= 0 && r >= 0 && !numbers->IsCellSelected(c, r))
            PostMessage(numbers->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(X, Y));
        return;
    }
    // Pressing outside the cells clears both grids. The corner cell selects everything, the number
    // column's header selects the whole number column, and a row label selects that row's number
    // and the whole tracks row. Alt on a selected cell arms a drag. Any other press clears the
    // tracks selection.
    if (c < 0 || r < 0) {
        numbers->SelectNone();
        tracks->SelectNone();
        SetNumberEditing(false);
        DisarmDrag(numbers);
    } else if (c == 0 && r == 0) {
        numbers->SelectAll();
        tracks->SelectAll();
        SetNumberEditing(false);
        DisarmDrag(numbers);
    } else if (c == 1 && r == 0) {
        // With 2049 rows this selects rows 1..2048 of column 1.
        numbers->ChangeSelection(1, 1, 1, numbers->GetRowCount() - 1);
        tracks->SelectNone();
        SetNumberEditing(false);
        DisarmDrag(numbers);
    } else if (c == 0) {
        numbers->ChangeSelection(1, r, 1, r);
        tracks->ChangeSelection(0, r, tracks->GetColCount() - 1, r);
        DisarmDrag(numbers);
    } else if (Shift.Contains(ssAlt) && numbers->IsCellSelected(c, r)) {
        ArmDrag(numbers, c, r);
    } else {
        tracks->SelectNone();
        // The press that opened the number editor on its cell keeps it open.
        if (numbers->GetEditorMode())
            return;
    }
    // Recomputes the number-selection flags and schedules the property refresh.
    NumbersSelectionChanged();
}

void TFrameEditPOIs::CalyraManagerGridTracksMouseDown(TObject *, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCalyraManagerGrid *tracks = CalyraManagerGridTracks;
    int c = -1, r = -1;
    tracks->MouseToCell(X, Y, c, r);
    if (Button == mbMiddle)
        return;
    if (Button == mbRight) {
        if (c >= 0 && r >= 0 && !tracks->IsCellSelected(c, r))
            PostMessage(tracks->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(X, Y));
        return;
    }
    // A left press in the tracks grid always drops the number selection.
    CalyraManagerGridNumbers->SelectNone();
    // A header press selects the whole column from row 1 down. A plain press disarms the drag and
    // lets the grid select as usual.
    if (c < 0 || r < 0)
        tracks->SelectNone();
    else if (r == 0)
        tracks->ChangeSelection(c, 1, c, tracks->GetRowCount() - 1);
    else if (Shift.Contains(ssAlt) && tracks->IsCellSelected(c, r))
        ArmDrag(tracks, c, r);
    else
        DisarmDrag(tracks);
    TracksSelectionChanged();
}

void TFrameEditPOIs::CalyraManagerGridMouseMove(TObject *Sender, TShiftState Shift, int X, int Y)
{
    auto *grid = dynamic_cast<TCalyraManagerGrid *>(Sender);
    if (!grid)
        return;
    // With the left button held a selection is being dragged out, so the flags and refresh follow
    // each move and no drag is armed.
    if (Shift.Contains(ssLeft)) {
        if (grid == CalyraManagerGridNumbers)
            NumbersSelectionChanged();
        else
            TracksSelectionChanged();
        return;
    }
    // Holding Alt alone arms the drag over a selected data cell and disarms it elsewhere.
    // Releasing Alt disarms it. Alt with the right or middle button leaves the drag mode as it is.
    if (Shift.Contains(ssAlt) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle)) {
        int c = -1, r = -1;
        grid->MouseToCell(X, Y, c, r);
        if (r >= 1 && r <= LastRow && c >= 0 && grid->IsCellSelected(c, r))
            ArmDrag(grid, c, r);
        else
            DisarmDrag(grid);
    } else if (!Shift.Contains(ssAlt)) {
        DisarmDrag(grid);
    }
}

void TFrameEditPOIs::CalyraManagerGridTracksDblClick(TObject *)
{
    // A double click plays the audio through the same path as the menu item.
    PopupTracksAudioPlay->Click();
}

void TFrameEditPOIs::CalyraManagerGridNumbersDblClick(TObject *)
{
    TCalyraManagerGrid *numbers = CalyraManagerGridNumbers;
    const TGridRect sel = numbers->GetSelection();
    // The editor opens only for a selection that fits the grid and spans one row.
    if (!numbers->DoesRectFitGrid(sel) || sel.Top != sel.Bottom)
        return;
    // Editing is switched on first, then a left press is posted 4 pixels inside the cell so the
    // grid's own press opens the editor there.
    SetNumberEditing(true);
    const TRect cell = numbers->CellRect(sel.Left, sel.Top);
    PostMessage(numbers->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(cell.Left + 4, cell.Top + 4));
}

// ---- internal drag: armed, but no grid takes it ----

void TFrameEditPOIs::ArmDrag(TCalyraManagerGrid *Grid, int ACol, int ARow)
{
    // With automatic drag mode the grid starts a drag by itself on the next press. The start cell
    // is kept for the drag.
    FDragStartCol = ACol;
    FDragStartRow = ARow;
    Grid->DragMode = dmAutomatic;
}

void TFrameEditPOIs::DisarmDrag(TCalyraManagerGrid *Grid)
{
    // Manual mode lets ordinary presses select again.
    Grid->DragMode = dmManual;
}

void TFrameEditPOIs::CalyraManagerGridStartDrag(TObject *Sender, TObject *&)
{
    if (auto *grid = dynamic_cast<TCalyraManagerGrid *>(Sender))
        FDragRect = grid->GetSelection();
}

// A block dragged with Alt is not moved where it is dropped, so no cell of
// either grid takes the drop or is highlighted as its target: the drag shows
// as refused wherever it goes, as it is.
void TFrameEditPOIs::CalyraManagerGridTracksDragOver(TObject *, TObject *, int, int, TDragState, bool &Accept)
{
    Accept = false;
    CalyraManagerGridTracks->HighlightNone();
}

void TFrameEditPOIs::CalyraManagerGridNumbersDragOver(TObject *, TObject *, int, int, TDragState, bool &Accept)
{
    Accept = false;
    // A drag over the numbers grid clears the highlight in both grids.
    CalyraManagerGridNumbers->HighlightNone();
    CalyraManagerGridTracks->HighlightNone();
}

void TFrameEditPOIs::CalyraManagerGridDragDrop(TObject *, TObject *, int, int)
{
    // Moving blocks by dragging is shown but not carried out.
}

void TFrameEditPOIs::CalyraManagerGridEndDrag(TObject *Sender, TObject *, int, int)
{
    // Ending a drag returns the source grid to ordinary selecting and clears every highlight.
    if (auto *grid = dynamic_cast<TCalyraManagerGrid *>(Sender))
        DisarmDrag(grid);
    CalyraManagerGridNumbers->HighlightNone();
    CalyraManagerGridTracks->HighlightNone();
}

// ---- selection ----

void TFrameEditPOIs::CalyraManagerGridTracksSelectionChanged(TObject *)
{
    TracksSelectionChanged();
}

void TFrameEditPOIs::CalyraManagerGridNumbersSelectionChanged(TObject *)
{
    NumbersSelectionChanged();
}

void TFrameEditPOIs::TracksSelectionChanged()
{
    // Rapid changes refresh the property editor once, after the last one.
    if (TimerRefreshSelection->GetEnabled())
        TimerRefreshSelection->SetEnabled(false);
    else
        ValueEditor->Hide();
    TimerRefreshSelection->SetEnabled(true);
}

bool TFrameEditPOIs::RefreshPending() const
{
    // True while a selection refresh is still waiting on the timer.
    return TimerRefreshSelection->GetEnabled();
}

void TFrameEditPOIs::TimerRefreshSelectionTimer(TObject *)
{
    // The timer is switched off first so each burst of changes refreshes once.
    TimerRefreshSelection->SetEnabled(false);
    RepaintGrids();
    RefreshValueEditor();
}

void TFrameEditPOIs::NumbersSelectionChanged()
{
    // Any change of the number selection ends number editing.
    if (IsNumberEditing())
        SetNumberEditing(false);
    TCalyraManagerGrid *numbers = CalyraManagerGridNumbers;
    const TGridRect sel = numbers->GetSelection();
    // A valid number selection lies in column 1, within rows 1..2048 (2049 is LastRow+1), top not
    // below bottom. For example rows 5..9 of column 1 is valid, while one touching column 0 is
    // not.
    if (sel.Left == 1 && sel.Right == 1 && sel.Top > 0 && sel.Bottom < 2049 && sel.Top <= sel.Bottom) {
        int count = 0;
        // Counting stops at two, since only whether any selected number is filled is used.
        for (int r = sel.Top; r <= sel.Bottom && count < 2; ++r)
            if (!numbers->GetCells(1, r).IsEmpty())
                ++count;
        FNumbersSelectionInvalid = false;
        FNoNumberSelected = count == 0;
        // The whole column counts as selected only for rows 1..LastRow exactly, which disables the
        // menu's Select all.
        FWholeNumbersColumnSelected = sel.Top == 1 && sel.Bottom == LastRow;
    } else {
        FNumbersSelectionInvalid = true;
        FNoNumberSelected = true;
        FWholeNumbersColumnSelected = false;
    }
    TracksSelectionChanged();
}

// ---- scrolling side by side ----

void TFrameEditPOIs::CalyraManagerGridTopLeftChanged(TObject *Sender)
{
    auto *grid = dynamic_cast<TCalyraManagerGrid *>(Sender);
    // Setting the other grid's top row fires this handler again for that grid. The flag stops the
    // echo.
    if (!grid || m_syncingTopRow)
        return;
    m_syncingTopRow = true;
    // The top row is kept at 1 or more so the header row never scrolls into the data.
    if (grid->GetTopRow() < 1)
        grid->SetTopRow(1);
    TCalyraManagerGrid *other = grid == CalyraManagerGridNumbers ? CalyraManagerGridTracks : CalyraManagerGridNumbers;
    if (other->GetTopRow() != grid->GetTopRow())
        other->SetTopRow(grid->GetTopRow());
    m_syncingTopRow = false;
}

void TFrameEditPOIs::CalyraManagerGridMouseWheelDown(TObject *, TShiftState, TPoint, bool &Handled)
{
    TCalyraManagerGrid *numbers = CalyraManagerGridNumbers;
    // The wheel moves the number grid one row, and the tracks grid follows through the top-row
    // handler. With 2049 rows and 20 visible, scrolling stops at top row 2029, since 2029+20 is
    // not below 2049. Handled stops the grid's own scrolling.
    if (numbers->GetTopRow() + numbers->VisibleRowCount() < numbers->GetRowCount())
        numbers->SetTopRow(numbers->GetTopRow() + 1);
    Handled = true;
}

void TFrameEditPOIs::CalyraManagerGridMouseWheelUp(TObject *, TShiftState, TPoint, bool &Handled)
{
    TCalyraManagerGrid *numbers = CalyraManagerGridNumbers;
    if (numbers->GetTopRow() > 1)
        numbers->SetTopRow(numbers->GetTopRow() - 1);
    Handled = true;
}

// ---- the button-number editor ----

bool TFrameEditPOIs::IsNumberEditing() const
{
    // The editing state is the grid's goEditing option itself, with no separate flag.
    return (CalyraManagerGridNumbers->GetOptions() & goEditing) != 0;
}

void TFrameEditPOIs::SetNumberEditing(bool On)
{
    TCalyraManagerGrid *numbers = CalyraManagerGridNumbers;
    // The option is cleared only when set, so switching off while idle leaves the options
    // untouched.
    if (On)
        numbers->SetOptions(numbers->GetOptions() | goEditing);
    else if (IsNumberEditing())
        numbers->SetOptions(numbers->GetOptions() & ~TGridOptions(goEditing));
}

void TFrameEditPOIs::CalyraManagerGridNumbersKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    TCalyraManagerGrid *numbers = CalyraManagerGridNumbers;
    const bool digit = Key >= '0' && Key <= '9';
    // Numbers run to "e": E starts editing like the other digits.
    const bool letter = Key >= 'A' && Key <= 'E';
    // The numeric keypad's digit keys, 0x60..0x69.
    const bool keypad = Key >= 0x60 && Key <= 0x69;
    // These keys switch editing on and pass through unchanged, so the grid opens its editor with
    // the typed character.
    if (Key == VK_BACK || digit || letter || keypad) {
        if (!IsNumberEditing())
            SetNumberEditing(true);
        return;
    }
    // F2, or Enter while not editing, moves the focus to the selection's top-left cell and opens
    // the editor there. The key is consumed.
    if (Key == KeyF2 || (Key == VK_RETURN && !IsNumberEditing())) {
        const TGridRect sel = numbers->GetSelection();
        if (numbers->DoesRectFitGrid(sel))
            numbers->SetSelectedCell(sel.Left, sel.Top);
        SetNumberEditing(true);
        numbers->SetEditorMode(true);
        Key = 0;
        return;
    }
    // Enter while editing, or Escape, ends editing and is consumed.
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
        SetNumberEditing(false);
        Key = 0;
    }
}

void TFrameEditPOIs::CalyraManagerGridNumbersKeyPress(TObject *, char16_t &Key)
{
    // Control characters such as backspace pass, as do digits and lower-case a..e.
    if (Key < 32 || (Key >= u'0' && Key <= u'9') || (Key >= u'a' && Key <= u'e'))
        return;
    // A number's letter shows as the number is stored.
    if (Key >= u'A' && Key <= u'E') {
        Key = char16_t(Key - u'A' + u'a');
        return;
    }
    // Any other character is refused alone, with the error beep where it
    // was typed into the editor; what was typed before it stays.
    if (CalyraManagerGridNumbers->GetEditorMode())
        MessageBeep(MB_ICONHAND);
    // Clearing the key drops the character.
    Key = 0;
}

void TFrameEditPOIs::CalyraManagerGridNumbersEditChange(TObject *, const WideString &Before, WideString &Text,
                                                        int &Caret)
{
    // A paste, or a character beyond the eight a number holds: what a number
    // cannot hold goes, with the error beep; the rest shows as stored.
    const WideString kept = KeptButtonNumberText(Before, Text, Caret);
    if (kept != Text)
        MessageBeep(MB_ICONHAND);
    // What is kept is shown in lower case, as typed letters are.
    Text = kept.LowerCase();
}

void TFrameEditPOIs::CalyraManagerGridNumbersGetEditText(TObject *, int, int, WideString &Value)
{
    // The editor opens on the cell's text passed through packing and unpacking, the form a stored
    // number takes.
    Value = UnpackButtonNumber(PackButtonNumber(Value.ToAnsi())).ToWide();
}

void TFrameEditPOIs::CalyraManagerGridNumbersSetEditText(TObject *, int ACol, int ARow, const WideString &Value)
{
    // Only the number column's data rows store anything.
    if (ACol != 1 || ARow < 1 || ARow > LastRow)
        return;
    const AnsiString text = Value.ToAnsi();
    // A storable number goes to slot ARow-1, and every tracks cell of that row is redrawn.
    // Otherwise the cell goes back to the stored number, or to empty without a synchronizer.
    if (IsStoredButtonNumber(text)) {
        if (ProjectSynchronizer)
            ProjectSynchronizer->SetButtonNumber(ARow - 1, text);
        for (int c = 0; c < CalyraManagerGridTracks->GetColCount(); ++c)
            CalyraManagerGridTracks->RedrawCell(c, ARow);
    } else {
        const AnsiString stored = ProjectSynchronizer ? ProjectSynchronizer->GetButtonNumber(ARow - 1) : AnsiString();
        CalyraManagerGridNumbers->SetCells(1, ARow, UnpackButtonNumber(PackButtonNumber(stored)).ToWide());
    }
}

void TFrameEditPOIs::CalyraManagerGridTracksKeyDown(TObject *, uint16_t &, TShiftState)
{
    // Keys of the tracks grid act through its menu's shortcuts.
}
