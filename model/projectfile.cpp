/*
 * Keeps the one open project: an array of owned route pointers indexed by slot, a heap table of
 * 2048 button numbers, the settings object, and the table-of-contents record the settings are
 * pointed at. The slot operations here keep each route's m_index equal to its slot. A destroyed
 * route clears its own slot through ForgetRoute, so deleting is enough to empty one. Counts and
 * media sizes walk the slots from 127 down, summing what each route reports. Long size walks show
 * a process box and repaint windows through a hook that the shell installs behind a mutex.
 */
#include "projectfile.h"

#include "calyrasettings.h"
#include "calyrautils.h"
#include "mediafileproperties.h"
#include "nativerecords.h"
#include "projectpoi.h"
#include "projectroute.h"
#include "version.h"

#include "../platform/vcl/stringlist.h"
#include "../services/processbox.h"
#include "../services/translationengine.h"

#include <algorithm>
#include <cstring>
#include <mutex>

TCalyraProjectFile *ProjectFile = nullptr;

namespace {

// Size a route query returns when it cannot give one. Such a result is left out of every sum,
// while that route's missing count still adds up.
constexpr uint64_t UnreadableSize = static_cast<uint64_t>(-1);

std::mutex s_repaintMutex;
TRepaintHook s_repaint;

// The hook is copied under the lock and called outside it. A repaint that takes long or installs
// another hook then neither holds nor waits on the non-recursive mutex.
void repaint(TComponent *window)
{
    TRepaintHook hook;
    {
        std::lock_guard<std::mutex> lock(s_repaintMutex);
        hook = s_repaint;
    }
    if (hook && window)
        hook(window);
}

bool inRouteRange(int Index) { return Index >= 0 && Index < TCalyraProjectFile::MaxRoutes; }
bool inButtonRange(int Index) { return Index >= 0 && Index < TCalyraProjectFile::MaxButtonNumbers; }

} // namespace

void SetProjectRepaintHook(TRepaintHook Hook)
{
    std::lock_guard<std::mutex> lock(s_repaintMutex);
    s_repaint = std::move(Hook);
}

TCalyraProjectFile::TCalyraProjectFile(TComponent *MainForm)
    : m_mainForm(MainForm),
      m_tableOfContents(std::make_unique<TTableOfContents>(0, WideString())),
      m_buttonNumbers(std::make_unique<std::array<AnsiString, MaxButtonNumbers>>()),
      m_settings(std::make_unique<TCalyraSettings>())
{
    // The settings reach the record through this pointer. m_settings is declared after
    // m_tableOfContents and so is destroyed first, which keeps the pointer valid for the settings'
    // whole life.
    m_settings->Contents = m_tableOfContents.get();
}

TCalyraProjectFile::~TCalyraProjectFile() { Clear(); }

void TCalyraProjectFile::New()
{
    Clear();
    m_modified = false;
    m_imported = false;
    m_fileName = WideString();
    m_stampedFile.clear();
}

void TCalyraProjectFile::Clear()
{
    m_settings->Reset();
    for (int i = MaxButtonNumbers - 1; i >= 0; --i)
        (*m_buttonNumbers)[size_t(i)] = AnsiString();
    m_tableOfContents->Reset();
    for (int i = MaxRoutes - 1; i >= 0; --i)
        delete m_routes[size_t(i)];  // each route empties its own slot
    m_carriedPacks.clear();
}

const TCarriedMessagePack *TCalyraProjectFile::GetCarriedMessagePack(const WideString &Name) const
{
    if (Name.IsEmpty() || m_carriedPacks.empty())
        return nullptr;
    // Keys are the upper-cased name, so "Tour" and "TOUR" find the same pack. Carrying a name
    // again in another case replaces the pack, and Name keeps the newer spelling.
    const auto it = m_carriedPacks.find(Name.UpperCase().str());
    return it == m_carriedPacks.end() ? nullptr : &it->second;
}

void TCalyraProjectFile::CarryMessagePack(const WideString &Name, const std::vector<WideString> &Messages)
{
    if (!Name.IsEmpty())
        m_carriedPacks[Name.UpperCase().str()] = TCarriedMessagePack{Name, Messages};
}

std::vector<TCarriedMessagePack> TCalyraProjectFile::GetCarriedMessagePacks() const
{
    std::vector<TCarriedMessagePack> packs;
    // std::map yields the packs sorted by their upper-cased key.
    for (const auto &[key, pack] : m_carriedPacks)
        packs.push_back(pack);
    return packs;
}

void TCalyraProjectFile::SetFileName(const WideString &FileName) { m_fileName = FileName; }
WideString TCalyraProjectFile::GetFileName() const { return m_fileName; }

int TCalyraProjectFile::GetRouteCount() const
{
    // Routes in slots 0 and 5 only give 6: empty slots below the highest one are counted.
    for (int i = MaxRoutes - 1; i >= 0; --i)
        if (m_routes[size_t(i)])
            return i + 1;
    return 0;
}

TCalyraProjectRoute *TCalyraProjectFile::GetRoute(int Index) const
{
    return inRouteRange(Index) ? m_routes[size_t(Index)] : nullptr;
}

bool TCalyraProjectFile::SetRoute(int Index, TCalyraProjectRoute *Route)
{
    if (!inRouteRange(Index) || !Route || Route->m_owner != this)
        return false;
    TCalyraProjectRoute *&slot = m_routes[size_t(Index)];
    if (slot == Route)
        return true;
    // A route sitting in another slot would end up in two and be freed twice.
    if (Route->m_index != -1)
        return false;
    // The old route's destructor calls ForgetRoute with this slot and empties it. The new route is
    // stored after that, so the destructor cannot clear it. An empty slot makes delete do nothing.
    delete slot;  // the previous occupant empties the slot
    slot = Route;
    Route->m_index = Index;
    return true;
}

// There is no range check: callers pass a slot they have just checked or looped over. An empty
// slot has no route to update.
void TCalyraProjectFile::SetRouteIndex(int Slot)
{
    if (TCalyraProjectRoute *r = m_routes[size_t(Slot)])
        r->m_index = Slot;
}

bool TCalyraProjectFile::DeleteRoute(int Index)
{
    if (!inRouteRange(Index))
        return false;
    // Example: routes in 0..4 and Index 2. The route is destroyed (clearing its slot), routes 3
    // and 4 move to 2 and 3, and every slot above moves down one. Slot 127 would otherwise keep a
    // second pointer to slot 126's route, hence the final null.
    delete m_routes[size_t(Index)];
    for (int i = Index; i < MaxRoutes - 1; ++i) {
        m_routes[size_t(i)] = m_routes[size_t(i + 1)];
        SetRouteIndex(i);
    }
    m_routes[MaxRoutes - 1] = nullptr;
    return true;
}

// Example: From 1, To 4. Slots 2, 3 and 4 move down to 1, 2 and 3, slot 1's content goes to 4, and
// every moved route has its m_index updated.
void TCalyraProjectFile::MoveRoute(int From, int To)
{
    if (!inRouteRange(From) || !inRouteRange(To) || From == To)
        return;
    TCalyraProjectRoute *taken = m_routes[size_t(From)];
    if (From < To) {
        for (int i = From; i < To; ++i) {
            m_routes[size_t(i)] = m_routes[size_t(i + 1)];
            SetRouteIndex(i);
        }
    } else {
        for (int i = From; i > To; --i) {
            m_routes[size_t(i)] = m_routes[size_t(i - 1)];
            SetRouteIndex(i);
        }
    }
    m_routes[size_t(To)] = taken;
    SetRouteIndex(To);
}

void TCalyraProjectFile::SwapRoutes(int A, int B)
{
    if (!inRouteRange(A) || !inRouteRange(B))
        return;
    std::swap(m_routes[size_t(A)], m_routes[size_t(B)]);
    SetRouteIndex(A);
    SetRouteIndex(B);
}

TCalyraProjectFile::TRouteCompaction TCalyraProjectFile::CompactRouteSlots()
{
    TRouteCompaction result;
    std::array<int, MaxRoutes> newSlot;
    newSlot.fill(-1);
    int next = 0;
    // newSlot maps each occupied slot to its packed place: routes at 0, 3 and 5 get 0, 1 and 2.
    // When the number of routes equals the highest slot + 1, no slot below it is empty.
    for (int i = 0; i < MaxRoutes; ++i) {
        if (m_routes[size_t(i)])
            newSlot[size_t(i)] = next++;
    }
    if (next == GetRouteCount())
        return result;  // no gap

    // This is read before the moves, as it names an old slot. With routes at 0, 3 and 5, start-up
    // route 3 becomes 1. An empty slot such as 4, or a record value outside 0..127, becomes -1.
    const int startup = GetStartupRoute();
    for (int i = 0; i < MaxRoutes; ++i) {
        const int to = newSlot[size_t(i)];
        if (to >= 0 && to != i)
            SwapRoutes(i, to);  // slot `to` is empty: every route below i is already in place
    }
    result.Moved = true;
    if (startup != -1) {
        if (inRouteRange(startup) && newSlot[size_t(startup)] >= 0) {
            SetStartupRoute(newSlot[size_t(startup)]);
        } else {
            SetStartupRoute(-1);
            result.StartupRouteDropped = true;
        }
    }
    return result;
}

void TCalyraProjectFile::ForgetRoute(int Index, TCalyraProjectRoute *Route)
{
    // The slot is cleared only while it holds Route, so a route destroyed after leaving its slot
    // cannot empty the slot of the route now there.
    if (inRouteRange(Index) && m_routes[size_t(Index)] == Route)
        m_routes[size_t(Index)] = nullptr;
}

bool TCalyraProjectFile::SetButtonNumber(int Index, const AnsiString &Number)
{
    if (!inButtonRange(Index))
        return false;
    (*m_buttonNumbers)[size_t(Index)] = Number;
    return true;
}

AnsiString TCalyraProjectFile::GetButtonNumber(int Index) const
{
    return inButtonRange(Index) ? (*m_buttonNumbers)[size_t(Index)] : AnsiString();
}

// Only rows with a number count, wherever they lie; empty rows between them add nothing.
int TCalyraProjectFile::GetButtonNumberCount() const
{
    int count = 0;
    for (const AnsiString &n : *m_buttonNumbers)
        if (!n.IsEmpty())
            ++count;
    return count;
}

int TCalyraProjectFile::GetLastButtonNumberIndex() const
{
    for (int i = MaxButtonNumbers - 1; i >= 0; --i)
        if (!(*m_buttonNumbers)[size_t(i)].IsEmpty())
            return i;
    return 0;
}

void TCalyraProjectFile::SetStartupRoute(int Route)
{
    // Resuming the last route (-1) is stored as MustRememberRoute set, with both route fields
    // zeroed. Any other value goes unchecked into the route field and its copy.
    TTableOfContentsRecord &r = *m_tableOfContents->Record;
    if (Route == -1) {
        r.MustRememberRoute = 1;
        r.StartUpRoute = 0;
        r.StartUpRouteCopy = 0;
    } else {
        r.MustRememberRoute = 0;
        r.StartUpRoute = Route;
        r.StartUpRouteCopy = Route;
    }
}

int TCalyraProjectFile::GetStartupRoute() const
{
    const TTableOfContentsRecord &r = *m_tableOfContents->Record;
    // While MustRememberRoute is set, StartUpRoute is not read at all.
    return r.MustRememberRoute ? -1 : int(r.StartUpRoute);
}

int TCalyraProjectFile::GetRemoteSendingDevice() const
{
    const TTableOfContentsRecord &r = *m_tableOfContents->Record;
    const bool rf = r.RemoteSendingRF != 0;
    const bool ir = r.RemoteSendingIR != 0;
    return rf && ir ? 3 : rf ? 1 : ir ? 2 : 0;
}

void TCalyraProjectFile::SetRouteSelectionMode(int Mode)
{
    if (Mode >= 0 && Mode <= 7)
        m_tableOfContents->Record->RouteSelectionMode = Mode;
}

int TCalyraProjectFile::GetRouteSelectionMode() const
{
    const int mode = m_tableOfContents->Record->RouteSelectionMode;
    return mode >= 0 && mode <= 7 ? mode : 0;
}

void TCalyraProjectFile::SetDefaultKeyMap(int Product)
{
    // Products 1 to 5 all receive the same ProductKeyMap, copied as KeyMapSize bytes into the
    // record.
    if (Product >= 1 && Product <= 5)
        std::memcpy(m_tableOfContents->Record->KeyMap, TTableOfContents::ProductKeyMap, TTableOfContents::KeyMapSize);
}

void TCalyraProjectFile::SetDefaultContrast() { m_tableOfContents->Record->ContrastLevel = 50; }
void TCalyraProjectFile::SetDefaultFadeOutDuration() { m_tableOfContents->Record->FadeOutDuration = 1500; }

char TCalyraProjectFile::GetProduct() const { return ProductNumber; }
void TCalyraProjectFile::SetProduct(char Product) { m_tableOfContents->Record->Product = static_cast<uint8_t>(Product); }
AnsiString TCalyraProjectFile::GetProgramVersion() { return AnsiString(::GetProgramVersion()); }
WideString TCalyraProjectFile::GetRevision() const { return m_revision; }
void TCalyraProjectFile::SetRevision(const WideString &Revision) { m_revision = Revision; }
bool TCalyraProjectFile::IsModified() const { return m_modified; }
void TCalyraProjectFile::SetModified() { m_modified = true; }
bool TCalyraProjectFile::IsImported() const { return m_imported; }
TCalyraSettings *TCalyraProjectFile::GetSettings() const { return m_settings.get(); }
TTableOfContents *TCalyraProjectFile::GetTableOfContents() const { return m_tableOfContents.get(); }
TComponent *TCalyraProjectFile::GetMainForm() const { return m_mainForm; }

// Count is a member-function pointer, so one loop serves the five count getters; an empty slot
// adds nothing.
int TCalyraProjectFile::SumCount(int (TCalyraProjectRoute::*Count)() const) const
{
    int total = 0;
    for (int i = MaxRoutes - 1; i >= 0; --i)
        if (const TCalyraProjectRoute *r = m_routes[size_t(i)])
            total += (r->*Count)();
    return total;
}

int TCalyraProjectFile::GetPOICount() const { return SumCount(&TCalyraProjectRoute::GetPOICount); }
int TCalyraProjectFile::GetAudioCount() const { return SumCount(&TCalyraProjectRoute::GetAudioCount); }
int TCalyraProjectFile::GetImageCount() const { return SumCount(&TCalyraProjectRoute::GetImageCount); }
int TCalyraProjectFile::GetSubtitleCount() const { return SumCount(&TCalyraProjectRoute::GetSubtitleCount); }
int TCalyraProjectFile::GetVideoCount() const { return SumCount(&TCalyraProjectRoute::GetVideoCount); }

// Counted is a pointer or a reference, so one list or set is handed to every route's query. Each
// query sees the names left there by the routes walked before it.
template <class Counted>
uint64_t TCalyraProjectFile::SumMediaSize(uint64_t (TCalyraProjectRoute::*Size)(int &, Counted) const,
                                          int &MissingCount, Counted List) const
{
    // MissingCount is reset first, then raised by each route's missing count, including a route
    // whose size came back unreadable.
    MissingCount = 0;
    uint64_t total = 0;
    for (int i = MaxRoutes - 1; i >= 0; --i) {
        const TCalyraProjectRoute *r = m_routes[size_t(i)];
        if (!r)
            continue;
        int missing = 0;
        const uint64_t size = (r->*Size)(missing, List);
        if (size != UnreadableSize)
            total += size;
        MissingCount += missing;
    }
    return total;
}

uint64_t TCalyraProjectFile::GetAudioSize(int &MissingCount, TTntStringList *Counted) const
{
    return SumMediaSize<TTntStringList *>(&TCalyraProjectRoute::GetAudioSize, MissingCount, Counted);
}
uint64_t TCalyraProjectFile::GetImageSize(int &MissingCount, TTntStringList *Counted) const
{
    return SumMediaSize<TTntStringList *>(&TCalyraProjectRoute::GetImageSize, MissingCount, Counted);
}
uint64_t TCalyraProjectFile::GetSubtitleSize(int &MissingCount, TTntStringList *Counted) const
{
    return SumMediaSize<TTntStringList *>(&TCalyraProjectRoute::GetSubtitleSize, MissingCount, Counted);
}
uint64_t TCalyraProjectFile::GetVideoSize(int &MissingCount, TTntStringList *Counted) const
{
    return SumMediaSize<TTntStringList *>(&TCalyraProjectRoute::GetVideoSize, MissingCount, Counted);
}
uint64_t TCalyraProjectFile::GetAudioSize(int &MissingCount, TCountedMediaSet &Counted) const
{
    return SumMediaSize<TCountedMediaSet &>(&TCalyraProjectRoute::GetAudioSize, MissingCount, Counted);
}
uint64_t TCalyraProjectFile::GetImageSize(int &MissingCount, TCountedMediaSet &Counted) const
{
    return SumMediaSize<TCountedMediaSet &>(&TCalyraProjectRoute::GetImageSize, MissingCount, Counted);
}
uint64_t TCalyraProjectFile::GetSubtitleSize(int &MissingCount, TCountedMediaSet &Counted) const
{
    return SumMediaSize<TCountedMediaSet &>(&TCalyraProjectRoute::GetSubtitleSize, MissingCount, Counted);
}
uint64_t TCalyraProjectFile::GetVideoSize(int &MissingCount, TCountedMediaSet &Counted) const
{
    return SumMediaSize<TCountedMediaSet &>(&TCalyraProjectRoute::GetVideoSize, MissingCount, Counted);
}

uint64_t TCalyraProjectFile::GetTotalMediaSize(bool Refresh, int &MissingCount)
{
    // One list per walk: a missing file is counted once however many POIs
    // name it, and POIs left out of the transfer count nothing. The set
    // answers as a sorted, case-insensitive string list of the names would,
    // without a copy of each name.
    TCountedMediaSet counted;
    TMediaFolderScope folders;
    MissingCount = 0;

    // The box goes even if a media query throws.
    struct BoxGuard {
        TComponent *mainForm;
        bool shown = false;
        ~BoxGuard()
        {
            if (!shown)
                return;
            delete ProcessBoxForm;
            ProcessBoxForm = nullptr;
            repaint(mainForm);
        }
    } guard{m_mainForm};

    if (Refresh) {
        ProcessBoxForm = CreateProcessBoxForm(m_mainForm);
        guard.shown = true;
        m_progressPosition = 0;
        // The total is fixed from the four media counts before the walk; MediaSizeProgress raises
        // the position toward it.
        m_progressTotal = GetAudioCount() + GetImageCount() + GetSubtitleCount() + GetVideoCount();
        ProcessBoxForm->SetCaption(TranslateText(u"Progress", u"GettingMemorySize"));
        // The main window, then the shown box, then the main window again are repainted, so both
        // are up to date while no message loop runs.
        repaint(m_mainForm);
        ProcessBoxForm->Show();
        repaint(ProcessBoxForm);
        repaint(m_mainForm);
    }

    TPOIMediaFileEvent step;
    // Without Refresh no step callback is set, so no progress is counted and no box is needed.
    if (Refresh)
        step = [this](TCalyraProjectPOI *POI) { MediaSizeProgress(POI); };
    uint64_t total = 0;
    for (int i = MaxRoutes - 1; i >= 0; --i) {
        const TCalyraProjectRoute *r = m_routes[size_t(i)];
        if (!r)
            continue;
        int missing = 0;
        const uint64_t size = r->GetMediaSize(Refresh, missing, counted, step);
        if (size != UnreadableSize)
            total += size;
        MissingCount += missing;
    }
    return total;
}

uint64_t TCalyraProjectFile::GetCardMediaSize(bool Refresh, int &MissingCount)
{
    uint64_t total = GetTotalMediaSize(Refresh, MissingCount);
    // The start-up media go into the card's own folder, also a file that a
    // POI names too; they are few and looked at each time.
    std::vector<WideString> counted;
    for (const WideString &file : m_settings->StartUpMedia()) {
        // Duplicates within the start-up list are skipped by exact WideString comparison. A file
        // whose size cannot be read counts as missing.
        if (std::find(counted.begin(), counted.end(), file) != counted.end())
            continue;
        counted.push_back(file);
        int64_t size = 0;
        if (GetFileSize64(file, size))
            total += uint64_t(size);
        else
            ++MissingCount;
    }
    return total;
}

void TCalyraProjectFile::MediaSizeProgress(TCalyraProjectPOI *)
{
    if (!ProcessBoxForm)
        return;
    ++m_progressPosition;
    ProcessBoxForm->SetProgress(m_progressPosition, m_progressTotal);
}

void RepaintProjectWindow(TComponent *Window)
{
    repaint(Window);
}
