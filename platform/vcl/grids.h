// The class library's grids: TCustomGrid draws a table of cells that the
// owner paints through DrawCell, with fixed columns and rows that stay while
// the rest scrolls cell by cell, a selection of an anchor and a current cell
// (which may be none), keyboard and mouse navigation, column sizing with the
// mouse, an in-place text editor, the mouse wheel and in-process drag and
// drop between grids. TStringGrid adds a text per cell; TTntStringGrid is
// the same with UTF-16 text (all our text is UTF-16).
//
// Painting covers only the cells that meet the area being repainted, so
// its cost follows the window, not the size of the grid.
#pragma once

#include "controls.h"
#include "gridlayout.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

enum TGridOption : unsigned {
    goFixedVertLine = 0x0001,
    goFixedHorzLine = 0x0002,
    goVertLine = 0x0004,
    goHorzLine = 0x0008,
    goRangeSelect = 0x0010,
    goDrawFocusSelected = 0x0020,
    goColSizing = 0x0080,
    goEditing = 0x0400,
    goTabs = 0x0800,
    goRowSelect = 0x1000,
    goAlwaysShowEditor = 0x2000,
    goThumbTracking = 0x4000,
};
using TGridOptions = unsigned;

enum TGridDrawStateFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
struct TGridDrawState {
    unsigned bits = 0;
    bool Contains(TGridDrawStateFlag f) const { return (bits & f) != 0; }
};

enum TGridBorderStyle { bsGridNone, bsGridSingle };
// Which scroll bars a grid may show (each only when the cells do not fit).
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

using TDrawCellEvent = std::function<void(TObject *Sender, int ACol, int ARow, const TRect &Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject *Sender, int ACol, int ARow, bool &CanSelect)>;
using TGetEditEvent = std::function<void(TObject *Sender, int ACol, int ARow, WideString &Value)>;
using TSetEditEvent = std::function<void(TObject *Sender, int ACol, int ARow, const WideString &Value)>;
using TEditChangeEvent = std::function<void(TObject *Sender, const WideString &Before, WideString &Text, int &Caret)>;
using TMovedEvent = std::function<void(TObject *Sender, int FromIndex, int ToIndex)>;
using TMouseWheelUpDownEvent = std::function<void(TObject *Sender, TShiftState Shift, TPoint MousePos, bool &Handled)>;
// Drag and drop between controls of this process. DragObject may be set to
// stand for what is dragged; the source control is the default.
using TStartDragEvent = std::function<void(TObject *Sender, TObject *&DragObject)>;
using TDragOverEvent = std::function<void(TObject *Sender, TObject *Source, int X, int Y, TDragState State, bool &Accept)>;
using TDragDropEvent = std::function<void(TObject *Sender, TObject *Source, int X, int Y)>;
// Target is null when the drag ended outside an accepting control.
using TEndDragEvent = std::function<void(TObject *Sender, TObject *Target, int X, int Y)>;

class TCustomGrid : public TCustomControl {
public:
    explicit TCustomGrid(TComponent *Owner);
    ~TCustomGrid() override;
    AnsiString ClassName() const override { return "TCustomGrid"; }

    int GetColCount() const { return m_layout.ColCount(); }
    int GetRowCount() const { return m_layout.RowCount(); }
    void SetColCount(int n);
    void SetRowCount(int n);
    int GetFixedCols() const { return m_layout.FixedCols(); }
    int GetFixedRows() const { return m_layout.FixedRows(); }
    void SetFixedCols(int n);
    void SetFixedRows(int n);
    int GetDefaultColWidth() const { return m_layout.DefaultColWidth(); }
    int GetDefaultRowHeight() const { return m_layout.DefaultRowHeight(); }
    void SetDefaultColWidth(int w);
    void SetDefaultRowHeight(int h);
    int GetColWidths(int ACol) const { return m_layout.ColWidth(ACol); }
    void SetColWidths(int ACol, int w);
    int GetRowHeights(int ARow) const { return m_layout.RowHeight(ARow); }
    void SetRowHeights(int ARow, int h);
    int GetGridLineWidth() const { return m_layout.GridLineWidth(); }
    void SetGridLineWidth(int w);

    TGridOptions GetOptions() const { return m_options; }
    void SetOptions(TGridOptions o);
    TScrollStyle GetScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle s);
    TGridBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TGridBorderStyle s);
    // The background of the fixed cells; clBtnFace unless set.
    TColor GetFixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor c);
    TDragMode DragMode = dmManual;

    // The current cell; -1 when there is no selection.
    int GetCol() const { return m_layout.Current().X; }
    int GetRow() const { return m_layout.Current().Y; }
    // Moves the current cell (asking SelectCell) and collapses the selection.
    void SetCol(int c);
    void SetRow(int r);
    // The selected rectangle; (-1, -1, -1, -1) when none. Setting it asks
    // nobody: SelectCell is for the user's moves.
    TGridRect GetSelection() const { return m_layout.Selection(); }
    void SetSelection(const TGridRect &r);

    int GetTopRow() const { return m_layout.TopRow(); }
    int GetLeftCol() const { return m_layout.LeftCol(); }
    void SetTopRow(int r);
    void SetLeftCol(int c);
    int VisibleRowCount() const { return m_layout.VisibleRowCount(); }
    int VisibleColCount() const { return m_layout.VisibleColCount(); }
    // The height at which Rows rows of the default height show whole below
    // the fixed rows, room for the horizontal scroll bar included when the
    // grid may show one; WidthForCols the same across.
    int HeightForRows(int Rows) const;
    int WidthForCols(int Cols) const;

    // The cell's rectangle in client coordinates, empty when not on view.
    TRect CellRect(int ACol, int ARow) const { return m_layout.CellRect(ACol, ARow); }
    // The cell under a client point, (-1, -1) when none.
    TGridCoord MouseCoord(int X, int Y) const { return m_layout.MouseToCell(X, Y); }
    void MouseToCell(int X, int Y, int &ACol, int &ARow) const;

    // The in-place editor is shown over the current cell.
    bool GetEditorMode() const { return m_editorMode; }
    void SetEditorMode(bool v);

    // Drag and drop inside the process. BeginDrag(true) starts at once,
    // BeginDrag(false) once the mouse has moved Threshold pixels with the
    // button held (5 by default).
    void BeginDrag(bool Immediate, int Threshold = -1);
    bool Dragging() const;
    // Ends the drag; with Drop the control under the mouse gets it when it
    // accepts it.
    void EndDrag(bool Drop);

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnTopLeftChanged;
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;
    // The in-place editor closed keeping its text (Enter, leaving the cell,
    // editing switched off); Value is the text kept. Not after Escape.
    TSetEditEvent OnEditCommit;
    // After each change the person makes in the in-place editor (typing, a
    // paste, a deletion): the text before it, and its text and caret, which
    // the handler may rewrite; the editor then shows what it left.
    TEditChangeEvent OnEditChange;
    TMovedEvent OnColumnMoved;
    TMovedEvent OnRowMoved;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    // Repaints one cell (background erased).
    void InvalidateCell(int ACol, int ARow);
    // Platform-internal: the layout the grid paints and hit-tests with.
    const TGridLayout &Layout() const { return m_layout; }

protected:
    // Paints one cell into Canvas; the default fills it and fires OnDrawCell.
    virtual void DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState);
    // Asks whether the user may move the current cell there (OnSelectCell).
    virtual bool SelectCell(int ACol, int ARow);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void TopLeftChanged();
    virtual WideString GetEditText(int ACol, int ARow);
    virtual void SetEditText(int ACol, int ARow, const WideString &Value);
    virtual bool CanEditShow() const;
    // Moves or removes a column (row); the string grid moves its cells along.
    virtual void ColumnMoved(int FromIndex, int ToIndex);
    virtual void RowMoved(int FromIndex, int ToIndex);
    virtual void DeleteColumn(int ACol);
    virtual void DeleteRow(int ARow);
    void MoveColumn(int FromIndex, int ToIndex);
    void MoveRow(int FromIndex, int ToIndex);
    // Called after the column or row count changed.
    virtual void SizeChanged(int OldColCount, int OldRowCount);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    virtual void DoStartDrag(TObject *&DragObject);
    virtual void DragOver(TObject *Source, int X, int Y, TDragState State, bool &Accept);
    virtual void DragDrop(TObject *Source, int X, int Y);
    virtual void DoEndDrag(TObject *Target, int X, int Y);

    void Paint() override;
    void Dispatch(TMessage &Message) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void KeyPress(char16_t &Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    void DoExit() override;
    void BoundsChanged(bool moved, bool resized) override;

    // Moves the current cell after SelectCell agreed; false when refused.
    bool FocusCell(int ACol, int ARow, bool Extend);

private:
    struct Impl;
    void UpdateScrollBars();
    void ScrollBarMoved();
    void AfterTopLeftChange(bool moved);
    void ShowEditor();
    void HideEditor(bool Commit);
    void PlaceEditor();
    void EditorTextChanged();
    bool EditorKey(uint16_t Key, TShiftState Shift);
    TCustomGrid *DragTargetAt(int X, int Y, int &TX, int &TY);
    void DragMoveTo(int X, int Y);

    TGridLayout m_layout;
    TGridOptions m_options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TGridBorderStyle m_borderStyle = bsGridSingle;
    TColor m_fixedColor = clBtnFace;
    TScrollStyle m_scrollBars = ssBoth;
    bool m_editorMode = false;
    WideString m_editorOriginal;
    int m_sizingCol = -1;
    int m_sizingOrigin = 0;
    int m_sizingWidth = 0;
    bool m_selecting = false;
    std::unique_ptr<Impl> m_impl;
};

class TStringGrid : public TCustomGrid {
public:
    explicit TStringGrid(TComponent *Owner);
    ~TStringGrid() override;
    AnsiString ClassName() const override { return "TStringGrid"; }

    // The text of a cell; empty outside the grid.
    WideString GetCells(int ACol, int ARow) const;
    // Outside the grid ignored; repaints the cell.
    void SetCells(int ACol, int ARow, const WideString &Value);

protected:
    // Draws the cell's text after OnDrawCell when no handler is assigned.
    void DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState) override;
    WideString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const WideString &Value) override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;
    void SizeChanged(int OldColCount, int OldRowCount) override;

private:
    // Cells column by column.
    std::vector<std::vector<WideString>> m_cells;
};

class TTntStringGrid : public TStringGrid {
public:
    explicit TTntStringGrid(TComponent *Owner) : TStringGrid(Owner) {}
    AnsiString ClassName() const override { return "TTntStringGrid"; }
};
