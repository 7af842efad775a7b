// The routes tab costs little on top of the synchronizer: with 128 routes of
// 64 POIs on real media files and the packs present, the tab wired as in the
// main window (notifications relayed, the start-up combo following the
// list), RebuildViews and 127 Move-down commands carrying route 0 (selected,
// the start-up route) to slot 127 are timed against the same synchronizer
// calls on a bare list. Target: both ratios at most 3.
#include "bench/support/benchtools.h"
#include "components/calyramanagergrid.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "services/messagebox.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

// These sizes set both the project and the loop counts: 128 routes give the 127 Move-down steps
// (kRoutes - 1) that carry route 0 from slot 0 to slot 127.
constexpr int kRoutes = 128;
constexpr int kPOIs = 64;

using benchtools::Ms;

// Label(0) is "Route 0". The end-state check compares slot 127 and slot 0 against Label(0) and
// Label(1).
std::string Label(int i)
{
    std::string s("Route ");
    s += std::to_string(i);
    return s;
}

// Track(3) is "t3.mp3". main writes files under these names into the temporary folder, and Fill
// points the POIs at the same names, so every POI's media exists on disk.
std::string Track(int p)
{
    std::string s("t");
    s += std::to_string(p);
    s += ".mp3";
    return s;
}

// A project of kRoutes x kPOIs over the media files.
void Fill(TCalyraManagerProjectSynchronizer &Sync, const std::filesystem::path &Dir)
{
    // Every addition runs between BeginUpdate and EndUpdate, so the pair must stay balanced.
    Sync.BeginUpdate();
    for (int r = 0; r < kRoutes; ++r) {
        Sync.AddRoute(WideString::FromUtf8(Label(r)));
        // The pack name matches the "English (System).lng" file that main writes under Messages in
        // the program folder, so every route's pack is present.
        Sync.SetRouteMessagePackName(r, u"English (System)");
        for (int p = 0; p < kPOIs; ++p)
            Sync.AddPOI(r, p, WideString::FromUtf8((Dir / Track(p)).string()));
    }
    Sync.EndUpdate();
}

}  // namespace

int main(int argc, char **argv)
{
    // With overwrite set to 0, values already in the environment are kept; the offscreen platform
    // lets the benchmark run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_FONT_DPI", "96", 0);
    QApplication app(argc, argv);
    // Every message box answers 1 at once, so no dialog can stop the timed loops.
    SetMessageBoxBackend([](TComponent *, const WideString &, const WideString &, int) { return 1; });

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "calyra-bench-routestab";
    std::filesystem::create_directories(dir / "Messages");
    for (int p = 0; p < kPOIs; ++p)
        std::ofstream(dir / Track(p), std::ios::binary) << std::string(size_t(2000 + p), 'x');
    std::ofstream(dir / "Messages" / "English (System).lng", std::ios::binary) << std::string(512, '\0');
    hostpath::SetProgramFolder(dir.string());

    // Baseline: the synchronizer over the grids and a bare list.
    double baseRebuild = 0, baseMoves = 0;
    {
        // The baseline objects live only inside this block and are gone before the tab is built.
        TCalyraProjectFile project(nullptr);
        TFrameEditPOIs pois(nullptr);
        TTntListView list(nullptr);
        list.SetViewStyle(vsReport);
        list.SetMultiSelect(true);
        TCalyraManagerProjectSynchronizer sync;
        sync.SetProject(&project);
        sync.SetGridNumbers(pois.CalyraManagerGridNumbers);
        sync.SetGridTracks(pois.CalyraManagerGridTracks);
        sync.SetListView(&list);
        Fill(sync, dir);
        // This first rebuild is not timed, so the timed rebuild below starts from the same warmed
        // state as the tab's.
        sync.RebuildViews();  // file properties cached, as for the tab below
        baseRebuild = Ms([&] { sync.RebuildViews(); });
        // Route 0 is selected in the bare list too, so both runs move a selected route.
        list.GetItems()->GetItem(0)->SetSelected(true);
        baseMoves = Ms([&] {
            for (int i = 0; i < kRoutes - 1; ++i) {
                // Moving slot i to i + 1 for i = 0..126 carries route 0 one step per pass, from
                // slot 0 to slot 127.
                sync.MoveRoute(i, i + 1);
                // No handler is assigned in this block, so raising the notification costs only the
                // synchronizer's own work.
                sync.DoProjectSizeHasChanged();
            }
        });
        // The list is detached before the block's objects go out of scope.
        sync.SetListView(nullptr);
    }

    // The routes tab wired as in the main window.
    double tabRebuild = 0, tabMoves = 0;
    bool endStateOk = false;
    {
        TCalyraProjectFile project(nullptr);
        TCalyraManagerProjectSynchronizer sync;
        // The globals are set before each frame is created and cleared before it is deleted at the
        // end of the block.
        ProjectSynchronizer = &sync;
        auto *pois = new TFrameEditPOIs(nullptr);
        FrameEditPOIs = pois;
        auto *frame = new TFrameEditRoutes(nullptr);
        FrameEditRoutes = frame;
        sync.SetProject(&project);
        sync.SetGridNumbers(pois->CalyraManagerGridNumbers);
        sync.SetGridTracks(pois->CalyraManagerGridTracks);
        sync.SetListView(frame->TntListViewRoutes);
        // The handlers capture the frame pointer, so they are cleared before the frame is deleted.
        sync.OnRouteCountHasChanged = [frame](TObject *s, int n) { frame->RouteCountHasChanged(s, n); };
        sync.OnPOICountHasChanged = [frame](TObject *s, int n) { frame->POICountHasChanged(s, n); };
        sync.OnProjectSizeHasChanged = [frame](TObject *s, int64_t z, int m) { frame->ProjectSizeHasChanged(s, z, m); };
        Fill(sync, dir);
        sync.RebuildViews();
        tabRebuild = Ms([&] { sync.RebuildViews(); });
        // The selection is cleared first so that exactly one route is selected; the end check
        // requires a selection count of 1.
        frame->TntListViewRoutes->ClearSelection();
        frame->TntListViewRoutes->GetItems()->GetItem(0)->SetSelected(true);
        // A combo index is the route plus one: index 1 here is route 0, and the end check expects
        // index kRoutes (128) for route 127. OnChange is called by hand so the frame applies the
        // choice to the project.
        frame->TntComboBoxStartupRoute->SetItemIndex(1);
        frame->TntComboBoxStartupRoute->OnChange(frame->TntComboBoxStartupRoute);
        tabMoves = Ms([&] {
            // Each MoveRoutes(true) moves the selected route down one slot, and 127 calls take it
            // from slot 0 to slot 127.
            for (int i = 0; i < kRoutes - 1; ++i)
                frame->MoveRoutes(true);
        });
        TListItem *last = frame->TntListViewRoutes->GetItems()->GetItem(kRoutes - 1);
        // The move must show in the project, in the list caption, in the single selection, in the
        // start-up route and in the combo, and route 1 must have shifted up into slot 0.
        endStateOk = project.GetRoute(kRoutes - 1)->GetLabel() == WideString::FromUtf8(Label(0)) &&
                     last->GetCaption() == WideString::FromUtf8(Label(0)) && last->GetSelected() &&
                     frame->TntListViewRoutes->GetSelCount() == 1 && project.GetStartupRoute() == kRoutes - 1 &&
                     frame->TntComboBoxStartupRoute->GetItemIndex() == kRoutes &&
                     project.GetRoute(0)->GetLabel() == WideString::FromUtf8(Label(1));
        // Teardown runs in reverse order: handlers, then the list view, then each global before
        // its frame is deleted, with the routes frame deleted before the POIs frame.
        sync.OnRouteCountHasChanged = nullptr;
        sync.OnPOICountHasChanged = nullptr;
        sync.OnProjectSizeHasChanged = nullptr;
        sync.SetListView(nullptr);
        FrameEditRoutes = nullptr;
        delete frame;
        FrameEditPOIs = nullptr;
        delete pois;
        ProjectSynchronizer = nullptr;
    }
    std::filesystem::remove_all(dir);

    // For example, a tab rebuild of 30 ms against a bare one of 12 ms gives r1 = 2.5, within the
    // target.
    const double r1 = tabRebuild / baseRebuild, r2 = tabMoves / baseMoves;
    std::printf("RebuildViews: tab %.1f ms, bare list %.1f ms, ratio %.2f (target <= 3)\n", tabRebuild, baseRebuild, r1);
    std::printf("127 x Move down: tab %.1f ms, bare list %.1f ms, ratio %.2f (target <= 3)\n", tabMoves, baseMoves, r2);
    std::printf("end state: %s\n", endStateOk ? "route 0 in slot 127, selected, start-up route 127" : "WRONG");
    // The benchmark passes only if the end state is right and both ratios are at most 3.
    return endStateOk && r1 <= 3 && r2 <= 3 ? 0 : 1;
}
