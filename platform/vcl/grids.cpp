// Grids over a plain widget: the cells are painted by the grid itself from
// its layout; two Qt scroll bars, the corner between them and a line edit are
// its only child widgets.
#include "grids.h"

#include "controls_qt.h"
#include "platform/win/drawtext.h"
#include "platform/win/gdi_qt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

namespace {

// Grid line colours in $BBGGRR: a light grey between scrolled cells and a darker grey around fixed
// ones.
constexpr COLORREF kLineColor = 0xC0C0C0;
constexpr COLORREF kFixedLineColor = 0x808080;
// Pixels the mouse must move along either axis before a pending drag starts.
constexpr int kDragThreshold = 5;
// Windows virtual-key code of F2, which KeyDown uses to open the editor.
constexpr uint16_t VK_F2 = 0x71;

// The one drag in progress in the process.
struct GridDrag {
    // The grid that began the drag. pending means it is waiting for the threshold and active means
    // it has started; target, accepted, tx and ty hold the last DragOver result, in the target's
    // client coordinates, for the drop.
    TCustomGrid *source = nullptr;
    bool pending = false;
    bool active = false;
    int startX = 0, startY = 0, threshold = kDragThreshold;
    TObject *object = nullptr;
    TCustomGrid *target = nullptr;
    bool accepted = false;
    int tx = 0, ty = 0;
};
GridDrag s_drag;
// Every live grid, added by the constructor and removed by the destructor; used to find drop
// targets and to check that a stored target still exists before calling it.
std::set<TCustomGrid *> s_grids;

}  // namespace

// Keys of the in-place editor reach the grid first.
class GridEditorFilter : public QObject {
public:
    explicit GridEditorFilter(std::function<bool(QKeyEvent *)> onKey) : m_onKey(std::move(onKey)) {}

protected:
    // Returning true swallows the key press, so the line edit never sees it; other events take the
    // normal path.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && m_onKey(static_cast<QKeyEvent *>(e)))
            return true;
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool(QKeyEvent *)> m_onKey;
};

struct TCustomGrid::Impl {
    QScrollBar *hbar = nullptr;
    QScrollBar *vbar = nullptr;
    // Fills the corner between the two bars, where no cell belongs.
    QWidget *corner = nullptr;
    QLineEdit *editor = nullptr;
    // The in-place editor's text after the last change it was given.
    QString editorShown;
    GridEditorFilter *filter = nullptr;
    // Set while UpdateScrollBars adjusts the bars, so the valueChanged signals this causes do not
    // feed back through ScrollBarMoved.
    bool updatingBars = false;
    // Client position of the last mouse press, used by BeginDrag as the drag's start point.
    int lastX = 0, lastY = 0;
};

TCustomGrid::TCustomGrid(TComponent *Owner) : TCustomControl(Owner), m_impl(std::make_unique<Impl>())
{
    m_color = clWindow;
    SetTabStop(true);
    QWidget *w = Widget();
    m_impl->hbar = new QScrollBar(Qt::Horizontal, w);
    m_impl->vbar = new QScrollBar(Qt::Vertical, w);
    // Both bars start hidden; UpdateScrollBars shows one only when the content overflows and the
    // ScrollBars style allows it.
    m_impl->hbar->hide();
    m_impl->vbar->hide();
    m_impl->corner = new QWidget(w);
    m_impl->corner->setAutoFillBackground(true);
    m_impl->corner->setBackgroundRole(QPalette::Window);
    m_impl->corner->hide();
    // The bars never take focus, so keys keep going to the grid.
    m_impl->hbar->setFocusPolicy(Qt::NoFocus);
    m_impl->vbar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_impl->hbar, &QScrollBar::valueChanged, w, [this](int) { ScrollBarMoved(); });
    QObject::connect(m_impl->vbar, &QScrollBar::valueChanged, w, [this](int) { ScrollBarMoved(); });
    m_impl->editor = new QLineEdit(w);
    m_impl->editor->hide();
    m_impl->editor->setFrame(false);
    // Keys reach EditorKey as virtual-key codes with the modifiers as a shift state; a key it
    // handles never reaches the line edit.
    m_impl->filter = new GridEditorFilter([this](QKeyEvent *e) {
        TShiftState shift;
        if (e->modifiers() & Qt::ShiftModifier)
            shift << ssShift;
        if (e->modifiers() & Qt::ControlModifier)
            shift << ssCtrl;
        if (e->modifiers() & Qt::AltModifier)
            shift << ssAlt;
        if (EditorKey(VirtualKeyOf(e->key(), e->modifiers()), shift))
            return true;
        // Typed characters pass the grid's key-press handler, as the
        // grid's own keys do: it may drop or replace them.
        const QString text = e->text();
        if (text.size() != 1 || text[0].unicode() < 0x20 || !OnKeyPress)
            return false;
        char16_t key = text[0].unicode();
        OnKeyPress(this, key);
        // Left unchanged by OnKeyPress, the character goes on to the line edit; cleared to 0 it is
        // swallowed; replaced, the new character is inserted here and EditorTextChanged is run
        // directly.
        if (key == text[0].unicode())
            return false;
        if (key)
            m_impl->editor->insert(QString(QChar(key)));
        if (key)
            EditorTextChanged();
        return true;
    });
    // Parented to the editor, so the filter is deleted with it.
    m_impl->filter->setParent(m_impl->editor);
    m_impl->editor->installEventFilter(m_impl->filter);
    QObject::connect(m_impl->editor, &QLineEdit::textEdited, w, [this](const QString &) { EditorTextChanged(); });
    s_grids.insert(this);
    // Default bounds; UpdateScrollBars then sizes the layout's client area from them.
    SetBounds(0, 0, 320, 120);
    UpdateScrollBars();
}

TCustomGrid::~TCustomGrid()
{
    // A drag that names this grid is dropped entirely, so later mouse moves in other grids never
    // call through a deleted pointer.
    if (s_drag.source == this || s_drag.target == this)
        s_drag = GridDrag{};
    s_grids.erase(this);
}

// ---- sizes ----

void TCustomGrid::SetColCount(int n)
{
    const int oldCols = GetColCount(), oldRows = GetRowCount();
    // The layout counts values below 1 as 1, so the clamped value is compared; an unchanged count
    // skips SizeChanged and the repaint.
    if (std::max(1, n) == oldCols)
        return;
    m_layout.SetColCount(n);
    // SizeChanged gets the old counts while the layout already holds the new ones; TStringGrid
    // resizes its text storage here.
    SizeChanged(oldCols, oldRows);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetRowCount(int n)
{
    const int oldCols = GetColCount(), oldRows = GetRowCount();
    if (std::max(1, n) == oldRows)
        return;
    m_layout.SetRowCount(n);
    SizeChanged(oldCols, oldRows);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetFixedCols(int n)
{
    m_layout.SetFixedCols(n);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetFixedRows(int n)
{
    m_layout.SetFixedRows(n);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int w)
{
    m_layout.SetDefaultColWidth(w);
    ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int h)
{
    m_layout.SetDefaultRowHeight(h);
    RowHeightsChanged();
}

void TCustomGrid::SetColWidths(int ACol, int w)
{
    // Compares with the value SetColWidth would store, so an unchanged width causes no repaint.
    if (ACol < 0 || ACol >= GetColCount() || m_layout.ColWidth(ACol) == std::max(0, w))
        return;
    m_layout.SetColWidth(ACol, w);
    ColWidthsChanged();
}

void TCustomGrid::SetRowHeights(int ARow, int h)
{
    if (ARow < 0 || ARow >= GetRowCount() || m_layout.RowHeight(ARow) == std::max(0, h))
        return;
    m_layout.SetRowHeight(ARow, h);
    RowHeightsChanged();
}

void TCustomGrid::SetGridLineWidth(int w)
{
    m_layout.SetGridLineWidth(w);
    UpdateScrollBars();
    Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions o)
{
    m_options = o;
    // Turning goEditing off commits and closes an open editor.
    if (!(o & goEditing))
        HideEditor(true);
    Invalidate();
}

void TCustomGrid::SetBorderStyle(TGridBorderStyle s)
{
    m_borderStyle = s;
    Invalidate();
}

void TCustomGrid::SetFixedColor(TColor c)
{
    if (c == m_fixedColor)
        return;
    m_fixedColor = c;
    Invalidate();
}

// A width change shifts the scrollable range and the position of each cell, so the bars, the
// editor's place and the whole picture follow.
void TCustomGrid::ColWidthsChanged()
{
    UpdateScrollBars();
    PlaceEditor();
    Invalidate();
}

void TCustomGrid::RowHeightsChanged()
{
    UpdateScrollBars();
    PlaceEditor();
    Invalidate();
}

// Hook for derived grids; the base grid keeps no cell data.
void TCustomGrid::SizeChanged(int, int) {}

// ---- selection and scrolling ----

void TCustomGrid::SetCol(int c)
{
    // Keeps the current row, or takes the first scrolled row when there is no current cell;
    // FocusCell lets OnSelectCell veto the move.
    if (c >= 0 && c < GetColCount())
        FocusCell(c, GetRow() >= 0 ? GetRow() : GetFixedRows(), false);
}

void TCustomGrid::SetRow(int r)
{
    if (r >= 0 && r < GetRowCount())
        FocusCell(GetCol() >= 0 ? GetCol() : GetFixedCols(), r, false);
}

void TCustomGrid::SetSelection(const TGridRect &r)
{
    HideEditor(true);
    m_layout.SetSelection(r);
    Invalidate();
}

// OnSelectCell may set the flag to false to refuse the move.
bool TCustomGrid::SelectCell(int ACol, int ARow)
{
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(this, ACol, ARow, can);
    return can;
}

bool TCustomGrid::FocusCell(int ACol, int ARow, bool Extend)
{
    // Returns false for cells outside the grid and for cells OnSelectCell refuses, leaving
    // everything unchanged.
    if (ACol < 0 || ACol >= GetColCount() || ARow < 0 || ARow >= GetRowCount())
        return false;
    if (!SelectCell(ACol, ARow))
        return false;
    const TGridCoord before = m_layout.Current();
    // Only a move to another cell closes the editor, committing its text; focusing the same cell
    // again leaves it open.
    if (m_editorMode && (before.X != ACol || before.Y != ARow))
        HideEditor(true);
    // Extend counts only with goRangeSelect; otherwise the anchor follows the current cell.
    m_layout.MoveCurrent(ACol, ARow, Extend && (m_options & goRangeSelect));
    // Scrolls the new cell into view; AfterTopLeftChange reacts only if the view actually moved.
    AfterTopLeftChange(m_layout.ScrollInView(ACol, ARow));
    Invalidate();
    // With goAlwaysShowEditor the editor reopens on every cell reached.
    if ((m_options & goAlwaysShowEditor) && (m_options & goEditing))
        ShowEditor();
    return true;
}

void TCustomGrid::SetTopRow(int r) { AfterTopLeftChange(m_layout.SetTopLeft(m_layout.LeftCol(), r)); }
void TCustomGrid::SetLeftCol(int c) { AfterTopLeftChange(m_layout.SetTopLeft(c, m_layout.TopRow())); }

// Shared follow-up for every scroll. It does nothing when SetTopLeft or ScrollInView reported no
// movement, so OnTopLeftChanged fires only on real moves.
void TCustomGrid::AfterTopLeftChange(bool moved)
{
    if (!moved)
        return;
    UpdateScrollBars();
    PlaceEditor();
    Invalidate();
    TopLeftChanged();
}

void TCustomGrid::TopLeftChanged()
{
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TCustomGrid::MouseToCell(int X, int Y, int &ACol, int &ARow) const
{
    const TGridCoord c = m_layout.MouseToCell(X, Y);
    ACol = c.X;
    ARow = c.Y;
}

// Cells off view give an empty rectangle and are skipped.
void TCustomGrid::InvalidateCell(int ACol, int ARow)
{
    const TRect r = CellRect(ACol, ARow);
    if (!r.IsEmpty())
        InvalidateRect(r);
}

void TCustomGrid::SetScrollBars(TScrollStyle s)
{
    if (s == m_scrollBars)
        return;
    m_scrollBars = s;
    UpdateScrollBars();
    Invalidate();
}

int TCustomGrid::HeightForRows(int Rows) const
{
    const int lw = GetGridLineWidth();
    const bool bar = m_scrollBars == ssHorizontal || m_scrollBars == ssBoth;
    // Pixel height that shows the fixed rows plus Rows rows of the default height, without the
    // last grid line, plus a horizontal bar when the style allows one. One fixed row of 24, lines
    // of 1 and Rows = 3 give 25 + 75 - 1 = 99.
    return m_layout.FixedHeight() + Rows * (GetDefaultRowHeight() + lw) - lw +
           (bar ? m_impl->hbar->sizeHint().height() : 0);
}

int TCustomGrid::WidthForCols(int Cols) const
{
    const int lw = GetGridLineWidth();
    const bool bar = m_scrollBars == ssVertical || m_scrollBars == ssBoth;
    return m_layout.FixedWidth() + Cols * (GetDefaultColWidth() + lw) - lw +
           (bar ? m_impl->vbar->sizeHint().width() : 0);
}

void TCustomGrid::UpdateScrollBars()
{
    if (m_impl->updatingBars)
        return;
    m_impl->updatingBars = true;
    QScrollBar *h = m_impl->hbar;
    QScrollBar *v = m_impl->vbar;
    const int W = GetWidth(), H = GetHeight();
    const int vw = v->sizeHint().width(), hh = h->sizeHint().height();
    // Trying sizes without the bars may clamp the view: keep it aside.
    const int keepLeft = GetLeftCol(), keepTop = GetTopRow();
    bool needV = false, needH = false;
    // Two passes, because each bar takes space from the other direction: a vertical bar narrows
    // the client, which may make the columns overflow and call for a horizontal bar, and that bar
    // shortens the client for the row check of the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        m_layout.SetClientSize(W - (needV ? vw : 0), H - (needH ? hh : 0));
        needV = m_layout.MaxTopRow() > GetFixedRows() && (m_scrollBars == ssVertical || m_scrollBars == ssBoth);
        needH = m_layout.MaxLeftCol() > GetFixedCols() && (m_scrollBars == ssHorizontal || m_scrollBars == ssBoth);
    }
    // Final client size with the chosen bars; SetTopLeft then restores the saved view, clamped to
    // the final range.
    m_layout.SetClientSize(W - (needV ? vw : 0), H - (needH ? hh : 0));
    m_layout.SetTopLeft(keepLeft, keepTop);
    v->setVisible(needV);
    h->setVisible(needH);
    if (needV) {
        v->setGeometry(W - vw, 0, vw, H - (needH ? hh : 0));
        // Bar values are row indexes: the range runs from the first scrolled row to MaxTopRow, and
        // a page is the number of rows wholly on view.
        v->setRange(GetFixedRows(), m_layout.MaxTopRow());
        v->setPageStep(std::max(1, VisibleRowCount()));
        v->setValue(GetTopRow());
    }
    m_impl->corner->setVisible(needV && needH);
    if (needV && needH)
        m_impl->corner->setGeometry(W - vw, H - hh, vw, hh);
    if (needH) {
        h->setGeometry(0, H - hh, W - (needV ? vw : 0), hh);
        h->setRange(GetFixedCols(), m_layout.MaxLeftCol());
        h->setPageStep(std::max(1, VisibleColCount()));
        h->setValue(GetLeftCol());
    }
    m_impl->updatingBars = false;
}

void TCustomGrid::ScrollBarMoved()
{
    if (m_impl->updatingBars)
        return;
    // A hidden bar's value is ignored, and that direction keeps its current position.
    const int left = m_impl->hbar->isVisible() ? m_impl->hbar->value() : GetLeftCol();
    const int top = m_impl->vbar->isVisible() ? m_impl->vbar->value() : GetTopRow();
    AfterTopLeftChange(m_layout.SetTopLeft(left, top));
}

void TCustomGrid::BoundsChanged(bool moved, bool resized)
{
    TCustomControl::BoundsChanged(moved, resized);
    if (resized) {
        UpdateScrollBars();
        PlaceEditor();
    }
}

// ---- columns and rows ----

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex)
{
    // The editor is committed and closed before the columns shift under it.
    const int n = GetColCount();
    if (FromIndex < 0 || FromIndex >= n || ToIndex < 0 || ToIndex >= n || FromIndex == ToIndex)
        return;
    HideEditor(true);
    m_layout.MoveColumn(FromIndex, ToIndex);
    ColumnMoved(FromIndex, ToIndex);
    Invalidate();
}

void TCustomGrid::MoveRow(int FromIndex, int ToIndex)
{
    const int n = GetRowCount();
    if (FromIndex < 0 || FromIndex >= n || ToIndex < 0 || ToIndex >= n || FromIndex == ToIndex)
        return;
    HideEditor(true);
    m_layout.MoveRow(FromIndex, ToIndex);
    RowMoved(FromIndex, ToIndex);
    Invalidate();
}

void TCustomGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    if (OnColumnMoved)
        OnColumnMoved(this, FromIndex, ToIndex);
}

void TCustomGrid::RowMoved(int FromIndex, int ToIndex)
{
    if (OnRowMoved)
        OnRowMoved(this, FromIndex, ToIndex);
}

void TCustomGrid::DeleteColumn(int ACol)
{
    if (ACol < 0 || ACol >= GetColCount())
        return;
    // Moves the column to the end, so ColumnMoved carries its data along, then drops the last
    // column; the count never goes below 1.
    MoveColumn(ACol, GetColCount() - 1);
    SetColCount(GetColCount() - 1);
}

void TCustomGrid::DeleteRow(int ARow)
{
    if (ARow < 0 || ARow >= GetRowCount())
        return;
    MoveRow(ARow, GetRowCount() - 1);
    SetRowCount(GetRowCount() - 1);
}

// ---- painting ----

void TCustomGrid::DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState)
{
    if (OnDrawCell)
        OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TCustomGrid::Paint()
{
    TCanvas *canvas = GetCanvas();
    HDC dc = canvas->GetHandle();
    const TRect client = Rect(0, 0, m_layout.ClientWidth(), m_layout.ClientHeight());
    // Only cells meeting the area to repaint are visited, as SpanOf finds them.
    const TRect clip = GetClipBox(dc, client);
    if (clip.IsEmpty())
        return;
    TGridSpan fixedCols, cols, fixedRows, rows;
    m_layout.SpanOf(clip, fixedCols, cols, fixedRows, rows);

    const TGridRect sel = m_layout.Selection();
    const TGridCoord cur = m_layout.Current();
    // The focus mark also shows while the in-place editor holds the focus.
    const bool focused = Focused() || (m_impl->editor->isVisible() && m_impl->editor->hasFocus());
    const int lw = m_layout.GridLineWidth();
    const TFont *font = GetFont();

    auto paintCell = [&](int c, int r) {
        const TRect rect = m_layout.CellRect(c, r);
        // CellRect gives (0, 0, 0, 0) for a cell off view, and such cells are skipped.
        if (rect.IsEmpty() && (rect.Right == 0))
            return;
        const bool fixed = c < GetFixedCols() || r < GetFixedRows();
        TGridDrawState state;
        if (fixed) {
            state.bits |= gdFixed;
        } else {
            // With goRowSelect every column of a selected row counts as selected.
            const bool inCols = (m_options & goRowSelect) ? true : (c >= sel.Left && c <= sel.Right);
            if (inCols && r >= sel.Top && r <= sel.Bottom)
                state.bits |= gdSelected;
            if (focused && c == cur.X && r == cur.Y)
                state.bits |= gdFocused;
        }
        // The font is reset for each cell, so a change one DrawCell makes does not carry into the
        // next.
        canvas->Font()->Assign(font);
        if (fixed) {
            canvas->Brush()->Color = m_fixedColor;
        } else if (state.Contains(gdSelected) &&
                   (!state.Contains(gdFocused) || (m_options & goDrawFocusSelected))) {
            // Reached for a selected cell unless it is the focused one, which keeps the window
            // colour unless goDrawFocusSelected is set.
            canvas->Brush()->Color = clHighlight;
            canvas->Font()->SetColor(clHighlightText);
        } else {
            canvas->Brush()->Color = GetColor();
        }
        // Clipped to the cell, so DrawCell and OnDrawCell cannot paint over neighbours or lines;
        // RestoreDC undoes the clip and any other DC state they changed.
        const int level = SaveDC(dc);
        IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
        DrawCell(c, r, rect, state);
        RestoreDC(dc, level);
        if (lw > 0) {
            const bool fixedLine = fixed;
            const COLORREF color = fixedLine ? kFixedLineColor : kLineColor;
            const bool vert = (m_options & (fixedLine ? goFixedVertLine : goVertLine)) != 0;
            const bool horz = (m_options & (fixedLine ? goFixedHorzLine : goHorzLine)) != 0;
            // Lines are drawn after the cell, outside its rectangle; the right line runs down to
            // rect.Bottom + lw, so it also fills the corner where lines cross. Fixed cells use the
            // fixed line options and colour.
            if (vert)
                FillSolidRect(dc, Rect(rect.Right, rect.Top, rect.Right + lw, rect.Bottom + lw), color);
            if (horz)
                FillSolidRect(dc, Rect(rect.Left, rect.Bottom, rect.Right + lw, rect.Bottom + lw), color);
        }
    };
    auto paintRows = [&](const TGridSpan &rs) {
        if (rs.Empty())
            return;
        for (int r = rs.First; r <= rs.Last; ++r) {
            if (!fixedCols.Empty())
                for (int c = fixedCols.First; c <= fixedCols.Last; ++c)
                    paintCell(c, r);
            if (!cols.Empty())
                for (int c = cols.First; c <= cols.Last; ++c)
                    paintCell(c, r);
        }
    };
    // Fixed rows first, then scrolled rows; in each row the fixed columns come before the scrolled
    // ones.
    paintRows(fixedRows);
    paintRows(rows);
}

// ---- keyboard and mouse ----

void TCustomGrid::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // The base raises OnKeyDown first, and a handler that clears Key stops the grid's own
    // handling.
    TCustomControl::KeyDown(Key, Shift);
    if (!Key)
        return;
    const int fc = GetFixedCols(), fr = GetFixedRows();
    const int lastC = GetColCount() - 1, lastR = GetRowCount() - 1;
    TGridCoord cur = m_layout.Current();
    // With no current cell the keys work from the first scrolled cell.
    const bool none = !m_layout.HasCurrent();
    if (none)
        cur = TGridCoord{fc, fr};
    int c = cur.X, r = cur.Y;
    const bool ctrl = Shift.Contains(ssCtrl);
    // Page Up and Page Down move by the number of rows wholly on view, at least 1.
    const int page = std::max(1, VisibleRowCount());
    switch (Key) {
    case VK_UP: r -= 1; break;
    case VK_DOWN: r += 1; break;
    case VK_LEFT: c -= 1; break;
    case VK_RIGHT: c += 1; break;
    case VK_PRIOR: r -= page; break;
    case VK_NEXT: r += page; break;
    // Home and End move within the row, or with Ctrl within the column.
    case VK_HOME:
        if (ctrl)
            r = fr;
        else
            c = fc;
        break;
    case VK_END:
        if (ctrl)
            r = lastR;
        else
            c = lastC;
        break;
    case VK_TAB:
        if (!(m_options & goTabs))
            return;
        // Tab wraps at the row ends: with fixed column 1 and last column 4, Tab from column 4 goes
        // to column 1 of the next row and Shift+Tab from column 1 goes to column 4 of the row
        // above. The clamp below stops at the first and last rows.
        if (Shift.Contains(ssShift)) {
            if (--c < fc) {
                c = lastC;
                --r;
            }
        } else if (++c > lastC) {
            c = fc;
            ++r;
        }
        // Shift is dropped, so Shift+Tab moves back without extending the selection.
        Shift >> ssShift;
        break;
    case VK_F2:
    case VK_RETURN:
        if (m_options & goEditing) {
            // Return toggles the editor and F2 always opens it; the key is consumed only when
            // editing is allowed.
            SetEditorMode(!m_editorMode || Key == VK_F2);
            Key = 0;
        }
        return;
    // Other keys are left untouched for the base handling.
    default:
        return;
    }
    if (none) {
        // The first move only puts the current cell on the first scrolled cell.
        c = fc;
        r = fr;
    }
    // Keeps the move inside the scrolled cells; FocusCell is skipped when nothing changed, and
    // Shift extends the range.
    c = std::clamp(c, fc, lastC);
    r = std::clamp(r, fr, lastR);
    if (none || c != cur.X || r != cur.Y)
        FocusCell(c, r, Shift.Contains(ssShift));
    Key = 0;
}

void TCustomGrid::KeyPress(char16_t &Key)
{
    TCustomControl::KeyPress(Key);
    // Acts only on printable characters, on a grid that can edit and has no open editor; control
    // characters and keys a handler cleared pass by.
    if (!Key || !(m_options & goEditing) || m_editorMode || Key < 0x20 || !CanEditShow())
        return;
    ShowEditor();
    if (m_editorMode) {
        // The first character replaces the cell's text, as typing over a selection would.
        m_impl->editor->setText(QString(QChar(Key)));
        EditorTextChanged();
    }
    Key = 0;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    m_impl->lastX = X;
    m_impl->lastY = Y;
    if (Button == mbLeft) {
        if (CanFocus() && !Focused())
            SetFocus();
        // Column sizing starts only in the band of the fixed rows with goColSizing, within 2
        // pixels of a column's right line.
        const int edge = (m_options & goColSizing) && Y < m_layout.FixedHeight() ? m_layout.ColumnEdgeAt(X, Y, 2) : -1;
        if (edge >= 0) {
            m_sizingCol = edge;
            m_sizingOrigin = X;
            // The start width and press x are kept; MouseMove sets the width to the start width
            // plus the distance moved.
            m_sizingWidth = GetColWidths(edge);
        } else {
            const TGridCoord cell = m_layout.MouseToCell(X, Y);
            // Presses on fixed cells or outside every cell change neither the selection nor the
            // editor.
            if (cell.X >= GetFixedCols() && cell.Y >= GetFixedRows()) {
                if (DragMode == dmAutomatic) {
                    BeginDrag(false);
                } else if ((m_options & goEditing) &&
                           (Shift.Contains(ssDouble) || (cell.X == GetCol() && cell.Y == GetRow()))) {
                    // A press on the current cell of an editing grid opens its editor.
                    SetEditorMode(true);
                } else {
                    FocusCell(cell.X, cell.Y, Shift.Contains(ssShift));
                    // Starts a press-and-drag selection that MouseMove extends and MouseUp ends.
                    m_selecting = true;
                }
            }
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y)
{
    if (s_drag.source == this && (s_drag.pending || s_drag.active)) {
        // A pending drag becomes active once the mouse has moved the threshold along either axis;
        // from then on each move updates the target.
        if (s_drag.pending && (std::abs(X - s_drag.startX) >= s_drag.threshold ||
                               std::abs(Y - s_drag.startY) >= s_drag.threshold)) {
            s_drag.pending = false;
            s_drag.active = true;
            s_drag.object = this;
            DoStartDrag(s_drag.object);
        }
        if (s_drag.active)
            DragMoveTo(X, Y);
    } else if (m_sizingCol >= 0) {
        // The width follows the mouse from the press; dragging left past the start gives 0, never
        // less.
        SetColWidths(m_sizingCol, std::max(0, m_sizingWidth + X - m_sizingOrigin));
    } else if (m_selecting && !Shift.Contains(ssLeft)) {
        // The press that started the selection got no release here (a
        // posted press, or the release went elsewhere): it has ended.
        m_selecting = false;
    } else if (m_selecting && (m_options & goRangeSelect)) {
        const TGridCoord cell = m_layout.MouseToCell(X, Y);
        const TGridCoord cur = m_layout.Current();
        // Extends only to scrolled cells, and only when the cell under the mouse differs from the
        // current one.
        if (cell.X >= GetFixedCols() && cell.Y >= GetFixedRows() && (cell.X != cur.X || cell.Y != cur.Y))
            FocusCell(cell.X, cell.Y, true);
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Any release ends a selecting drag: a left press posted for a right
    // click gets no left release of its own.
    m_selecting = false;
    if (Button == mbLeft) {
        if (m_sizingCol >= 0)
            m_sizingCol = -1;
        // A drag that never passed the threshold ends here too, with no drop and no end event.
        if (s_drag.source == this) {
            if (s_drag.active)
                DragMoveTo(X, Y);
            EndDrag(s_drag.active);
        }
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_MOUSEWHEEL) {
        // The high word of WParam is the signed wheel distance and the low word the key flags; a
        // negative distance means down.
        const int delta = int16_t(uint16_t(Message.WParam >> 16));
        const TShiftState shift = KeysToShiftState(Message.WParam & 0xFFFF);
        const TPoint pos{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        Message.Result = delta < 0 ? DoMouseWheelDown(shift, pos) : DoMouseWheelUp(shift, pos);
        return;
    }
    if (Message.Msg == WM_GETDLGCODE) {
        // Asks the dialog handling to leave arrow keys and characters to the grid, and Tab as well
        // when goTabs is set.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | ((m_options & goTabs) ? LRESULT(DLGC_WANTTAB) : LRESULT(0));
        return;
    }
    TCustomControl::Dispatch(Message);
}

// The wheel moves the current row, as the keyboard's arrows do.
bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, Shift, MousePos, handled);
    // Moves one row down unless the handler took the wheel or the current row is the last; it
    // returns true either way, so the wheel always counts as handled.
    if (!handled && GetRow() >= 0 && GetRow() < GetRowCount() - 1)
        FocusCell(GetCol(), GetRow() + 1, false);
    return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, Shift, MousePos, handled);
    // Stops at the first scrolled row.
    if (!handled && GetRow() > GetFixedRows())
        FocusCell(GetCol(), GetRow() - 1, false);
    return true;
}

void TCustomGrid::DoEnter()
{
    // The focused cell's look depends on focus, so the grid repaints on entering and leaving.
    Invalidate();
    TCustomControl::DoEnter();
}

void TCustomGrid::DoExit()
{
    Invalidate();
    TCustomControl::DoExit();
}

// ---- in-place editor ----

bool TCustomGrid::CanEditShow() const
{
    // Editing needs goEditing and a current cell that is not fixed.
    return (m_options & goEditing) && m_layout.HasCurrent() && GetCol() >= GetFixedCols() && GetRow() >= GetFixedRows();
}

WideString TCustomGrid::GetEditText(int ACol, int ARow)
{
    WideString v;
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, v);
    return v;
}

void TCustomGrid::SetEditText(int ACol, int ARow, const WideString &Value)
{
    if (OnSetEditText)
        OnSetEditText(this, ACol, ARow, Value);
}

void TCustomGrid::SetEditorMode(bool v)
{
    if (v)
        ShowEditor();
    else
        HideEditor(true);
}

void TCustomGrid::ShowEditor()
{
    if (!CanEditShow())
        return;
    if (!m_editorMode) {
        // On opening, the cell is scrolled into view and the bars are updated here, as
        // ScrollInView alone does not touch them. The original text is kept for a cancel, and
        // editorShown becomes the baseline that OnEditChange compares against.
        m_layout.ScrollInView(GetCol(), GetRow());
        UpdateScrollBars();
        m_editorOriginal = GetEditText(GetCol(), GetRow());
        m_impl->editor->setText(QString::fromStdU16String(m_editorOriginal.str()));
        m_impl->editorShown = m_impl->editor->text();
        m_editorMode = true;
    }
    PlaceEditor();
    m_impl->editor->show();
    m_impl->editor->setFocus();
    // Later calls only reposition and refocus; the whole text is selected, so typing replaces it.
    m_impl->editor->selectAll();
}

void TCustomGrid::HideEditor(bool Commit)
{
    if (!m_editorMode)
        return;
    // Editor mode is cleared first, so PlaceEditor and EditorTextChanged do nothing while the
    // editor closes.
    m_editorMode = false;
    const bool hadFocus = m_impl->editor->hasFocus();
    // A cancel writes the text saved on opening back through SetEditText, undoing the updates made
    // while typing.
    if (!Commit)
        SetEditText(GetCol(), GetRow(), m_editorOriginal);
    m_impl->editor->hide();
    // The grid takes the focus back only if the editor had it.
    if (hadFocus)
        SetFocus();
    InvalidateCell(GetCol(), GetRow());
    // The commit event gets the editor's final text.
    if (Commit && OnEditCommit)
        OnEditCommit(this, GetCol(), GetRow(), WideString(m_impl->editor->text().toStdU16String()));
}

void TCustomGrid::PlaceEditor()
{
    if (!m_editorMode)
        return;
    const TRect r = CellRect(GetCol(), GetRow());
    // A cell scrolled out of view hides the editor, but editor mode stays on, so a later placement
    // shows it again.
    if (r.IsEmpty()) {
        m_impl->editor->hide();
        return;
    }
    m_impl->editor->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    // The editor takes the grid's font at every placement.
    m_impl->editor->setFont(GetFont()->ToQFont());
    m_impl->editor->show();
}

void TCustomGrid::EditorTextChanged()
{
    if (!m_editorMode)
        return;
    QLineEdit *editor = m_impl->editor;
    // OnEditChange gets the text as it was before this change and may rewrite the new text and the
    // caret; a rewritten text goes back into the editor with the returned caret.
    if (OnEditChange) {
        const QString typed = editor->text();
        WideString text(typed.toStdU16String());
        int caret = editor->cursorPosition();
        OnEditChange(this, WideString(m_impl->editorShown.toStdU16String()), text, caret);
        const QString shown = QString::fromStdU16String(text.str());
        if (shown != typed) {
            editor->setText(shown);
            editor->setCursorPosition(caret);
        }
    }
    // The editor's text becomes the new baseline and is passed on at once, so TStringGrid cells
    // change while the user types.
    m_impl->editorShown = editor->text();
    SetEditText(GetCol(), GetRow(), WideString(editor->text().toStdU16String()));
}

bool TCustomGrid::EditorKey(uint16_t Key, TShiftState Shift)
{
    // Left, Right, Home and End fall to default and stay with the line edit, where they move the
    // caret.
    switch (Key) {
    // Escape cancels, restoring the text the cell had when the editor opened.
    case VK_ESCAPE: {
        HideEditor(false);
        // The grid's key handling hears it too, as from the grid: an owner
        // may end its editing on it.
        uint16_t k = Key;
        KeyDown(k, Shift);
        return true;
    }
    case VK_RETURN:
        HideEditor(true);
        return true;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_TAB: {
        // Navigation keys commit, then move the current cell through KeyDown as if pressed on the
        // grid; Tab moves only with goTabs.
        HideEditor(true);
        uint16_t k = Key;
        KeyDown(k, Shift);
        return true;
    }
    default:
        return false;
    }
}

// ---- drag and drop ----

void TCustomGrid::BeginDrag(bool Immediate, int Threshold)
{
    // Any earlier drag state is replaced; the start point is the last press, and a negative
    // Threshold takes the default.
    s_drag = GridDrag{};
    s_drag.source = this;
    s_drag.startX = m_impl->lastX;
    s_drag.startY = m_impl->lastY;
    s_drag.threshold = Threshold >= 0 ? Threshold : kDragThreshold;
    if (Immediate) {
        s_drag.active = true;
        s_drag.object = this;
        DoStartDrag(s_drag.object);
    } else {
        s_drag.pending = true;
    }
}

bool TCustomGrid::Dragging() const { return s_drag.source == this && s_drag.active; }

void TCustomGrid::EndDrag(bool Drop)
{
    if (s_drag.source != this)
        return;
    // The state is copied and cleared before any handler runs, so handlers see no drag in progress
    // and may start another.
    const GridDrag d = s_drag;
    s_drag = GridDrag{};
    if (!d.active)
        return;
    // Only a target whose last DragOver accepted can receive the drop.
    TCustomGrid *target = (d.target && d.accepted) ? d.target : nullptr;
    // A target that does not receive the drop gets a drag-leave, provided it is still a live grid.
    if (d.target && s_grids.count(d.target) && !(Drop && target)) {
        bool accept = false;
        d.target->DragOver(d.object, d.tx, d.ty, dsDragLeave, accept);
    }
    if (Drop && target && s_grids.count(target))
        target->DragDrop(d.object, d.tx, d.ty);
    // OnEndDrag gets a null target when the drag was cancelled or no target accepted it.
    DoEndDrag(Drop ? target : nullptr, d.tx, d.ty);
}

void TCustomGrid::DoStartDrag(TObject *&DragObject)
{
    if (OnStartDrag)
        OnStartDrag(this, DragObject);
    // Without an object from the handler, the grid itself is dragged.
    if (!DragObject)
        DragObject = this;
}

void TCustomGrid::DragOver(TObject *Source, int X, int Y, TDragState State, bool &Accept)
{
    // A grid with no OnDragOver handler refuses every drop; with one, Accept starts true and the
    // handler may clear it.
    Accept = static_cast<bool>(OnDragOver);
    if (OnDragOver)
        OnDragOver(this, Source, X, Y, State, Accept);
}

void TCustomGrid::DragDrop(TObject *Source, int X, int Y)
{
    if (OnDragDrop)
        OnDragDrop(this, Source, X, Y);
}

void TCustomGrid::DoEndDrag(TObject *Target, int X, int Y)
{
    if (OnEndDrag)
        OnEndDrag(this, Target, X, Y);
}

TCustomGrid *TCustomGrid::DragTargetAt(int X, int Y, int &TX, int &TY)
{
    // Screen coordinates make positions comparable across grids; the found grid's client
    // coordinates go back through TX and TY.
    const TPoint screen = ClientToScreen(TPoint{X, Y});
    // The source first: drags mostly stay inside one grid.
    std::vector<TCustomGrid *> order{this};
    for (TCustomGrid *g : s_grids)
        if (g != this)
            order.push_back(g);
    for (TCustomGrid *g : order) {
        // Hidden grids are skipped, except the source.
        if (!g->IsShowing() && g != this)
            continue;
        const TPoint p = g->ScreenToClient(screen);
        if (p.x >= 0 && p.y >= 0 && p.x < g->GetWidth() && p.y < g->GetHeight()) {
            TX = p.x;
            TY = p.y;
            return g;
        }
    }
    return nullptr;
}

void TCustomGrid::DragMoveTo(int X, int Y)
{
    int tx = 0, ty = 0;
    TCustomGrid *target = DragTargetAt(X, Y, tx, ty);
    // When the target changes, the previous one, if still alive, gets a drag-leave before the new
    // one gets a drag-enter; an unchanged target gets a drag-move.
    if (target != s_drag.target && s_drag.target && s_grids.count(s_drag.target)) {
        bool accept = false;
        s_drag.target->DragOver(s_drag.object, tx, ty, dsDragLeave, accept);
    }
    bool accept = false;
    if (target)
        target->DragOver(s_drag.object, tx, ty, target != s_drag.target ? dsDragEnter : dsDragMove, accept);
    s_drag.target = target;
    // The acceptance is kept for EndDrag's drop decision.
    s_drag.accepted = accept;
    s_drag.tx = tx;
    s_drag.ty = ty;
}

// ---- TStringGrid ----

TStringGrid::TStringGrid(TComponent *Owner) : TCustomGrid(Owner)
{
    // Sizes the cell storage to the grid's initial counts; later count changes reach it through
    // SizeChanged.
    SizeChanged(0, 0);
}

TStringGrid::~TStringGrid() = default;

WideString TStringGrid::GetCells(int ACol, int ARow) const
{
    // Text is kept column by column as m_cells[col][row]; indexes outside give an empty string.
    if (ACol < 0 || ACol >= int(m_cells.size()) || ARow < 0 || ARow >= int(m_cells[size_t(ACol)].size()))
        return WideString();
    return m_cells[size_t(ACol)][size_t(ARow)];
}

void TStringGrid::SetCells(int ACol, int ARow, const WideString &Value)
{
    if (ACol < 0 || ACol >= int(m_cells.size()) || ARow < 0 || ARow >= int(m_cells[size_t(ACol)].size()))
        return;
    m_cells[size_t(ACol)][size_t(ARow)] = Value;
    InvalidateCell(ACol, ARow);
}

void TStringGrid::SizeChanged(int, int)
{
    // Resizing keeps the text of remaining cells and gives new cells empty strings.
    m_cells.resize(size_t(GetColCount()));
    for (auto &col : m_cells)
        col.resize(size_t(GetRowCount()));
}

void TStringGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    // Uses the same erase-then-insert as the layout, so each column's text moves with its width;
    // MoveColumn has already checked the indexes.
    auto col = std::move(m_cells[size_t(FromIndex)]);
    m_cells.erase(m_cells.begin() + FromIndex);
    m_cells.insert(m_cells.begin() + ToIndex, std::move(col));
    TCustomGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(int FromIndex, int ToIndex)
{
    for (auto &col : m_cells) {
        WideString v = std::move(col[size_t(FromIndex)]);
        col.erase(col.begin() + FromIndex);
        col.insert(col.begin() + ToIndex, std::move(v));
    }
    TCustomGrid::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState)
{
    TCanvas *canvas = GetCanvas();
    // The background comes from the brush Paint chose for the cell's state.
    canvas->FillRect(ARect);
    // Only height, face and bold reach the text drawing; the colour is the canvas font's, with
    // system colours resolved to RGB.
    TLogFont lf;
    lf.Height = canvas->Font()->GetHeight();
    lf.FaceName = canvas->Font()->GetName();
    lf.Weight = (canvas->Font()->GetStyle() & fsBold) ? 700 : 400;
    // Text starts 2 pixels in from the cell's left and top, on one line, with "&" shown as it is.
    DrawTextLine(canvas->GetHandle(), GetCells(ACol, ARow), Rect(ARect.Left + 2, ARect.Top + 2, ARect.Right, ARect.Bottom),
                 DT_LEFT | DT_SINGLELINE | DT_NOPREFIX, lf, ColorToRGB(canvas->Font()->GetColor()));
    // OnDrawCell runs last, so a handler draws over the default text.
    TCustomGrid::DrawCell(ACol, ARow, ARect, AState);
}

WideString TStringGrid::GetEditText(int ACol, int ARow)
{
    // Starts from the cell's text, which OnGetEditText may replace.
    WideString v = GetCells(ACol, ARow);
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, v);
    return v;
}

void TStringGrid::SetEditText(int ACol, int ARow, const WideString &Value)
{
    // The cell is stored first, so OnSetEditText already sees the new text.
    SetCells(ACol, ARow, Value);
    TCustomGrid::SetEditText(ACol, ARow, Value);
}
