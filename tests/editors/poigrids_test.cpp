// The button-number and tracks grids of the points-of-interest tab: cell
// texts, colours and icons, mouse rules, the coalesced refresh, scrolling
// side by side, the Alt drag that no cell takes, the number editor and the routes'
// column widths.
#include "poitabfixture.h"

#include "model/nativerecords.h"
#include "platform/vcl/graphics.h"
#include "platform/win/input.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QMouseEvent>

// Row 0 of the tracks grid holds the route headers, so a POI in slot s is drawn on row s + 1;
// route 0 gets one POI with a file made on disk, one whose file is never written, one with a video
// and one with only an image, and route 1 gets one left out of the transfer.
TEST_F(POITab, TracksCellTexts)
{
    AddRoutes(2);
    const std::string here = MakeFile("here.mp3", 10);
    AddPOI(0, 0, here);
    AddPOI(0, 1, dir.file("gone.mp3"));
    TCalyraProjectPOI *video = AddPOI(0, 2, here);
    video->GetVideo()->SetFileName(u"/v/clip.avi");
    TCalyraProjectPOI *none = AddPOI(0, 3, "");
    none->GetImage()->SetFileName(u"/i/pic.png");
    AddPOI(1, 0, here)->SetIncludeInTransfer(false);

    // Expected results per cell: the video's name wins over the audio's, so slot 2 shows clip.avi
    // flagged missing, a POI with no audio and no video shows nothing, an empty cell shows
    // nothing, the excluded POI is crossed out, and header row 0 shows the route label.
    struct Case {
        int col, row;
        const char *text;
        bool missing, crossout;
    } cases[] = {{0, 1, "here.mp3", false, false}, {0, 2, "gone.mp3", true, false}, {0, 3, "clip.avi", true, false},
                 {0, 4, "", false, false},         {1, 1, "here.mp3", false, true},  {1, 2, "", false, false},
                 {0, 0, "R0", false, false}};
    for (const Case &c : cases) {
        // The handler is given the text the grid itself holds, as it would be during painting, and
        // may replace it.
        WideString v = Tracks()->GetCells(c.col, c.row);
        bool missing = false, minimize = false, crossout = false;
        // 220 is the column width, the same width the routes start with in the column-width test
        // below.
        frame->CalyraManagerGridTracksGetCellText(Tracks(), c.col, c.row, 220, v, missing, minimize, crossout);
        EXPECT_EQ(v.ToUtf8(), c.text) << c.col << "," << c.row;
        EXPECT_EQ(missing, c.missing) << c.col << "," << c.row;
        EXPECT_EQ(crossout, c.crossout) << c.col << "," << c.row;
        // No cell of this grid asks for its first line to be shrunk.
        EXPECT_FALSE(minimize);
    }
}

TEST_F(POITab, SecondLineFollowsTheSelectedPropertyRow)
{
    AddRoutes(1);
    AddPOI(0, 0, "/m/a.mp3")->SetLoop(4);
    // Reads the second line of a cell, resetting minimize first so each call reports only its own
    // flag.
    auto second = [&](int row, bool &minimize) {
        WideString v;
        bool missing = false, crossout = false;
        minimize = false;
        frame->CalyraManagerGridTracksGetCellAdditionalText(Tracks(), 0, row, 220, v, missing, minimize, crossout);
        return v.ToUtf8();
    };
    bool minimize = false;
    EXPECT_EQ(second(1, minimize), "");  // no property row selected
    // Selects the cell of slot 0 so that the editor's chosen property row decides what the second
    // line shows.
    Select(0, 1, 0, 1);
    Editor()->SetSelectedIndex(prLoop);
    // The loop count of 4 set above is shown as x4.
    EXPECT_EQ(second(1, minimize), "x4");
    EXPECT_FALSE(minimize);
    // With the audio property chosen, the second line is the full stored path and is marked to be
    // shrunk, unlike the loop count.
    Editor()->SetSelectedIndex(prAudioFile);
    EXPECT_EQ(second(1, minimize), "/m/a.mp3");
    EXPECT_TRUE(minimize);
    EXPECT_EQ(second(2, minimize), "");  // no POI
}

// The numbers grid has a row-number column 0 and a button-number column 1; slot 4's number appears
// on row 5, one below, as in the tracks grid.
TEST_F(POITab, NumbersCellTexts)
{
    sync.SetButtonNumber(4, "12");
    WideString v = Numbers()->GetCells(0, 5);
    bool m = false, mi = false, x = false;
    // Column 0 shows the row number, not a stored value; 17 and 75 are the widths passed for the
    // two columns.
    frame->CalyraManagerGridNumbersGetCellText(Numbers(), 0, 5, 17, v, m, mi, x);
    EXPECT_EQ(v, WideString(u"5"));
    v = Numbers()->GetCells(1, 5);
    frame->CalyraManagerGridNumbersGetCellText(Numbers(), 1, 5, 75, v, m, mi, x);
    EXPECT_EQ(v, WideString(u"12"));
    v = Numbers()->GetCells(1, 0);
    frame->CalyraManagerGridNumbersGetCellText(Numbers(), 1, 0, 75, v, m, mi, x);
    // The header of the number column reads POI.
    EXPECT_EQ(v, WideString(u"POI"));
}

TEST_F(POITab, CellColoursByParity)
{
    // Three routes with two POIs each fill rows 1 and 2 of every column; row 3 is empty.
    AddRoutes(3);
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 2; ++s)
            AddPOI(c, s, "/m/x.mp3");
    struct Case {
        int col, row;
        uint32_t colour;  // 0x00BBGGRR
    } cases[] = {{1, 1, 0xFFF8F8}, {0, 1, 0xFFFFF1}, {1, 2, 0xFFF8FF}, {2, 2, 0xFFFFF8}, {0, 3, 0xFFFFFF}};
    for (const Case &c : cases) {
        // Starts from a colour none of the cases expect, so each check proves the handler wrote
        // the colour itself.
        TColor v = TColor(0xF0FFFF);
        frame->CalyraManagerGridTracksGetCellColor(Tracks(), c.col, c.row, WideString(), v);
        EXPECT_EQ(uint32_t(v), c.colour) << c.col << "," << c.row;
    }
    // In the numbers grid a cell with no text is white, while cells with a number get a tint that
    // differs between rows 3 and 4.
    TColor v = TColor(0);
    frame->CalyraManagerGridNumbersGetCellColor(Numbers(), 1, 3, WideString(), v);
    EXPECT_EQ(v, clWhite);
    frame->CalyraManagerGridNumbersGetCellColor(Numbers(), 1, 3, u"7", v);
    EXPECT_EQ(uint32_t(v), 0xFFF8F0u);
    frame->CalyraManagerGridNumbersGetCellColor(Numbers(), 1, 4, u"7", v);
    EXPECT_EQ(uint32_t(v), 0xFFFFF0u);
}

TEST_F(POITab, IconsAreDrawnInTheirPlacesOnlyForTheFilesSet)
{
    AddRoutes(1);
    TCalyraProjectPOI *poi = AddPOI(0, 0, "/m/a.mp3");
    poi->GetSubtitle()->SetFileName(u"/s/a.srt");
    // Slot 1 has an image but no audio; it must still get the image icon.
    AddPOI(0, 1, "")->GetImage()->SetFileName(u"/i/a.png");  // a picture alone still has its icon
    int width = 0;
    // Each icon is 24 pixels wide, which also sets the rectangle passed when drawing.
    frame->CalyraManagerGridTracksGetUserIconWidth(Tracks(), width);
    EXPECT_EQ(width, 24);
    auto draw = [&](int row) {
        auto bmp = std::make_unique<TBitmap>();
        // The bitmap is as wide as a whole 220-pixel column although the icon rectangle is 24
        // wide, so icons placed at the right edge can be checked.
        bmp->SetSize(220, 34);
        frame->CalyraManagerGridTracksUserDrawIcon(Tracks(), bmp->Canvas(), Rect(0, 0, 24, 34), 0, row);
        return bmp;
    };
    // A pixel counts as painted when its colour, alpha ignored, is anything but white.
    auto painted = [](const TBitmap &b, int x, int y) { return (b.PixelARGB(x, y) & 0xFFFFFF) != 0xFFFFFF; };
    auto a = draw(1);
    EXPECT_TRUE(painted(*a, 12, 12));         // audio, top left
    EXPECT_FALSE(painted(*a, 12, 30));         // no video (below the audio icon)
    // The right-hand icons sit in the last 24 pixels of the 220 width, from x = 197, and 11 pixels
    // in is near their middle.
    EXPECT_TRUE(painted(*a, 197 + 11, 12));   // subtitle, top right
    EXPECT_FALSE(painted(*a, 197 + 11, 30));  // no image
    // Row 2 holds only the image, so only the lower right place is painted and the audio place
    // stays blank.
    auto b = draw(2);
    EXPECT_TRUE(painted(*b, 197 + 11, 30));
    EXPECT_FALSE(painted(*b, 12, 12));
}

TEST_F(POITab, ColumnWidthsGoToTheRoutesOutsideRebuilding)
{
    // Both routes start at width 220.
    AddRoutes(2);
    events.clear();
    Tracks()->SetColWidths(1, 300);
    // Only route 1's width changes, and the change raises exactly one state event.
    frame->CalyraManagerGridTracksColWidthsChanged(Tracks());
    EXPECT_EQ(project->GetRoute(1)->GetColumnWidth(), 300);
    EXPECT_EQ(project->GetRoute(0)->GetColumnWidth(), 220);
    EXPECT_EQ(Count("state"), 1);
    events.clear();
    // A second call with no width changed raises no state event.
    frame->CalyraManagerGridTracksColWidthsChanged(Tracks());
    EXPECT_EQ(Count("state"), 0);
    // While the grids are being rebuilt, width changes come from filling the grid and must not be
    // written back into the routes.
    sync.Rebuilding = true;
    Tracks()->SetColWidths(0, 100);
    frame->CalyraManagerGridTracksColWidthsChanged(Tracks());
    sync.Rebuilding = false;
    EXPECT_EQ(project->GetRoute(0)->GetColumnWidth(), 220);
    EXPECT_EQ(Count("state"), 0);
}

// ---- mouse ----

TEST_F(POITab, NumbersGridClicks)
{
    // Rows run from 1 to 2048, so a whole column is {col, 1, col, 2048}, and with three routes a
    // whole tracks row spans columns 0 to 2.
    AddRoutes(3);
    // A click on a row number selects that row's number cell and the whole tracks row; the number
    // cell is empty, so no number is selected.
    Click(Numbers(), 0, 5);
    Settle();
    EXPECT_EQ(Numbers()->GetSelection(), (TGridRect{1, 5, 1, 5}));
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{0, 5, 2, 5}));
    EXPECT_FALSE(frame->FNumbersSelectionInvalid);
    EXPECT_TRUE(frame->FNoNumberSelected);

    // A click on the number column's header selects every number and clears the tracks selection.
    Click(Numbers(), 1, 0);
    Settle();
    EXPECT_EQ(Numbers()->GetSelection(), (TGridRect{1, 1, 1, 2048}));
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{-1, -1, -1, -1}));
    EXPECT_TRUE(frame->FWholeNumbersColumnSelected);

    // A click on the corner cell selects both grids whole.
    Click(Numbers(), 0, 0);
    Settle();
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{0, 1, 2, 2048}));
    EXPECT_EQ(Numbers()->GetSelection(), (TGridRect{1, 1, 1, 2048}));
    EXPECT_TRUE(frame->FWholeGridSelected);

    sync.SetButtonNumber(6, "3");
    // A click on a number cell selects only that cell, clears the tracks grid, and since slot 6
    // holds a number, a number counts as selected.
    Click(Numbers(), 1, 7);
    Settle();
    EXPECT_EQ(Numbers()->GetSelection(), (TGridRect{1, 7, 1, 7}));
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{-1, -1, -1, -1}));
    EXPECT_FALSE(frame->FNoNumberSelected);
}

TEST_F(POITab, TracksGridClicks)
{
    AddRoutes(3);
    // Route 2 gets one POI, so selecting its column selects a single audio.
    AddPOI(2, 0, "/m/a.mp3");
    Numbers()->ChangeSelection(1, 3, 1, 3);
    // A click on a route header selects that route's whole column and clears the numbers selection
    // set just before.
    Click(Tracks(), 2, 0);
    Settle();
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{2, 1, 2, 2048}));
    EXPECT_EQ(Numbers()->GetSelection(), (TGridRect{-1, -1, -1, -1}));
    EXPECT_TRUE(Editor()->GetVisible());
    EXPECT_TRUE(frame->FOneAudioSelected);

    // A single cell without a POI leaves nothing for the property editor to show, so it is hidden.
    Click(Tracks(), 1, 4);
    Settle();
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{1, 4, 1, 4}));
    EXPECT_FALSE(Editor()->GetVisible());  // no POI there
}

TEST_F(POITab, RightButtonSelectsAnUnselectedCellFirst)
{
    AddRoutes(2);
    // The starting selection covers columns 0 to 1 and rows 1 to 3.
    Tracks()->ChangeSelection(0, 1, 1, 3);
    int x = 0, y = 0;
    Centre(Tracks(), 1, 2, x, y);
    // Row 2 of column 1 lies inside the selection, so the right press must not change it.
    Tracks()->Perform(WM_RBUTTONDOWN, MK_RBUTTON, At(x, y));
    Settle();
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{0, 1, 1, 3}));  // selected: stays
    Centre(Tracks(), 1, 6, x, y);
    // Row 6 lies outside, so the press selects that cell alone before anything else happens.
    Tracks()->Perform(WM_RBUTTONDOWN, MK_RBUTTON, At(x, y));
    Settle();
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{1, 6, 1, 6}));
    // The posted press had no release: moving without a button selects nothing more.
    Centre(Tracks(), 1, 8, x, y);
    // Both moves, with and without the left-button flag, must leave the single cell selected
    // rather than stretch it to row 8.
    Tracks()->Perform(WM_MOUSEMOVE, 0, At(x, y));
    Tracks()->Perform(WM_MOUSEMOVE, MK_LBUTTON, At(x, y));
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{1, 6, 1, 6}));
}

TEST_F(POITab, SelectionChangesRefreshTheEditorOnceAfterTheLast)
{
    AddRoutes(1);
    AddPOI(0, 0, "/m/a.mp3")->SetTitle(u"A");
    AddPOI(0, 1, "/m/b.mp3")->SetTitle(u"B");
    // Starts with one POI selected so the editor is showing the title A.
    Select(0, 1, 0, 1);
    ASSERT_TRUE(Editor()->GetVisible());
    Tracks()->ChangeSelection(0, 2, 0, 2);
    // Each change hides the editor at once and only schedules its refresh.
    frame->CalyraManagerGridTracksSelectionChanged(Tracks());
    EXPECT_FALSE(Editor()->GetVisible());
    EXPECT_TRUE(frame->RefreshPending());
    Tracks()->ChangeSelection(0, 1, 0, 2);
    // A second change while the refresh is pending schedules nothing new and leaves the old values
    // in place.
    frame->CalyraManagerGridTracksSelectionChanged(Tracks());
    EXPECT_EQ(Value(prTitle), WideString(u"A"));  // not refreshed yet
    // The one refresh runs after the last change and shows both POIs; their titles differ, so the
    // title row shows the mixed marker.
    Settle();
    EXPECT_FALSE(frame->RefreshPending());
    EXPECT_TRUE(Editor()->GetVisible());
    EXPECT_EQ(Value(prTitle), WideString(u"(...)"));
}

TEST_F(POITab, WheelScrollsBothGridsRowByRowWithinLimits)
{
    form->Show();
    Tracks()->ChangeSelection(0, 3, 0, 3);
    bool handled = false;
    // The top row is already row 1, so wheel up cannot move it, yet the event still counts as
    // handled.
    frame->CalyraManagerGridMouseWheelUp(Tracks(), TShiftState(), TPoint{0, 0}, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Numbers()->GetTopRow(), 1);
    for (int i = 0; i < 3; ++i)
        frame->CalyraManagerGridMouseWheelDown(Tracks(), TShiftState(), TPoint{0, 0}, handled);
    EXPECT_EQ(Numbers()->GetTopRow(), 4);
    EXPECT_EQ(Tracks()->GetTopRow(), 4);
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{0, 3, 0, 3}));
    // Down stops once the last row is on view.
    const int visible = Numbers()->VisibleRowCount();
    ASSERT_GT(visible, 0);
    // Rows 1 to 2048 make 2049 rows with the header, so this top row shows the last row at the
    // bottom and further notches change nothing.
    Numbers()->SetTopRow(2049 - visible);
    frame->CalyraManagerGridMouseWheelDown(Tracks(), TShiftState(), TPoint{0, 0}, handled);
    EXPECT_EQ(Numbers()->GetTopRow(), 2049 - visible);
    EXPECT_EQ(Tracks()->GetTopRow(), 2049 - visible);
    // A real wheel notch over the tracks grid moves the rows, not the selection.
    Numbers()->SetTopRow(10);
    // A wheel delta of -120 in the high word of the message parameter is one notch toward the
    // user, which must scroll by exactly one row.
    Tracks()->Perform(WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(int16_t(-120))) << 16), At(20, 40));
    EXPECT_EQ(Numbers()->GetTopRow(), 11);
    EXPECT_EQ(Tracks()->GetTopRow(), 11);
    EXPECT_EQ(Tracks()->GetSelection(), (TGridRect{0, 3, 0, 3}));
}

// A block dragged with Alt held is not moved where it is released: no cell
// of either grid is shown as taking it while it is dragged over the rows,
// and the release changes nothing. Done as the user does it, with the
// mouse: Alt over the selected block, a press, a move and a release.
TEST_F(POITab, AnAltDragShowsNoTargetAndChangesNothing)
{
    AddRoutes(3);
    AddPOI(0, 0, "/m/a.mp3");
    AddPOI(1, 1, "/m/b.mp3");
    sync.SetButtonNumber(0, "5");
    sync.SetButtonNumber(1, "6");
    // One case per grid: a block two routes wide in the tracks grid and two rows of the number
    // column; each is dragged from row 1 down to row 5.
    struct Case {
        const char *name;
        TCalyraManagerGrid *grid;
        TGridRect block;
        int fromCol, toCol;
    } cases[] = {{"route cells", Tracks(), TGridRect{0, 1, 1, 2}, 0, 1},
                 {"button numbers", Numbers(), TGridRect{1, 1, 1, 2}, 1, 1}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Both grids are cleared so only the block of the current case is selected when the drag
        // starts.
        Numbers()->SelectNone();
        Tracks()->SelectNone();
        k.grid->ChangeSelection(k.block.Left, k.block.Top, k.block.Right, k.block.Bottom);
        events.clear();
        QWidget *w = k.grid->Widget();
        auto send = [&](QEvent::Type type, int c, int r, Qt::MouseButton button, Qt::MouseButtons held) {
            int x = 0, y = 0;
            Centre(k.grid, c, r, x, y);
            const QPointF at(x, y);
            QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::AltModifier);
            QCoreApplication::sendEvent(w, &e);
        };
        // The pointer first hovers over the block with Alt held, as the user would before
        // pressing.
        send(QEvent::MouseMove, k.fromCol, 1, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, k.fromCol, 1, Qt::LeftButton, Qt::LeftButton);
        // Two moves with the left button held start the drag and carry it over rows 3 to 5.
        send(QEvent::MouseMove, k.toCol, 3, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, k.toCol, 5, Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(k.grid->Dragging());
        // While the drag is under way, no cell in rows 1 to 8 of either grid may be highlighted as
        // a drop target.
        for (TCalyraManagerGrid *g : {Tracks(), Numbers()})
            for (int r = 1; r <= 8; ++r)
                for (int c = 0; c < g->GetColCount(); ++c)
                    EXPECT_FALSE(g->IsCellHighlighted(c, r)) << c << "," << r;
        send(QEvent::MouseButtonRelease, k.toCol, 5, Qt::LeftButton, Qt::NoButton);
        // Alt let go, the pointer moves on.
        int x = 0, y = 0;
        Centre(k.grid, k.toCol, 6, x, y);
        // A last move without Alt or a button, after the release, lets the grid finish the drag
        // before the state is checked.
        QMouseEvent away(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(w, &away);
        Settle();
        EXPECT_FALSE(k.grid->Dragging());
        // The grid goes back to manual dragging once the drag ends.
        EXPECT_EQ(k.grid->DragMode, dmManual);
        EXPECT_EQ(k.grid->GetSelection(), k.block);
        // Nothing moved: both POIs are still in their slots, slots 4 and 5 of route 1 are empty,
        // button 0 keeps 5, button 4 stays empty and no state event was raised.
        EXPECT_NE(sync.GetPOI(0, 0), nullptr);
        EXPECT_NE(sync.GetPOI(1, 1), nullptr);
        EXPECT_EQ(sync.GetPOI(1, 4), nullptr);
        EXPECT_EQ(sync.GetPOI(1, 5), nullptr);
        EXPECT_EQ(sync.GetButtonNumber(0).str(), "5");
        EXPECT_EQ(sync.GetButtonNumber(4).str(), "");
        EXPECT_EQ(Count("state"), 0);
    }
}

// ---- the number editor ----

TEST_F(POITab, NumberKeysAndFilter)
{
    struct {
        uint16_t key;
        bool starts;
    } downs[] = {{'7', true}, {'A', true}, {'E', true}, {VK_BACK, true}, {0x65, true}, {'F', false}, {VK_LEFT, false}};
    for (const auto &d : downs) {
        // Editing is switched off before each key, so each result comes from that key alone.
        Numbers()->SetOptions(Numbers()->GetOptions() & ~TGridOptions(goEditing));
        uint16_t k = d.key;
        frame->CalyraManagerGridNumbersKeyDown(Numbers(), k, TShiftState());
        EXPECT_EQ((Numbers()->GetOptions() & goEditing) != 0, d.starts) << d.key;
    }
    // Digits, the letters a to e and backspace pass through unchanged.
    const char16_t pass[] = {u'0', u'9', u'a', u'd', u'e', u'\b'};
    for (char16_t c : pass) {
        char16_t k = c;
        frame->CalyraManagerGridNumbersKeyPress(Numbers(), k);
        EXPECT_EQ(k, c) << int(c);
    }
    // A number's letters typed in upper case show as the number is stored.
    const std::pair<char16_t, char16_t> lowered[] = {{u'A', u'a'}, {u'E', u'e'}};
    for (const auto &[typed, shown] : lowered) {
        char16_t k = typed;
        frame->CalyraManagerGridNumbersKeyPress(Numbers(), k);
        EXPECT_EQ(k, shown) << int(typed);
    }
    // Letters past e in both cases, the characters next to the letter ranges, space and other
    // signs are set to 0, which drops the key.
    const char16_t refused[] = {u'f', u'z', u'F', u'Z', u'[', u'_', u'`', u' ', u'-', u'/', u'~'};
    for (char16_t c : refused) {
        char16_t k = c;
        frame->CalyraManagerGridNumbersKeyPress(Numbers(), k);
        EXPECT_EQ(k, 0) << int(c);
    }
}

TEST_F(POITab, EnterEditsTheTopRowOfTheSelection)
{
    form->Show();
    // A selection of rows 4 to 6 is collapsed to its top row before the editor opens there.
    Numbers()->ChangeSelection(1, 4, 1, 6);
    uint16_t k = VK_RETURN;
    frame->CalyraManagerGridNumbersKeyDown(Numbers(), k, TShiftState());
    EXPECT_EQ(Numbers()->GetSelection(), (TGridRect{1, 4, 1, 4}));
    EXPECT_TRUE(Numbers()->GetEditorMode());
    k = VK_ESCAPE;
    // Esc closes the editor and also turns editing off, so a later key must start it anew.
    frame->CalyraManagerGridNumbersKeyDown(Numbers(), k, TShiftState());
    EXPECT_FALSE(Numbers()->GetEditorMode());
    EXPECT_EQ(Numbers()->GetOptions() & goEditing, 0u);
}

TEST_F(POITab, CommittedNumbersAreStoredOnlyInNormalForm)
{
    AddRoutes(1);
    // Slot 2 is shown on row 3 and starts with the number 5.
    sync.SetButtonNumber(2, "5");
    struct {
        const char16_t *typed;
        const char *stored, *shown;
    } cases[] = {{u"007", "007", "007"}, {u"7A", "007", "007"}, {u"7a", "7a", "7a"}, {u"123456789", "7a", "7a"},
                 {u"", "", ""}};
    for (const auto &c : cases) {
        Numbers()->SetCells(1, 3, c.typed);
        frame->CalyraManagerGridNumbersSetEditText(Numbers(), 1, 3, c.typed);
        EXPECT_EQ(project->GetButtonNumber(2).str(), c.stored) << WideString(c.typed).ToUtf8();
        EXPECT_EQ(Numbers()->GetCells(1, 3).ToUtf8(), c.shown) << WideString(c.typed).ToUtf8();
    }
    // Text handed to the editor is lowered, so 0A is edited as 0a.
    WideString v = u"0A";
    frame->CalyraManagerGridNumbersGetEditText(Numbers(), 1, 3, v);
    EXPECT_EQ(v, WideString(u"0a"));
}

TEST_F(POITab, DoubleClickOpensTheNumberEditorOnOneRow)
{
    form->Show();
    // Slot 1, shown on row 2, holds a number, so the editor opens on a filled cell.
    sync.SetButtonNumber(1, "1B");
    Numbers()->ChangeSelection(1, 2, 1, 2);
    frame->CalyraManagerGridNumbersDblClick(Numbers());
    Settle();
    EXPECT_TRUE(Numbers()->GetEditorMode());
    EXPECT_NE(Numbers()->GetOptions() & goEditing, 0u);
    // A change of the numbers selection closes it.
    Numbers()->ChangeSelection(1, 5, 1, 5);
    frame->CalyraManagerGridNumbersSelectionChanged(Numbers());
    EXPECT_FALSE(Numbers()->GetEditorMode());
    // On a selection of several rows a double-click leaves editing off.
    Numbers()->ChangeSelection(1, 5, 1, 7);
    frame->CalyraManagerGridNumbersDblClick(Numbers());
    EXPECT_EQ(Numbers()->GetOptions() & goEditing, 0u);
}

// A project read from a device configuration names its media as the reader
// stored them; its cells show the part after the last "/" (the whole path
// when there is none), while a project file's cells drop the folder at
// either separator.
TEST_F(POITab, ImportedProjectsShowThePartAfterTheLastSlash)
{
    // A card's configuration, read back as a project.
    std::u16string doc = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n"
                         u"<CALYRA_PROJECT>\r\n\t<VER>5.0.0.8</VER>\r\n\t<Product>5</Product>\r\n"
                         u"\t<Route>\r\n\t\t<Index>0</Index>\r\n\t\t<Label>Tour</Label>\r\n"
                         u"\t\t<POI>\r\n\t\t\t<Index>0</Index>\r\n\t\t\t<Code>1</Code>\r\n"
                         u"\t\t\t<Audio>\r\n\t\t\t\t<Name>Hall_1.mp3</Name>\r\n"
                         u"\t\t\t\t<Relative>./Tour/audio/</Relative>\r\n\t\t\t</Audio>\r\n"
                         u"\t\t</POI>\r\n\t</Route>\r\n</CALYRA_PROJECT>\r\n";
    // Each UTF-16 unit is written low byte first, giving the little-endian bytes that match the
    // byte-order mark and the declared encoding.
    std::string bytes;
    for (char16_t c : doc) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    // The file lies under card/app, and loading it must mark the project as imported.
    const std::string config = dir.write("card/app/calyra.xml", bytes);
    project->SetFileName(WideString::FromUtf8(config));
    ASSERT_TRUE(project->Load());
    ASSERT_TRUE(project->IsImported());
    TCalyraProjectPOI *poi = project->GetRoute(0)->GetPOI(0);
    ASSERT_NE(poi, nullptr);
    // The expected cell text is worked out from the stored name itself, as the part after its last
    // slash, so the test does not depend on how the reader stores the path.
    const WideString stored = poi->GetAudio()->GetFileName();
    ASSERT_FALSE(stored.IsEmpty());

    auto cell = [&] {
        WideString v;
        bool missing = false, minimize = false, crossout = false;
        frame->CalyraManagerGridTracksGetCellText(Tracks(), 0, 1, 220, v, missing, minimize, crossout);
        return v.str();
    };
    const std::u16string s = stored.str();
    const size_t slash = s.rfind(u'/');
    EXPECT_EQ(cell(), slash == std::u16string::npos ? s : s.substr(slash + 1));

    struct Case {
        const char16_t *path;
        const char16_t *imported;  // shown in the imported project
        const char16_t *project;   // shown in a project file's project
    } cases[] = {
        {u"/media/card/app/Tour/audio/Hall_1.mp3", u"Hall_1.mp3", u"Hall_1.mp3"},
        {u"\\media\\card\\app\\Tour\\audio\\Hall_1.mp3", u"\\media\\card\\app\\Tour\\audio\\Hall_1.mp3",
         u"Hall_1.mp3"},
        {u"/m/a\\b.mp3", u"a\\b.mp3", u"b.mp3"},
        {u"plain.mp3", u"plain.mp3", u"plain.mp3"},
    };
    for (const Case &c : cases) {
        poi->GetAudio()->SetFileName(c.path);
        EXPECT_EQ(cell(), c.imported) << WideString(c.path).ToUtf8();
    }
    // The same paths in a project that was not read from a card.
    project->New();
    ASSERT_FALSE(project->IsImported());
    AddRoutes(1);
    poi = AddPOI(0, 0, "/x.mp3");
    for (const Case &c : cases) {
        poi->GetAudio()->SetFileName(c.path);
        EXPECT_EQ(cell(), c.project) << WideString(c.path).ToUtf8();
    }
}

// Esc in the number editor drops the typed text and ends the editing, as
// Esc on the grid does: a letter that starts no number then opens nothing,
// and Delete asks about the number again.
TEST_F(POITab, EscInTheNumberEditorEndsTheEditing)
{
    AddRoutes(1);
    sync.SetButtonNumber(2, "3");
    form->Show();
    // The window is made active so the simulated keys go to the focused numbers grid.
    form->Widget()->activateWindow();
    QApplication::setActiveWindow(form->Widget());
    Settle();
    // Row 3 of the number column shows slot 2, which holds 3.
    UserClick(Numbers(), 1, 3);
    ASSERT_EQ(QApplication::focusWidget(), Numbers()->Widget());
    // A digit starts the editor on that cell.
    windowkeys::Character('5');
    Settle();
    ASSERT_TRUE(Numbers()->GetEditorMode());
    windowkeys::Key(Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(Numbers()->GetEditorMode());
    EXPECT_EQ(Numbers()->GetOptions() & goEditing, 0u);
    // Esc drops the typed 5, so both the stored number and the cell still read 3.
    EXPECT_EQ(project->GetButtonNumber(2).str(), "3");
    EXPECT_EQ(Numbers()->GetCells(1, 3).ToUtf8(), "3");
    // F starts no number, so it must not reopen the editor after Esc.
    windowkeys::Character('F');
    Settle();
    EXPECT_FALSE(Numbers()->GetEditorMode());
    // The confirmation is answered No, so Delete asks once and the number stays.
    shell.answers = {IDNO};
    windowkeys::Key(Qt::Key_Delete);
    Settle();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "DeleteSelectionConfirmation");
    EXPECT_EQ(project->GetButtonNumber(2).str(), "3");
}
