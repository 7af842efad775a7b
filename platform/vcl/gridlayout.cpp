/*
 * Keeps a grid's column widths and row heights in two vectors, together with the fixed counts, the
 * client size, the scroll position (first scrolled column and row) and an anchor and a current
 * cell, and answers geometry questions from them. Every setter that can change sizes or counts
 * ends in ClampState, which pulls the fixed counts, the view and the selection back inside the
 * grid, so callers need no particular order of calls. Positions are summed from index 0, or from
 * the first scrolled item, on each query, with each item owning the grid line that follows it.
 * Nothing is cached, so every answer reflects the latest sizes.
 */
#include "gridlayout.h"

#include <algorithm>

// Starts as a 5 x 5 grid of 64 x 24 pixel cells, matching the default sizes and the one fixed
// column and row set in the header.
TGridLayout::TGridLayout() : m_colWidths(5, 64), m_rowHeights(5, 24) {}

void TGridLayout::SetColCount(int n)
{
    n = std::max(1, n);
    // New columns take the default width and the widths of removed columns are dropped; ClampState
    // then brings the fixed count, the view and the selection back inside.
    m_colWidths.resize(size_t(n), m_defaultColWidth);
    ClampState();
}

void TGridLayout::SetRowCount(int n)
{
    n = std::max(1, n);
    m_rowHeights.resize(size_t(n), m_defaultRowHeight);
    ClampState();
}

// A new fixed count puts the view and the current cell on the first
// scrolled column (row).
void TGridLayout::SetFixedCols(int n)
{
    // Clamping to ColCount() - 1 leaves at least one scrolled column; with 5 columns a request for
    // 9 gives 4.
    m_fixedCols = std::clamp(n, 0, ColCount() - 1);
    // The view and a current cell both jump to the first scrolled column, and the anchor collapses
    // onto it, which ends any range.
    m_leftCol = m_fixedCols;
    if (HasCurrent())
        m_anchor.X = m_current.X = m_fixedCols;
    ClampState();
}

void TGridLayout::SetFixedRows(int n)
{
    m_fixedRows = std::clamp(n, 0, RowCount() - 1);
    m_topRow = m_fixedRows;
    if (HasCurrent())
        m_anchor.Y = m_current.Y = m_fixedRows;
    ClampState();
}

void TGridLayout::SetDefaultColWidth(int w)
{
    m_defaultColWidth = std::max(0, w);
    // Overwrites every width, including ones set one by one through SetColWidth.
    std::fill(m_colWidths.begin(), m_colWidths.end(), m_defaultColWidth);
    ClampState();
}

void TGridLayout::SetDefaultRowHeight(int h)
{
    m_defaultRowHeight = std::max(0, h);
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), m_defaultRowHeight);
    ClampState();
}

// Out-of-range indexes give 0, so sums that run past the grid add nothing.
int TGridLayout::ColWidth(int c) const { return (c >= 0 && c < ColCount()) ? m_colWidths[size_t(c)] : 0; }
int TGridLayout::RowHeight(int r) const { return (r >= 0 && r < RowCount()) ? m_rowHeights[size_t(r)] : 0; }

void TGridLayout::SetColWidth(int c, int w)
{
    if (c < 0 || c >= ColCount())
        return;
    m_colWidths[size_t(c)] = std::max(0, w);
    ClampState();
}

void TGridLayout::SetRowHeight(int r, int h)
{
    if (r < 0 || r >= RowCount())
        return;
    m_rowHeights[size_t(r)] = std::max(0, h);
    ClampState();
}

namespace {

// Erases, then inserts at To in the shortened vector, so the item ends at index To: {a,b,c,d}
// moved from 0 to 2 gives {b,c,a,d}. Out-of-range or equal indexes leave the vector alone.
void MoveItem(std::vector<int> &v, int from, int to)
{
    const int n = int(v.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    const int item = v[size_t(from)];
    v.erase(v.begin() + from);
    v.insert(v.begin() + to, item);
}

}  // namespace

// Only the sizes move; the view and the selection keep their indexes.
void TGridLayout::MoveColumn(int from, int to) { MoveItem(m_colWidths, from, to); }
void TGridLayout::MoveRow(int from, int to) { MoveItem(m_rowHeights, from, to); }

void TGridLayout::SetClientSize(int w, int h)
{
    m_clientWidth = std::max(0, w);
    m_clientHeight = std::max(0, h);
    ClampState();
}

// Each fixed column adds its width plus the grid line after it; one fixed column of 64 with lines
// of 1 gives 65.
int TGridLayout::FixedWidth() const
{
    int w = 0;
    for (int c = 0; c < m_fixedCols; ++c)
        w += ColWidth(c) + m_lineWidth;
    return w;
}

int TGridLayout::FixedHeight() const
{
    int h = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        h += RowHeight(r) + m_lineWidth;
    return h;
}

namespace {

// How many items from the end fit wholly into Space (at least 1 when any
// exist); gives the first item of that tail.
int FirstOfLastPage(const std::vector<int> &sizes, int fixed, int lineWidth, int space)
{
    int first = int(sizes.size()) - 1;
    int used = sizes.empty() ? 0 : sizes.back() + lineWidth;
    while (first > fixed && used + sizes[size_t(first - 1)] + lineWidth <= space + lineWidth) {
        --first;
        used += sizes[size_t(first)] + lineWidth;
    }
    // Never below the fixed count, even when the last item alone is wider than the space.
    return std::max(first, fixed);
}

// Counts the items from first while their running total, lines included, stays within space +
// lineWidth. With the sizes above and first 1 it counts 65 and 130, stops at 195 and gives 2; a
// partly shown item is not counted.
int CountVisible(const std::vector<int> &sizes, int first, int lineWidth, int space)
{
    int n = 0;
    int used = 0;
    for (int i = first; i < int(sizes.size()); ++i) {
        used += sizes[size_t(i)] + lineWidth;
        if (used > space + lineWidth)
            break;
        ++n;
    }
    return n;
}

}  // namespace

int TGridLayout::MaxLeftCol() const
{
    // The space is what the client width leaves after the fixed columns; when it is negative the
    // loop never runs and the result is the last column.
    return FirstOfLastPage(m_colWidths, m_fixedCols, m_lineWidth, m_clientWidth - FixedWidth());
}

int TGridLayout::MaxTopRow() const
{
    return FirstOfLastPage(m_rowHeights, m_fixedRows, m_lineWidth, m_clientHeight - FixedHeight());
}

int TGridLayout::VisibleColCount() const
{
    return CountVisible(m_colWidths, m_leftCol, m_lineWidth, m_clientWidth - FixedWidth());
}

int TGridLayout::VisibleRowCount() const
{
    return CountVisible(m_rowHeights, m_topRow, m_lineWidth, m_clientHeight - FixedHeight());
}

bool TGridLayout::SetTopLeft(int leftCol, int topRow)
{
    // The upper bound is raised to the fixed count, so clamp never gets a high end below its low
    // end.
    leftCol = std::clamp(leftCol, m_fixedCols, std::max(m_fixedCols, MaxLeftCol()));
    topRow = std::clamp(topRow, m_fixedRows, std::max(m_fixedRows, MaxTopRow()));
    if (leftCol == m_leftCol && topRow == m_topRow)
        return false;
    m_leftCol = leftCol;
    m_topRow = topRow;
    return true;
}

// Works on copies of the view and commits them through SetTopLeft, which clamps them and reports
// whether anything moved. A fixed or out-of-range index leaves that direction alone.
bool TGridLayout::ScrollInView(int c, int r)
{
    int left = m_leftCol;
    int top = m_topRow;
    if (c >= m_fixedCols && c < ColCount()) {
        // A cell left of the view becomes the first column on view.
        if (c < left) {
            left = c;
        } else {
            // Move right until c is the last wholly visible column.
            const int space = m_clientWidth - FixedWidth();
            int used = 0;
            for (int i = left; i <= c; ++i)
                used += ColWidth(i) + m_lineWidth;
            // Drops columns from the left until left..c fits into space + lineWidth, but never
            // past c, so a column wider than the space ends up first. Example: view from 1, c = 4,
            // five 64-pixel columns, space 135: used goes 260, 195, 130, leaving left at 3.
            while (left < c && used > space + m_lineWidth) {
                used -= ColWidth(left) + m_lineWidth;
                ++left;
            }
        }
    }
    if (r >= m_fixedRows && r < RowCount()) {
        if (r < top) {
            top = r;
        } else {
            const int space = m_clientHeight - FixedHeight();
            int used = 0;
            for (int i = top; i <= r; ++i)
                used += RowHeight(i) + m_lineWidth;
            while (top < r && used > space + m_lineWidth) {
                used -= RowHeight(top) + m_lineWidth;
                ++top;
            }
        }
    }
    return SetTopLeft(left, top);
}

// Fixed columns are placed from 0, scrolled ones from FixedWidth counting only from LeftCol. A
// scrolled column left of the view, or one that starts at or past the client width, gives -1; one
// that starts inside but runs past the right edge still gives its x.
int TGridLayout::ColumnX(int c) const
{
    if (c < 0 || c >= ColCount())
        return -1;
    if (c < m_fixedCols) {
        int x = 0;
        for (int i = 0; i < c; ++i)
            x += ColWidth(i) + m_lineWidth;
        return x;
    }
    if (c < m_leftCol)
        return -1;
    int x = FixedWidth();
    for (int i = m_leftCol; i < c; ++i) {
        x += ColWidth(i) + m_lineWidth;
        if (x >= m_clientWidth)
            return -1;
    }
    return x < m_clientWidth ? x : -1;
}

int TGridLayout::RowY(int r) const
{
    if (r < 0 || r >= RowCount())
        return -1;
    if (r < m_fixedRows) {
        int y = 0;
        for (int i = 0; i < r; ++i)
            y += RowHeight(i) + m_lineWidth;
        return y;
    }
    if (r < m_topRow)
        return -1;
    int y = FixedHeight();
    for (int i = m_topRow; i < r; ++i) {
        y += RowHeight(i) + m_lineWidth;
        if (y >= m_clientHeight)
            return -1;
    }
    return y < m_clientHeight ? y : -1;
}

// Both coordinates must be on view; the rectangle keeps its full width and height even where the
// client edge cuts the cell.
TRect TGridLayout::CellRect(int c, int r) const
{
    const int x = ColumnX(c);
    const int y = RowY(r);
    if (x < 0 || y < 0)
        return TRect{};
    return TRect{x, y, x + ColWidth(c), y + RowHeight(r)};
}

namespace {

// The item under position p: fixed items from 0, then scrolled ones from
// first; -1 when p lies beyond the last item or the client extent.
int ItemAt(const std::vector<int> &sizes, int fixed, int first, int lineWidth, int extent, int p)
{
    if (p < 0 || p >= extent)
        return -1;
    int pos = 0;
    for (int i = 0; i < fixed; ++i) {
        pos += sizes[size_t(i)] + lineWidth;
        if (p < pos)
            return i;
    }
    for (int i = first; i < int(sizes.size()); ++i) {
        pos += sizes[size_t(i)] + lineWidth;
        if (p < pos)
            return i;
        if (pos >= extent)
            break;
    }
    return -1;
}

}  // namespace

TGridCoord TGridLayout::MouseToCell(int x, int y) const
{
    const int c = ItemAt(m_colWidths, m_fixedCols, m_leftCol, m_lineWidth, m_clientWidth, x);
    const int r = ItemAt(m_rowHeights, m_fixedRows, m_topRow, m_lineWidth, m_clientHeight, y);
    if (c < 0 || r < 0)
        return TGridCoord{-1, -1};
    return TGridCoord{c, r};
}

namespace {

void SpanAlong(const std::vector<int> &sizes, int fixed, int first, int lineWidth, int extent, int lo, int hi,
               TGridSpan &fixedSpan, TGridSpan &span)
{
    // An item is taken when its span [pos, end), line included, overlaps [lo, hi) and starts
    // inside the client extent; each taken item extends its span to i, so every span is one
    // contiguous range.
    fixedSpan = TGridSpan{};
    span = TGridSpan{};
    int pos = 0;
    // take always advances pos, so the loops keep no position of their own.
    auto take = [&](int i, TGridSpan &s) {
        const int end = pos + sizes[size_t(i)] + lineWidth;
        if (end > lo && pos < hi && pos < extent) {
            if (s.Empty())
                s = TGridSpan{i, i};
            else
                s.Last = i;
        }
        pos = end;
    };
    // Fixed items are walked from 0 and stop once pos reaches hi.
    for (int i = 0; i < fixed && pos < hi; ++i)
        take(i, fixedSpan);
    if (pos < lo) {
        // Skip the scrolled items wholly before lo without a look at each
        // later one: painting only walks what it draws.
        int i = first;
        while (i < int(sizes.size()) && pos + sizes[size_t(i)] + lineWidth <= lo) {
            pos += sizes[size_t(i)] + lineWidth;
            ++i;
        }
        first = i;
    }
    // Stops at the first item that starts at or past hi or the client extent.
    for (int i = first; i < int(sizes.size()) && pos < hi && pos < extent; ++i)
        take(i, span);
}

}  // namespace

void TGridLayout::SpanOf(const TRect &R, TGridSpan &fixedCols, TGridSpan &cols, TGridSpan &fixedRows,
                         TGridSpan &rows) const
{
    // Columns are matched against R's Left and Right, rows against its Top and Bottom, each within
    // its own client extent.
    SpanAlong(m_colWidths, m_fixedCols, m_leftCol, m_lineWidth, m_clientWidth, R.Left, R.Right, fixedCols, cols);
    SpanAlong(m_rowHeights, m_fixedRows, m_topRow, m_lineWidth, m_clientHeight, R.Top, R.Bottom, fixedRows, rows);
}

int TGridLayout::ColumnEdgeAt(int x, int y, int Tolerance) const
{
    // Only points inside the client area can hit an edge.
    if (y < 0 || y >= m_clientHeight || x < 0 || x >= m_clientWidth)
        return -1;
    int pos = 0;
    auto near = [&](int i) {
        pos += ColWidth(i);
        const bool hit = x >= pos - Tolerance && x <= pos + m_lineWidth + Tolerance - 1;
        pos += m_lineWidth;
        return hit;
    };
    for (int i = 0; i < m_fixedCols; ++i)
        if (near(i))
            return i;
    // Scrolled columns follow from LeftCol until the walk passes the client width; the first match
    // wins, so a fixed column takes a point that lies near two edges.
    for (int i = m_leftCol; i < ColCount() && pos < m_clientWidth; ++i)
        if (near(i))
            return i;
    return -1;
}

TGridRect TGridLayout::Selection() const
{
    // min and max order the corners, so the anchor may lie on any side of the current cell.
    if (!HasCurrent())
        return TGridRect{-1, -1, -1, -1};
    return TGridRect{std::min(m_anchor.X, m_current.X), std::min(m_anchor.Y, m_current.Y),
                     std::max(m_anchor.X, m_current.X), std::max(m_anchor.Y, m_current.Y)};
}

void TGridLayout::SetSelection(const TGridRect &r)
{
    // The top-left corner becomes the anchor and the bottom-right the current cell, with no
    // reordering and no clamping; a negative Right or Bottom clears both.
    m_anchor = TGridCoord{r.Left, r.Top};
    m_current = TGridCoord{r.Right, r.Bottom};
    if (!HasCurrent())
        m_anchor = m_current = TGridCoord{-1, -1};
}

void TGridLayout::MoveCurrent(int c, int r, bool Extend)
{
    m_current = TGridCoord{c, r};
    // A missing anchor makes even an extending move start a new range at (c, r).
    if (!Extend || m_anchor.X < 0 || m_anchor.Y < 0)
        m_anchor = m_current;
    // A negative c or r clears the selection completely.
    if (!HasCurrent())
        m_anchor = m_current = TGridCoord{-1, -1};
}

void TGridLayout::ClampState()
{
    // The fixed counts are clamped first because MaxLeftCol and MaxTopRow depend on them through
    // FixedWidth and FixedHeight.
    m_fixedCols = std::clamp(m_fixedCols, 0, ColCount() - 1);
    m_fixedRows = std::clamp(m_fixedRows, 0, RowCount() - 1);
    m_leftCol = std::clamp(m_leftCol, m_fixedCols, std::max(m_fixedCols, MaxLeftCol()));
    m_topRow = std::clamp(m_topRow, m_fixedRows, std::max(m_fixedRows, MaxTopRow()));
    // Only real cells are clamped, and only from above: (-1, -1) keeps meaning no cell, and a cell
    // in the fixed area is left there.
    auto clampCell = [&](TGridCoord &p) {
        if (p.X >= 0 && p.Y >= 0) {
            p.X = std::min(p.X, ColCount() - 1);
            p.Y = std::min(p.Y, RowCount() - 1);
        }
    };
    clampCell(m_anchor);
    clampCell(m_current);
}
