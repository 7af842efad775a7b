// The context menus of the points-of-interest tab's grids and the commands
// behind them, which also serve as the grids' editing keys: selecting,
// cutting, copying, pasting, deleting, inserting and closing gaps in blocks
// of POIs and button numbers; playing and locating a POI's media; filling
// button numbers; and removing one kind of media reference from the
// selected POIs.
#include "frameeditpois.h"

#include "components/calyramanagergrid.h"
#include "components/calyramediaplayer.h"
#include "components/calyravalueeditor.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrautils.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/clipboard/clipboard.h"
#include "platform/files/hostpath.h"
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stringlist.h"
#include "platform/win/input.h"
#include "platform/win/keystate.h"
#include "services/messagebox.h"
#include "services/processbox.h"
#include "services/translationengine.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int LastRow = 2048;
constexpr int LastIndex = 2047;
// The most characters a paste reads from the clipboard.
constexpr size_t PasteLimit = 0x100000;

int Height(const TGridRect &R)
{
    return R.Bottom - R.Top + 1;
}

// The POI's first media file: audio, else image, else subtitle, else
// video; null without a POI or a file.
TCalyraMediaFileProperties *FirstMedia(TCalyraProjectPOI *POI)
{
    if (!POI)
        return nullptr;
    if (POI->HasAudio())
        return POI->GetAudio();
    if (POI->HasImage())
        return POI->GetImage();
    if (POI->HasSubtitle())
        return POI->GetSubtitle();
    if (POI->HasVideo())
        return POI->GetVideo();
    return nullptr;
}

// A pasted field that names a file: the document forms, and on this host
// an absolute path as copy writes it.
bool PastedPath(const WideString &Field)
{
    return IsPathLike(Field) || (Field.Length() > 1 && Field.str()[0] == u'/');
}

void FreeProgressBox()
{
    delete ProcessBoxForm;
    ProcessBoxForm = nullptr;
}

} // namespace

// ---- progress and brackets ----

void TFrameEditPOIs::ActionCompleteProgress(TObject *)
{
    ++FProgressCount;
    if (ProcessBoxForm)
        ProcessBoxForm->SetProgress(FProgressCount, FProgressTotal);
}

namespace {

// The update bracket, the progress box and the synchronizer's completion
// handler of one command, undone in that order's reverse whatever happens.
class TCommandScope {
public:
    TCommandScope(TComponent *Owner, const WideString &Caption, bool Count) : m_count(Count)
    {
        ProjectSynchronizer->BeginUpdate();
        m_open = true;
        try {
            ProcessBoxForm = CreateProcessBoxForm(Owner);
            ProcessBoxForm->SetCaption(Caption);
            ProcessBoxForm->Show();
        } catch (...) {
            // No destructor runs for a scope that was never made.
            Close();
            throw;
        }
    }
    void Counting(const TNotifyEvent &Handler)
    {
        if (m_count)
            ProjectSynchronizer->OnActionComplete = Handler;
    }
    ~TCommandScope() { Close(); }
    void Close()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_count)
            ProjectSynchronizer->OnActionComplete = nullptr;
        FreeProgressBox();
        ProjectSynchronizer->EndUpdate();
    }

private:
    bool m_count;
    bool m_open = false;
};

} // namespace

// ---- menus ----

void TFrameEditPOIs::TntPopupMenuTracksPopup(TObject *)
{
    if (TranslationEngine)
        TranslationEngine->TranslateMenuItem(u"FrameEditPOIs::TntPopupMenuTracks", TntPopupMenuTracks->GetItems());
}

void TFrameEditPOIs::TntPopupMenuNumbersPopup(TObject *)
{
    if (TranslationEngine)
        TranslationEngine->TranslateMenuItem(u"FrameEditPOIs::TntPopupMenuNumbers", TntPopupMenuNumbers->GetItems());
    UpdateNumbersMenu();
}

void TFrameEditPOIs::UpdateNumbersMenu()
{
    PopupNumbersSelectAll->SetEnabled(!FWholeNumbersColumnSelected);
    PopupNumbersSelectNone->SetEnabled(!FNumbersSelectionInvalid);
    PopupNumbersInsert->SetEnabled(!FNumbersSelectionInvalid);
    PopupNumbersRemove->SetEnabled(!FNumbersSelectionInvalid);
    const bool any = !(FNoNumberSelected && FNoPOISelected);
    PopupNumbersCut->SetEnabled(any);
    PopupNumbersCopy->SetEnabled(any);
    PopupNumbersDelete->SetEnabled(any);
    PopupNumbersAutoSet->SetEnabled(true);
    PopupNumbersGuessFromFilenames->SetEnabled(true);
    PopupNumbersPaste->SetEnabled(true);
}

void TFrameEditPOIs::BeforeShortCut(TObject *Sender)
{
    // A key acts on the selection as it is now: a refresh still waiting
    // for the selection to settle runs first.
    if (RefreshPending())
        TimerRefreshSelectionTimer(TimerRefreshSelection);
    if (Sender == TntPopupMenuNumbers) {
        UpdateNumbersMenu();
        // Keys typed into a number being edited are the editor's.
        if (IsNumberEditing())
            for (int i = 0; i < TntPopupMenuNumbers->GetItems()->Count(); ++i)
                TntPopupMenuNumbers->GetItems()->GetItem(i)->SetEnabled(false);
    }
}

// ---- select ----

void TFrameEditPOIs::PopupTracksSelectAllClick(TObject *)
{
    CalyraManagerGridNumbers->SelectNone();
    CalyraManagerGridTracks->ChangeSelection(0, 1, CalyraManagerGridTracks->GetColCount() - 1, LastRow);
    NumbersSelectionChanged();
}

void TFrameEditPOIs::PopupNumbersSelectAllClick(TObject *)
{
    CalyraManagerGridNumbers->ChangeSelection(1, 1, 1, LastRow);
    CalyraManagerGridTracks->SelectNone();
    NumbersSelectionChanged();
}

void TFrameEditPOIs::PopupSelectNoneClick(TObject *)
{
    CalyraManagerGridNumbers->SelectNone();
    CalyraManagerGridTracks->SelectNone();
    NumbersSelectionChanged();
}

// ---- delete ----

namespace {

// True when a route holds a POI in grid rows Top..Bottom outside the tracks
// block Selected (null: none is selected).
bool RowsHoldUnselectedPOIs(int Top, int Bottom, int Routes, const TGridRect *Selected)
{
    for (int r = Top; r <= Bottom; ++r)
        for (int c = 0; c < Routes; ++c)
            if (ProjectSynchronizer->GetPOI(c, r - 1) &&
                !(Selected && c >= Selected->Left && c <= Selected->Right && r >= Selected->Top &&
                  r <= Selected->Bottom))
                return true;
    return false;
}

} // namespace

void TFrameEditPOIs::DeleteSelection(bool AConfirm, bool ACloseGap)
{
    if (!ProjectSynchronizer)
        return;
    if (GetAsyncKeyState(VK_SHIFT) < 0)
        ACloseGap = true;
    const TGridRect N = CalyraManagerGridNumbers->GetSelection();
    const TGridRect T = CalyraManagerGridTracks->GetSelection();
    const bool nFits = CalyraManagerGridNumbers->DoesRectFitGrid(N);
    const bool tFits = CalyraManagerGridTracks->DoesRectFitGrid(T);
    if (!nFits && !tFits)
        return;
    // A gap closed in the number column closes whole rows, as its Insert
    // opens them: the POIs of every route below move up with their numbers,
    // and the POIs of the rows go with the rows. When some of those are not
    // selected, the question says so (also for a cut, which asks nothing
    // else).
    const bool wholeRows = ACloseGap && nFits;
    const int routes = CalyraManagerGridTracks->GetColCount();
    const bool unselected = wholeRows && RowsHoldUnselectedPOIs(N.Top, N.Bottom, routes, tFits ? &T : nullptr);
    if ((AConfirm || unselected) &&
        ShowMessageBox(GetOwner(),
                       TranslateText(u"Warnings", unselected ? u"RemoveRowsWithPOIs" : u"DeleteSelectionConfirmation"),
                       u"POIs", MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER) != IDYES)
        return;
    TCalyraManagerProjectSynchronizer *sync = ProjectSynchronizer;
    {
        TCommandScope scope(GetOwner(), TranslateText(u"Progress", u"DeletingFiles"), true);
        FProgressCount = 0;
        FProgressTotal = (tFits ? Height(T) * (T.Right - T.Left + 1) : 0) + (nFits ? Height(N) : 0) +
                         (unselected ? Height(N) * routes : 0);
        scope.Counting([this](TObject *s) { ActionCompleteProgress(s); });
        if (nFits)
            sync->ClearButtonNumbers(N.Top - 1, N.Bottom - 1);
        if (tFits)
            sync->DeletePOIs(TGridRect{T.Left, T.Top - 1, T.Right, T.Bottom - 1});
        if (unselected)
            sync->DeletePOIs(TGridRect{0, N.Top - 1, routes - 1, N.Bottom - 1});
        if (ACloseGap) {
            FProgressCount = 0;
            FProgressTotal = wholeRows ? (LastRow - N.Bottom) * (routes + 1)
                                       : (tFits ? (LastRow - T.Bottom) * (T.Right - T.Left + 1) : 0);
            ProcessBoxForm->SetCaption(TranslateText(u"Progress", u"MovingFiles"));
            ProcessBoxForm->SetProgress(0, FProgressTotal);
            if (wholeRows) {
                if (N.Bottom <= LastIndex) {
                    sync->MoveButtonNumbers(N.Bottom, LastIndex, N.Top - 1);
                    sync->MovePOIs(0, N.Top - 1, TGridRect{0, N.Bottom, routes - 1, LastIndex});
                }
            } else if (tFits && T.Bottom <= LastIndex) {
                sync->MovePOIs(T.Left, T.Top - 1, TGridRect{T.Left, T.Bottom, T.Right, LastIndex});
            }
            CalyraManagerGridNumbers->SelectNone();
            CalyraManagerGridTracks->SelectNone();
        }
        scope.Close();
    }
    RepaintGrids();
    RefreshValueEditor();
}

// ---- copy, cut, paste ----

bool TFrameEditPOIs::CopySelection()
{
    return CopyToClipboard(false);
}

bool TFrameEditPOIs::CopyToClipboard(bool KeepPOIs)
{
    const TGridRect N = CalyraManagerGridNumbers->GetSelection();
    const TGridRect T = CalyraManagerGridTracks->GetSelection();
    const bool nFits = CalyraManagerGridNumbers->DoesRectFitGrid(N);
    const bool tFits = CalyraManagerGridTracks->DoesRectFitGrid(T);
    if (!nFits && !tFits)
        return false;
    const int top = tFits ? T.Top : N.Top;
    const int bottom = tFits ? T.Bottom : N.Bottom;
    std::u16string text;
    // The POI behind each field (line, field of the line).
    struct Behind {
        int line, field;
        const TCalyraProjectPOI *poi;
    };
    std::vector<Behind> pois;
    for (int r = top; r <= bottom; ++r) {
        if (r > top)
            text += u"\r\n";
        // With numbers copied every line starts with its number field, empty
        // or not, so that a block pastes back into the same columns.
        int field = 0;
        if (nFits) {
            text += CalyraManagerGridNumbers->GetCells(1, r).str();
            ++field;
        }
        if (tFits)
            for (int c = T.Left; c <= T.Right; ++c, ++field) {
                if (field > 0)
                    text += u'\t';
                TCalyraProjectPOI *poi = ProjectSynchronizer ? ProjectSynchronizer->GetPOI(c, r - 1) : nullptr;
                if (!poi)
                    continue;
                if (KeepPOIs)
                    pois.push_back({r - top, field, poi});
                if (TCalyraMediaFileProperties *media = FirstMedia(poi))
                    text += media->GetFileName().str();
            }
    }
    WideString copy(std::move(text));
    if (!ClipboardSetText(copy))
        return false;
    m_copied.Clear();
    if (KeepPOIs) {
        m_copied.Start(copy);
        for (const Behind &b : pois)
            m_copied.Add(b.line, b.field, b.poi);
    }
    return true;
}

void TFrameEditPOIs::CutSelection()
{
    // Nothing is deleted unless its copy reached the clipboard; the POIs
    // cut stay with the tab until something else is copied.
    if (CopyToClipboard(true))
        DeleteSelection(false, false);
}

namespace {

// Splits pasted text into fields: TAB ends a field, LF a line (CR is
// ignored) and the end of the text the last field. Field(line, index,
// value) is called for each field in order, both counted from 0; Step()
// after each character, once the field it ends is handled.
template <class F, class S>
void ForEachPastedField(const std::u16string &Text, F &&Field, S &&Step)
{
    int line = 0, index = 0;
    std::u16string value;
    for (size_t i = 0; i <= Text.size(); ++i) {
        const char16_t ch = i < Text.size() ? Text[i] : u'\t';
        if (ch == u'\t' || ch == u'\n') {
            Field(line, index, value);
            value.clear();
            if (ch == u'\t') {
                ++index;
            } else {
                index = 0;
                ++line;
            }
        } else if (ch != u'\r') {
            value += ch;
        }
        if (i < Text.size())
            Step();
    }
}

// The kind a pasted path takes: a picture, subtitle or video by its
// extension, audio for any other.
TMediaKind PastedKind(const WideString &Path)
{
    for (TMediaKind kind : {mkImage, mkSubtitle, mkVideo})
        if (IsMediaOfKind(Path, kind))
            return kind;
    return mkAudio;
}

} // namespace

void TFrameEditPOIs::PasteSelection()
{
    if (!ProjectSynchronizer || !ProjectFile)
        return;
    const TGridRect N = CalyraManagerGridNumbers->GetSelection();
    const TGridRect T = CalyraManagerGridTracks->GetSelection();
    const bool nFits = CalyraManagerGridNumbers->DoesRectFitGrid(N);
    const bool tFits = CalyraManagerGridTracks->DoesRectFitGrid(T);
    if (!nFits && !tFits)
        return;
    // The tab's own copy is read whole, however long (its line breaks may
    // have gained a CR each on the way).
    WideString clip;
    if (!ClipboardGetText(clip, std::max(PasteLimit, 2 * m_copied.TextLength()) + 1))
        return;
    // The POIs behind the tab's own copy come back whole.
    const bool copied = m_copied.Matches(clip);
    std::u16string text = clip.str();
    if (!copied && text.size() > PasteLimit) {
        // A text cut by the limit ends in a line that may be cut short: it
        // is left out rather than stored as a truncated path.
        text.resize(PasteLimit);
        const size_t lf = text.rfind(u'\n');
        text.resize(lf == std::u16string::npos ? 0 : lf);
    } else if (!text.empty() && text.back() == u'\n') {
        // Editors and spreadsheets end what they copy with a line break: it
        // ends the last line and starts no row (whose empty field would
        // erase the title of the POI below the block).
        text.pop_back();
        if (!text.empty() && text.back() == u'\r')
            text.pop_back();
    }

    TCalyraManagerProjectSynchronizer *sync = ProjectSynchronizer;
    TCalyraManagerGrid *tracks = CalyraManagerGridTracks;
    const int startCol = tFits ? T.Left : N.Left;
    const int startRow = tFits ? T.Top : N.Top;
    auto isNumber = [&](int index) { return nFits && index == 0; };
    auto columnOf = [&](int index) { return startCol + index - (nFits ? 1 : 0); };
    auto whole = [&](int line, int index) { return copied ? m_copied.Find(line, index) : nullptr; };

    // Every field that holds something must find its place, or nothing is
    // pasted: a cut block must not lose its end past the last row or the
    // last route.
    bool fits = true;
    ForEachPastedField(
        text,
        [&](int line, int index, const std::u16string &value) {
            if (value.empty() && !whole(line, index))
                return;
            const int row = startRow + line;
            const int col = columnOf(index);
            if (row > LastRow ||
                (!isNumber(index) && (!tFits || col < 0 || col >= tracks->GetColCount() || !sync->GetRoute(col))))
                fits = false;
        },
        [] {});
    if (!fits) {
        ShowMessageBox(GetOwner(), TranslateText(u"Warnings", u"CannotPaste"), u"POIs", 48);
        return;
    }

    TGridRect result{startCol, startRow, startCol, startRow};
    bool existingChanged = false;
    std::vector<TUnplacedFile> unplaced;
    {
        TCommandScope scope(GetOwner(), TranslateText(u"Progress", u"PastingFiles"), false);
        FProgressCount = 0;
        FProgressTotal = int(text.size());
        int lastLine = 0;
        auto store = [&](int line, int index, const std::u16string &value) {
            const int row = startRow + line;
            if (line > lastLine) {
                lastLine = line;
                if (row <= LastRow)
                    result.Bottom = std::max(result.Bottom, row);
            }
            if (row > LastRow)
                return;
            const WideString f(value);
            if (isNumber(index)) {
                if (const uint32_t code = PackButtonNumber(f.ToAnsi()))
                    sync->SetButtonNumber(row - 1, UnpackButtonNumber(code));
                return;
            }
            const int col = columnOf(index);
            if (!tFits || col < 0 || col >= tracks->GetColCount())
                return;
            result.Right = std::max(result.Right, col);
            const TPOIContent *content = whole(line, index);
            // An empty field leaves the cell as it is.
            if (f.IsEmpty() && !content)
                return;
            TCalyraProjectPOI *poi = sync->GetPOI(col, row - 1);
            const bool existed = poi != nullptr;
            if (content || PastedPath(f)) {
                const TMediaKind kind = PastedKind(f);
                // A path is taken by the check of every file given to a POI;
                // the POIs of the tab's own cut come back as they were, with
                // files that have gone since (a move loses nothing).
                if (!content) {
                    const TMediaCheck check = CheckMediaFile(f, kind);
                    if (check.Why != TMediaRefusal::None || !MediaCanJoin(poi, kind)) {
                        unplaced.push_back({f, check});
                        return;
                    }
                }
                if (!poi) {
                    sync->AddPOI(col, row - 1, WideString());
                    poi = sync->GetPOI(col, row - 1);
                }
                // A slot that holds no POI and takes none is passed over.
                if (!poi) {
                    unplaced.push_back({f, TMediaCheck()});
                    return;
                }
                bool changed = true;
                if (content) {
                    changed = content->GiveTo(poi);
                } else {
                    // As a drop does: a picture the player may not show is
                    // attached with a word.
                    if (kind == mkImage)
                        WarnAboutPictureSize(f);
                    GiveMediaFile(poi, kind, f);
                }
                tracks->SetCells(col, row, f);
                existingChanged = existingChanged || (existed && changed);
            } else if (poi) {
                poi->SetTitle(f);
                existingChanged = true;
            }
            tracks->InvalidateCell(col, row);
        };
        ForEachPastedField(text, store, [&] {
            ++FProgressCount;
            ProcessBoxForm->SetProgress(FProgressCount, FProgressTotal);
        });
        FreeProgressBox();
        if (existingChanged) {
            ProjectFile->SetModified();
            sync->DoProjectStateHasChanged();
            // Media pasted over media change the counters and the sizes.
            sync->DoPOICountHasChanged();
            sync->DoProjectSizeHasChanged();
        }
        scope.Close();
    }
    if (tFits)
        tracks->ChangeSelection(result.Left, result.Top, result.Right, result.Bottom);
    if (nFits)
        CalyraManagerGridNumbers->ChangeSelection(1, result.Top, 1, result.Bottom);
    RepaintGrids();
    RefreshValueEditor();
    ReportUnplacedFiles(unplaced);
}

// ---- insert ----

namespace {

// True when one of the last Count slots of routes Left..Right holds a POI.
bool TailOccupied(int Left, int Right, int Count)
{
    for (int c = Left; c <= Right; ++c)
        for (int i = LastRow - Count; i <= LastIndex; ++i)
            if (ProjectSynchronizer->GetPOI(c, i))
                return true;
    return false;
}

} // namespace

void TFrameEditPOIs::PopupTracksInsertClick(TObject *)
{
    const TGridRect T = CalyraManagerGridTracks->GetSelection();
    if (!ProjectSynchronizer || !CalyraManagerGridTracks->DoesRectFitGrid(T))
        return;
    const int h = Height(T);
    // A POI at a route's end would be swapped into the inserted rows: the
    // insert is refused instead.
    if (TailOccupied(T.Left, T.Right, h) ||
        !ProjectSynchronizer->MovePOIs(T.Left, T.Bottom, TGridRect{T.Left, T.Top - 1, T.Right, LastRow - h})) {
        ShowMessageBox(GetOwner(), TranslateText(u"Warnings", u"CannotInsert"), u"POIs", 48);
        return;
    }
    RepaintGrids();
    RefreshValueEditor();
}

void TFrameEditPOIs::PopupNumbersInsertClick(TObject *)
{
    const TGridRect N = CalyraManagerGridNumbers->GetSelection();
    if (!ProjectSynchronizer || !CalyraManagerGridNumbers->DoesRectFitGrid(N))
        return;
    const int h = Height(N);
    const int lastCol = CalyraManagerGridTracks->GetColCount() - 1;
    // Whole rows move: every number stays with the POIs of its row, and
    // nothing is pushed past the last row.
    const char16_t *refusal = nullptr;
    if (TailOccupied(0, lastCol, h))
        refusal = u"CannotInsert";
    else
        for (int i = LastRow - h; i <= LastIndex && !refusal; ++i)
            if (!ProjectSynchronizer->GetButtonNumber(i).IsEmpty())
                refusal = u"CannotInsertNumbers";
    if (refusal) {
        ShowMessageBox(GetOwner(), TranslateText(u"Warnings", refusal), u"POIs", 48);
        return;
    }
    ProjectSynchronizer->BeginUpdate();
    try {
        ProjectSynchronizer->MovePOIs(0, N.Bottom, TGridRect{0, N.Top - 1, lastCol, LastRow - h});
        ProjectSynchronizer->MoveButtonNumbers(N.Top - 1, LastRow - h, N.Bottom);
    } catch (...) {
        ProjectSynchronizer->EndUpdate();
        throw;
    }
    ProjectSynchronizer->EndUpdate();
    RepaintGrids();
    RefreshValueEditor();
}

// ---- play and locate ----

bool TFrameEditPOIs::EditorFileOfRow(int Row, WideString &File) const
{
    const TGridRect T = CalyraManagerGridTracks->GetSelection();
    if (!CalyraManagerGridTracks->DoesRectFitGrid(T) || !ValueEditor->GetVisible())
        return false;
    TTntStringList *values = ValueEditor->GetValues();
    if (Row >= values->Count())
        return false;
    File = values->Get(Row);
    return !File.IsEmpty() && !ValueEditor->HoldsDifferingValues(Row);
}

void TFrameEditPOIs::PopupTracksAudioPlayClick(TObject *)
{
    WideString file;
    if (!EditorFileOfRow(prAudioFile, file))
        return;
    SetPlayerFile(file);
    ClickPlay();
}

void TFrameEditPOIs::LocateFile(const WideString &File)
{
    const std::string host = hostpath::ToHost(File);
    if (!hostpath::IsRegularFile(host)) {
        ShowMessageBox(GetOwner(), TranslateText(u"Error", u"FileNotFound"), u"POIs", 16);
        return;
    }
    const WideString path = WideString::FromUtf8(host);
    VirtualExplorerCombobox->SetPath(TShellView::ParentFolder(path));
    VirtualExplorerEasyListview->LocatePath(path);
}

void TFrameEditPOIs::PopupTracksAudioLocateClick(TObject *)
{
    WideString file;
    if (EditorFileOfRow(prAudioFile, file))
        LocateFile(file);
}

void TFrameEditPOIs::PopupTracksImageLocateClick(TObject *)
{
    WideString file;
    if (EditorFileOfRow(prImageFile, file))
        LocateFile(file);
}

void TFrameEditPOIs::LocateSelectedMedia(int Kind)
{
    // The editor shows no subtitle or video row: the one selected POI with
    // such a file names it.
    const TGridRect T = CalyraManagerGridTracks->GetSelection();
    if (!ProjectSynchronizer || !CalyraManagerGridTracks->DoesRectFitGrid(T))
        return;
    WideString file;
    int found = 0;
    for (int r = T.Top; r <= T.Bottom; ++r)
        for (int c = T.Left; c <= T.Right; ++c)
            if (TCalyraProjectPOI *poi = ProjectSynchronizer->GetPOI(c, r - 1)) {
                TCalyraMediaFileProperties *media = Kind == mkSubtitle ? poi->GetSubtitle() : poi->GetVideo();
                if (!media->GetFileName().IsEmpty()) {
                    file = media->GetFileName();
                    ++found;
                }
            }
    if (found == 1)
        LocateFile(file);
}

void TFrameEditPOIs::PopupTracksSubtitleLocateClick(TObject *) { LocateSelectedMedia(mkSubtitle); }
void TFrameEditPOIs::PopupTracksVideoLocateClick(TObject *) { LocateSelectedMedia(mkVideo); }

// ---- numbering ----

bool TFrameEditPOIs::NumbersColumnSelected(TGridRect &N) const
{
    N = CalyraManagerGridNumbers->GetSelection();
    return N.Left == 1 && N.Right == 1 && N.Top >= 1 && N.Bottom <= LastRow && N.Top <= N.Bottom;
}

void TFrameEditPOIs::PopupNumbersAutoSetClick(TObject *)
{
    TGridRect N;
    if (ProjectSynchronizer && NumbersColumnSelected(N)) {
        ProjectSynchronizer->BeginUpdate();
        try {
            for (int r = N.Top; r <= N.Bottom; ++r)
                ProjectSynchronizer->SetButtonNumber(r - 1, AnsiString(std::to_string(r)));
        } catch (...) {
            ProjectSynchronizer->EndUpdate();
            throw;
        }
        ProjectSynchronizer->EndUpdate();
    }
    RepaintGrids();
    RefreshValueEditor();
}

void TFrameEditPOIs::PopupNumbersGuessFromFilenamesClick(TObject *)
{
    TGridRect N;
    if (ProjectSynchronizer && NumbersColumnSelected(N)) {
        ProjectSynchronizer->BeginUpdate();
        try {
            for (int r = N.Top; r <= N.Bottom; ++r)
                GuessButtonNumber(r);
        } catch (...) {
            ProjectSynchronizer->EndUpdate();
            throw;
        }
        ProjectSynchronizer->EndUpdate();
    }
    RepaintGrids();
    RefreshValueEditor();
}

void TFrameEditPOIs::GuessButtonNumber(int ARow)
{
    if (!ProjectSynchronizer || ARow < 1 || ARow > LastRow)
        return;
    const int routes = CalyraManagerGridTracks->GetColCount();
    bool anyPOI = false;
    for (int c = 0; c < routes; ++c) {
        TCalyraProjectPOI *poi = ProjectSynchronizer->GetPOI(c, ARow - 1);
        anyPOI = anyPOI || poi;
        TCalyraMediaFileProperties *media = FirstMedia(poi);
        if (!media)
            continue;
        // The name without folder and extension.
        const std::u16string &path = media->GetFileName().str();
        const size_t slash = path.find_last_of(u"/\\");
        const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
        size_t stop = path.rfind(u'.');
        if (stop == std::u16string::npos || stop < start)
            stop = path.size();
        size_t begin = start;
        while (begin < stop && !(path[begin] >= u'0' && path[begin] <= u'9'))
            ++begin;
        if (begin == stop)
            continue;
        std::string run;
        for (size_t i = begin; i < stop && path[i] >= u'0' && path[i] <= u'9'; ++i)
            run += char(path[i]);
        // The run as a number without its leading zeros, when the device
        // can hold it (as a typed number); otherwise the row keeps its
        // number rather than get one that the transfer cannot pack.
        const size_t nonZero = run.find_first_not_of('0');
        const AnsiString digits(nonZero == std::string::npos ? std::string("0") : run.substr(nonZero));
        if (IsStoredButtonNumber(digits))
            ProjectSynchronizer->SetButtonNumber(ARow - 1, digits);
        return;
    }
    // A row whose points' names hold no digit keeps the number it was
    // given; only a row without a point loses it.
    if (!anyPOI)
        ProjectSynchronizer->SetButtonNumber(ARow - 1, AnsiString());
}

// ---- removing media references ----

void TFrameEditPOIs::RemoveMedia(const char16_t *ConfirmKey, const char16_t *ProgressKey,
                                 bool (TCalyraManagerProjectSynchronizer::*Remove)(const TGridRect &))
{
    const TGridRect T = CalyraManagerGridTracks->GetSelection();
    if (!ProjectSynchronizer || !CalyraManagerGridTracks->DoesRectFitGrid(T))
        return;
    if (ShowMessageBox(GetOwner(), TranslateText(u"Warnings", ConfirmKey), u"POIs",
                       MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER) != IDYES)
        return;
    TWinControl *parent = GetParent();
    try {
        TCommandScope scope(GetOwner(), TranslateText(u"Progress", ProgressKey), true);
        if (parent)
            parent->Repaint();
        FProgressCount = 0;
        FProgressTotal = (T.Right - T.Left + 1) * Height(T);
        scope.Counting([this](TObject *s) { ActionCompleteProgress(s); });
        (ProjectSynchronizer->*Remove)(TGridRect{T.Left, T.Top - 1, T.Right, T.Bottom - 1});
        scope.Close();
    } catch (...) {
        if (parent)
            parent->Repaint();
        throw;
    }
    if (parent)
        parent->Repaint();
    RepaintGrids();
    RefreshValueEditor();
}

void TFrameEditPOIs::PopupTracksAudioRemoveClick(TObject *)
{
    RemoveMedia(u"DeleteAudioConfirmation", u"RemovingAudio", &TCalyraManagerProjectSynchronizer::RemoveAudios);
}

void TFrameEditPOIs::PopupTracksImageRemoveClick(TObject *)
{
    RemoveMedia(u"DeleteImageConfirmation", u"RemovingImage", &TCalyraManagerProjectSynchronizer::RemoveImages);
}

void TFrameEditPOIs::PopupTracksSubtitleRemoveClick(TObject *)
{
    RemoveMedia(u"DeleteSubtitleConfirmation", u"RemovingSubtitle",
                &TCalyraManagerProjectSynchronizer::RemoveSubtitles);
}

void TFrameEditPOIs::PopupTracksVideoRemoveClick(TObject *)
{
    RemoveMedia(u"DeleteVideoConfirmation", u"RemovingVideo", &TCalyraManagerProjectSynchronizer::RemoveVideos);
}

void TFrameEditPOIs::PopupTracksResetClick(TObject *)
{
    RepaintGrids();
    RefreshValueEditor();
}

// ---- wiring ----

void TFrameEditPOIs::WireMenus()
{
    TntPopupMenuTracks->OnPopup = [this](TObject *s) { TntPopupMenuTracksPopup(s); };
    TntPopupMenuNumbers->OnPopup = [this](TObject *s) { TntPopupMenuNumbersPopup(s); };
    TntPopupMenuTracks->OnBeforeShortCut = [this](TObject *s) { BeforeShortCut(s); };
    TntPopupMenuNumbers->OnBeforeShortCut = [this](TObject *s) { BeforeShortCut(s); };
    auto on = [](TMenuItem *Item, std::function<void()> F) { Item->OnClick = [F](TObject *) { F(); }; };
    on(PopupTracksSelectAll, [this] { PopupTracksSelectAllClick(this); });
    on(PopupNumbersSelectAll, [this] { PopupNumbersSelectAllClick(this); });
    on(PopupTracksSelectNone, [this] { PopupSelectNoneClick(this); });
    on(PopupNumbersSelectNone, [this] { PopupSelectNoneClick(this); });
    on(PopupTracksDelete, [this] { DeleteSelection(true, false); });
    on(PopupNumbersDelete, [this] { DeleteSelection(true, false); });
    on(PopupNumbersRemove, [this] { DeleteSelection(true, true); });
    on(PopupTracksRemove, [this] { DeleteSelection(!FSelectionInvalid, true); });
    on(PopupTracksCut, [this] { CutSelection(); });
    on(PopupNumbersCut, [this] { CutSelection(); });
    on(PopupTracksCopy, [this] { CopySelection(); });
    on(PopupNumbersCopy, [this] { CopySelection(); });
    on(PopupTracksPaste, [this] { PasteSelection(); });
    on(PopupNumbersPaste, [this] { PasteSelection(); });
    on(PopupTracksInsert, [this] { PopupTracksInsertClick(this); });
    on(PopupNumbersInsert, [this] { PopupNumbersInsertClick(this); });
    on(PopupTracksAudioPlay, [this] { PopupTracksAudioPlayClick(this); });
    on(PopupTracksAudioLocate, [this] { PopupTracksAudioLocateClick(this); });
    on(PopupTracksImageLocate, [this] { PopupTracksImageLocateClick(this); });
    on(PopupTracksSubtitleLocate, [this] { PopupTracksSubtitleLocateClick(this); });
    on(PopupTracksVideoLocate, [this] { PopupTracksVideoLocateClick(this); });
    on(PopupNumbersAutoSet, [this] { PopupNumbersAutoSetClick(this); });
    on(PopupNumbersGuessFromFilenames, [this] { PopupNumbersGuessFromFilenamesClick(this); });
    on(PopupTracksAudioRemove, [this] { PopupTracksAudioRemoveClick(this); });
    on(PopupTracksImageRemove, [this] { PopupTracksImageRemoveClick(this); });
    on(PopupTracksSubtitleRemove, [this] { PopupTracksSubtitleRemoveClick(this); });
    on(PopupTracksVideoRemove, [this] { PopupTracksVideoRemoveClick(this); });
    on(PopupTracksReset, [this] { PopupTracksResetClick(this); });
}
