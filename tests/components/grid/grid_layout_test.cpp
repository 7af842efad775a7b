// The grid's geometry, scrolling and selection model.
#include "platform/vcl/gridlayout.h"

#include <gtest/gtest.h>

namespace {

// 10 columns of 50, 20 rows of 20, one fixed column and row, lines of 1,
// shown in 200 x 100 pixels: fixed part 51 x 21, 2 whole columns and 3 whole
// rows after it (51 + 3 * 51 = 204 > 200; 21 + 3 * 21 = 84, + 21 = 105 > 100).
TGridLayout MakeLayout()
{
    TGridLayout g;
    g.SetColCount(10);
    g.SetRowCount(20);
    g.SetDefaultColWidth(50);
    g.SetDefaultRowHeight(20);
    g.SetClientSize(200, 100);
    return g;
}

TEST(GridLayout, NewGridHasVclDefaults)
{
    TGridLayout g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.DefaultColWidth(), 64);
    EXPECT_EQ(g.DefaultRowHeight(), 24);
    EXPECT_EQ(g.Selection(), GridRect(1, 1, 1, 1));
}

TEST(GridLayout, CellRectsFollowFixedPartThenTopLeft)
{
    TGridLayout g = MakeLayout();
    EXPECT_EQ(g.CellRect(0, 0), Rect(0, 0, 50, 20));
    EXPECT_EQ(g.CellRect(1, 1), Rect(51, 21, 101, 41));
    EXPECT_EQ(g.CellRect(3, 4), Rect(153, 84, 203, 104));  // partly on view: whole rectangle
    EXPECT_EQ(g.CellRect(4, 1), TRect{});                  // beyond the right edge
    EXPECT_EQ(g.CellRect(10, 1), TRect{});                 // outside the grid
    EXPECT_EQ(g.CellRect(-1, 0), TRect{});

    ASSERT_TRUE(g.SetTopLeft(5, 10));
    EXPECT_EQ(g.CellRect(5, 10), Rect(51, 21, 101, 41));
    EXPECT_EQ(g.CellRect(0, 10), Rect(0, 21, 50, 41));  // the fixed column stays
    EXPECT_EQ(g.CellRect(5, 0), Rect(51, 0, 101, 20));  // the fixed row stays
    EXPECT_EQ(g.CellRect(1, 1), TRect{});               // scrolled away
}

TEST(GridLayout, MouseToCellMatchesCellRect)
{
    TGridLayout g = MakeLayout();
    g.SetTopLeft(3, 7);
    for (int x = 0; x < 200; x += 7)
        for (int y = 0; y < 100; y += 5) {
            const TGridCoord c = g.MouseToCell(x, y);
            ASSERT_GE(c.X, 0) << x << "," << y;
            const TRect r = g.CellRect(c.X, c.Y);
            EXPECT_TRUE(x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) << x << "," << y;
        }
    EXPECT_EQ(g.MouseToCell(-1, 5), (TGridCoord{-1, -1}));
    EXPECT_EQ(g.MouseToCell(5, 100), (TGridCoord{-1, -1}));
    // A small grid leaves empty client area to the right.
    TGridLayout s;
    s.SetClientSize(1000, 1000);
    EXPECT_EQ(s.MouseToCell(5 * 65 + 1, 5), (TGridCoord{-1, -1}));
}

TEST(GridLayout, ScrollingIsClampedToTheLastPage)
{
    TGridLayout g = MakeLayout();
    EXPECT_EQ(g.VisibleColCount(), 2);
    EXPECT_EQ(g.VisibleRowCount(), 3);
    EXPECT_EQ(g.MaxLeftCol(), 8);  // columns 8, 9 wholly on view
    EXPECT_EQ(g.MaxTopRow(), 17);  // rows 17..19
    g.SetTopLeft(100, 100);
    EXPECT_EQ(g.LeftCol(), 8);
    EXPECT_EQ(g.TopRow(), 17);
    g.SetTopLeft(-5, 0);
    EXPECT_EQ(g.LeftCol(), 1);
    EXPECT_EQ(g.TopRow(), 1);
    EXPECT_FALSE(g.SetTopLeft(1, 1));
}

TEST(GridLayout, ScrollInViewMovesTheLeast)
{
    TGridLayout g = MakeLayout();
    EXPECT_FALSE(g.ScrollInView(2, 3));
    EXPECT_TRUE(g.ScrollInView(2, 8));
    EXPECT_EQ(g.TopRow(), 6);  // row 8 the last whole row: 6, 7, 8
    EXPECT_TRUE(g.ScrollInView(5, 2));
    EXPECT_EQ(g.TopRow(), 2);
    EXPECT_EQ(g.LeftCol(), 4);
    EXPECT_FALSE(g.ScrollInView(0, 0));  // fixed cells are always on view
}

TEST(GridLayout, SpanCoversOnlyCellsMeetingTheRectangle)
{
    TGridLayout g;
    g.SetColCount(128);
    g.SetRowCount(2049);
    g.SetClientSize(1280, 800);
    g.SetTopLeft(40, 1000);
    TGridSpan fc, c, fr, r;
    g.SpanOf(Rect(0, 0, 1280, 800), fc, c, fr, r);
    EXPECT_EQ(fc.First, 0);
    EXPECT_EQ(fc.Last, 0);
    EXPECT_EQ(c.First, 40);
    EXPECT_EQ(c.Last, 40 + (1280 - 65) / 65);
    EXPECT_EQ(r.First, 1000);
    EXPECT_EQ(r.Last, 1030);  // 31 whole rows of 25 below the fixed row fill 800

    // A rectangle inside one scrolled cell touches that cell only.
    const TRect cell = g.CellRect(42, 1003);
    g.SpanOf(Rect(cell.Left + 2, cell.Top + 2, cell.Left + 4, cell.Top + 4), fc, c, fr, r);
    EXPECT_TRUE(fc.Empty());
    EXPECT_TRUE(fr.Empty());
    EXPECT_EQ(c.First, 42);
    EXPECT_EQ(c.Last, 42);
    EXPECT_EQ(r.First, 1003);
    EXPECT_EQ(r.Last, 1003);
}

TEST(GridLayout, SelectionIsAnchorAndCurrent)
{
    TGridLayout g = MakeLayout();
    g.MoveCurrent(4, 6, false);
    g.MoveCurrent(2, 3, true);
    EXPECT_EQ(g.Selection(), GridRect(2, 3, 4, 6));
    EXPECT_EQ(g.Anchor(), (TGridCoord{4, 6}));
    g.MoveCurrent(5, 5, false);
    EXPECT_EQ(g.Selection(), GridRect(5, 5, 5, 5));
    g.SetSelection(GridRect(-1, -1, -1, -1));
    EXPECT_FALSE(g.HasCurrent());
    EXPECT_EQ(g.Selection(), GridRect(-1, -1, -1, -1));
    // Extending from no selection starts a new one.
    g.MoveCurrent(3, 3, true);
    EXPECT_EQ(g.Selection(), GridRect(3, 3, 3, 3));
    // Shrinking the grid keeps the selection inside it.
    g.SetSelection(GridRect(2, 2, 9, 19));
    g.SetColCount(4);
    g.SetRowCount(4);
    EXPECT_EQ(g.Selection(), GridRect(2, 2, 3, 3));
}

TEST(GridLayout, MovedColumnsKeepTheirWidths)
{
    TGridLayout g = MakeLayout();
    g.SetColWidth(2, 80);
    g.MoveColumn(2, 5);
    EXPECT_EQ(g.ColWidth(5), 80);
    EXPECT_EQ(g.ColWidth(2), 50);
    g.MoveColumn(5, 42);  // ignored
    EXPECT_EQ(g.ColWidth(5), 80);
}

TEST(GridLayout, ColumnEdgeIsFoundNearTheGridLine)
{
    TGridLayout g = MakeLayout();
    EXPECT_EQ(g.ColumnEdgeAt(50, 5, 2), 0);
    EXPECT_EQ(g.ColumnEdgeAt(99, 5, 2), 1);
    EXPECT_EQ(g.ColumnEdgeAt(75, 5, 2), -1);
}

}  // namespace
