// Usage: bench_filecopy [work folder] [rounds]
// Makes a 1 GiB file and 2000 files of 100 KB (20 folders of 100) in a fresh
// folder below the work folder (default: $TMPDIR or /tmp), copies both through
// the component and with cp, alternately, `rounds` times (default 3), and
// prints the best time of each and the ratio of throughputs (component / cp;
// 1.0 means as fast as cp). Dirty pages are written out before every copy so
// that one copy's write-back does not slow the next.
#include "bench/support/benchtools.h"
#include "components/zerlinfilecopy.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint64_t kBigSize = uint64_t(1) << 30;
constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr size_t kSmallSize = 100 * 1000;

double runCp(const std::vector<std::string> &args)
{
    ::sync();
    const auto start = Clock::now();
    benchtools::RunOrExit(args);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the requests one after another, each started by the previous one's
// end event, the way a transfer drives the component.
double runComponent(TZerlinFileCopy &copy, const std::vector<std::pair<std::string, std::string>> &requests)
{
    size_t next = 0;
    bool failed = false;
    auto issue = [&] {
        if (next >= requests.size())
            return;
        const auto &[from, to] = requests[next++];
        const bool ok = from.empty() ? copy.KsCreateDirectory(nullptr, WideString::FromUtf8(to))
                                     : copy.KsCopyFile(nullptr, WideString::FromUtf8(from), WideString::FromUtf8(to));
        failed = failed || !ok;
    };
    size_t ended = 0;
    auto end = [&](TObject *) {
        ++ended;
        issue();
    };
    auto error = [&](TObject *, int code) {
        std::fprintf(stderr, "copy failed with code %d\n", code);
        failed = true;
        ++ended;
    };
    // Set up as the main window sets it up: progress shown, no start handler.
    uint64_t notices = 0;
    copy.OnFileProgression = [&](TObject *, int64_t, int64_t) { ++notices; };
    copy.OnFileDone = end;
    copy.OnDirectoryDone = end;
    copy.OnFileError = error;
    copy.OnDirectoryError = error;
    ::sync();
    const auto start = Clock::now();
    issue();
    while (ended < requests.size() && !failed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (failed)
        std::exit(1);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *tmp = std::getenv("TMPDIR");
    const std::string base = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string work = base + "/bench-filecopy-XXXXXX";
    if (!::mkdtemp(work.data())) {
        std::perror("mkdtemp");
        return 1;
    }

    std::printf("making test data in %s ...\n", work.c_str());
    const std::string big = work + "/big.bin";
    benchtools::WriteTestFile(big, kBigSize, 1);
    const std::string tree = work + "/tree";
    std::vector<std::pair<std::string, std::string>> treeRequests;  // relative paths
    for (int f = 0; f < kFolders; ++f) {
        const std::string folder = "folder" + std::to_string(f);
        fs::create_directories(tree + "/" + folder);
        treeRequests.push_back({"", folder});
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const std::string name = folder + "/file" + std::to_string(i) + ".mp3";
            benchtools::WriteTestFile(tree + "/" + name, kSmallSize, unsigned(f * 1000 + i));
            treeRequests.push_back({name, name});
        }
    }

    TZerlinFileCopy copy(nullptr);
    copy.SetFailIfExists(false);
    double bestCpBig = 1e9, bestCompBig = 1e9, bestCpTree = 1e9, bestCompTree = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const std::string out = work + "/out";
        fs::remove_all(out);
        fs::create_directories(out);

        // Each copy is removed at once, so both start with the same free
        // memory; the order alternates between rounds.
        auto cpBig = [&] {
            bestCpBig = std::min(bestCpBig, runCp({"cp", big, out + "/big.bin"}));
            fs::remove(out + "/big.bin");
        };
        auto compBig = [&] {
            bestCompBig = std::min(bestCompBig, runComponent(copy, {{big, out + "/big.bin"}}));
            fs::remove(out + "/big.bin");
        };
        auto cpTree = [&] {
            bestCpTree = std::min(bestCpTree, runCp({"cp", "-r", tree, out + "/tree"}));
            fs::remove_all(out + "/tree");
        };
        auto compTree = [&] {
            std::vector<std::pair<std::string, std::string>> requests{{"", out + "/tree"}};
            for (const auto &[from, to] : treeRequests)
                requests.push_back({from.empty() ? "" : tree + "/" + from, out + "/tree/" + to});
            bestCompTree = std::min(bestCompTree, runComponent(copy, requests));
            fs::remove_all(out + "/tree");
        };
        if (r % 2 == 0) {
            cpBig(), compBig(), cpTree(), compTree();
        } else {
            compBig(), cpBig(), compTree(), cpTree();
        }
    }
    fs::remove_all(work);

    const double mb = 1e6;
    const double treeBytes = double(kFolders) * kFilesPerFolder * kSmallSize;
    std::printf("1 GiB file:          cp %.3f s (%.0f MB/s)   component %.3f s (%.0f MB/s)   ratio %.2f (target >= 0.90)\n",
                bestCpBig, double(kBigSize) / bestCpBig / mb, bestCompBig, double(kBigSize) / bestCompBig / mb,
                bestCpBig / bestCompBig);
    std::printf("2000 x 100 KB files: cp %.3f s (%.0f MB/s)   component %.3f s (%.0f MB/s)   ratio %.2f (target >= 0.80)\n",
                bestCpTree, treeBytes / bestCpTree / mb, bestCompTree, treeBytes / bestCompTree / mb,
                bestCpTree / bestCompTree);
    return 0;
}
