// The points-of-interest tab on a full project: 128 routes of 2048 POIs,
// titles with tags, options set, every row numbered; route 0's audio files
// are 2048 small files made here, every other file is absent. The real
// frame; medians of several runs:
// 1. route 0's column selected, the refresh with files already examined,
//    against 2048 x the 28 texts of one POI (target <= 2); the cold refresh
//    and the corner click (all 262,144 POIs) are printed too;
// 2. both grids repainted, the editor's Title row selected (every cell shows
//    a second line), at the top and at row 2000 / column 120, against the
//    same repaint of a tab holding a project of 10 routes of 32 POIs built
//    the same way (target <= 1.25);
// 3. 200 wheel notches, both grids repainted after each, against the same
//    notches in the small tab (target <= 1.25);
// 4. AudioFile and IncludeInTransfer written into those 2048 POIs, against
//    case 1 plus one GetTotalMediaSize(false) (target <= 2).
// For cases 2 and 3 both tabs exist side by side and are measured in turn,
// run after run, so that a change of the machine's load touches both alike.
#include "bench/support/benchtools.h"
#include "components/calyramanagergrid.h"
#include "components/calyravalueeditor.h"
#include "editors/frameeditpois.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"
#include "services/persistentparameters.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchtools::Ms;
using benchtools::Median;

// One points-of-interest tab with its own project and synchronizer; the
// frame reaches them through the program's globals, so Use() points those
// at this tab before anything is done with it.
struct Tab {
    TCalyraProjectFile project {nullptr};
    TCalyraManagerProjectSynchronizer sync;
    std::unique_ptr<TForm> form;
    TFrameEditPOIs *frame = nullptr;

    Tab()
    {
        Use();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 1325, 785);
        frame = new TFrameEditPOIs(form.get());
        frame->SetParent(form.get());
        sync.SetProject(&project);
        sync.SetGridNumbers(frame->CalyraManagerGridNumbers);
        sync.SetGridTracks(frame->CalyraManagerGridTracks);
        sync.Clear();
        // As in the program, someone listens to the size (a project walk each time).
        sync.OnProjectSizeHasChanged = [](TObject *, int64_t, int) {};
    }
    ~Tab()
    {
        Use();
        form.reset();
        ProjectSynchronizer = nullptr;
        ProjectFile = nullptr;
    }
    void Use()
    {
        ProjectFile = &project;
        ProjectSynchronizer = &sync;
    }
    TCalyraManagerGrid *Numbers() const { return frame->CalyraManagerGridNumbers; }
    TCalyraManagerGrid *Tracks() const { return frame->CalyraManagerGridTracks; }

    // Routes x Slots POIs, every row numbered; route 0's audio files are
    // Route0, the other routes' files are absent.
    void Build(int Routes, int Slots, const std::vector<WideString> &Route0)
    {
        Use();
        sync.BeginUpdate();
        for (int r = 0; r < Routes; ++r)
            sync.AddRoute(WideString::FromUtf8(std::string("Route").append(std::to_string(r))));
        for (int s = 0; s < Slots; ++s)
            sync.SetButtonNumber(s, AnsiString(std::to_string(s + 1)));
        for (int r = 0; r < Routes; ++r)
            for (int s = 0; s < Slots; ++s) {
                const WideString file =
                    r == 0 ? Route0[size_t(s)]
                           : WideString::FromUtf8(std::string("/absent/r").append(std::to_string(r)).append("/").append(std::to_string(s)).append(".mp3"));
                sync.AddPOI(r, s, file);
                TCalyraProjectPOI *poi = sync.GetPOI(r, s);
                poi->SetTitle(u"<ROUTE> <NUMBER>");
                if (s % 2)
                    poi->GetImage()->SetFileName(u"/absent/pictures/p.png");
                poi->SetLoop(s % 5);
                poi->SetPoiVolume(s % 100);
            }
        sync.EndUpdate();
    }

    // Shown, one cell selected and the editor's Title row chosen.
    void ShowWithTitleRow()
    {
        Use();
        form->Show();
        Tracks()->ChangeSelection(0, 1, 0, 1);
        frame->RefreshValueEditor();
        frame->ValueEditor->SetSelectedIndex(prTitle);
        ProcessMessages();
    }
    void ScrollTo(int Row, int Col)
    {
        Use();
        Numbers()->SetTopRow(Row);
        Tracks()->SetTopRow(Row);
        Tracks()->SetLeftCol(Col);
        Repaint();
    }
    // Both grids painted now.
    void Repaint()
    {
        Use();
        Numbers()->Widget()->repaint();
        Tracks()->Widget()->repaint();
    }
    // From the top, Notches wheel notches, both grids painted after each:
    // in turns of Swing notches down and Swing up (0: all down).
    void Wheel(int Notches, int Swing)
    {
        ScrollTo(1, 0);
        bool handled = false;
        for (int i = 0; i < Notches; ++i) {
            if (Swing == 0 || (i / Swing) % 2 == 0)
                frame->CalyraManagerGridMouseWheelDown(Tracks(), TShiftState(), TPoint {0, 0}, handled);
            else
                frame->CalyraManagerGridMouseWheelUp(Tracks(), TShiftState(), TPoint {0, 0}, handled);
            Repaint();
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "calyra_bench_poitab";
    std::filesystem::create_directories(dir);

    TPersistentParameters prefs(nullptr, "BenchPOITab");
    prefs.AudioFilesFilter = "Audio|*.mp3";
    PersistentParameters = &prefs;

    const int routes = TCalyraProjectFile::MaxRoutes, poiSlots = TCalyraProjectRoute::MaxPOIs;
    std::vector<WideString> route0;
    for (int s = 0; s < poiSlots; ++s) {
        const std::string f = (dir / std::string("track").append(std::to_string(s)).append(".mp3")).string();
        std::ofstream(f, std::ios::binary) << std::string(1000 + s, 'a');
        route0.push_back(WideString::FromUtf8(f));
    }
    Tab full;
    full.Build(routes, poiSlots, route0);
    TCalyraManagerProjectSynchronizer &sync = full.sync;
    TFrameEditPOIs *frame = full.frame;
    TCalyraManagerGrid *tracks = full.Tracks();

    // Case 1.
    tracks->ChangeSelection(0, 1, 0, poiSlots);
    const double cold = Ms([&] { frame->RefreshValueEditor(); });
    const double warm = Median(5, [&] { frame->RefreshValueEditor(); });
    TCalyraProjectPOI *one = sync.GetPOI(0, 0);
    const double base1 = Median(5, [&] {
        frame->LoadValueTexts();
        for (int i = 0; i < poiSlots; ++i)
            for (int row = 0; row < 28; ++row) {
                WideString t;
                bool m = false, p = false;
                frame->GetPOIPropertyTexts(nullptr, one, row, t, m, p);
            }
    });
    tracks->ChangeSelection(0, 1, routes - 1, poiSlots);
    const double corner = Ms([&] { frame->RefreshValueEditor(); });
    std::printf("1. column refresh %.1f ms against %.1f ms: ratio %.2f (target <= 2); cold %.1f ms\n", warm, base1,
                warm / base1, cold);
    std::printf("   corner click (all POIs) %.1f ms against 128 x case 1 = %.1f ms: ratio %.2f (target <= 1.5)\n",
                corner, 128 * warm, corner / (128 * warm));

    // Case 4.
    tracks->ChangeSelection(0, 1, 0, poiSlots);
    frame->RefreshValueEditor();
    int missing = 0;
    const double walk = Median(3, [&] { full.project.GetTotalMediaSize(false, missing); });
    const double base4 = warm + walk;
    int run = 0;
    // Another file each run, so that every run writes all POIs.
    auto writeAudio = [&] {
        const bool odd = run++ % 2 != 0;
        frame->ValueEditorValueChanged(nullptr, prAudioFile, route0[odd ? 1 : 0], -1);
    };
    auto writeInclude = [&] {
        const bool odd = run++ % 2 != 0;
        frame->ValueEditorValueChanged(nullptr, prIncludeInTransfer, odd ? u"Yes" : u"No", odd ? 1 : 0);
    };
    const double writes = Median(3, [&] {
        writeAudio();
        --run;
        writeInclude();
    });
    const double audioOnly = Median(3, writeAudio);
    const double includeOnly = Median(3, writeInclude);
    std::printf("4. AudioFile and IncludeInTransfer into %d POIs %.1f ms against %.1f ms: ratio %.2f (target <= 2)\n",
                poiSlots, writes, base4, writes / base4);
    // Each write is one edit and ends with one size walk, as it must: two
    // writes are two walks, against one in the baseline.
    std::printf("   AudioFile alone %.1f ms, IncludeInTransfer alone %.1f ms (each against %.1f ms: ratios %.2f, %.2f); "
                "one size walk %.1f ms\n",
                audioOnly, includeOnly, base4, audioOnly / base4, includeOnly / base4, walk);

    // Cases 2 and 3, the small tab beside the full one.
    Tab small;
    small.Build(10, 32, route0);
    small.ShowWithTitleRow();
    full.ShowWithTitleRow();
    std::vector<double> smallTop, fullTop, fullFar;
    for (int i = 0; i < 41; ++i) {
        small.ScrollTo(1, 0);
        smallTop.push_back(Ms([&] { small.Repaint(); }));
        full.ScrollTo(1, 0);
        fullTop.push_back(Ms([&] { full.Repaint(); }));
        full.ScrollTo(2000, 120);
        fullFar.push_back(Ms([&] { full.Repaint(); }));
    }
    // The notches swing over the small project's rows (ten down, ten up),
    // so that both tabs paint the same filled rows; straight down, the small
    // tab's rows past 32 are empty and cheaper to paint.
    std::vector<double> smallWheel, fullWheel, smallDown, fullDown;
    for (int i = 0; i < 5; ++i) {
        smallWheel.push_back(Ms([&] { small.Wheel(200, 10); }));
        fullWheel.push_back(Ms([&] { full.Wheel(200, 10); }));
    }
    for (int i = 0; i < 3; ++i) {
        smallDown.push_back(Ms([&] { small.Wheel(200, 0); }));
        fullDown.push_back(Ms([&] { full.Wheel(200, 0); }));
    }
    const int row = full.Tracks()->GetTopRow();
    if (full.Numbers()->GetTopRow() != row || small.Tracks()->GetTopRow() != row || row != 201)
        std::printf("   the wheel ended at rows %d / %d, the small tab's at %d\n", row, full.Numbers()->GetTopRow(),
                    small.Tracks()->GetTopRow());
    const double s = Median(smallTop), t = Median(fullTop), f = Median(fullFar);
    std::printf("2. repaint of both grids at the top %.2f ms, at row 2000 / column 120 %.2f ms, against %.2f ms "
                "(10 x 32): ratios %.2f and %.2f (target <= 1.25)\n",
                t, f, s, t / s, f / s);
    const double sw = Median(smallWheel), fw = Median(fullWheel);
    std::printf("3. 200 wheel notches %.1f ms against %.1f ms (10 x 32): ratio %.2f (target <= 1.25)\n", fw, sw,
                fw / sw);
    std::printf("   straight down: %.1f ms against %.1f ms (its rows past 32 empty): ratio %.2f\n", Median(fullDown),
                Median(smallDown), Median(fullDown) / Median(smallDown));

    PersistentParameters = nullptr;
    std::filesystem::remove_all(dir);
    return 0;
}
