// Splitter and panes: the bar's clamp, pane placement (also in another
// window), lock side and reverse, dragging (the bar's middle follows the
// pointer on either lock side), binding rules and painting.
#include "components/calyrasplitter.h"
#include "platform/vcl/forms.h"
#include "skins.h"

#include <gtest/gtest.h>

using namespace skins;

namespace {

// A stored position and lock side, with the bar's expected left edge for a layout 256 wide.
struct BarCase {
    int position;
    TCalyraSplitterLockSide side;
    int bar;
};

class SplitterBar : public ::testing::TestWithParam<BarCase> {};

// Each test gets a 600×400 form owning a splitter at (20, 30), which has its default 256×128 size,
// and two unbound panes; TearDown deletes the form and with it everything it owns.
class Splitter : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 600, 400);
        splitter = new TCalyraSplitter(form);
        splitter->SetParent(form);
        splitter->SetLeft(20);
        splitter->SetTop(30);
        pane1 = new TCalyraPane(form);
        pane1->SetParent(form);
        pane2 = new TCalyraPane(form);
        pane2->SetParent(form);
    }
    void TearDown() override { delete form; }
    TForm *form = nullptr;
    TCalyraSplitter *splitter = nullptr;
    TCalyraPane *pane1 = nullptr;
    TCalyraPane *pane2 = nullptr;
};

} // namespace

// The cases keep the bar's left edge within 3 .. 248: three pixels clear of each end around a
// five-pixel bar (248 + 5 + 3 = 256). With osBottomRight the position counts from the far edge, so
// 100 gives 256 − 100 = 156, 0 gives 256 clamped to 248, and 300 gives −44 clamped to 3.
TEST_P(SplitterBar, BarStaysThreePixelsOffTheEdges)
{
    TSplitterLayout l;
    l.Extent = 256;
    l.Cross = 128;
    l.Position = GetParam().position;
    l.LockSide = GetParam().side;
    EXPECT_EQ(l.Bar(), GetParam().bar);
}

INSTANTIATE_TEST_SUITE_P(Positions, SplitterBar,
                         ::testing::Values(BarCase{0, osTopLeft, 3}, BarCase{1, osTopLeft, 3}, BarCase{2, osTopLeft, 3},
                                           BarCase{3, osTopLeft, 3}, BarCase{128, osTopLeft, 128},
                                           BarCase{248, osTopLeft, 248}, BarCase{249, osTopLeft, 248},
                                           BarCase{-50, osTopLeft, 3}, BarCase{1000, osTopLeft, 248},
                                           BarCase{100, osBottomRight, 156}, BarCase{0, osBottomRight, 248},
                                           BarCase{300, osBottomRight, 3}));

TEST_F(Splitter, DefaultSplitterPlacesTwoPanes)
{
    // At the default position 128 the bar covers x 128 .. 132, and each pane keeps one pixel clear
    // of it: the first ends at 127, the second starts at 134.
    EXPECT_EQ(splitter->GetWidth(), 256);
    EXPECT_EQ(splitter->GetHeight(), 128);
    EXPECT_EQ(splitter->GetColor(), clWhite);
    EXPECT_EQ(splitter->GetCursor(), crHSplit);
    splitter->SetPane1(pane1);
    splitter->SetPane2(pane2);
    EXPECT_EQ(pane1->GetBoundsRect(), Rect(20 + 0, 30 + 0, 20 + 127, 30 + 128));    // x 0 .. 126
    EXPECT_EQ(pane2->GetBoundsRect(), Rect(20 + 134, 30 + 0, 20 + 256, 30 + 128));  // x 134 .. 255
    // Bordered panes give up one pixel on the sides against the splitter's outer edge; the side
    // facing the bar stays where it was.
    pane1->SetDrawBorder(true);
    pane2->SetDrawBorder(true);
    EXPECT_EQ(pane1->GetBoundsRect(), Rect(21, 31, 20 + 127, 30 + 127));  // x 1 .. 126, y 1 .. 126
    EXPECT_EQ(pane2->GetBoundsRect(), Rect(20 + 134, 31, 20 + 255, 30 + 127));
}

TEST_F(Splitter, PanesInAnotherWindowArePlacedThroughScreenCoordinates)
{
    auto *host = new TCustomControl(form);
    host->SetParent(form);
    host->SetBounds(300, 200, 250, 150);
    pane1->SetParent(host);
    splitter->SetPane1(pane1);
    // The splitter's top-left corner (20, 30) is (-280, -170) in the host.
    EXPECT_EQ(pane1->GetLeft(), -280);
    EXPECT_EQ(pane1->GetTop(), -170);
    // Moving the splitter moves the pane.
    splitter->SetLeft(300);
    EXPECT_EQ(pane1->GetLeft(), 0);
}

TEST_F(Splitter, APaneMovedElsewhereSnapsBack)
{
    splitter->SetPane1(pane1);
    // Bounds set directly on a bound pane are replaced by its slot.
    pane1->SetBounds(0, 0, 10, 10);
    EXPECT_EQ(pane1->GetBoundsRect(), Rect(20, 30, 147, 158));
}

TEST_F(Splitter, LockedBottomRightSideKeepsItsSizeWhenWidened)
{
    splitter->SetPane1(pane1);
    splitter->SetPane2(pane2);
    splitter->SetLockSide(osBottomRight);
    EXPECT_EQ(splitter->GetSplitterPosition(), 128);  // mirrored: 256 - 128
    const int secondWidth = pane2->GetWidth();
    // Widening by 144 to 400 gives all of it to the first pane, since the locked side keeps its
    // distance from the far edge.
    splitter->SetWidth(400);
    EXPECT_EQ(pane2->GetWidth(), secondWidth);
    EXPECT_EQ(pane1->GetWidth(), 127 + 144);
}

TEST_F(Splitter, ReverseThenLockSideTradesSidesKeepingSizes)
{
    splitter->SetWidth(300);
    splitter->SetPosition(100);
    splitter->SetPane1(pane1);
    splitter->SetPane2(pane2);
    // The bar covers 100 .. 104, so the first pane spans 0 .. 98 (99 wide) and the second 106 ..
    // 299 (194 wide).
    EXPECT_EQ(pane1->GetWidth(), 99);
    EXPECT_EQ(pane2->GetWidth(), 194);
    EXPECT_LT(pane1->GetLeft(), pane2->GetLeft());
    splitter->SetReverse(true);
    splitter->SetLockSide(osBottomRight);
    EXPECT_EQ(splitter->GetSplitterPosition(), 100);
    // Reversed and locked bottom-right, position 100 puts the bar at 300 − 100 = 200, the second
    // pane on the left at 0 .. 198 (199) and the first at 206 .. 299 (94).
    EXPECT_EQ(pane1->GetWidth(), 94);
    EXPECT_EQ(pane2->GetWidth(), 199);
    EXPECT_GT(pane1->GetLeft(), pane2->GetLeft());
}

TEST_F(Splitter, HorizontalOrientationSplitsTopAndBottom)
{
    splitter->SetPane1(pane1);
    splitter->SetPane2(pane2);
    splitter->SetPosition(60);
    splitter->SetOrientation(osHorizontal);
    EXPECT_EQ(splitter->GetCursor(), crVSplit);
    // Horizontal splits along y: position 60 gives the first pane height 59, and the second starts
    // at 66.
    EXPECT_EQ(pane1->GetBoundsRect(), Rect(20, 30, 20 + 256, 30 + 59));
    EXPECT_EQ(pane2->GetBoundsRect(), Rect(20, 30 + 66, 20 + 256, 30 + 128));
    splitter->SetPreventSizing(true);
    EXPECT_EQ(splitter->GetCursor(), crDefault);
}

TEST_F(Splitter, DraggingKeepsTheBarCentredOnThePointerOnBothLockSides)
{
    splitter->SetPane1(pane1);
    splitter->SetPane2(pane2);
    for (TCalyraSplitterLockSide side : {osTopLeft, osBottomRight}) {
        splitter->SetLockSide(side);
        Mouse(splitter, QEvent::MouseButtonPress, 129, 50, Qt::LeftButton, Qt::LeftButton);
        Mouse(splitter, QEvent::MouseMove, 150, 50, Qt::LeftButton);
        // The press lands at 129, one pixel into the bar, yet after the move the bar's middle sits
        // on the pointer; the first pane is the bar's edge minus one, 147.
        EXPECT_EQ(splitter->Layout().Bar(), 148) << "side " << side;  // 148 .. 152, middle 150
        EXPECT_EQ(pane1->GetWidth(), 147);
        Mouse(splitter, QEvent::MouseMove, 400, 50, Qt::LeftButton);  // beyond the edge
        EXPECT_EQ(splitter->Layout().Bar(), 248);
        Mouse(splitter, QEvent::MouseButtonRelease, 400, 50, Qt::NoButton, Qt::LeftButton);
        Mouse(splitter, QEvent::MouseMove, 100, 50);  // no button: nothing
        EXPECT_EQ(splitter->Layout().Bar(), 248);
    }
}

TEST_F(Splitter, DraggingStopsWhereAPaneWouldGoBelowItsLeastSize)
{
    splitter->SetPane1(pane1);
    splitter->SetPane2(pane2);
    pane1->SetMinSize(100, 0);
    pane2->SetMinSize(80, 0);
    // A bar at b leaves the first pane b − 1 wide and the second starting at b + 6. Dragging to 20
    // would leave the first pane 17, so it keeps 100, the bar goes to 101 and the second spans 107
    // .. 255 (149). Dragging to 240 stops with the second pane at 176 .. 255 (80) and the first
    // 169 wide.
    const struct {
        TCalyraSplitterLockSide side;
        int dragTo;
        int first, second;  // the panes' widths afterwards
    } drags[] = {
        {osTopLeft, 20, 100, 149},      // the first keeps 100
        {osTopLeft, 240, 169, 80},      // the second keeps 80
        {osTopLeft, 140, 137, 112},     // in between the bar follows
        {osBottomRight, 20, 100, 149},  // the same whichever side is locked
        {osBottomRight, 240, 169, 80},
    };
    for (const auto &d : drags) {
        splitter->SetLockSide(d.side);
        Mouse(splitter, QEvent::MouseButtonPress, 129, 50, Qt::LeftButton, Qt::LeftButton);
        Mouse(splitter, QEvent::MouseMove, d.dragTo, 50, Qt::LeftButton);
        Mouse(splitter, QEvent::MouseButtonRelease, d.dragTo, 50, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(pane1->GetWidth(), d.first) << d.dragTo << " side " << d.side;
        EXPECT_EQ(pane2->GetWidth(), d.second) << d.dragTo << " side " << d.side;
        // The position is kept as dragged: the bar stands where the panes allow.
        EXPECT_EQ(splitter->GetSplitterPosition(), splitter->Layout().DragPosition(d.dragTo));
        // Grabs the bar at its middle, Bar() + 2, and drags back to 129 for the next case.
        Mouse(splitter, QEvent::MouseButtonPress, splitter->Layout().Bar() + 2, 50, Qt::LeftButton, Qt::LeftButton);
        Mouse(splitter, QEvent::MouseMove, 129, 50, Qt::LeftButton);
        Mouse(splitter, QEvent::MouseButtonRelease, 129, 50, Qt::NoButton, Qt::LeftButton);
    }
}

TEST_F(Splitter, ShrinkingKeepsThePanesTheirLeastSizesAndGrowingGivesTheLockedSideBack)
{
    splitter->SetWidth(600);
    splitter->SetPane1(pane1);
    splitter->SetPane2(pane2);
    splitter->SetLockSide(osBottomRight);
    // The bar is at 600 − 200 = 400, so the second pane spans 406 .. 599 (194).
    splitter->SetPosition(200);
    pane1->SetMinSize(150, 0);
    pane2->SetMinSize(60, 0);
    EXPECT_EQ(pane2->GetWidth(), 194);
    splitter->SetWidth(300);  // the locked side would leave the first pane 94
    // Instead the first pane keeps its least 150, the bar moves to 151, and the second pane takes
    // 157 .. 299, 143 wide.
    EXPECT_EQ(pane1->GetWidth(), 150);
    EXPECT_EQ(pane2->GetWidth(), 143);
    splitter->SetWidth(216);  // too small for both: the first pane wins
    EXPECT_EQ(pane1->GetWidth(), 150);
    // The second pane, 157 .. 215, falls to 59, below its least 60.
    EXPECT_EQ(pane2->GetWidth(), 59);
    splitter->SetWidth(600);
    // The stored position stayed 200 throughout, so at width 600 the locked side is 194 again.
    EXPECT_EQ(splitter->GetSplitterPosition(), 200);
    EXPECT_EQ(pane2->GetWidth(), 194);
}

TEST_F(Splitter, LeastSizesAddUpThroughNestedSplittersAndFollowTheirTurns)
{
    // An outer splitter, panes above each other; the upper pane holds an
    // inner splitter with two panes side by side.
    splitter->SetBounds(0, 0, 500, 400);
    splitter->SetOrientation(osHorizontal);
    splitter->SetPane1(pane1);
    splitter->SetPane2(pane2);
    auto *inner = new TCalyraSplitter(form);
    inner->SetParent(pane1);
    inner->SetAlign(alClient);
    auto *left = new TCalyraPane(form);
    left->SetParent(pane1);
    auto *right = new TCalyraPane(form);
    right->SetParent(pane1);
    right->SetDrawBorder(true);
    inner->SetPane1(left);
    inner->SetPane2(right);
    left->SetMinSize(100, 50);
    right->SetMinSize(80, 70);
    pane2->SetMinSize(40, 30);

    // The least width sums the left pane's 100, the bordered right pane's 80 + 2, the five-pixel
    // bar and two one-pixel gaps; the least height is the larger of 50 and 72.
    EXPECT_EQ(inner->GetMinWidth(), 100 + 82 + 5 + 2);
    EXPECT_EQ(inner->GetMinHeight(), 72);
    EXPECT_EQ(pane1->GetMinWidth(), 189);
    EXPECT_EQ(pane1->GetMinHeight(), 72);
    // The outer panes are stacked, so its least width is the larger of 189 and 40, and its least
    // height adds 72, 30, the bar and the gaps.
    EXPECT_EQ(splitter->GetMinWidth(), 189);
    EXPECT_EQ(splitter->GetMinHeight(), 72 + 30 + 5 + 2);

    // Dragged to the top, the upper pane keeps what the inner panes need.
    Mouse(splitter, QEvent::MouseButtonPress, 250, 129, Qt::LeftButton, Qt::LeftButton);
    Mouse(splitter, QEvent::MouseMove, 250, 10, Qt::LeftButton);
    Mouse(splitter, QEvent::MouseButtonRelease, 250, 10, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(pane1->GetHeight(), 72);
    // The inner panes turned above each other need more height: the outer
    // bar moves down at once.
    inner->SetOrientation(osHorizontal);
    // Stacked, the inner splitter needs 50 + 72 + 7 in height and the larger of 100 and 82 in
    // width; the upper outer pane grows to all 129.
    EXPECT_EQ(splitter->GetMinWidth(), 100);
    EXPECT_EQ(splitter->GetMinHeight(), 50 + 72 + 7 + 30 + 7);
    EXPECT_EQ(pane1->GetHeight(), 50 + 72 + 7);
    EXPECT_GE(left->GetHeight(), 50);
    EXPECT_GE(right->GetHeight(), 70);
}

TEST_F(Splitter, NoDraggingWhenPreventedOrAfterADoubleClick)
{
    int dbl = 0;
    splitter->OnDblClick = [&](TObject *) { ++dbl; };
    splitter->SetPreventSizing(true);
    // Under PreventSizing a move with the button down leaves the position at 128.
    Mouse(splitter, QEvent::MouseMove, 60, 50, Qt::LeftButton);
    EXPECT_EQ(splitter->GetSplitterPosition(), 128);
    splitter->SetPreventSizing(false);
    Mouse(splitter, QEvent::MouseButtonDblClick, 129, 50, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(dbl, 1);
    // After the double-click, a move with the button still down does not drag; after the release,
    // a move with the left button down drags again, centring the bar on 60 at 58.
    Mouse(splitter, QEvent::MouseMove, 60, 50, Qt::LeftButton);
    EXPECT_EQ(splitter->GetSplitterPosition(), 128);
    Mouse(splitter, QEvent::MouseButtonRelease, 60, 50, Qt::NoButton, Qt::LeftButton);
    Mouse(splitter, QEvent::MouseMove, 60, 50, Qt::LeftButton);
    EXPECT_EQ(splitter->GetSplitterPosition(), 58);
}

TEST_F(Splitter, BindingRules)
{
    splitter->SetPane2(pane2);
    // A pane cannot fill both slots: binding it to the other slot is refused and slot 1 stays
    // empty.
    splitter->SetPane1(pane2);  // already the other slot's pane
    EXPECT_EQ(splitter->GetPane1(), nullptr);
    TCalyraSplitter other(nullptr);
    other.SetPane1(pane1);
    // A pane bound to another splitter is refused until that splitter lets it go.
    splitter->SetPane1(pane1);  // bound to another splitter
    EXPECT_EQ(splitter->GetPane1(), nullptr);
    other.SetPane1(nullptr);
    EXPECT_EQ(pane1->GetSplitter(), nullptr);
    splitter->SetPane1(pane1);
    EXPECT_EQ(pane1->GetSplitter(), splitter);

    // A pane the splitter owns is freed when replaced.
    auto *owned = new TCalyraPane(splitter);
    owned->SetParent(form);
    splitter->SetPane1(nullptr);
    splitter->SetPane1(owned);
    HWND ownedHandle = owned->GetHandle();
    splitter->SetPane1(pane1);
    EXPECT_FALSE(IsWindow(ownedHandle));

    // A destroyed pane empties its slot; a destroyed splitter unbinds.
    delete pane2;
    pane2 = nullptr;
    EXPECT_EQ(splitter->GetPane2(), nullptr);
    // Realigns with slot 2 emptied by the delete.
    splitter->RealignPanes(splitter);
    delete splitter;
    splitter = nullptr;
    EXPECT_EQ(pane1->GetSplitter(), nullptr);
}

TEST_F(Splitter, PaintsTheBarFramesAndEmptySlots)
{
    splitter->SetColor(TColor(RGB(200, 200, 0)));
    pane1->SetDrawBorder(true);
    splitter->SetPane1(pane1);
    TBitmap bmp;
    bmp.SetSize(256, 128);
    // Painted at the origin of a bitmap the splitter's size, so bitmap pixels are splitter
    // coordinates; the mask drops alpha.
    splitter->PaintTo(bmp.Canvas()->GetHandle(), 0, 0);
    auto at = [&](int x, int y) { return bmp.PixelARGB(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(130, 60), RGB(200, 200, 0));  // the bar
    // The frame lies just outside the bordered pane's x 1 .. 126, at x 0 and 127 and y 0 and 127.
    EXPECT_EQ(at(0, 60), RGB(0, 0, 0));        // frame around the bordered pane
    EXPECT_EQ(at(127, 60), RGB(0, 0, 0));
    EXPECT_EQ(at(60, 0), RGB(0, 0, 0));
    EXPECT_EQ(at(60, 127), RGB(0, 0, 0));
    // The outline of the empty slot starts at x 133, one pixel before a pane there would.
    EXPECT_EQ(at(133, 60), RGB(0, 0, 0));      // the empty second slot: outlined ...
    EXPECT_EQ(at(200, 60), RGB(200, 200, 0));  // ... and filled with the splitter's colour
    EXPECT_EQ(at(255, 60), RGB(0, 0, 0));
}

TEST_F(Splitter, PaneWithoutBackgroundDoesNotErase)
{
    pane1->SetNoBackground(true);
    // A nonzero WM_ERASEBKGND result tells the caller the background needs no further erasing.
    EXPECT_EQ(pane1->Perform(WM_ERASEBKGND, 0, 0), 1);
}
