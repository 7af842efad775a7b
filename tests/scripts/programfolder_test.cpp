// The program folder as built (the program, the test programs and the
// project's shared libraries beside them) runs wherever it is copied or
// moved, with the libraries it holds.
#include "tests/support/childtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The shared libraries the loader started in a run, as LD_DEBUG=libs wrote
// them into the files that begin with Prefix ("calling init: <path>").
std::vector<std::string> LoadedLibraries(const std::string &Prefix)
{
    std::vector<std::string> loaded;
    const fs::path folder = fs::path(Prefix).parent_path();
    const std::string start = fs::path(Prefix).filename().string() + ".";
    for (const fs::directory_entry &e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().rfind(start, 0) != 0)
            continue;
        std::istringstream lines(TempDir::read(e.path().string()));
        for (std::string line; std::getline(lines, line);) {
            const std::string mark = "calling init: ";
            const size_t at = line.find(mark);
            if (at != std::string::npos)
                loaded.push_back(line.substr(at + mark.size()));
        }
    }
    return loaded;
}

} // namespace

// The build's program folder is copied elsewhere, the copy moved on (its
// first place is gone), and the program and a test program are started
// from where it is now: each runs, and every library of the project that
// it loads is the one in that folder, not the build's.
TEST(ProgramFolder, ACopyMovedElsewhereRunsWithTheLibrariesItHolds)
{
    const fs::path built = fs::path(CALYRA_PROGRAM).parent_path();
    const fs::path self = fs::read_symlink("/proc/self/exe");
    TempDir dir;
    const fs::path first = fs::path(dir.file("first place")) / "Calyra Manager";
    fs::create_directories(first);
    // The folder as it ships: the program, its libraries and the files it
    // keeps beside itself; of the test programs only this one.
    std::set<std::string> libraries;
    for (const fs::directory_entry &e : fs::directory_iterator(built)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && (name.rfind("tests_", 0) == 0 || name.rfind("bench_", 0) == 0))
            continue;
        fs::copy(e.path(), first / name, fs::copy_options::recursive);
        if (e.path().extension() == ".so")
            libraries.insert(name);
    }
    ASSERT_EQ(libraries, (std::set<std::string>{"libCalyraMediaPlayerLib.so", "libZerlinVideoCapture.so",
                                                "libcalyra_platform.so"}));
    fs::copy_file(self, first / self.filename());
    const fs::path moved = fs::path(dir.file("moved here")) / "Calyra Manager";
    fs::create_directories(moved.parent_path());
    fs::rename(first, moved);
    fs::remove(fs::path(dir.file("first place")));

    const std::string runtime = dir.file("runtime");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const struct {
        const char *what;
        std::string program;
        std::vector<std::string> args;
        int exitCode;
        std::string says;
        std::set<std::string> uses;
    } starts[] = {
        // Without a display the program ends by itself, having said so.
        {"the program", (moved / "CalyraManager").string(), {}, 1, "no display to show its window on",
         {"libCalyraMediaPlayerLib.so", "libcalyra_platform.so"}},
        {"a test program", (moved / self.filename()).string(), {"--gtest_list_tests"}, 0,
         "ACopyMovedElsewhereRunsWithTheLibrariesItHolds", {"libcalyra_platform.so"}},
    };
    for (const auto &s : starts) {
        SCOPED_TRACE(s.what);
        const std::string trace = dir.file(std::string("loader ") + s.what);
        ChildProcess run(s.program, s.args,
                         {{"QT_QPA_PLATFORM", ""},
                          {"DISPLAY", ""},
                          {"WAYLAND_DISPLAY", ""},
                          {"XDG_RUNTIME_DIR", runtime},
                          {"LD_LIBRARY_PATH", ""},
                          {"LD_DEBUG", "libs"},
                          {"LD_DEBUG_OUTPUT", trace}},
                         dir.file(std::string("output of ") + s.what), dir.path());
        if (!run.WaitFor(60000)) {
            run.Kill();
            FAIL() << "did not end in time\n" << run.Output();
        }
        ASSERT_TRUE(WIFEXITED(run.Status())) << run.Output();
        EXPECT_EQ(WEXITSTATUS(run.Status()), s.exitCode) << run.Output();
        EXPECT_NE(run.Output().find(s.says), std::string::npos) << run.Output();
        std::set<std::string> ours;
        for (const std::string &path : LoadedLibraries(trace)) {
            const std::string name = fs::path(path).filename().string();
            if (libraries.count(name)) {
                ours.insert(name);
                EXPECT_EQ(fs::path(path).parent_path(), moved) << path;
            }
        }
        for (const std::string &name : s.uses)
            EXPECT_TRUE(ours.count(name)) << name << " was not loaded: " << ::testing::PrintToString(ours);
    }
}
