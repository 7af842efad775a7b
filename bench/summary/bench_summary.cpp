// The summary keeps up with a full project (128 routes of 2048 POIs): the
// handling of one POI-count and project-size notification pair (counters
// recounted, the four kinds' sizes over one counted set, the labels updated
// and painted once) and a language change (every label's caption set again,
// so every tag asks the project once more, then one paint) are timed
// against one walk of the total media size, in two projects: media from a
// pool of real files, and every POI with audio and image names of its own
// that are absent on disk (about 500,000 names). Targets: the pair at most
// 3 walks, the language change at most 6.
#include "bench/support/benchtools.h"
#include "editors/frameprojectsummary.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/htmllabel.h"
#include "services/translationengine.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRoutes = TCalyraProjectFile::MaxRoutes;
constexpr int kSlots = TCalyraProjectRoute::MaxPOIs;
constexpr int kFiles = 256;

using benchtools::Ms;
using benchtools::Median;

// The English pack's captions of the summary's labels, by label name.
std::map<std::u16string, WideString> Captions()
{
    std::ifstream in(std::string(CALYRA_SOURCE_DIR) + "/resources/Language Packs/0x0809.txt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::u16string, WideString> captions;
    const std::u16string prefix = u"CalyraManagerMainForm::FrameProjectSummary::ScrollBoxSummary::";
    for (const WideString &line : languagepack::Decode(bytes)) {
        const int eq = line.Pos(u"=");
        if (eq <= 0)
            continue;
        std::u16string key = line.SubString(1, eq - 1).str();
        if (key.rfind(prefix, 0) != 0)
            continue;
        key = key.substr(key.rfind(u':') + 1);
        // As the translation pass hands it over: 8-bit HTML, widened.
        captions[key] = HtmlEncodeNonAscii(line.SubString(eq + 1, line.Length() - eq)).ToWide();
    }
    return captions;
}

struct Result {
    double walk, pair, language;
};

Result Measure(TCalyraProjectFile &project, TFrameProjectSummary &frame,
               const std::map<std::u16string, WideString> &captions)
{
    ProjectFile = &project;
    int missing = 0;
    project.GetTotalMediaSize(false, missing);  // every medium looked at once
    Result r{};
    uint64_t size = 0;
    r.walk = Median(5, [&] { size = project.GetTotalMediaSize(false, missing); });
    const int pois = project.GetPOICount();
    r.pair = Median(5, [&] {
        frame.POICountHasChanged(nullptr, pois);
        frame.ProjectSizeHasChanged(nullptr, int64_t(size), missing);
        frame.Widget()->grab();
    });
    TDIHtmlLabel *labels[] = {frame.DIHtmlLabelProduct,    frame.DIHtmlLabelRoutes,       frame.DIHtmlLabelPOIs,
                              frame.DIHtmlLabelVideoFiles, frame.DIHtmlLabelAudioFiles,   frame.DIHtmlLabelSubtitleFiles,
                              frame.DIHtmlLabelImageFiles, frame.DIHtmlLabelMemorySize,   frame.DIHtmlLabelSettings};
    r.language = Median(5, [&] {
        for (TDIHtmlLabel *l : labels) {
            auto it = captions.find(l->GetName().str());
            if (it != captions.end())
                l->SetCaption(it->second);
        }
        frame.SettingsHaveChanged(nullptr);
        frame.Widget()->grab();
    });
    std::printf("    %d POIs, total %s; audio sizes: %s\n", pois,
                AnsiString(frame.DIHtmlLabelMemorySize->GetDynamicTag(u"DYN_TOTAL_MEMORY_SPACE")).c_str(),
                frame.DIHtmlLabelAudioFiles->GetDynamicTag(u"DYN_AUDIO_FILES_SIZE").c_str());
    ProjectFile = nullptr;
    return r;
}

bool Report(const char *name, const Result &r)
{
    const double pair = r.pair / r.walk, language = r.language / r.walk;
    const bool ok = pair <= 3.0 && language <= 6.0;
    std::printf("%-28s walk %8.2f ms | count+size pair %8.2f ms ratio %5.2f (<= 3) | language change %8.2f ms "
                "ratio %5.2f (<= 6)  %s\n",
                name, r.walk, r.pair, pair, r.language, language, ok ? "ok" : "OVER");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_FONT_DPI", "96", 0);
    QApplication app(argc, argv);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "calyra-bench-summary";
    std::filesystem::create_directories(dir);
    std::vector<WideString> files;
    for (int i = 0; i < kFiles; ++i) {
        const std::filesystem::path p = dir / ("track " + std::to_string(i) + ".mp3");
        std::ofstream(p, std::ios::binary) << std::string(size_t(1000 + i), 'x');
        files.push_back(WideString::FromUtf8(p.string()));
    }
    const auto captions = Captions();

    TForm form(nullptr);
    form.SetName(u"CalyraManagerMainForm");
    form.SetBounds(0, 0, 1000, 800);
    auto *frame = new TFrameProjectSummary(&form);
    frame->SetParent(&form);
    frame->SetBounds(0, 0, 1000, 800);
    form.Show();

    bool ok = true;
    {
        TCalyraProjectFile project(nullptr);
        for (int c = 0; c < kRoutes; ++c) {
            auto *route = new TCalyraProjectRoute(&project, WideString::FromUtf8("Route " + std::to_string(c)));
            project.SetRoute(c, route);
            for (int r = 0; r < kSlots; ++r) {
                auto *poi = new TCalyraProjectPOI(route, files[size_t((c * 7 + r) % kFiles)]);
                if (r % 8 == 0)
                    poi->GetImage()->SetFileName(files[size_t((c + r) % kFiles)]);
                route->SetPOI(r, poi);
            }
        }
        for (int r = 0; r < kSlots; ++r)
            project.SetButtonNumber(r, AnsiString(std::to_string(r + 1)));
        std::printf("media from a pool of %d real files:\n", kFiles);
        ok = Report("pool of real files", Measure(project, *frame, captions)) && ok;
    }
    {
        TCalyraProjectFile project(nullptr);
        const std::string absent = (dir / "absent").string();
        for (int c = 0; c < kRoutes; ++c) {
            auto *route = new TCalyraProjectRoute(&project, WideString::FromUtf8("Route " + std::to_string(c)));
            project.SetRoute(c, route);
            const std::string folder = absent + "/route " + std::to_string(c) + "/";
            for (int r = 0; r < kSlots; ++r) {
                auto *poi =
                    new TCalyraProjectPOI(route, WideString::FromUtf8(folder + "audio " + std::to_string(r) + ".mp3"));
                poi->GetImage()->SetFileName(WideString::FromUtf8(folder + "image " + std::to_string(r) + ".jpg"));
                route->SetPOI(r, poi);
            }
        }
        std::printf("every POI with its own absent audio and image:\n");
        ok = Report("own absent names", Measure(project, *frame, captions)) && ok;
    }
    form.Hide();
    std::filesystem::remove_all(dir);
    std::printf("%s\n", ok ? "within targets" : "SOME RATIOS OVER TARGET");
    return 0;
}
