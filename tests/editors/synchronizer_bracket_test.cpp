// The held notifications: at once outside a bracket, once each and in their
// order at the outermost EndUpdate, the values of their last raise, and
// brackets that close on every path.
#include "syncfixture.h"

#include "tests/support/tempdir.h"

using Events = std::vector<std::string>;

TEST_F(SyncFixture, OutsideABracketEveryRaiseFiresAtOnceWithItsValue)
{
    AddRoutes(2);
    events.clear();
    sync.DoProductHasChanged();
    sync.DoRouteCountHasChanged();
    sync.DoPOICountHasChanged();
    sync.DoProjectSizeHasChanged();
    sync.DoProjectStateHasChanged();
    sync.DoSettingsHaveChanged();
    sync.DoProjectStateHasChanged();
    // Each raise fires at once with the current values: two routes, no POIs, so size and its
    // second figure are both 0, and a repeated raise fires again.
    EXPECT_EQ(events, (Events{"product 5", "routes 2", "pois 0", "size 0/0", "state", "settings", "state"}));
}

TEST_F(SyncFixture, NestedBracketsFireEachRaisedNotificationOnceInOrderAtTheOuterEnd)
{
    AddRoutes(1);
    events.clear();
    sync.BeginUpdate();
    sync.BeginUpdate();
    sync.DoProjectStateHasChanged();
    sync.DoProjectStateHasChanged();
    sync.DoPOICountHasChanged();
    sync.DoProjectStateHasChanged();
    sync.EndUpdate();
    EXPECT_TRUE(events.empty());
    // The inner EndUpdate only lowers the depth from 2 to 1, so everything stays held.
    EXPECT_EQ(sync.GetUpdateCount(), 1);
    sync.EndUpdate();
    // Three state raises collapse into one, and pois comes before state even though state was
    // raised first.
    EXPECT_EQ(events, (Events{"pois 0", "state"}));
    EXPECT_EQ(sync.GetUpdateCount(), 0);
    // A new bracket starts with nothing pending.
    events.clear();
    sync.BeginUpdate();
    sync.EndUpdate();
    // The first bracket's pending set was emptied when it fired, so an empty bracket fires
    // nothing.
    EXPECT_TRUE(events.empty());
}

TEST_F(SyncFixture, AllSixHeldNotificationsFireInTheirFixedOrder)
{
    sync.BeginUpdate();
    sync.DoSettingsHaveChanged();
    sync.DoProjectStateHasChanged();
    sync.DoProjectSizeHasChanged();
    sync.DoPOICountHasChanged();
    sync.DoRouteCountHasChanged();
    sync.DoProductHasChanged();
    sync.EndUpdate();
    // Raised here in reverse, they still fire as product, routes, pois, size, state, settings.
    EXPECT_EQ(events, (Events{"product 5", "routes 0", "pois 0", "size 0/0", "state", "settings"}));
}

TEST_F(SyncFixture, EndUpdateWithoutABracketDoesNothing)
{
    // At depth 0, EndUpdate neither goes negative nor fires, so the next raise below is not held.
    sync.EndUpdate();
    sync.EndUpdate();
    EXPECT_EQ(sync.GetUpdateCount(), 0);
    EXPECT_TRUE(events.empty());
    sync.DoProjectStateHasChanged();
    EXPECT_EQ(events, Events{"state"});
}

TEST_F(SyncFixture, WhatAHandlerRaisesWhileTheBracketFiresIsHeldNotFired)
{
    sync.OnProjectStateHasChanged = [this](TObject *) {
        events.push_back("state");
        // This runs while the outer EndUpdate is firing its held set; the size raise it makes must
        // not fire, and the depth still ends at 0.
        sync.DoProjectSizeHasChanged();
    };
    sync.BeginUpdate();
    sync.DoProjectStateHasChanged();
    sync.EndUpdate();
    EXPECT_EQ(events, Events{"state"});
    EXPECT_EQ(sync.GetUpdateCount(), 0);
}

TEST_F(SyncFixture, TheValuesFiredAreThoseOfTheLastRaiseInTheBracket)
{
    TempDir dir;
    const WideString a = WideString::FromUtf8(dir.write("a.mp3", std::string(100, 'a')));
    const WideString b = WideString::FromUtf8(dir.write("b.mp3", std::string(50, 'b')));
    AddRoutes(1);
    events.clear();
    sync.BeginUpdate();
    ASSERT_TRUE(sync.AddPOI(0, 0, a));
    ASSERT_TRUE(sync.AddPOI(0, 1, b));
    ASSERT_TRUE(sync.AddPOI(0, 2, u"/nowhere/missing.mp3"));
    sync.DoRouteCountHasChanged();
    EXPECT_TRUE(events.empty());
    sync.EndUpdate();
    // The last raise wins: pois 3 counts the missing file, size 150 is the 100 plus 50 bytes of
    // the two real files, and the second figure is 1 for the missing one.
    EXPECT_EQ(events, (Events{"routes 1", "pois 3", "size 150/1", "state"}));
}

TEST_F(SyncFixture, OnActionCompleteIsNeverHeld)
{
    AddRoutes(1);
    events.clear();
    sync.BeginUpdate();
    sync.DeletePOI(0, 5);
    // Deleting from an empty slot fires done at once, inside the bracket.
    EXPECT_EQ(events, Events{"done"});
    sync.EndUpdate();
    EXPECT_EQ(events, (Events{"done", "pois 0", "size 0/0", "state"}));
}

TEST_F(SyncFixture, ARefusedBlockMoveLeavesNoBracketOpen)
{
    AddRoutes(1);
    ASSERT_TRUE(sync.AddPOI(0, 2047, File(0, 2047)));
    events.clear();
    EXPECT_FALSE(sync.MovePOIs(0, 2046, GridRect(0, 2040, 0, 2047)));
    // A depth of 0 shows the refused move closed any bracket it opened, and the POI at 2047 is
    // untouched.
    EXPECT_EQ(sync.GetUpdateCount(), 0);
    EXPECT_NE(sync.GetPOI(0, 2047), nullptr);
    EXPECT_TRUE(events.empty());
    sync.DoProjectStateHasChanged();
    EXPECT_EQ(events, Events{"state"});
}

TEST_F(SyncFixture, ABracketClosesWhenItsOperationRaises)
{
    AddRoutes(1);
    ASSERT_TRUE(sync.AddPOI(0, 0, File(0, 0)));
    // Column 5 holds no route: the POI constructor raises inside the block
    // move.
    EXPECT_THROW(sync.MovePOIs(5, 0, GridRect(0, 0, 0, 0)), Exception);
    // Even though MovePOIs throws, the depth is back to 0.
    EXPECT_EQ(sync.GetUpdateCount(), 0);
}
