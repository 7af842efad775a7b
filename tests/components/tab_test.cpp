// The tab strip: slot geometry and hit zones, the counting of visible tabs,
// the animated scroll driven by a scripted clock, keys and mouse, list
// operations and the colours of the painted tabs.
#include "components/calyramanagertab.h"
#include "platform/sound/sound.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "skins.h"

#include <gtest/gtest.h>

using namespace skins;

namespace {

// Tests the tab strip at two levels. TTabStripGeometry's slot arithmetic is checked directly and
// through a table of hit points. The live TCalyraManagerTab is driven on a form through the
// TabStrip fixture. The fixture installs a recording sound service and saves the previous service
// and the tick source so TearDown can restore both, which lets a test swap in a scripted clock.
// The strip's callbacks append to events in firing order, and each activation also records how
// many sounds had played, so tests can check whether the sound came before the notification.
struct SlotCase {
    int x;
    int first;
    int visible;
    int expected;
};

// Each SlotCase row probes TabAt at x with a geometry built from first and visible. expected is -1
// or first-1 in the left end zone, and first+visible in the right end zone.
class TabHitZones : public ::testing::TestWithParam<SlotCase> {};

class TabStrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->SetActiveOverride(1);
        // Every sound the strip plays lands in sounds.Played, so tests can count sounds and read
        // their paths.
        previousSound = SetSoundService(&sounds);
        // Tests replace the static TickSource with lambdas that capture test locals by reference,
        // so it must be restored. Otherwise a later test would call into a dead frame.
        savedTicks = TCalyraManagerTab::TickSource;
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 800, 100);
        strip = new TCalyraManagerTab(form);
        // The strip is created with form as owner and is never deleted on its own; deleting form
        // in TearDown is what removes it.
        strip->SetParent(form);
        // Height 31 also sets the end zones. The first slot starts at x = 15, and the tests budget
        // 31 pixels of width beyond the slots.
        strip->SetBounds(0, 0, 800, 31);
        strip->Sound = "/snd/tab.wav";
        // Appending the sound count at the moment of activation shows whether the tab sound played
        // before or after OnTabActivated.
        strip->OnTabActivated = [this](TObject *s, int i) {
            EXPECT_EQ(s, strip);
            events.push_back("activated " + std::to_string(i) + " sounds " + std::to_string(sounds.Played.size()));
        };
        strip->OnFirstVisibleTabChanged = [this](TObject *, int i) { events.push_back("first " + std::to_string(i)); };
    }
    void TearDown() override
    {
        delete form;
        TCalyraManagerTab::TickSource = savedTicks;
        SetSoundService(previousSound);
        Application->SetActiveOverride(-1);
    }
    // The slot width S of the strip's captions (widest caption + 2 x height).
    int slotWidth()
    {
        // Measures with a fresh TCanvas, so the width uses that canvas's default font rather than
        // any font set on the strip.
        TCanvas c;
        int s = 0;
        for (int i = 0; i < strip->GetTabs()->Count(); ++i)
            s = std::max(s, c.TextWidth(strip->GetTabs()->Get(i)));
        return s + 2 * strip->GetHeight();
    }
    void fill(int n)
    {
        // Names repeat every eight tabs, so n above 8 produces duplicate captions.
        const char *names[] = {"Summary", "Routes", "Points", "Settings", "Transfer", "Device", "Help", "More"};
        for (int i = 0; i < n; ++i)
            strip->GetTabs()->Add(names[i % 8]);
    }
    RecordingSoundService sounds;
    ISoundService *previousSound = nullptr;
    std::function<uint32_t()> savedTicks;
    TForm *form = nullptr;
    TCalyraManagerTab *strip = nullptr;
    std::vector<std::string> events;
};

} // namespace

TEST(TabGeometry, SlotsOfAFiveTabStrip)
{
    // Width 683 minus 31 for the end zones leaves 652 for 5 slots, so each slot is 130.4 wide.
    // Lefts truncate k × 130.4 to 0, 130, 260, 391, 521, and the last right edge is 652. The
    // outline slants by height - 1 = 30 on each side, so tab 0 spans 0..160 at the bottom and
    // 30..130 at the top.
    TTabStripGeometry g{683, 31, 5, 0, 0};
    std::vector<int> lefts;
    for (int k = 0; k < 5; ++k)
        lefts.push_back(g.TabLeft(k));
    EXPECT_EQ(lefts, (std::vector<int>{0, 130, 260, 391, 521}));
    EXPECT_EQ(g.TabRight(4), 652);
    EXPECT_EQ(g.Outline(0), (std::vector<TPoint>{{0, 30}, {30, 0}, {130, 0}, {160, 30}}));
    // A negative scroll offset shifts every slot left: tab 1 moves from 130 to 130 - 40 = 90.
    g.ScrollOffset = -40;
    EXPECT_EQ(g.TabLeft(1), 90);
}

TEST_P(TabHitZones, HitTestOnTheMidHeightLine)
{
    const SlotCase &c = GetParam();
    TTabStripGeometry g{683, 31, c.visible, c.first, 0};
    EXPECT_EQ(g.TabAt(c.x, 8), c.expected) << "x " << c.x;
}

// Boundaries fall at 15 + TabLeft(k). x = 14 is still the left zone and 15 is tab 0's first pixel.
// 144 is the last pixel of tab 0 and 145 = 15 + 130 is the first of tab 1.
INSTANTIATE_TEST_SUITE_P(Zones, TabHitZones,
                         ::testing::Values(SlotCase{10, 0, 5, -1}, SlotCase{14, 0, 5, -1}, SlotCase{15, 0, 5, 0},
                                           SlotCase{144, 0, 5, 0}, SlotCase{145, 0, 5, 1}, SlotCase{682, 0, 5, 5},
                                           SlotCase{5, 2, 6, 1}, SlotCase{15, 2, 6, 2}, SlotCase{682, 2, 6, 8}));

TEST_F(TabStrip, WithoutTabsNothingHappens)
{
    EXPECT_EQ(strip->GetVisibleTabsCount(), 0);
    EXPECT_EQ(strip->GetTabAt(strip, 30, 5), -1);
    // On an empty list, any index is out of range, so the active tab stays -1 and no event fires.
    strip->SetActiveTab(3);
    EXPECT_EQ(strip->GetActiveTab(), -1);
    EXPECT_EQ(strip->GetFirstVisibleTab(), 0);
    Mouse(strip, QEvent::MouseButtonPress, 30, 5, Qt::LeftButton, Qt::LeftButton);
    strip->Perform(WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(strip->GetActiveTab(), -1);
    // None of the mouse presses or key presses on the empty strip changes a tab, so no sound is
    // played.
    EXPECT_TRUE(sounds.Played.empty());
}

TEST_F(TabStrip, AllTabsVisibleWhenTheyFit)
{
    fill(5);
    strip->SetBounds(0, 0, 5 * slotWidth() + 31 + 10, 31);
    EXPECT_EQ(strip->GetVisibleTabsCount(), 5);
    EXPECT_TRUE(strip->GetAllTabsVisible());
    strip->SetBounds(0, 0, 3 * slotWidth() + 31 + 10, 31);
    EXPECT_EQ(strip->GetVisibleTabsCount(), 3);
    EXPECT_FALSE(strip->GetAllTabsVisible());
    // One pixel short of a single slot plus the end zones leaves room for no tab at all, so the
    // count drops to 0 rather than 1.
    strip->SetBounds(0, 0, 31 + slotWidth() - 1, 31);
    EXPECT_EQ(strip->GetVisibleTabsCount(), 0);
}

TEST_F(TabStrip, ActivatingAHiddenTabScrollsOneTabAtATimeThenReports)
{
    fill(8);
    const int S = slotWidth();
    // There is room for six of the eight slots. Activating tab 7 must make 7 - 6 + 1 = 2 the first
    // visible tab.
    strip->SetBounds(0, 0, 6 * S + 31 + 20, 31);
    ASSERT_EQ(strip->GetVisibleTabsCount(), 6);
    events.clear();
    uint32_t clock = 1000;
    // Each tick advances the scripted clock by 40, and the expected frames below step by 40 pixels
    // per tick.
    TCalyraManagerTab::TickSource = [&] { return clock += 40; };
    std::vector<int> frames;
    strip->OnAnimationFrame = [&](int offset) { frames.push_back(offset); };
    strip->SetActiveTab(7);
    // SetActiveTab returns only after the animation has run. The first visible tab is already 2,
    // and the scroll offset is back to 0.
    EXPECT_EQ(strip->GetFirstVisibleTab(), 2);
    EXPECT_EQ(strip->GetScrollOffset(), 0);
    // The first-visible change is reported before the activation. The count is 0 because
    // SetActiveTab alone plays no sound.
    EXPECT_EQ(events, (std::vector<std::string>{"first 2", "activated 7 sounds 0"}));
    // step is one slot's width. Two tabs scroll one slot at a time, each restarting at -40. With
    // step 100, each tab gives -40 and -80, four frames in total.
    const int step = (strip->GetWidth() - 31) / 6;
    // Each tab: offsets -40, -80, ... down to the last one above -step.
    std::vector<int> expected;
    for (int tab = 0; tab < 2; ++tab)
        for (int o = -40; o > -step; o -= 40)
            expected.push_back(o);
    EXPECT_EQ(frames, expected);

    // Back to the first tab: the offsets grow instead.
    frames.clear();
    strip->SetActiveTab(0);
    EXPECT_EQ(strip->GetFirstVisibleTab(), 0);
    ASSERT_FALSE(frames.empty());
    // Scrolling back toward tab 0 moves content right, so the offsets are positive from the first
    // frame.
    EXPECT_EQ(frames.front(), 40);
}

TEST_F(TabStrip, ResizingReclampsAtOnceAndAlwaysReports)
{
    fill(8);
    const int S = slotWidth();
    // All eight slots fit, so activating the last tab does not scroll and first visible stays 0.
    strip->SetBounds(0, 0, 8 * S + 31 + 20, 31);
    strip->SetActiveTab(7);
    EXPECT_EQ(strip->GetFirstVisibleTab(), 0);
    TCalyraManagerTab::TickSource = [] { return 0u; };  // an animation would never end
    events.clear();
    // Shrinking to four slots keeps first visible at 0. OnFirstVisibleTabChanged still fires even
    // though the value did not change.
    strip->SetWidth(4 * S + 31 + 20);
    EXPECT_EQ(strip->GetFirstVisibleTab(), 0);  // still a valid first tab
    EXPECT_EQ(events, (std::vector<std::string>{"first 0"}));
}

TEST_F(TabStrip, KeysMoveTheActiveTabAndPlayTheSound)
{
    fill(5);
    strip->SetBounds(0, 0, 5 * slotWidth() + 60, 31);
    // End jumps to the last tab and plays the strip's Sound path once.
    Key(strip, QEvent::KeyPress, Qt::Key_End);
    EXPECT_EQ(strip->GetActiveTab(), 4);
    EXPECT_EQ(sounds.Played.size(), 1u);
    EXPECT_EQ(sounds.Played[0], WideString("/snd/tab.wav"));
    Key(strip, QEvent::KeyPress, Qt::Key_Home);
    // Home plays the second sound. Left on tab 0 has nowhere to go, so no third sound is played.
    Key(strip, QEvent::KeyPress, Qt::Key_Left);
    EXPECT_EQ(strip->GetActiveTab(), 0);
    EXPECT_EQ(sounds.Played.size(), 2u);  // the Left key on tab 0: no sound
    Key(strip, QEvent::KeyPress, Qt::Key_PageDown);
    EXPECT_EQ(strip->GetActiveTab(), 1);
    // The strip asks the dialog manager to pass it the arrow keys rather than use them to move
    // focus.
    EXPECT_EQ(strip->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

TEST_F(TabStrip, LeftPressActivatesRightReleaseActivatesAndPopsUp)
{
    fill(5);
    const int S = slotWidth();
    strip->SetBounds(0, 0, 5 * S + 31 + 10, 31);
    // w is one slot's width. x2 = 15 + 2w + 5 lies five pixels into tab 2, past the 15-pixel left
    // end zone.
    const int w = (strip->GetWidth() - 31) / 5;
    int clicks = 0;
    strip->OnClick = [&](TObject *s) {
        EXPECT_EQ(s, strip);
        ++clicks;
    };
    TPopupMenu menu(form);
    strip->SetPopupMenu(&menu);
    events.clear();
    const int x2 = 15 + 2 * w + 5;
    Mouse(strip, QEvent::MouseButtonPress, x2, 20, Qt::LeftButton, Qt::LeftButton);
    Mouse(strip, QEvent::MouseButtonRelease, x2, 20, Qt::NoButton, Qt::LeftButton);
    // The activation event already counts one played sound, so the sound is played before the
    // active tab changes.
    EXPECT_EQ(events, (std::vector<std::string>{"activated 2 sounds 1"}));  // sound before the change
    EXPECT_EQ(clicks, 1);
    // The active tab again: OnClick only.
    Mouse(strip, QEvent::MouseButtonPress, x2, 20, Qt::LeftButton, Qt::LeftButton);
    Mouse(strip, QEvent::MouseButtonRelease, x2, 20, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(sounds.Played.size(), 1u);
    // Ctrl held: nothing. Right press: nothing; right release: tab and menu.
    const int x4 = 15 + 4 * w + 5;
    // With Ctrl held, neither the press nor the release changes the active tab.
    Mouse(strip, QEvent::MouseButtonPress, x4, 20, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    Mouse(strip, QEvent::MouseButtonRelease, x4, 20, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(strip->GetActiveTab(), 2);
    Mouse(strip, QEvent::MouseButtonPress, x4, 20, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(strip->GetActiveTab(), 2);
    // Right-button release activates the tab under the pointer and then pops the menu at that
    // point converted to screen coordinates.
    Mouse(strip, QEvent::MouseButtonRelease, x4, 20, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(strip->GetActiveTab(), 4);
    EXPECT_EQ(menu.PopupCount, 1);
    TPoint screen = strip->ClientToScreen(Point(x4, 20));
    EXPECT_EQ(menu.PopupX, screen.x);
    EXPECT_EQ(menu.PopupY, screen.y);
    // The right end zone answers the count: the last tab becomes active.
    Mouse(strip, QEvent::MouseButtonPress, strip->GetWidth() - 2, 20, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(strip->GetActiveTab(), 4);
    // The left end zone with the first tab visible: ignored.
    Mouse(strip, QEvent::MouseButtonPress, 3, 20, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(strip->GetActiveTab(), 4);
}

TEST_F(TabStrip, HoverFollowsTheMouseAndEndsOutside)
{
    fill(3);
    strip->SetBounds(0, 0, 3 * slotWidth() + 60, 31);
    Mouse(strip, QEvent::MouseMove, 20, 10);
    EXPECT_TRUE(strip->GetMouseInside());
    EXPECT_EQ(strip->GetHotTab(), 0);
    // 15 + w + 2 is two pixels into tab 1.
    Mouse(strip, QEvent::MouseMove, 15 + (strip->GetWidth() - 31) / 3 + 2, 10);
    EXPECT_EQ(strip->GetHotTab(), 1);
    // A move to x = -3 lies outside the strip, so the strip reports that the mouse has left.
    Mouse(strip, QEvent::MouseMove, -3, 10);
    EXPECT_FALSE(strip->GetMouseInside());
}

TEST_F(TabStrip, DeletingKeepsTheActiveNumber)
{
    fill(5);
    strip->SetBounds(0, 0, 5 * slotWidth() + 60, 31);
    std::vector<int> deleted;
    strip->OnTabDeleted = [&](TObject *, int i) { deleted.push_back(i); };
    strip->SetActiveTab(2);
    events.clear();
    // Removing a tab before the active one keeps the active index at 2. That index now names
    // "Settings", which was tab 3, and no activation event fires.
    EXPECT_TRUE(strip->DeleteTab(strip, 0));
    EXPECT_EQ(strip->GetActiveTab(), 2);
    EXPECT_EQ(strip->GetTabs()->Get(2), WideString("Settings"));
    EXPECT_TRUE(events.empty());
    strip->SetActiveTab(3);
    events.clear();
    // Deleting the active last tab (index 3 of four) moves activation to the new last index, 2. No
    // sound is played.
    EXPECT_TRUE(strip->DeleteTab(strip, 3));
    EXPECT_EQ(strip->GetActiveTab(), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"activated 2 sounds 0"}));
    // Failed deletes of a gone index or of -1 return false and do not reach OnTabDeleted.
    EXPECT_FALSE(strip->DeleteTab(strip, 3));
    EXPECT_FALSE(strip->DeleteTab(strip, -1));
    EXPECT_EQ(deleted, (std::vector<int>{0, 3}));
}

TEST_F(TabStrip, AddRenameFind)
{
    strip->SetBounds(0, 0, 700, 31);
    std::vector<std::string> log;
    strip->OnTabAdded = [&](TObject *, int i, const WideString &v) { log.push_back("add " + std::to_string(i) + " " + v.ToUtf8()); };
    strip->OnTabChanged = [&](TObject *, int i, const WideString &v) { log.push_back("ren " + std::to_string(i) + " " + v.ToUtf8()); };
    EXPECT_TRUE(strip->AddTab(strip, "Routes"));
    EXPECT_TRUE(strip->AddTab(strip, "Points"));
    // A duplicate caption is accepted and reported like any other.
    EXPECT_TRUE(strip->AddTab(strip, "Routes"));
    EXPECT_TRUE(strip->RenameTab(strip, 1, "POI"));
    EXPECT_FALSE(strip->RenameTab(strip, 3, "x"));
    EXPECT_EQ(log, (std::vector<std::string>{"add 0 Routes", "add 1 Points", "add 2 Routes", "ren 1 POI"}));
    int i = -7;
    // Of the two "Routes" tabs, Find returns the first match. It compares case-sensitively and
    // leaves i untouched on a miss.
    EXPECT_TRUE(strip->Find("Routes", i));
    EXPECT_EQ(i, 0);
    i = -7;
    EXPECT_FALSE(strip->Find("routes", i));
    EXPECT_EQ(i, -7);
}

TEST_F(TabStrip, PaintedColoursOfActiveInactiveAndDisabledTabs)
{
    fill(3);
    strip->SetBounds(0, 0, 3 * slotWidth() + 31 + 30, 31);
    strip->SetActiveTab(1);
    TTabStripGeometry g = strip->Geometry();
    QImage img = strip->Widget()->grab().toImage();
    // A point inside tab 0's trapezoid near its top edge, clear of the text.
    const int x0 = g.TabLeft(0) + 31 + 2, x1 = g.TabLeft(1) + 31 + 2;
    // The inactive tab fills with (184, 54, 54) and the active tab with white.
    EXPECT_EQ(img.pixelColor(x0, 2), QColor(184, 54, 54));
    EXPECT_EQ(img.pixelColor(x1, 2), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(g.TabLeft(0) + 31 - 1, 0), QColor(0, 0, 0));  // outline corner
    // The active tab has no bottom edge.
    EXPECT_EQ(img.pixelColor(g.TabLeft(1) + 40, 30), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(x0 + 10, 30), QColor(0, 0, 0));
    strip->SetEnabled(false);
    img = strip->Widget()->grab().toImage();
    // When the strip is disabled, the inactive fill turns grey.
    EXPECT_EQ(img.pixelColor(x0, 2), QColor(128, 128, 128));
}
