// Anchors: a control keeps its distances to the anchored edges of its
// parent when the parent is resized.
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/extctrls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

namespace {

struct AnchorCase {
    TAnchors anchors;
    TRect expected;  // after the parent grows from 200 x 100 to 300 x 160
};

class Anchors : public ::testing::TestWithParam<AnchorCase> {};

} // namespace

TEST_P(Anchors, FollowTheParentsSize)
{
    const AnchorCase &c = GetParam();
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto *panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 20, 50, 30);
    panel->SetAnchors(c.anchors);
    auto *label = new TLabel(&form);  // a windowless control follows the same rules
    label->SetParent(&form);
    label->SetBounds(10, 20, 50, 30);
    label->SetAnchors(c.anchors);

    form.SetBounds(0, 0, 300, 160);
    EXPECT_EQ(panel->GetBoundsRect(), c.expected);
    EXPECT_EQ(label->GetBoundsRect(), c.expected);
    // The Qt widget moves with it.
    EXPECT_EQ(panel->Widget()->geometry(), QRect(c.expected.Left, c.expected.Top, c.expected.Width(), c.expected.Height()));

    // Shrinking below the control and growing back gives the first place
    // again: nothing is lost on the way.
    form.SetBounds(0, 0, 20, 10);
    form.SetBounds(0, 0, 200, 100);
    EXPECT_EQ(panel->GetBoundsRect(), Bounds(10, 20, 50, 30));
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Anchors,
    ::testing::Values(AnchorCase{akLeft | akTop, Bounds(10, 20, 50, 30)},
                      AnchorCase{akLeft | akTop | akRight, Bounds(10, 20, 150, 30)},
                      AnchorCase{akTop | akRight, Bounds(110, 20, 50, 30)},
                      AnchorCase{akLeft | akTop | akRight | akBottom, Bounds(10, 20, 150, 90)},
                      AnchorCase{akRight | akBottom, Bounds(110, 80, 50, 30)},
                      AnchorCase{akLeft | akBottom, Bounds(10, 80, 50, 30)},
                      // Neither edge of an axis: the centre keeps its proportion.
                      AnchorCase{0, Bounds(27, 41, 50, 30)}));

TEST(AnchorRules, AreTakenWhenTheControlIsPlacedOrAnchored)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto *panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetAnchors(akLeft | akTop | akRight);
    panel->SetBounds(10, 10, 100, 20);
    form.SetWidth(250);
    EXPECT_EQ(panel->GetBoundsRect(), Bounds(10, 10, 150, 20));
    // Moved by the program: the new place is the rule from now on.
    panel->SetBounds(0, 0, 50, 20);
    form.SetWidth(300);
    EXPECT_EQ(panel->GetBoundsRect(), Bounds(0, 0, 100, 20));
}

TEST(AnchorRules, AParentWithoutASizeGivesItsFirstSizeAsReference)
{
    // A frame built before it is sized: its children keep their design
    // places when it gets its size, and follow the size changes after it.
    TForm form(nullptr);
    form.SetBounds(0, 0, 800, 600);
    auto *frame = new TFrame(&form);
    auto *button = new TPanel(frame);
    button->SetParent(frame);
    button->SetBounds(300, 200, 75, 25);
    button->SetAnchors(akRight | akBottom);
    frame->SetParent(&form);
    frame->SetBounds(0, 0, 400, 240);
    EXPECT_EQ(button->GetBoundsRect(), Bounds(300, 200, 75, 25));
    frame->SetBounds(0, 0, 500, 300);
    EXPECT_EQ(button->GetBoundsRect(), Bounds(400, 260, 75, 25));
}

TEST(AnchorRules, AlignedControlsFollowTheirAlignment)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto *panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetHeight(25);
    panel->SetAlign(alTop);
    panel->SetAnchors(akLeft | akTop | akRight | akBottom);
    form.SetBounds(0, 0, 300, 160);
    EXPECT_EQ(panel->GetBoundsRect(), Bounds(0, 0, 300, 25));
}

TEST(AnchorRules, ATopLevelWindowResizedFromOutsideMovesItsChildren)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto *panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(150, 10, 40, 20);
    panel->SetAnchors(akTop | akRight);
    form.Show();
    form.Widget()->resize(260, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.GetWidth(), 260);
    EXPECT_EQ(panel->GetLeft(), 210);
    form.Hide();
}
