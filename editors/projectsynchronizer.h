// The one mediator between the open project and the three views of its
// structure: the routes list of the routes tab and the button-number and
// tracks grids of the points-of-interest tab. Every structural edit goes
// through it: it changes the project, marks it modified, brings the
// affected cells, columns and list items up to date and raises the
// notifications the main window, the summary and the routes tab follow.
//
// The views:
// - route slot c = tracks-grid column c = route-list item c;
// - POI slot r of every route = grid row r + 1; row 0 of a tracks column
//   holds the route's label, the cell of an occupied slot the path of the
//   POI's audio file as it was created;
// - button-number grid: column 1, row r + 1 holds the number of row r as
//   stored in the project;
// - list item c: caption = label; sub-items: message pack, POI count, media
//   size, infrared mark, radio mark (" " when set, "" when not).
//
// Six notifications are held inside BeginUpdate / EndUpdate brackets and
// fired once each, in their order (product, route count, POI count, project
// size, project state, settings), when the outermost bracket closes.
// OnActionComplete is never held.
//
// The synchronizer owns nothing: project, grids and list belong to others;
// any of them may be unset, and an unset view is skipped.
#pragma once

#include "platform/vcl/classes.h"

#include <array>
#include <cstdint>
#include <functional>

class TCalyraProjectFile;
class TCalyraProjectRoute;
class TCalyraProjectPOI;
class TCalyraManagerGrid;
class TTntListView;
class TTntStringList;
struct TGridRect;

using TSynchronizerCountEvent = std::function<void(TObject *Sender, int ACount)>;
using TSynchronizerSizeEvent = std::function<void(TObject *Sender, int64_t ASize, int AMissingFiles)>;

class TCalyraManagerProjectSynchronizer : public TObject {
public:
    TCalyraManagerProjectSynchronizer();
    ~TCalyraManagerProjectSynchronizer() override;
    AnsiString ClassName() const override { return "TCalyraManagerProjectSynchronizer"; }

    // The setters store the pointer only.
    TCalyraProjectFile *GetProject() const { return FProject; }
    void SetProject(TCalyraProjectFile *Value) { FProject = Value; }
    TCalyraManagerGrid *GetGridNumbers() const { return FGridNumbers; }
    void SetGridNumbers(TCalyraManagerGrid *Value) { FGridNumbers = Value; }
    TCalyraManagerGrid *GetGridTracks() const { return FGridTracks; }
    void SetGridTracks(TCalyraManagerGrid *Value) { FGridTracks = Value; }
    TTntListView *GetListView() const { return FListView; }
    void SetListView(TTntListView *Value) { FListView = Value; }

    // The held notifications 1 to 6, in their order, and OnActionComplete.
    // The project size is what a transfer puts on the card
    // (TCalyraProjectFile::GetCardMediaSize, start-up media included).
    TSynchronizerCountEvent OnProductHasChanged;
    TSynchronizerCountEvent OnRouteCountHasChanged;
    TSynchronizerCountEvent OnPOICountHasChanged;
    TSynchronizerSizeEvent OnProjectSizeHasChanged;
    TNotifyEvent OnProjectStateHasChanged;
    TNotifyEvent OnSettingsHaveChanged;
    TNotifyEvent OnActionComplete;

    // True only while RebuildViews fills the views.
    bool Rebuilding = false;

    // Opens a bracket; brackets nest. The outermost one clears the pending
    // notifications.
    void BeginUpdate();
    // Closes a bracket; the outermost close fires each notification raised
    // since it opened, once, in order. Without an open bracket nothing.
    void EndUpdate();
    int GetUpdateCount() const { return FUpdateCount; }

    // Raise a held notification: at once outside a bracket, else at the
    // outermost EndUpdate. They read the project, which must be set.
    void DoProductHasChanged();
    void DoRouteCountHasChanged();
    void DoPOICountHasChanged();
    void DoProjectSizeHasChanged();
    void DoProjectStateHasChanged();
    void DoSettingsHaveChanged();

    // Empties the project (not marked modified) and every view, then raises
    // notifications 1 to 6.
    void Clear();
    // Refills every view from the project; false, nothing done, without a
    // project. Raises "Button number index is too large !", "Route index
    // doesn't match column index" or "POI index is too large !" when the
    // views cannot hold what the project holds.
    bool RebuildViews();

    // Routes. A route index is a project slot (0..127).
    // Adds a route labelled AName less the characters a folder name may not
    // hold (RemoveForbiddenFileNameChars). The new route's slot (after the
    // highest occupied one), -1 when none was added. Raises "Language index/grid column mismatch" or "Language
    // index/list item index mismatch" when a view disagrees.
    int AddRoute(const WideString &AName);
    // Null without a project, for an empty or invalid slot.
    TCalyraProjectRoute *GetRoute(int AIndex) const;
    // Labels the route AName less the characters a folder name may not hold;
    // false for an empty or invalid slot.
    bool RenameRoute(int AIndex, const WideString &AName);
    bool MoveRoute(int AFrom, int ATo);
    bool SetRouteMessagePackName(int AIndex, const WideString &AName);
    WideString GetRouteMessagePackName(int AIndex) const;
    // AKey 0..3: the yellow, green, red and sharp keys; ACode a button code.
    bool SetRouteInfoPOI(int ARoute, int AKey, int ACode);
    int GetRouteInfoPOI(int ARoute, int AKey) const;
    bool SetRouteInfrared(int ARoute, bool AValue);
    bool GetRouteInfrared(int ARoute) const;
    bool SetRouteRadiofrequency(int ARoute, bool AValue);
    bool GetRouteRadiofrequency(int ARoute) const;
    bool DeleteRoute(int AIndex);

    // POIs. A POI index is a route slot (0..2047), grid row - 1.
    bool AddPOI(int ARoute, int AIndex, const WideString &AFileName);
    // Null without a project, for AIndex < 0, a missing route or an empty
    // slot.
    TCalyraProjectPOI *GetPOI(int ARoute, int AIndex) const;
    bool MovePOI(int ARoute, int AIndex, int ANewRoute, int ANewIndex);
    bool DeletePOI(int ARoute, int AIndex);
    bool RemoveAudio(int ARoute, int AIndex);
    bool RemoveImage(int ARoute, int AIndex);
    bool RemoveSubtitle(int ARoute, int AIndex);
    bool RemoveVideo(int ARoute, int AIndex);
    // Rectangles of route indexes (columns) and POI indexes (rows).
    bool MovePOIs(int ADestCol, int ADestRow, const TGridRect &ASource);
    bool DeletePOIs(const TGridRect &ARect);
    bool RemoveAudios(const TGridRect &ARect);
    bool RemoveImages(const TGridRect &ARect);
    bool RemoveSubtitles(const TGridRect &ARect);
    bool RemoveVideos(const TGridRect &ARect);

    // Button numbers (8-bit texts, stored exactly as passed). A changed
    // number marks the project modified and raises the POI count, whose
    // counters include the numbers set.
    bool SetButtonNumber(int AIndex, const AnsiString &AText);
    // The stored text; "" without a project.
    AnsiString GetButtonNumber(int AIndex) const;
    bool ClearButtonNumber(int AIndex);
    bool MoveButtonNumbers(int AFirst, int ALast, int ADest);
    bool ClearButtonNumbers(int AFirst, int ALast);

    // Checks before a transfer: AList gets the findings joined with ", ",
    // sorted by button code; true when there were any.
    // Numbers used on more than one row of the button-number grid (one code
    // spelled twice, "1a" and "1A", counts as the same number).
    bool GetDuplicateButtonNumbers(TObject *Sender, AnsiString &AList);
    // Rows (1-based, as the grid shows them) that hold a POI in some route
    // but no valid button number.
    bool GetMissingButtonNumbers(TObject *Sender, AnsiString &AList);
    // Valid numbers on rows where no route holds a POI, in normal form.
    bool GetUselessButtonNumbers(TObject *Sender, AnsiString &AList);

private:
    enum Held { hProduct, hRouteCount, hPOICount, hProjectSize, hProjectState, hSettings, hCount };
    void Raise(Held X);
    void ComputeValue(Held X);
    void Fire(Held X);
    bool Assigned(Held X) const;
    void MarkModified();
    void FireActionComplete();
    void SetNumbersHeader();
    bool RemoveMedia(int ARoute, int AIndex, int Kind);
    bool RouteFlagChanged(int ARoute, int ASubItem, bool AValue);
    bool ForEachSlot(const TGridRect &ARect, bool (TCalyraManagerProjectSynchronizer::*Op)(int, int));
    bool FinishFindings(TTntStringList &Found, AnsiString &AList);
    bool TracksCellFits(int ARoute, int AIndex) const;

    TCalyraProjectFile *FProject = nullptr;
    TCalyraManagerGrid *FGridNumbers = nullptr;
    TCalyraManagerGrid *FGridTracks = nullptr;
    TTntListView *FListView = nullptr;

    int FUpdateCount = 0;
    std::array<bool, hCount> FPending{};
    // Raised inside a bracket with its value not computed yet (see Raise).
    std::array<bool, hCount> FStale{};
    int FProduct = 0;
    int FRouteCount = 0;
    int FPOICount = 0;
    int64_t FProjectSize = 0;
    int FMissingFiles = 0;
};

// The one synchronizer; null while none exists.
extern TCalyraManagerProjectSynchronizer *ProjectSynchronizer;

// Orders two items of List by their button codes (unsigned): -1, 0 or 1.
int CompareButtonNumberItems(TTntStringList *List, int Index1, int Index2);
