// POI and media-reference operations at the table edges (slot 0, slot 2047,
// route 127), single and by rectangle, with the tracks grid in step.
#include "syncfixture.h"

#include "tests/support/tempdir.h"

using Events = std::vector<std::string>;

// Every test in this group starts with all 128 routes and an empty event log.
class SyncPOIs : public SyncFixture {
protected:
    void SetUp() override
    {
        AddRoutes(128);
        events.clear();
    }
};

TEST_F(SyncPOIs, AddPOIAtTheEdges)
{
    struct Case {
        int route, slot;
        bool ok;
    } cases[] = {{0, 0, true}, {0, 2047, true}, {127, 0, true}, {127, 2047, true},
                 {0, 2048, false}, {0, -1, false}, {128, 0, false}, {-1, 0, false}};
    for (const Case &c : cases) {
        events.clear();
        EXPECT_EQ(sync.AddPOI(c.route, c.slot, File(c.route, c.slot)), c.ok) << c.route << "/" << c.slot;
        if (c.ok) {
            TCalyraProjectPOI *poi = sync.GetPOI(c.route, c.slot);
            ASSERT_NE(poi, nullptr);
            // The title is the file's name without folder and extension.
            const WideString path = File(c.route, c.slot);
            EXPECT_EQ(poi->GetTitle(), path.SubString(8, path.Length() - 11));
            // The tracks grid uses the route as the column and slot+1 as the row, and the cell
            // shows the audio path.
            EXPECT_EQ(tracks->GetCells(c.route, c.slot + 1), File(c.route, c.slot));
            EXPECT_EQ(Count("done"), 0);
            EXPECT_EQ(events.size(), 3u);  // state, POI count, size
        } else {
            // A refused add changes nothing and fires nothing.
            EXPECT_TRUE(events.empty());
        }
    }
    // Only the four corner cases succeeded.
    EXPECT_EQ(project->GetPOICount(), 4);
    // A second POI in a slot replaces the first.
    EXPECT_TRUE(sync.AddPOI(0, 0, u"/media/other.mp3"));
    // The slot still counts once, because the new POI replaced the old one.
    EXPECT_EQ(project->GetPOICount(), 4);
    ExpectInStep();
}

TEST_F(SyncPOIs, GetPOIRefusesWhatIsNotThere)
{
    ASSERT_TRUE(sync.AddPOI(127, 2047, File(127, 2047)));
    EXPECT_NE(sync.GetPOI(127, 2047), nullptr);
    // An empty slot, slots past either end and a route past 127 all give null.
    EXPECT_EQ(sync.GetPOI(127, 2046), nullptr);
    EXPECT_EQ(sync.GetPOI(127, 2048), nullptr);
    EXPECT_EQ(sync.GetPOI(127, -1), nullptr);
    EXPECT_EQ(sync.GetPOI(128, 0), nullptr);
}

TEST_F(SyncPOIs, MovePOIWithinARouteExchangesTheSlots)
{
    ASSERT_TRUE(sync.AddPOI(127, 0, File(127, 0)));
    ASSERT_TRUE(sync.AddPOI(127, 2047, File(127, 2047)));
    TCalyraProjectPOI *first = sync.GetPOI(127, 0);
    events.clear();
    // Within one route the two POIs swap slots: the POI object from 0 moves to 2047, and the one
    // from 2047 comes to 0.
    EXPECT_TRUE(sync.MovePOI(127, 0, 127, 2047));
    EXPECT_EQ(sync.GetPOI(127, 2047), first);
    EXPECT_EQ(sync.GetPOI(127, 0)->GetAudio()->GetFileName(), File(127, 2047));
    EXPECT_EQ(events, (Events{"state", "done"}));
    ExpectInStep();
    // Into an empty slot.
    EXPECT_TRUE(sync.MovePOI(127, 2047, 127, 1000));
    // Moving into an empty slot leaves the source empty instead of swapping.
    EXPECT_EQ(sync.GetPOI(127, 2047), nullptr);
    ExpectInStep();
}

TEST_F(SyncPOIs, MovePOIAcrossRoutesKeepsOnlyTheAudioFile)
{
    ASSERT_TRUE(sync.AddPOI(0, 0, File(0, 0)));
    TCalyraProjectPOI *source = sync.GetPOI(0, 0);
    source->SetTitle(u"Custom");
    source->GetImage()->SetFileName(u"/media/pic.jpg");
    source->SetLoop(3);
    ASSERT_TRUE(sync.AddPOI(127, 2047, File(127, 2047)));
    events.clear();
    EXPECT_TRUE(sync.MovePOI(0, 0, 127, 2047));
    EXPECT_EQ(sync.GetPOI(0, 0), nullptr);
    TCalyraProjectPOI *moved = sync.GetPOI(127, 2047);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetAudio()->GetFileName(), File(0, 0));
    // The title is rebuilt from the audio file's name, so the custom title, the image and the loop
    // count are all dropped.
    EXPECT_EQ(moved->GetTitle(), WideString(u"r0_0"));
    EXPECT_FALSE(moved->HasImage());
    EXPECT_EQ(moved->GetLoop(), 0);
    // The POI that was at 127/2047 is replaced, not swapped back to 0/0.
    EXPECT_EQ(project->GetPOICount(), 1);
    EXPECT_EQ(events, (Events{"state", "done"}));
    ExpectInStep();
}

TEST_F(SyncPOIs, MovePOIEdgeResults)
{
    // Moving a POI onto its own slot returns true and fires nothing.
    EXPECT_TRUE(sync.MovePOI(0, 5, 0, 5));
    EXPECT_TRUE(events.empty());
    // An empty source slot: done, true, nothing else.
    EXPECT_TRUE(sync.MovePOI(0, 5, 1, 5));
    EXPECT_EQ(events, Events{"done"});
    // A negative slot on either side returns false.
    EXPECT_FALSE(sync.MovePOI(0, -1, 0, 5));
    EXPECT_FALSE(sync.MovePOI(0, 5, 0, -1));
    // A POI without an audio file moves as a POI without media.
    ASSERT_TRUE(sync.AddPOI(0, 0, WideString()));
    // The POI was added with an empty path, so after the move it has no audio.
    ASSERT_TRUE(sync.MovePOI(0, 0, 1, 0));
    EXPECT_FALSE(sync.GetPOI(1, 0)->HasAudio());
    // Beyond slot 2047: the model keeps the POI, the view check fails.
    ASSERT_TRUE(sync.AddPOI(2, 0, File(2, 0)));
    // The model keeps the POI at 2/0, but the move returns false because the view has no row for
    // slot 2048.
    EXPECT_FALSE(sync.MovePOI(2, 0, 2, 2048));
    EXPECT_NE(sync.GetPOI(2, 0), nullptr);
    ExpectInStep();
    // Into a slot without a route: the POI's own exception.
    sync.DeleteRoute(127);
    ASSERT_TRUE(sync.AddPOI(3, 0, File(3, 0)));
    try {
        sync.MovePOI(3, 0, 127, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), WideString(u"TCalyraProjectPOI ==> Owner cannot be NULL"));
    }
}

TEST_F(SyncPOIs, DeletePOIAlsoOnAnEmptySlot)
{
    ASSERT_TRUE(sync.AddPOI(127, 2047, File(127, 2047)));
    events.clear();
    // The event set is the same whether or not the slot held a POI.
    EXPECT_TRUE(sync.DeletePOI(127, 2047));
    EXPECT_EQ(sync.GetPOI(127, 2047), nullptr);
    EXPECT_EQ(events, (Events{"state", "pois 0", "size 0/0", "done"}));
    events.clear();
    EXPECT_TRUE(sync.DeletePOI(127, 0));
    EXPECT_EQ(events, (Events{"state", "pois 0", "size 0/0", "done"}));
    events.clear();
    // Out-of-range indexes return false without firing anything.
    EXPECT_FALSE(sync.DeletePOI(128, 0));
    EXPECT_FALSE(sync.DeletePOI(0, -1));
    EXPECT_TRUE(events.empty());
    ExpectInStep();
}

TEST_F(SyncPOIs, RemovingAMediaReferenceKeepsOrDeletesThePOI)
{
    // Bit flags record which media a case sets up and which are left afterwards.
    enum Media { A = 1, I = 2, S = 4, V = 8 };
    struct Case {
        const char *name;
        int has;
        bool (TCalyraManagerProjectSynchronizer::*op)(int, int);
        bool stays;
        int left;  // media left when it stays
    } cases[] = {
        {"audio alone", A, &TCalyraManagerProjectSynchronizer::RemoveAudio, false, 0},
        {"audio and subtitle", A | S, &TCalyraManagerProjectSynchronizer::RemoveAudio, true, S},
        {"audio and video", A | V, &TCalyraManagerProjectSynchronizer::RemoveAudio, true, V},
        {"audio and image", A | I, &TCalyraManagerProjectSynchronizer::RemoveAudio, true, I},
        {"image alone", I, &TCalyraManagerProjectSynchronizer::RemoveImage, false, 0},
        {"image with audio", A | I, &TCalyraManagerProjectSynchronizer::RemoveImage, true, A},
        {"subtitle alone", S, &TCalyraManagerProjectSynchronizer::RemoveSubtitle, false, 0},
        {"subtitle with audio", A | S, &TCalyraManagerProjectSynchronizer::RemoveSubtitle, true, A},
        {"video with image", V | I, &TCalyraManagerProjectSynchronizer::RemoveVideo, false, 0},
        {"video with audio", A | V, &TCalyraManagerProjectSynchronizer::RemoveVideo, true, A},
        {"no such reference", A, &TCalyraManagerProjectSynchronizer::RemoveVideo, true, A},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The audio path is only set when the case has audio; otherwise the POI is added with an
        // empty path.
        ASSERT_TRUE(sync.AddPOI(127, 2047, (c.has & A) ? File(127, 2047) : WideString()));
        TCalyraProjectPOI *poi = sync.GetPOI(127, 2047);
        if (c.has & I)
            poi->GetImage()->SetFileName(u"/m/i.jpg");
        if (c.has & S)
            poi->GetSubtitle()->SetFileName(u"/m/s.srt");
        if (c.has & V)
            poi->GetVideo()->SetFileName(u"/m/v.mp4");
        events.clear();
        EXPECT_TRUE((sync.*c.op)(127, 2047));
        EXPECT_EQ(Count("done"), 1);
        poi = sync.GetPOI(127, 2047);
        EXPECT_EQ(poi != nullptr, c.stays);
        if (poi) {
            const int left = (poi->HasAudio() ? A : 0) | (poi->HasImage() ? I : 0) | (poi->HasSubtitle() ? S : 0) |
                             (poi->HasVideo() ? V : 0);
            EXPECT_EQ(left, c.left);
            // The cell keeps its text while the POI stays.
            EXPECT_EQ(tracks->GetCells(127, 2048), (c.has & A) ? File(127, 2047) : WideString());
            // The POI is deleted so that the next case starts from an empty slot.
            ASSERT_TRUE(sync.DeletePOI(127, 2047));
        } else {
            // Once the POI is gone its cell is emptied.
            EXPECT_EQ(tracks->GetCells(127, 2048), WideString());
        }
    }
    // An empty slot: false, nothing fired.
    events.clear();
    // On an empty slot, or an out-of-range one, the call returns false and fires nothing.
    EXPECT_FALSE(sync.RemoveAudio(127, 2047));
    EXPECT_FALSE(sync.RemoveImage(0, -1));
    EXPECT_TRUE(events.empty());
}

TEST_F(SyncPOIs, MovePOIsRunsInAnOrderThatLosesNothing)
{
    for (int r = 0; r < 5; ++r)
        ASSERT_TRUE(sync.AddPOI(126, r, File(126, r)));
    events.clear();
    // Down by two, overlapping: bottom to top.
    EXPECT_TRUE(sync.MovePOIs(126, 2, GridRect(126, 0, 126, 4)));
    for (int r = 2; r < 7; ++r)
        EXPECT_EQ(sync.GetPOI(126, r)->GetAudio()->GetFileName(), File(126, r - 2));
    // The two slots the block left are empty.
    EXPECT_EQ(sync.GetPOI(126, 0), nullptr);
    EXPECT_EQ(sync.GetPOI(126, 1), nullptr);
    // Each moved POI fires one "done", and the whole move fires one "state".
    EXPECT_EQ(Count("done"), 5);
    EXPECT_EQ(Count("state"), 1);
    ExpectInStep();
    // Right by one column, into route 127.
    events.clear();
    // Slots 2..6 of route 126 are moved to the same slots of route 127, and the audio files come
    // along.
    EXPECT_TRUE(sync.MovePOIs(127, 2, GridRect(126, 2, 126, 6)));
    for (int r = 2; r < 7; ++r)
        EXPECT_EQ(sync.GetPOI(127, r)->GetAudio()->GetFileName(), File(126, r - 2));
    EXPECT_EQ(events.back(), "state");
    ExpectInStep();
    // Back up to slot 0 and left to route 0 in one move.
    EXPECT_TRUE(sync.MovePOIs(0, 0, GridRect(127, 2, 127, 6)));
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(sync.GetPOI(0, r)->GetAudio()->GetFileName(), File(126, r));
    // After three moves the five POIs are all still there, with none lost or doubled.
    EXPECT_EQ(project->GetPOICount(), 5);
    ExpectInStep();
}

TEST_F(SyncPOIs, MovePOIsToTheLastSlotAndNoFurther)
{
    ASSERT_TRUE(sync.AddPOI(127, 2040, File(127, 2040)));
    // A single POI can be moved onto the last slot.
    EXPECT_TRUE(sync.MovePOIs(127, 2047, GridRect(127, 2040, 127, 2040)));
    EXPECT_NE(sync.GetPOI(127, 2047), nullptr);
    // The last row of the block would land on slot 2048, so the call returns false. The POI at
    // 2047 has nowhere to go and stays.
    EXPECT_FALSE(sync.MovePOIs(127, 2041, GridRect(127, 2040, 127, 2047)));
    EXPECT_NE(sync.GetPOI(127, 2047), nullptr);
    ExpectInStep();
}

TEST_F(SyncPOIs, RectangleOperationsRunRowByRowInsideOneBracket)
{
    // r = 0, 511, 1022, 1533 and 2044 puts five POIs in route 127, and 126/2047 makes six.
    for (int r = 0; r < 2048; r += 511)
        ASSERT_TRUE(sync.AddPOI(127, r, File(127, r)));
    ASSERT_TRUE(sync.AddPOI(126, 2047, File(126, 2047)));
    events.clear();
    // Every row of the column fires "done", while the POI count and size events come once, after
    // all rows.
    EXPECT_TRUE(sync.DeletePOIs(GridRect(127, 0, 127, 2047)));
    EXPECT_EQ(Count("done"), 2048);
    EXPECT_EQ(Count("pois 1"), 1);
    EXPECT_EQ(Count("size 0/1"), 1);
    EXPECT_EQ(Count("state"), 1);
    EXPECT_EQ(events.back(), "state");
    EXPECT_EQ(project->GetPOICount(), 1);
    ExpectInStep();
    // A rectangle reaching beyond the routes: false, the others still run.
    events.clear();
    // Column 128 does not exist, so the call returns false. The only POI in the rectangle lost its
    // sole audio and was deleted, and empty slots fired nothing.
    EXPECT_FALSE(sync.RemoveAudios(GridRect(126, 2047, 128, 2047)));
    EXPECT_EQ(project->GetPOICount(), 0);
    EXPECT_EQ(Count("done"), 1);
    ExpectInStep();
    ASSERT_TRUE(sync.AddPOI(0, 0, File(0, 0)));
    sync.GetPOI(0, 0)->GetImage()->SetFileName(u"/m/i.jpg");
    sync.GetPOI(0, 0)->GetSubtitle()->SetFileName(u"/m/s.srt");
    // Removing the image and then the subtitle from a one-cell rectangle leaves the audio.
    EXPECT_TRUE(sync.RemoveImages(GridRect(0, 0, 0, 0)));
    EXPECT_TRUE(sync.RemoveSubtitles(GridRect(0, 0, 0, 0)));
    EXPECT_TRUE(sync.GetPOI(0, 0)->HasAudio());
    // The rectangle covers an empty slot, so the call returns false.
    EXPECT_FALSE(sync.RemoveVideos(GridRect(0, 1, 0, 1)));
}
