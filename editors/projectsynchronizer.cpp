/*
 * Keeps a project and up to three optional views (a button-number grid, a tracks grid with one
 * column per route and a route list view) in step: each edit changes the project first, marks it
 * modified, then patches the matching cell or list item. Changes are announced through six
 * notifications. Raise computes a cached value and fires its handler at once, but between
 * BeginUpdate and the matching EndUpdate it only records the raise, and the outermost EndUpdate
 * fires each pending one once. Batch edits over grid rectangles or number ranges run inside such a
 * bracket through BracketGuard. In both grids row 0 is a header, so POI or button-number index i
 * sits in row i + 1.
 */
#include "projectsynchronizer.h"

#include "components/calyramanagergrid.h"
#include "model/calyrautils.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stringlist.h"
#include "services/translationengine.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

// Starts empty; nothing in this file assigns it.
TCalyraManagerProjectSynchronizer *ProjectSynchronizer = nullptr;

namespace {

// Passed as Kind to RemoveMedia, where any value other than audio, image or subtitle is handled as
// video.
enum MediaKind { mkAudio, mkImage, mkSubtitle, mkVideo };

// The route list's mark sub-items hold a single space for a set flag and nothing for a cleared
// one.
WideString Mark(bool Value) { return Value ? WideString(u" ") : WideString(); }

// Sub-item Index of Item = S; an item with fewer sub-items gets empty ones
// up to it.
void SetSubItem(TListItem *Item, int Index, const WideString &S)
{
    TListSubItems *subs = Item->GetSubItems();
    // With one sub-item and Index 3, three empty sub-items are added so that Put can write index
    // 3.
    while (subs->Count() <= Index)
        subs->Add(WideString());
    subs->Put(Index, S);
}

// Closes a bracket when the operation that opened it leaves by an
// exception, so that no bracket stays open.
class BracketGuard {
public:
    // Opens the bracket on construction; Close ends it and clears m_open so the destructor does
    // not end it a second time.
    explicit BracketGuard(TCalyraManagerProjectSynchronizer *S) : m_s(S) { m_s->BeginUpdate(); }
    ~BracketGuard()
    {
        if (m_open)
            m_s->EndUpdate();
    }
    void Close()
    {
        m_open = false;
        m_s->EndUpdate();
    }

private:
    TCalyraManagerProjectSynchronizer *m_s;
    bool m_open = true;
};

}  // namespace

TCalyraManagerProjectSynchronizer::TCalyraManagerProjectSynchronizer() = default;
TCalyraManagerProjectSynchronizer::~TCalyraManagerProjectSynchronizer() = default;

// ---- notifications and the update bracket ----

void TCalyraManagerProjectSynchronizer::BeginUpdate()
{
    // Only the outermost bracket clears the flags, so raises recorded inside nested brackets
    // survive until the outer one fires.
    if (FUpdateCount == 0) {
        FPending.fill(false);
        FStale.fill(false);
    }
    ++FUpdateCount;
}

void TCalyraManagerProjectSynchronizer::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, keeping the counter from going
    // negative.
    if (FUpdateCount == 0)
        return;
    if (FUpdateCount == 1) {
        // The counter drops only afterwards: what the handlers raise now is
        // recorded, not fired.
        for (int x = 0; x < hCount; ++x) {
            const Held X = Held(x);
            // A pending notification without a handler is neither computed nor fired; the others
            // fire in Held order.
            if (!FPending[x] || !Assigned(X))
                continue;
            // Values that Raise deferred are walked here, once per bracket.
            if (FStale[x]) {
                ComputeValue(X);
                FStale[x] = false;
            }
            Fire(X);
        }
    }
    --FUpdateCount;
}

void TCalyraManagerProjectSynchronizer::Raise(Held X)
{
    // Outside a bracket, a POI count or project size that nobody follows is
    // not walked: the next raise that someone follows walks it.
    if (FUpdateCount == 0 && !Assigned(X) && (X == hPOICount || X == hProjectSize))
        return;
    // A raise skipped above never gets here, so it leaves no pending flag for EndUpdate.
    FPending[X] = true;
    if (FUpdateCount == 0) {
        ComputeValue(X);
        FStale[X] = false;
        Fire(X);
        return;
    }
    // The POI count and the project size walk the whole project (262144
    // slots when it is full). Inside a bracket they are taken once, when
    // the bracket fires them, so that a batch of N edits costs one walk and
    // not N; the cheap values are kept at each raise.
    if (X == hPOICount || X == hProjectSize)
        FStale[X] = true;
    else
        ComputeValue(X);
}

void TCalyraManagerProjectSynchronizer::ComputeValue(Held X)
{
    // Without a project the values are 0.
    switch (X) {
    case hProduct:
        // The product passes through signed char, so a product byte of 255 is reported as -1.
        FProduct = FProject ? int(static_cast<signed char>(FProject->GetProduct())) : 0;
        break;
    case hRouteCount:
        FRouteCount = FProject ? FProject->GetRouteCount() : 0;
        break;
    case hPOICount:
        FPOICount = FProject ? FProject->GetPOICount() : 0;
        break;
    case hProjectSize: {
        int missing = 0;
        // GetCardMediaSize also counts the missing files, which the size notification passes along
        // with the size.
        FProjectSize = FProject ? static_cast<int64_t>(FProject->GetCardMediaSize(false, missing)) : 0;
        FMissingFiles = missing;
        break;
    }
    default:
        break;
    }
}

// Tells whether X has a handler; Raise and EndUpdate use it to skip work that nobody follows.
bool TCalyraManagerProjectSynchronizer::Assigned(Held X) const
{
    switch (X) {
    case hProduct:
        return bool(OnProductHasChanged);
    case hRouteCount:
        return bool(OnRouteCountHasChanged);
    case hPOICount:
        return bool(OnPOICountHasChanged);
    case hProjectSize:
        return bool(OnProjectSizeHasChanged);
    case hProjectState:
        return bool(OnProjectStateHasChanged);
    case hSettings:
        return bool(OnSettingsHaveChanged);
    default:
        return false;
    }
}

void TCalyraManagerProjectSynchronizer::Fire(Held X)
{
    switch (X) {
    case hProduct:
        if (OnProductHasChanged)
            OnProductHasChanged(this, FProduct);
        break;
    case hRouteCount:
        if (OnRouteCountHasChanged)
            OnRouteCountHasChanged(this, FRouteCount);
        break;
    case hPOICount:
        if (OnPOICountHasChanged)
            OnPOICountHasChanged(this, FPOICount);
        break;
    case hProjectSize:
        if (OnProjectSizeHasChanged)
            OnProjectSizeHasChanged(this, FProjectSize, FMissingFiles);
        break;
    case hProjectState:
        if (OnProjectStateHasChanged)
            OnProjectStateHasChanged(this);
        break;
    case hSettings:
        if (OnSettingsHaveChanged)
            OnSettingsHaveChanged(this);
        break;
    default:
        break;
    }
}

void TCalyraManagerProjectSynchronizer::DoProductHasChanged() { Raise(hProduct); }
void TCalyraManagerProjectSynchronizer::DoRouteCountHasChanged() { Raise(hRouteCount); }
void TCalyraManagerProjectSynchronizer::DoPOICountHasChanged() { Raise(hPOICount); }
void TCalyraManagerProjectSynchronizer::DoProjectSizeHasChanged() { Raise(hProjectSize); }
void TCalyraManagerProjectSynchronizer::DoProjectStateHasChanged() { Raise(hProjectState); }
void TCalyraManagerProjectSynchronizer::DoSettingsHaveChanged() { Raise(hSettings); }

void TCalyraManagerProjectSynchronizer::MarkModified()
{
    // FProject is used unchecked; each caller in this file has found a project, route or POI, or a
    // successful SetButtonNumber, first.
    FProject->SetModified();
    DoProjectStateHasChanged();
}

void TCalyraManagerProjectSynchronizer::FireActionComplete()
{
    // Fired by POI moves, deletions, media removals and button-number clears and moves, even when
    // the slot was empty.
    if (OnActionComplete)
        OnActionComplete(this);
}

// ---- whole views ----

void TCalyraManagerProjectSynchronizer::SetNumbersHeader()
{
    // The header goes into column 1 of row 0; the numbers fill column 1 below it.
    FGridNumbers->SetCells(1, 0, TranslateText(u"FrameEditPOIs::CalyraManagerGridNumbers", u"POI"));
}

void TCalyraManagerProjectSynchronizer::Clear()
{
    if (FProject)
        FProject->Clear();
    if (FGridNumbers) {
        FGridNumbers->CleanUp();
        SetNumbersHeader();
    }
    if (FGridTracks)
        FGridTracks->CleanUp();
    if (FListView)
        FListView->GetItems()->Clear();
    // Every notification is raised so followers see the emptied project; outside a bracket the POI
    // count and size are still skipped when nobody follows them.
    for (int x = 0; x < hCount; ++x)
        Raise(Held(x));
}

bool TCalyraManagerProjectSynchronizer::RebuildViews()
{
    if (!FProject)
        return false;

    // On a consistency exception the flag drops and the list's update
    // closes; the views stay as far as they were filled.
    struct RebuildGuard {
        TCalyraManagerProjectSynchronizer *s;
        TListItems *items = nullptr;
        // items is set only while the list view is inside its BeginUpdate, so the destructor
        // closes exactly an open update.
        ~RebuildGuard()
        {
            if (items)
                items->EndUpdate();
            s->Rebuilding = false;
        }
    } guard{this};
    // Set after the guard exists, so every exit, thrown or not, clears it.
    Rebuilding = true;

    if (FGridNumbers) {
        FGridNumbers->CleanUp();
        SetNumbersHeader();
        const int last = FProject->GetLastButtonNumberIndex();
        for (int r = 0; r <= last; ++r) {
            // The last grid row holds index rows - 2, since row 0 is the header; a larger stored
            // index throws instead of being dropped.
            if (r >= FGridNumbers->GetRowCount() - 1)
                throw Exception("Button number index is too large !");
            FGridNumbers->SetCells(1, r + 1, FProject->GetButtonNumber(r).ToWide());
        }
    }
    if (FGridTracks)
        FGridTracks->CleanUp();
    if (FListView) {
        guard.items = FListView->GetItems();
        guard.items->BeginUpdate();
        guard.items->Clear();
    }

    // A media file counted for an earlier route counts 0 for a later one.
    TTntStringList counted;
    // Case-insensitive and sorted, so one media file named with different case is still counted
    // once across routes.
    counted.SetCaseSensitive(false);
    counted.SetSorted(true);
    const int routeCount = FProject->GetRouteCount();
    for (int c = 0; c < routeCount; ++c) {
        TCalyraProjectRoute *route = FProject->GetRoute(c);
        if (!route)
            continue;
        if (FListView) {
            TListItem *item = FListView->GetItems()->Add();
            item->SetCaption(route->GetLabel());
            TListSubItems *subs = item->GetSubItems();
            // Sub-items go in the order the setters address them: 0 message pack name, 1 POI
            // count, 2 media size, 3 infrared mark, 4 radiofrequency mark.
            subs->Add(route->GetMessagePackName());
            subs->Add(IntToStr(route->GetPOICount()));
            int missing = 0;
            const uint64_t size = route->GetMediaSize(false, missing, &counted, TPOIMediaFileEvent());
            subs->Add(FormatMediaSize(missing, static_cast<int64_t>(size)));
            subs->Add(Mark(route->GetInfrared()));
            subs->Add(Mark(route->GetRadiofrequency()));
        }
        if (FGridTracks) {
            // Columns are added in route order, so the new column's index must equal the route
            // index c.
            if (FGridTracks->AddColumn(route->GetLabel()) != c)
                throw Exception("Route index doesn't match column index");
            FGridTracks->SetColWidths(c, route->GetColumnWidth());
        }
        // Nothing here changes the route, so its last numbered slot is
        // taken once.
        const int last = route->GetLastNumberedPOIIndex();
        for (int i = 0; i <= last; ++i) {
            TCalyraProjectPOI *poi = route->GetPOI(i);
            if (!poi)
                continue;
            // A POI's grid row is its own index plus one; an index of -1 gives row 0 and is
            // skipped.
            const int row = poi->GetIndex() + 1;
            if (row > 0 && FGridTracks) {
                if (row >= FGridTracks->GetRowCount())
                    throw Exception("POI index is too large !");
                FGridTracks->SetCells(c, row, poi->GetAudio()->GetFileName());
            }
        }
    }
    if (guard.items) {
        // Ending the update here and clearing items keeps the guard from ending it again.
        guard.items->EndUpdate();
        guard.items = nullptr;
    }

    // Rebuilding is still set while these fire; the guard clears it on return.
    for (int x = 0; x < hCount; ++x)
        Raise(Held(x));
    return true;
}

// ---- routes ----

int TCalyraManagerProjectSynchronizer::AddRoute(const WideString &AName)
{
    if (!FProject)
        return -1;
    // The label names the route's folder on the card.
    const WideString name = RemoveForbiddenFileNameChars(AName);
    auto *route = new TCalyraProjectRoute(FProject, name);
    // The new route takes the index equal to the current route count.
    const int index = FProject->GetRouteCount();
    if (!FProject->SetRoute(index, route)) {
        // Slot 127 is taken: the refused route is ours to free.
        delete route;
        return -1;
    }
    MarkModified();
    // The tracks column and the list item made for the route must land at the route's own index.
    if (FGridTracks && FGridTracks->AddColumn(name) != index)
        throw Exception("Language index/grid column mismatch");
    if (FListView) {
        TListItem *item = FListView->GetItems()->Add();
        if (!item)
            return -1;
        if (item->GetIndex() != index)
            throw Exception("Language index/list item index mismatch");
        item->SetCaption(name);
        // One empty sub-item stands for the message pack name; later setters pad the rest through
        // SetSubItem.
        item->GetSubItems()->Add(WideString());
    }
    DoRouteCountHasChanged();
    return index;
}

TCalyraProjectRoute *TCalyraManagerProjectSynchronizer::GetRoute(int AIndex) const
{
    return FProject ? FProject->GetRoute(AIndex) : nullptr;
}

bool TCalyraManagerProjectSynchronizer::RenameRoute(int AIndex, const WideString &AName)
{
    TCalyraProjectRoute *route = GetRoute(AIndex);
    if (!route)
        return false;
    // The label names the route's folder on the card.
    const WideString name = RemoveForbiddenFileNameChars(AName);
    // An unchanged label returns true without marking the project modified; the label compared is
    // the one left after forbidden characters are removed.
    if (route->GetLabel() == name)
        return true;
    route->SetLabel(name);
    MarkModified();
    if (FGridTracks) {
        if (AIndex >= FGridTracks->GetColCount())
            return false;
        FGridTracks->SetCells(AIndex, 0, name);
    }
    if (FListView) {
        TListItem *item = FListView->GetItems()->GetItem(AIndex);
        if (!item)
            return false;
        item->SetCaption(name);
    }
    return true;
}

bool TCalyraManagerProjectSynchronizer::MoveRoute(int AFrom, int ATo)
{
    TCalyraProjectRoute *route = GetRoute(AFrom);
    if (!route)
        return false;
    if (AFrom == ATo)
        return true;
    // A target outside the slots is refused before anything changes.
    if (ATo < 0 || ATo >= TCalyraProjectFile::MaxRoutes)
        return false;
    // The project's route moves first; the grid column and the list item follow it.
    route->MoveTo(ATo, true);
    MarkModified();
    if (FGridTracks) {
        if (AFrom >= FGridTracks->GetColCount() || ATo >= FGridTracks->GetColCount())
            return false;
        FGridTracks->MoveColumn(AFrom, ATo);
    }
    if (FListView) {
        TListItems *items = FListView->GetItems();
        TListItem *old = items->GetItem(AFrom);
        if (!old)
            return false;
        items->BeginUpdate();
        const WideString caption = old->GetCaption();
        // The caption and five sub-items are copied before Delete, then put on the item inserted
        // at ATo, which is selected and focused.
        WideString subs[5];
        for (int k = 0; k < 5; ++k)
            subs[k] = old->GetSubItems()->Get(k);
        items->Delete(AFrom);
        TListItem *item = items->Insert(ATo);
        item->SetCaption(caption);
        for (const WideString &s : subs)
            item->GetSubItems()->Add(s);
        item->SetSelected(true);
        item->SetFocused(true);
        items->EndUpdate();
    }
    return true;
}

bool TCalyraManagerProjectSynchronizer::SetRouteMessagePackName(int AIndex, const WideString &AName)
{
    TCalyraProjectRoute *route = GetRoute(AIndex);
    if (!route)
        return false;
    if (route->GetMessagePackName() == AName)
        return true;
    route->SetMessagePackName(AName);
    MarkModified();
    if (FListView) {
        TListItem *item = FListView->GetItems()->GetItem(AIndex);
        if (!item)
            return false;
        // Sub-item 0 holds the message pack name.
        SetSubItem(item, 0, AName);
    }
    return true;
}

WideString TCalyraManagerProjectSynchronizer::GetRouteMessagePackName(int AIndex) const
{
    TCalyraProjectRoute *route = GetRoute(AIndex);
    return route ? route->GetMessagePackName() : WideString();
}

bool TCalyraManagerProjectSynchronizer::SetRouteInfoPOI(int ARoute, int AKey, int ACode)
{
    TCalyraProjectRoute *route = GetRoute(ARoute);
    if (!route)
        return false;
    // The code is compared and stored as unsigned, so ACode -1 becomes 0xFFFFFFFF; an unchanged
    // code leaves the project unmodified.
    if (uint32_t(ACode) != route->GetInfoPOI(AKey)) {
        route->SetInfoPOI(AKey, uint32_t(ACode));
        MarkModified();
    }
    return true;
}

int TCalyraManagerProjectSynchronizer::GetRouteInfoPOI(int ARoute, int AKey) const
{
    TCalyraProjectRoute *route = GetRoute(ARoute);
    // 0 when the route does not exist.
    return route ? int(route->GetInfoPOI(AKey)) : 0;
}

// After a yes/no property of a route changed: the project is modified and
// the route's mark in the list follows.
bool TCalyraManagerProjectSynchronizer::RouteFlagChanged(int ARoute, int ASubItem, bool AValue)
{
    MarkModified();
    if (FListView) {
        TListItem *item = FListView->GetItems()->GetItem(ARoute);
        if (!item)
            return false;
        SetSubItem(item, ASubItem, Mark(AValue));
    }
    return true;
}

bool TCalyraManagerProjectSynchronizer::SetRouteInfrared(int ARoute, bool AValue)
{
    TCalyraProjectRoute *route = GetRoute(ARoute);
    if (!route)
        return false;
    if (route->GetInfrared() == AValue)
        return true;
    route->SetInfrared(AValue);
    // Sub-item 3 is the infrared mark.
    return RouteFlagChanged(ARoute, 3, AValue);
}

bool TCalyraManagerProjectSynchronizer::GetRouteInfrared(int ARoute) const
{
    TCalyraProjectRoute *route = GetRoute(ARoute);
    return route && route->GetInfrared();
}

bool TCalyraManagerProjectSynchronizer::SetRouteRadiofrequency(int ARoute, bool AValue)
{
    TCalyraProjectRoute *route = GetRoute(ARoute);
    if (!route)
        return false;
    if (route->GetRadiofrequency() == AValue)
        return true;
    route->SetRadiofrequency(AValue);
    // Sub-item 4 is the radiofrequency mark.
    return RouteFlagChanged(ARoute, 4, AValue);
}

bool TCalyraManagerProjectSynchronizer::GetRouteRadiofrequency(int ARoute) const
{
    TCalyraProjectRoute *route = GetRoute(ARoute);
    return route && route->GetRadiofrequency();
}

bool TCalyraManagerProjectSynchronizer::DeleteRoute(int AIndex)
{
    if (AIndex < 0 || !FProject)
        return false;
    if (!FProject->DeleteRoute(AIndex))
        return false;
    MarkModified();
    if (FGridTracks) {
        if (AIndex >= FGridTracks->GetColCount())
            return false;
        FGridTracks->DeleteColumn(AIndex);
    }
    if (FListView) {
        if (AIndex >= FListView->GetItems()->Count())
            return false;
        FListView->GetItems()->Delete(AIndex);
    }
    // The deleted route's POIs and media leave the project, so the route count, the POI count and
    // the size are all raised.
    DoRouteCountHasChanged();
    DoPOICountHasChanged();
    DoProjectSizeHasChanged();
    return true;
}

// ---- POIs ----

bool TCalyraManagerProjectSynchronizer::TracksCellFits(int ARoute, int AIndex) const
{
    // Row 0 is the header, so with 101 grid rows the valid indexes are 0 to 99; FGridTracks must
    // be set, which each caller checks first.
    return ARoute >= 0 && ARoute < FGridTracks->GetColCount() && AIndex >= 0 &&
           AIndex < FGridTracks->GetRowCount() - 1;
}

bool TCalyraManagerProjectSynchronizer::AddPOI(int ARoute, int AIndex, const WideString &AFileName)
{
    // A negative index is refused before the route is looked up.
    TCalyraProjectRoute *route = AIndex >= 0 ? GetRoute(ARoute) : nullptr;
    if (!route)
        return false;
    auto *poi = new TCalyraProjectPOI(route, AFileName);
    if (!route->SetPOI(AIndex, poi)) {
        // The route refused the POI, so it is freed here.
        delete poi;
        return false;
    }
    MarkModified();
    if (FGridTracks) {
        if (!TracksCellFits(ARoute, AIndex))
            return false;
        // The grid row is AIndex + 1, below the header.
        FGridTracks->SetCells(ARoute, AIndex + 1, AFileName);
    }
    DoPOICountHasChanged();
    DoProjectSizeHasChanged();
    return true;
}

TCalyraProjectPOI *TCalyraManagerProjectSynchronizer::GetPOI(int ARoute, int AIndex) const
{
    if (AIndex < 0)
        return nullptr;
    TCalyraProjectRoute *route = GetRoute(ARoute);
    return route ? route->GetPOI(AIndex) : nullptr;
}

bool TCalyraManagerProjectSynchronizer::MovePOI(int ARoute, int AIndex, int ANewRoute, int ANewIndex)
{
    if (!FProject)
        return false;
    // Moving a slot onto itself succeeds without any change or notification.
    if (ARoute == ANewRoute && AIndex == ANewIndex)
        return true;
    TCalyraProjectRoute *route = GetRoute(ARoute);
    if (AIndex < 0 || ANewIndex < 0 || !route)
        return false;
    TCalyraProjectPOI *poi = route->GetPOI(AIndex);
    // An empty source slot moves nothing but still completes the action and succeeds.
    if (!poi) {
        FireActionComplete();
        return true;
    }
    if (ARoute == ANewRoute) {
        poi->MoveTo(ANewIndex, false);
    } else {
        // Only the audio file goes along; a route slot without a route
        // makes the POI constructor raise.
        TCalyraProjectRoute *target = GetRoute(ANewRoute);
        auto *moved = new TCalyraProjectPOI(target, poi->GetAudio()->GetFileName());
        if (!target->SetPOI(ANewIndex, moved)) {
            delete moved;
            return false;
        }
        // The source POI is deleted only after the target route has accepted its copy.
        if (!route->DeletePOI(AIndex))
            return false;
    }
    MarkModified();
    if (FGridTracks) {
        if (!TracksCellFits(ARoute, AIndex) || !TracksCellFits(ANewRoute, ANewIndex))
            return false;
        // Within route 0, moving index 2 to 5 puts row 3's text in row 6 and row 6's old text in
        // row 3; across routes, row 3 is emptied.
        const WideString text = FGridTracks->GetCells(ARoute, AIndex + 1);
        // Within a route the two slots exchanged their POIs: the occupant's
        // text goes to the source cell. Across routes the occupant is gone.
        const WideString back = ARoute == ANewRoute ? FGridTracks->GetCells(ANewRoute, ANewIndex + 1) : WideString();
        FGridTracks->SetCells(ANewRoute, ANewIndex + 1, text);
        FGridTracks->SetCells(ARoute, AIndex + 1, back);
    }
    FireActionComplete();
    return true;
}

bool TCalyraManagerProjectSynchronizer::DeletePOI(int ARoute, int AIndex)
{
    TCalyraProjectRoute *route = AIndex >= 0 ? GetRoute(ARoute) : nullptr;
    if (!route)
        return false;
    // Counts and size are raised only when a POI was really deleted; an empty slot still completes
    // the action and returns true.
    if (route->DeletePOI(AIndex)) {
        MarkModified();
        if (FGridTracks) {
            if (!TracksCellFits(ARoute, AIndex))
                return false;
            FGridTracks->SetCells(ARoute, AIndex + 1, WideString());
        }
        DoPOICountHasChanged();
        DoProjectSizeHasChanged();
    }
    FireActionComplete();
    return true;
}

bool TCalyraManagerProjectSynchronizer::RemoveMedia(int ARoute, int AIndex, int Kind)
{
    TCalyraProjectRoute *route = AIndex >= 0 ? GetRoute(ARoute) : nullptr;
    TCalyraProjectPOI *poi = route ? route->GetPOI(AIndex) : nullptr;
    if (!poi)
        return false;
    bool has = false, stays = false;
    TCalyraMediaFileProperties *media = nullptr;
    switch (Kind) {
    case mkAudio:
        has = poi->HasAudio();
        // Audio is removed alone while any other medium remains; an image, subtitle or video is
        // removed alone only while audio remains.
        stays = poi->HasVideo() || poi->HasImage() || poi->HasSubtitle();
        media = poi->GetAudio();
        break;
    case mkImage:
        has = poi->HasImage();
        stays = poi->HasAudio();
        media = poi->GetImage();
        break;
    case mkSubtitle:
        has = poi->HasSubtitle();
        stays = poi->HasAudio();
        media = poi->GetSubtitle();
        break;
    default:
        has = poi->HasVideo();
        stays = poi->HasAudio();
        media = poi->GetVideo();
        break;
    }
    if (has) {
        // A POI with audio and an image loses only the audio file name when its audio is removed,
        // and its grid cell is left as it is; removing the image of a POI that has only an image
        // deletes the whole POI and empties its cell.
        if (stays) {
            media->SetFileName(WideString());
            MarkModified();
        } else {
            route->DeletePOI(AIndex);
            MarkModified();
            if (FGridTracks) {
                if (!TracksCellFits(ARoute, AIndex))
                    return false;
                FGridTracks->SetCells(ARoute, AIndex + 1, WideString());
            }
        }
        // Raised only when the chosen medium was present.
        DoPOICountHasChanged();
        DoProjectSizeHasChanged();
    }
    FireActionComplete();
    return true;
}

bool TCalyraManagerProjectSynchronizer::RemoveAudio(int ARoute, int AIndex) { return RemoveMedia(ARoute, AIndex, mkAudio); }
bool TCalyraManagerProjectSynchronizer::RemoveImage(int ARoute, int AIndex) { return RemoveMedia(ARoute, AIndex, mkImage); }
bool TCalyraManagerProjectSynchronizer::RemoveSubtitle(int ARoute, int AIndex)
{
    return RemoveMedia(ARoute, AIndex, mkSubtitle);
}
bool TCalyraManagerProjectSynchronizer::RemoveVideo(int ARoute, int AIndex) { return RemoveMedia(ARoute, AIndex, mkVideo); }

bool TCalyraManagerProjectSynchronizer::MovePOIs(int ADestCol, int ADestRow, const TGridRect &ASource)
{
    // Offsets from the source rectangle's top-left corner to the destination.
    const int dCol = ADestCol - ASource.Left;
    const int dRow = ADestRow - ASource.Top;
    BracketGuard bracket(this);
    // Orders that never overwrite a slot not moved yet.
    std::vector<int> rows, cols;
    for (int r = ASource.Top; r <= ASource.Bottom; ++r)
        rows.push_back(r);
    for (int c = ASource.Left; c <= ASource.Right; ++c)
        cols.push_back(c);
    // Moving down, rows run bottom to top: shifting rows 2 to 4 down by one moves 4 to 5 first,
    // then 3 to 4, then 2 to 3; columns reverse the same way when moving right.
    if (dRow > 0)
        std::reverse(rows.begin(), rows.end());
    if (dCol > 0)
        std::reverse(cols.begin(), cols.end());
    if (FGridTracks) {
        // Any occupied source slot whose target index would lie past the last grid row refuses the
        // whole move before anything changes.
        const int rowCount = FGridTracks->GetRowCount();
        for (int r : rows)
            for (int c : cols)
                if (GetPOI(c, r) && r + dRow >= rowCount - 1) {
                    // Closed here so that the bracket ends before the early return.
                    bracket.Close();
                    return false;
                }
    }
    bool result = true;
    // A failed single move does not stop the others; it only makes the result false.
    for (int r : rows)
        for (int c : cols)
            if (!MovePOI(c, r, c + dCol, r + dRow))
                result = false;
    bracket.Close();
    return result;
}

// Calls Op(column, row) for each slot of ARect, rows outermost, inside one bracket so each
// notification fires once for the whole rectangle.
bool TCalyraManagerProjectSynchronizer::ForEachSlot(const TGridRect &ARect,
                                                    bool (TCalyraManagerProjectSynchronizer::*Op)(int, int))
{
    BracketGuard bracket(this);
    bool result = true;
    for (int r = ARect.Top; r <= ARect.Bottom; ++r)
        for (int c = ARect.Left; c <= ARect.Right; ++c)
            if (!(this->*Op)(c, r))
                result = false;
    bracket.Close();
    return result;
}

bool TCalyraManagerProjectSynchronizer::DeletePOIs(const TGridRect &ARect)
{
    return ForEachSlot(ARect, &TCalyraManagerProjectSynchronizer::DeletePOI);
}
bool TCalyraManagerProjectSynchronizer::RemoveAudios(const TGridRect &ARect)
{
    return ForEachSlot(ARect, &TCalyraManagerProjectSynchronizer::RemoveAudio);
}
bool TCalyraManagerProjectSynchronizer::RemoveImages(const TGridRect &ARect)
{
    return ForEachSlot(ARect, &TCalyraManagerProjectSynchronizer::RemoveImage);
}
bool TCalyraManagerProjectSynchronizer::RemoveSubtitles(const TGridRect &ARect)
{
    return ForEachSlot(ARect, &TCalyraManagerProjectSynchronizer::RemoveSubtitle);
}
bool TCalyraManagerProjectSynchronizer::RemoveVideos(const TGridRect &ARect)
{
    return ForEachSlot(ARect, &TCalyraManagerProjectSynchronizer::RemoveVideo);
}

// ---- button numbers ----

bool TCalyraManagerProjectSynchronizer::SetButtonNumber(int AIndex, const AnsiString &AText)
{
    if (!FProject || AIndex < 0)
        return false;
    // An unchanged number returns true without marking the project modified or raising anything.
    if (FProject->GetButtonNumber(AIndex) == AText)
        return true;
    if (!FProject->SetButtonNumber(AIndex, AText))
        return false;
    MarkModified();
    // The counters of the POI count's notification include the numbers set.
    DoPOICountHasChanged();
    if (FGridNumbers) {
        if (AIndex >= FGridNumbers->GetRowCount() - 1)
            return false;
        // The grid row is AIndex + 1, below the header.
        FGridNumbers->SetCells(1, AIndex + 1, AText.ToWide());
    }
    return true;
}

AnsiString TCalyraManagerProjectSynchronizer::GetButtonNumber(int AIndex) const
{
    return FProject ? FProject->GetButtonNumber(AIndex) : AnsiString();
}

bool TCalyraManagerProjectSynchronizer::ClearButtonNumber(int AIndex)
{
    // SetButtonNumber does the clearing; MarkModified and FireActionComplete follow only when it
    // succeeded.
    if (!SetButtonNumber(AIndex, AnsiString()))
        return false;
    MarkModified();
    FireActionComplete();
    return true;
}

bool TCalyraManagerProjectSynchronizer::MoveButtonNumbers(int AFirst, int ALast, int ADest)
{
    const int d = ADest - AFirst;
    if (d == 0)
        return true;
    BracketGuard bracket(this);
    bool result = true;
    // The order makes an overlapping block arrive whole.
    const int from = d < 0 ? AFirst : ALast;
    const int to = d < 0 ? ALast : AFirst;
    const int step = d < 0 ? 1 : -1;
    // An empty range, ALast before AFirst, moves nothing.
    if ((step > 0 && from <= to) || (step < 0 && from >= to))
        for (int i = from;; i += step) {
            const AnsiString t = GetButtonNumber(i);
            if (!SetButtonNumber(i + d, t))
                result = false;
            if (!SetButtonNumber(i, AnsiString()))
                result = false;
            // Fired once per number moved.
            FireActionComplete();
            if (i == to)
                break;
        }
    bracket.Close();
    return result;
}

bool TCalyraManagerProjectSynchronizer::ClearButtonNumbers(int AFirst, int ALast)
{
    // One bracket around all clears, so the POI count fires once for the range.
    BracketGuard bracket(this);
    bool result = true;
    for (int i = AFirst; i <= ALast; ++i)
        if (!ClearButtonNumber(i))
            result = false;
    bracket.Close();
    return result;
}

// ---- checks before a transfer ----

int CompareButtonNumberItems(TTntStringList *List, int Index1, int Index2)
{
    // Orders by packed code; a text that is no button number packs to 0 and sorts first.
    const uint32_t c1 = PackButtonNumber(List->Get(Index1).ToAnsi());
    const uint32_t c2 = PackButtonNumber(List->Get(Index2).ToAnsi());
    if (c1 < c2)
        return -1;
    if (c1 > c2)
        return 1;
    return 0;
}

bool TCalyraManagerProjectSynchronizer::FinishFindings(TTntStringList &Found, AnsiString &AList)
{
    AList = AnsiString();
    if (Found.Count() == 0)
        return false;
    // Sorts indexes instead of the list, leaving the sorted string list as it is; stable_sort
    // keeps the list's own order among equal codes.
    std::vector<int> order(size_t(Found.Count()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return CompareButtonNumberItems(&Found, a, b) < 0; });
    for (size_t k = 0; k < order.size(); ++k) {
        if (k)
            AList += ", ";
        // Entries are joined with ", "; with no findings AList stays empty and the result is
        // false.
        AList += Found.Get(order[k]).ToAnsi();
    }
    return true;
}

bool TCalyraManagerProjectSynchronizer::GetDuplicateButtonNumbers(TObject *, AnsiString &AList)
{
    AList = AnsiString();
    if (!FGridNumbers)
        return false;
    TTntStringList found;
    found.SetCaseSensitive(false);
    found.SetSorted(true);
    // A row repeats a number when some row above holds the same code: two
    // spellings of one code ("1a", "1A") are one number. Texts that are no
    // button number are compared as they are written.
    std::unordered_set<uint32_t> codes;
    std::set<std::string> texts;
    const int rows = FGridNumbers->GetRowCount();
    // Reads the grid, not the project, from the first row below the header.
    for (int i = 1; i < rows; ++i) {
        const AnsiString text = FGridNumbers->GetCells(1, i).ToAnsi();
        if (text.IsEmpty())
            continue;
        const uint32_t code = PackButtonNumber(text);
        if (code) {
            // The first occurrence is only remembered; each later one is added in the code's
            // unpacked spelling.
            if (!codes.insert(code).second)
                found.Add(UnpackButtonNumber(code).ToWide());
        } else if (!texts.insert(text.str()).second) {
            found.Add(text.ToWide());
        }
    }
    return FinishFindings(found, AList);
}

bool TCalyraManagerProjectSynchronizer::GetMissingButtonNumbers(TObject *, AnsiString &AList)
{
    AList = AnsiString();
    if (!FProject)
        return false;
    TTntStringList found;
    found.SetCaseSensitive(false);
    found.SetSorted(true);
    // numbered[j] tells whether slot j holds a valid button number.
    std::vector<bool> numbered(TCalyraProjectRoute::MaxPOIs);
    for (int j = 0; j < TCalyraProjectRoute::MaxPOIs; ++j)
        numbered[size_t(j)] = PackButtonNumber(FProject->GetButtonNumber(j)) != 0;
    const int routeCount = FProject->GetRouteCount();
    for (int c = 0; c < routeCount; ++c) {
        TCalyraProjectRoute *route = FProject->GetRoute(c);
        if (!route)
            continue;
        // Each route with a POI in an unnumbered slot adds that slot, counted from 1 as the grid
        // rows show it.
        for (int j = 0; j < TCalyraProjectRoute::MaxPOIs; ++j)
            if (route->GetPOI(j) && !numbered[size_t(j)])
                found.Add(IntToStr(j + 1));
    }
    return FinishFindings(found, AList);
}

bool TCalyraManagerProjectSynchronizer::GetUselessButtonNumbers(TObject *, AnsiString &AList)
{
    AList = AnsiString();
    if (!FProject || !FGridNumbers)
        return false;
    TTntStringList found;
    found.SetCaseSensitive(false);
    found.SetSorted(true);
    const int last = FProject->GetLastButtonNumberIndex();
    const int routeCount = FProject->GetRouteCount();
    // A valid number is unused when no route has a POI in its slot; texts that are no button
    // number are skipped.
    for (int i = 0; i <= last; ++i) {
        const uint32_t code = PackButtonNumber(FProject->GetButtonNumber(i));
        if (!code)
            continue;
        bool used = false;
        for (int c = 0; c < routeCount && !used; ++c) {
            TCalyraProjectRoute *route = FProject->GetRoute(c);
            used = route && route->GetPOI(i);
        }
        if (!used)
            found.Add(UnpackButtonNumber(code).ToWide());
    }
    return FinishFindings(found, AList);
}
