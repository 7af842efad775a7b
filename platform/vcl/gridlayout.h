// Geometry, scrolling and selection of a grid, kept out of its painting so
// that painting, mouse handling and tests share one model.
//
// Columns and rows are numbered from 0; the first FixedCols columns and
// FixedRows rows stay in place while the rest scrolls cell by cell (LeftCol
// and TopRow name the first scrolled column and row on view). Every cell is
// followed by a grid line of GridLineWidth pixels. The selection is an
// anchor and a current cell; with no current cell (-1, -1) nothing is
// selected.
#pragma once

#include "platform/win/gdi.h"

#include <vector>

struct TGridCoord {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TGridCoord &, const TGridCoord &) = default;
};

struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TGridRect &, const TGridRect &) = default;
};

inline TGridRect GridRect(int l, int t, int r, int b) { return TGridRect{l, t, r, b}; }

// The columns and rows of the grid whose cells meet a rectangle of the
// client area: fixed ones and scrolled ones separately. An empty range has
// First > Last.
struct TGridSpan {
    int First = 0;
    int Last = -1;
    bool Empty() const { return First > Last; }
};

class TGridLayout {
public:
    TGridLayout();

    int ColCount() const { return int(m_colWidths.size()); }
    int RowCount() const { return int(m_rowHeights.size()); }
    // Counts below 1 count as 1; new columns and rows take the default size.
    // Fixed counts, the view and the selection are kept inside the grid.
    void SetColCount(int n);
    void SetRowCount(int n);
    int FixedCols() const { return m_fixedCols; }
    int FixedRows() const { return m_fixedRows; }
    // Clamped to 0..count - 1 (a grid keeps one scrolled column and row).
    void SetFixedCols(int n);
    void SetFixedRows(int n);

    int DefaultColWidth() const { return m_defaultColWidth; }
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    // Sets every column (row) to the new default size.
    void SetDefaultColWidth(int w);
    void SetDefaultRowHeight(int h);
    int GridLineWidth() const { return m_lineWidth; }
    void SetGridLineWidth(int w) { m_lineWidth = w < 0 ? 0 : w; }

    // Width of a column, height of a row; 0 outside the grid.
    int ColWidth(int c) const;
    int RowHeight(int r) const;
    // Sizes below 0 count as 0; outside the grid ignored.
    void SetColWidth(int c, int w);
    void SetRowHeight(int r, int h);

    // Moves a column (row) with its size; those between shift by one.
    // Indexes outside the grid are ignored.
    void MoveColumn(int from, int to);
    void MoveRow(int from, int to);

    // The client area the grid is shown in.
    void SetClientSize(int w, int h);
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }

    // Width of the fixed columns, height of the fixed rows (with their lines).
    int FixedWidth() const;
    int FixedHeight() const;

    int LeftCol() const { return m_leftCol; }
    int TopRow() const { return m_topRow; }
    // Scrolls; clamped to FixedCols..MaxLeftCol and FixedRows..MaxTopRow.
    // Returns true when the view moved.
    bool SetTopLeft(int leftCol, int topRow);
    // The last LeftCol (TopRow) from which the last column (row) is still
    // wholly on view, or at least FixedCols (FixedRows).
    int MaxLeftCol() const;
    int MaxTopRow() const;
    // Scrolled columns (rows) wholly on view from LeftCol (TopRow); at least 0.
    int VisibleColCount() const;
    int VisibleRowCount() const;
    // Scrolls the least that brings the cell wholly on view (as far as it
    // fits); true when the view moved.
    bool ScrollInView(int c, int r);

    // The client rectangle of a cell, without its grid lines; an empty
    // rectangle (0, 0, 0, 0) when the cell is outside the grid or scrolled
    // out of view. A cell partly on view gets its whole rectangle.
    TRect CellRect(int c, int r) const;
    // The cell under a client point, (-1, -1) outside every cell on view.
    // Points on the grid line after a cell belong to that cell.
    TGridCoord MouseToCell(int x, int y) const;
    // Left x of a column on view, -1 when it is not on view.
    int ColumnX(int c) const;
    int RowY(int r) const;

    // The columns and rows on view whose cells meet the client rectangle R.
    void SpanOf(const TRect &R, TGridSpan &fixedCols, TGridSpan &cols, TGridSpan &fixedRows, TGridSpan &rows) const;

    // The column whose right grid line lies under x (within Tolerance
    // pixels), -1 when none: where a drag resizes a column.
    int ColumnEdgeAt(int x, int y, int Tolerance) const;

    // Selection: the rectangle spanned by anchor and current cell; (-1, -1,
    // -1, -1) when there is no current cell.
    TGridCoord Anchor() const { return m_anchor; }
    TGridCoord Current() const { return m_current; }
    TGridRect Selection() const;
    // Sets anchor and current cell (the rectangle's corners as given).
    void SetSelection(const TGridRect &r);
    // Current cell to (c, r); the anchor follows unless Extend.
    void MoveCurrent(int c, int r, bool Extend);
    bool HasCurrent() const { return m_current.X >= 0 && m_current.Y >= 0; }

private:
    void ClampState();

    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    int m_lineWidth = 1;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_leftCol = 1;
    int m_topRow = 1;
    TGridCoord m_anchor{1, 1};
    TGridCoord m_current{1, 1};
};
