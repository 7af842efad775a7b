// The points-of-interest tab's property editor on a full project: 128
// routes of 2048 POIs, titles with tags, options set, every row numbered;
// route 0's audio files are 2048 small files made here, every other file
// is absent. Measured in one run, medians of several:
// 1. route 0's column selected, the refresh with files already examined,
//    against 2048 x the 28 texts of one POI (target <= 2); the cold refresh
//    and the corner click (all 262,144 POIs) are printed too;
// 4. AudioFile and IncludeInTransfer written into those 2048 POIs, against
//    case 1 plus one GetTotalMediaSize(false) (target <= 2).
#include "components/calyramanagergrid.h"
#include "editors/frameeditpois.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/vcl/forms.h"
#include "shell/core/persistentparameters.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

double Ms(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(int runs, const std::function<void()> &f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i)
        t.push_back(Ms(f));
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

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
    TCalyraProjectFile project(nullptr);
    ProjectFile = &project;
    TCalyraManagerProjectSynchronizer sync;
    ProjectSynchronizer = &sync;
    TForm form(nullptr);
    form.SetBounds(0, 0, 1325, 785);
    auto *frame = new TFrameEditPOIs(&form);
    frame->SetParent(&form);
    sync.SetProject(&project);
    sync.SetGridNumbers(frame->CalyraManagerGridNumbers);
    sync.SetGridTracks(frame->CalyraManagerGridTracks);
    sync.Clear();
    // As in the program, someone listens to the size (a project walk each time).
    sync.OnProjectSizeHasChanged = [](TObject *, int64_t, int) {};

    const int routes = TCalyraProjectFile::MaxRoutes, poiSlots = TCalyraProjectRoute::MaxPOIs;
    std::vector<WideString> route0;
    sync.BeginUpdate();
    for (int r = 0; r < routes; ++r)
        sync.AddRoute(WideString::FromUtf8(std::string("Route").append(std::to_string(r))));
    for (int s = 0; s < poiSlots; ++s) {
        const std::string f = (dir / std::string("track").append(std::to_string(s)).append(".mp3")).string();
        std::ofstream(f, std::ios::binary) << std::string(1000 + s, 'a');
        route0.push_back(WideString::FromUtf8(f));
        sync.SetButtonNumber(s, AnsiString(std::to_string(s + 1)));
    }
    for (int r = 0; r < routes; ++r)
        for (int s = 0; s < poiSlots; ++s) {
            const WideString file = r == 0 ? route0[size_t(s)] : WideString::FromUtf8(std::string("/absent/r").append(std::to_string(r)).append("/").append(std::to_string(s)).append(".mp3"));
            sync.AddPOI(r, s, file);
            TCalyraProjectPOI *poi = sync.GetPOI(r, s);
            poi->SetTitle(u"<ROUTE> <NUMBER>");
            if (s % 2)
                poi->GetImage()->SetFileName(u"/absent/pictures/p.png");
            poi->SetLoop(s % 5);
            poi->SetPoiVolume(s % 100);
        }
    sync.EndUpdate();

    TCalyraManagerGrid *tracks = frame->CalyraManagerGridTracks;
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
    const double base4 = warm + Median(3, [&] { project.GetTotalMediaSize(false, missing); });
    int run = 0;
    const double writes = Median(3, [&] {
        // Another file each run, so that every run writes all POIs.
        const bool odd = run++ % 2 != 0;
        frame->ValueEditorValueChanged(nullptr, prAudioFile, route0[odd ? 1 : 0], -1);
        frame->ValueEditorValueChanged(nullptr, prIncludeInTransfer, odd ? u"Yes" : u"No", odd ? 1 : 0);
    });
    std::printf("4. AudioFile and IncludeInTransfer into %d POIs %.1f ms against %.1f ms: ratio %.2f (target <= 2)\n",
                poiSlots, writes, base4, writes / base4);
    std::printf("   cases 2 and 3 (repaints, wheel) are not measured here\n");

    PersistentParameters = nullptr;
    ProjectSynchronizer = nullptr;
    ProjectFile = nullptr;
    std::filesystem::remove_all(dir);
    return 0;
}
