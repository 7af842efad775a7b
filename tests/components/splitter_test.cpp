// Splitter and panes: the bar's clamp, pane placement (also in another
// window), lock side and reverse, dragging (the bar's middle follows the
// pointer on either lock side), binding rules and painting.
#include "components/calyrasplitter.h"
#include "platform/vcl/forms.h"
#include "skins.h"

#include <gtest/gtest.h>

using namespace skins;

namespace {

struct BarCase {
    int position;
    TCalyraSplitterLockSide side;
    int bar;
};

class SplitterBar : public ::testing::TestWithParam<BarCase> {};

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
    EXPECT_EQ(splitter->GetWidth(), 256);
    EXPECT_EQ(splitter->GetHeight(), 128);
    EXPECT_EQ(splitter->GetColor(), clWhite);
    EXPECT_EQ(splitter->GetCursor(), crHSplit);
    splitter->SetPane1(pane1);
    splitter->SetPane2(pane2);
    EXPECT_EQ(pane1->GetBoundsRect(), Rect(20 + 0, 30 + 0, 20 + 127, 30 + 128));    // x 0 .. 126
    EXPECT_EQ(pane2->GetBoundsRect(), Rect(20 + 134, 30 + 0, 20 + 256, 30 + 128));  // x 134 .. 255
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
    EXPECT_EQ(pane1->GetWidth(), 99);
    EXPECT_EQ(pane2->GetWidth(), 194);
    EXPECT_LT(pane1->GetLeft(), pane2->GetLeft());
    splitter->SetReverse(true);
    splitter->SetLockSide(osBottomRight);
    EXPECT_EQ(splitter->GetSplitterPosition(), 100);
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
        EXPECT_EQ(splitter->Layout().Bar(), 148) << "side " << side;  // 148 .. 152, middle 150
        EXPECT_EQ(pane1->GetWidth(), 147);
        Mouse(splitter, QEvent::MouseMove, 400, 50, Qt::LeftButton);  // beyond the edge
        EXPECT_EQ(splitter->Layout().Bar(), 248);
        Mouse(splitter, QEvent::MouseButtonRelease, 400, 50, Qt::NoButton, Qt::LeftButton);
        Mouse(splitter, QEvent::MouseMove, 100, 50);  // no button: nothing
        EXPECT_EQ(splitter->Layout().Bar(), 248);
    }
}

TEST_F(Splitter, NoDraggingWhenPreventedOrAfterADoubleClick)
{
    int dbl = 0;
    splitter->OnDblClick = [&](TObject *) { ++dbl; };
    splitter->SetPreventSizing(true);
    Mouse(splitter, QEvent::MouseMove, 60, 50, Qt::LeftButton);
    EXPECT_EQ(splitter->GetSplitterPosition(), 128);
    splitter->SetPreventSizing(false);
    Mouse(splitter, QEvent::MouseButtonDblClick, 129, 50, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(dbl, 1);
    Mouse(splitter, QEvent::MouseMove, 60, 50, Qt::LeftButton);
    EXPECT_EQ(splitter->GetSplitterPosition(), 128);
    Mouse(splitter, QEvent::MouseButtonRelease, 60, 50, Qt::NoButton, Qt::LeftButton);
    Mouse(splitter, QEvent::MouseMove, 60, 50, Qt::LeftButton);
    EXPECT_EQ(splitter->GetSplitterPosition(), 58);
}

TEST_F(Splitter, BindingRules)
{
    splitter->SetPane2(pane2);
    splitter->SetPane1(pane2);  // already the other slot's pane
    EXPECT_EQ(splitter->GetPane1(), nullptr);
    TCalyraSplitter other(nullptr);
    other.SetPane1(pane1);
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
    splitter->PaintTo(bmp.Canvas()->GetHandle(), 0, 0);
    auto at = [&](int x, int y) { return bmp.PixelARGB(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(130, 60), RGB(200, 200, 0));  // the bar
    EXPECT_EQ(at(0, 60), RGB(0, 0, 0));        // frame around the bordered pane
    EXPECT_EQ(at(127, 60), RGB(0, 0, 0));
    EXPECT_EQ(at(60, 0), RGB(0, 0, 0));
    EXPECT_EQ(at(60, 127), RGB(0, 0, 0));
    EXPECT_EQ(at(133, 60), RGB(0, 0, 0));      // the empty second slot: outlined ...
    EXPECT_EQ(at(200, 60), RGB(200, 200, 0));  // ... and filled with the splitter's colour
    EXPECT_EQ(at(255, 60), RGB(0, 0, 0));
}

TEST_F(Splitter, PaneWithoutBackgroundDoesNotErase)
{
    pane1->SetNoBackground(true);
    EXPECT_EQ(pane1->Perform(WM_ERASEBKGND, 0, 0), 1);
}
