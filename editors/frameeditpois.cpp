/*
 * Builds and runs the points-of-interest tab. The tab holds two grids (numbers and tracks), a
 * shell explorer made of a folder combo, a folder tree and a file list, a property value editor
 * and a media player, nested in four splitters. The constructor builds the controls and menus,
 * starts GDI+, loads the type icons, links the explorer views, sets the pane minimums and restores
 * the splitters from PersistentParameters. Only after that does it wire the events, each forwarded
 * by a lambda to a member handler. The destructor writes the splitters and the auto-play state
 * back to the preferences, then frees the icons before shutting GDI+ down.
 */
#include "frameeditpois.h"

#include "components/calyramanagergrid.h"
#include "components/calyramediaplayer.h"
#include "components/calyrasplitter.h"
#include "components/calyravalueeditor.h"
#include "components/droptargets.h"
#include "editors/explorerfolder.h"
#include "model/calyrautils.h"
#include "platform/files/hostpath.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stringlist.h"
#include "platform/win/input.h"
#include "platform/win/keystate.h"
#include "services/persistentparameters.h"
#include "services/translationengine.h"

#include <string>

// The tab's instance, read by GetExplorerFolder among others. The destructor clears it only while
// it still points to the frame being destroyed.
TFrameEditPOIs *FrameEditPOIs = nullptr;

namespace {

// Writes the given line number to the debug trace. The constructor calls it between its steps, so
// the last line logged shows how far construction got.
void Trace(int Line)
{
    DebugTrace(AnsiString("CalyraManagerFramePOIs @ line ") + AnsiString(std::to_string(Line)));
}
// Expands at each use to that use's own line number.
#define FRAME_TRACE() Trace(__LINE__)

// The positions a splitter takes when the preferences hold -1.
constexpr int DefaultSplitterPosition[4] = {126, 233, 128, 292};

// Indexed in the order audio, image, subtitle, video. LoadIcons reads IconFiles[i] for each
// m_icons entry, so these four names must cover every entry.
const char *const IconFiles[4] = {"Resources/LogoAudio.png", "Resources/LogoImage.png", "Resources/LogoSubtitle.png",
                                  "Resources/LogoVideo.png"};

// A white pane owned by Owner and shown inside Parent; the caller gives it its place through a
// splitter.
TCalyraPane *MakePane(TComponent *Owner, TWinControl *Parent, const char16_t *Name)
{
    auto *pane = new TCalyraPane(Owner);
    pane->SetName(Name);
    pane->SetParent(Parent);
    pane->SetColor(clWhite);
    return pane;
}

// The splitter fills its parent and has a 5-pixel bar. LockSide names the pane that keeps its size
// when the parent is resized: osBottomRight keeps the lower or right pane, osTopLeft the upper or
// left one.
TCalyraSplitter *MakeSplitter(TComponent *Owner, TWinControl *Parent, const char16_t *Name,
                              TCalyraSplitterOrientation Orientation, TCalyraSplitterLockSide LockSide)
{
    auto *s = new TCalyraSplitter(Owner);
    s->SetName(Name);
    s->SetParent(Parent);
    s->SetAlign(alClient);
    s->SetOrientation(Orientation);
    s->SetLockSide(LockSide);
    s->SetSplitterSize(5);
    return s;
}

// Cuts a horizontal strip of equal pictures into an image list.
void LoadStrip(TImageList *List, const char *File)
{
    // A strip that fails to load leaves the image list empty rather than failing.
    TBitmap strip;
    if (!strip.LoadFromFile(WideString::FromUtf8(hostpath::ProgramFile(File))))
        return;
    // Drawing the strip at -x puts the tile starting at x at the tile's origin. With tiles 28 wide
    // and a 290-pixel strip, tiles start at 0, 28 … 252 (ten tiles), and the last 10 pixels are
    // dropped.
    for (int x = 0; x + List->Width <= strip.GetWidth(); x += List->Width) {
        TBitmap tile;
        tile.SetSize(List->Width, List->Height);
        tile.Canvas()->Draw(-x, 0, &strip);
        List->Add(&tile);
    }
}

// Appends a menu item owned by Owner to Parent; a caption of "-" makes a separator.
TMenuItem *Item(TComponent *Owner, TMenuItem *Parent, const char16_t *Name, const char16_t *Caption)
{
    auto *item = new TMenuItem(Owner);
    item->SetName(Name);
    item->SetCaption(Caption);
    Parent->Add(item);
    return item;
}

}  // namespace

// The controls and menus must exist before the steps below: those steps size, link and fill them,
// and the events are wired last.
TFrameEditPOIs::TFrameEditPOIs(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameEditPOIs");
    SetBounds(0, 0, 1325, 785);
    SetColor(clWhite);
    BuildControls();
    BuildMenus();

    FRAME_TRACE();
    // Remembers whether GDI+ started, so the destructor shuts it down only in that case.
    m_gdiplusStarted = gdiplus::Startup(&m_gdiplusToken) == gdiplus::Ok;
    FRAME_TRACE();
    LoadIcons();
    FRAME_TRACE();
    // 2049 rows: the fixed header row and 2048 rows below it.
    CalyraManagerGridNumbers->SetRowCount(2049);
    CalyraManagerGridTracks->SetRowCount(2049);
    FRAME_TRACE();
    // The three explorer views are linked in a ring: combo to tree, tree to list, list back to
    // combo.
    VirtualExplorerCombobox->Link(VirtualExplorerTreeview);
    VirtualExplorerTreeview->Link(VirtualExplorerEasyListview);
    VirtualExplorerEasyListview->Link(VirtualExplorerCombobox);
    PanelBrowse->DoubleBuffered = true;
    TrackBarMediaPlayerPosition->DoubleBuffered = true;
    TrackBarMediaPlayerVolume->DoubleBuffered = true;
    CheckBoxMediaPlayerAutoPlay->DoubleBuffered = true;
    BitBtnMediaPlayerPause->DoubleBuffered = true;
    BitBtnMediaPlayerStop->DoubleBuffered = true;
    // BuildControls created this splitter without binding its panes; they are bound here.
    CalyraSplitterMediaControl->SetPane1(CalyraPaneFileInfo);
    CalyraSplitterMediaControl->SetPane2(CalyraPaneMediaPlayer);
    CalyraManagerGridNumbers->SetColWidths(0, 17);
    CalyraManagerGridNumbers->SetColWidths(1, 75);
    // The minimums are taken from the current control sizes, so this runs after the number grid's
    // column widths are set and before the splitters get their stored positions.
    SetPaneMinimums();
    FRAME_TRACE();
    for (int i = 0; i < 4; ++i)
        RestoreSplitter(i);
    FRAME_TRACE();
    // Both selections are cleared first. Then cell (1, 1), the first data row of the POI column,
    // is selected.
    CalyraManagerGridNumbers->SelectNone();
    CalyraManagerGridTracks->SelectNone();
    CalyraManagerGridNumbers->SetCells(1, 0, TranslateText(u"FrameEditPOIs::CalyraManagerGridNumbers", u"POI"));
    CalyraManagerGridNumbers->SetSelectedCell(1, 1);
    FRAME_TRACE();
    // The box stays unchecked when there are no preferences.
    CheckBoxMediaPlayerAutoPlay->SetChecked(PersistentParameters && PersistentParameters->AutoPlayback);
    TntLabelNoRoutes->SetAlign(alClient);
    // The browse strip matches the tree pane's width. The combo is stretched to its right edge:
    // with a 200-pixel strip and the combo at 27, the combo becomes 173 wide.
    PanelBrowse->SetWidth(CalyraPaneExplorerTree->GetWidth());
    VirtualExplorerCombobox->SetWidth(PanelBrowse->GetWidth() - VirtualExplorerCombobox->GetLeft());
    SetValueLabels();
    FRAME_TRACE();
    // Wired after the auto-play box took its stored state, which must not
    // press Play.
    WireDropsAndPlayer();
    // The menu handlers are attached after the menus and grids are complete.
    WireMenus();
    // The first paint pulls the cell texts through the grids' text events, which are wired by now.
    RepaintGrids();
    // Fills the property editor for the current selection once its labels are set.
    RefreshValueEditor();
}

// The refresh timer is stopped first, so no tick runs while the frame is being torn down.
TFrameEditPOIs::~TFrameEditPOIs()
{
    TimerRefreshSelection->SetEnabled(false);
    VirtualExplorerCombobox->SetActive(false);
    VirtualExplorerTreeview->SetActive(false);
    VirtualExplorerEasyListview->SetActive(false);
    // The splitters and auto-play state are read while their controls still exist.
    StoreSplitters();
    // The icons are GDI+ bitmaps, so they are released before GDI+ is shut down.
    for (auto &icon : m_icons)
        icon.reset();
    if (m_gdiplusStarted)
        gdiplus::Shutdown(m_gdiplusToken);
    if (FrameEditPOIs == this)
        FrameEditPOIs = nullptr;
}

// Builds the pane tree. The main splitter divides the frame into the commentaries pane (grids
// beside the explorer, the explorer cut into tree and list) and the media-control pane (file info
// beside the player). It then adds the grids, explorer, editor, player, dialog, timer and drop
// target, and forwards their events.
void TFrameEditPOIs::BuildControls()
{
    // Two panes above each other; the lower one (the property editor and
    // the player) keeps its height.
    CalyraPaneCommentaries = MakePane(this, this, u"CalyraPaneCommentaries");
    CalyraPaneMediaControl = MakePane(this, this, u"CalyraPaneMediaControl");
    CalyraSplitterMain = MakeSplitter(this, this, u"CalyraSplitterMain", osHorizontal, osBottomRight);
    CalyraSplitterMain->SetPane1(CalyraPaneCommentaries);
    CalyraSplitterMain->SetPane2(CalyraPaneMediaControl);

    // The grids beside the explorer, which keeps its width.
    CalyraPaneGrids = MakePane(this, CalyraPaneCommentaries, u"CalyraPaneGrids");
    CalyraPaneExplorer = MakePane(this, CalyraPaneCommentaries, u"CalyraPaneExplorer");
    CalyraSplitterCommentaries =
        MakeSplitter(this, CalyraPaneCommentaries, u"CalyraSplitterCommentaries", osVertical, osBottomRight);
    CalyraSplitterCommentaries->SetPane1(CalyraPaneGrids);
    CalyraSplitterCommentaries->SetPane2(CalyraPaneExplorer);

    CalyraPaneExplorerTree = MakePane(this, CalyraPaneExplorer, u"CalyraPaneExplorerTree");
    CalyraPaneExplorerList = MakePane(this, CalyraPaneExplorer, u"CalyraPaneExplorerList");
    // osTopLeft here: the tree pane, above the file list, is the one that keeps its height.
    CalyraSplitterExplorer =
        MakeSplitter(this, CalyraPaneExplorer, u"CalyraSplitterExplorer", osHorizontal, osTopLeft);
    CalyraSplitterExplorer->SetPane1(CalyraPaneExplorerTree);
    CalyraSplitterExplorer->SetPane2(CalyraPaneExplorerList);

    // Its panes are bound by the constructor.
    CalyraPaneFileInfo = MakePane(this, CalyraPaneMediaControl, u"CalyraPaneFileInfo");
    CalyraPaneMediaPlayer = MakePane(this, CalyraPaneMediaControl, u"CalyraPaneMediaPlayer");
    CalyraSplitterMediaControl =
        MakeSplitter(this, CalyraPaneMediaControl, u"CalyraSplitterMediaControl", osVertical, osBottomRight);

    // The route-number pictures are 28 x 24 tiles, and the parent-folder glyph is a 21 x 20 tile;
    // both are cut from strips in the program's Resources folder.
    ImageListIndex = new TImageList(this);
    ImageListIndex->SetName(u"ImageListIndex");
    ImageListIndex->Width = 28;
    ImageListIndex->Height = 24;
    LoadStrip(ImageListIndex, "Resources/RouteNumbers.png");
    ImageListParentDir = new TImageList(this);
    ImageListParentDir->SetName(u"ImageListParentDir");
    ImageListParentDir->Width = 21;
    ImageListParentDir->Height = 20;
    LoadStrip(ImageListParentDir, "Resources/ParentFolder.png");

    // Column 0 is fixed, leaving one POI column. The grid is set to 112 pixels wide, and
    // SetPaneMinimums builds on that width.
    CalyraManagerGridNumbers = new TCalyraManagerGrid(this);
    CalyraManagerGridNumbers->SetName(u"CalyraManagerGridNumbers");
    CalyraManagerGridNumbers->SetParent(CalyraPaneGrids);
    CalyraManagerGridNumbers->SetWidth(112);
    CalyraManagerGridNumbers->SetAlign(alLeft);
    CalyraManagerGridNumbers->SetColCount(2);
    CalyraManagerGridNumbers->SetRowCount(2049);
    CalyraManagerGridNumbers->SetFixedCols(1);
    CalyraManagerGridNumbers->SetFixedRows(1);
    CalyraManagerGridNumbers->SetDefaultRowHeight(34);
    CalyraManagerGridNumbers->SetTwoLinesPerCell(true);
    CalyraManagerGridNumbers->SetAlignment(taRightJustify);
    CalyraManagerGridNumbers->GetFont()->SetName(u"Arial Unicode MS");
    CalyraManagerGridNumbers->GetFont()->SetHeight(-12);
    CalyraManagerGridNumbers->SetScrollBars(ssVertical);
    CalyraManagerGridNumbers->SetOptions(CalyraManagerGridNumbers->GetOptions() | goRangeSelect);

    // A single route column, 220 pixels by default and resizable by the user, whose cells can draw
    // the route-number icons of ImageListIndex.
    CalyraManagerGridTracks = new TCalyraManagerGrid(this);
    CalyraManagerGridTracks->SetName(u"CalyraManagerGridTracks");
    CalyraManagerGridTracks->SetParent(CalyraPaneGrids);
    CalyraManagerGridTracks->SetAlign(alClient);
    CalyraManagerGridTracks->SetColCount(1);
    CalyraManagerGridTracks->SetRowCount(2049);
    CalyraManagerGridTracks->SetFixedCols(0);
    CalyraManagerGridTracks->SetFixedRows(1);
    CalyraManagerGridTracks->SetDefaultColWidth(220);
    CalyraManagerGridTracks->SetDefaultRowHeight(34);
    CalyraManagerGridTracks->SetTwoLinesPerCell(true);
    CalyraManagerGridTracks->SetOptions(CalyraManagerGridTracks->GetOptions() | goRangeSelect | goColSizing);
    CalyraManagerGridTracks->SetImageList(ImageListIndex);

    BuildExplorer();

    // The property editor for the selected points, in the file-info pane. Its rows are the
    // POIProperties, labelled by SetValueLabels.
    ValueEditor = new TCalyraValueEditor(this);
    ValueEditor->SetName(u"ValueEditor");
    ValueEditor->SetParent(CalyraPaneFileInfo);
    ValueEditor->SetAlign(alClient);
    ValueEditor->SetRowHeight(22);
    ValueEditor->SetMaxLabelsWidth(180);
    ValueEditor->RealTime = true;

    BuildPlayer();

    OpenDialog = new TTntOpenDialog(this);
    OpenDialog->SetName(u"OpenDialog");
    OpenDialog->Title = u"OpenFile";
    OpenDialog->DefaultExt = u"mp3";
    OpenDialog->Options = ofPathMustExist | ofFileMustExist | ofHideReadOnly | ofEnableSizing | ofDontAddToRecent;

    // Created disabled with a 60 ms interval; each tick goes to TimerRefreshSelectionTimer.
    TimerRefreshSelection = new TTimer(this);
    TimerRefreshSelection->SetName(u"TimerRefreshSelection");
    TimerRefreshSelection->SetEnabled(false);
    TimerRefreshSelection->SetInterval(60);
    TimerRefreshSelection->OnTimer = [this](TObject *s) { TimerRefreshSelectionTimer(s); };

    // The no-language notice starts hidden over the frame; the constructor aligns it to fill the
    // frame.
    TntLabelNoRoutes = new TTntLabel(this);
    TntLabelNoRoutes->SetName(u"TntLabelNoRoutes");
    TntLabelNoRoutes->SetParent(this);
    TntLabelNoRoutes->SetCaption(u"This project contains no language.");
    TntLabelNoRoutes->SetVisible(false);

    FileDropTarget = new TFileDropTarget(this);
    FileDropTarget->SetName(u"FileDropTarget");
    CalyraMediaPlayer = new TCalyraMediaPlayer(this);
    CalyraMediaPlayer->SetName(u"CalyraMediaPlayer");
    CalyraMediaPlayer->SetVolume(10000);

    // The events of the grids and of the property editor.
    TCalyraManagerGrid *numbers = CalyraManagerGridNumbers;
    TCalyraManagerGrid *tracks = CalyraManagerGridTracks;
    numbers->OnGetCellText = [this](TObject *s, int c, int r, int w, WideString &v, bool &m, bool &mi, bool &x) {
        CalyraManagerGridNumbersGetCellText(s, c, r, w, v, m, mi, x);
    };
    tracks->OnGetCellText = [this](TObject *s, int c, int r, int w, WideString &v, bool &m, bool &mi, bool &x) {
        CalyraManagerGridTracksGetCellText(s, c, r, w, v, m, mi, x);
    };
    tracks->OnGetCellAdditionalText = [this](TObject *s, int c, int r, int w, WideString &v, bool &m, bool &mi,
                                             bool &x) { CalyraManagerGridTracksGetCellAdditionalText(s, c, r, w, v, m, mi, x); };
    numbers->OnGetCellColor = [this](TObject *s, int c, int r, const WideString t, TColor &v) {
        CalyraManagerGridNumbersGetCellColor(s, c, r, t, v);
    };
    tracks->OnGetCellColor = [this](TObject *s, int c, int r, const WideString t, TColor &v) {
        CalyraManagerGridTracksGetCellColor(s, c, r, t, v);
    };
    tracks->OnGetUserIconWidth = [this](TObject *s, int &w) { CalyraManagerGridTracksGetUserIconWidth(s, w); };
    tracks->OnUserDrawIcon = [this](TObject *s, TCanvas *cv, TRect r, int c, int row) {
        CalyraManagerGridTracksUserDrawIcon(s, cv, r, c, row);
    };
    tracks->OnColWidthsChanged = [this](TObject *s) { CalyraManagerGridTracksColWidthsChanged(s); };
    numbers->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        CalyraManagerGridNumbersMouseDown(s, b, sh, x, y);
    };
    tracks->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        CalyraManagerGridTracksMouseDown(s, b, sh, x, y);
    };
    for (TCalyraManagerGrid *g : {numbers, tracks}) {
        g->OnMouseMove = [this](TObject *s, TShiftState sh, int x, int y) { CalyraManagerGridMouseMove(s, sh, x, y); };
        g->OnMouseWheelDown = [this](TObject *s, TShiftState sh, TPoint p, bool &h) {
            CalyraManagerGridMouseWheelDown(s, sh, p, h);
        };
        g->OnMouseWheelUp = [this](TObject *s, TShiftState sh, TPoint p, bool &h) {
            CalyraManagerGridMouseWheelUp(s, sh, p, h);
        };
        g->OnTopLeftChanged = [this](TObject *s) { CalyraManagerGridTopLeftChanged(s); };
        g->OnStartDrag = [this](TObject *s, TObject *&o) { CalyraManagerGridStartDrag(s, o); };
        g->OnDragDrop = [this](TObject *s, TObject *src, int x, int y) { CalyraManagerGridDragDrop(s, src, x, y); };
        g->OnEndDrag = [this](TObject *s, TObject *t, int x, int y) { CalyraManagerGridEndDrag(s, t, x, y); };
    }
    tracks->OnDragOver = [this](TObject *s, TObject *src, int x, int y, TDragState st, bool &a) {
        CalyraManagerGridTracksDragOver(s, src, x, y, st, a);
    };
    numbers->OnDragOver = [this](TObject *s, TObject *src, int x, int y, TDragState st, bool &a) {
        CalyraManagerGridNumbersDragOver(s, src, x, y, st, a);
    };
    tracks->OnSelectionChanged = [this](TObject *s) { CalyraManagerGridTracksSelectionChanged(s); };
    numbers->OnSelectionChanged = [this](TObject *s) { CalyraManagerGridNumbersSelectionChanged(s); };
    tracks->OnDblClick = [this](TObject *s) { CalyraManagerGridTracksDblClick(s); };
    numbers->OnDblClick = [this](TObject *s) { CalyraManagerGridNumbersDblClick(s); };
    numbers->OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) { CalyraManagerGridNumbersKeyDown(s, k, sh); };
    numbers->OnKeyPress = [this](TObject *s, char16_t &k) { CalyraManagerGridNumbersKeyPress(s, k); };
    numbers->OnEditChange = [this](TObject *s, const WideString &b, WideString &t, int &c) {
        CalyraManagerGridNumbersEditChange(s, b, t, c);
    };
    numbers->OnGetEditText = [this](TObject *s, int c, int r, WideString &v) {
        CalyraManagerGridNumbersGetEditText(s, c, r, v);
    };
    // The grid stores the text as it is typed; the number is taken when
    // the editor closes.
    numbers->OnEditCommit = [this](TObject *s, int c, int r, const WideString &v) {
        CalyraManagerGridNumbersSetEditText(s, c, r, v);
    };
    tracks->OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) { CalyraManagerGridTracksKeyDown(s, k, sh); };

    // Every value-editor event is forwarded to its ValueEditor handler, keeping the editor's
    // arguments.
    ValueEditor->OnGetEditorType = [this](TObject *s, int i, eCalyraEditorType &et) { ValueEditorGetEditorType(s, i, et); };
    ValueEditor->OnGetDefaultValue = [this](TObject *s, int i, WideString &v) { ValueEditorGetDefaultValue(s, i, v); };
    ValueEditor->OnGetRowColor = [this](TObject *s, int i, TColor &c) { ValueEditorGetRowColor(s, i, c); };
    ValueEditor->OnGetComboBoxItems = [this](TObject *s, int i, TTntStringList *l) {
        ValueEditorGetComboBoxItems(s, i, l);
    };
    ValueEditor->OnButtonClick = [this](TObject *s, int i, WideString &v) { ValueEditorButtonClick(s, i, v); };
    ValueEditor->OnValueEdited = [this](TObject *s, int i, WideString &v) { ValueEditorValueEdited(s, i, v); };
    ValueEditor->OnValueChanging = [this](TObject *s, int i, WideString v, bool &a) {
        ValueEditorValueChanging(s, i, v, a);
    };
    ValueEditor->OnValueChanged = [this](TObject *s, int i, WideString v, int ci) { ValueEditorValueChanged(s, i, v, ci); };
    ValueEditor->OnEditBegin = [this](TObject *s, int i, bool &rt) { ValueEditorEditBegin(s, i, rt); };
    ValueEditor->OnGetIsValue = [this](TObject *s, int i, const WideString &v, bool &is) {
        ValueEditorGetIsValue(s, i, v, is);
    };
    ValueEditor->OnSelect = [this](TObject *s, int i) { ValueEditorSelect(s, i); };
    ValueEditor->OnClick = [this](TObject *s) { ValueEditorClick(s); };
    ValueEditor->OnEnter = [this](TObject *s) { ValueEditorEnter(s); };
    ValueEditor->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        ValueEditorMouseDown(s, b, sh, x, y);
    };

    // Double-clicking any splitter bar toggles it (see ToggleSplitter).
    CalyraSplitterMain->OnDblClick = [this](TObject *s) { CalyraSplitterMainDblClick(s); };
    CalyraSplitterCommentaries->OnDblClick = [this](TObject *s) { CalyraSplitterCommentariesDblClick(s); };
    CalyraSplitterExplorer->OnDblClick = [this](TObject *s) { CalyraSplitterExplorerDblClick(s); };
    CalyraSplitterMediaControl->OnDblClick = [this](TObject *s) { CalyraSplitterMediaControlDblClick(s); };
}

// A 24-pixel strip at the top of the tree pane holds the parent-folder button (26 wide) and the
// folder combo. The combo starts at 27 and is anchored right, so it stretches with the strip. The
// tree fills the rest of the pane, and the file list fills the list pane.
void TFrameEditPOIs::BuildExplorer()
{
    PanelBrowse = new TPanel(this);
    PanelBrowse->SetName(u"PanelBrowse");
    PanelBrowse->SetParent(CalyraPaneExplorerTree);
    PanelBrowse->SetHeight(24);
    PanelBrowse->SetAlign(alTop);
    PanelBrowse->SetBevelOuter(bvNone);
    PanelBrowse->SetColor(clWhite);
    PanelBrowse->SetCaption(WideString());

    WideSpeedButtonParentDir = new TTntSpeedButton(this);
    WideSpeedButtonParentDir->SetName(u"WideSpeedButtonParentDir");
    WideSpeedButtonParentDir->SetParent(PanelBrowse);
    WideSpeedButtonParentDir->SetBounds(0, 0, 26, 23);
    WideSpeedButtonParentDir->SetFlat(true);
    TBitmap glyph;
    // The button gets a glyph only when the parent-folder strip gave a first tile.
    if (ImageListParentDir->GetBitmap(0, &glyph))
        WideSpeedButtonParentDir->SetGlyph(&glyph);

    VirtualExplorerCombobox = new TShellFolderComboBox(this);
    VirtualExplorerCombobox->SetName(u"VirtualExplorerCombobox");
    VirtualExplorerCombobox->SetParent(PanelBrowse);
    VirtualExplorerCombobox->SetBounds(27, 0, 200, 23);
    VirtualExplorerCombobox->SetAnchors(akLeft | akTop | akRight);

    VirtualExplorerTreeview = new TShellFolderTree(this);
    VirtualExplorerTreeview->SetName(u"VirtualExplorerTreeview");
    VirtualExplorerTreeview->SetParent(CalyraPaneExplorerTree);
    VirtualExplorerTreeview->SetAlign(alClient);

    VirtualExplorerEasyListview = new TShellFileList(this);
    VirtualExplorerEasyListview->SetName(u"VirtualExplorerEasyListview");
    VirtualExplorerEasyListview->SetParent(CalyraPaneExplorerList);
    VirtualExplorerEasyListview->SetAlign(alClient);
}

// The buttons take 20 x 20 glyphs from one strip: tile 0 play, tile 1 pause, tile 2 stop. Play and
// pause share the same place at left 8.
void TFrameEditPOIs::BuildPlayer()
{
    // The player in its design state: pause hidden under play, stop disabled.
    TCalyraPane *pane = CalyraPaneMediaPlayer;
    TBitmap strip;
    strip.LoadFromFile(WideString::FromUtf8(hostpath::ProgramFile("Resources/MediaPlayerButtons.png")));
    // Drawing at -20 * i shows tile i: for i = 2 the strip is shifted left by 40. A strip that
    // failed to load leaves the buttons without glyphs.
    auto glyph = [&](int i, TBitBtn *b) {
        if (strip.Empty())
            return;
        TBitmap g;
        g.SetSize(20, 20);
        g.Canvas()->Draw(-20 * i, 0, &strip);
        b->SetGlyph(&g);
    };
    auto button = [&](const char16_t *name, int left, int glyphIndex) {
        auto *b = new TBitBtn(this);
        b->SetName(name);
        b->SetParent(pane);
        b->SetBounds(left, 64, 34, 28);
        b->SetCaption(WideString());
        glyph(glyphIndex, b);
        return b;
    };

    LabelMediaPlayerTime = new TTntLabel(this);
    LabelMediaPlayerTime->SetName(u"LabelMediaPlayerTime");
    LabelMediaPlayerTime->SetParent(pane);
    LabelMediaPlayerTime->SetBounds(8, 8, 200, 20);
    // The time starts at the text for position 0. UpdateTranslation sets it again from the
    // player's position.
    LabelMediaPlayerTime->SetCaption(TCalyraMediaPlayer::TimeToString(0).ToWide());
    LabelMediaPlayerTime->GetFont()->SetHeight(-16);

    // The message label covers the time area and starts hidden. It wraps, breaking words too long
    // for its 226-pixel width.
    LabelMediaPlayerMessage = new TTntLabel(this);
    LabelMediaPlayerMessage->SetName(u"LabelMediaPlayerMessage");
    LabelMediaPlayerMessage->SetParent(pane);
    LabelMediaPlayerMessage->SetBounds(8, 4, 226, 56);
    LabelMediaPlayerMessage->WordWrap = true;
    LabelMediaPlayerMessage->BreakLongWords = true;
    LabelMediaPlayerMessage->SetVisible(false);

    TrackBarMediaPlayerPosition = new TTrackBar(this);
    TrackBarMediaPlayerPosition->SetName(u"TrackBarMediaPlayerPosition");
    TrackBarMediaPlayerPosition->SetParent(pane);
    TrackBarMediaPlayerPosition->SetBounds(4, 32, 230, 28);
    TrackBarMediaPlayerPosition->SetParams(0, 0, 100);
    TrackBarMediaPlayerPosition->SetTickStyle(tsNone);

    BitBtnMediaPlayerPlay = button(u"BitBtnMediaPlayerPlay", 8, 0);
    BitBtnMediaPlayerPause = button(u"BitBtnMediaPlayerPause", 8, 1);
    BitBtnMediaPlayerPause->SetVisible(false);
    BitBtnMediaPlayerStop = button(u"BitBtnMediaPlayerStop", 46, 2);
    BitBtnMediaPlayerStop->SetEnabled(false);

    CheckBoxMediaPlayerAutoPlay = new TTntCheckBox(this);
    CheckBoxMediaPlayerAutoPlay->SetName(u"CheckBoxMediaPlayerAutoPlay");
    CheckBoxMediaPlayerAutoPlay->SetParent(pane);
    CheckBoxMediaPlayerAutoPlay->SetBounds(90, 68, 120, 20);
    CheckBoxMediaPlayerAutoPlay->SetCaption(u"Auto play");

    // The volume bar stands upright at the pane's right edge; SetPaneMinimums finds the player's
    // widest and lowest point from it.
    TrackBarMediaPlayerVolume = new TTrackBar(this);
    TrackBarMediaPlayerVolume->SetName(u"TrackBarMediaPlayerVolume");
    TrackBarMediaPlayerVolume->SetParent(pane);
    TrackBarMediaPlayerVolume->SetOrientation(trVertical);
    TrackBarMediaPlayerVolume->SetBounds(240, 4, 32, 110);
    TrackBarMediaPlayerVolume->SetParams(0, 0, 5000);
    TrackBarMediaPlayerVolume->SetTickStyle(tsNone);
}

// Builds the tracks menu, with a submenu per media type and the edit commands, and the numbers
// menu with the fill commands and the same edit commands. Both menus use the same shortcuts; each
// menu is attached to its own grid. Delete is plain Delete and Remove is Shift+Delete.
void TFrameEditPOIs::BuildMenus()
{
    TntPopupMenuTracks = new TPopupMenu(this);
    TntPopupMenuTracks->SetName(u"TntPopupMenuTracks");
    TMenuItem *t = TntPopupMenuTracks->GetItems();
    PopupTracksAudio = Item(this, t, u"PopupTracksAudio", u"&Audio files");
    PopupTracksAudioPlay = Item(this, PopupTracksAudio, u"PopupTracksAudioPlay", u"&Play");
    PopupTracksAudioLocate = Item(this, PopupTracksAudio, u"PopupTracksAudioLocate", u"&Locate in explorer");
    PopupTracksAudioRemove = Item(this, PopupTracksAudio, u"PopupTracksAudioRemove", u"Remove reference");
    PopupTracksImage = Item(this, t, u"PopupTracksImage", u"&Images files");
    PopupTracksImageLocate = Item(this, PopupTracksImage, u"PopupTracksImageLocate", u"&Locate in explorer");
    PopupTracksImageRemove = Item(this, PopupTracksImage, u"PopupTracksImageRemove", u"&Remove reference");
    PopupTracksSubtitle = Item(this, t, u"PopupTracksSubtitle", u"&Subtitle files");
    PopupTracksSubtitleLocate = Item(this, PopupTracksSubtitle, u"PopupTracksSubtitleLocate", u"&Locate in explorer");
    PopupTracksSubtitleRemove = Item(this, PopupTracksSubtitle, u"PopupTracksSubtitleRemove", u"&Remove reference");
    PopupTracksVideo = Item(this, t, u"PopupTracksVideo", u"&Video files");
    PopupTracksVideoLocate = Item(this, PopupTracksVideo, u"PopupTracksVideoLocate", u"&Locate in explorer");
    PopupTracksVideoRemove = Item(this, PopupTracksVideo, u"PopupTracksVideoRemove", u"&Remove reference");
    N7 = Item(this, t, u"N7", u"-");
    PopupTracksSelectAll = Item(this, t, u"PopupTracksSelectAll", u"Select &all");
    PopupTracksSelectNone = Item(this, t, u"PopupTracksSelectNone", u"Select &none");
    N1 = Item(this, t, u"N1", u"-");
    PopupTracksCut = Item(this, t, u"PopupTracksCut", u"Cu&t");
    PopupTracksCopy = Item(this, t, u"PopupTracksCopy", u"&Copy");
    PopupTracksPaste = Item(this, t, u"PopupTracksPaste", u"&Paste");
    N6 = Item(this, t, u"N6", u"-");
    PopupTracksDelete = Item(this, t, u"PopupTracksDelete", u"&Delete");
    PopupTracksInsert = Item(this, t, u"PopupTracksInsert", u"&Insert");
    PopupTracksRemove = Item(this, t, u"PopupTracksRemove", u"&Remove");
    N3 = Item(this, t, u"N3", u"-");
    // This separator and Reset parameters are built but stay hidden.
    N3->SetVisible(false);
    PopupTracksSelectAll->SetShortCut(ShortCut('A', TShiftState(ssCtrl)));
    PopupTracksCut->SetShortCut(ShortCut('X', TShiftState(ssCtrl)));
    PopupTracksCopy->SetShortCut(ShortCut('C', TShiftState(ssCtrl)));
    PopupTracksPaste->SetShortCut(ShortCut('V', TShiftState(ssCtrl)));
    PopupTracksDelete->SetShortCut(ShortCut(VK_DELETE, TShiftState()));
    PopupTracksInsert->SetShortCut(ShortCut(VK_INSERT, TShiftState()));
    PopupTracksRemove->SetShortCut(ShortCut(VK_DELETE, TShiftState(ssShift)));
    PopupTracksReset = Item(this, t, u"PopupTracksReset", u"&Reset parameters");
    PopupTracksReset->SetVisible(false);
    CalyraManagerGridTracks->SetPopupMenu(TntPopupMenuTracks);

    TntPopupMenuNumbers = new TPopupMenu(this);
    TntPopupMenuNumbers->SetName(u"TntPopupMenuNumbers");
    TMenuItem *n = TntPopupMenuNumbers->GetItems();
    PopupNumbersAutoSet = Item(this, n, u"PopupNumbersAutoSet", u"&Auto fill");
    PopupNumbersGuessFromFilenames =
        Item(this, n, u"PopupNumbersGuessFromFilenames", u"&Extract numbers from file names");
    N4 = Item(this, n, u"N4", u"-");
    PopupNumbersSelectAll = Item(this, n, u"PopupNumbersSelectAll", u"Select &all");
    PopupNumbersSelectNone = Item(this, n, u"PopupNumbersSelectNone", u"Select &none");
    TntMenuItem12 = Item(this, n, u"TntMenuItem12", u"-");
    PopupNumbersCut = Item(this, n, u"PopupNumbersCut", u"Cu&t");
    PopupNumbersCopy = Item(this, n, u"PopupNumbersCopy", u"&Copy");
    PopupNumbersPaste = Item(this, n, u"PopupNumbersPaste", u"&Paste");
    TntMenuItem15 = Item(this, n, u"TntMenuItem15", u"-");
    PopupNumbersDelete = Item(this, n, u"PopupNumbersDelete", u"&Delete");
    PopupNumbersInsert = Item(this, n, u"PopupNumbersInsert", u"&Insert");
    PopupNumbersRemove = Item(this, n, u"PopupNumbersRemove", u"&Remove");
    PopupNumbersSelectAll->SetShortCut(ShortCut('A', TShiftState(ssCtrl)));
    PopupNumbersCut->SetShortCut(ShortCut('X', TShiftState(ssCtrl)));
    PopupNumbersCopy->SetShortCut(ShortCut('C', TShiftState(ssCtrl)));
    PopupNumbersPaste->SetShortCut(ShortCut('V', TShiftState(ssCtrl)));
    PopupNumbersDelete->SetShortCut(ShortCut(VK_DELETE, TShiftState()));
    PopupNumbersInsert->SetShortCut(ShortCut(VK_INSERT, TShiftState()));
    PopupNumbersRemove->SetShortCut(ShortCut(VK_DELETE, TShiftState(ssShift)));
    CalyraManagerGridNumbers->SetPopupMenu(TntPopupMenuNumbers);
}

// Each entry of m_icons is loaded from the IconFiles entry of the same index. The status is not
// looked at.
void TFrameEditPOIs::LoadIcons()
{
    // A picture that does not load is simply not drawn.
    for (size_t i = 0; i < m_icons.size(); ++i) {
        gdiplus::Status status = gdiplus::Ok;
        m_icons[i] = gdiplus::Bitmap::FromFile(WideString::FromUtf8(hostpath::ProgramFile(IconFiles[i])), &status);
    }
}

// Keeps the editor's labels and values the same length. Labels already present are overwritten
// with the current translation. Each new label also gets an empty value, so the first call adds
// POIPropertyCount rows and later calls only relabel them.
void TFrameEditPOIs::SetValueLabels()
{
    // Without a translation engine each label is its key.
    TTntStringList *labels = ValueEditor->GetLabels();
    TTntStringList *values = ValueEditor->GetValues();
    for (int i = 0; i < POIPropertyCount; ++i) {
        const WideString label = TranslateText(POIPropertySection(), POIProperties[size_t(i)].Key);
        if (i < labels->Count()) {
            labels->Put(i, label);
        } else {
            labels->Add(label);
            values->Add(WideString());
        }
    }
}

// Invalidating makes the grids repaint, which asks for every visible cell's text and colour again
// through their events.
void TFrameEditPOIs::RepaintGrids()
{
    CalyraManagerGridNumbers->Invalidate();
    CalyraManagerGridTracks->Invalidate();
}

// Sets the start folder only while the combo has no path, so a folder the user already chose is
// kept. Each view is activated only if it is not active yet.
void TFrameEditPOIs::ActivateExplorer()
{
    if (VirtualExplorerCombobox->GetPath().IsEmpty())
        VirtualExplorerCombobox->SetPath(GetExplorerFolder());
    if (!VirtualExplorerCombobox->GetActive())
        VirtualExplorerCombobox->SetActive(true);
    if (!VirtualExplorerTreeview->GetActive())
        VirtualExplorerTreeview->SetActive(true);
    if (!VirtualExplorerEasyListview->GetActive())
        VirtualExplorerEasyListview->SetActive(true);
}

// Puts back what the translation pass changed or cannot know: the time label, the player message
// kept in m_playerMessage, the POI header, the property labels and the repainted grids and editor.
void TFrameEditPOIs::UpdateTranslation()
{
    // The time shows the player's position, not a text of the pack: the
    // translation pass has just emptied it.
    LabelMediaPlayerTime->SetCaption(TCalyraMediaPlayer::TimeToString(CalyraMediaPlayer->GetPosition()).ToWide());
    // The player message is restored from the copy kept in m_playerMessage.
    LabelMediaPlayerMessage->SetCaption(m_playerMessage);
    CalyraManagerGridNumbers->SetCells(1, 0, TranslateText(u"FrameEditPOIs::CalyraManagerGridNumbers", u"POI"));
    SetValueLabels();
    RepaintGrids();
    RefreshValueEditor();
}

// ---- splitters ----

std::array<TCalyraSplitter *, 4> TFrameEditPOIs::Splitters() const
{
    // Index order main, commentaries, explorer, media control. The PersistentParameters arrays and
    // DefaultSplitterPosition use the same order.
    return {CalyraSplitterMain, CalyraSplitterCommentaries, CalyraSplitterExplorer, CalyraSplitterMediaControl};
}

// Does nothing for an index outside 0..3 or without preferences. A stored orientation of true
// means horizontal.
void TFrameEditPOIs::RestoreSplitter(int Index)
{
    if (Index < 0 || Index > 3 || !PersistentParameters)
        return;
    TCalyraSplitter *s = Splitters()[size_t(Index)];
    s->SetOrientation(PersistentParameters->SplitterOrientation[Index] ? osHorizontal : osVertical);
    s->SetReverse(PersistentParameters->SplitterSwapped[Index]);
    // A swapped splitter also has its lock side flipped, so the pane that keeps its size follows
    // the swap, as ToggleSplitter does.
    if (s->GetReverse())
        s->SetLockSide(s->GetLockSide() == osTopLeft ? osBottomRight : osTopLeft);
    const int position = PersistentParameters->SplitterPosition[Index];
    // A stored -1 takes the default: for index 2, the explorer splitter, that is 128.
    s->SetPosition(position == -1 ? DefaultSplitterPosition[Index] : position);
}

// Also stores the auto-play state, since the destructor runs this just before the controls go.
void TFrameEditPOIs::StoreSplitters()
{
    if (!PersistentParameters)
        return;
    PersistentParameters->AutoPlayback = AutoPlayChecked();
    const auto splitters = Splitters();
    for (int i = 0; i < 4; ++i) {
        PersistentParameters->SplitterPosition[i] = splitters[size_t(i)]->GetSplitterPosition();
        PersistentParameters->SplitterSwapped[i] = splitters[size_t(i)]->GetReverse();
        PersistentParameters->SplitterOrientation[i] = splitters[size_t(i)]->GetOrientation() == osHorizontal;
    }
}

// GetAsyncKeyState is negative while Ctrl is held. With Ctrl, the splitter's orientation is
// switched and OnMinimumSizeChanged is told, because the frame's minimum size depends on the
// orientation. Without Ctrl, the panes swap and the lock side flips, so the same pane keeps its
// size.
void TFrameEditPOIs::ToggleSplitter(TCalyraSplitter *Splitter)
{
    if (GetAsyncKeyState(VK_CONTROL) < 0) {
        Splitter->SetOrientation(Splitter->GetOrientation() == osVertical ? osHorizontal : osVertical);
        if (OnMinimumSizeChanged)
            OnMinimumSizeChanged();
    } else {
        Splitter->SetReverse(!Splitter->GetReverse());
        Splitter->SetLockSide(Splitter->GetLockSide() == osTopLeft ? osBottomRight : osTopLeft);
    }
}

void TFrameEditPOIs::SetPaneMinimums()
{
    // However the splitters are dragged or the window sized, the grids keep
    // eight rows and one route column, the file list eight lines, the folder
    // tree its path box and four lines, and the player its controls.
    TCalyraManagerGrid *numbers = CalyraManagerGridNumbers, *tracks = CalyraManagerGridTracks;
    // Width: the 112-pixel number grid plus one route column. Height: the taller of eight rows in
    // either grid.
    CalyraPaneGrids->SetMinSize(numbers->GetWidth() + tracks->WidthForCols(1),
                                std::max(numbers->HeightForRows(8), tracks->HeightForRows(8)));
    CalyraPaneExplorerTree->SetMinSize(160, PanelBrowse->GetHeight() + LinesHeight(VirtualExplorerTreeview, 4));
    CalyraPaneExplorerList->SetMinSize(160, LinesHeight(VirtualExplorerEasyListview, 8));
    // Room for the widest labels (180) plus 120 pixels of value, and four rows: 300 x 88 with
    // 22-pixel rows.
    CalyraPaneFileInfo->SetMinSize(ValueEditor->GetMaxLabelsWidth() + 120, 4 * ValueEditor->GetRowHeight());
    // Measured from the player's controls as built. The volume bar reaches furthest, at 240 + 32 =
    // 272 across and 4 + 110 = 114 down, so the minimum becomes 276 x 118 with the 4-pixel margin.
    int right = 0, bottom = 0;
    for (int i = 0; i < CalyraPaneMediaPlayer->ControlCount(); ++i) {
        const TControl *c = CalyraPaneMediaPlayer->GetControl(i);
        right = std::max(right, c->GetLeft() + c->GetWidth());
        bottom = std::max(bottom, c->GetTop() + c->GetHeight());
    }
    CalyraPaneMediaPlayer->SetMinSize(right + 4, bottom + 4);
}

// The main splitter holds the other splitters and their panes, so its minimum is the frame's
// minimum.
int TFrameEditPOIs::GetMinWidth() const { return CalyraSplitterMain->GetMinWidth(); }
int TFrameEditPOIs::GetMinHeight() const { return CalyraSplitterMain->GetMinHeight(); }

void TFrameEditPOIs::CalyraSplitterMainDblClick(TObject *) { ToggleSplitter(CalyraSplitterMain); }
void TFrameEditPOIs::CalyraSplitterCommentariesDblClick(TObject *) { ToggleSplitter(CalyraSplitterCommentaries); }
void TFrameEditPOIs::CalyraSplitterExplorerDblClick(TObject *) { ToggleSplitter(CalyraSplitterExplorer); }
void TFrameEditPOIs::CalyraSplitterMediaControlDblClick(TObject *) { ToggleSplitter(CalyraSplitterMediaControl); }

// ---- player pane ----

bool TFrameEditPOIs::AutoPlayChecked() const
{
    return CheckBoxMediaPlayerAutoPlay->GetChecked();
}

// Does nothing while Play is disabled.
void TFrameEditPOIs::ClickPlay()
{
    if (BitBtnMediaPlayerPlay->GetEnabled())
        BitBtnMediaPlayerPlay->Click();
}

// Returns false, leaving Chosen untouched, without preferences or when the dialog is cancelled.
// The filter is the image filter for the image-file row and the audio filter for any other row.
bool TFrameEditPOIs::ChooseMediaFile(int Row, const WideString &Current, WideString &Chosen)
{
    if (!PersistentParameters)
        return false;
    OpenDialog->Filter =
        (Row == prImageFile ? PersistentParameters->ImageFilesFilter : PersistentParameters->AudioFilesFilter).ToWide();
    const std::u16string &p = Current.str();
    const size_t slash = p.find_last_of(u"/\\");
    OpenDialog->InitialDir = slash == std::u16string::npos ? WideString() : WideString(p.substr(0, slash));
    OpenDialog->FileName = Current;
    if (!OpenDialog->Execute())
        return false;
    Chosen = OpenDialog->FileName;
    return true;
}
