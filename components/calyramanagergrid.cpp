/*
 * A string grid whose first row holds column titles and whose fixed cells are headers. It builds
 * and trims its own columns and rows, and always keeps at least one non-fixed column and row.
 * Besides the base selection it keeps a separate highlight rectangle, which only changes colours.
 * DrawCell paints every cell itself and asks the owner's events for colours, icon width, text,
 * flags, corner marks and a second line. Each accepted cell change is posted to the window and
 * comes back through Dispatch as OnSelectionChanged.
 */
#include "calyramanagergrid.h"

#include "platform/win/drawtext.h"
#include "platform/win/input.h"
#include "platform/win/pathcompact.h"

namespace {

// COLORREF literals are in Windows byte order, with blue in the high byte, so they do not read as
// RGB hex codes.
constexpr COLORREF kFixedBack = 0x5656D0;
constexpr COLORREF kDark = 0x3636B8;  // corner text, cell frame, cross-out
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kSilver = 0xC0C0C0;
constexpr COLORREF kPurple = 0x800080;
constexpr COLORREF kEditBack = 0xA9E100;
constexpr COLORREF kEditText = 0x876500;
constexpr COLORREF kSelBack = 0x6C6CEF;
constexpr COLORREF kSelText = 0xFFF8F8;
constexpr COLORREF kNavy = 0x800000;
// This one is a TColor because it is the default handed by reference to OnGetCellColor and only
// converted with ColorToRGB afterwards.
constexpr TColor kCellBack = 0xF0FFFF;
constexpr COLORREF kBlack = 0x000000;

// Bounds are inclusive. The "none" rectangle (-1, -1, -1, -1) contains only cell (-1, -1), which
// no grid cell is, so nothing is inside it.
bool InRect(const TGridRect &r, int c, int row) { return r.Left <= c && c <= r.Right && r.Top <= row && row <= r.Bottom; }

}  // namespace

TCalyraManagerGrid::TCalyraManagerGrid(TComponent *Owner) : TTntStringGrid(Owner)
{
    DoubleBuffered = true;
    SetColor(clCream);
    SetBorderStyle(bsGridNone);
}

TCalyraManagerGrid::~TCalyraManagerGrid() = default;

void TCalyraManagerGrid::SetImageList(TImageList *Value)
{
    if (Value == m_imageList)
        return;
    m_imageList = Value;
    Invalidate();
}

void TCalyraManagerGrid::SetAlignment(TAlignment Value)
{
    if (Value == m_alignment)
        return;
    m_alignment = Value;
    Invalidate();
}

void TCalyraManagerGrid::SetTwoLinesPerCell(bool Value)
{
    // There is no equality check, so every call repaints.
    m_twoLinesPerCell = Value;
    Invalidate();
}

bool TCalyraManagerGrid::SelectCell(int ACol, int ARow)
{
    // Only moves the base grid accepts post the notification; a refused cell returns false and
    // stays silent.
    if (!TTntStringGrid::SelectCell(ACol, ARow))
        return false;
    // Posting rather than calling means OnSelectionChanged runs later from the message loop, in
    // Dispatch, after this call and its caller have returned.
    PostMessage(GetHandle(), WM_GRID_SELECTION_CHANGED, WPARAM(ACol), LPARAM(ARow));
    return true;
}

void TCalyraManagerGrid::ColWidthsChanged()
{
    TTntStringGrid::ColWidthsChanged();
    if (OnColWidthsChanged)
        OnColWidthsChanged(this);
}

void TCalyraManagerGrid::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_PRINTCLIENT: {
        // The result is 0 on every path, including those that draw nothing.
        Message.Result = 0;
        if ((Message.LParam & PRF_CHECKVISIBLE) && !GetVisible())
            return;
        if (!(Message.LParam & PRF_CLIENT))
            return;
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        // The background is filled white only when the caller asks for erasing, before the cells
        // are painted over it.
        if (Message.LParam & PRF_ERASEBKGND)
            FillSolidRect(dc, GetClientRect(), kWhite);
        if (dc)
            PaintWindow(dc);
        return;
    }
    case WM_GRID_SELECTION_CHANGED:
        if (OnSelectionChanged)
            OnSelectionChanged(this);
        return;
    default:
        TTntStringGrid::Dispatch(Message);
    }
}

// ---- ranges, selection, highlight ----

bool TCalyraManagerGrid::IsCellInGrid(int ACol, int ARow) const
{
    // Fixed header cells are never "in grid".
    return ACol >= GetFixedCols() && ACol < GetColCount() && ARow >= GetFixedRows() && ARow < GetRowCount();
}

bool TCalyraManagerGrid::DoesRectFitGrid(const TGridRect &R) const
{
    return R.Left >= GetFixedCols() && R.Right < GetColCount() && R.Top >= GetFixedRows() && R.Bottom < GetRowCount();
}

void TCalyraManagerGrid::SelectAll()
{
    SetSelection(GridRect(GetFixedCols(), GetFixedRows(), GetColCount() - 1, GetRowCount() - 1));
}

// The (-1, -1, -1, -1) rectangle means no selection: IsCellSelected and GetSelectedCell then
// report nothing.
void TCalyraManagerGrid::SelectNone() { SetSelection(GridRect(-1, -1, -1, -1)); }

void TCalyraManagerGrid::ChangeSelection(int Left, int Top, int Right, int Bottom)
{
    SetSelection(GridRect(Left, Top, Right, Bottom));
}

bool TCalyraManagerGrid::IsCellSelected(int ACol, int ARow) const { return InRect(GetSelection(), ACol, ARow); }

void TCalyraManagerGrid::SetSelectedCell(int ACol, int ARow) { SetSelection(GridRect(ACol, ARow, ACol, ARow)); }

bool TCalyraManagerGrid::GetSelectedCell(int &ACol, int &ARow) const
{
    const TGridRect s = GetSelection();
    // Only a one-cell selection inside the data area succeeds; for example (2, 3, 2, 3) gives ACol
    // 2 and ARow 3. A range leaves the outputs untouched.
    if (s.Left != s.Right || s.Top != s.Bottom || !IsCellInGrid(s.Left, s.Top))
        return false;
    ACol = s.Left;
    ARow = s.Top;
    return true;
}

void TCalyraManagerGrid::HighlightAll()
{
    // The highlight is independent of the selection and only affects DrawCell's colours.
    m_highlight = GridRect(GetFixedCols(), GetFixedRows(), GetColCount() - 1, GetRowCount() - 1);
    Invalidate();
}

void TCalyraManagerGrid::HighlightNone()
{
    m_highlight = GridRect(-1, -1, -1, -1);
    Invalidate();
}

void TCalyraManagerGrid::ChangeHighlight(int Left, int Top, int Right, int Bottom)
{
    m_highlight = GridRect(Left, Top, Right, Bottom);
    Invalidate();
}

bool TCalyraManagerGrid::IsCellHighlighted(int ACol, int ARow) const { return InRect(m_highlight, ACol, ARow); }

// ---- columns and rows ----

void TCalyraManagerGrid::CleanUp()
{
    const int fixed = GetFixedCols();
    // Columns go right to left. DeleteColumn never removes the last data column but empties it, so
    // one untitled column remains.
    for (int c = GetColCount() - 1; c >= fixed; --c)
        DeleteColumn(c);
    SetCells(GetFixedCols(), 0, WideString());
}

int TCalyraManagerGrid::AddColumn(const WideString &Title)
{
    int col;
    if (GetCells(GetFixedCols(), 0).IsEmpty()) {
        col = 0;  // the grid's empty placeholder column
    } else if (ColumnExists(Title)) {
        return FindColumn(Title);
    } else {
        SetColCount(GetColCount() + 1);
        col = GetColCount() - 1;
    }
    // Whichever column is used, its data cells are emptied before the title goes into row 0.
    for (int r = GetRowCount() - 1; r >= GetFixedRows(); --r)
        SetCells(col, r, WideString());
    SetCells(col, 0, Title);
    return col;
}

void TCalyraManagerGrid::CleanUpColumn(int ACol)
{
    if (ACol < GetFixedCols() || ACol >= GetColCount())
        return;
    for (int r = GetRowCount() - 1; r >= GetFixedRows(); --r)
        SetCells(ACol, r, WideString());
}

void TCalyraManagerGrid::DeleteColumn(int ACol)
{
    if (ACol < GetFixedCols() || ACol >= GetColCount())
        return;
    // The doomed column is moved to the far end so that shrinking the count drops it. Example with
    // columns 1..4, deleting 2: it moves to 4, old 3 and 4 shift to 2 and 3, and the count falls
    // by one.
    if (ACol < GetColCount() - 1)
        MoveColumn(ACol, GetColCount() - 1);
    // The last data column is never removed; its cells and title are cleared instead.
    if (GetColCount() - GetFixedCols() > 1) {
        SetColCount(GetColCount() - 1);
    } else {
        CleanUpColumn(GetFixedCols());
        SetCells(GetFixedCols(), 0, WideString());
    }
}

int TCalyraManagerGrid::FindColumn(const WideString &Title) const
{
    // The search covers fixed columns too and runs right to left, so with duplicate titles the
    // rightmost wins. It returns -1 when none matches.
    for (int c = GetColCount() - 1; c >= 0; --c)
        if (GetCells(c, 0) == Title)
            return c;
    return -1;
}

int TCalyraManagerGrid::AddRow()
{
    SetRowCount(GetRowCount() + 1);
    // The new bottom row's data cells are set empty explicitly.
    CleanUpRow(GetRowCount() - 1);
    return GetRowCount() - 1;
}

void TCalyraManagerGrid::CleanUpRow(int ARow)
{
    if (ARow < GetFixedRows() || ARow >= GetRowCount())
        return;
    for (int c = GetColCount() - 1; c >= GetFixedCols(); --c)
        SetCells(c, ARow, WideString());
}

void TCalyraManagerGrid::DeleteRow(int ARow)
{
    if (ARow < GetFixedRows() || ARow >= GetRowCount())
        return;
    // The same move-to-end-then-shrink scheme as DeleteColumn; the last data row is kept but
    // emptied.
    if (ARow < GetRowCount() - 1)
        MoveRow(ARow, GetRowCount() - 1);
    if (GetRowCount() - GetFixedRows() > 1)
        SetRowCount(GetRowCount() - 1);
    else
        CleanUpRow(GetFixedRows());
}

bool TCalyraManagerGrid::IsRowEmpty(int ARow) const
{
    // Rows outside the data area count as empty.
    if (ARow < GetFixedRows() || ARow >= GetRowCount())
        return true;
    // Fixed columns are checked too, so text in a row header makes the row non-empty.
    for (int c = 0; c < GetColCount(); ++c)
        if (!GetCells(c, ARow).IsEmpty())
            return false;
    return true;
}

void TCalyraManagerGrid::RedrawCell(int ACol, int ARow) { InvalidateCell(ACol, ARow); }

// ---- painting ----

void TCalyraManagerGrid::DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState)
{
    if (ACol < 0 || ACol >= GetColCount() || ARow < 0 || ARow >= GetRowCount())
        return;
    TCanvas *canvas = GetCanvas();
    HDC dc = canvas->GetHandle();
    const bool focused = Focused();
    const bool fixed = AState.Contains(gdFixed);
    const bool selected = AState.Contains(gdSelected);
    const bool highlighted = IsCellHighlighted(ACol, ARow);
    const bool fixedCol = ACol < GetFixedCols();

    // 1. Colours.
    COLORREF back;
    COLORREF text;
    // Fixed state wins, then selection, then highlight. For example, a focused cell that is both
    // selected and highlighted gets purple, while a highlighted but unselected one gets navy. An
    // unfocused grid shows any selection in silver.
    if (fixed) {
        if (fixedCol && ARow == 0) {
            back = kWhite;
            text = kDark;
        } else {
            back = kFixedBack;
            text = kWhite;
        }
    } else if (selected) {
        if (!focused) {
            back = kSilver;
            text = kBlack;
        } else if (highlighted) {
            back = kPurple;
            text = kBlack;
        } else if (GetOptions() & goEditing) {
            back = kEditBack;
            text = kEditText;
        } else {
            back = kSelBack;
            text = kSelText;
        }
    } else if (highlighted) {
        back = kNavy;
        text = kWhite;
    } else {
        TColor c = kCellBack;
        // Only plain cells ask the owner, who may replace the kCellBack default.
        if (OnGetCellColor)
            OnGetCellColor(this, ACol, ARow, GetCells(ACol, ARow), c);
        back = ColorToRGB(c);
        text = kBlack;
    }
    canvas->Brush()->Color = TColor(back);
    canvas->Font()->SetColor(TColor(text));
    canvas->FillRect(ARect);

    // 2. Icon strip, fixed cells included.
    int iconWidth = 0;
    // The width stays 0 unless the owner sets it; the text then starts iconWidth + 2 pixels from
    // the left edge.
    if (OnGetUserIconWidth)
        OnGetUserIconWidth(this, iconWidth);
    if (iconWidth != 0 && OnUserDrawIcon)
        OnUserDrawIcon(this, canvas, Rect(ARect.Left, ARect.Top, ARect.Left + iconWidth, ARect.Bottom), ACol, ARow);

    // 3. The owner's text and marks.
    WideString value = GetCells(ACol, ARow);
    bool missing = false, minimize = false, crossout = false;
    // The owner may replace the shown text and set the flags; it is given the cell's full width.
    if (OnGetCellText)
        OnGetCellText(this, ACol, ARow, ARect.Right - ARect.Left, value, missing, minimize, crossout);

    const TFont *gridFont = GetFont();
    TLogFont lf;
    lf.FaceName = gridFont->GetName();
    const TRect textRect{ARect.Left + iconWidth + 2, ARect.Top + 2, ARect.Right - 2, ARect.Bottom - 2};
    const unsigned align = m_alignment == taRightJustify ? DT_RIGHT : m_alignment == taCenter ? DT_CENTER : DT_LEFT;

    // The canvas font measures shortened paths.
    TLogFont measureFont;
    measureFont.Height = canvas->Font()->GetHeight();
    measureFont.FaceName = canvas->Font()->GetName();
    measureFont.Weight = (canvas->Font()->GetStyle() & fsBold) ? 700 : 400;
    auto shorten = [&](WideString &v) {
        // When the path cannot be compacted into width - 4, only its file name is shown.
        if (!PathCompactPath(v, ARect.Width() - 4, [&](const WideString &s) { return TextWidthOf(measureFont, s); }))
            v = ExtractPathFileName(v);
    };

    if (fixed) {
        // A missing header is struck out and greyed.
        lf.StrikeOut = missing;
        const COLORREF color = missing ? kSilver : text;
        if (fixedCol) {
            // Row numbers read upwards.
            lf.Height = gridFont->GetHeight() + 2;
            // Escapement is in tenths of a degree: 900 turns the text 90 degrees. It is centred on
            // the left edge at the cell's vertical middle.
            lf.Escapement = 900;
            lf.Weight = 400;
            TextOutAligned(dc, textRect.Left, (textRect.Top + textRect.Bottom) / 2, value, TA_CENTER | TA_TOP, lf,
                           color, textRect);
        } else {
            lf.Height = gridFont->GetHeight() - 1;
            lf.Weight = 700;
            DrawTextLine(dc, value, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, lf, color);
        }
    } else {
        // First line.
        WideString shown = value;
        if (minimize && !shown.IsEmpty())
            shorten(shown);
        lf.Height = gridFont->GetHeight();
        lf.Weight = 400;
        lf.StrikeOut = missing;
        // Lines are placed by the default row height, not this row's height. With a default of 36
        // and two lines, the first fills Top+2 .. Top+16 and the second Top+20 .. Top+34.
        const int lineBottom = m_twoLinesPerCell ? ARect.Top + GetDefaultRowHeight() / 2 - 2
                                                 : ARect.Top + GetDefaultRowHeight() - 2;
        COLORREF color = text;
        if (missing)
            color = (selected && !focused) ? kWhite : kSilver;
        DrawTextLine(dc, shown, Rect(textRect.Left, textRect.Top, textRect.Right, lineBottom),
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align, lf, color);

        // Corner mark.
        TColor corner = clNoCorner;
        if (OnGetCornerColor)
            OnGetCornerColor(this, ACol, ARow, shown, corner);
        // clNoCorner, the untouched default, means no mark.
        if (corner != clNoCorner) {
            const TColor penBefore = canvas->Pen()->Color;
            const TColor brushBefore = canvas->Brush()->Color;
            canvas->Pen()->Color = corner;
            canvas->Brush()->Color = corner;
            // A filled 8-pixel triangle in the top-right corner with a black diagonal edge; pen
            // and brush colours are restored afterwards.
            canvas->Polygon({Point(ARect.Right - 9, ARect.Top), Point(ARect.Right - 1, ARect.Top),
                             Point(ARect.Right - 1, ARect.Top + 8)});
            canvas->Pen()->Color = clBlack;
            canvas->MoveTo(ARect.Right - 9, ARect.Top);
            canvas->LineTo(ARect.Right, ARect.Top + 9);
            canvas->Pen()->Color = penBefore;
            canvas->Brush()->Color = brushBefore;
        }

        // Second line.
        if (m_twoLinesPerCell && OnGetCellAdditionalText) {
            WideString second;
            // The strike-out flag of the second line is ignored.
            bool secondMissing = false, secondMinimize = false, unused = false;
            OnGetCellAdditionalText(this, ACol, ARow, ARect.Right - ARect.Left, second, secondMissing, secondMinimize,
                                    unused);
            if (!second.IsEmpty()) {
                if (secondMinimize)
                    shorten(second);
                TLogFont lf2 = lf;
                // The second line uses a font one pixel taller; its colour ignores the cell's
                // state apart from the unfocused selection.
                lf2.Height = gridFont->GetHeight() + 1;
                lf2.StrikeOut = secondMissing;
                DrawTextLine(dc, second,
                             Rect(textRect.Left, ARect.Top + GetDefaultRowHeight() / 2 + 2, textRect.Right,
                                  ARect.Top + GetDefaultRowHeight() - 2),
                             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align, lf2,
                             (selected && !focused) ? kWhite : kSilver);
            }
        }
    }

    // Frame of every cell.
    FrameSolidRect(dc, ARect, kDark);

    // Header pictures over the header text.
    if (fixed && m_imageList && ACol >= GetFixedCols() && ACol < m_imageList->Count()) {
        TBitmap picture;
        if (m_imageList->GetBitmap(ACol - GetFixedCols(), &picture)) {
            // The picture is centred vertically, and the same inset is used from the left edge.
            const int d = (ARect.Height() - picture.GetHeight()) / 2;
            canvas->Draw(ARect.Left + d, ARect.Top + d, &picture);
        }
    }

    // Cross-out.
    if (crossout) {
        canvas->Pen()->Color = TColor(kDark);
        canvas->MoveTo(ARect.Left + 1, ARect.Top + 1);
        canvas->LineTo(ARect.Right - 2, ARect.Bottom - 2);
        canvas->MoveTo(ARect.Left + 1, ARect.Bottom - 2);
        canvas->LineTo(ARect.Right - 2, ARect.Top + 1);
    }
}
