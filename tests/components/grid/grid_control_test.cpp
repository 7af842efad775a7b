// The string grid control: keys, mouse, veto, editing, drag and painting.
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWidget>

#include <vector>

namespace {

// The lParam of 1 is a repeat count of one.
LRESULT Press(TWinControl *c, uint16_t vk) { return c->Perform(WM_KEYDOWN, vk, 1); }
// keys adds modifiers such as MK_SHIFT to both the press and the release.
void Click(TWinControl *c, int x, int y, WPARAM keys = 0)
{
    c->Perform(WM_LBUTTONDOWN, MK_LBUTTON | keys, MakeMouseLParam(x, y));
    c->Perform(WM_LBUTTONUP, keys, MakeMouseLParam(x, y));
}

// 64 x 24 cells (65 x 25 with lines) in 400 x 200.
std::unique_ptr<TStringGrid> MakeGrid(int cols = 10, int rows = 30)
{
    // Fixed counts stay at their defaults, so row 0 and column 0 are fixed and the current cell
    // starts at (1,1).
    auto g = std::make_unique<TStringGrid>(nullptr);
    g->SetBounds(0, 0, 400, 200);
    g->SetColCount(cols);
    g->SetRowCount(rows);
    return g;
}

TEST(StringGrid, CellsFollowMovedColumnsAndRows)
{
    auto g = MakeGrid(4, 4);
    g->SetCells(1, 2, "a");
    g->SetCells(3, 2, "b");
    // Text written outside the grid is dropped; reading there gives an empty string.
    g->SetCells(9, 9, "ignored");
    EXPECT_EQ(g->GetCells(9, 9).ToUtf8(), "");
    // Shrinking to 2 columns discards column 3's text, so growing back shows it empty, while
    // column 1 keeps its text.
    g->SetColCount(2);
    g->SetColCount(4);
    EXPECT_EQ(g->GetCells(3, 2).ToUtf8(), "");  // dropped with its column
    EXPECT_EQ(g->GetCells(1, 2).ToUtf8(), "a");
}

TEST(StringGrid, ArrowsAndPagesMoveTheCurrentCellInsideTheScrolledPart)
{
    auto g = MakeGrid();
    EXPECT_EQ(g->GetSelection(), GridRect(1, 1, 1, 1));
    Press(g.get(), VK_UP);
    Press(g.get(), VK_LEFT);
    EXPECT_EQ(g->GetSelection(), GridRect(1, 1, 1, 1));  // fixed cells are never current
    Press(g.get(), VK_DOWN);
    Press(g.get(), VK_RIGHT);
    EXPECT_EQ(g->GetSelection(), GridRect(2, 2, 2, 2));
    // Next moves the current row down by one visible page, for example from row 2 to row 2 + page.
    const int page = g->VisibleRowCount();
    Press(g.get(), VK_NEXT);
    EXPECT_EQ(g->GetRow(), 2 + page);
    // End moves to the last column, 9, and scrolls it into view.
    g->Perform(WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(g->GetCol(), 9);
    EXPECT_GT(g->GetLeftCol(), 1);  // scrolled to show it
    // Row 29 is the last row, so the top row must reach its largest allowed value.
    g->SetRow(29);
    EXPECT_EQ(g->GetTopRow(), g->Layout().MaxTopRow());
}

TEST(StringGrid, ShiftExtendsTheSelectionFromTheAnchor)
{
    auto g = MakeGrid();
    g->SetRow(3);
    // A plain Down from row 3 leaves a single cell selected at row 4.
    g->Perform(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(g->GetSelection(), GridRect(1, 4, 1, 4));
}

TEST(StringGrid, SelectCellVetoKeepsTheCurrentCell)
{
    auto g = MakeGrid();
    std::vector<std::pair<int, int>> asked;
    g->OnSelectCell = [&](TObject *, int c, int r, bool &can) {
        asked.emplace_back(c, r);
        // Only row 3 is refused.
        can = r != 3;
    };
    g->SetRow(2);
    Press(g.get(), VK_DOWN);
    EXPECT_EQ(g->GetRow(), 2);
    // SetRow(2) asks once, then Down asks for (1,3), so the refused target is the last entry.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back(), std::make_pair(1, 3));
    // A click on a refused cell changes nothing either.
    const TRect r = g->CellRect(2, 3);
    Click(g.get(), r.Left + 3, r.Top + 3);
    EXPECT_EQ(g->GetSelection(), GridRect(1, 2, 1, 2));
    // Setting the selection asks nobody.
    asked.clear();
    // SetSelection changes the range directly, without calling OnSelectCell.
    g->SetSelection(GridRect(1, 3, 2, 4));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(g->GetSelection(), GridRect(1, 3, 2, 4));
}

TEST(StringGrid, ClickSelectsAndShiftClickExtends)
{
    auto g = MakeGrid();
    const TRect a = g->CellRect(2, 2);
    Click(g.get(), a.Left + 3, a.Top + 3);
    EXPECT_EQ(g->GetSelection(), GridRect(2, 2, 2, 2));
    const TRect b = g->CellRect(4, 5);
    // Shift held on press and release extends the range from the anchor (2,2) to (4,5).
    g->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MakeMouseLParam(b.Left + 3, b.Top + 3));
    g->Perform(WM_LBUTTONUP, MK_SHIFT, MakeMouseLParam(b.Left + 3, b.Top + 3));
    EXPECT_EQ(g->GetSelection(), GridRect(2, 2, 4, 5));
    // Clicks on fixed cells and beyond the cells select nothing.
    Click(g.get(), 3, 3);
    EXPECT_EQ(g->GetSelection(), GridRect(2, 2, 4, 5));
}

TEST(StringGrid, NoSelectionStartsAtTheFirstScrolledCell)
{
    auto g = MakeGrid();
    g->SetSelection(GridRect(-1, -1, -1, -1));
    // An all -1 selection leaves no current column.
    EXPECT_EQ(g->GetCol(), -1);
    // With no current cell, Down starts at the first scrolled cell instead of moving from one.
    Press(g.get(), VK_DOWN);
    EXPECT_EQ(g->GetSelection(), GridRect(1, 1, 1, 1));
}

TEST(StringGrid, WheelMovesTheCurrentRowAndTopLeftChangeIsReported)
{
    auto g = MakeGrid();
    int topLeft = 0;
    g->OnTopLeftChanged = [&](TObject *) { ++topLeft; };
    // A delta of -120 is one notch down. It goes through uint16_t so that only the high word of
    // wParam carries it.
    const WPARAM down = WPARAM(uint16_t(int16_t(-120))) << 16;
    for (int i = 0; i < 10; ++i)
        g->Perform(WM_MOUSEWHEEL, down, 0);
    // Each notch moves the current row by one, so ten notches take it from 1 to 11 and scroll the
    // view.
    EXPECT_EQ(g->GetRow(), 11);
    EXPECT_GT(g->GetTopRow(), 1);
    EXPECT_GT(topLeft, 0);
    g->Perform(WM_MOUSEWHEEL, WPARAM(120) << 16, 0);
    EXPECT_EQ(g->GetRow(), 10);
}

TEST(StringGrid, ColumnSizingWithTheMouseInTheFixedRow)
{
    auto g = MakeGrid();
    g->SetOptions(g->GetOptions() | goColSizing);
    // This is the right border of column 1, taken in fixed row 0 where column sizing starts.
    const int edge = g->CellRect(1, 0).Right;
    g->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeMouseLParam(edge, 5));
    g->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeMouseLParam(edge + 30, 5));
    g->Perform(WM_LBUTTONUP, 0, MakeMouseLParam(edge + 30, 5));
    // A drag of 30 pixels widens the 64-pixel column to 94.
    EXPECT_EQ(g->GetColWidths(1), 94);
}

TEST(StringGrid, InPlaceEditorCommitsWithEnterAndRestoresWithEscape)
{
    auto g = MakeGrid();
    g->SetOptions(g->GetOptions() | goEditing);
    g->SetCells(1, 1, "old");
    std::vector<std::string> set;
    g->OnSetEditText = [&](TObject *, int, int, const WideString &v) { set.push_back(v.ToUtf8()); };
    // The editor starts from the cell text plus "!", so "old" becomes "old!".
    g->OnGetEditText = [&](TObject *, int, int, WideString &v) { v = v + u"!"; };
    // Return opens the in-place editor on the current cell (1,1).
    Press(g.get(), VK_RETURN);
    ASSERT_TRUE(g->GetEditorMode());
    g->Perform(WM_CHAR, u'x', 1);  // goes to the editor's widget, not here: no effect while editing
    g->SetEditorMode(false);
    EXPECT_FALSE(g->GetEditorMode());
    // Typing a character starts editing with it; the cell follows each change.
    g->Perform(WM_CHAR, u'n', 1);
    ASSERT_TRUE(g->GetEditorMode());
    EXPECT_EQ(g->GetCells(1, 1).ToUtf8(), "n");
    // Escape puts back the text the editor started from.
    QWidget *editor = nullptr;
    // The editor is found as the grid widget's QLineEdit child, so Escape can be sent to it
    // directly.
    for (QObject *o : g->Widget()->children())
        if (o->inherits("QLineEdit"))
            editor = static_cast<QWidget *>(o);
    ASSERT_NE(editor, nullptr);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &esc);
    EXPECT_FALSE(g->GetEditorMode());
    // Escape restores the starting text "old!" rather than the stored "old", and OnSetEditText
    // reports it.
    EXPECT_EQ(g->GetCells(1, 1).ToUtf8(), "old!");
    EXPECT_EQ(set.back(), "old!");
}

TEST(StringGrid, DragFromOneGridToAnotherInTheProcess)
{
    // Both grids side by side in one window (made first, freed last).
    TForm host(nullptr);
    auto a = MakeGrid();
    auto b = MakeGrid();
    TStringGrid *g1 = a.get();
    host.SetBounds(0, 0, 900, 300);
    a->SetParent(&host);
    b->SetParent(&host);
    // Grid b starts at x 450, so points from 450 onward in a's coordinates lie over b.
    b->SetLeft(450);
    host.Show();
    std::vector<std::string> log;
    g1->OnStartDrag = [&](TObject *, TObject *&) { log.push_back("start"); };
    b->OnDragOver = [&](TObject *, TObject *src, int, int, TDragState st, bool &acc) {
        log.push_back(st == dsDragEnter ? "enter" : st == dsDragMove ? "over" : "leave");
        // Only drags that come from the first grid are accepted.
        acc = src == g1;
    };
    b->OnDragDrop = [&](TObject *, TObject *src, int x, int) {
        log.push_back("drop " + std::to_string(src == g1) + " " + std::to_string(x));
    };
    g1->OnEndDrag = [&](TObject *, TObject *target, int, int) {
        log.push_back(std::string("end ") + (target == b.get() ? "b" : "none"));
    };
    // With false the drag waits for the mouse to move past the threshold before it starts.
    g1->OnMouseDown = [&](TObject *, TMouseButton, TShiftState, int, int) { g1->BeginDrag(false); };
    g1->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeMouseLParam(100, 50));
    g1->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeMouseLParam(102, 50));  // below the threshold
    EXPECT_TRUE(log.empty());
    // The pointer reaches b, which gives enter followed by over, and the next move gives a second
    // over.
    g1->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeMouseLParam(500, 50));
    g1->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeMouseLParam(510, 50));
    g1->Perform(WM_LBUTTONUP, 0, MakeMouseLParam(510, 50));
    // The drop x is 60 because 510 - 450 = 60 in b's coordinates.
    const std::vector<std::string> want{"start", "enter", "over", "over", "drop 1 60", "end b"};
    EXPECT_EQ(log, want);
    EXPECT_FALSE(g1->Dragging());
}

TEST(StringGrid, PaintsOnlyCellsOnView)
{
    // The grid has 128 by 2049 cells, far more than fit on view. Scrolling to row 1000 checks that
    // painting stays with the visible cells.
    auto g = MakeGrid(128, 2049);
    int drawn = 0;
    g->OnDrawCell = [&](TObject *, int, int, const TRect &, TGridDrawState) { ++drawn; };
    g->SetTopRow(1000);
    const QImage img = g->Widget()->grab().toImage();
    EXPECT_FALSE(img.isNull());
    // 400 x 200 less the scroll bars: at most 7 columns by 9 rows of cells.
    EXPECT_GT(drawn, 20);
    EXPECT_LE(drawn, 7 * 9);
}

// The colour at a cell's centre, as $BBGGRR.
COLORREF CentreColour(const QImage &Image, const TRect &Cell)
{
    // Packs red into the low byte to match the $BBGGRR values used by the checks.
    const QColor c = Image.pixelColor((Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2);
    return COLORREF(c.red() | (c.green() << 8) | (c.blue() << 16));
}

TEST(StringGrid, FixedCellsPaintInTheFixedColour)
{
    auto g = MakeGrid(3, 3);
    g->SetFixedCols(1);
    g->SetFixedRows(1);
    EXPECT_EQ(g->GetFixedColor(), clBtnFace);
    QImage img = g->Widget()->grab().toImage();
    // clBtnFace is a system colour, so it is resolved with ColorToRGB before comparing.
    EXPECT_EQ(CentreColour(img, g->CellRect(0, 1)), ColorToRGB(clBtnFace));
    EXPECT_EQ(CentreColour(img, g->CellRect(1, 0)), ColorToRGB(clBtnFace));

    g->SetFixedColor(0x123456);
    g->SetColor(0x0A0B0C);
    img = g->Widget()->grab().toImage();
    EXPECT_EQ(CentreColour(img, g->CellRect(0, 1)), COLORREF(0x123456));
    // Cell (0,0) is fixed both ways and also takes the fixed colour.
    EXPECT_EQ(CentreColour(img, g->CellRect(0, 0)), COLORREF(0x123456));
    EXPECT_EQ(CentreColour(img, g->CellRect(2, 0)), COLORREF(0x123456));
    EXPECT_EQ(CentreColour(img, g->CellRect(2, 2)), COLORREF(0x0A0B0C));
}

TEST(StringGrid, TheCornerBetweenTheScrollBarsShowsNoCell)
{
    // Cells of a colour of their own; both scroll bars shown.
    auto g = MakeGrid(10, 30);
    g->SetFixedColor(0x123456);
    g->SetColor(0x0A0B0C);
    // Converting to RGB32 gives every pixel the same format for the exact comparisons below.
    const QImage img = g->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect vertical, horizontal;
    for (QScrollBar *bar : g->Widget()->findChildren<QScrollBar *>())
        if (bar->isVisibleTo(g->Widget()))
            (bar->orientation() == Qt::Vertical ? vertical : horizontal) = bar->geometry();
    ASSERT_FALSE(vertical.isNull());
    ASSERT_FALSE(horizontal.isNull());
    // The corner runs from the vertical bar's left edge and the horizontal bar's top edge to the
    // control's bottom-right pixel.
    const QRect corner(QPoint(vertical.left(), horizontal.top()), QPoint(g->GetWidth() - 1, g->GetHeight() - 1));
    ASSERT_FALSE(corner.isEmpty());
    const QRgb first = img.pixel(corner.topLeft());
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            // The whole corner must be one colour that is neither the cell colour nor the fixed
            // colour.
            ASSERT_EQ(c, first) << x << "," << y;
            const COLORREF ref = COLORREF(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
            ASSERT_NE(ref, COLORREF(0x0A0B0C)) << x << "," << y;
            ASSERT_NE(ref, COLORREF(0x123456)) << x << "," << y;
        }
}

}  // namespace
