// Throughput of whole transfers through the headless main window against
// `cp -r` followed by `sync -f` of the same files to the same file system, in
// the same run (target: at least 0.8 times the copy's throughput).
//
// The project has one route whose POIs each name their own audio file:
// by default 2000 files of 100 KB and 4 of 250 MB. Every run starts with a
// fresh target and with dirty pages written out (sync), and each case is
// timed from the send button's click to the end of the transfer, which
// includes the transfer's own flush; best of the runs.
//
// Cases (each compared with the same copy baseline; --cases takes the first
// word of their names):
//   directory transfer  left Ctrl: the project into a chosen folder
//   card transfer       no key: the project onto an empty card (a folder
//                       standing for the card's mount point), the project
//                       saved first
//   import              the Import command: the same files read back from a
//                       card (written once, untimed, by a card transfer)
//                       into a chosen folder, the copy then opened and saved
//                       as a project. Before each of its runs the card is
//                       also copied with cp -r + sync -f (untimed for the
//                       case), a second baseline read from the same place
//                       under the same load of the disk.
// More cases are added to the table in main().
//
// Usage: bench_transferthroughput [--small N] [--small-kb K] [--large N]
//        [--large-mb M] [--runs R] [--folder DIR] [--cases a,b,...]
// Smaller sizes make a quick run; the defaults are the measured size.
#include "bench/support/benchtools.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/gstreamer/gstreamer.h"
#include "platform/process/launcher.h"
#include "platform/vcl/actnlist.h"
#include "platform/process/runtimefolder.h"
#include "platform/registry/registry.h"
#include "platform/vcl/dialogs.h"
#include "platform/volumes/foldervolumes.h"
#include "platform/win/keystate.h"
#include "platform/win/messages.h"
#include "services/messagebox.h"
#include "shell/mainform/calyramanagermainform.h"
#include "transfer/formselectflashcard.h"
#include "transfer/framedownload.h"

#include <QApplication>
#include <QEventLoop>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>


namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int small = 2000;
    uint64_t smallKb = 100;
    int large = 4;
    uint64_t largeMb = 250;
    int runs = 3;
    std::string folder;
    std::set<std::string> cases;  // empty: all
};

// The benchmark's files: each seed gives its own contents.
void writeTestFile(const std::string &path, uint64_t size, unsigned seed)
{
    benchtools::WriteTestFile(path, size, seed * 2654435761u + 1);
}

// A fresh, empty place for the next run, with the dirty pages of earlier
// runs written out.
void clean(const std::string &path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    ::sync();
}

double seconds(const std::function<void()> &f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every file below Root with its size, relative to Root.
std::vector<std::pair<std::string, uintmax_t>> files(const std::string &root)
{
    std::vector<std::pair<std::string, uintmax_t>> out;
    for (const auto &e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out.emplace_back(fs::relative(e.path(), root).string(), e.file_size());
    std::sort(out.begin(), out.end());
    return out;
}

// One measured case. Each run: Prepare sets up the main window's answers
// for an empty Target (untimed), Run does the work and returns once it has
// ended (timed), Check tells whether it ended well with everything in place,
// Finish tidies up what Prepare added (untimed). Every byte of the sources
// is moved once per run.
struct Case {
    const char *name;
    std::function<void(const std::string &target)> prepare;
    std::function<void()> run;
    std::function<bool(const std::string &target)> check;
    std::function<void(const std::string &target)> finish;
};

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--small")
            o.small = std::max(0, std::atoi(v.c_str()));
        else if (k == "--small-kb")
            o.smallKb = std::strtoull(v.c_str(), nullptr, 10);
        else if (k == "--large")
            o.large = std::max(0, std::atoi(v.c_str()));
        else if (k == "--large-mb")
            o.largeMb = std::strtoull(v.c_str(), nullptr, 10);
        else if (k == "--runs")
            o.runs = std::max(1, std::atoi(v.c_str()));
        else if (k == "--folder")
            o.folder = v;
        else if (k == "--cases") {
            std::stringstream s(v);
            for (std::string c; std::getline(s, c, ',');)
                o.cases.insert(c);
        } else {
            std::fprintf(stderr, "unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (o.small + o.large > TCalyraProjectRoute::MaxPOIs) {
        std::fprintf(stderr, "at most %d files\n", TCalyraProjectRoute::MaxPOIs);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("QT_FONT_DPI"))
        setenv("QT_FONT_DPI", "96", 0);
    runtimefolder::EnsureRuntimeFolder();
    QApplication app(argc, argv);
    gstreamer::InitGStreamer();

    if (o.folder.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        o.folder = tmp && *tmp ? tmp : "/tmp";
    }
    std::string work = o.folder + "/bench-transfer-XXXXXX";
    if (!::mkdtemp(work.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string src = work + "/src";
    const std::string target = work + "/target";
    fs::create_directories(src);
    std::printf("making %d files of %llu KB and %d of %llu MB in %s ...\n", o.small,
                (unsigned long long)o.smallKb, o.large, (unsigned long long)o.largeMb, src.c_str());
    std::vector<std::string> names;
    for (int i = 0; i < o.small; ++i) {
        names.push_back("small" + std::to_string(i) + ".mp3");
        writeTestFile(src + "/" + names.back(), o.smallKb * 1000, unsigned(i));
    }
    for (int i = 0; i < o.large; ++i) {
        names.push_back("large" + std::to_string(i) + ".mp3");
        writeTestFile(src + "/" + names.back(), o.largeMb * 1000 * 1000, unsigned(100000 + i));
    }
    const auto sources = files(src);
    uint64_t bytes = 0;
    for (const auto &f : sources)
        bytes += f.second;

    // The headless main window, its settings in a folder of the run.
    registry::SetFolder(work + "/config");
    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    // Boxes answered at once; the success box is the one of flags 0x40.
    std::vector<int> boxes;
    SetMessageBoxBackend([&](TComponent *, const WideString &, const WideString &, int Flags) {
        boxes.push_back(Flags);
        return IDOK;
    });
    SetStartProgramBackend([](const std::string &, const std::vector<std::string> &) { return true; });
    std::set<int> held;
    SetKeyStateBackend([&](int key) { return held.count(key) > 0; });
    std::string chosen;
    // The Save as at the end of an import keeps the project beside its copy.
    std::string saveChosen;
    SetChooserBackend([&](const TChooserRequest &r, TChooserAnswer &a) {
        a.Files = {WideString::FromUtf8(r.Kind == TChooserRequest::ckSave ? saveChosen : chosen)};
        return true;
    });
    auto cards = std::make_shared<TFolderVolumeBackend>(work);
    volumes::SetBackend(cards);
    SetSelectFlashCardRunner([](TSelectFlashCardForm *f) {
        f->ListViewSelectDriveDblClick(f);
        return f->GetModalResult();
    });

    // One route, every file its own numbered POI.
    auto *route = new TCalyraProjectRoute(ProjectFile, u"Bench");
    ProjectFile->SetRoute(0, route);
    for (size_t k = 0; k < names.size(); ++k) {
        ProjectFile->SetButtonNumber(int(k), AnsiString(std::to_string(k + 1)));
        route->SetPOI(int(k), new TCalyraProjectPOI(route, WideString::FromUtf8(src + "/" + names[k])));
    }
    // Named, so that the card case's save writes it without asking.
    ProjectFile->SetFileName(WideString::FromUtf8(work + "/Bench.calyra"));

    // A transfer: the send button clicked, the messages handled until the
    // transfer has ended; it ended well when the success box (flags 0x40)
    // came last and the route's audio folder holds every source.
    auto send = [] {
        FrameDownload->CalyraManagerButtonSendToFlashClick(FrameDownload);
        while (FrameDownload->TransferInProgress)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ProcessMessages();
    };
    auto transferred = [&](const std::string &t) {
        return !boxes.empty() && boxes.back() == 0x40 && files(t + "/app/Bench/audio") == sources;
    };
    const std::string cardName = fs::path(target).filename().string();
    double importCpBest = 1e300;
    const Case all[] = {
        {"directory transfer",
         [&](const std::string &t) {
             held = {VKS_LCONTROL};
             chosen = t;
         },
         send, transferred, [](const std::string &) {}},
        {"card transfer",
         [&](const std::string &) {
             held.clear();
             cards->AddCard({cardName, true, u"BENCH", uint64_t(1) << 42, u"vfat", uint64_t(1) << 42, false});
         },
         send, transferred, [&](const std::string &) { cards->RemoveCard(cardName); }},
        {"import from a card",
         [&](const std::string &t) {
             held.clear();
             if (!cards->FindCard("importcard")) {
                 // The card to read back: the project written onto it once.
                 const std::string root = cards->AddCard(
                     {"importcard", true, u"IMPORT", uint64_t(1) << 42, u"vfat", uint64_t(1) << 42, false});
                 FrameDownload->StartTransfer(FrameDownload, WideString::FromUtf8(root), false);
                 while (FrameDownload->TransferInProgress)
                     QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                 ProcessMessages();
             }
             clean(t);
             const double cp = seconds([&] {
                 benchtools::RunOrExit({"cp", "-r", work + "/importcard", t});
                 benchtools::RunOrExit({"sync", "-f", t});
             });
             importCpBest = std::min(importCpBest, cp);
             std::printf("cp -r + sync -f of the card: %.2f s\n", cp);
             clean(t);
             fs::create_directories(t);
             chosen = t;
             saveChosen = t + "/app/calyra.calyra";
         },
         [&] {
             form->ActionFileImport->Execute();
             while (FrameDownload->TransferInProgress || FrameDownload->IsImportOpen())
                 QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
             ProcessMessages();
         },
         transferred, [](const std::string &) {}},
    };

    // The baseline: cp -r, then sync -f of the copy.
    double cpBest = 1e300;
    for (int r = 0; r < o.runs; ++r) {
        clean(target);
        const double s = seconds([&] {
            benchtools::RunOrExit({"cp", "-r", src, target});
            benchtools::RunOrExit({"sync", "-f", target});
        });
        cpBest = std::min(cpBest, s);
        std::printf("cp -r + sync -f, run %d: %.2f s\n", r + 1, s);
    }
    if (files(target) != sources) {
        std::fprintf(stderr, "cp: the copy differs from the sources\n");
        return 1;
    }
    const double mb = double(bytes) / 1e6;
    std::printf("cp -r + sync -f (best of %d): %.2f s, %.0f MB/s\n", o.runs, cpBest, mb / cpBest);

    bool failed = false;
    for (const Case &c : all) {
        if (!o.cases.empty() && !o.cases.count(std::string(c.name).substr(0, std::string(c.name).find(' '))))
            continue;
        double best = 1e300;
        for (int r = 0; r < o.runs && !failed; ++r) {
            clean(target);
            fs::create_directories(target);
            c.prepare(target);
            boxes.clear();
            const double s = seconds(c.run);
            if (!c.check(target)) {
                std::fprintf(stderr, "%s: did not end well (%zu boxes)\n", c.name, boxes.size());
                failed = true;
            } else {
                best = std::min(best, s);
                std::printf("%s, run %d: %.2f s\n", c.name, r + 1, s);
            }
            c.finish(target);
        }
        if (failed)
            break;
        std::printf("%s (best of %d): %.2f s, %.0f MB/s, ratio to cp %.2f (target >= 0.8)\n", c.name, o.runs, best,
                    mb / best, cpBest / best);
        if (importCpBest < 1e300 && std::string(c.name) == "import from a card")
            std::printf("import from a card: ratio to cp of the card between its runs %.2f (best %.2f s)\n", importCpBest / best,
                        importCpBest);
    }

    volumes::SetBackend(nullptr);
    SetSelectFlashCardRunner(nullptr);
    SetChooserBackend({});
    SetKeyStateBackend({});
    SetStartProgramBackend(nullptr);
    SetMessageBoxBackend(nullptr);
    delete form;
    registry::SetFolder(std::string());
    std::error_code ec;
    fs::remove_all(work, ec);
    return failed ? 1 : 0;
}
