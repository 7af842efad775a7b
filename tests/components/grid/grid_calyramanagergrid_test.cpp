// The program's owner-drawn grid: posted selection message, column and row
// rules, ranges and the colours of its cells.
#include "components/calyramanagergrid.h"
#include "platform/vcl/dialogctrls.h"

#include "platform/vcl/forms.h"
#include "platform/win/input.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>

#include <vector>

namespace {

// Tracks grid as the editor sets it up: no fixed column, header row 0.
std::unique_ptr<TCalyraManagerGrid> MakeTracks(int cols = 1, int rows = 6)
{
    // The counts are set before the fixed counts, so with 3 columns and 6 rows the scrolled cells
    // run from column 0, row 1 to column 2, row 5, which the range test relies on.
    auto g = std::make_unique<TCalyraManagerGrid>(nullptr);
    g->SetBounds(0, 0, 500, 300);
    g->SetColCount(cols);
    g->SetRowCount(rows);
    g->SetFixedCols(0);
    g->SetFixedRows(1);
    return g;
}

// Reads row 0 of each column as UTF-8, giving the column titles from left to right for
// whole-vector comparisons.
std::vector<std::string> Titles(const TCalyraManagerGrid &g)
{
    std::vector<std::string> t;
    for (int c = 0; c < g.GetColCount(); ++c)
        t.push_back(g.GetCells(c, 0).ToUtf8());
    return t;
}

TEST(CalyraManagerGrid, NewGridLooksAsTheProgramWantsIt)
{
    TCalyraManagerGrid g(nullptr);
    EXPECT_TRUE(g.DoubleBuffered);
    EXPECT_EQ(g.GetColor(), 0xF0FBFF);
    EXPECT_EQ(g.GetBorderStyle(), bsGridNone);
    EXPECT_FALSE(g.GetTwoLinesPerCell());
    // The highlight starts as the all-zero rectangle; HighlightNone later gives all -1 instead.
    EXPECT_EQ(g.GetHighlight(), GridRect(0, 0, 0, 0));
    // The message is checked as a plain integer, so any change to the constant shows up here.
    EXPECT_EQ(int(WM_GRID_SELECTION_CHANGED), 1147);
}

TEST(CalyraManagerGrid, AcceptedSelectCellPostsOneMessageHandledAfterTheMove)
{
    auto g = MakeTracks(3, 6);
    std::vector<TGridRect> seen;
    g->OnSelectionChanged = [&](TObject *s) { seen.push_back(static_cast<TCalyraManagerGrid *>(s)->GetSelection()); };
    // From the first scrolled cell (0,1), Down moves to (0,2) and Right then moves to (1,2). Each
    // accepted move posts one message.
    g->Perform(WM_KEYDOWN, VK_DOWN, 1);
    g->Perform(WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_TRUE(seen.empty());  // posted, not sent
    // Delivers both posted messages. Each handler reads the grid's selection when it runs, so both
    // see (1,2) rather than the cell their own move reached.
    ProcessMessages();
    ASSERT_EQ(seen.size(), 2u);
    // Both handlers run after the grid took the last cell.
    EXPECT_EQ(seen[0], GridRect(1, 2, 1, 2));
    EXPECT_EQ(seen[1], GridRect(1, 2, 1, 2));
}

TEST(CalyraManagerGrid, RefusedSelectCellPostsNothing)
{
    auto g = MakeTracks(3, 6);
    int changed = 0;
    g->OnSelectionChanged = [&](TObject *) { ++changed; };
    // Every cell is refused, so neither the key nor the click below may move the selection.
    g->OnSelectCell = [](TObject *, int, int, bool &can) { can = false; };
    g->Perform(WM_KEYDOWN, VK_DOWN, 1);
    const TRect r = g->CellRect(2, 3);
    g->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeMouseLParam(r.Left + 2, r.Top + 2));
    g->Perform(WM_LBUTTONUP, 0, MakeMouseLParam(r.Left + 2, r.Top + 2));
    ProcessMessages();
    EXPECT_EQ(changed, 0);
    // The selection stays on the first scrolled cell, because nothing was ever accepted.
    EXPECT_EQ(g->GetSelection(), GridRect(0, 1, 0, 1));
}

TEST(CalyraManagerGrid, AddColumnReusesThePlaceholderThenFindsOrAppends)
{
    auto g = MakeTracks();
    // The single empty-titled column is a placeholder; text left in its cells must not survive its
    // reuse.
    g->SetCells(0, 3, "left over");
    EXPECT_EQ(g->AddColumn("EN"), 0);
    EXPECT_EQ(g->GetCells(0, 3).ToUtf8(), "");  // emptied
    EXPECT_EQ(g->AddColumn("DE"), 1);
    g->SetCells(1, 2, "kept");
    // A title that already exists returns its index and leaves the column and its cells as they
    // are.
    EXPECT_EQ(g->AddColumn("DE"), 1);  // present: nothing changed
    EXPECT_EQ(g->GetCells(1, 2).ToUtf8(), "kept");
    EXPECT_EQ(g->GetColCount(), 2);
    EXPECT_EQ(g->FindColumn("de"), -1);  // case-sensitive
    g->SetColCount(3);
    g->SetCells(2, 0, "EN");
    // With "EN" titled in columns 0 and 2, the later column is returned.
    EXPECT_EQ(g->FindColumn("EN"), 2);  // the rightmost of two
    EXPECT_TRUE(g->ColumnExists("EN"));
    EXPECT_FALSE(g->ColumnExists("FR"));
}

TEST(CalyraManagerGrid, DeleteColumnShiftsAndKeepsOneEmptyColumn)
{
    auto g = MakeTracks();
    for (const char *t : {"A", "B", "C"})
        g->AddColumn(t);
    g->SetCells(1, 4, "b4");
    // Column 0 goes, so B and its cell at row 4 shift from column 1 to column 0.
    g->DeleteColumn(0);
    EXPECT_EQ(Titles(*g), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(g->GetCells(0, 4).ToUtf8(), "b4");  // cells move with their column
    g->DeleteColumn(7);                            // outside: ignored
    // Deleting down to the last column keeps one column and clears its title and cells, so
    // AddColumn reuses it as a placeholder.
    g->DeleteColumn(1);
    g->DeleteColumn(0);
    EXPECT_EQ(g->GetColCount(), 1);
    EXPECT_EQ(Titles(*g), (std::vector<std::string>{""}));
    EXPECT_EQ(g->GetCells(0, 4).ToUtf8(), "");
    EXPECT_EQ(g->AddColumn("D"), 0);  // the empty column is free again
}

TEST(CalyraManagerGrid, CleanUpLeavesOneEmptyColumn)
{
    auto g = MakeTracks();
    for (const char *t : {"A", "B", "C", "D", "E"})
        g->AddColumn(t);
    g->SetCells(0, 2, "x");
    // Five titled columns and their cells collapse to one empty column.
    g->CleanUp();
    EXPECT_EQ(g->GetColCount(), 1);
    EXPECT_EQ(Titles(*g), (std::vector<std::string>{""}));
    EXPECT_EQ(g->GetCells(0, 2).ToUtf8(), "");
}

TEST(CalyraManagerGrid, RowsAreAddedEmptiedAndDeletedLikeColumns)
{
    auto g = MakeTracks(2, 3);
    g->SetCells(1, 1, "r1");
    g->SetCells(1, 2, "r2");
    // On a grid of 3 rows, AddRow returns the new last index, 3, with an empty row.
    EXPECT_EQ(g->AddRow(), 3);
    EXPECT_TRUE(g->IsRowEmpty(3));
    // Row 1 goes, "r2" moves up to row 1, and the count drops from 4 to 3.
    g->DeleteRow(1);
    EXPECT_EQ(g->GetRowCount(), 3);
    EXPECT_EQ(g->GetCells(1, 1).ToUtf8(), "r2");
    g->DeleteRow(2);
    // After DeleteRow(2) the count is 2. Row 1 is then the only scrolled row, so deleting it
    // clears it instead of removing it.
    g->DeleteRow(1);  // the last scrolled row: emptied, kept
    EXPECT_EQ(g->GetRowCount(), 2);
    EXPECT_TRUE(g->IsRowEmpty(1));
    g->DeleteRow(0);  // fixed: ignored
    EXPECT_EQ(g->GetRowCount(), 2);
    g->SetCells(0, 0, "title");
    // IsRowEmpty answers true for rows outside the scrolled range, whether they are fixed or
    // beyond the count, even when they hold text.
    EXPECT_TRUE(g->IsRowEmpty(0));  // outside the scrolled rows
    EXPECT_TRUE(g->IsRowEmpty(9));
}

// Holds one selection to set and whether GetSelectedCell should report it as a single cell.
struct RangeCase {
    TGridRect sel;
    bool single;
};

TEST(CalyraManagerGrid, RangesAndSelectedCell)
{
    auto g = MakeTracks(3, 6);
    EXPECT_TRUE(g->IsCellInGrid(0, 1));
    EXPECT_FALSE(g->IsCellInGrid(0, 0));
    EXPECT_FALSE(g->IsCellInGrid(3, 1));
    EXPECT_TRUE(g->DoesRectFitGrid(GridRect(0, 1, 2, 5)));
    EXPECT_FALSE(g->DoesRectFitGrid(GridRect(0, 0, 2, 5)));
    EXPECT_FALSE(g->DoesRectFitGrid(GridRect(0, 1, 3, 5)));
    // Only the bounds are checked: a reversed rectangle whose corners lie inside still fits.
    EXPECT_TRUE(g->DoesRectFitGrid(GridRect(2, 1, 0, 1)));  // Left <= Right is not asked

    // The cases are one cell, two cells in a row, no selection (all -1), and a cell in header row
    // 0. Only the first counts as a single selected cell.
    for (const RangeCase &c : {RangeCase{GridRect(1, 2, 1, 2), true}, RangeCase{GridRect(1, 2, 2, 2), false},
                               RangeCase{GridRect(-1, -1, -1, -1), false}, RangeCase{GridRect(1, 0, 1, 0), false}}) {
        g->ChangeSelection(c.sel.Left, c.sel.Top, c.sel.Right, c.sel.Bottom);
        // Both outputs start at 42, so an untouched pair sums to 84.
        int col = 42, row = 42;
        EXPECT_EQ(g->GetSelectedCell(col, row), c.single);
        if (c.single)
            EXPECT_EQ(col * 10 + row, c.sel.Left * 10 + c.sel.Top);
        else
            EXPECT_EQ(col + row, 84);  // untouched
    }
    // SelectAll spans the whole scrolled area, which is columns 0 to 2 and rows 1 to 5.
    g->SelectAll();
    EXPECT_EQ(g->GetSelection(), GridRect(0, 1, 2, 5));
    g->SelectNone();
    EXPECT_FALSE(g->IsCellSelected(0, 1));
    g->SetSelectedCell(2, 3);
    EXPECT_TRUE(g->IsCellSelected(2, 3));
    g->ChangeHighlight(0, 2, 1, 4);
    EXPECT_TRUE(g->IsCellHighlighted(1, 4));
    EXPECT_FALSE(g->IsCellHighlighted(2, 4));
    g->HighlightAll();
    EXPECT_EQ(g->GetHighlight(), GridRect(0, 1, 2, 5));
    g->HighlightNone();
    EXPECT_EQ(g->GetHighlight(), GridRect(-1, -1, -1, -1));
}

TEST(CalyraManagerGrid, ColumnWidthChangesAreReported)
{
    auto g = MakeTracks(3, 6);
    int n = 0;
    g->OnColWidthsChanged = [&](TObject *) { ++n; };
    // One width change raises OnColWidthsChanged exactly once.
    g->SetColWidths(1, 120);
    EXPECT_EQ(n, 1);
}

QColor PixelAt(const QImage &img, int x, int y) { return QColor(img.pixel(x, y)); }
// Turns a $BBGGRR value into a QColor with the low byte as red, so 0x0000FF becomes red 255.
QColor Bgr(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

TEST(CalyraManagerGrid, CellColoursFollowTheirState)
{
    // Numbers grid layout: one fixed column with row numbers.
    auto g = std::make_unique<TCalyraManagerGrid>(nullptr);
    // The fixed counts keep their defaults here, so column 0 and row 0 are fixed, as the checks on
    // (0,3) and (2,0) show.
    g->SetBounds(0, 0, 400, 200);
    g->SetColCount(4);
    g->SetRowCount(6);
    g->ChangeSelection(1, 1, 1, 1);
    g->ChangeHighlight(2, 2, 2, 2);
    // Only cell (3,3) gets its colour from the owner; every other cell keeps its state colour.
    g->OnGetCellColor = [](TObject *, int c, int r, const WideString, TColor &v) {
        if (c == 3 && r == 3)
            v = 0x00FF00;
    };
    // Only cell (3,4) gets a corner colour. It fills a small area at the cell's top right.
    g->OnGetCornerColor = [](TObject *, int c, int r, const WideString, TColor &v) {
        if (c == 3 && r == 4)
            v = 0x0000FF;
    };
    g->OnGetCellText = [](TObject *, int c, int r, int, WideString &, bool &, bool &, bool &cross) {
        cross = c == 2 && r == 5;
    };
    const QImage img = g->Widget()->grab().toImage();
    // Samples 3 pixels in from the left and bottom edges, away from the frame line and the
    // top-right corner mark.
    auto inside = [&](int c, int r) {
        const TRect rc = g->CellRect(c, r);
        return PixelAt(img, rc.Left + 3, rc.Bottom - 3);
    };
    EXPECT_EQ(inside(0, 0), Bgr(0xFFFFFF));  // corner header cell
    EXPECT_EQ(inside(2, 0), Bgr(0x5656D0));  // fixed
    EXPECT_EQ(inside(0, 3), Bgr(0x5656D0));
    EXPECT_EQ(inside(1, 1), Bgr(0xC0C0C0));  // selected, grid without focus
    EXPECT_EQ(inside(2, 2), Bgr(0x800000));  // highlighted
    EXPECT_EQ(inside(1, 3), Bgr(0xF0FFFF));  // ordinary
    EXPECT_EQ(inside(3, 3), Bgr(0x00FF00));  // owner's colour
    const TRect frame = g->CellRect(1, 3);
    // The cell's left edge at this height lies on its frame line, not on its fill.
    EXPECT_EQ(PixelAt(img, frame.Left, frame.Top + 5), Bgr(0x3636B8));
    const TRect corner = g->CellRect(3, 4);
    EXPECT_EQ(PixelAt(img, corner.Right - 2, corner.Top + 2), Bgr(0x0000FF));
    // Slightly left and below the corner sample lies the corner area's diagonal edge, which is
    // drawn in black.
    EXPECT_EQ(PixelAt(img, corner.Right - 5, corner.Top + 4), Bgr(0x000000));  // the diagonal edge
    const TRect noCorner = g->CellRect(3, 3);
    // Without a corner colour, that spot shows the owner's cell colour.
    EXPECT_EQ(PixelAt(img, noCorner.Right - 2, noCorner.Top + 2), Bgr(0x00FF00));
    const TRect crossed = g->CellRect(2, 5);
    // The crossed cell's top-left pixel takes the same colour as the frame line checked above.
    EXPECT_EQ(PixelAt(img, crossed.Left + 1, crossed.Top + 1), Bgr(0x3636B8));
}

TEST(CalyraManagerGrid, PrintClientOnAHiddenGridWithVisibilityCheckPaintsNothing)
{
    auto g = MakeTracks(2, 3);
    TBitmap bmp;
    bmp.SetSize(100, 60);
    g->SetVisible(false);
    // With PRF_CHECKVISIBLE a hidden grid paints nothing, so the fresh bitmap stays white.
    g->Perform(WM_PRINTCLIENT, WPARAM(bmp.Canvas()->GetHandle()), PRF_CHECKVISIBLE | PRF_CLIENT);
    EXPECT_EQ(bmp.Canvas()->GetPixel(5, 5), clWhite);
    // Without the visibility flag the hidden grid still paints, and pixel (5,5) falls in the
    // header row.
    g->Perform(WM_PRINTCLIENT, WPARAM(bmp.Canvas()->GetHandle()), PRF_CLIENT);
    EXPECT_EQ(bmp.Canvas()->GetPixel(5, 5), 0x5656D0);  // header row
}

TEST(CalyraManagerGrid, TwoLineTracksGridScreenshot)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 560, 260);
    TCalyraManagerGrid numbers(&form);
    numbers.SetParent(&form);
    numbers.SetBounds(0, 0, 80, 260);
    numbers.SetColCount(2);
    numbers.SetRowCount(8);
    // The rows are 40 pixels high to leave room for the two-line cells of the tracks grid beside
    // it.
    numbers.SetDefaultRowHeight(40);
    numbers.SetAlignment(taRightJustify);
    for (int r = 1; r < 8; ++r) {
        numbers.SetCells(0, r, WideString(IntToStr(r)));
        numbers.SetCells(1, r, WideString(IntToStr(100 + r)));
    }
    // Column 0 of the numbers grid is narrowed to 20, and its row numbers are tested below.
    numbers.SetColWidths(0, 20);
    TCalyraManagerGrid tracks(&form);
    tracks.SetParent(&form);
    tracks.SetBounds(80, 0, 480, 260);
    tracks.SetFixedCols(0);
    tracks.SetRowCount(8);
    tracks.SetColCount(1);
    tracks.SetDefaultRowHeight(40);
    tracks.SetDefaultColWidth(150);
    // Each cell shows its main text plus a second line from OnGetCellAdditionalText.
    tracks.SetTwoLinesPerCell(true);
    // The first AddColumn reuses the empty placeholder, so the three titles give three columns.
    tracks.AddColumn("English");
    tracks.AddColumn("Deutsch");
    tracks.AddColumn("Français");
    tracks.SetCells(0, 1, "C:\\Tours\\Castle\\Audio\\English\\01 Entrance hall.mp3");
    tracks.SetCells(0, 2, "Rock & Roll.mp3");
    tracks.SetCells(1, 1, "Eingang.mp3");
    tracks.SetCells(2, 3, "missing.mp3");
    // Every cell reserves 24 pixels for the icon. OnUserDrawIcon fills a bar there for data rows
    // only.
    tracks.OnGetUserIconWidth = [](TObject *, int &w) { w = 24; };
    tracks.OnUserDrawIcon = [](TObject *, TCanvas *c, TRect r, int, int row) {
        if (row > 0) {
            c->Brush()->Color = 0x40A040;
            c->FillRect(Rect(r.Left + 4, r.Top + 4, r.Right - 4, r.Top + 20));
        }
    };
    // Every cell asks for its text to be minimized. One cell is marked missing and one is crossed.
    tracks.OnGetCellText = [](TObject *, int c, int r, int, WideString &, bool &missing, bool &minimize, bool &cross) {
        minimize = true;
        missing = c == 2 && r == 3;
        cross = c == 1 && r == 4;
    };
    tracks.OnGetCellAdditionalText = [](TObject *, int, int r, int, WideString &v, bool &, bool &, bool &) {
        if (r == 1)
            v = "00:02'31\"";
    };
    tracks.OnGetCornerColor = [](TObject *, int c, int r, const WideString, TColor &v) {
        if (c == 0 && r == 2)
            v = 0x00C000;
    };
    tracks.ChangeSelection(1, 1, 1, 2);
    tracks.ChangeHighlight(0, 4, 0, 5);
    const QImage img = form.Widget()->grab().toImage();
    // The image is saved for viewing only; no assertion reads it back.
    img.save("grid_screenshot.png");
    // The turned row numbers are drawn in white on the fixed colour (their
    // edges blend with it).
    bool white = false;
    const TRect num = numbers.CellRect(0, 3);
    // The scan skips one pixel at each side of the cell and counts any pixel with green above 200
    // as white text.
    for (int y = num.Top; y < num.Bottom; ++y)
        for (int x = num.Left + 1; x < num.Right - 1; ++x)
            white = white || img.pixelColor(x, y).green() > 200;
    EXPECT_TRUE(white);
}

}  // namespace

namespace {

TEST(CalyraManagerGrid, SelectedCellsOfAFocusedGrid)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    TCalyraManagerGrid g(&form);
    g.SetParent(&form);
    g.SetBounds(0, 0, 400, 200);
    g.SetRowCount(6);
    form.Show();
    form.Widget()->activateWindow();
    g.SetFocus();
    ProcessMessages();
    // The focused colours can only be checked once the grid really holds keyboard focus.
    if (!g.Focused())
        GTEST_SKIP() << "no keyboard focus on this platform";
    g.ChangeSelection(1, 1, 2, 2);
    g.ChangeHighlight(2, 2, 2, 2);
    auto inside = [&](const QImage &img, int c, int r) {
        const TRect rc = g.CellRect(c, r);
        return QColor(img.pixel(rc.Left + 3, rc.Bottom - 3));
    };
    QImage img = g.Widget()->grab().toImage();
    EXPECT_EQ(inside(img, 1, 1), QColor(0xEF, 0x6C, 0x6C));  // $6C6CEF
    // A cell that is both selected and highlighted shows its own colour, unlike either state
    // alone.
    EXPECT_EQ(inside(img, 2, 2), QColor(0x80, 0x00, 0x80));  // selected and highlighted
    // With goEditing set, the selected cell of a focused grid takes another colour.
    g.SetOptions(g.GetOptions() | goEditing);
    img = g.Widget()->grab().toImage();
    EXPECT_EQ(inside(img, 1, 1), QColor(0x00, 0xE1, 0xA9));  // $A9E100
}

}  // namespace
