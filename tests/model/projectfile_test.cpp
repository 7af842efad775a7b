/*
 * Tests for the project file's fixed route table (slots 0 to 127), its button numbers (0 to 2047),
 * the table-of-contents options, clearing, the owner checks of routes and points of interest, and
 * the media counts and sizes. ProjectFileTest builds a project owned by a main window and adds
 * routes through addRoute. Its slots helper reads the table back as a string of labels, which
 * makes each shift, move and swap visible. ProjectMediaTest writes real files of known sizes so
 * that byte totals can be traced. The shell doubles record the progress box's events, and the
 * repaint hook records which window is redrawn between them.
 */
#include "model/calyrasettings.h"
#include "model/mediafileproperties.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"

#include "platform/vcl/stringlist.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A route that tells when it is destroyed.
class TrackedRoute : public TCalyraProjectRoute {
public:
    // destroyed must outlive the route, because the destructor writes through it whoever deletes
    // the route.
    TrackedRoute(TCalyraProjectFile *owner, const WideString &label, bool *destroyed)
        : TCalyraProjectRoute(owner, label), m_destroyed(destroyed)
    {
    }
    // Sets the caller's flag, so a test can tell whether the project deleted this route.
    ~TrackedRoute() override { *m_destroyed = true; }

private:
    bool *m_destroyed;
};

// Members are destroyed in reverse order: project before mainForm, and doubles after both.
class ProjectFileTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT so that it can return a value; the pointer is returned even
    // when the slot was refused.
    TCalyraProjectRoute *addRoute(int slot, const WideString &label)
    {
        auto *r = new TCalyraProjectRoute(&project, label);
        EXPECT_TRUE(project.SetRoute(slot, r));
        return r;
    }
    // Labels of slots 0..n-1, "-" for an empty slot; checks every Index.
    std::string slots(int n)
    {
        // For example, a single route "D" in slot 3 read over five slots gives "---D-".
        std::string out;
        for (int i = 0; i < n; ++i) {
            TCalyraProjectRoute *r = project.GetRoute(i);
            if (!r) {
                out += "-";
                continue;
            }
            // A route's own index must match the slot it sits in, after every shift, move or swap.
            EXPECT_EQ(r->GetIndex(), i) << r->GetLabel().ToUtf8();
            out += r->GetLabel().ToUtf8();
        }
        return out;
    }
    void addFive()
    {
        // Labels "A" to "E" in slots 0 to 4, so slots(5) reads "ABCDE".
        for (int i = 0; i < 5; ++i)
            addRoute(i, WideString(std::u16string(1, char16_t(u'A' + i))));
    }

    ShellDoubles doubles;
    TComponent mainForm{nullptr};
    TCalyraProjectFile project{&mainForm};
};

TEST_F(ProjectFileTest, NewProjectIsEmptyWithDefaultSettings)
{
    EXPECT_EQ(project.GetRouteCount(), 0);
    EXPECT_EQ(project.GetButtonNumberCount(), 0);
    EXPECT_EQ(project.GetLastButtonNumberIndex(), 0);
    EXPECT_FALSE(project.IsModified());
    EXPECT_FALSE(project.IsImported());
    EXPECT_TRUE(project.GetFileName().IsEmpty());
    EXPECT_TRUE(project.GetRevision().IsEmpty());
    EXPECT_EQ(project.GetProgressPosition(), 0);
    EXPECT_EQ(project.GetProgressTotal(), 0);
    EXPECT_EQ(project.GetMainForm(), &mainForm);
    ASSERT_NE(project.GetSettings(), nullptr);
    // The settings' Contents is the same object as the table of contents, not a copy.
    EXPECT_EQ(project.GetSettings()->Contents, project.GetTableOfContents());
    EXPECT_EQ(project.GetTableOfContents()->Id, 0);
    EXPECT_EQ(int(project.GetTableOfContents()->Record->DefaultVolume), 25);
    EXPECT_EQ(project.GetTableOfContents()->Record->Product, 0);
    // GetProduct gives 5 while the record holds 0; ProductAndDefaults shows that this getter does
    // not follow the record.
    EXPECT_EQ(project.GetProduct(), 5);
    EXPECT_EQ(project.GetStartupRoute(), -1);
    EXPECT_EQ(TCalyraProjectFile::GetProgramVersion(), AnsiString("5.0.0.8"));
}

TEST_F(ProjectFileTest, GapsBelowTheHighestRoute)
{
    TCalyraProjectRoute *a = addRoute(0, u"A");
    TCalyraProjectRoute *b = addRoute(5, u"B");
    // The route count is the highest occupied slot plus one: slot 5 gives 6, and slot 127 gives
    // 128, even with empty slots between.
    EXPECT_EQ(project.GetRouteCount(), 6);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(project.GetRoute(i), nullptr);
    EXPECT_EQ(project.GetRoute(-1), nullptr);
    EXPECT_EQ(project.GetRoute(128), nullptr);
    a->SetPOI(0, new TCalyraProjectPOI(a, u""));
    b->SetPOI(7, new TCalyraProjectPOI(b, u""));
    // Point-of-interest slots reach 2047; the project counts them over all of its routes: 1 + 2 =
    // 3.
    b->SetPOI(2047, new TCalyraProjectPOI(b, u""));
    EXPECT_EQ(project.GetPOICount(), 3);
    addRoute(127, u"Last");
    EXPECT_EQ(project.GetRouteCount(), 128);
}

TEST_F(ProjectFileTest, SetRouteRefusesBadSlotsAndNull)
{
    addRoute(3, u"D");
    auto *r = new TCalyraProjectRoute(&project, u"X");
    EXPECT_FALSE(project.SetRoute(128, r));
    EXPECT_FALSE(project.SetRoute(-1, r));
    EXPECT_FALSE(project.SetRoute(0, nullptr));
    // A refused route keeps the index -1 of a route in no slot.
    EXPECT_EQ(r->GetIndex(), -1);
    EXPECT_EQ(slots(5), "---D-");
    delete r;  // refused: still ours
    EXPECT_EQ(slots(5), "---D-");
}

TEST_F(ProjectFileTest, SetRouteDestroysThePreviousOccupant)
{
    // The flag shows whether the project destroyed the route it displaced.
    bool destroyed = false;
    auto *old = new TrackedRoute(&project, u"Old", &destroyed);
    ASSERT_TRUE(project.SetRoute(2, old));
    auto *replacement = new TCalyraProjectRoute(&project, u"New");
    ASSERT_TRUE(project.SetRoute(2, replacement));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(project.GetRoute(2), replacement);
    EXPECT_EQ(replacement->GetIndex(), 2);
}

TEST_F(ProjectFileTest, FillingASlotWithItsOwnRouteChangesNothing)
{
    bool destroyed = false;
    auto *route = new TrackedRoute(&project, u"Same", &destroyed);
    ASSERT_TRUE(project.SetRoute(4, route));
    route->SetPOI(0, new TCalyraProjectPOI(route, u"a.mp3"));
    // Placing a route again in its own slot reports success and must not destroy it, or the route
    // would be used after deletion.
    EXPECT_TRUE(project.SetRoute(4, route));
    EXPECT_FALSE(destroyed);
    ASSERT_EQ(project.GetRoute(4), route);
    EXPECT_EQ(route->GetIndex(), 4);
    EXPECT_EQ(route->GetLabel(), WideString(u"Same"));  // still a live object
    EXPECT_EQ(route->GetPOICount(), 1);
}

TEST_F(ProjectFileTest, RouteOfAnotherProjectIsRefused)
{
    TCalyraProjectFile other(nullptr);
    auto *foreign = new TCalyraProjectRoute(&other, u"Foreign");
    EXPECT_FALSE(project.SetRoute(0, foreign));
    EXPECT_EQ(project.GetRoute(0), nullptr);
    EXPECT_EQ(foreign->GetIndex(), -1);
    // The route is accepted by its own project, so the refusal that follows depends on the owner
    // and not on the slot.
    ASSERT_TRUE(other.SetRoute(1, foreign));
    // Placed in its own project, it still cannot go into this one.
    EXPECT_FALSE(project.SetRoute(1, foreign));
    EXPECT_EQ(project.GetRouteCount(), 0);
    EXPECT_EQ(other.GetRoute(1), foreign);
}

TEST_F(ProjectFileTest, RouteInAnotherSlotIsRefused)
{
    TCalyraProjectRoute *a = addRoute(0, u"A");
    // A route already in slot 0 cannot be placed in a second slot, so it never occupies two slots
    // at once.
    EXPECT_FALSE(project.SetRoute(1, a));
    EXPECT_EQ(slots(2), "A-");
}

TEST_F(ProjectFileTest, DeleteRouteShiftsTheSlotsAbove)
{
    addFive();
    // Deleting slot 2 drops C, and every route above moves down one slot: "ABCDE" becomes "ABDE--"
    // with a count of 4.
    EXPECT_TRUE(project.DeleteRoute(2));
    EXPECT_EQ(slots(6), "ABDE--");
    EXPECT_EQ(project.GetRoute(127), nullptr);
    EXPECT_EQ(project.GetRouteCount(), 4);
    // An empty slot still shifts the ones above.
    EXPECT_TRUE(project.DeleteRoute(4));
    EXPECT_EQ(slots(5), "ABDE-");
    // Swapping slots 1 and 4 gives "A-DEB"; deleting slot 1 then closes that gap, giving "ADEB-".
    project.SwapRoutes(1, 4);
    EXPECT_EQ(slots(5), "A-DEB");
    EXPECT_TRUE(project.DeleteRoute(1));
    EXPECT_EQ(slots(5), "ADEB-");
    EXPECT_TRUE(project.DeleteRoute(0));
    EXPECT_EQ(slots(5), "DEB--");
    EXPECT_FALSE(project.DeleteRoute(128));
    EXPECT_FALSE(project.DeleteRoute(-1));
    EXPECT_EQ(slots(5), "DEB--");
}

TEST_F(ProjectFileTest, DeleteRouteAtTheTopSlot)
{
    addRoute(126, u"Y");
    addRoute(127, u"Z");
    EXPECT_TRUE(project.DeleteRoute(127));
    EXPECT_EQ(project.GetRoute(127), nullptr);
    // The slot below keeps its route and its index when the top slot is emptied.
    EXPECT_EQ(project.GetRoute(126)->GetIndex(), 126);
    EXPECT_TRUE(project.DeleteRoute(126));
    EXPECT_EQ(project.GetRouteCount(), 0);
}

TEST_F(ProjectFileTest, MoveRouteShiftsTheRoutesBetween)
{
    addFive();
    // Move takes B out of slot 1 and lets C, D and E slide down, then puts B in slot 4: "ACDEB".
    // Moving it back restores the order.
    project.MoveRoute(1, 4);
    EXPECT_EQ(slots(5), "ACDEB");
    project.MoveRoute(4, 1);
    EXPECT_EQ(slots(5), "ABCDE");
    project.MoveRoute(3, 3);
    // A move to the same slot, or from or to a slot outside 0..127, leaves the table unchanged.
    project.MoveRoute(-1, 2);
    project.MoveRoute(2, 128);
    EXPECT_EQ(slots(5), "ABCDE");
    // Moving an empty slot moves the gap.
    project.MoveRoute(10, 0);
    EXPECT_EQ(slots(6), "-ABCDE");
}

TEST_F(ProjectFileTest, MoveRouteAcrossTheWholeTable)
{
    addRoute(0, u"First");
    addRoute(1, u"Second");
    TCalyraProjectRoute *first = project.GetRoute(0);
    // Moving from 0 to 127 shifts Second down into slot 0 and renumbers it.
    project.MoveRoute(0, 127);
    EXPECT_EQ(project.GetRoute(127), first);
    EXPECT_EQ(first->GetIndex(), 127);
    EXPECT_EQ(project.GetRoute(0)->GetLabel(), WideString(u"Second"));
    EXPECT_EQ(project.GetRoute(0)->GetIndex(), 0);
    project.MoveRoute(127, 0);
    EXPECT_EQ(slots(3), "FirstSecond-");
    EXPECT_EQ(project.GetRoute(127), nullptr);
}

TEST_F(ProjectFileTest, SwapRoutesWithEmptySlotsAndEdges)
{
    addFive();
    // Swapping exchanges only the two slots: B goes to 7, slot 1 becomes empty, and nothing in
    // between moves.
    project.SwapRoutes(1, 7);
    EXPECT_EQ(slots(8), "A-CDE--B");
    project.SwapRoutes(2, 2);
    EXPECT_EQ(slots(8), "A-CDE--B");
    project.SwapRoutes(0, 127);
    EXPECT_EQ(project.GetRoute(127)->GetLabel(), WideString(u"A"));
    EXPECT_EQ(project.GetRoute(127)->GetIndex(), 127);
    // Slot 128 is out of range, so the swap does nothing and A stays in slot 127 while slot 0
    // stays empty.
    project.SwapRoutes(0, 128);
    EXPECT_EQ(project.GetRoute(0), nullptr);
}

TEST_F(ProjectFileTest, RouteMoveToUsesMoveOrSwap)
{
    addFive();
    // With true the route moves (A from 0 to 3, giving "BCDAE"); with false it swaps (B in slot 0
    // with E in slot 4, giving "ECDAB").
    project.GetRoute(0)->MoveTo(3, true);
    EXPECT_EQ(slots(5), "BCDAE");
    project.GetRoute(0)->MoveTo(4, false);
    EXPECT_EQ(slots(5), "ECDAB");
    project.GetRoute(0)->MoveTo(128, true);
    project.GetRoute(0)->MoveTo(-1, false);
    EXPECT_EQ(slots(5), "ECDAB");
    // A route created on the project but never placed has no slot, so MoveTo has nothing to take
    // out.
    TCalyraProjectRoute loose(&project, u"Loose");
    loose.MoveTo(0, true);  // in no slot: nothing
    EXPECT_EQ(slots(5), "ECDAB");
}

TEST_F(ProjectFileTest, DestroyingARouteEmptiesOnlyItsOwnSlot)
{
    addFive();
    {
        // Destroying a route that was never placed must not empty any slot.
        TCalyraProjectRoute neverPlaced(&project, u"Loose");
    }
    EXPECT_EQ(slots(5), "ABCDE");
    // Deleting a placed route empties its slot without shifting the others, so the count stays 5
    // while slot 4 is filled.
    delete project.GetRoute(2);
    EXPECT_EQ(slots(5), "AB-DE");
    EXPECT_EQ(project.GetRouteCount(), 5);
}

TEST_F(ProjectFileTest, ButtonNumbers)
{
    // Indexes outside 0..2047 are refused, and reading them gives an empty number.
    EXPECT_FALSE(project.SetButtonNumber(2048, "1"));
    EXPECT_FALSE(project.SetButtonNumber(-1, "1"));
    EXPECT_TRUE(project.GetButtonNumber(-1).IsEmpty());
    EXPECT_TRUE(project.GetButtonNumber(2048).IsEmpty());
    EXPECT_EQ(project.GetButtonNumberCount(), 0);

    EXPECT_TRUE(project.SetButtonNumber(0, "101"));
    EXPECT_EQ(project.GetLastButtonNumberIndex(), 0);
    EXPECT_TRUE(project.SetButtonNumber(2047, "1x and more than eight"));  // stored unchecked
    EXPECT_EQ(project.GetButtonNumber(2047), AnsiString("1x and more than eight"));
    EXPECT_EQ(project.GetLastButtonNumberIndex(), 2047);
    EXPECT_EQ(project.GetButtonNumberCount(), 2);
    // An empty number clears the entry. The last index falls back to the highest filled one, 0,
    // which is also the answer for a project with no numbers.
    EXPECT_TRUE(project.SetButtonNumber(2047, ""));
    EXPECT_EQ(project.GetLastButtonNumberIndex(), 0);
    EXPECT_EQ(project.GetButtonNumberCount(), 1);
}

TEST_F(ProjectFileTest, StartupRouteAndModes)
{
    TTableOfContentsRecord &r = *project.GetTableOfContents()->Record;
    // A slot number turns remembering off and writes the slot into both startup bytes.
    project.SetStartupRoute(3);
    EXPECT_EQ(project.GetStartupRoute(), 3);
    EXPECT_EQ(r.MustRememberRoute, 0);
    EXPECT_EQ(int(r.StartUpRoute), 3);
    EXPECT_EQ(int(r.StartUpRouteCopy), 3);
    // -1 means remember the last route: the flag is set and both bytes are written as 0.
    project.SetStartupRoute(-1);
    EXPECT_EQ(project.GetStartupRoute(), -1);
    EXPECT_EQ(r.MustRememberRoute, 1);
    EXPECT_EQ(int(r.StartUpRoute), 0);
    EXPECT_EQ(int(r.StartUpRouteCopy), 0);

    project.SetRouteSelectionMode(7);
    EXPECT_EQ(project.GetRouteSelectionMode(), 7);
    // Only 0 to 7 are accepted; 8 and -1 leave 7 in place.
    project.SetRouteSelectionMode(8);
    project.SetRouteSelectionMode(-1);
    EXPECT_EQ(project.GetRouteSelectionMode(), 7);
    // A value outside that range written straight into the record reads back as 0.
    r.RouteSelectionMode = 9;
    EXPECT_EQ(project.GetRouteSelectionMode(), 0);

    // Each row is RF, IR and the expected answer: RF counts 1 and IR counts 2, so both together
    // give 3.
    const int devices[4][3] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}};
    for (auto &d : devices) {
        r.RemoteSendingRF = uint8_t(d[0] * 7);  // any non-zero byte is set
        r.RemoteSendingIR = uint8_t(d[1]);
        EXPECT_EQ(project.GetRemoteSendingDevice(), d[2]);
    }
}

TEST_F(ProjectFileTest, ProductAndDefaults)
{
    TTableOfContentsRecord &r = *project.GetTableOfContents()->Record;
    // The setter writes the record even though GetProduct keeps answering 5.
    project.SetProduct(2);
    EXPECT_EQ(project.GetProduct(), 5);
    EXPECT_EQ(r.Product, 2);
    project.SetProduct(9);
    EXPECT_EQ(r.Product, 9);

    char before[27];
    std::memcpy(before, r.KeyMap, 27);
    // Products 0 and 6 leave the key map as it was; product 5 copies the table's ProductKeyMap
    // over it.
    project.SetDefaultKeyMap(0);
    project.SetDefaultKeyMap(6);
    EXPECT_EQ(std::memcmp(before, r.KeyMap, 27), 0);
    project.SetDefaultKeyMap(5);
    EXPECT_EQ(std::memcmp(TTableOfContents::ProductKeyMap, r.KeyMap, 27), 0);
    EXPECT_EQ(r.KeyMap[12], 0);
    EXPECT_EQ(r.KeyMap[21], 'P');

    r.ContrastLevel = 10;
    r.FadeOutDuration = 10;
    // Both defaults overwrite values set just before: contrast 50 and fade-out 1500.
    project.SetDefaultContrast();
    project.SetDefaultFadeOutDuration();
    EXPECT_EQ(int(r.ContrastLevel), 50);
    EXPECT_EQ(int(r.FadeOutDuration), 1500);
}

TEST_F(ProjectFileTest, ClearAndNew)
{
    addFive();
    project.SetButtonNumber(10, "10");
    project.SetProduct(5);
    project.GetTableOfContents()->Record->DefaultVolume = 80;
    project.GetSettings()->LogoFile = u"/x/logo.bmp";
    project.SetRevision(u"Rev B");
    project.SetFileName(u"/p/tour.calyra");
    project.SetModified();

    // Clear empties the routes and button numbers and resets the record and logo. It keeps the
    // file name and leaves the project modified.
    project.Clear();
    EXPECT_EQ(project.GetRouteCount(), 0);
    EXPECT_EQ(project.GetButtonNumberCount(), 0);
    EXPECT_EQ(project.GetTableOfContents()->Record->Product, 0);
    EXPECT_EQ(int(project.GetTableOfContents()->Record->DefaultVolume), 25);
    EXPECT_TRUE(project.GetSettings()->LogoFile.IsEmpty());
    EXPECT_EQ(project.GetSettings()->Contents, project.GetTableOfContents());
    EXPECT_TRUE(project.IsModified());
    EXPECT_EQ(project.GetFileName(), WideString(u"/p/tour.calyra"));

    addRoute(0, u"A");
    // New also forgets the file name and clears the modified flag, but it keeps the revision.
    project.New();
    EXPECT_EQ(project.GetRouteCount(), 0);
    EXPECT_FALSE(project.IsModified());
    EXPECT_TRUE(project.GetFileName().IsEmpty());
    EXPECT_EQ(project.GetRevision(), WideString(u"Rev B"));
    project.SetRevision(u"");
    EXPECT_TRUE(project.GetRevision().IsEmpty());
}

TEST_F(ProjectFileTest, NullOwnerRaisesWithTheExactText)
{
    // The message text is checked to the character, so the exception's wording is part of the
    // tested behaviour.
    try {
        TCalyraProjectRoute route(nullptr, u"X");
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), WideString(u"TCalyraProjectRoute ==> Owner cannot be NULL"));
    }
    try {
        TCalyraProjectPOI poi(nullptr, u"a.mp3");
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), WideString(u"TCalyraProjectPOI ==> Owner cannot be NULL"));
    }
}

// Media sizes over real files.
class ProjectMediaTest : public ProjectFileTest {
protected:
    // Writes size bytes of 'x' and returns the path, so each file's size is known exactly.
    std::string file(const std::string &name, size_t size) { return dir.write(name, std::string(size, 'x')); }
    // The point of interest is placed through the route; a refused slot fails the test but still
    // returns the pointer.
    TCalyraProjectPOI *poi(TCalyraProjectRoute *route, int slot, const std::string &audio)
    {
        auto *p = new TCalyraProjectPOI(route, WideString(audio));
        EXPECT_TRUE(route->SetPOI(slot, p));
        return p;
    }

    TempDir dir;
};

TEST_F(ProjectMediaTest, CountsAndSizesPerKind)
{
    TCalyraProjectRoute *a = addRoute(0, u"A");
    TCalyraProjectRoute *b = addRoute(3, u"B");
    TCalyraProjectPOI *p1 = poi(a, 0, file("a1.mp3", 100));
    p1->GetImage()->SetFileName(WideString(file("i1.jpg", 20)));
    TCalyraProjectPOI *p2 = poi(a, 2047, file("a2.mp3", 1000));
    // The subtitle names a path that is never written, so it counts as a missing file.
    p2->GetSubtitle()->SetFileName(WideString(dir.file("missing.srt")));
    TCalyraProjectPOI *p3 = poi(b, 5, dir.file("gone.mp3"));
    p3->GetVideo()->SetFileName(WideString(file("v.avi", 5000)));

    EXPECT_EQ(project.GetPOICount(), 3);
    EXPECT_EQ(project.GetAudioCount(), 3);
    EXPECT_EQ(project.GetImageCount(), 1);
    EXPECT_EQ(project.GetSubtitleCount(), 1);
    EXPECT_EQ(project.GetVideoCount(), 1);

    int missing = -5;
    // Audio: 100 + 1000 from the two files present; gone.mp3 is missing, so missing becomes 1. The
    // -5 shows that each call overwrites missing rather than adding to it.
    EXPECT_EQ(project.GetAudioSize(missing, nullptr), 1100u);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(project.GetImageSize(missing, nullptr), 20u);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(project.GetSubtitleSize(missing, nullptr), 0u);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(project.GetVideoSize(missing, nullptr), 5000u);
    EXPECT_EQ(missing, 0);

    TTntStringList counted;
    EXPECT_EQ(project.GetAudioSize(missing, &counted), 1100u);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(counted.Count(), 1);  // the missing file was listed

    // Total: 1100 audio + 20 image + 0 subtitle + 5000 video = 6120. The 2 missing files are
    // gone.mp3 and missing.srt.
    EXPECT_EQ(project.GetTotalMediaSize(false, missing), 6120u);
    EXPECT_EQ(missing, 2);
}

// The per-kind sizes answer the same with the counted names in a set as in
// a list, also when one list or set goes through the four kinds in turn.
TEST_F(ProjectMediaTest, PerKindSizesAnswerTheSameOverASet)
{
    TCalyraProjectRoute *a = addRoute(0, u"A");
    // shared.mp3 serves as one POI's audio and another's image, and gone.mp3 is both audio and
    // image of one POI, so names repeat across kinds.
    const std::string shared = file("shared.mp3", 100);
    poi(a, 0, shared);
    poi(a, 1, file("a.mp3", 7))->GetImage()->SetFileName(WideString(shared));
    poi(a, 2, dir.file("gone.mp3"))->GetImage()->SetFileName(WideString(dir.file("gone.mp3")));
    poi(a, 3, "")->GetSubtitle()->SetFileName(WideString(dir.file("gone.srt")));
    poi(a, 4, file("b.mp3", 3))->GetVideo()->SetFileName(WideString(file("v.avi", 50)));
    using ListQuery = uint64_t (TCalyraProjectFile::*)(int &, TTntStringList *) const;
    using SetQuery = uint64_t (TCalyraProjectFile::*)(int &, TCountedMediaSet &) const;
    // Each pair names the same kind twice; the overload is chosen by the member-pointer type, one
    // taking a list and one taking a set.
    const std::pair<ListQuery, SetQuery> kinds[] = {
        {&TCalyraProjectFile::GetAudioSize, &TCalyraProjectFile::GetAudioSize},
        {&TCalyraProjectFile::GetImageSize, &TCalyraProjectFile::GetImageSize},
        {&TCalyraProjectFile::GetSubtitleSize, &TCalyraProjectFile::GetSubtitleSize},
        {&TCalyraProjectFile::GetVideoSize, &TCalyraProjectFile::GetVideoSize}};
    TTntStringList sharedList;
    // The lists are sorted and case-insensitive so that they can be compared with the set.
    sharedList.SetSorted(true);
    sharedList.SetCaseSensitive(false);
    TCountedMediaSet sharedSet;
    for (const auto &[list, set] : kinds) {
        TTntStringList ownList;
        ownList.SetSorted(true);
        ownList.SetCaseSensitive(false);
        TCountedMediaSet ownSet;
        int listMissing = -1, setMissing = -1;
        EXPECT_EQ((project.*list)(listMissing, &ownList), (project.*set)(setMissing, ownSet));
        EXPECT_EQ(listMissing, setMissing);
        EXPECT_EQ(ownList.Count(), ownSet.Count());
        // One list and one set are carried through all four kinds, so the names counted by earlier
        // kinds are still present when the later kinds are counted.
        EXPECT_EQ((project.*list)(listMissing, &sharedList), (project.*set)(setMissing, sharedSet));
        EXPECT_EQ(listMissing, setMissing);
        EXPECT_EQ(sharedList.Count(), sharedSet.Count());
    }
    EXPECT_EQ(sharedSet.Count(), 2);  // each missing file once
}

TEST_F(ProjectMediaTest, TotalMediaSizeWithProgressBox)
{
    std::vector<std::string> repaints;
    // Each repaint is noted with the number of progress events recorded by then, which places it
    // among the box's events.
    SetProjectRepaintHook([&](TComponent *w) {
        // Where the repaint falls among the box's events.
        std::string who = w == &mainForm ? "main" : w == ProcessBoxForm ? "box" : "other";
        if (w == ProcessBoxForm) {
            // The box is owned by the project's main window.
            EXPECT_EQ(w->GetOwner(), &mainForm);
        }
        repaints.push_back(who + "@" + std::to_string(doubles.progress.size()));
    });

    TCalyraProjectRoute *a = addRoute(0, u"A");
    TCalyraProjectRoute *b = addRoute(1, u"B");
    TCalyraProjectPOI *p1 = poi(a, 0, file("a1.mp3", 300));
    p1->GetImage()->SetFileName(WideString(file("i1.jpg", 30)));
    poi(a, 1, dir.file("gone.mp3"));
    TCalyraProjectPOI *excluded = poi(b, 0, file("a3.mp3", 7));
    excluded->GetVideo()->SetFileName(WideString(dir.file("gone.avi")));
    excluded->SetIncludeInTransfer(false);

    int missing = -1;
    // 300 audio + 30 image; the excluded POI's 7-byte audio and its missing video are left out.
    // gone.mp3 is the one missing file.
    EXPECT_EQ(project.GetTotalMediaSize(true, missing), 330u);
    EXPECT_EQ(missing, 1);
    // The box is gone once the call returns.
    EXPECT_EQ(ProcessBoxForm, nullptr);
    SetProjectRepaintHook({});

    // The total counts the media of every POI; only included POIs step, so
    // the bar stops short of its end.
    EXPECT_EQ(project.GetProgressTotal(), 5);
    // The total of 5 counts the media of all three POIs (2 + 1 + 2). Only the 3 media of the
    // included POIs step the bar, so it ends at 3.
    EXPECT_EQ(project.GetProgressPosition(), 3);
    const auto &ev = doubles.progress;
    // Expected events: created, caption, shown, three steps and destroyed, 7 in all.
    ASSERT_EQ(ev.size(), 7u);
    EXPECT_EQ(ev[0].kind, ProgressEvent::Created);
    EXPECT_EQ(ev[1].kind, ProgressEvent::Caption);
    EXPECT_EQ(ev[1].text, WideString(u"[Progress::GettingMemorySize]"));
    EXPECT_EQ(ev[2].kind, ProgressEvent::Shown);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ev[size_t(3 + i)].kind, ProgressEvent::Progress);
        EXPECT_EQ(ev[size_t(3 + i)].position, i + 1);
        EXPECT_EQ(ev[size_t(3 + i)].max, 5);
    }
    EXPECT_EQ(ev[6].kind, ProgressEvent::Destroyed);
    // Main window, show, box, main window; the main window once more after
    // the box is gone.
    EXPECT_EQ(repaints, (std::vector<std::string>{"main@2", "box@3", "main@3", "main@7"}));
}

TEST_F(ProjectMediaTest, WithoutRefreshNoBoxAndNoSteps)
{
    std::vector<TComponent *> repaints;
    // Every repaint is recorded, so an empty list proves that none happened.
    SetProjectRepaintHook([&](TComponent *w) { repaints.push_back(w); });
    TCalyraProjectRoute *a = addRoute(0, u"A");
    poi(a, 0, file("a1.mp3", 300));
    int missing = -1;
    EXPECT_EQ(project.GetTotalMediaSize(false, missing), 300u);
    EXPECT_EQ(missing, 0);
    SetProjectRepaintHook({});
    EXPECT_TRUE(doubles.progress.empty());
    EXPECT_TRUE(repaints.empty());
    // A step with no box does nothing.
    project.MediaSizeProgress(nullptr);
    EXPECT_EQ(project.GetProgressPosition(), 0);
}

TEST_F(ProjectMediaTest, OnlyExcludedPOIsCountNothing)
{
    TCalyraProjectRoute *a = addRoute(2, u"A");
    // A POI that is excluded from transfer adds neither bytes nor missing files, although its two
    // media still count toward the total of 2.
    TCalyraProjectPOI *p = poi(a, 9, dir.file("gone.mp3"));
    p->GetImage()->SetFileName(WideString(dir.file("gone.jpg")));
    p->SetIncludeInTransfer(false);
    int missing = -1;
    EXPECT_EQ(project.GetTotalMediaSize(true, missing), 0u);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(project.GetProgressTotal(), 2);
    EXPECT_EQ(project.GetProgressPosition(), 0);
}

TEST_F(ProjectMediaTest, RefreshSeesFilesThatChanged)
{
    TCalyraProjectRoute *a = addRoute(0, u"A");
    const std::string path = file("grow.mp3", 10);
    poi(a, 0, path);
    // The first call examines the file at 10 bytes.
    int missing = 0;
    EXPECT_EQ(project.GetTotalMediaSize(false, missing), 10u);
    // The file grows to 25 bytes on disk.
    file("grow.mp3", 25);
    EXPECT_EQ(project.GetTotalMediaSize(false, missing), 10u);  // examined once
    // Only a call with refresh set examines the files again and sees 25.
    EXPECT_EQ(project.GetTotalMediaSize(true, missing), 25u);
}

} // namespace
