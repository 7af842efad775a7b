// The points-of-interest tab: construction, splitters, retranslation and
// the POI property editor.
#include "poitabfixture.h"

#include "components/calyramediaplayer.h"
#include "components/calyrasplitter.h"
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "model/calyrautils.h"
#include "model/nativerecords.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/menus.h"
#include "platform/win/input.h"
#include "platform/win/keystate.h"

#include <set>

// Drives the POI tab frame made by the POITab fixture through its public handlers and fields,
// asserting what its grids, splitters, menus, media player and value editor show. Tests add routes
// and POIs, then call Select over grid cells, after which the editor reflects the selected POIs;
// Value reads back one editor row. Writes go through ValueEditorValueChanged to the selected POIs,
// and Count is read after events is cleared, so it counts only what the step under test caused.
// Preferences set before MakeFrame are read at construction and written back when the form is
// deleted.
TEST_F(POITab, FirstStartLaysOutTheDefaults)
{
    // Expected position and orientation for the four splitters in the order Splitters() returns
    // them; none starts reversed.
    const int positions[4] = {126, 233, 128, 292};
    const TCalyraSplitterOrientation orientations[4] = {osHorizontal, osVertical, osHorizontal, osVertical};
    const auto splitters = frame->Splitters();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(splitters[size_t(i)]->GetSplitterPosition(), positions[i]) << i;
        EXPECT_EQ(splitters[size_t(i)]->GetOrientation(), orientations[i]) << i;
        EXPECT_FALSE(splitters[size_t(i)]->GetReverse()) << i;
    }
    EXPECT_EQ(frame->CalyraSplitterMediaControl->GetPane1(), frame->CalyraPaneFileInfo);
    EXPECT_EQ(frame->CalyraSplitterMediaControl->GetPane2(), frame->CalyraPaneMediaPlayer);
    // One header row plus 2048 data rows, which is why selecting rows 1 to 2048 later counts as
    // the whole grid.
    EXPECT_EQ(Numbers()->GetRowCount(), 2049);
    EXPECT_EQ(Tracks()->GetRowCount(), 2049);
    EXPECT_EQ(Numbers()->GetColWidths(0), 17);
    EXPECT_EQ(Numbers()->GetColWidths(1), 75);
    EXPECT_EQ(Numbers()->GetCells(1, 0), WideString(u"POI"));
    EXPECT_EQ(Numbers()->GetScrollBars(), ssVertical);
    EXPECT_EQ(Tracks()->GetDefaultColWidth(), 220);
    EXPECT_EQ(frame->ImageListIndex->Count(), 32);
    EXPECT_EQ(frame->ImageListParentDir->Count(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(frame->IconLoaded(k)) << k;
    EXPECT_FALSE(frame->TntLabelNoRoutes->GetVisible());
    // The player in its design state; the explorer inactive.
    EXPECT_FALSE(frame->BitBtnMediaPlayerPause->GetVisible());
    EXPECT_FALSE(frame->BitBtnMediaPlayerStop->GetEnabled());
    EXPECT_FALSE(frame->CheckBoxMediaPlayerAutoPlay->GetChecked());
    EXPECT_EQ(frame->CalyraMediaPlayer->GetVolume(), 10000);
    EXPECT_FALSE(frame->TimerRefreshSelection->GetEnabled());
    EXPECT_EQ(frame->TimerRefreshSelection->GetInterval(), 60u);
    EXPECT_FALSE(frame->VirtualExplorerTreeview->GetActive());
    // The explorer views are inactive after construction and turn active only through
    // ActivateExplorer.
    frame->ActivateExplorer();
    EXPECT_TRUE(frame->VirtualExplorerCombobox->GetActive());
    EXPECT_TRUE(frame->VirtualExplorerTreeview->GetActive());
    EXPECT_TRUE(frame->VirtualExplorerEasyListview->GetActive());
    // Without a pack each label is its key; every row has a value.
    ASSERT_EQ(Editor()->GetLabels()->Count(), 28);
    ASSERT_EQ(Editor()->GetValues()->Count(), 28);
    // Row 3 and the last row, 27, show their keys because no language pack is loaded.
    EXPECT_EQ(Editor()->GetLabels()->Get(3), WideString(u"AudioFile"));
    EXPECT_EQ(Editor()->GetLabels()->Get(27), WideString(u"NoRemoteControl"));
    // No POI selected: the editor is hidden and the menu's POI items off.
    EXPECT_FALSE(Editor()->GetVisible());
    EXPECT_TRUE(frame->FNoPOISelected);
    EXPECT_FALSE(frame->PopupTracksCut->GetEnabled());
    EXPECT_FALSE(frame->PopupTracksReset->GetVisible());
    // Compared through ShortCutToText, so the check is on the shortcut's readable form.
    EXPECT_EQ(ShortCutToText(frame->PopupTracksRemove->GetShortCut()), ShortCutToText(ShortCut(VK_DELETE, TShiftState(ssShift))));
    EXPECT_EQ(frame->PopupNumbersSelectAll->GetShortCut(), ShortCut('A', TShiftState(ssCtrl)));
    EXPECT_EQ(frame->TntPopupMenuTracks->GetItems()->Count(), 17);
    EXPECT_EQ(frame->PopupTracksAudio->Count(), 3);
    EXPECT_EQ(frame->TntPopupMenuNumbers->GetItems()->Count(), 13);
    EXPECT_FALSE(frame->N3->GetVisible());
}

TEST_F(POITab, ConstructionWritesEightTraceLines)
{
    std::vector<std::string> lines;
    // The sink lambda holds lines by reference, so it is reset before the vector leaves scope.
    SetDebugOutputSink([&](const AnsiString &l) { lines.push_back(l.str()); });
    // The frame is deleted and rebuilt so its construction runs while the sink collects.
    delete form;
    MakeFrame();
    SetDebugOutputSink({});
    int ours = 0;
    for (const auto &l : lines)
        ours += l.rfind("CalyraManagerFramePOIs @ line ", 0) == 0;
    EXPECT_EQ(ours, 8);
}

TEST_F(POITab, SplittersComeBackAsStoredAndAreStoredAgain)
{
    // Preferences are read only when the frame is made, so the old form goes before they are set.
    delete form;
    // Index 1 belongs to CalyraSplitterCommentaries and index 2 to CalyraSplitterExplorer, as the
    // checks below show.
    prefs->SplitterSwapped[1] = true;
    prefs->SplitterPosition[1] = 300;
    prefs->SplitterOrientation[1] = true;
    prefs->SplitterPosition[2] = 77;
    prefs->AutoPlayback = true;
    MakeFrame();
    EXPECT_TRUE(frame->CheckBoxMediaPlayerAutoPlay->GetChecked());
    TCalyraSplitter *s = frame->CalyraSplitterCommentaries;
    EXPECT_TRUE(s->GetReverse());
    EXPECT_EQ(s->GetLockSide(), osTopLeft);  // flipped from bottom-right
    EXPECT_EQ(s->GetOrientation(), osHorizontal);
    EXPECT_EQ(s->GetSplitterPosition(), 300);
    EXPECT_EQ(frame->CalyraSplitterExplorer->GetSplitterPosition(), 77);

    // Destroying the form stores these new states: position 140 lands in index 0 and the unchecked
    // box turns AutoPlayback off.
    frame->CalyraSplitterMain->SetPosition(140);
    frame->CheckBoxMediaPlayerAutoPlay->SetChecked(false);
    // Set true just before deletion to prove the stored value comes from the checkbox, not from
    // what the preferences held.
    prefs->AutoPlayback = true;
    delete form;
    // Nulled once deleted, and a frame is made again at the end, leaving the fixture a live frame
    // as after its own setup.
    form = nullptr;
    EXPECT_EQ(prefs->SplitterPosition[0], 140);
    EXPECT_TRUE(prefs->SplitterSwapped[1]);
    EXPECT_EQ(prefs->SplitterPosition[1], 300);
    EXPECT_TRUE(prefs->SplitterOrientation[1]);
    EXPECT_FALSE(prefs->SplitterSwapped[0]);
    EXPECT_FALSE(prefs->AutoPlayback);
    MakeFrame();
}

TEST_F(POITab, SplitterDoubleClickSwapsOrTurns)
{
    std::set<int> held;
    // Key state comes from the held set so Ctrl can be pressed in the test; the backend is reset
    // at the end for later tests.
    SetKeyStateBackend([&](int vk) { return held.count(vk) > 0; });
    TCalyraSplitter *s = frame->CalyraSplitterMain;
    // A plain double click swaps the panes: reverse on, lock side to top-left, orientation kept.
    frame->CalyraSplitterMainDblClick(s);
    EXPECT_TRUE(s->GetReverse());
    EXPECT_EQ(s->GetLockSide(), osTopLeft);
    EXPECT_EQ(s->GetOrientation(), osHorizontal);
    // With Ctrl held a double click turns the orientation instead, toggling it each time and
    // leaving reverse as it was.
    held.insert(VK_CONTROL);
    frame->CalyraSplitterMainDblClick(s);
    EXPECT_EQ(s->GetOrientation(), osVertical);
    EXPECT_TRUE(s->GetReverse());
    frame->CalyraSplitterMainDblClick(s);
    EXPECT_EQ(s->GetOrientation(), osHorizontal);
    held.clear();
    // The explorer splitter flips to bottom-right, so the new lock side depends on that splitter's
    // starting side.
    frame->CalyraSplitterExplorerDblClick(frame->CalyraSplitterExplorer);
    EXPECT_TRUE(frame->CalyraSplitterExplorer->GetReverse());
    EXPECT_EQ(frame->CalyraSplitterExplorer->GetLockSide(), osBottomRight);
    SetKeyStateBackend({});
}

TEST_F(POITab, RetranslationRenamesHeaderAndLabelsKeepingCells)
{
    AddRoutes(1);
    // POI index 4 shows in grid row 5, one below its index because row 0 is the header.
    AddPOI(0, 4, "/x/a.mp3");
    // Texts keys are the frame name, control and item joined by "::"; UpdateTranslation picks
    // these up.
    shell.engine.Texts[u"FrameEditPOIs::CalyraManagerGridNumbers::POI"] = u"Nummer";
    shell.engine.Texts[u"FrameEditPOIs::ValueEditor::Title"] = u"Titel";
    frame->UpdateTranslation();
    EXPECT_EQ(Numbers()->GetCells(1, 0), WideString(u"Nummer"));
    EXPECT_EQ(Editor()->GetLabels()->Get(0), WideString(u"Titel"));
    EXPECT_EQ(Editor()->GetLabels()->Count(), 28);
    // Retranslation renames header and labels but leaves the cells' content in place.
    EXPECT_EQ(Tracks()->GetCells(0, 5), WideString(u"/x/a.mp3"));
}

// ---- the property texts of one POI ----

struct TextCase {
    // Value editor row whose text is read.
    int row;
    // Applied to a fresh POI that has only its audio file set.
    std::function<void(TCalyraProjectPOI *)> set;
    // Expected row text as UTF-8; without a pack choice texts are their keys.
    const char *text;
};

class POIPropertyTexts : public POITab, public ::testing::WithParamInterface<TextCase> {};

TEST_P(POIPropertyTexts, RowText)
{
    AddRoutes(1);
    TCalyraProjectPOI *poi = AddPOI(0, 0, "/nowhere/track.mp3");
    GetParam().set(poi);
    // The setter runs before LoadValueTexts, and the row is read only after it.
    frame->LoadValueTexts();
    WideString text;
    bool missing = false, isPath = false;
    // A null sender is passed; the missing and path flags are not checked in this suite.
    frame->GetPOIPropertyTexts(nullptr, poi, GetParam().row, text, missing, isPath);
    EXPECT_EQ(text.ToUtf8(), GetParam().text) << "row " << GetParam().row;
}

// Volume 0 reads None and other values N %; loop 0 is PlayOnce, 1 LoopForever and 5 x5; button
// numbers packed with PackButtonNumber come back as written, such as 1a.
INSTANTIATE_TEST_SUITE_P(
    Rows, POIPropertyTexts,
    ::testing::Values(
        TextCase{prTitle, [](TCalyraProjectPOI *p) { p->SetTitle(u"Hall"); }, "Hall"},
        TextCase{prIncludeInTransfer, [](TCalyraProjectPOI *) {}, "Yes"},
        TextCase{prIncludeInTransfer, [](TCalyraProjectPOI *p) { p->SetIncludeInTransfer(false); }, "No"},
        TextCase{prHiddenFromUser, [](TCalyraProjectPOI *p) { p->SetHiddenFromUser(true); }, "Yes"},
        TextCase{prAudioFile, [](TCalyraProjectPOI *) {}, "/nowhere/track.mp3"},
        TextCase{prAudioInfo, [](TCalyraProjectPOI *) {}, ""},
        TextCase{prImageFile, [](TCalyraProjectPOI *) {}, ""},
        TextCase{prInfo2, [](TCalyraProjectPOI *p) { p->SetInfoPOI(1, PackButtonNumber("1a")); }, "1a"},
        TextCase{prInfo3, [](TCalyraProjectPOI *) {}, ""},
        TextCase{prIntroJingle, [](TCalyraProjectPOI *p) { p->SetIntroJinglePOI(PackButtonNumber("900")); }, "900"},
        TextCase{prEndingJingle, [](TCalyraProjectPOI *p) { p->SetEndingJinglePOI(PackButtonNumber("7")); }, "7"},
        TextCase{prVolume, [](TCalyraProjectPOI *) {}, "None"},
        TextCase{prVolume, [](TCalyraProjectPOI *p) { p->SetPoiVolume(37); }, "37 %"},
        TextCase{prLoop, [](TCalyraProjectPOI *) {}, "PlayOnce"},
        TextCase{prLoop, [](TCalyraProjectPOI *p) { p->SetLoop(1); }, "LoopForever"},
        TextCase{prLoop, [](TCalyraProjectPOI *p) { p->SetLoop(5); }, "x5"},
        TextCase{prNoPause, [](TCalyraProjectPOI *p) { p->SetNoPause(true); }, "Yes"},
        TextCase{prNoStop, [](TCalyraProjectPOI *) {}, "No"},
        TextCase{prNoSeek, [](TCalyraProjectPOI *p) { p->SetNoSeek(true); }, "Yes"},
        TextCase{prVolumeOnly, [](TCalyraProjectPOI *p) { p->SetVolumeKeysOnly(true); }, "Yes"},
        TextCase{prChainingMode, [](TCalyraProjectPOI *) {}, "None"},
        TextCase{prChainingMode, [](TCalyraProjectPOI *p) { p->SetChainingType(1); }, "Manual"},
        TextCase{prChainingMode, [](TCalyraProjectPOI *p) { p->SetChainingType(2); }, "Automatic"},
        TextCase{prChainingPOI, [](TCalyraProjectPOI *p) { p->SetChainingPOICode(PackButtonNumber("42")); }, "42"},
        TextCase{prRemoteDevice, [](TCalyraProjectPOI *) {}, "None"},
        TextCase{prRemoteDevice, [](TCalyraProjectPOI *p) { p->SetRemoteControlDevice(1); }, "Radiofrequency"},
        TextCase{prRemoteDevice, [](TCalyraProjectPOI *p) { p->SetRemoteControlDevice(2); }, "Infrared"},
        TextCase{prRemoteDevice, [](TCalyraProjectPOI *p) { p->SetRemoteControlDevice(3); }, "RF + IR"},
        TextCase{prRemoteMode, [](TCalyraProjectPOI *p) { p->SetRemoteControlMode(1); }, "ManualSync"},
        TextCase{prRemoteMode, [](TCalyraProjectPOI *p) { p->SetRemoteControlMode(2); }, "AutoSync"},
        TextCase{prRemoteMode, [](TCalyraProjectPOI *p) { p->SetRemoteControlMode(3); }, "Trigger"},
        TextCase{prSyncCodeMax, [](TCalyraProjectPOI *p) { p->SetSyncCodeMax(PackButtonNumber("e")); }, "e"},
        TextCase{prSMPTEOffset, [](TCalyraProjectPOI *p) { p->SetSMPTEOffset(-25); }, "-25"},
        TextCase{prCycleSync, [](TCalyraProjectPOI *p) { p->SetCycleRemoteSync(true); }, "Yes"},
        TextCase{prNoRemoteControl, [](TCalyraProjectPOI *p) { p->SetSuspendTeledetection(true); }, "Yes"}));

TEST_F(POITab, FileRowsMarkMissingFilesAndPaths)
{
    AddRoutes(1);
    const std::string present = MakeFile("here.mp3", 1000);
    TCalyraProjectPOI *poi = AddPOI(0, 0, present);
    // The image points at a file that was never written, so its rows report missing.
    poi->GetImage()->SetFileName(WideString::FromUtf8(dir.file("gone.png")));
    frame->LoadValueTexts();
    WideString text;
    // missing starts true to prove that a present file clears it.
    bool missing = true, isPath = false;
    frame->GetPOIPropertyTexts(nullptr, poi, prAudioFile, text, missing, isPath);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(isPath);
    frame->GetPOIPropertyTexts(nullptr, poi, prAudioSize, text, missing, isPath);
    EXPECT_EQ(text, FormatByteSize(1000));
    frame->GetPOIPropertyTexts(nullptr, poi, prImageFile, text, missing, isPath);
    EXPECT_TRUE(missing);
    frame->GetPOIPropertyTexts(nullptr, poi, prImageSize, text, missing, isPath);
    EXPECT_TRUE(missing);
    // A missing image's size row still shows a formatted size, that of zero bytes.
    EXPECT_EQ(text, FormatByteSize(0));
    // Rows without a file path leave the path flag alone; nothing for a null POI.
    isPath = true;
    frame->GetPOIPropertyTexts(nullptr, poi, prTitle, text, missing, isPath);
    EXPECT_TRUE(isPath);
    EXPECT_FALSE(missing);
    // Preset so the null-POI call is seen to empty the text.
    text = u"x";
    frame->GetPOIPropertyTexts(nullptr, nullptr, prTitle, text, missing, isPath);
    EXPECT_EQ(text, WideString());
    // Row 28 is one past the last of the 28 rows and yields empty text.
    frame->GetPOIPropertyTexts(nullptr, poi, 28, text, missing, isPath);
    EXPECT_EQ(text, WideString());
}

// ---- refresh ----

TEST_F(POITab, DifferentValuesShowTheMixedMarker)
{
    AddRoutes(2);
    AddPOI(0, 0, "/m/a.mp3")->SetTitle(u"Same");
    AddPOI(1, 0, "/m/b.mp3")->SetTitle(u"Same");
    // Spans columns 0 to 1 of row 1, so POI index 0 of both routes is selected.
    Select(0, 1, 1, 1);
    EXPECT_TRUE(Editor()->GetVisible());
    EXPECT_EQ(Value(prTitle), WideString(u"Same"));
    // The two audio paths differ, so the row shows the mixed marker; equal titles and default
    // loops show their value.
    EXPECT_EQ(Value(prAudioFile), WideString(u"(...)"));
    EXPECT_EQ(Value(prLoop), WideString(u"PlayOnce"));
    // A change in the model alone is not shown until RefreshValueEditor runs.
    sync.GetPOI(1, 0)->SetTitle(u"Other");
    frame->RefreshValueEditor();
    EXPECT_EQ(Value(prTitle), WideString(u"(...)"));
}

TEST_F(POITab, SharedFileCountsOnceAndMissingFilesAreCounted)
{
    AddRoutes(2);
    const std::string shared = MakeFile("shared.mp3", 1000);
    AddPOI(0, 0, shared);
    AddPOI(1, 0, shared);
    Select(0, 1, 1, 1);
    // Both POIs use one file, so its 1000 bytes are counted once and the path itself is shown.
    EXPECT_EQ(Value(prAudioSize).ToUtf8(), FormatMediaSize(0, 1000).ToUtf8());
    EXPECT_EQ(Value(prAudioFile), WideString::FromUtf8(shared));

    const std::string small = MakeFile("small.mp3", 512);
    AddPOI(0, 1, small);
    AddPOI(1, 1, dir.file("missing.mp3"));
    Select(0, 2, 1, 2);
    // The first FormatMediaSize argument is the missing file count: one missing file plus 512
    // bytes present.
    EXPECT_EQ(Value(prAudioSize), FormatMediaSize(1, 512));
    EXPECT_EQ(Value(prImageSize), FormatMediaSize(0, 0));
    EXPECT_TRUE(frame->FAnyAudioSelected);
    // Two different audio files: some audio selected, but not a single one.
    EXPECT_FALSE(frame->FOneAudioSelected);
}

TEST_F(POITab, SelectionFlagsAndTracksMenu)
{
    AddRoutes(2);
    // Empty audio paths, so the audio and image menus stay disabled while the subtitle menu is
    // enabled.
    TCalyraProjectPOI *a = AddPOI(0, 0, "");
    a->GetSubtitle()->SetFileName(u"/s/a.srt");
    TCalyraProjectPOI *b = AddPOI(1, 0, "");
    b->GetSubtitle()->SetFileName(u"/s/b.srt");
    Select(0, 1, 1, 1);
    EXPECT_FALSE(frame->FNoPOISelected);
    EXPECT_FALSE(frame->FSelectionInvalid);
    EXPECT_TRUE(frame->FAnySubtitleSelected);
    EXPECT_FALSE(frame->FOneSubtitleSelected);
    EXPECT_TRUE(frame->PopupTracksSubtitle->GetEnabled());
    EXPECT_TRUE(frame->PopupTracksSubtitleRemove->GetEnabled());
    // Remove works on any subtitle selection, but Locate is off because the two subtitles differ.
    EXPECT_FALSE(frame->PopupTracksSubtitleLocate->GetEnabled());
    EXPECT_FALSE(frame->PopupTracksAudio->GetEnabled());
    EXPECT_FALSE(frame->PopupTracksImage->GetEnabled());
    EXPECT_TRUE(frame->PopupTracksCut->GetEnabled());
    EXPECT_TRUE(frame->PopupTracksSelectAll->GetEnabled());

    // Rows 1 to 2048 cover the whole grid, and Select all turns off.
    Select(0, 1, 1, 2048);
    EXPECT_TRUE(frame->FWholeGridSelected);
    EXPECT_FALSE(frame->PopupTracksSelectAll->GetEnabled());

    // With nothing selected the refresh marks the selection invalid, hides the editor and empties
    // its values.
    Tracks()->SelectNone();
    frame->RefreshValueEditor();
    EXPECT_TRUE(frame->FSelectionInvalid);
    EXPECT_TRUE(frame->FNoPOISelected);
    EXPECT_FALSE(frame->PopupTracksSelectNone->GetEnabled());
    EXPECT_FALSE(Editor()->GetVisible());
    EXPECT_EQ(Value(prAudioFile), WideString());
}

TEST_F(POITab, PlayerGetsOnlyAFileOfAKnownMediaKind)
{
    AddRoutes(3);
    AddPOI(0, 0, "/m/a.mp3");
    // An extension the player does not know, and one with none, both leave the player without a
    // file.
    AddPOI(1, 0, "/m/b.mp");
    AddPOI(2, 0, "/m/c");
    Select(0, 1, 0, 1);
    EXPECT_EQ(frame->CalyraMediaPlayer->GetFileName(), WideString(u"/m/a.mp3"));
    Select(1, 1, 1, 1);
    EXPECT_EQ(frame->CalyraMediaPlayer->GetFileName(), WideString());
    // The known file is loaded again between cases so each check sees a clearing from a loaded
    // state.
    Select(0, 1, 0, 1);
    Select(2, 1, 2, 1);
    EXPECT_EQ(frame->CalyraMediaPlayer->GetFileName(), WideString());
    Select(0, 1, 1, 1);  // "(...)"
    EXPECT_EQ(frame->CalyraMediaPlayer->GetFileName(), WideString());
}

TEST_F(POITab, RefreshNeverWritesIntoPOIsEvenWithAnEditorOpen)
{
    AddRoutes(2);
    AddPOI(0, 0, "/m/a.mp3")->SetTitle(u"One");
    AddPOI(1, 0, "/m/b.mp3")->SetTitle(u"Two");
    Select(0, 1, 1, 1);
    events.clear();
    // Opening rows in the editor and refreshing in between must neither change the POIs' values
    // nor emit a state notification.
    Editor()->SetSelectedIndex(prTitle);
    Editor()->SetSelectedIndex(prLoop);
    for (int i = 0; i < 3; ++i)
        frame->RefreshValueEditor();
    Editor()->SetSelectedIndex(prTitle);
    frame->RefreshValueEditor();
    EXPECT_EQ(sync.GetPOI(0, 0)->GetTitle(), WideString(u"One"));
    EXPECT_EQ(sync.GetPOI(1, 0)->GetTitle(), WideString(u"Two"));
    EXPECT_EQ(sync.GetPOI(0, 0)->GetLoop(), 0);
    EXPECT_EQ(Count("state"), 0);
}

// ---- choice lists, typing and writing ----

TEST_F(POITab, ChoiceLists)
{
    // Fills a fresh list with the combo items of one row and returns them as UTF-8.
    auto items = [&](int row) {
        TTntStringList l;
        frame->ValueEditorGetComboBoxItems(nullptr, row, &l);
        std::vector<std::string> v;
        for (int i = 0; i < l.Count(); ++i)
            v.push_back(l.Get(i).ToUtf8());
        return v;
    };
    EXPECT_EQ(items(prNoSeek), (std::vector<std::string>{"No", "Yes"}));
    const auto volume = items(prVolume);
    // Volume choices run from 0 to 100, 101 entries; loop choices from 0 to 32, 33 entries.
    ASSERT_EQ(volume.size(), 101u);
    EXPECT_EQ(volume[0], "None");
    EXPECT_EQ(volume[37], "37 %");
    const auto loop = items(prLoop);
    ASSERT_EQ(loop.size(), 33u);
    EXPECT_EQ(loop[1], "LoopForever");
    EXPECT_EQ(loop[5], "x5");
    EXPECT_EQ(loop[32], "x32");
    EXPECT_EQ(items(prChainingMode), (std::vector<std::string>{"None", "Manual", "Automatic"}));
    // With the project's defaults only None is offered for remote device and mode.
    EXPECT_EQ(items(prRemoteDevice), (std::vector<std::string>{"None"}));
    EXPECT_EQ(items(prRemoteMode), (std::vector<std::string>{"None"}));
    EXPECT_TRUE(items(prTitle).empty());

    sync.SetButtonNumber(0, "7");
    sync.SetButtonNumber(3, "007");
    sync.SetButtonNumber(4, "x");
    sync.SetButtonNumber(9, "7");
    // Info rows list an empty choice first, then the button numbers in row order; the x at row 4
    // is dropped, while the duplicate 7 and the 007 spelling are kept.
    EXPECT_EQ(items(prInfo1), (std::vector<std::string>{"", "7", "007", "7"}));
}

TEST_F(POITab, RemoteDeviceListKeepsItemIndexesEqualToDevices)
{
    TTableOfContents *toc = project->GetTableOfContents();
    ASSERT_NE(toc, nullptr);
    // Infrared on and radio off makes the sending device 2.
    toc->Record->RemoteSendingIR = 1;
    toc->Record->RemoteSendingRF = 0;
    ASSERT_EQ(project->GetRemoteSendingDevice(), 2);
    TTntStringList l;
    frame->ValueEditorGetComboBoxItems(nullptr, prRemoteDevice, &l);
    // Unavailable devices keep empty entries so an item's index equals its device number: 1 radio,
    // 2 infrared, 3 both.
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l.Get(0), WideString(u"None"));
    EXPECT_EQ(l.Get(1), WideString());
    EXPECT_EQ(l.Get(2), WideString(u"Infrared"));
    EXPECT_EQ(l.Get(3), WideString());
    TTntStringList modes;
    frame->ValueEditorGetComboBoxItems(nullptr, prRemoteMode, &modes);
    EXPECT_EQ(modes.Count(), 4);

    AddRoutes(1);
    AddPOI(0, 0, "/m/a.mp3");
    Select(0, 1, 0, 1);
    // Combo index 2 is written straight as device 2.
    frame->ValueEditorValueChanged(nullptr, prRemoteDevice, u"Infrared", 2);
    EXPECT_EQ(sync.GetPOI(0, 0)->GetRemoteControlDevice(), 2);
}

TEST_F(POITab, ButtonNumberRowsFilterTyping)
{
    struct {
        int row;
        const char16_t *typed, *kept;
    } cases[] = {{prInfo1, u"1A", u"1A"},     {prInfo1, u"1x", u"1"},       {prChainingPOI, u"123456789", u"12345678"},
                 {prSyncCodeMax, u"0e", u"0e"}, {prTitle, u"1x", u"1x"},     {prIntroJingle, u"", u""},
                 {prInfo2, u"(...)4", u"4"}};
    for (const auto &c : cases) {
        WideString v = c.typed;
        frame->ValueEditorValueEdited(nullptr, c.row, v);
        EXPECT_EQ(v, WideString(c.kept)) << WideString(c.typed).ToUtf8();
    }
}

TEST_F(POITab, EmptyFileNamesAreRefused)
{
    for (int row : {prAudioFile, prImageFile, prTitle}) {
        bool accept = true;
        // An empty name is refused for the file rows only; the title accepts it.
        frame->ValueEditorValueChanging(nullptr, row, WideString(), accept);
        EXPECT_EQ(accept, row == prTitle) << row;
        accept = true;
        // Media gives an existing file of the row's kind, which each row accepts.
        const std::string file = Media(row == prImageFile ? "a.png" : "a.mp3");
        frame->ValueEditorValueChanging(nullptr, row, WideString::FromUtf8(file), accept);
        EXPECT_TRUE(accept);
    }
}

struct WriteCase {
    // Used as the test name suffix.
    const char *name;
    int row;
    const char16_t *val;
    // -1 for rows typed as free text, otherwise the chosen list index.
    int comboidx;
    // Must be false for the unselected POI, so each case writes a value other than the default.
    std::function<bool(TCalyraProjectPOI *)> check;
};

class POIWrite : public POITab, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(POIWrite, WritesEverySelectedPOIAndMarksTheProject)
{
    AddRoutes(2);
    AddPOI(0, 0, "/m/a.mp3");
    AddPOI(1, 0, "/m/b.mp3");
    // Outside the selection, so it must keep its defaults.
    AddPOI(1, 1, "/m/c.mp3");  // not selected
    // A preset Info1 so the cleared case can show a real change.
    sync.GetPOI(0, 0)->SetInfoPOI(0, PackButtonNumber("5"));
    Select(0, 1, 1, 1);
    events.clear();
    frame->ValueEditorValueChanged(nullptr, GetParam().row, GetParam().val, GetParam().comboidx);
    EXPECT_TRUE(GetParam().check(sync.GetPOI(0, 0)));
    EXPECT_TRUE(GetParam().check(sync.GetPOI(1, 0)));
    EXPECT_TRUE(project->IsModified());
    // One state notification per write, however many POIs it touches.
    EXPECT_EQ(Count("state"), 1);
    EXPECT_FALSE(GetParam().check(sync.GetPOI(1, 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, POIWrite,
    ::testing::Values(
        WriteCase{"Title", prTitle, u"Hall <ROUTE>", -1, [](auto *p) { return p->GetTitle() == u"Hall <ROUTE>"; }},
        WriteCase{"Hidden", prHiddenFromUser, u"Yes", 1, [](auto *p) { return p->GetHiddenFromUser(); }},
        WriteCase{"Info1", prInfo1, u"1A", -1, [](auto *p) { return p->GetInfoPOI(0) == PackButtonNumber("1a"); }},
        WriteCase{"Info1Cleared", prInfo1, u"", -1, [](auto *p) { return p->GetInfoPOI(0) == 0 && p->GetIndex() == 0; }},
        WriteCase{"Intro", prIntroJingle, u"12", -1, [](auto *p) { return p->GetIntroJinglePOI() == PackButtonNumber("12"); }},
        WriteCase{"Ending", prEndingJingle, u"e", -1, [](auto *p) { return p->GetEndingJinglePOI() == PackButtonNumber("e"); }},
        WriteCase{"Chained", prChainingPOI, u"9", -1, [](auto *p) { return p->GetChainingPOICode() == PackButtonNumber("9"); }},
        WriteCase{"SyncMax", prSyncCodeMax, u"99", -1, [](auto *p) { return p->GetSyncCodeMax() == PackButtonNumber("99"); }},
        WriteCase{"Volume37", prVolume, u"37 %", 37, [](auto *p) { return p->GetPoiVolume() == 37; }},
        WriteCase{"Loop5", prLoop, u"x5", 5, [](auto *p) { return p->GetLoop() == 5; }},
        WriteCase{"LoopForever", prLoop, u"LoopForever", 1, [](auto *p) { return p->GetLoop() == 1; }},
        WriteCase{"NoPause", prNoPause, u"Yes", 1, [](auto *p) { return p->GetNoPause(); }},
        WriteCase{"NoStop", prNoStop, u"Yes", 1, [](auto *p) { return p->GetNoStop(); }},
        WriteCase{"NoSeek", prNoSeek, u"Yes", 1, [](auto *p) { return p->GetNoSeek(); }},
        WriteCase{"VolumeOnly", prVolumeOnly, u"Yes", 1, [](auto *p) { return p->GetVolumeKeysOnly(); }},
        WriteCase{"Chaining", prChainingMode, u"Automatic", 2, [](auto *p) { return p->GetChainingType() == 2; }},
        WriteCase{"RemoteMode", prRemoteMode, u"Trigger", 3, [](auto *p) { return p->GetRemoteControlMode() == 3; }},
        WriteCase{"SMPTE", prSMPTEOffset, u"-12", -1, [](auto *p) { return p->GetSMPTEOffset() == -12; }},
        WriteCase{"CycleSync", prCycleSync, u"Yes", 1, [](auto *p) { return p->GetCycleRemoteSync(); }},
        WriteCase{"NoRemote", prNoRemoteControl, u"Yes", 1, [](auto *p) { return p->GetSuspendTeledetection(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(POITab, SMPTEOffsetThatIsNoNumberIsWrittenAsZero)
{
    AddRoutes(1);
    AddPOI(0, 0, "/m/a.mp3")->SetSMPTEOffset(40);
    Select(0, 1, 0, 1);
    // Text that is not a number is written as an offset of 0.
    frame->ValueEditorValueChanged(nullptr, prSMPTEOffset, u"abc", -1);
    EXPECT_EQ(sync.GetPOI(0, 0)->GetSMPTEOffset(), 0);
}

TEST_F(POITab, UnchangedValueChangesNothing)
{
    AddRoutes(1);
    AddPOI(0, 0, "/m/a.mp3")->SetLoop(3);
    Select(0, 1, 0, 1);
    events.clear();
    // The loop already is 3, and the read-only size row takes no writes, so neither call emits
    // anything.
    frame->ValueEditorValueChanged(nullptr, prLoop, u"x3", 3);
    frame->ValueEditorValueChanged(nullptr, prAudioSize, u"12", -1);
    EXPECT_TRUE(events.empty());
}

TEST_F(POITab, IncludeInTransferForThreePOIsNotifiesOnceInOneBracket)
{
    AddRoutes(3);
    for (int c = 0; c < 3; ++c)
        AddPOI(c, 0, std::string("/m/a").append(std::to_string(c)).append(".mp3"));
    Select(0, 1, 2, 1);
    events.clear();
    // Three POIs are written, yet size and state are notified once each.
    frame->ValueEditorValueChanged(nullptr, prIncludeInTransfer, u"No", 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(sync.GetPOI(c, 0)->GetIncludeInTransfer());
    EXPECT_EQ(Count("size"), 1);
    EXPECT_EQ(Count("state"), 1);
    // An update count back at 0 shows the write closed every update bracket it opened.
    EXPECT_EQ(sync.GetUpdateCount(), 0);
}

TEST_F(POITab, ChangedAudioFileRefreshesAndNotifiesTheSizeOnce)
{
    AddRoutes(2);
    AddPOI(0, 0, "/m/a.mp3");
    AddPOI(1, 0, "/m/b.mp3");
    Select(0, 1, 1, 1);
    events.clear();
    const std::string file = MakeFile("new.mp3", 64);
    // Writing a file sets it in both POIs and refreshes the editor, so its path and 64-byte size
    // show without another refresh.
    frame->ValueEditorValueChanged(nullptr, prAudioFile, WideString::FromUtf8(file), -1);
    EXPECT_EQ(sync.GetPOI(0, 0)->GetAudio()->GetFileName(), WideString::FromUtf8(file));
    EXPECT_EQ(sync.GetPOI(1, 0)->GetAudio()->GetFileName(), WideString::FromUtf8(file));
    EXPECT_EQ(Count("size"), 1);
    EXPECT_EQ(Count("state"), 1);
    // The editor shows the new file at once.
    EXPECT_EQ(Value(prAudioFile), WideString::FromUtf8(file));
    EXPECT_EQ(Value(prAudioSize).ToUtf8(), FormatMediaSize(0, 64).ToUtf8());
}

TEST_F(POITab, EditorDefaultsAndColours)
{
    WideString v;
    frame->ValueEditorGetDefaultValue(nullptr, prLoop, v);
    EXPECT_EQ(v, WideString(u"PlayOnce"));
    shell.engine.Texts[u"FrameEditPOIs::ValueEditor::IncludeInTransfer::Yes"] = u"Oui";
    // The default is the Yes text as translated, not a fixed word.
    frame->ValueEditorGetDefaultValue(nullptr, prIncludeInTransfer, v);
    EXPECT_EQ(v, WideString(u"Oui"));
    frame->ValueEditorGetDefaultValue(nullptr, prSMPTEOffset, v);
    EXPECT_EQ(v, WideString(u"0"));
    TColor c = clNone;
    frame->ValueEditorGetRowColor(nullptr, prInfo1, c);
    EXPECT_EQ(c, TColor(0xC0FFFF));  // yellow key: R 255, G 255, B 192
    frame->ValueEditorGetRowColor(nullptr, prRemoteDevice, c);
    EXPECT_EQ(c, TColor(0xFEADE2));
    eCalyraEditorType et = etEdit;
    // Size rows get a read-only editor.
    frame->ValueEditorGetEditorType(nullptr, prAudioSize, et);
    EXPECT_EQ(et, etReadOnlyEdit);
    et = etComboList;
    // Row 40 is past the rows, so the editor type passed in is left as it was.
    frame->ValueEditorGetEditorType(nullptr, 40, et);
    EXPECT_EQ(et, etComboList);
}

TEST_F(POITab, ButtonNumberListInRowOrderWithDuplicates)
{
    sync.SetButtonNumber(2, "A1");
    sync.SetButtonNumber(5, "");
    sync.SetButtonNumber(6, "!");
    // Row 2047 is the last data row, and its duplicate of the A1 at row 2 is kept.
    sync.SetButtonNumber(2047, "a1");
    TTntStringList l;
    l.Add(u"first");
    frame->GetButtonNumberList(&l);
    // Both a1 entries come back lowercased in row order; the empty and the ! numbers add none.
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Get(1), WideString(u"a1"));
    EXPECT_EQ(l.Get(2), WideString(u"a1"));
}

// The size warning of a picture comes when the row takes the file, as for
// a typed or pasted one (POIFileKinds.APictureTooLargeForThePlayerIsTakenWithTheDropsWarning).
TEST_F(POITab, BrowseChoosesAFileOfTheRowsKind)
{
    // A small picture the image row takes without any warning box.
    const std::string png = dir.write("ok.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x60\0\0\0\x80", 24) +
                                                    std::string(16, '\0'));
    // A bitmap (its header's size 40 at offset 14): a picture whose size is
    // never read.
    prefs->ImageFilesFilter = "Images|*.jpg;*.png;*.bmp";
    std::string bmpBytes = std::string("BM") + std::string(60, '\0');
    bmpBytes[14] = 40;
    const std::string bmp = dir.write("pic.bmp", bmpBytes);
    const std::string mp3 = Media("talk.mp3");
    std::vector<TChooserRequest> asked;
    std::string answer;
    // Records each request and answers with the answer path, or cancels when it is empty; the
    // previous backend is restored at the end.
    TChooserBackend previous = SetChooserBackend([&](const TChooserRequest &r, TChooserAnswer &a) {
        asked.push_back(r);
        if (answer.empty())
            return false;
        a.Files = {WideString::FromUtf8(answer)};
        return true;
    });

    // The old value's folder becomes the start folder even though that file does not exist.
    WideString val = WideString::FromUtf8(dir.file("old.png"));
    answer = png;
    frame->ValueEditorButtonClick(nullptr, prImageFile, val);
    EXPECT_EQ(val, WideString::FromUtf8(png));
    EXPECT_TRUE(shell.boxes.empty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].InitialDir, WideString::FromUtf8(dir.path()));
    ASSERT_FALSE(asked[0].Filters.empty());
    // The image filter comes from the preference set above, showing its first label.
    EXPECT_EQ(asked[0].Filters[0].Text, WideString(u"Images"));

    answer = bmp;
    frame->ValueEditorButtonClick(nullptr, prImageFile, val);
    EXPECT_EQ(val, WideString::FromUtf8(bmp));  // chosen, its size unread: the row warns as it takes it
    EXPECT_TRUE(shell.boxes.empty());

    // "(...)" gives no start folder; a cancelled choice keeps the text; audio warns never.
    answer.clear();
    // The mixed marker gives no start folder, and a cancelled choice keeps the marker.
    val = u"(...)";
    frame->ValueEditorButtonClick(nullptr, prAudioFile, val);
    EXPECT_EQ(val, WideString(u"(...)"));
    EXPECT_EQ(asked.back().InitialDir, WideString());
    EXPECT_EQ(asked.back().Filters[0].Text, WideString(u"Audio files"));
    answer = mp3;
    frame->ValueEditorButtonClick(nullptr, prAudioFile, val);
    EXPECT_EQ(val, WideString::FromUtf8(mp3));
    EXPECT_TRUE(shell.boxes.empty());
    // The title row opens no chooser: two image and two audio requests make four.
    frame->ValueEditorButtonClick(nullptr, prTitle, val);
    EXPECT_EQ(asked.size(), 4u);
    SetChooserBackend(previous);
}
