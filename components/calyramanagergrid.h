// The program's grid of UTF-16 cells. It paints every cell itself and asks
// its owner, cell by cell at every paint, for the text shown, three marks
// (missing: struck out in grey; minimize: shortened as a path; crossout:
// both diagonals), the background colour, a corner mark, a second line and
// an icon strip. Beside the selection it keeps a highlight rectangle that
// the owner moves and that is painted over the selection colours.
//
// Selection changes are reported through message WM_GRID_SELECTION_CHANGED
// posted to the grid itself, so OnSelectionChanged runs after the grid has
// taken the new cell. Columns are found and added by their title in row 0;
// deleting the last scrolled column or row empties it instead.
#pragma once

#include "platform/vcl/grids.h"
#include "platform/vcl/imglist.h"

enum : UINT { WM_GRID_SELECTION_CHANGED = WM_USER + 123 };

// The corner colour that means "no corner mark".
constexpr TColor clNoCorner = 0x1FFFFFFF;

// (Sender, ACol, ARow, AWidth, Value, missing, minimize, crossout)
using TGetCellTextEvent = std::function<void(TObject *Sender, int ACol, int ARow, int AWidth, WideString &Value,
                                             bool &missing, bool &minimize, bool &crossout)>;
using TGetCellColorEvent = std::function<void(TObject *Sender, int ACol, int ARow, const WideString AText, TColor &Value)>;
using TGetUserIconWidthEvent = std::function<void(TObject *Sender, int &AWidth)>;
using TUserDrawIconEvent = std::function<void(TObject *Sender, TCanvas *ACanvas, TRect ARect, int ACol, int ARow)>;

class TCalyraManagerGrid : public TTntStringGrid {
public:
    explicit TCalyraManagerGrid(TComponent *Owner);
    ~TCalyraManagerGrid() override;
    AnsiString ClassName() const override { return "TCalyraManagerGrid"; }

    TGetCellTextEvent OnGetCellText;
    TGetCellTextEvent OnGetCellAdditionalText;
    TGetCellColorEvent OnGetCellColor;
    TGetCellColorEvent OnGetCornerColor;
    TGetUserIconWidthEvent OnGetUserIconWidth;
    TUserDrawIconEvent OnUserDrawIcon;
    TNotifyEvent OnSelectionChanged;
    TNotifyEvent OnColWidthsChanged;

    TImageList *GetImageList() const { return m_imageList; }
    void SetImageList(TImageList *Value);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value);
    bool GetTwoLinesPerCell() const { return m_twoLinesPerCell; }
    void SetTwoLinesPerCell(bool Value);

    // Asks the string grid (OnSelectCell); when allowed posts
    // WM_GRID_SELECTION_CHANGED (ACol, ARow) to the grid and answers true.
    bool SelectCell(int ACol, int ARow) override;

    // Empties the grid down to one scrolled column with an empty title.
    void CleanUp();
    // A scrolled cell of the grid.
    bool IsCellInGrid(int ACol, int ARow) const;
    bool DoesRectFitGrid(const TGridRect &R) const;

    void SelectAll();
    void SelectNone();
    void ChangeSelection(int Left, int Top, int Right, int Bottom);
    bool IsCellSelected(int ACol, int ARow) const;
    void SetSelectedCell(int ACol, int ARow);
    // True with the cell when the selection is one scrolled cell.
    bool GetSelectedCell(int &ACol, int &ARow) const;

    void HighlightAll();
    void HighlightNone();
    void ChangeHighlight(int Left, int Top, int Right, int Bottom);
    bool IsCellHighlighted(int ACol, int ARow) const;
    TGridRect GetHighlight() const { return m_highlight; }

    // Column maintenance by title in row 0 (for grids without fixed columns).
    int AddColumn(const WideString &Title);
    void CleanUpColumn(int ACol);
    void DeleteColumn(int ACol) override;
    void MoveColumn(int FromIndex, int ToIndex) { TTntStringGrid::MoveColumn(FromIndex, ToIndex); }
    // The rightmost column titled Title (exactly); -1 when none.
    int FindColumn(const WideString &Title) const;
    bool ColumnExists(const WideString &Title) const { return FindColumn(Title) >= 0; }

    int AddRow();
    void CleanUpRow(int ARow);
    void DeleteRow(int ARow) override;
    void MoveRow(int FromIndex, int ToIndex) { TTntStringGrid::MoveRow(FromIndex, ToIndex); }
    // A row outside the scrolled rows counts as empty; else every cell of
    // it, fixed columns included, must be empty.
    bool IsRowEmpty(int ARow) const;

    // Repaints one cell.
    void RedrawCell(int ACol, int ARow);

protected:
    void DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState) override;
    void ColWidthsChanged() override;
    void Dispatch(TMessage &Message) override;

private:
    TImageList *m_imageList = nullptr;
    TAlignment m_alignment = taLeftJustify;
    bool m_twoLinesPerCell = false;
    TGridRect m_highlight{0, 0, 0, 0};
};
