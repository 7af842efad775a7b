/*
 * Exercises a route's table of point-of-interest slots and its options, using a fixture that owns
 * a project with one route placed at index 0. Helpers put titled POIs into slots. Another helper
 * renders a range of slots as a string of titles, with "-" for an empty slot, and checks each
 * POI's index along the way. Move, swap, delete and replace calls are judged by that string. Other
 * tests cover label cutting, device folder names, the infrared and radio flags, the four
 * information keys, the last numbered POI, destruction, and media counts and sizes read from real
 * temporary files.
 */
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"

#include "platform/vcl/stringlist.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A POI that tells when it is destroyed.
class TrackedPOI : public TCalyraProjectPOI {
public:
    // Stores the caller's flag pointer; the flag must outlive this POI because the destructor
    // writes through it.
    TrackedPOI(TCalyraProjectRoute *owner, bool *destroyed) : TCalyraProjectPOI(owner, u""), m_destroyed(destroyed) {}
    // Sets the flag so a test can see whether a replacing SetPOI or the route's deletion destroyed
    // this POI.
    ~TrackedPOI() override { *m_destroyed = true; }

private:
    // Points at a bool owned by the test body, not by this object.
    bool *m_destroyed;
};

// Each test gets a fresh project holding a route named Tour1 at index 0; the fixture never deletes
// the route itself.
class ProjectRouteTest : public ::testing::Test {
protected:
    ProjectRouteTest()
    {
        // The route is built with the project as owner but only gets index 0 through SetRoute; a
        // route that is never placed keeps -1.
        route = new TCalyraProjectRoute(&project, u"Tour1");
        project.SetRoute(0, route);
    }
    // Creates a POI owned by the route, titles it and places it; a failed SetPOI is reported by
    // EXPECT_TRUE, but the POI is still returned.
    TCalyraProjectPOI *add(int slot, const WideString &title)
    {
        auto *p = new TCalyraProjectPOI(route, u"");
        p->SetTitle(title);
        EXPECT_TRUE(route->SetPOI(slot, p));
        return p;
    }
    // Fills slots 0 to 3 with titles A, B, C and D, so slots(4) reads "ABCD" before any change.
    void addFour()
    {
        for (int i = 0; i < 4; ++i)
            add(i, WideString(std::u16string(1, char16_t(u'A' + i))));
    }
    // Titles of slots from..from+n-1, "-" for an empty slot; checks every Index.
    std::string slots(int n, int from = 0)
    {
        std::string out;
        for (int i = from; i < from + n; ++i) {
            TCalyraProjectPOI *p = route->GetPOI(i);
            if (!p) {
                out += "-";
                continue;
            }
            // A POI in slot i must report index i, so every move and swap is also checked for
            // updating the indexes of the POIs it shifts.
            EXPECT_EQ(p->GetIndex(), i);
            out += p->GetTitle().ToUtf8();
        }
        return out;
    }

    // Declared before route, so it is fully built before the constructor body takes its address.
    TCalyraProjectFile project{nullptr};
    TCalyraProjectRoute *route;
};

TEST_F(ProjectRouteTest, NewRouteDefaults)
{
    // Constructing a route with the project as owner does not place it: only the fixture's route,
    // put in through SetRoute, has a slot index.
    TCalyraProjectRoute fresh(&project, u"Fresh");
    EXPECT_EQ(fresh.GetIndex(), -1);
    EXPECT_EQ(fresh.GetOwner(), &project);
    EXPECT_EQ(fresh.GetColumnWidth(), 220);
    EXPECT_TRUE(fresh.GetMessagePackName().IsEmpty());
    EXPECT_EQ(fresh.GetPOICount(), 0);
    EXPECT_EQ(fresh.GetNativeRoute()->Id, 0);
    EXPECT_FALSE(fresh.GetInfrared());
    EXPECT_FALSE(fresh.GetRadiofrequency());
    EXPECT_EQ(route->GetIndex(), 0);
}

TEST_F(ProjectRouteTest, LabelIsCutToTwentyCharacters)
{
    // Only the first twenty characters are kept, so this 25-letter run ends at "t"; exactly twenty
    // characters stay whole.
    route->SetLabel(u"abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(route->GetLabel(), WideString(u"abcdefghijklmnopqrst"));
    route->SetLabel(u"12345678901234567890");
    EXPECT_EQ(route->GetLabel(), WideString(u"12345678901234567890"));
    route->SetLabel(u"Hall");
    EXPECT_EQ(route->GetLabel(), WideString(u"Hall"));  // the longer label left nothing behind
    route->SetLabel(u"");
    EXPECT_TRUE(route->GetLabel().IsEmpty());
}

TEST_F(ProjectRouteTest, DeviceDirectories)
{
    EXPECT_EQ(route->GetDeviceDirectory(), WideString(u"Tour1"));
    EXPECT_EQ(route->GetDeviceAudioDirectory(), WideString(u"Tour1\\audio"));
    EXPECT_EQ(route->GetDeviceVideoDirectory(), WideString(u"Tour1\\video"));
    EXPECT_EQ(route->GetDeviceSubtitleDirectory(), WideString(u"Tour1\\subtitle"));
    EXPECT_EQ(route->GetDeviceImageDirectory(), WideString(u"Tour1\\image"));
    // With a trailing backslash in the label, the result is still "Hall\audio", so the label's
    // separator and the one the getter adds do not double up.
    route->SetLabel(u"Hall\\");
    EXPECT_EQ(route->GetDeviceAudioDirectory(), WideString(u"Hall\\audio"));
}

TEST_F(ProjectRouteTest, OptionsAndInfoLinks)
{
    route->SetColumnWidth(12);
    EXPECT_EQ(route->GetColumnWidth(), 12);
    route->SetMessagePackName(u"English (System)");
    EXPECT_EQ(route->GetMessagePackName(), WideString(u"English (System)"));
    route->SetInfrared(true);
    route->SetRadiofrequency(true);
    EXPECT_EQ(route->GetNativeRoute()->Record->Infrared, 1);
    EXPECT_EQ(route->GetNativeRoute()->Record->Radiofrequency, 1);
    // Writing 9 straight into the native record shows that GetInfrared takes any nonzero value as
    // set, while the setters store 1.
    route->GetNativeRoute()->Record->Infrared = 9;
    EXPECT_TRUE(route->GetInfrared());
    route->SetRadiofrequency(false);
    EXPECT_FALSE(route->GetRadiofrequency());

    for (int i = 0; i < 4; ++i)
        route->SetInfoPOI(i, uint32_t(10 + i));
    // Only indexes 0 to 3 are stored: writes at 4 and -1 are ignored, and reads there give 0.
    route->SetInfoPOI(4, 99);
    route->SetInfoPOI(-1, 99);
    EXPECT_EQ(route->GetInfoPOI(3), 13u);
    EXPECT_EQ(route->GetInfoPOI(0), 10u);
    EXPECT_EQ(route->GetInfoPOI(4), 0u);
    EXPECT_EQ(route->GetInfoPOI(-1), 0u);
    route->SetInfoPOI(2, 0xFFFFFFFFu);  // eight "e" digits
    EXPECT_EQ(route->GetInfoPOI(2), 0xFFFFFFFFu);
}

TEST_F(ProjectRouteTest, MovePOIShiftsThePOIsBetween)
{
    addFour();
    // A leaves slot 0, B, C and D each shift down one slot, and A lands in 3: "BCDA".
    route->MovePOI(0, 3);
    EXPECT_EQ(slots(4), "BCDA");
    route->MovePOI(3, 0);
    EXPECT_EQ(slots(4), "ABCD");
    // An empty slot moves as a gap.
    route->MovePOI(5, 1);
    EXPECT_EQ(slots(6), "A-BCD-");
    // Moving a slot onto itself, moving from -1 or moving to 2048 changes nothing.
    route->MovePOI(2, 2);
    route->MovePOI(-1, 2);
    route->MovePOI(2, 2048);
    EXPECT_EQ(slots(6), "A-BCD-");
}

TEST_F(ProjectRouteTest, MovePOIAcrossTheWholeTable)
{
    add(0, u"first");
    add(2047, u"last");
    // Slots 1 to 2047 all shift down one, so "last" ends in 2046 and slot 0 receives the gap that
    // was in slot 1.
    route->MovePOI(0, 2047);
    EXPECT_EQ(slots(2, 2046), "lastfirst");
    EXPECT_EQ(route->GetPOI(0), nullptr);
    // The reverse move shifts 0 to 2046 up one, so "first" returns to 0 and the gap from 2045
    // lands in 2046.
    route->MovePOI(2047, 0);
    EXPECT_EQ(slots(1), "first");
    EXPECT_EQ(slots(2, 2046), "-last");  // every slot between moved up
}

TEST_F(ProjectRouteTest, SwapPOIs)
{
    addFour();
    route->SwapPOIs(2, 2);
    EXPECT_EQ(slots(4), "ABCD");
    // B and the empty slot 2047 trade places, and B's index follows it to 2047.
    route->SwapPOIs(1, 2047);
    EXPECT_EQ(slots(4), "A-CD");
    EXPECT_EQ(route->GetPOI(2047)->GetIndex(), 2047);
    route->SwapPOIs(0, 2048);
    EXPECT_EQ(slots(4), "A-CD");
    // MoveTo with true shifts the POIs between, like MovePOI: A goes from 0 to 3 while C and D
    // move down.
    route->GetPOI(0)->MoveTo(3, true);
    EXPECT_EQ(slots(4), "-CDA");
    // MoveTo with false swaps: slots were - C D A, so A and C trade to give "-ADC".
    route->GetPOI(3)->MoveTo(1, false);
    EXPECT_EQ(slots(4), "-ADC");
    route->GetPOI(1)->MoveTo(2048, false);
    EXPECT_EQ(slots(4), "-ADC");
}

TEST_F(ProjectRouteTest, DeletePOI)
{
    addFour();
    EXPECT_TRUE(route->DeletePOI(5));  // empty: true, nothing changes
    // Out-of-range slots give false, unlike an empty slot in range.
    EXPECT_FALSE(route->DeletePOI(2048));
    EXPECT_FALSE(route->DeletePOI(-1));
    EXPECT_EQ(slots(4), "ABCD");
    EXPECT_TRUE(route->DeletePOI(1));
    EXPECT_EQ(slots(4), "A-CD");  // the others stay where they are
    add(2047, u"Z");
    EXPECT_TRUE(route->DeletePOI(2047));
    EXPECT_EQ(route->GetPOI(2047), nullptr);
    route->DeleteAllPOIs();
    EXPECT_EQ(route->GetPOICount(), 0);
}

TEST_F(ProjectRouteTest, SetPOIReplacesAndRefuses)
{
    bool destroyed = false;
    // The tracked flag shows the moment a replacing SetPOI destroys this POI.
    auto *old = new TrackedPOI(route, &destroyed);
    ASSERT_TRUE(route->SetPOI(7, old));
    EXPECT_EQ(old->GetIndex(), 7);

    // The same POI again: nothing is destroyed.
    EXPECT_TRUE(route->SetPOI(7, old));
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(route->GetPOI(7), old);
    EXPECT_EQ(old->GetIndex(), 7);

    // Already in a slot: not put into a second one.
    EXPECT_FALSE(route->SetPOI(8, old));
    EXPECT_EQ(route->GetPOI(8), nullptr);

    auto *fresh = new TCalyraProjectPOI(route, u"");
    // Each refused call leaves fresh unplaced with index -1, so it can still be placed below.
    EXPECT_FALSE(route->SetPOI(2048, fresh));
    EXPECT_FALSE(route->SetPOI(-1, fresh));
    EXPECT_FALSE(route->SetPOI(0, nullptr));
    EXPECT_EQ(fresh->GetIndex(), -1);
    // Placing a different POI in an occupied slot destroys the POI that was there rather than
    // handing it back.
    ASSERT_TRUE(route->SetPOI(7, fresh));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(route->GetPOI(7), fresh);
}

TEST_F(ProjectRouteTest, POIOfAnotherRouteIsRefused)
{
    // A POI owned by the sibling is refused by this route both before and after the sibling places
    // it.
    auto *sibling = new TCalyraProjectRoute(&project, u"Sibling");
    project.SetRoute(1, sibling);
    auto *foreign = new TCalyraProjectPOI(sibling, u"");
    EXPECT_FALSE(route->SetPOI(0, foreign));
    EXPECT_EQ(route->GetPOI(0), nullptr);
    ASSERT_TRUE(sibling->SetPOI(0, foreign));
    EXPECT_FALSE(route->SetPOI(0, foreign));
    EXPECT_EQ(route->GetPOICount(), 0);
    EXPECT_EQ(sibling->GetPOI(0), foreign);

    // A POI owned by another project's route is refused too; these stack objects are destroyed in
    // reverse order at the end of the test.
    TCalyraProjectFile otherProject(nullptr);
    TCalyraProjectRoute otherRoute(&otherProject, u"Other");
    TCalyraProjectPOI stranger(&otherRoute, u"");
    EXPECT_FALSE(route->SetPOI(3, &stranger));
    EXPECT_EQ(route->GetPOI(3), nullptr);
}

TEST_F(ProjectRouteTest, DestroyingAPOIEmptiesExactlyItsOwnSlot)
{
    addFour();
    {
        // This POI is owned by the route but never placed; destroying it leaves A to D in place,
        // so only a slot holding that very POI is cleared.
        TCalyraProjectPOI loose(route, u"");
    }
    EXPECT_EQ(slots(4), "ABCD");
    // Deleting the POI in slot 2 empties that slot in the route's table, so GetPOI then gives
    // null.
    delete route->GetPOI(2);
    EXPECT_EQ(slots(4), "AB-D");
}

TEST_F(ProjectRouteTest, LastNumberedPOI)
{
    // With no POIs the result is 0, the same as when only slot 0 is numbered.
    EXPECT_EQ(route->GetLastNumberedPOIIndex(), 0);
    add(0, u"A");
    // Button numbers are kept on the project by row; a row counts only when it holds a POI and its
    // number is accepted.
    project.SetButtonNumber(0, "1");
    EXPECT_EQ(route->GetLastNumberedPOIIndex(), 0);
    add(9, u"B");
    project.SetButtonNumber(9, "1x");  // not a valid number
    EXPECT_EQ(route->GetLastNumberedPOIIndex(), 0);
    // The single character "e" is accepted as a number, so row 9 becomes the last.
    project.SetButtonNumber(9, "e");
    EXPECT_EQ(route->GetLastNumberedPOIIndex(), 9);
    project.SetButtonNumber(2047, "2047");  // a number on a row without POI
    EXPECT_EQ(route->GetLastNumberedPOIIndex(), 9);
    add(2047, u"C");
    EXPECT_EQ(route->GetLastNumberedPOIIndex(), 2047);
}

TEST_F(ProjectRouteTest, DestroyingARouteDestroysItsPOIs)
{
    bool destroyed = false;
    // The tracked POI sits in slot 2047, so the check reaches the end of the table.
    route->SetPOI(2047, new TrackedPOI(route, &destroyed));
    EXPECT_TRUE(project.DeleteRoute(0));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(project.GetRouteCount(), 0);
}

TEST_F(ProjectRouteTest, CountsAndMediaSizes)
{
    TempDir dir;
    // The 40-byte and 60-byte files are the only ones written; gone.mp3 and gone.jpg are named but
    // never created.
    const std::string a = dir.write("a.mp3", std::string(40, 'a'));
    const std::string v = dir.write("v.avi", std::string(60, 'v'));
    TCalyraProjectPOI *p1 = add(0, u"p1");
    p1->GetAudio()->SetFileName(WideString(a));
    p1->GetVideo()->SetFileName(WideString(v));
    TCalyraProjectPOI *p2 = add(2047, u"p2");
    p2->GetAudio()->SetFileName(WideString(dir.file("gone.mp3")));
    p2->GetImage()->SetFileName(WideString(dir.file("gone.jpg")));
    add(5, u"empty");

    // Counts go by file names set, whether or not the file exists: two audio names, one image
    // name, one video name.
    EXPECT_EQ(route->GetPOICount(), 3);
    EXPECT_EQ(route->GetAudioCount(), 2);
    EXPECT_EQ(route->GetImageCount(), 1);
    EXPECT_EQ(route->GetSubtitleCount(), 0);
    EXPECT_EQ(route->GetVideoCount(), 1);

    int missing = -1;
    // Only the existing audio file adds bytes (40); missing is overwritten on each call, not added
    // to: 1 here, then 0 for subtitles.
    EXPECT_EQ(route->GetAudioSize(missing, nullptr), 40u);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(route->GetSubtitleSize(missing, nullptr), 0u);
    EXPECT_EQ(missing, 0);

    int steps = 0;
    // With false, the sizes of all media kinds add up to 40 + 60 = 100, two named files are
    // missing, and the callback runs 4 times for the 3 POIs placed.
    EXPECT_EQ(route->GetMediaSize(false, missing, nullptr, [&](TCalyraProjectPOI *) { ++steps; }), 100u);
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(steps, 4);

    // Left out of the transfer: nothing counted when a list is given.
    p1->SetIncludeInTransfer(false);
    p2->SetIncludeInTransfer(false);
    TTntStringList counted;
    // With true and a list, POIs left out of the transfer add no bytes and no missing files; the
    // remaining POI names no media.
    EXPECT_EQ(route->GetMediaSize(true, missing, &counted, {}), 0u);
    EXPECT_EQ(missing, 0);
}

} // namespace
