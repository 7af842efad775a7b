// The grids' context menus of the points-of-interest tab: enabling and
// shortcuts, delete, remove, cut, copy, paste, insert, play, locate, auto
// fill, extract, removing media references, and the clean-up of every
// batch command when its progress box fails midway.
#include "poitabfixture.h"

#include "components/calyramediaplayer.h"
#include "model/nativerecords.h"
#include "model/projectpoi.h"
#include "platform/clipboard/clipboard.h"
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/controls_qt.h"
#include "platform/vcl/menus.h"
#include "platform/win/keystate.h"
#include "services/processbox.h"
#include "tests/support/pumpuntil.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <stdexcept>

namespace {

// Converts a WideString to UTF-8 so that gtest compares and prints plain std::string values.
std::string U8(const WideString &s)
{
    return s.ToUtf8();
}

// The AnsiString overload hands back the bytes unchanged, so one U8 call serves both string types
// the tests read, such as titles and button numbers.
std::string U8(const AnsiString &s)
{
    return s.str();
}

// Each test gets an in-memory clipboard, and TearDown puts back the previous clipboard and clears
// the key state, so a swapped clipboard or a held Shift never carries into the next test.
class POIMenus : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        // SetClipboardBackend returns the backend it replaces, and that one is kept so TearDown
        // can restore it.
        previousClipboard = SetClipboardBackend(&clipboard);
    }
    void TearDown() override
    {
        // Restored before the base fixture tears down, in the reverse of SetUp's order.
        SetClipboardBackend(previousClipboard);
        // An empty function removes the HoldShift override, so later tests read no key as held.
        SetKeyStateBackend({});
        POITab::TearDown();
    }
    // Selects grid rows t..b of the numbers column and then calls the frame's selection-changed
    // handler directly. Grid row r holds button index r - 1: SelectNumbers(10, 12) covers indexes
    // 9..11.
    void SelectNumbers(int t, int b)
    {
        Numbers()->ChangeSelection(1, t, 1, b);
        frame->CalyraManagerGridNumbersSelectionChanged(Numbers());
    }
    // Selects tracks cells only (no button numbers).
    void SelectTracks(int l, int t, int r, int b)
    {
        // The numbers selection is cleared first so that commands see a tracks-only selection.
        // Columns are routes, and row r is slot r - 1.
        Numbers()->SelectNone();
        Tracks()->ChangeSelection(l, t, r, b);
        frame->RefreshValueEditor();
    }
    // A key stroke on a grid, its handling left waiting.
    void Key(TCalyraManagerGrid *g, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { userinput::Key(g, k, m); }
    // Installs a key-state query that reports only Shift or left Shift as down, and only when held
    // is true. With false, every key reads as up.
    void HoldShift(bool held)
    {
        SetKeyStateBackend([held](int vk) { return held && (vk == VKS_SHIFT || vk == VKS_LSHIFT); });
    }
    // Route r has POIs "/m/r<r>_<slot>.mp3" in the given slots.
    void Fill(int route, std::initializer_list<int> which)
    {
        // Each listed slot gets a POI whose audio path names its route and slot, so a moved POI
        // can be traced back to where it came from.
        for (int s : which)
            AddPOI(route, s, "/m/r" + std::to_string(route) + "_" + std::to_string(s) + ".mp3");
    }
    // An empty slot gives "-", which keeps it apart from a POI whose audio name is empty (that
    // gives "").
    std::string File(int route, int slot)
    {
        TCalyraProjectPOI *p = sync.GetPOI(route, slot);
        return p ? U8(p->GetAudio()->GetFileName()) : std::string("-");
    }

    // Tests read and set this clipboard's Text directly instead of going through the platform
    // clipboard.
    TMemoryClipboard clipboard;
    IClipboardBackend *previousClipboard = nullptr;
};

} // namespace

// ---- enabling and shortcuts ----

TEST_F(POIMenus, NumbersMenuEnablingIsSetAtEachOpening)
{
    AddRoutes(1);
    bool popped = false;
    // The popup hook records that the menu opened and returns no item, so nothing is run and only
    // the enabling set during Popup is checked.
    SetPopupMenuBackend([&](TPopupMenu *, int, int) -> TMenuItem * {
        popped = true;
        return nullptr;
    });
    // With no selection, Select all and Paste are on, while Insert and Delete are off.
    frame->TntPopupMenuNumbers->Popup(0, 0);
    EXPECT_TRUE(popped);
    EXPECT_TRUE(frame->PopupNumbersSelectAll->GetEnabled());
    EXPECT_FALSE(frame->PopupNumbersInsert->GetEnabled());
    EXPECT_FALSE(frame->PopupNumbersDelete->GetEnabled());
    EXPECT_TRUE(frame->PopupNumbersPaste->GetEnabled());
    EXPECT_TRUE(frame->PopupNumbersAutoSet->GetEnabled());
    // A number at index 2 puts something numbered inside the selection that follows.
    sync.SetButtonNumber(2, "3");
    // Rows 1..2048 cover every button, which is why Select all turns off.
    SelectNumbers(1, 2048);
    frame->TntPopupMenuNumbers->Popup(0, 0);
    EXPECT_FALSE(frame->PopupNumbersSelectAll->GetEnabled());
    EXPECT_TRUE(frame->PopupNumbersInsert->GetEnabled());
    EXPECT_TRUE(frame->PopupNumbersRemove->GetEnabled());
    EXPECT_TRUE(frame->PopupNumbersDelete->GetEnabled());
    EXPECT_TRUE(frame->PopupNumbersCut->GetEnabled());
    // Captions come from the pack at each opening.
    shell.engine.Texts[u"FrameEditPOIs::TntPopupMenuNumbers::PopupNumbersAutoSet"] = u"Fill";
    frame->TntPopupMenuNumbers->Popup(0, 0);
    EXPECT_EQ(U8(frame->PopupNumbersAutoSet->GetCaption()), "Fill");
    // Restores the default popup behaviour for later tests.
    SetPopupMenuBackend({});
}

TEST_F(POIMenus, ItemsSeparatorsAndShortcuts)
{
    // Menu layout: N3 and Reset are hidden and N7 is drawn as a separator line.
    EXPECT_FALSE(frame->N3->GetVisible());
    EXPECT_FALSE(frame->PopupTracksReset->GetVisible());
    EXPECT_TRUE(frame->N7->IsLine());
    // Shift+Del removes (closing the gap), Ctrl+C copies, and Insert inserts.
    EXPECT_EQ(frame->PopupTracksRemove->GetShortCut(), ShortCut(VK_DELETE, TShiftState(ssShift)));
    EXPECT_EQ(frame->PopupNumbersCopy->GetShortCut(), ShortCut('C', TShiftState(ssCtrl)));
    EXPECT_EQ(frame->PopupTracksInsert->GetShortCut(), ShortCut(VK_INSERT, TShiftState()));
}

TEST_F(POIMenus, AShortcutActsOnTheSelectionAsItIsNow)
{
    AddRoutes(1);
    Fill(0, {0});
    // The click's refresh is still waiting for the selection to settle.
    Click(Tracks(), 0, 1);
    // The frame's refresh is still queued, so the shortcut must read the grid's current selection
    // rather than the frame's last refreshed one.
    ASSERT_TRUE(frame->RefreshPending());
    Key(Tracks(), Qt::Key_C, Qt::ControlModifier);
    // A single copied cell gives just its path, with no line break.
    EXPECT_EQ(U8(clipboard.Text), "/m/r0_0.mp3");
    // Numbers: Ctrl+C copies the number just selected, without opening the menu.
    sync.SetButtonNumber(4, "12");
    // Clearing the tracks selection leaves the numbers grid as the only source. Row 5 is index 4,
    // which holds "12".
    Tracks()->SelectNone();
    frame->RefreshValueEditor();
    Numbers()->ChangeSelection(1, 5, 1, 5);
    frame->CalyraManagerGridNumbersSelectionChanged(Numbers());
    Key(Numbers(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(U8(clipboard.Text), "12");
}

TEST_F(POIMenus, NoShortcutWhileANumberIsEdited)
{
    AddRoutes(1);
    sync.SetButtonNumber(0, "5");
    SelectNumbers(1, 1);
    // The key code goes to the frame's own KeyDown handler, which opens the in-place editor.
    uint16_t f2 = 0x71;  // F2
    frame->CalyraManagerGridNumbersKeyDown(Numbers(), f2, TShiftState());
    ASSERT_TRUE(Numbers()->GetEditorMode());
    // The cell editor is a QLineEdit child of the grid widget, and the Delete key is sent to it
    // rather than to the grid.
    QLineEdit *editor = Numbers()->Widget()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &del);
    // Even offered to the menu, the key finds no enabled item.
    EXPECT_FALSE(frame->TntPopupMenuNumbers->IsShortCut(ShortCut(VK_DELETE, TShiftState())));
    // No confirmation box appeared, so no Delete command ran.
    EXPECT_TRUE(shell.boxes.empty());
    // The stored number is untouched while the editor is open.
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), "5");
}

// ---- delete, remove, cut ----

TEST_F(POIMenus, DeleteAsksThenDeletesTheBlock)
{
    AddRoutes(2);
    Fill(0, {2, 3, 4, 5, 6});
    Fill(1, {5});
    // Rows 3..5 of route 0 are slots 2..4. Route 1's POI at slot 5 lies outside the block.
    SelectTracks(0, 3, 0, 5);
    // The first answer is No: the question is shown and all six POIs remain.
    shell.answers = {IDNO};
    Key(Tracks(), Qt::Key_Delete);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(U8(shell.boxes[0].Text), "DeleteSelectionConfirmation");
    EXPECT_EQ(shell.boxes[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER);
    EXPECT_EQ(project->GetPOICount(), 6);
    shell.answers = {IDYES};
    // Clearing the progress log makes the indexes below count from this second Delete only.
    shell.progress.clear();
    Key(Tracks(), Qt::Key_Delete);
    EXPECT_EQ(File(0, 2), "-");
    EXPECT_EQ(File(0, 4), "-");
    EXPECT_EQ(File(0, 5), "/m/r0_5.mp3");
    EXPECT_EQ(File(1, 5), "/m/r1_5.mp3");
    // The second progress event carries the caption of the batch's box, and the last event is that
    // box being destroyed.
    EXPECT_EQ(U8(shell.progress[1].text), "DeletingFiles");
    EXPECT_EQ(shell.progress.back().kind, ProgressEvent::Destroyed);
    // The synchronizer's completion callback is cleared once the batch ends.
    EXPECT_FALSE(sync.OnActionComplete);
}

// Both grids ask the question the routes tab asks; with the English pack it
// speaks of what is selected, not of routes.
TEST_F(POIMenus, TheDeleteQuestionFitsPOIsAndNumbers)
{
    // A real English engine is loaded from the source tree's language packs so the actual question
    // texts can be checked.
    TTranslationEngine english(u"CalyraManager", WideString::FromUtf8(std::string(CALYRA_SOURCE_DIR) + "/resources/Language Packs"),
                               u"0x0809");
    // The global engine is swapped only for the input steps and restored before any ASSERT. An
    // early return would otherwise leave it pointing at the destroyed local engine.
    TranslationEngine = &english;
    AddRoutes(1);
    Fill(0, {0});
    sync.SetButtonNumber(1, "12");
    // Two No answers, one for each grid's question, so nothing is deleted.
    shell.answers = {IDNO, IDNO};
    UserClick(Tracks(), 0, 1);
    UserKey(Tracks(), Qt::Key_Delete);
    UserClick(Numbers(), 1, 2);
    UserKey(Numbers(), Qt::Key_Delete);
    TranslationEngine = &shell.engine;
    ASSERT_EQ(shell.boxes.size(), 2u);
    for (const MessageBoxCall &box : shell.boxes) {
        EXPECT_EQ(box.CaptionKey, WideString(u"POIs"));
        EXPECT_EQ(box.Flags, MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER);
        const std::string text = U8(box.Text);
        EXPECT_FALSE(text.empty());
        // indexOf returns -1 when "route" appears nowhere in the text, in any letter case. The
        // text is streamed on failure.
        EXPECT_EQ(QString::fromStdString(text).indexOf("route", 0, Qt::CaseInsensitive), -1) << text;
    }
    // Both No answers kept the POI and the number.
    EXPECT_NE(sync.GetPOI(0, 0), nullptr);
    EXPECT_EQ(U8(sync.GetButtonNumber(1)), "12");
}

// One way of pressing Delete on the tracks grid, and whether the slots below should move up.
struct GapCase {
    const char *name;
    bool shift;      // Shift held at the key
    bool removeKey;  // Shift+Del (Remove) instead of Del
};

// Runs the gap test once per GapCase, with the fixture's helpers available.
class POIGap : public POIMenus, public ::testing::WithParamInterface<GapCase> {};

TEST_P(POIGap, RemoveAndShiftDeleteCloseTheGap)
{
    AddRoutes(2);
    Fill(0, {2, 3, 4, 5, 6});
    Fill(1, {5});
    // Numbers at indexes 2 and 7 check that a tracks-only removal leaves the numbers column alone.
    sync.SetButtonNumber(2, "1");
    sync.SetButtonNumber(7, "8");
    SelectTracks(0, 3, 0, 5);  // slots 2..4 of route 0
    shell.answers = {IDYES};
    // With shift false the installed query reports nothing held, which still replaces whatever the
    // previous test installed.
    HoldShift(GetParam().shift);
    if (GetParam().removeKey)
        Key(Tracks(), Qt::Key_Delete, Qt::ShiftModifier);
    else
        Key(Tracks(), Qt::Key_Delete);
    // Plain Delete leaves empty slots. Shift+Delete or Remove closes the gap: with slots 2..4
    // removed, slot 5 moves to 2, slot 6 to 3, and slot 5 ends up empty.
    const bool closes = GetParam().shift || GetParam().removeKey;
    EXPECT_EQ(File(0, 2), closes ? "/m/r0_5.mp3" : "-");
    EXPECT_EQ(File(0, 3), closes ? "/m/r0_6.mp3" : "-");
    EXPECT_EQ(File(0, 5), closes ? "-" : "/m/r0_5.mp3");
    // Route 1 lies outside the selected column and keeps its POI in place.
    EXPECT_EQ(File(1, 5), "/m/r1_5.mp3");
    EXPECT_EQ(U8(sync.GetButtonNumber(7)), "8");  // numbers were not selected
    if (closes) {
        // After the gap closes, the old block is not left selected: the selection rectangle no
        // longer fits the grid.
        EXPECT_FALSE(Tracks()->DoesRectFitGrid(Tracks()->GetSelection()));
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, POIGap,
                         ::testing::Values(GapCase{"Delete", false, false}, GapCase{"DeleteWithShift", true, false},
                                           GapCase{"Remove", false, true}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(POIMenus, NumbersRemoveMovesTheNumbersBelowUp)
{
    AddRoutes(1);
    // Indexes 0..5 hold "1".."6", and the last index 2047 holds "99".
    for (int i = 0; i < 6; ++i)
        sync.SetButtonNumber(i, AnsiString(std::to_string(i + 1)));
    sync.SetButtonNumber(2047, "99");
    // Grid rows 2..3 are indexes 1..2, which hold "2" and "3".
    SelectNumbers(2, 3);  // rows 1 and 2
    shell.answers = {IDYES};
    frame->PopupNumbersRemove->Click();
    // Everything below moves up by the two removed rows: "4" reaches index 1, "6" reaches index 3,
    // "99" moves from 2047 to 2045, and the freed last index is empty.
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), "1");
    EXPECT_EQ(U8(sync.GetButtonNumber(1)), "4");
    EXPECT_EQ(U8(sync.GetButtonNumber(3)), "6");
    EXPECT_EQ(U8(sync.GetButtonNumber(2045)), "99");
    EXPECT_EQ(U8(sync.GetButtonNumber(2047)), "");
}

TEST_F(POIMenus, CutDeletesOnlyWhatReachedTheClipboard)
{
    AddRoutes(1);
    Fill(0, {0, 1});
    SelectTracks(0, 1, 0, 2);
    // A locked clipboard refuses the text, so Cut must delete nothing and both POIs remain.
    TLockedClipboard locked;
    SetClipboardBackend(&locked);
    frame->PopupTracksCut->Click();
    EXPECT_EQ(project->GetPOICount(), 2);
    SetClipboardBackend(&clipboard);
    // With Shift held, Cut asks no question, and the test adds no answer for one.
    HoldShift(true);
    frame->PopupTracksCut->Click();
    EXPECT_TRUE(shell.boxes.empty());  // no question
    // Two rows of one column are joined by CRLF, with no break after the last line.
    EXPECT_EQ(U8(clipboard.Text), "/m/r0_0.mp3\r\n/m/r0_1.mp3");
    EXPECT_EQ(project->GetPOICount(), 0);
}

// ---- copy and paste ----

TEST_F(POIMenus, CopyPerSelectionShape)
{
    AddRoutes(2);
    Fill(0, {0, 1});
    Fill(1, {0});
    // This POI has no audio, only a picture, and the copy must fall back to the picture's path.
    TCalyraProjectPOI *pic = AddPOI(1, 1, "");
    pic->GetImage()->SetFileName(u"/m/pic.jpg");
    sync.SetButtonNumber(0, "1");
    // Numbers only: one number per line.
    SelectNumbers(1, 2);
    // The tracks selection is cleared so only the numbers are copied.
    Tracks()->SelectNone();
    frame->CopySelection();
    // Indexes 0 and 1 give "1" and an empty number, joined by CRLF, which is why the text ends
    // with a bare CRLF.
    EXPECT_EQ(U8(clipboard.Text), "1\r\n");
    // Tracks only: paths joined by TABs, a picture when there is no audio.
    Numbers()->SelectNone();
    // Routes 0..1 and slots 0..1, a 2x2 block.
    SelectTracks(0, 1, 1, 2);
    frame->CopySelection();
    EXPECT_EQ(U8(clipboard.Text), "/m/r0_0.mp3\t/m/r1_0.mp3\r\n/m/r0_1.mp3\t/m/pic.jpg");
    // Both: every line starts with its number field, numbered or not.
    Numbers()->ChangeSelection(1, 1, 1, 2);
    // The tracks selection from before is still set, so both grids contribute. The second line
    // starts with an empty number field followed by a TAB.
    frame->CopySelection();
    EXPECT_EQ(U8(clipboard.Text), "1\t/m/r0_0.mp3\t/m/r1_0.mp3\r\n\t/m/r0_1.mp3\t/m/pic.jpg");
    // Nothing usable: the clipboard keeps its text.
    Numbers()->SelectNone();
    Tracks()->SelectNone();
    // With both grids empty, CopySelection returns false and does not write to the clipboard.
    EXPECT_FALSE(frame->CopySelection());
    EXPECT_EQ(U8(clipboard.Text), "1\t/m/r0_0.mp3\t/m/r1_0.mp3\r\n\t/m/r0_1.mp3\t/m/pic.jpg");
}

TEST_F(POIMenus, ACopiedBlockPastesBackWhole)
{
    AddRoutes(4);
    // Builds a 2x2 block of POIs at routes 0..1, slots 0..1, each named r<route>_<slot>.mp3
    // through Media.
    for (int route : {0, 1})
        for (int slot : {0, 1}) {
            std::string name("r");
            name += std::to_string(route);
            name += "_";
            name += std::to_string(slot);
            name += ".mp3";
            AddPOI(route, slot, Media(name));
        }
    // Expected values are full paths inside the test directory.
    auto file = [&](const char *name) { return dir.file(name); };
    sync.SetButtonNumber(0, "7");
    // A non-numeric number is copied and pasted back as text.
    sync.SetButtonNumber(1, "0a");
    SelectTracks(0, 1, 1, 2);
    Numbers()->ChangeSelection(1, 1, 1, 2);
    // Copies the block with its numbers: two lines of a number field and two paths each.
    frame->CopySelection();
    // Into rows 11..12, routes 2..3.
    SelectTracks(2, 11, 2, 11);
    Numbers()->ChangeSelection(1, 11, 1, 11);
    frame->PasteSelection();
    EXPECT_EQ(File(2, 10), file("r0_0.mp3"));
    EXPECT_EQ(File(3, 10), file("r1_0.mp3"));
    EXPECT_EQ(File(2, 11), file("r0_1.mp3"));
    EXPECT_EQ(File(3, 11), file("r1_1.mp3"));
    EXPECT_EQ(U8(sync.GetButtonNumber(10)), "7");
    EXPECT_EQ(U8(sync.GetButtonNumber(11)), "0a");
    // The pasted POI carries the title "r0_0".
    ASSERT_NE(sync.GetPOI(2, 10), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(2, 10)->GetTitle()), "r0_0");
    const TGridRect t = Tracks()->GetSelection();
    // After the paste, both grids select the block that was filled: columns 2..3 and rows 11..12,
    // with numbers rows 11..12.
    EXPECT_EQ((std::vector<int>{t.Left, t.Top, t.Right, t.Bottom}), (std::vector<int>{2, 11, 3, 12}));
    const TGridRect n = Numbers()->GetSelection();
    EXPECT_EQ((std::vector<int>{n.Left, n.Top, n.Right, n.Bottom}), (std::vector<int>{1, 11, 1, 12}));
}

TEST_F(POIMenus, PastedFields)
{
    AddRoutes(1);
    const std::string talk = Media("a.mp3"), cover = Media("cover.png"), clip = Media("clip.avi");
    // The POI in slot 0 has the talk audio, against which the later pastes are checked.
    TCalyraProjectPOI *titled = AddPOI(0, 0, talk);
    // A word on a POI is its title; on an empty cell nothing.
    clipboard.SetText(u"Chapel");
    // Row 1 is slot 0, which holds the POI, so the word becomes its title.
    SelectTracks(0, 1, 0, 1);
    frame->PasteSelection();
    EXPECT_EQ(U8(titled->GetTitle()), "Chapel");
    // Row 2 is the empty slot 1, and pasting a word there creates no POI.
    SelectTracks(0, 2, 0, 2);
    frame->PasteSelection();
    EXPECT_EQ(sync.GetPOI(0, 1), nullptr);
    // A picture path sets only the picture; audio only for a path of no other kind.
    clipboard.SetText(WideString::FromUtf8(cover));
    // The picture path replaces only the image, and the audio stays talk.
    SelectTracks(0, 1, 0, 1);
    frame->PasteSelection();
    EXPECT_EQ(U8(titled->GetImage()->GetFileName()), cover);
    EXPECT_EQ(U8(titled->GetAudio()->GetFileName()), talk);
    // A video path on an empty slot creates a POI with the video and no audio. Its title is the
    // file name without the extension, "clip".
    clipboard.SetText(WideString::FromUtf8(clip));
    SelectTracks(0, 3, 0, 3);
    frame->PasteSelection();
    ASSERT_NE(sync.GetPOI(0, 2), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 2)->GetVideo()->GetFileName()), clip);
    EXPECT_FALSE(sync.GetPOI(0, 2)->HasAudio());
    EXPECT_EQ(U8(sync.GetPOI(0, 2)->GetTitle()), "clip");
    // None of the pastes so far raised a message box.
    EXPECT_TRUE(shell.boxes.empty());
    // The document's path forms are paths too: one that names no file here
    // is named as such and makes no POI.
    clipboard.SetText(u"C:\\Tour\\Intro.mp3");
    SelectTracks(0, 4, 0, 4);
    frame->PasteSelection();
    EXPECT_EQ(sync.GetPOI(0, 3), nullptr);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(U8(shell.boxes[0].Text), "MediaFilesNotFound\r\n\r\n'C:/Tour/Intro.mp3'");
    // A sound whose name is of no media kind is no point's audio: it is
    // named with the files that the points cannot take.
    const std::string unnamed = dir.write("talk.dat", mediabytes::Mp3());
    clipboard.SetText(WideString::FromUtf8(unnamed));
    // Clears the earlier box so the next assertion counts only this paste.
    shell.boxes.clear();
    SelectTracks(0, 5, 0, 5);
    frame->PasteSelection();
    EXPECT_EQ(sync.GetPOI(0, 4), nullptr);
    ASSERT_EQ(shell.boxes.size(), 1u);
    // The file is listed under the not-placed message rather than the not-found one.
    EXPECT_EQ(U8(shell.boxes[0].Text), "FilesNotPlaced\r\n\r\n'" + unnamed + "'");
}

// A pasted picture is attached as a dropped one is: one the player's
// screen (96 x 128) cannot show whole gets the drop's warning, a small one
// none.
TEST_F(POIMenus, APastedPictureTooLargeForThePlayerIsAttachedWithTheDropsWarning)
{
    AddRoutes(1);
    TCalyraProjectPOI *first = AddPOI(0, 0, Media("a.mp3"));
    TCalyraProjectPOI *second = AddPOI(0, 1, Media("b.mp3"));
    // At 200 pixels wide this picture is wider than the player's 96-pixel screen. The second
    // picture is exactly 96 x 128, so it fits.
    const std::string wide = dir.write("wide.png", mediabytes::Png(200, 100));
    const std::string small = dir.write("small.png", mediabytes::Png(96, 128));
    // Two lines split by LF fill slots 0 and 1 downward from the selected row 1.
    clipboard.SetText(WideString::FromUtf8(wide + "\n" + small));
    SelectTracks(0, 1, 0, 1);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(U8(first->GetImage()->GetFileName()), wide);
    EXPECT_EQ(U8(second->GetImage()->GetFileName()), small);
    // Only the wide picture triggers a warning, and both pictures are still attached.
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(U8(shell.boxes[0].Text), "FrameSettingsLogoWrongFormat");
    EXPECT_EQ(U8(shell.boxes[0].CaptionKey), "POIs");
    EXPECT_EQ(shell.boxes[0].Flags, 48);
}

TEST_F(POIMenus, PastingNumberedLinesAfterARowNumberClick)
{
    AddRoutes(2);
    const std::string one = Media("one.mp3"), two = Media("two.mp3");
    // Each line is a number field, a TAB and one path. The second number is "2x".
    clipboard.SetText(WideString::FromUtf8("1\t" + one + "\r\n2x\t" + two));
    Numbers()->ChangeSelection(1, 1, 1, 1);
    // The tracks selection spans both routes of row 1, but each line has only one path.
    Tracks()->ChangeSelection(0, 1, 1, 1);
    frame->PasteSelection();
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), "1");
    EXPECT_EQ(U8(sync.GetButtonNumber(1)), "");  // "2x" does not pack
    EXPECT_EQ(File(0, 0), one);
    EXPECT_EQ(File(0, 1), two);
    ASSERT_NE(sync.GetPOI(0, 1), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 1)->GetTitle()), "two");
    // Route 1 gets nothing because no line has a second path field.
    EXPECT_EQ(sync.GetPOI(1, 0), nullptr);
}

// A pair of line-break forms used to build the pasted text.
struct LineEndCase {
    const char *name;
    const char16_t *between;  // the break between the lines
    const char16_t *last;     // after the last line
};

class POIPasteEnd : public POIMenus, public ::testing::WithParamInterface<LineEndCase> {};

// Editors and spreadsheets end the text they copy with a line break: it
// ends the last line and starts no row of its own, so the POI below the
// pasted block keeps its title.
TEST_P(POIPasteEnd, AFinalLineBreakAddsNoRow)
{
    AddRoutes(1);
    Fill(0, {0, 1, 2});
    // Slot 2 lies just below the two pasted lines, and its title must survive.
    sync.GetPOI(0, 2)->SetTitle(u"Crypt");
    clipboard.SetText(WideString(std::u16string(u"Chapel") + GetParam().between + u"Hall" + GetParam().last));
    // Row 1 is slot 0, so "Chapel" goes to slot 0 and "Hall" to slot 1.
    UserClick(Tracks(), 0, 1);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(U8(sync.GetPOI(0, 0)->GetTitle()), "Chapel");
    EXPECT_EQ(U8(sync.GetPOI(0, 1)->GetTitle()), "Hall");
    EXPECT_EQ(U8(sync.GetPOI(0, 2)->GetTitle()), "Crypt");
    const TGridRect t = Tracks()->GetSelection();
    // The selection covers only the two pasted rows, 1..2.
    EXPECT_EQ((std::vector<int>{t.Left, t.Top, t.Right, t.Bottom}), (std::vector<int>{0, 1, 0, 2}));
}

// The cases are CRLF breaks, LF breaks, and no break after the last line.
INSTANTIATE_TEST_SUITE_P(Texts, POIPasteEnd,
                         ::testing::Values(LineEndCase{"CrLf", u"\r\n", u"\r\n"}, LineEndCase{"Lf", u"\n", u"\n"},
                                           LineEndCase{"NoFinalBreak", u"\r\n", u""}),
                         [](const auto &i) { return std::string(i.param.name); });

// A POI without audio or video (a project file can hold one) shows its
// title and the icon of what it has.
TEST_F(POIMenus, APOIWithoutAudioOrVideoShowsItsTitleAndIcons)
{
    AddRoutes(1);
    // One POI has only a picture and the other only a subtitle, both with titles.
    TCalyraProjectPOI *cover = AddPOI(0, 0, "");
    cover->GetImage()->SetFileName(u"/m/Cover.jpg");
    cover->SetTitle(u"Cover");
    TCalyraProjectPOI *guide = AddPOI(0, 1, "");
    guide->GetSubtitle()->SetFileName(u"/m/Guide.srt");
    guide->SetTitle(u"Guide");
    ASSERT_EQ(project->GetPOICount(), 2);
    // Away from the cells, so that they are painted unselected.
    UserClick(Tracks(), 0, 6);

    // Grabs the grid as it is painted, to look for ink inside parts of each cell.
    const QImage shot = Tracks()->Widget()->grab().toImage();
    // Pixels of a part of a cell that differ from the cell's own tint.
    auto inked = [&](int row, int left, int top, int right, int bottom) {
        // Coordinates passed to inked are offsets from the cell's top-left corner.
        const TRect cell = Tracks()->CellRect(0, row);
        TColor tint = clWhite;
        // Asks the frame for the cell's colour the way painting does, starting from white.
        frame->CalyraManagerGridTracksGetCellColor(Tracks(), 0, row, WideString(), tint);
        // TColor keeps red in the low byte and blue in the third, so the bytes are reordered to
        // match qRgb's red, green, blue arguments.
        const QRgb back = qRgb(uint32_t(tint) & 0xFF, (uint32_t(tint) >> 8) & 0xFF, (uint32_t(tint) >> 16) & 0xFF);
        int n = 0;
        // Counts pixels in the half-open rectangle [left, right) x [top, bottom) whose colour,
        // with alpha masked off, differs from the tint.
        for (int y = cell.Top + top; y < cell.Top + bottom; ++y)
            for (int x = cell.Left + left; x < cell.Left + right; ++x)
                n += (shot.pixel(x, y) & 0xFFFFFF) != (back & 0xFFFFFF);
        return n;
    };
    // The first text line lies within the top half of the row.
    const int half = Tracks()->GetDefaultRowHeight() / 2;
    for (int row : {1, 2}) {
        // The title on the first line, between the icon strip and the right-hand icons.
        EXPECT_GT(inked(row, 27, 3, 190, half - 2), 20) << "title of row " << row;
        WideString text;
        bool missing = false, minimize = false, crossout = false;
        // The text callback gets a width of 220 and must return the title even when the POI has no
        // audio or video.
        frame->CalyraManagerGridTracksGetCellText(Tracks(), 0, row, 220, text, missing, minimize, crossout);
        EXPECT_EQ(U8(text), row == 1 ? "Cover" : "Guide");
    }
    // The picture's icon at the bottom right, the subtitle's at the top
    // right; the two overlap in the middle of a cell, so each is looked for
    // where it lies alone.
    const int bottom = Tracks()->CellRect(0, 1).Height();
    // The right-hand icon strip spans x = 199..218. The bottom part holds the picture icon and the
    // top part the subtitle icon.
    EXPECT_GT(inked(1, 199, bottom - 8, 218, bottom - 2), 10) << "picture icon";
    EXPECT_EQ(inked(1, 199, 2, 218, 9), 0) << "no subtitle icon";
    EXPECT_GT(inked(2, 199, 2, 218, 9), 10) << "subtitle icon";
    EXPECT_EQ(inked(2, 199, bottom - 8, 218, bottom - 2), 0) << "no picture icon";
    // Neither has an audio or a video icon.
    EXPECT_EQ(inked(1, 2, 2, 24, bottom - 2), 0);
    EXPECT_EQ(inked(2, 2, 2, 24, bottom - 2), 0);
}

TEST_F(POIMenus, APasteCutByTheLimitDropsItsLastLine)
{
    AddRoutes(1);
    Fill(0, {0, 1});
    // Slot 1's title shows whether the cut second line was dropped or pasted.
    sync.GetPOI(0, 1)->SetTitle(u"Crypt");
    // The first line (a title) ends just before the limit; the second is cut
    // in the middle, and would be a title of its own.
    std::u16string first(0x100000 - 2 - 4, u'a');
    // With its CRLF, the first line is 0x100000 - 4 characters, so the second line starts four
    // characters before 0x100000.
    first += u"\r\n";
    std::u16string text = first + u"Hall of mirrors";
    clipboard.SetText(WideString(text));
    shell.progress.clear();
    SelectTracks(0, 1, 0, 1);
    frame->PasteSelection();
    // The first POI's title is the whole first line without the break.
    EXPECT_EQ(sync.GetPOI(0, 0)->GetTitle().Length(), 0x100000 - 2 - 4);
    // The cut fragment is not used, so slot 1 keeps "Crypt".
    EXPECT_EQ(U8(sync.GetPOI(0, 1)->GetTitle()), "Crypt");
    // The paste ran under a progress box with the pasting caption.
    EXPECT_EQ(U8(shell.progress[1].text), "PastingFiles");
}

TEST_F(POIMenus, PasteWithoutTextOrSelectionDoesNothing)
{
    AddRoutes(1);
    SelectTracks(0, 1, 0, 1);
    frame->PasteSelection();  // the clipboard holds nothing
    TLockedClipboard locked;
    // A locked clipboard yields no text, so the second paste also does nothing.
    SetClipboardBackend(&locked);
    frame->PasteSelection();
    SetClipboardBackend(&clipboard);
    clipboard.SetText(u"/m/a.mp3");
    // With text present but nothing selected, the third paste has nowhere to go.
    Tracks()->SelectNone();
    Numbers()->SelectNone();
    frame->PasteSelection();
    // None of the three attempts created a POI or opened a progress box.
    EXPECT_EQ(project->GetPOICount(), 0);
    EXPECT_TRUE(shell.progress.empty());
}

// ---- insert ----

TEST_F(POIMenus, TracksInsertMovesTheSelectedRoutesDown)
{
    AddRoutes(2);
    Fill(0, {1, 2, 3});
    Fill(1, {1});
    // Rows 2..3 are slots 1..2, so the inserted height is 2.
    SelectTracks(0, 2, 0, 3);  // slots 1..2 of route 0
    frame->PopupTracksInsert->Click();
    EXPECT_EQ(File(0, 1), "-");
    EXPECT_EQ(File(0, 2), "-");
    // Each POI from slot 1 down moves two slots: 1 to 3 and 3 to 5. Route 1 is outside the
    // selection and stays.
    EXPECT_EQ(File(0, 3), "/m/r0_1.mp3");
    EXPECT_EQ(File(0, 5), "/m/r0_3.mp3");
    EXPECT_EQ(File(1, 1), "/m/r1_1.mp3");
}

// The slot of a second POI in route 0, and whether inserting two rows must be refused.
struct InsertCase {
    const char *name;
    int occupied;  // a slot of route 0 holding a POI
    bool refused;
};

class POIInsertLimit : public POIMenus, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(POIInsertLimit, APOIAtTheEndRefusesTheInsert)
{
    AddRoutes(1);
    Fill(0, {0, GetParam().occupied});
    // A two-row insert at slot 0 moves every POI down two slots. 2045 lands on 2047, the last
    // slot, while 2046 or 2047 would go past it.
    SelectTracks(0, 1, 0, 2);  // h = 2
    frame->PopupTracksInsert->Click();
    EXPECT_EQ(shell.boxes.size(), GetParam().refused ? 1u : 0u);
    if (GetParam().refused) {
        EXPECT_EQ(U8(shell.boxes[0].Text), "CannotInsert");
        EXPECT_EQ(shell.boxes[0].Flags, 48);
        // When the insert is refused, nothing moves and slot 0 keeps its POI.
        EXPECT_EQ(File(0, 0), "/m/r0_0.mp3");
    } else {
        // When the insert goes ahead, slot 0's POI lands in slot 2.
        EXPECT_EQ(File(0, 2), "/m/r0_0.mp3");
    }
}

INSTANTIATE_TEST_SUITE_P(Slots, POIInsertLimit,
                         ::testing::Values(InsertCase{"Free", 2045, false}, InsertCase{"SecondLast", 2046, true},
                                           InsertCase{"Last", 2047, true}),
                         [](const auto &i) { return std::string(i.param.name); });

// The numbers of the last rows would be pushed out: nothing moves.
TEST_F(POIMenus, NumbersInsertKeepsTheLastNumbers)
{
    AddRoutes(1);
    sync.SetButtonNumber(0, "1");
    // Indexes 2046 and 2047 hold numbers, so a two-row insert would push them past the last index.
    sync.SetButtonNumber(2045, "2046");
    sync.SetButtonNumber(2046, "2047");
    sync.SetButtonNumber(2047, "2048");
    SelectNumbers(1, 2);
    Tracks()->SelectNone();
    frame->PopupNumbersInsert->Click();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(U8(shell.boxes[0].Text), "CannotInsertNumbers");
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), "1");
    // Index 2 stays empty, which shows nothing was shifted down.
    EXPECT_EQ(U8(sync.GetButtonNumber(2)), "");
    EXPECT_EQ(U8(sync.GetButtonNumber(2046)), "2047");
    EXPECT_EQ(U8(sync.GetButtonNumber(2047)), "2048");
}

TEST_F(POIMenus, NumbersInsertWithTracksSelectedMovesBothOrNothing)
{
    AddRoutes(2);
    Fill(0, {0});
    // A POI in the last slot of route 1 blocks the tracks insert, so the numbers must not move
    // either.
    Fill(1, {2047});
    sync.SetButtonNumber(0, "1");
    SelectTracks(0, 1, 0, 1);
    SelectNumbers(1, 1);
    frame->PopupNumbersInsert->Click();
    ASSERT_EQ(shell.boxes.size(), 1u);
    // The refusal uses the tracks message rather than the numbers one.
    EXPECT_EQ(U8(shell.boxes[0].Text), "CannotInsert");
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), "1");
    EXPECT_EQ(File(0, 0), "/m/r0_0.mp3");
    // With the blocker gone, the one-row insert moves the number and the POI down together.
    sync.DeletePOI(1, 2047);
    frame->PopupNumbersInsert->Click();
    EXPECT_EQ(U8(sync.GetButtonNumber(1)), "1");
    EXPECT_EQ(File(0, 1), "/m/r0_0.mp3");
}

// ---- play and locate ----

TEST_F(POIMenus, LocateFindsThePresentFileAndReportsAMissingOne)
{
    AddRoutes(1);
    // A second file in the folder means the list has more than the target to choose from.
    const std::string b = dir.write("b.mp3", "x");
    dir.write("a.mp3", "x");
    AddPOI(0, 0, b);
    AddPOI(0, 1, "/no/such/file.mp3");
    // The explorer view is activated before Locate drives it.
    frame->ActivateExplorer();
    SelectTracks(0, 1, 0, 1);
    ASSERT_TRUE(frame->PopupTracksAudioLocate->GetEnabled());
    frame->PopupTracksAudioLocate->Click();
    // Locate points the folder box at the file's directory.
    EXPECT_EQ(U8(frame->VirtualExplorerCombobox->GetPath()), dir.path());
    TShellFileList *list = frame->VirtualExplorerEasyListview;
    // The list selects the file after later event processing, so events are pumped until exactly
    // one path is selected.
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        TTntStringList s;
        list->GetSelectedPaths(&s);
        return s.Count() == 1;
    }));
    TTntStringList selected;
    list->GetSelectedPaths(&selected);
    EXPECT_EQ(U8(selected.Get(0)), b);
    // Slot 1's audio does not exist, and Locate reports it with a box.
    SelectTracks(0, 2, 0, 2);
    frame->PopupTracksAudioLocate->Click();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(U8(shell.boxes[0].Text), "FileNotFound");
    EXPECT_EQ(shell.boxes[0].Flags, 16);
}

TEST_F(POIMenus, SubtitleLocateFollowsTheOneSelectedSubtitle)
{
    AddRoutes(1);
    const std::string srt = dir.write("t.srt", "1");
    TCalyraProjectPOI *p = AddPOI(0, 0, "/m/a.mp3");
    // The subtitle is in the test directory while the audio path is elsewhere, so the folder shown
    // proves the subtitle was used.
    p->GetSubtitle()->SetFileName(WideString::FromUtf8(srt));
    SelectTracks(0, 1, 0, 1);
    ASSERT_TRUE(frame->PopupTracksSubtitleLocate->GetEnabled());
    frame->PopupTracksSubtitleLocate->Click();
    EXPECT_EQ(U8(frame->VirtualExplorerCombobox->GetPath()), dir.path());
}

TEST_F(POIMenus, PlayGivesThePlayerTheAudioFile)
{
    AddRoutes(1);
    AddPOI(0, 0, "/m/a.mp3");
    SelectTracks(0, 1, 0, 1);
    // Play hands the selected POI's audio path to the frame's media player.
    frame->PopupTracksAudioPlay->Click();
    EXPECT_EQ(U8(frame->CalyraMediaPlayer->GetFileName()), "/m/a.mp3");
}

// ---- numbering ----

TEST_F(POIMenus, AutoFillNumbersTheRows)
{
    AddRoutes(1);
    // Events are cleared so the count below covers only this command.
    events.clear();
    // Rows 10..12 are indexes 9..11, and each is given its own row number as text.
    SelectNumbers(10, 12);
    frame->PopupNumbersAutoSet->Click();
    EXPECT_EQ(U8(sync.GetButtonNumber(9)), "10");
    EXPECT_EQ(U8(sync.GetButtonNumber(11)), "12");
    // Index 12 lies outside the selection and stays empty.
    EXPECT_EQ(U8(sync.GetButtonNumber(12)), "");
    // The whole fill sends one state event, not one per row.
    EXPECT_EQ(Count("state"), 1);
}

// A file name for route 1's POI and the number expected at index 0 afterwards.
struct ExtractCase {
    const char *file;
    const char *number;
};

class POIExtract : public POIMenus, public ::testing::WithParamInterface<ExtractCase> {};

TEST_P(POIExtract, TheFirstDigitRunOfTheFirstFile)
{
    AddRoutes(2);
    // The existing "5" shows which file names leave the number as it was.
    sync.SetButtonNumber(0, "5");
    // Route 0 has no POI on the row; route 1's file gives the number ("-":
    // a POI without a file).
    const std::string file = GetParam().file;
    // An empty name adds no POI, and "-" adds a POI with no audio file.
    if (!file.empty())
        AddPOI(1, 0, file == "-" ? "" : file);
    // A right click on the row's number and the menu's Extract item.
    SetPopupMenuBackend([this](TPopupMenu *Menu, int, int) -> TMenuItem * {
        // Picks the Extract item only when the numbers menu opens with it enabled. Otherwise no
        // item runs and the number stays.
        return Menu == frame->TntPopupMenuNumbers && frame->PopupNumbersGuessFromFilenames->GetEnabled()
                   ? frame->PopupNumbersGuessFromFilenames
                   : nullptr;
    });
    // A right click on row 1, which is index 0, opens the numbers menu through the hook above.
    UserClick(Numbers(), 1, 1, Qt::RightButton);
    SetPopupMenuBackend({});
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), GetParam().number);
    // What is stored is a number the transfer can pack.
    if (!sync.GetButtonNumber(0).IsEmpty()) {
        // A stored number must pack to a non-zero value.
        EXPECT_NE(PackButtonNumber(sync.GetButtonNumber(0)), 0u);
    }
}

// Digits that the device cannot hold as a number (nine and more without
// the leading zeros), and a row whose points' file names hold no digit,
// leave the row's number as it was; only a row without a point loses it.
INSTANTIATE_TEST_SUITE_P(Names, POIExtract,
                         ::testing::Values(ExtractCase{"/m/Track_012_v2.mp3", "12"},
                                           ExtractCase{"/m/007.mp3", "7"}, ExtractCase{"/m/00.mp3", "0"},
                                           ExtractCase{"/m/12345678.mp3", "12345678"},
                                           ExtractCase{"/m/000012345678.mp3", "12345678"},
                                           ExtractCase{"/m/123456789.mp3", "5"},
                                           ExtractCase{"/m/2147483647.mp3", "5"},
                                           ExtractCase{"/m/2147483648.mp3", "5"},
                                           ExtractCase{"/m/00099999999999.mp3", "5"},
                                           ExtractCase{"/d1/name.mp3", "5"}, ExtractCase{"/m/none.mp3", "5"},
                                           ExtractCase{"-", "5"}, ExtractCase{"", ""}));

// ---- removing media references ----

TEST_F(POIMenus, RemovingAudioDeletesWhatIsLeftWithoutMedia)
{
    AddRoutes(3);
    // The three POIs hold audio alone, audio with a picture, and a video alone.
    AddPOI(0, 0, "/m/only.mp3");
    TCalyraProjectPOI *withPicture = AddPOI(1, 0, "/m/a.mp3");
    withPicture->GetImage()->SetFileName(u"/m/a.jpg");
    TCalyraProjectPOI *video = AddPOI(2, 0, "");
    video->GetVideo()->SetFileName(u"/m/v.avi");
    // Routes 0..2 across rows 1..2 make six cells, some of them empty.
    SelectTracks(0, 1, 2, 2);
    events.clear();
    shell.progress.clear();
    shell.answers = {IDYES};
    frame->PopupTracksAudioRemove->Click();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(U8(shell.boxes[0].Text), "DeleteAudioConfirmation");
    EXPECT_EQ(shell.boxes[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER);
    // The audio-only POI is deleted, the one with a picture keeps it without audio, and the
    // video-only POI is untouched.
    EXPECT_EQ(sync.GetPOI(0, 0), nullptr);
    ASSERT_NE(sync.GetPOI(1, 0), nullptr);
    EXPECT_FALSE(sync.GetPOI(1, 0)->HasAudio());
    EXPECT_TRUE(sync.GetPOI(1, 0)->HasImage());
    EXPECT_TRUE(sync.GetPOI(2, 0)->HasVideo());
    // The batch sends one size event and one state event in total.
    EXPECT_EQ(Count("size"), 1);
    EXPECT_EQ(Count("state"), 1);
    EXPECT_EQ(U8(shell.progress[1].text), "RemovingAudio");
    // 3 columns by 2 rows, whatever the cells hold.
    bool sawTotal = false;
    // Looks for a progress update whose maximum is the six selected cells.
    for (const auto &e : shell.progress)
        sawTotal = sawTotal || (e.kind == ProgressEvent::Progress && e.max == 6);
    EXPECT_TRUE(sawTotal);
    // After the batch, the completion callback is cleared and the global progress box pointer is
    // null.
    EXPECT_FALSE(sync.OnActionComplete);
    EXPECT_EQ(ProcessBoxForm, nullptr);
}

// Each Remove reference command asks a question that says what becomes of
// the points: removing audio keeps a point that holds something else (its
// subtitle, here), without audio; removing anything else deletes a point
// that has no audio, with all it holds. Chosen from the route column's menu
// with the English texts.
TEST_F(POIMenus, EachRemoveQuestionSaysWhatBecomesOfThePoints)
{
    TTranslationEngine english(u"CalyraManager", WideString::FromUtf8(std::string(CALYRA_SOURCE_DIR) + "/resources/Language Packs"),
                               u"0x0809");
    // One POI setup, the Remove item chosen, the state expected afterwards and the English
    // question.
    struct Case {
        const char *name;
        TMenuItem *item;
        const char *audio, *image, *subtitle, *video;  // the point before
        // Whether a POI is still in slot 0 after the removal.
        bool kept;
        bool audioAfter, imageAfter, subtitleAfter, videoAfter;
        const char *question;
    } cases[] = {
        {"audio beside a subtitle", frame->PopupTracksAudioRemove, "/m/a.mp3", "", "/m/a.srt", "", true, false, false,
         true, false,
         "Do you want to remove the audio files of the selected points of interest? A point of interest that holds "
         "nothing else is deleted; one that also holds a video, a picture or a subtitle keeps it, without audio."},
        {"audio alone", frame->PopupTracksAudioRemove, "/m/a.mp3", "", "", "", false, false, false, false, false,
         "Do you want to remove the audio files of the selected points of interest? A point of interest that holds "
         "nothing else is deleted; one that also holds a video, a picture or a subtitle keeps it, without audio."},
        {"picture beside a subtitle, no audio", frame->PopupTracksImageRemove, "", "/m/a.png", "/m/a.srt", "", false,
         false, false, false, false,
         "Do you want to remove the pictures of the selected points of interest? A point of interest without audio "
         "is deleted, with all it holds."},
        {"subtitle beside audio", frame->PopupTracksSubtitleRemove, "/m/a.mp3", "", "/m/a.srt", "", true, true, false,
         false, false,
         "Do you want to remove the subtitles of the selected points of interest? A point of interest without audio "
         "is deleted, with all it holds."},
        {"video beside a picture", frame->PopupTracksVideoRemove, "", "/m/a.png", "", "/m/v.avi", false, false, false,
         false, false,
         "Do you want to remove the videos of the selected points of interest? A point of interest without audio is "
         "deleted, with all it holds."},
    };
    // Every case reuses slot 0 of the single route.
    AddRoutes(1);
    for (const Case &k : cases) {
        // Names the case in any failure message from this pass of the loop.
        SCOPED_TRACE(k.name);
        TCalyraProjectPOI *p = AddPOI(0, 0, k.audio);
        // Empty strings leave that media field without a file.
        p->GetImage()->SetFileName(WideString::FromUtf8(k.image));
        p->GetSubtitle()->SetFileName(WideString::FromUtf8(k.subtitle));
        p->GetVideo()->SetFileName(WideString::FromUtf8(k.video));
        shell.boxes.clear();
        shell.answers = {IDYES};
        TMenuItem *item = k.item;
        // The popup hook returns the case's item, so the right click runs it as if it were chosen.
        SetPopupMenuBackend([item](TPopupMenu *, int, int) { return item; });
        // A left click on row 1 first selects slot 0.
        UserClick(Tracks(), 0, 1);
        // The English engine is active only for the right click, when the question is built, and
        // is restored before any ASSERT can return early.
        TranslationEngine = &english;
        UserClick(Tracks(), 0, 1, Qt::RightButton);
        TranslationEngine = &shell.engine;
        SetPopupMenuBackend({});
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(U8(shell.boxes[0].Text), k.question);
        EXPECT_EQ(shell.boxes[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER);
        TCalyraProjectPOI *after = sync.GetPOI(0, 0);
        ASSERT_EQ(after != nullptr, k.kept);
        if (after) {
            EXPECT_EQ(after->HasAudio(), k.audioAfter);
            EXPECT_EQ(after->HasImage(), k.imageAfter);
            EXPECT_EQ(after->HasSubtitle(), k.subtitleAfter);
            EXPECT_EQ(after->HasVideo(), k.videoAfter);
            // A kept POI is deleted so that the next case's AddPOI finds slot 0 empty.
            sync.DeletePOI(0, 0);
        }
    }
}

TEST_F(POIMenus, RemovingTheImageOfAPictureOnlyPOIDeletesIt)
{
    AddRoutes(1);
    TCalyraProjectPOI *p = AddPOI(0, 0, "");
    p->GetImage()->SetFileName(u"/m/a.jpg");
    SelectTracks(0, 1, 0, 1);
    shell.answers = {IDYES};
    // The POI has only a picture, so removing the image leaves nothing and the POI is deleted.
    frame->PopupTracksImageRemove->Click();
    EXPECT_EQ(sync.GetPOI(0, 0), nullptr);
}

TEST_F(POIMenus, AnsweringNoChangesNothing)
{
    AddRoutes(1);
    AddPOI(0, 0, "/m/a.mp3");
    SelectTracks(0, 1, 0, 1);
    events.clear();
    // Both Remove audio and Delete are answered No in turn.
    for (TMenuItem *item : {frame->PopupTracksAudioRemove, frame->PopupTracksDelete}) {
        shell.answers = {IDNO};
        item->Click();
    }
    EXPECT_NE(sync.GetPOI(0, 0), nullptr);
    EXPECT_TRUE(sync.GetPOI(0, 0)->HasAudio());
    // No answer sends no events and opens no progress box.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(shell.progress.empty());
}

TEST_F(POIMenus, ResetOnlyRefreshes)
{
    AddRoutes(1);
    AddPOI(0, 0, "/m/a.mp3");
    SelectTracks(0, 1, 0, 1);
    events.clear();
    // Reset changes nothing in the project and sends no events.
    frame->PopupTracksReset->Click();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(sync.GetPOI(0, 0)->HasAudio());
}

// ---- a progress box failing midway ----

namespace {

// A progress box that throws on its failAt-th SetProgress call. The calls before it reach the real
// box, so with failAt = 2 the first update goes through and the second throws.
class ThrowingBox : public TProcessBoxForm {
public:
    ThrowingBox(TComponent *o, int failAt) : TProcessBoxForm(o), m_failAt(failAt) {}
    void SetProgress(int64_t Position, int64_t Max) override
    {
        // Pre-increment makes the count 1-based: the first call sets m_calls to 1.
        if (++m_calls == m_failAt)
            throw std::runtime_error("box failed");
        TProcessBoxForm::SetProgress(Position, Max);
    }

private:
    int m_failAt;
    int m_calls = 0;
};

// One batch command to break: how to select, which frame item to click, and a check on the project
// afterwards.
struct BatchCase {
    const char *name;
    void (*select)(POIMenus *);
    // A pointer to member, so each case names an item before any frame exists.
    TMenuItem *TFrameEditPOIs::*item;
    // Checks that the changes before the failure were kept.
    bool (*kept)(TCalyraManagerProjectSynchronizer &);
};

} // namespace

// Tracks3 selects rows 1..3, which are slots 0..2. It is public here because the non-capturing
// select functions get only a POIMenus pointer and cannot call its protected SelectTracks.
class POIBatchFailure : public POIMenus, public ::testing::WithParamInterface<BatchCase> {
public:
    void Tracks3() { SelectTracks(0, 1, 0, 3); }
};

TEST_P(POIBatchFailure, CleanUpAndKeepEarlierChanges)
{
    AddRoutes(1);
    Fill(0, {0, 1, 2, 3});
    // Numbers on indexes 0..2 sit beside the selected rows.
    for (int i = 0; i < 3; ++i)
        sync.SetButtonNumber(i, "1");
    // The paste case takes these three lines, and the other cases ignore them.
    clipboard.SetText(u"/m/x.mp3\n/m/y.mp3\n/m/z.mp3");
    GetParam().select(this);
    shell.answers = {IDYES};
    // Every progress box made from here on throws on its second progress update.
    SetProcessBoxFactory([](TComponent *o) -> TProcessBoxForm * { return new ThrowingBox(o, 2); });
    // The exception is not caught by the command and reaches the Click caller.
    EXPECT_THROW((frame->*GetParam().item)->Click(), std::runtime_error);
    // No update bracket on the synchronizer is left open after the exception.
    EXPECT_EQ(sync.GetUpdateCount(), 0);
    EXPECT_FALSE(sync.OnActionComplete);
    // The global progress box pointer is cleared even though the box threw.
    EXPECT_EQ(ProcessBoxForm, nullptr);
    EXPECT_TRUE(GetParam().kept(sync));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, POIBatchFailure,
    ::testing::Values(
        BatchCase{"Delete", [](POIMenus *t) { static_cast<POIBatchFailure *>(t)->Tracks3(); },
                  &TFrameEditPOIs::PopupTracksDelete,
                  [](TCalyraManagerProjectSynchronizer &s) { return !s.GetPOI(0, 0) && s.GetPOI(0, 2); }},
        BatchCase{"Cut", [](POIMenus *t) { static_cast<POIBatchFailure *>(t)->Tracks3(); },
                  &TFrameEditPOIs::PopupTracksCut,
                  [](TCalyraManagerProjectSynchronizer &s) { return !s.GetPOI(0, 0) && s.GetPOI(0, 2); }},
        BatchCase{"Paste", [](POIMenus *t) { static_cast<POIBatchFailure *>(t)->Tracks3(); },
                  &TFrameEditPOIs::PopupTracksPaste,
                  [](TCalyraManagerProjectSynchronizer &s) {
                      // For Paste, the check passes when slot 0 still holds its original audio
                      // r0_0.mp3.
                      return s.GetPOI(0, 0)->GetAudio()->GetFileName() == WideString(u"/m/r0_0.mp3");
                  }},
        BatchCase{"RemoveAudio", [](POIMenus *t) { static_cast<POIBatchFailure *>(t)->Tracks3(); },
                  &TFrameEditPOIs::PopupTracksAudioRemove,
                  [](TCalyraManagerProjectSynchronizer &s) { return !s.GetPOI(0, 0) && s.GetPOI(0, 2); }}),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(POIMenus, TracksMenuCaptionsAreTranslatedAtEachOpening)
{
    // The menu opens but no item is chosen, so only the captions set during Popup are checked.
    SetPopupMenuBackend([](TPopupMenu *, int, int) -> TMenuItem * { return nullptr; });
    shell.engine.Texts[u"FrameEditPOIs::TntPopupMenuTracks::PopupTracksAudioPlay"] = u"Listen";
    frame->TntPopupMenuTracks->Popup(0, 0);
    EXPECT_EQ(U8(frame->PopupTracksAudioPlay->GetCaption()), "Listen");
    // Changing the text between openings shows that the caption is fetched again at each opening.
    shell.engine.Texts[u"FrameEditPOIs::TntPopupMenuTracks::PopupTracksAudioPlay"] = u"Hear";
    frame->TntPopupMenuTracks->Popup(0, 0);
    EXPECT_EQ(U8(frame->PopupTracksAudioPlay->GetCaption()), "Hear");
    // Separators stay separators.
    EXPECT_TRUE(frame->N1->IsLine());
    SetPopupMenuBackend({});
}

namespace {

// A progress box whose Show throws, so the command fails before any progress.
class UnshowableBox : public TProcessBoxForm {
public:
    using TProcessBoxForm::TProcessBoxForm;
    void Show() override { throw std::runtime_error("no box"); }
};

} // namespace

TEST_F(POIMenus, ABoxThatCannotShowLeavesNothingOpen)
{
    AddRoutes(1);
    Fill(0, {0});
    SelectTracks(0, 1, 0, 1);
    // Every box made for the Delete throws as soon as it is shown.
    SetProcessBoxFactory([](TComponent *o) -> TProcessBoxForm * { return new UnshowableBox(o); });
    shell.answers = {IDYES};
    EXPECT_THROW(frame->PopupTracksDelete->Click(), std::runtime_error);
    // Nothing is left open after the failure: no update bracket, no completion callback and no
    // box.
    EXPECT_EQ(sync.GetUpdateCount(), 0);
    EXPECT_FALSE(sync.OnActionComplete);
    EXPECT_EQ(ProcessBoxForm, nullptr);
    // The POI is still there because the failure came before any deletion.
    EXPECT_NE(sync.GetPOI(0, 0), nullptr);
}
