// Update brackets make a batch cost about as much as one edit: in a full
// project (128 routes of 2048 POIs, every row numbered, media shared from a
// pool of real files) with the real grids and routes list, and with
// notification handlers that do what the routes tab does on each of them
// (recount the POIs and resize the media of every route), a bracketed block
// operation is timed against one single unbracketed operation (deleting one
// POI, which raises the state, POI-count and size notifications). Each
// ratio is printed with the number of times each held notification fired
// (target: ratio at most 50, each notification once).
#include "bench/support/benchtools.h"
#include "components/calyramanagergrid.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stringlist.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// These sizes are the model's maxima, so the project is as full as it can be; kFiles is the size
// of the shared media pool.
constexpr int kRoutes = TCalyraProjectFile::MaxRoutes;
constexpr int kSlots = TCalyraProjectRoute::MaxPOIs;
constexpr int kFiles = 256;

// Slots 0 to 5 count product, routes, POIs, size, state and settings, in the order of the names in
// Fired and of the handlers in main.
struct Counts {
    std::array<int, 6> fired{};
    void Reset() { fired.fill(0); }
};

using benchtools::Ms;

// Fired turns counts of {0,0,1,1,1,0} into "POIs x1, size x1, state x1", and all zeros into
// "none".
std::string Fired(const Counts &c)
{
    static const char *names[] = {"product", "routes", "POIs", "size", "state", "settings"};
    std::string s;
    for (int i = 0; i < 6; ++i) {
        if (!c.fired[size_t(i)])
            continue;
        if (!s.empty())
            s += ", ";
        s += names[i];
        s += " x";
        s += std::to_string(c.fired[size_t(i)]);
    }
    return s.empty() ? "none" : s;
}

}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_FONT_DPI", "96", 0);
    QApplication app(argc, argv);

    // The media pool.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "calyra-bench-synchronizer";
    std::filesystem::create_directories(dir);
    std::vector<WideString> files;
    for (int i = 0; i < kFiles; ++i) {
        const std::filesystem::path p = dir / ("track " + std::to_string(i) + ".mp3");
        // The pool files get distinct sizes of 1000 + i bytes.
        std::ofstream(p, std::ios::binary) << std::string(size_t(1000 + i), 'x');
        files.push_back(WideString::FromUtf8(p.string()));
    }

    TCalyraProjectFile project(nullptr);
    TCalyraManagerGrid numbers(nullptr), tracks(nullptr);
    // Each grid gets kSlots + 1 rows: one fixed header row over the kSlots POI rows. The numbers
    // grid also has one fixed column.
    numbers.SetColCount(2);
    numbers.SetRowCount(kSlots + 1);
    numbers.SetFixedCols(1);
    numbers.SetFixedRows(1);
    tracks.SetColCount(1);
    tracks.SetRowCount(kSlots + 1);
    tracks.SetFixedCols(0);
    tracks.SetFixedRows(1);
    TTntListView list(nullptr);
    list.SetViewStyle(vsReport);
    TCalyraManagerProjectSynchronizer sync;
    sync.SetProject(&project);
    sync.SetGridNumbers(&numbers);
    sync.SetGridTracks(&tracks);
    sync.SetListView(&list);

    // Handlers doing what the routes tab does on each notification.
    Counts counts;
    sync.OnProductHasChanged = [&](TObject *, int) { ++counts.fired[0]; };
    sync.OnRouteCountHasChanged = [&](TObject *, int) { ++counts.fired[1]; };
    // Each firing walks every route and writes its POI count into subitem 1. Items the list does
    // not have are skipped, so a firing costs a full pass, and repeated firings inside a bracket
    // would show up in the ratio.
    sync.OnPOICountHasChanged = [&](TObject *, int) {
        ++counts.fired[2];
        for (int c = 0; c < project.GetRouteCount(); ++c)
            if (TCalyraProjectRoute *r = project.GetRoute(c))
                if (TListItem *item = list.GetItems()->GetItem(c))
                    item->GetSubItems()->Put(1, IntToStr(r->GetPOICount()));
    };
    sync.OnProjectSizeHasChanged = [&](TObject *, int64_t, int) {
        ++counts.fired[3];
        // Each firing starts a fresh sorted, case-insensitive list. That one list is shared by
        // every route's GetMediaSize during the firing.
        TTntStringList counted;
        counted.SetCaseSensitive(false);
        counted.SetSorted(true);
        for (int c = 0; c < project.GetRouteCount(); ++c)
            if (TCalyraProjectRoute *r = project.GetRoute(c)) {
                int missing = 0;
                r->GetMediaSize(false, missing, &counted, TPOIMediaFileEvent());
            }
    };
    sync.OnProjectStateHasChanged = [&](TObject *) { ++counts.fired[4]; };
    sync.OnSettingsHaveChanged = [&](TObject *) { ++counts.fired[5]; };

    // The full project, as a load leaves it.
    const double buildMs = Ms([&] {
        // POI r of route c uses pool file (c * 7 + r) % 256; for example, route 1, slot 0 uses
        // track 7. The rows are then numbered 1 to 2048.
        for (int c = 0; c < kRoutes; ++c) {
            auto *route = new TCalyraProjectRoute(&project, WideString::FromUtf8("Route " + std::to_string(c)));
            project.SetRoute(c, route);
            for (int r = 0; r < kSlots; ++r)
                route->SetPOI(r, new TCalyraProjectPOI(route, files[size_t((c * 7 + r) % kFiles)]));
        }
        for (int r = 0; r < kSlots; ++r)
            project.SetButtonNumber(r, AnsiString(std::to_string(r + 1)));
    });
    int missing = 0;
    project.GetTotalMediaSize(false, missing);  // every file looked at once
    // The counts are reset so the printout shows only what the rebuild fired.
    counts.Reset();
    const double rebuildMs = Ms([&] { sync.RebuildViews(); });
    std::printf("full project: %d POIs built in %.0f ms, views rebuilt in %.0f ms (%s)\n", project.GetPOICount(),
                buildMs, rebuildMs, Fired(counts).c_str());

    // One single unbracketed operation: the median of a few POI deletions.
    std::vector<double> singles;
    Counts single;
    // Seven deletions on route 5, slots 100 to 106, are each timed alone. The untimed AddPOI
    // refills the slot so the project stays full, and single keeps the counts of the last
    // deletion.
    for (int i = 0; i < 7; ++i) {
        const int slot = 100 + i;
        counts.Reset();
        singles.push_back(Ms([&] { sync.DeletePOI(5, slot); }));
        single = counts;
        sync.AddPOI(5, slot, files[size_t(slot % kFiles)]);
    }
    std::sort(singles.begin(), singles.end());
    // With 7 sorted times, index 3 (the fourth) is the median.
    const double unit = singles[singles.size() / 2];
    std::printf("single DeletePOI outside a bracket: %.2f ms (%s)\n", unit, Fired(single).c_str());

    bool ok = true;
    // A block passes when its time is at most 50 single deletions and every notification fired at
    // most once; zero is allowed. For example, 12 ms against a 0.4 ms unit gives a ratio of 30.
    auto block = [&](const char *name, const std::function<bool()> &op) {
        counts.Reset();
        bool result = false;
        const int poisBefore = project.GetPOICount();
        const int numbersBefore = project.GetButtonNumberCount();
        const double ms = Ms([&] { result = op(); });
        const double ratio = ms / unit;
        bool once = true;
        for (int n : counts.fired)
            once = once && n <= 1;
        const bool pass = ratio <= 50.0 && once;
        ok = ok && pass;
        std::printf("%-44s %8.2f ms  ratio %6.2f  (%s)  %s%s\n", name, ms, ratio, Fired(counts).c_str(),
                    pass ? "ok" : "OVER", result ? "" : "  [result false]");
        std::printf("    POIs %d -> %d, numbered rows %d -> %d\n", poisBefore, project.GetPOICount(), numbersBefore,
                    project.GetButtonNumberCount());
    };

    // The rectangle spans column 64, rows 0 to kSlots - 1: every POI of route 64.
    block("DeletePOIs: 2048 POIs of route 64", [&] { return sync.DeletePOIs(GridRect(64, 0, 64, kSlots - 1)); });
    // Route 64 is empty after the previous block, so all of route 20's POIs fit starting at row 0.
    block("MovePOIs: 2048 POIs of route 20 to route 64",
          [&] { return sync.MovePOIs(64, 0, GridRect(20, 0, 20, kSlots - 1)); });
    std::printf("    route 20 holds %d, route 64 holds %d\n", project.GetRoute(20)->GetPOICount(),
                project.GetRoute(64)->GetPOICount());
    // This untimed deletion frees route 30's last slot, so rows 0..2046 have room to shift down to
    // rows 1..2047.
    sync.DeletePOI(30, kSlots - 1);
    block("MovePOIs: 2047 POIs of route 30 down by one",
          [&] { return sync.MovePOIs(30, 1, GridRect(30, 0, 30, kSlots - 2)); });
    block("RemoveAudios: 2048 POIs of route 40", [&] { return sync.RemoveAudios(GridRect(40, 0, 40, kSlots - 1)); });
    // The numbers are reversed: row 0 gets "2048" and row 2047 gets "1". The call comes before "&&
    // all", so every row is set even after a call returns false.
    block("renumber 2048 rows (SetButtonNumber)", [&] {
        sync.BeginUpdate();
        bool all = true;
        for (int r = 0; r < kSlots; ++r)
            all = sync.SetButtonNumber(r, AnsiString(std::to_string(kSlots - r))) && all;
        sync.EndUpdate();
        return all;
    });
    block("MoveButtonNumbers: 2047 rows up by one", [&] { return sync.MoveButtonNumbers(1, kSlots - 1, 0); });
    block("ClearButtonNumbers: 2048 rows", [&] { return sync.ClearButtonNumbers(0, kSlots - 1); });

    std::filesystem::remove_all(dir);
    std::printf("%s\n", ok ? "all block operations within 50 single operations, each notification once"
                           : "SOME BLOCK OPERATIONS OVER TARGET");
    // The exit status is 0 only if every block passed.
    return ok ? 0 : 1;
}
