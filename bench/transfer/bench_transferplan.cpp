// Planning a transfer costs about what looking at the files costs: in a full
// project (128 routes of 2048 POIs, every row numbered, every POI with its
// own audio and picture file), the device-name check, the plan of the whole
// project and the draining of its queue are timed against a plain walk over
// the same POIs that stats each media file once (target: ratio at most 2).
// The first plan is the one that examines the files; later ones reuse what
// the project learned. Usage: bench_transferplan [route count, default 128].
#include "bench/support/benchtools.h"
#include "model/mediafileproperties.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "transfer/framedownload.h"

#include <QApplication>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kSlots = TCalyraProjectRoute::MaxPOIs;
int kRoutes = TCalyraProjectFile::MaxRoutes;

using benchtools::Ms;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // An optional route count makes a smaller project (the files take time).
    if (argc > 1)
        kRoutes = std::clamp(std::atoi(argv[1]), 1, TCalyraProjectFile::MaxRoutes);
    const fs::path root = fs::temp_directory_path() / ("calyra-bench-plan-" + std::to_string(::getpid()));
    std::printf("making %d media files below %s...\n", kRoutes * kSlots * 2, root.c_str());
    ProjectFile = new TCalyraProjectFile(nullptr);
    for (int k = 0; k < kSlots; ++k)
        ProjectFile->SetButtonNumber(k, AnsiString(std::to_string(k + 1)));
    for (int r = 0; r < kRoutes; ++r) {
        const fs::path folder = root / std::string("r").append(std::to_string(r));
        fs::create_directories(folder);
        auto *route = new TCalyraProjectRoute(ProjectFile, WideString::FromUtf8("Route " + std::to_string(r)));
        ProjectFile->SetRoute(r, route);
        for (int k = 0; k < kSlots; ++k) {
            const std::string number = std::to_string(k);
            const std::string audio = (folder / std::string("a").append(number).append(".mp3")).string();
            const std::string image = (folder / std::string("i").append(number).append(".jpg")).string();
            std::ofstream(audio) << 'a';
            std::ofstream(image) << 'i';
            auto *poi = new TCalyraProjectPOI(route, WideString::FromUtf8(audio));
            poi->GetImage()->SetFileName(WideString::FromUtf8(image));
            route->SetPOI(k, poi);
        }
    }

    auto *frame = new TFrameDownload(nullptr);
    auto walk = [&] {
        struct stat st {};
        int64_t total = 0;
        for (int r = 0; r < kRoutes; ++r) {
            TCalyraProjectRoute *route = ProjectFile->GetRoute(r);
            for (int k = 0; k < kSlots; ++k) {
                TCalyraProjectPOI *poi = route->GetPOI(k);
                for (TCalyraMediaFileProperties *m : {poi->GetAudio(), poi->GetImage()})
                    if (::stat(m->GetFileName().ToUtf8().c_str(), &st) == 0)
                        total += st.st_size;
            }
        }
        if (total != int64_t(kRoutes) * kSlots * 2)
            std::printf("walk: unexpected total %lld\n", (long long)total);
    };
    int commands = 0;
    auto plan = [&] {
        if (!frame->FindDeviceNameCollisions().IsEmpty())
            std::printf("plan: unexpected collisions\n");
        frame->QueueProject(frame, WideString::FromUtf8((root / "out").string()));
        TDownloadCommandItem *item = nullptr;
        commands = 0;
        while (frame->GetQueue()->Pop(&item)) {
            delete item;
            ++commands;
        }
    };

    double walkBest = 1e300, planFirst = 0, planBest = 1e300;
    for (int i = 0; i < 3; ++i) {
        walkBest = std::min(walkBest, Ms(walk));
        const double p = Ms(plan);
        if (i == 0)
            planFirst = p;
        planBest = std::min(planBest, p);
    }
    std::printf("commands planned: %d\n", commands);
    std::printf("plain walk (best of 3): %.1f ms\n", walkBest);
    std::printf("check + plan + drain, first: %.1f ms  ratio %.2f\n", planFirst, planFirst / walkBest);
    std::printf("check + plan + drain, best of 3: %.1f ms  ratio %.2f\n", planBest, planBest / walkBest);

    delete frame;
    delete ProjectFile;
    ProjectFile = nullptr;
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
