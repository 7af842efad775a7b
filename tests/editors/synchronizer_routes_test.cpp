// Route operations: the project, the tracks columns and the list items move
// together, at the first and the last slot too.
#include "syncfixture.h"

#include "tests/support/tempdir.h"

using Events = std::vector<std::string>;

TEST_F(SyncFixture, AddRouteFillsSlotsUpTo127ThenRefuses)
{
    AddRoutes(128);
    // The route-count event fires once with 128, when the last route is added.
    EXPECT_EQ(Count("routes 128"), 1);
    EXPECT_TRUE(project->IsModified());
    ExpectInStep();
    // The first item carries the one empty sub-item of a new route.
    EXPECT_EQ(list->GetItems()->GetItem(127)->GetSubItems()->Count(), 1);
    events.clear();
    // A 129th route is refused with -1, and the tracks columns, the list items and the events are
    // all left untouched.
    EXPECT_EQ(sync.AddRoute(u"Extra"), -1);
    EXPECT_EQ(tracks->GetColCount(), 128);
    EXPECT_EQ(list->GetItems()->Count(), 128);
    EXPECT_TRUE(events.empty());
}

TEST_F(SyncFixture, AddRouteUsesTheFirstSlotAfterTheHighestOccupiedOne)
{
    AddRoutes(1);
    EXPECT_EQ(sync.GetRoute(0)->GetLabel(), WideString(u"R0"));
    // Adding a route fires "state" first, then the route count.
    EXPECT_EQ(events, (Events{"state", "routes 1"}));
    EXPECT_EQ(sync.GetRoute(1), nullptr);
    EXPECT_EQ(sync.GetRoute(-1), nullptr);
    // Slot 1 is empty, and -1 and 128 are out of range, so all three give null.
    EXPECT_EQ(sync.GetRoute(128), nullptr);
    // A label keeps 20 characters; the column and the item the full name.
    const WideString longName(u"A name of twenty-five chr");
    // The name has 25 characters. The stored label is cut to 20, while the column title and the
    // item caption keep all 25.
    EXPECT_EQ(sync.AddRoute(longName), 1);
    EXPECT_EQ(sync.GetRoute(1)->GetLabel().Length(), 20);
    EXPECT_EQ(tracks->GetCells(1, 0), longName);
    EXPECT_EQ(list->GetItems()->GetItem(1)->GetCaption(), longName);
}

TEST_F(SyncFixture, RenameRouteAtTheEdges)
{
    AddRoutes(128);
    events.clear();
    // Renaming to the current label returns true and fires nothing.
    EXPECT_TRUE(sync.RenameRoute(0, u"R0"));
    EXPECT_TRUE(events.empty());
    // Changing only the case is a real rename and fires "state".
    EXPECT_TRUE(sync.RenameRoute(127, u"r127"));
    EXPECT_EQ(sync.GetRoute(127)->GetLabel(), WideString(u"r127"));
    EXPECT_EQ(events, Events{"state"});
    EXPECT_TRUE(sync.RenameRoute(0, u"First"));
    ExpectInStep();
    // Route indexes outside 0..127 return false.
    EXPECT_FALSE(sync.RenameRoute(-1, u"x"));
    EXPECT_FALSE(sync.RenameRoute(128, u"x"));
}

TEST_F(SyncFixture, RenameRouteWithTheSameLabelDoesNotMarkModified)
{
    // A project as read from disk: not modified.
    auto *route = new TCalyraProjectRoute(project.get(), u"Lyon");
    ASSERT_TRUE(project->SetRoute(0, route));
    // Building the views from a project made on the model leaves it unmodified, like a freshly
    // read file.
    ASSERT_TRUE(sync.RebuildViews());
    ASSERT_FALSE(project->IsModified());
    events.clear();
    // The same label leaves the modified flag alone, while a change of case sets it.
    EXPECT_TRUE(sync.RenameRoute(0, u"Lyon"));
    EXPECT_FALSE(project->IsModified());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(sync.RenameRoute(0, u"LYON"));
    EXPECT_TRUE(project->IsModified());
    EXPECT_EQ(route->GetLabel(), WideString(u"LYON"));
    ExpectInStep();
}

TEST_F(SyncFixture, MoveRouteShiftsTheRoutesBetweenAndKeepsTheItemWhole)
{
    AddRoutes(3);
    ASSERT_TRUE(sync.SetRouteMessagePackName(2, u"Pack2"));
    ASSERT_TRUE(sync.AddPOI(2, 7, File(2, 7)));
    TListItem *item2 = list->GetItems()->GetItem(2);
    for (const char16_t *s : {u"1", u"0 bytes", u" ", u""})
        item2->GetSubItems()->Add(s);
    events.clear();
    // Moving route 2 to slot 0 shifts routes 0 and 1 one slot to the right.
    EXPECT_TRUE(sync.MoveRoute(2, 0));
    EXPECT_EQ(sync.GetRoute(0)->GetLabel(), WideString(u"R2"));
    EXPECT_EQ(sync.GetRoute(1)->GetLabel(), WideString(u"R0"));
    EXPECT_EQ(sync.GetRoute(2)->GetLabel(), WideString(u"R1"));
    TListItem *moved = list->GetItems()->GetItem(0);
    EXPECT_EQ(moved->GetCaption(), WideString(u"R2"));
    ASSERT_EQ(moved->GetSubItems()->Count(), 5);
    EXPECT_EQ(moved->GetSubItems()->Get(0), WideString(u"Pack2"));
    EXPECT_EQ(moved->GetSubItems()->Get(3), WideString(u" "));
    // The moved item ends up both selected and focused.
    EXPECT_TRUE(moved->GetSelected());
    EXPECT_TRUE(moved->GetFocused());
    EXPECT_EQ(events, Events{"state"});
    ExpectInStep();
    // Moving a route onto its own slot returns true.
    EXPECT_TRUE(sync.MoveRoute(1, 1));
    // Slot 5 holds no route, and -1 and 128 are out of range.
    EXPECT_FALSE(sync.MoveRoute(5, 0));
    EXPECT_FALSE(sync.MoveRoute(0, -1));
    EXPECT_FALSE(sync.MoveRoute(0, 128));
    ExpectInStep();
}

TEST_F(SyncFixture, MoveRouteBetweenTheFirstAndTheLastSlot)
{
    AddRoutes(128);
    ASSERT_TRUE(sync.AddPOI(0, 0, File(0, 0)));
    ASSERT_TRUE(sync.AddPOI(127, 2047, File(127, 2047)));
    // Moving the first route to the last slot shifts routes 1..127 one slot to the left, and the
    // POIs move with their routes.
    EXPECT_TRUE(sync.MoveRoute(0, 127));
    EXPECT_EQ(sync.GetRoute(127)->GetLabel(), WideString(u"R0"));
    EXPECT_EQ(sync.GetRoute(0)->GetLabel(), WideString(u"R1"));
    ExpectInStep();
    EXPECT_TRUE(sync.MoveRoute(127, 0));
    EXPECT_EQ(sync.GetRoute(0)->GetLabel(), WideString(u"R0"));
    ExpectInStep();
}

TEST_F(SyncFixture, RouteOptionsReachTheListItem)
{
    AddRoutes(128);
    events.clear();
    EXPECT_TRUE(sync.SetRouteMessagePackName(127, u"English (System)"));
    EXPECT_EQ(list->GetItems()->GetItem(127)->GetSubItems()->Get(0), WideString(u"English (System)"));
    EXPECT_EQ(sync.GetRouteMessagePackName(127), WideString(u"English (System)"));
    // Setting the same name again fires nothing, so one "state" covers both calls.
    EXPECT_TRUE(sync.SetRouteMessagePackName(127, u"English (System)"));
    EXPECT_EQ(events, Events{"state"});
    EXPECT_EQ(sync.GetRouteMessagePackName(-1), WideString());
    EXPECT_FALSE(sync.SetRouteMessagePackName(-1, u"x"));

    EXPECT_TRUE(sync.SetRouteInfrared(0, true));
    EXPECT_TRUE(sync.SetRouteRadiofrequency(127, true));
    // Sub-item 3 marks infrared and sub-item 4 radiofrequency with " ". Turning the option off
    // empties the mark.
    EXPECT_EQ(list->GetItems()->GetItem(0)->GetSubItems()->Get(3), WideString(u" "));
    EXPECT_EQ(list->GetItems()->GetItem(127)->GetSubItems()->Get(4), WideString(u" "));
    EXPECT_TRUE(sync.GetRouteInfrared(0));
    EXPECT_TRUE(sync.GetRouteRadiofrequency(127));
    EXPECT_TRUE(sync.SetRouteInfrared(0, false));
    EXPECT_EQ(list->GetItems()->GetItem(0)->GetSubItems()->Get(3), WideString());
    // Out-of-range routes read as false, and setting one is refused.
    EXPECT_FALSE(sync.GetRouteInfrared(128));
    EXPECT_FALSE(sync.SetRouteRadiofrequency(128, true));

    events.clear();
    EXPECT_TRUE(sync.SetRouteInfoPOI(127, 3, 0x12));
    EXPECT_EQ(sync.GetRouteInfoPOI(127, 3), 0x12);
    // Setting the value a slot already holds fires nothing more.
    EXPECT_TRUE(sync.SetRouteInfoPOI(127, 3, 0x12));
    EXPECT_EQ(events, Events{"state"});
    // Reading an out-of-range route gives 0.
    EXPECT_EQ(sync.GetRouteInfoPOI(128, 0), 0);
    EXPECT_FALSE(sync.SetRouteInfoPOI(-1, 0, 1));
}

TEST_F(SyncFixture, DeleteRouteAtTheEdgesKeepsColumnsAndItemsInStep)
{
    AddRoutes(128);
    ASSERT_TRUE(sync.AddPOI(127, 2047, File(127, 2047)));
    ASSERT_TRUE(sync.AddPOI(1, 0, File(1, 0)));
    events.clear();
    EXPECT_TRUE(sync.DeleteRoute(0));
    // The routes after 0 shift left. Both POIs remain, so the counts read 127 routes and 2 POIs.
    EXPECT_EQ(events, (Events{"state", "routes 127", "pois 2", "size 0/2"}));
    EXPECT_EQ(sync.GetRoute(0)->GetLabel(), WideString(u"R1"));
    ExpectInStep();
    // With 127 routes in slots 0..126, slot 126 is now the last one.
    EXPECT_TRUE(sync.DeleteRoute(126));
    EXPECT_EQ(project->GetRouteCount(), 126);
    ExpectInStep();
    // A slot beyond the columns: the model shifts (nothing), the view check
    // fails.
    EXPECT_FALSE(sync.DeleteRoute(127));
    // Slots outside 0..127 are refused.
    EXPECT_FALSE(sync.DeleteRoute(-1));
    EXPECT_FALSE(sync.DeleteRoute(128));
    // Routes are deleted from the front until none remain.
    while (project->GetRouteCount() > 0)
        ASSERT_TRUE(sync.DeleteRoute(0));
    // The last column is emptied, not removed.
    EXPECT_EQ(tracks->GetColCount(), 1);
    ExpectInStep();
}

TEST_F(SyncFixture, RouteExceptionsWhenTheViewsDisagree)
{
    AddRoutes(1);
    // A title the grid already has: AddColumn returns that column.
    try {
        // This adds a second route labelled "R0" in slot 1. The tracks grid hands back column 0,
        // so the indexes disagree and the call throws.
        sync.AddRoute(u"R0");
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), WideString(u"Language index/grid column mismatch"));
    }
    // A list with an item too many.
    TCalyraProjectFile other(nullptr);
    sync.SetProject(&other);
    // With the tracks grid detached, the route check reaches the list. The list still holds the
    // fixture's item, while the empty project gives the new route index 0.
    sync.SetGridTracks(nullptr);
    try {
        sync.AddRoute(u"X");
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), WideString(u"Language index/list item index mismatch"));
    }
    // The fixture's project is attached again.
    sync.SetProject(project.get());
}

TEST_F(SyncFixture, WithoutAProjectRouteOperationsRefuse)
{
    sync.SetProject(nullptr);
    // Without a project every call refuses, and the list gains no item.
    EXPECT_EQ(sync.AddRoute(u"A"), -1);
    EXPECT_EQ(sync.GetRoute(0), nullptr);
    EXPECT_FALSE(sync.RenameRoute(0, u"A"));
    EXPECT_FALSE(sync.MoveRoute(0, 1));
    EXPECT_FALSE(sync.DeleteRoute(0));
    EXPECT_FALSE(sync.RebuildViews());
    EXPECT_EQ(sync.GetButtonNumber(0), AnsiString());
    EXPECT_FALSE(sync.SetButtonNumber(0, "1"));
    EXPECT_EQ(list->GetItems()->Count(), 0);
}

namespace {

// A project document as the writer lays it out, one route labelled Label.
std::string RouteDocument(const std::u16string &Version, const std::u16string &Label, bool Legacy)
{
    // The document starts with a byte-order mark and declares UTF-16.
    std::u16string s = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n<CALYRA_PROJECT>\r\n";
    s += u"\t<VER>" + Version + u"</VER>\r\n";
    // An old document uses the LNG/IDX/NAM tags, and a current one uses Route/Index/Label.
    if (Legacy)
        s += u"\t<LNG>\r\n\t\t<IDX>0</IDX>\r\n\t\t<NAM>" + Label + u"</NAM>\r\n\t</LNG>\r\n";
    else
        s += u"\t<Route>\r\n\t\t<Index>0</Index>\r\n\t\t<Label>" + Label + u"</Label>\r\n\t</Route>\r\n";
    s += u"</CALYRA_PROJECT>\r\n";
    std::string bytes;
    // Each UTF-16 unit is written low byte first, so the bytes are little-endian.
    for (char16_t c : s) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

} // namespace

// However a label reaches the project (a project file, a device configuration
// read back, an old document, the routes tab adding or renaming), it loses
// the characters a folder name may not hold, so the route's folder on a card
// can never lie outside it.
TEST_F(SyncFixture, RouteLabelsLoseThePathCharactersOnEveryWayIn)
{
    struct Case {
        std::u16string label, stored;
    } cases[] = {
        {u"../../../../esc", u"esc"},
        {u"..\\..\\esc", u"esc"},
        {u"/etc/cron.d", u"etccrond"},
        {u"C:\\Windows", u"CWindows"},
        {u"a/../../b", u"ab"},
        {u"~tour$1", u"tour1"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        const std::string what = WideString(c.label).ToUtf8();
        struct Document {
            const char *name;
            std::string bytes;
        } documents[] = {
            {"project.calyra", RouteDocument(u"5.0.0.8", c.label, false)},
            {"calyra.xml", RouteDocument(u"5.0.0.8", c.label, false)},
            {"old.calyra", RouteDocument(u"4.2.0.0", c.label, true)},
        };
        for (const Document &d : documents) {
            TCalyraProjectFile p(nullptr);
            p.SetFileName(WideString(dir.write(d.name, d.bytes)));
            shell.answers = {IDOK};  // the old document is converted
            ASSERT_TRUE(p.Load()) << d.name << " " << what;
            ASSERT_NE(p.GetRoute(0), nullptr);
            EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), c.stored) << d.name << " " << what;
        }
        // The project is emptied so that the added route gets slot 0.
        sync.Clear();
        ASSERT_EQ(sync.AddRoute(c.label), 0);
        EXPECT_EQ(project->GetRoute(0)->GetLabel().str(), c.stored) << "added " << what;
        ASSERT_EQ(sync.AddRoute(u"R1"), 1);
        // Renaming runs the same filter as adding does.
        EXPECT_TRUE(sync.RenameRoute(1, c.label));
        EXPECT_EQ(project->GetRoute(1)->GetLabel().str(), c.stored) << "renamed " << what;
        // The views show what the project holds.
        ExpectInStep();
    }
}
