// Button numbers, the three checks before a transfer, emptying and
// rebuilding the views and their consistency exceptions.
#include "syncfixture.h"

#include "model/calyrautils.h"
#include "model/nativerecords.h"
#include "platform/vcl/stringlist.h"

using Events = std::vector<std::string>;

// Rows 0 and 2047 are the first and last that are accepted. The numbers grid keeps the text in
// column 1 and one row lower than the button row, so row 0 shows in cell (1,1) and row 2047 in
// cell (1,2048).
TEST_F(SyncFixture, SetButtonNumberAtTheEdges)
{
    EXPECT_TRUE(sync.SetButtonNumber(0, "1"));
    EXPECT_TRUE(sync.SetButtonNumber(2047, "ab"));
    EXPECT_EQ(numbers->GetCells(1, 1), WideString(u"1"));
    EXPECT_EQ(numbers->GetCells(1, 2048), WideString(u"ab"));
    // Each change also raises the POI count, whose counters include the
    // numbers set.
    EXPECT_EQ(events, (Events{"state", "pois 0", "state", "pois 0"}));
    // Stored exactly as passed; the same text again changes nothing.
    events.clear();
    // Setting the text a row already holds still returns true, but it fires no event at all.
    EXPECT_TRUE(sync.SetButtonNumber(2047, "ab"));
    EXPECT_TRUE(events.empty());
    // Text that differs only in case counts as a change, and it is kept as written, not
    // normalised.
    EXPECT_TRUE(sync.SetButtonNumber(2047, "AB"));
    EXPECT_EQ(sync.GetButtonNumber(2047), AnsiString("AB"));
    // Row 2048 is one past the last row and -1 is one before the first, so both return false.
    EXPECT_FALSE(sync.SetButtonNumber(2048, "1"));
    EXPECT_FALSE(sync.SetButtonNumber(-1, "1"));
    // None of the single sets above fired "done"; that event comes from the clear and move
    // operations tested below.
    EXPECT_EQ(Count("done"), 0);
    ExpectInStep();
}

// Row 5 holds no text, yet the clear returns true, marks the project modified and fires "state"
// then "done". It does not raise the POI count, which only happens when a row that held text is
// cleared.
TEST_F(SyncFixture, ClearButtonNumberMarksModifiedEvenOnAnEmptyRow)
{
    EXPECT_TRUE(sync.ClearButtonNumber(5));
    EXPECT_TRUE(project->IsModified());
    EXPECT_EQ(events, (Events{"state", "done"}));
    ASSERT_TRUE(sync.SetButtonNumber(2047, "9"));
    events.clear();
    EXPECT_TRUE(sync.ClearButtonNumber(2047));
    // When the row held text, the order is state, POI count, state and then done, so "state" is
    // fired twice.
    EXPECT_EQ(events, (Events{"state", "pois 0", "state", "done"}));
    // A row outside the table holds the empty text already.
    EXPECT_TRUE(sync.ClearButtonNumber(2048));
    // Row 2048 is outside the table, yet clearing it returned true; after row 2047 was cleared no
    // numbered rows remain.
    EXPECT_EQ(project->GetButtonNumberCount(), 0);
    ExpectInStep();
}

// Each case moves rows first..last so that they start at dest, then checks rows 0..9. Rows that
// the block leaves are emptied, and rows it lands on lose their old text.
TEST_F(SyncFixture, MoveButtonNumbersMovesABlockWholeEitherWay)
{
    struct Case {
        int first, last, dest;
        std::vector<int> expected;  // rows 0..9 afterwards, -1 empty
    } cases[] = {
        {5, 9, 3, {0, 1, 2, 5, 6, 7, 8, 9, -1, -1}},
        {0, 4, 2, {-1, -1, 0, 1, 2, 3, 4, 7, 8, 9}},
    };
    for (const Case &c : cases) {
        // New() and Clear() reset both the model and the views, so each case starts from the same
        // ten rows, numbered 0..9.
        project->New();
        sync.Clear();
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(sync.SetButtonNumber(i, AnsiString(std::to_string(i))));
        events.clear();
        // In both cases the source and destination overlap: 5..9 goes to 3..7 and 0..4 goes to
        // 2..6. The block still arrives whole, so the copy order never overwrites a source row
        // that has not been read yet.
        EXPECT_TRUE(sync.MoveButtonNumbers(c.first, c.last, c.dest));
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(sync.GetButtonNumber(i), c.expected[size_t(i)] < 0 ? AnsiString() : AnsiString(std::to_string(c.expected[size_t(i)])))
                << "row " << i;
        // Each moved row fires one "done", five in all, and the whole move is closed by a single
        // "state" that comes last.
        EXPECT_EQ(Count("done"), 5);
        EXPECT_EQ(Count("state"), 1);
        EXPECT_EQ(events.back(), "state");
        ExpectInStep();
    }
    events.clear();
    // A destination equal to the first row is a no-op: the call returns true and fires nothing.
    EXPECT_TRUE(sync.MoveButtonNumbers(3, 5, 3));
    EXPECT_TRUE(events.empty());
}

// Rows 2043..2047 moved to 2045 would need rows 2048 and 2049. Those last two are dropped and the
// call returns false, but the rows that fit are still moved.
TEST_F(SyncFixture, MoveButtonNumbersPastTheLastRowLosesThemAndSaysSo)
{
    for (int i = 2043; i < 2048; ++i)
        ASSERT_TRUE(sync.SetButtonNumber(i, AnsiString(std::to_string(i))));
    EXPECT_FALSE(sync.MoveButtonNumbers(2043, 2047, 2045));
    // Trace: 2043 goes to 2045, 2044 to 2046 and 2045 to 2047. The old 2046 and 2047 fall off the
    // end, and 2043 and 2044 are left empty.
    EXPECT_EQ(sync.GetButtonNumber(2045), AnsiString("2043"));
    EXPECT_EQ(sync.GetButtonNumber(2047), AnsiString("2045"));
    EXPECT_EQ(sync.GetButtonNumber(2043), AnsiString());
    ExpectInStep();
    // Up to row 0.
    EXPECT_TRUE(sync.MoveButtonNumbers(2045, 2047, 0));
    EXPECT_EQ(sync.GetButtonNumber(0), AnsiString("2043"));
    EXPECT_EQ(sync.GetButtonNumber(2), AnsiString("2045"));
    ExpectInStep();
}

TEST_F(SyncFixture, ClearButtonNumbersClearsARangeInOneBracket)
{
    // i = 0, 100, ..., 2000 sets 21 rows, and row 2047 adds a 22nd.
    for (int i = 0; i < 2048; i += 100)
        ASSERT_TRUE(sync.SetButtonNumber(i, "1"));
    ASSERT_TRUE(sync.SetButtonNumber(2047, "2"));
    events.clear();
    EXPECT_TRUE(sync.ClearButtonNumbers(0, 2047));
    // One "done" is fired for every row in the range, whether or not it held text, which gives
    // 2048. There is still only one "state".
    EXPECT_EQ(Count("done"), 2048);
    EXPECT_EQ(Count("state"), 1);
    EXPECT_EQ(project->GetButtonNumberCount(), 0);
    // A negative first row makes the call return false.
    EXPECT_FALSE(sync.ClearButtonNumbers(-1, 0));
    ExpectInStep();
}

TEST_F(SyncFixture, MissingNumbersAreListedByRowInNumericOrder)
{
    // All 128 route slots are filled, so route 127 and slot 2047 are both valid.
    AddRoutes(128);
    for (int slot : {9, 1, 99})
        ASSERT_TRUE(sync.AddPOI(127, slot, File(127, slot)));
    ASSERT_TRUE(sync.AddPOI(0, 9, File(0, 9)));  // the same row twice
    ASSERT_TRUE(sync.AddPOI(0, 2047, File(0, 2047)));
    ASSERT_TRUE(sync.SetButtonNumber(2047, "12x"));  // no button number
    ASSERT_TRUE(sync.AddPOI(3, 4, File(3, 4)));
    ASSERT_TRUE(sync.SetButtonNumber(4, "5"));
    AnsiString list;
    // Rows that hold a POI in some route but lack a usable number are 1, 9, 99 and 2047. Each is
    // printed as row+1, once, in ascending order. Row 9 holds POIs in two routes, and "12x" does
    // not count as a number. Row 4 has "5", so it is not listed.
    EXPECT_TRUE(sync.GetMissingButtonNumbers(nullptr, list));
    EXPECT_EQ(list, AnsiString("2, 10, 100, 2048"));
    sync.SetProject(nullptr);
    // Without a project the call returns false and empties the output list.
    EXPECT_FALSE(sync.GetMissingButtonNumbers(nullptr, list));
    EXPECT_EQ(list, AnsiString());
    sync.SetProject(project.get());
}

TEST_F(SyncFixture, DuplicateNumbersAreReadFromTheGridAndComparedByCode)
{
    // Rows 0, 3 and 8 share "5", and rows 1 and 2 share "12". Rows 2046 and 2047 hold "1a" and
    // "1A", which compare equal by code and are listed once as "1a".
    for (int row : {0, 3, 8})
        ASSERT_TRUE(sync.SetButtonNumber(row, "5"));
    ASSERT_TRUE(sync.SetButtonNumber(1, "12"));
    ASSERT_TRUE(sync.SetButtonNumber(2, "12"));
    ASSERT_TRUE(sync.SetButtonNumber(2046, "1a"));
    ASSERT_TRUE(sync.SetButtonNumber(2047, "1A"));
    // "7" sits on grid row 11 only, so for now it is not a duplicate.
    ASSERT_TRUE(sync.SetButtonNumber(10, "7"));
    AnsiString list;
    EXPECT_TRUE(sync.GetDuplicateButtonNumbers(nullptr, list));
    // By code: 5 (0x6) before 12 (0x23) before 1a (0x2C).
    EXPECT_EQ(list, AnsiString("5, 12, 1a"));
    // Only the grid counts.
    numbers->SetCells(1, 11, u"");
    // Grid row 11 was just emptied, so only one "7" remains. "07" on row 13 is a different code
    // from "7", so the list stays the same.
    numbers->SetCells(1, 12, u"7");
    numbers->SetCells(1, 13, u"07");
    EXPECT_TRUE(sync.GetDuplicateButtonNumbers(nullptr, list));
    EXPECT_EQ(list, AnsiString("5, 12, 1a"));
    // A second "7", set straight in the grid, makes 7 a duplicate, and it sorts between 5 and 12
    // by code.
    numbers->SetCells(1, 14, u"7");
    EXPECT_TRUE(sync.GetDuplicateButtonNumbers(nullptr, list));
    EXPECT_EQ(list, AnsiString("5, 7, 12, 1a"));
    // Without the numbers grid the call returns false and empties the list.
    sync.SetGridNumbers(nullptr);
    EXPECT_FALSE(sync.GetDuplicateButtonNumbers(nullptr, list));
    EXPECT_EQ(list, AnsiString());
    sync.SetGridNumbers(numbers.get());
}

TEST_F(SyncFixture, UselessNumbersAreListedInNormalForm)
{
    // A useless number is one set on a row where no route has a POI. Rows 0 and 2047 qualify, row
    // 1 is used by the POI at route 1, and "x" is not a number.
    AddRoutes(2);
    ASSERT_TRUE(sync.SetButtonNumber(0, "1A"));
    ASSERT_TRUE(sync.SetButtonNumber(1, "3"));
    ASSERT_TRUE(sync.SetButtonNumber(2, "x"));  // no number: not useless
    ASSERT_TRUE(sync.SetButtonNumber(2047, "2"));
    ASSERT_TRUE(sync.AddPOI(1, 1, File(1, 1)));
    AnsiString list;
    EXPECT_TRUE(sync.GetUselessButtonNumbers(nullptr, list));
    // Row 0's "1A" is listed in lower case, and "2" sorts before it by code.
    EXPECT_EQ(list, AnsiString("2, 1a"));
    ASSERT_TRUE(sync.AddPOI(0, 0, File(0, 0)));
    ASSERT_TRUE(sync.AddPOI(1, 2047, File(1, 2047)));
    // With POIs now on rows 0 and 2047 nothing is useless, so the call returns false with an empty
    // list.
    EXPECT_FALSE(sync.GetUselessButtonNumbers(nullptr, list));
    EXPECT_EQ(list, AnsiString());
    sync.SetGridNumbers(nullptr);
    ASSERT_TRUE(sync.DeletePOI(0, 0));
    // Row 0 is unused again, but without the numbers grid the call still returns false.
    EXPECT_FALSE(sync.GetUselessButtonNumbers(nullptr, list));
    sync.SetGridNumbers(numbers.get());
}

TEST(CompareButtonNumberItems, OrdersByUnsignedCode)
{
    // Each call compares two items of the list by the codes their texts pack to, read as unsigned,
    // and returns 1, 0 or -1.
    TTntStringList l;
    for (const char16_t *s : {u"e0000000", u"1", u"0", u"10", u"2", u"1A", u"1a", u"x"})
        l.Add(s);
    EXPECT_EQ(CompareButtonNumberItems(&l, 0, 1), 1);  // the high digit makes the code large, not negative
    EXPECT_EQ(CompareButtonNumberItems(&l, 1, 2), 1);  // "1" packs to 2, "0" to 1
    EXPECT_EQ(CompareButtonNumberItems(&l, 3, 4), 1);  // two digits after one
    // "1A" and "1a" pack to the same code.
    EXPECT_EQ(CompareButtonNumberItems(&l, 5, 6), 0);
    EXPECT_EQ(CompareButtonNumberItems(&l, 7, 2), -1);  // no number packs to 0
}

TEST_F(SyncFixture, ClearEmptiesTheProjectAndEveryViewAndRaisesAllSix)
{
    AddRoutes(3);
    ASSERT_TRUE(sync.AddPOI(2, 2047, File(2, 2047)));
    ASSERT_TRUE(sync.SetButtonNumber(2047, "1"));
    events.clear();
    sync.Clear();
    EXPECT_EQ(project->GetRouteCount(), 0);
    EXPECT_EQ(project->GetButtonNumberCount(), 0);
    // Clear fires all six events in this fixed order, even though the project already had routes,
    // a POI and a number.
    EXPECT_EQ(events, (Events{"product 5", "routes 0", "pois 0", "size 0/0", "state", "settings"}));
    ExpectInStep();
}

TEST_F(SyncFixture, RebuildViewsRefillsEveryViewFromTheProject)
{
    // A project as the loader leaves it, built on the model directly.
    for (int c = 0; c < 128; ++c) {
        // Each route gets its own label and a width of 100 + c, and every even-numbered route is
        // infrared.
        auto *route = new TCalyraProjectRoute(project.get(), WideString::FromUtf8("Route " + std::to_string(c)));
        route->SetMessagePackName(u"English (System)");
        route->SetColumnWidth(100 + c);
        route->SetInfrared(c % 2 == 0);
        ASSERT_TRUE(project->SetRoute(c, route));
    }
    for (int slot : {0, 1000, 2047}) {
        auto *poi = new TCalyraProjectPOI(project->GetRoute(127), File(127, slot));
        ASSERT_TRUE(project->GetRoute(127)->SetPOI(slot, poi));
        // Route 127 gets three POIs, and each of their rows gets the number slot+1.
        project->SetButtonNumber(slot, AnsiString(std::to_string(slot + 1)));
    }
    // A POI after the last numbered slot gets no cell text.
    auto *unnumbered = new TCalyraProjectPOI(project->GetRoute(0), File(0, 5));
    ASSERT_TRUE(project->GetRoute(0)->SetPOI(5, unnumbered));
    bool rebuildingSeen = false;
    // The handler records Rebuilding while the rebuild fires the product event. It is false before
    // and after the rebuild and true during it.
    sync.OnProductHasChanged = [&](TObject *, int) { rebuildingSeen = sync.Rebuilding; };
    EXPECT_FALSE(sync.Rebuilding);
    ASSERT_TRUE(sync.RebuildViews());
    EXPECT_TRUE(rebuildingSeen);
    EXPECT_FALSE(sync.Rebuilding);
    // Grid row 6 is route 0's slot 5. That POI is removed from the model next, before
    // ExpectInStep, because its cell was left empty.
    EXPECT_EQ(tracks->GetCells(0, 6), WideString());
    ASSERT_TRUE(project->GetRoute(0)->DeletePOI(5));
    ExpectInStep();
    // 227 = 100 + 127, the width that was set on the last route.
    EXPECT_EQ(tracks->GetColWidths(127), 227);
    TListItem *item = list->GetItems()->GetItem(127);
    // Sub-item 1 is the POI count (3), sub-item 2 is FormatMediaSize(3, 0), and sub-item 3 is the
    // infrared mark. The mark is empty for odd route 127 and " " for even route 0.
    ASSERT_EQ(item->GetSubItems()->Count(), 5);
    EXPECT_EQ(item->GetSubItems()->Get(1), WideString(u"3"));
    EXPECT_EQ(item->GetSubItems()->Get(3), WideString());
    EXPECT_EQ(list->GetItems()->GetItem(0)->GetSubItems()->Get(3), WideString(u" "));
    EXPECT_EQ(item->GetSubItems()->Get(2), FormatMediaSize(3, 0));
    // An update count of zero means every begin-update of the list was matched by an end.
    EXPECT_EQ(list->GetItems()->GetUpdateCount(), 0);
    // A rebuild only copies the model into the views, so the project stays unmodified.
    EXPECT_FALSE(project->IsModified());
}

TEST_F(SyncFixture, RebuildViewsConsistencyExceptions)
{
    // After each exception the rebuild flag must be cleared and the list's update bracket closed.
    auto expectThrow = [&](const char16_t *text) {
        try {
            sync.RebuildViews();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), WideString(text));
        }
        EXPECT_FALSE(sync.Rebuilding);
        EXPECT_EQ(list->GetItems()->GetUpdateCount(), 0);
    };
    // A number on a row the grid does not have.
    project->SetButtonNumber(2047, "1");
    // Row 2047 needs grid row 2048, so 100 rows are too few. Setting 2049 below restores the
    // header row plus 2048 rows.
    numbers->SetRowCount(100);
    expectThrow(u"Button number index is too large !");
    numbers->SetRowCount(2049);
    // Two routes the grid takes for one column.
    ASSERT_TRUE(project->SetRoute(0, new TCalyraProjectRoute(project.get(), u"Same")));
    ASSERT_TRUE(project->SetRoute(1, new TCalyraProjectRoute(project.get(), u"Same")));
    expectThrow(u"Route index doesn't match column index");
    // A distinct label lets the route check pass, so the next case can reach the POI check.
    project->GetRoute(1)->SetLabel(u"Other");
    // A POI on a row the tracks grid does not have.
    auto *poi = new TCalyraProjectPOI(project->GetRoute(1), File(1, 2047));
    ASSERT_TRUE(project->GetRoute(1)->SetPOI(2047, poi));
    // Fifty rows cannot hold slot 2047, which needs grid row 2048.
    tracks->SetRowCount(50);
    expectThrow(u"POI index is too large !");
}
