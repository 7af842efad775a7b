// The main window's project commands cost little on top of the model: with
// the real window offscreen and a scripted chooser, on a full project (128
// routes of 2048 POIs over a pool of real media files, every row numbered),
// each command is timed against the calls it consists of, in the same run:
//   Open through the action over an open full project   vs the model's Clear + Load   (target 1.2)
//   New (median of 3)                                    vs New + the synchronizer's Clear (1.2)
//   F5                                                   vs GetTotalMediaSize(true) + RebuildViews (1.2)
//   re-translation                                       vs RebuildViews (1.2)
//   Save, Save as (median of 3)                          vs the model's Save (median of 3) (1.1)
// and the memory an open into the window takes at its peak against the
// model's load alone (1.1), each measured in a child process of its own.
//
// Usage: bench_mainwindow [folder]   (default: a new folder under $TMPDIR)
#include "bench/support/benchtools.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/registry/registry.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/dialogs.h"
#include "services/messagebox.h"
#include "shell/mainform/calyramanagermainform.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRoutes = TCalyraProjectFile::MaxRoutes;
constexpr int kSlots = TCalyraProjectRoute::MaxPOIs;
constexpr int kFiles = 256;

using benchtools::Ms;
using benchtools::Median;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when unreadable.
long StatusKb(const char *Field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(Field);
    while (std::getline(in, line))
        if (line.compare(0, n, Field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return 0;
}

// Starts the peak (VmHWM) afresh at the present size; false when the
// kernel does not offer it.
bool ResetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

// The full project saved at File, its media in Folder.
void MakeProject(const std::string &Folder, const std::string &File)
{
    std::vector<WideString> files;
    fs::create_directories(Folder + "/media");
    for (int i = 0; i < kFiles; ++i) {
        const std::string p = Folder + "/media/track " + std::to_string(i) + ".mp3";
        std::ofstream(p, std::ios::binary) << std::string(size_t(1000 + i), 'x');
        files.push_back(WideString::FromUtf8(p));
    }
    TCalyraProjectFile project(nullptr);
    project.SetProduct(5);
    project.SetDefaultKeyMap(5);
    for (int c = 0; c < kRoutes; ++c) {
        auto *route = new TCalyraProjectRoute(&project, WideString::FromUtf8("Route " + std::to_string(c)));
        route->SetMessagePackName(u"English (System)");
        project.SetRoute(c, route);
        for (int r = 0; r < kSlots; ++r)
            route->SetPOI(r, new TCalyraProjectPOI(route, files[size_t((c * 7 + r) % kFiles)]));
    }
    for (int r = 0; r < kSlots; ++r)
        project.SetButtonNumber(r, AnsiString(std::to_string(r + 1)));
    project.SetFileName(WideString::FromUtf8(File));
    if (!project.Save())
        std::printf("the project could not be saved at %s\n", File.c_str());
}

// The scripted person: every chooser answers the next file; message boxes
// answer No (so a close query drops nothing it should keep) and are counted.
struct Script {
    std::deque<std::string> choices;
    int choosers = 0;
    int boxes = 0;
    void Install()
    {
        SetChooserBackend([this](const TChooserRequest &, TChooserAnswer &Answer) {
            ++choosers;
            if (choices.empty())
                return false;
            Answer.Files = {WideString::FromUtf8(choices.front())};
            choices.pop_front();
            return true;
        });
        SetMessageBoxBackend([this](TComponent *, const WideString &Text, const WideString &, int) {
            ++boxes;
            std::printf("  message box: %s\n", Text.ToUtf8().c_str());
            return IDNO;
        });
    }
};

TCalyraManagerMainForm *MakeWindow(const std::string &Folder)
{
    fs::create_directories(Folder + "/config");
    registry::SetFolder(Folder + "/config");
    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    form->Show();
    QApplication::processEvents();
    return form;
}

void Settle() { QApplication::processEvents(); }

// Child: the memory the model's load takes at its peak, in kB.
int ModelPeakChild(const std::string &File)
{
    SetMessageBoxBackend([](TComponent *, const WideString &, const WideString &, int) { return IDOK; });
    TCalyraProjectFile project(nullptr);
    project.SetFileName(WideString::FromUtf8(File));
    const long before = StatusKb("VmRSS");
    const bool reset = ResetPeak();
    const bool ok = project.Load();
    std::printf("%ld %d %d\n", StatusKb("VmHWM") - before, ok && reset ? 1 : 0, project.GetPOICount());
    return 0;
}

// Child: the memory an open through the window's action takes at its peak,
// in kB.
int WindowPeakChild(int argc, char **argv, const std::string &File, const std::string &Folder)
{
    QApplication app(argc, argv);
    Script script;
    script.Install();
    TCalyraManagerMainForm *form = MakeWindow(Folder);
    script.choices.push_back(File);
    Settle();
    const long before = StatusKb("VmRSS");
    const bool reset = ResetPeak();
    form->ActionFileOpen->Execute();
    const long peak = StatusKb("VmHWM");
    std::printf("%ld %d %d\n", peak - before, reset ? 1 : 0, ProjectFile->GetPOICount());
    std::fflush(stdout);
    // The window's own end is not measured; the process ends here.
    _exit(0);
}

// Runs this program again with Args and reads its one line of output.
std::string RunChild(const char *Self, const std::vector<std::string> &Args)
{
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        std::vector<char *> argv {const_cast<char *>(Self)};
        for (const std::string &a : Args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Only the last line counts: the window may have printed before it.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    const size_t nl = out.rfind('\n');
    return nl == std::string::npos ? out : out.substr(nl + 1);
}

struct Ratio {
    const char *name;
    double command, base, target;
};

}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_FONT_DPI", "96", 0);
    if (argc == 3 && std::string(argv[1]) == "--model-peak")
        return ModelPeakChild(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--window-peak")
        return WindowPeakChild(1, argv, argv[2], argv[3]);

    const char *tmp = std::getenv("TMPDIR");
    std::string folder = argc > 1 ? argv[1] : std::string(tmp && *tmp ? tmp : "/tmp") + "/calyra-bench-XXXXXX";
    if (argc <= 1 && !mkdtemp(folder.data()))
        return 1;
    const std::string file = folder + "/full.calyra";
    double t = Ms([&] { MakeProject(folder, file); });
    std::printf("project: %d routes x %d POIs, %.1f MB, made in %.1f s\n", kRoutes, kSlots,
                double(fs::file_size(file)) / 1e6, t / 1000);

    QApplication app(argc, argv);
    Script script;
    script.Install();
    TCalyraManagerMainForm *form = MakeWindow(folder);
    bool ok = true;
    auto check = [&](bool Condition, const char *What) {
        if (!Condition) {
            std::printf("  WRONG: %s\n", What);
            ok = false;
        }
    };

    // The first open fills the file properties' cache for every run below.
    script.choices.push_back(file);
    form->ActionFileOpen->Execute();
    Settle();
    check(ProjectFile->GetPOICount() == kRoutes * kSlots, "the project opened in full");

    // Open over the open full project, against the model's Clear + Load.
    script.choices.push_back(file);
    const double open = Ms([&] { form->ActionFileOpen->Execute(); });
    Settle();
    check(ProjectFile->GetPOICount() == kRoutes * kSlots, "the project opened again in full");
    const double clearLoad = Ms([&] {
        ProjectFile->Clear();
        ProjectFile->SetFileName(WideString::FromUtf8(file));
        ProjectFile->Load();
    });
    check(ProjectFile->GetPOICount() == kRoutes * kSlots, "the model loaded the project in full");
    // The views follow the model again.
    ProjectSynchronizer->RebuildViews();
    Settle();

    // New, against the project's New and the synchronizer's Clear; the
    // median of 3, each over the full project.
    auto reopen = [&] {
        script.choices.push_back(file);
        form->ActionFileOpen->Execute();
        Settle();
    };
    std::vector<double> newCommands, newCallTimes;
    for (int i = 0; i < 3; ++i) {
        newCommands.push_back(Ms([&] { form->ActionFileNew->Execute(); }));
        Settle();
        check(ProjectFile->GetPOICount() == 0, "New emptied the project");
        reopen();
        newCallTimes.push_back(Ms([&] {
            ProjectFile->New();
            ProjectSynchronizer->Clear();
        }));
        reopen();
    }
    std::sort(newCommands.begin(), newCommands.end());
    std::sort(newCallTimes.begin(), newCallTimes.end());
    const double newCommand = newCommands[1], newCalls = newCallTimes[1];

    // F5, against a fresh size of every medium and the views rebuilt.
    const double refresh = Ms([&] { form->ActionRefreshInfo->Execute(); });
    Settle();
    const double refreshCalls = Ms([&] {
        int missing = 0;
        ProjectFile->GetTotalMediaSize(true, missing);
        ProjectSynchronizer->RebuildViews();
    });
    Settle();

    // Re-translation, against the views rebuilt.
    const double translate = Ms([&] { TranslateApplication(form, form); });
    Settle();
    const double rebuild = Ms([&] { ProjectSynchronizer->RebuildViews(); });
    Settle();

    // Save and Save as, against the model's Save of the same project.
    const std::string saved = folder + "/saved.calyra";
    ProjectFile->SetFileName(WideString::FromUtf8(saved));
    const double save = Median(3, [&] { form->ActionFileSave->Execute(); });
    const auto savedSize = fs::file_size(saved);
    const double modelSave = Median(3, [&] { ProjectFile->Save(); });
    check(savedSize == fs::file_size(saved), "Save wrote what the model writes");
    int n = 0;
    const double saveAs = Median(3, [&] {
        script.choices.push_back(folder + "/saved as " + std::to_string(++n) + ".calyra");
        form->ActionFileSaveAs->Execute();
    });
    check(fs::exists(folder + "/saved as 3.calyra"), "Save as wrote the chosen file");
    check(script.boxes == 0, "no message box was shown");
    for (int i = 1; i <= 3; ++i)
        fs::remove(folder + "/saved as " + std::to_string(i) + ".calyra");
    fs::remove(saved);

    // The window goes before the children measure memory.
    delete form;
    form = nullptr;
    CalyraManagerMainForm = nullptr;

    long modelPeak = 0, windowPeak = 0;
    int modelOk = 0, windowOk = 0, modelPOIs = 0, windowPOIs = 0;
    std::sscanf(RunChild(argv[0], {"--model-peak", file}).c_str(), "%ld %d %d", &modelPeak, &modelOk, &modelPOIs);
    std::sscanf(RunChild(argv[0], {"--window-peak", file, folder + "/peak"}).c_str(), "%ld %d %d", &windowPeak,
                &windowOk, &windowPOIs);
    check(modelOk && modelPOIs == kRoutes * kSlots, "the model's load in its own process");
    check(windowOk && windowPOIs == kRoutes * kSlots, "the window's open in its own process");

    const Ratio ratios[] = {
        {"Open (action, over a full project) / Clear + Load", open, clearLoad, 1.2},
        {"New / New + synchronizer Clear (median of 3)", newCommand, newCalls, 1.2},
        {"F5 / GetTotalMediaSize(true) + RebuildViews", refresh, refreshCalls, 1.2},
        {"re-translation / RebuildViews", translate, rebuild, 1.2},
        {"Save / model Save (median of 3)", save, modelSave, 1.1},
        {"Save as / model Save (median of 3)", saveAs, modelSave, 1.1},
        {"open peak memory / model load peak (MB)", windowPeak / 1024.0, modelPeak / 1024.0, 1.1},
    };
    bool within = true;
    for (const Ratio &r : ratios) {
        const double ratio = r.base > 0 ? r.command / r.base : 0;
        const bool met = r.base > 0 && ratio <= r.target;
        within = within && met;
        std::printf("%-50s %9.1f vs %9.1f  ratio %.2f (target %.1f)%s\n", r.name, r.command, r.base, ratio, r.target,
                    met ? "" : "  MISSED");
    }
    if (argc <= 1)
        fs::remove_all(folder);
    std::printf("%s\n", ok ? "end states right" : "end states WRONG");
    return ok && within ? 0 : 1;
}
