#include "winmain.h"

#include "platform/gstreamer/gstreamer.h"
#include "platform/instance/instancechannel.h"
#include "platform/process/runtimefolder.h"
#include "platform/win/keystate.h"
#include "services/messagebox.h"
#include "shell/startup/watchdog.h"
#include "shell/appforms/appforms.h"
#include "shell/startup/programservices.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/calyramanagerpopup.h"
#include "services/mainmessages.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// The running instance has this long to take a hand-over, tries again
// included; a hung one makes the start fail after it.
constexpr unsigned kHandOverTimeoutMs = 4000;
// The most HandOverTimeoutVariable may ask for: an hour.
constexpr unsigned long kHandOverTimeoutMostMs = 3600000;
// A first instance that is still starting opens its channel within this.
constexpr int kChannelWaitMs = 10000;
constexpr int kChannelPollMs = 20;

std::vector<AnsiString> s_arguments;

} // namespace

const char *const HandOverTimeoutVariable = "CALYRA_HANDOVER_TIMEOUT_MS";

unsigned HandOverTimeoutMs()
{
    const char *v = std::getenv(HandOverTimeoutVariable);
    if (!v || *v < '0' || *v > '9')
        return kHandOverTimeoutMs;
    errno = 0;
    char *end = nullptr;
    const unsigned long ms = std::strtoul(v, &end, 10);
    if (errno != 0 || *end != '\0' || ms == 0 || ms > kHandOverTimeoutMostMs)
        return kHandOverTimeoutMs;
    return unsigned(ms);
}

const char *const NoDisplayMessage =
    "CalyraManager: no display to show its window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
    "Start it on a desktop, or without one under a virtual X server: xvfb-run -a CalyraManager [project]\n";

void SetCommandLineArguments(int argc, char **argv)
{
    s_arguments.clear();
    for (int i = 1; i < argc; ++i)
        s_arguments.emplace_back(argv[i]);
}

AnsiString FirstCommandLineArgument()
{
    return s_arguments.empty() ? AnsiString() : s_arguments.front();
}

bool HasDisplay()
{
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *v = std::getenv(name);
        if (v && *v)
            return true;
    }
    return false;
}

WideString HandOverPath(const char *Argument)
{
    if (!Argument || !*Argument)
        return WideString();
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(Argument), ec);
    if (ec)
        return WideString::FromUtf8(Argument);
    return WideString::FromUtf8(p.lexically_normal().string());
}

THandOver HandOverToRunningInstance(int argc, char **argv, instancechannel::TInstanceLock &Lock)
{
    WideString path = argc > 1 ? HandOverPath(argv[1]) : WideString();
    // A cut path would name another file: the running instance only comes
    // to the front, and this start fails, as its project was opened nowhere.
    const bool tooLong = path.Length() > instancechannel::MaxTextLength;
    if (tooLong)
        path = WideString();
    const WPARAM wParam = path.IsEmpty() ? 0 : 1;
    // Left Ctrl held: a second, independent instance on purpose. Asked only
    // once another instance is found, and of the display only for that
    // moment: a start that then waits for the running instance holds no
    // connection to the display, whose places are few.
    enum { Unasked, Independent, Handing } ctrl = Unasked;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChannelWaitMs);
    for (;;) {
        switch (Lock.Claim()) {
        case instancechannel::TClaimResult::First:
            return THandOver::None;
        case instancechannel::TClaimResult::Failed:
            // No channel folder to meet in: the first start's attempt to
            // listen says why.
            return THandOver::None;
        case instancechannel::TClaimResult::Taken:
            break;
        }
        if (ctrl == Unasked)
            ctrl = GetAsyncKeyState(VKS_LCONTROL) < 0 ? Independent : Handing;
        if (ctrl == Independent)
            return THandOver::None;
        // The running instance keeps the path until it has opened it (or
        // its person declined that); should it end before, this start goes
        // on in its place.
        bool kept = false;
        LRESULT answer = 0;
        const unsigned timeoutMs = HandOverTimeoutMs();
        const instancechannel::TSendResult sent = instancechannel::SendToRunningInstance(
            WM_INSTANCE_OPEN_FILE, wParam, path, timeoutMs, &answer, [&kept](LRESULT Note) {
                kept = true;
                if (Note == instancechannel::KeptWhileStarting)
                    std::fputs("CalyraManager: the running instance is still starting; waiting until it takes the "
                               "project\n",
                               stderr);
                else if (Note == HANDOVER_AFTER_DIALOG)
                    std::fputs("CalyraManager: the running instance shows a dialog; waiting until it has opened "
                               "the project\n",
                               stderr);
            });
        // However long it was kept, the next instance to come gets its time.
        if (kept)
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChannelWaitMs);
        if (sent == instancechannel::TSendResult::Answered && !tooLong) {
            if (answer != HANDOVER_NOT_OPENED)
                return THandOver::Done;
            std::fprintf(stderr, "CalyraManager: the running instance could not open the project (its window says "
                                 "why): %s\n",
                         path.ToUtf8().c_str());
            return THandOver::Failed;
        }
        if (sent != instancechannel::TSendResult::NoInstance) {
            if (tooLong)
                std::fprintf(stderr,
                             "CalyraManager: the path is longer than %d characters and cannot be handed over; "
                             "it was not opened: %s\n",
                             instancechannel::MaxTextLength, argv[1]);
            else if (path.IsEmpty())
                std::fprintf(stderr, "CalyraManager: the running instance did not answer within %u s\n",
                             (timeoutMs + 999) / 1000);
            else
                std::fprintf(stderr,
                             "CalyraManager: the running instance did not take the project within %u s; "
                             "it was not opened: %s\n",
                             (timeoutMs + 999) / 1000, path.ToUtf8().c_str());
            return THandOver::Failed;
        }
        // The first instance holds its place but is still starting, or is
        // ending (and the next round takes its place).
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "CalyraManager: the running instance did not open its channel within %d s; "
                                 "starting beside it\n",
                         kChannelWaitMs / 1000);
            return THandOver::None;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kChannelPollMs));
    }
}

instancechannel::TInstanceServer::THandler HandOverForwarder(std::function<HWND()> MainWindow)
{
    return [MainWindow = std::move(MainWindow)](UINT Msg, WPARAM) {
        if (Msg != WM_INSTANCE_OPEN_FILE)
            return true;
        HWND target = MainWindow ? MainWindow() : nullptr;
        if (!target)
            return false;
        WideString path;
        const bool hasPath = instancechannel::ReadHandOverText(path) && !path.IsEmpty();
        return SendMessage(target, WM_INSTANCE_OPEN_FILE, hasPath ? 1 : 0, 0) != 0;
    };
}

bool IsWatchDogQuestion(int argc, char **argv)
{
    return argc >= 2 && argv[1] && std::strcmp(argv[1], WatchDogQuestionFlag) == 0;
}

int RunWatchDogQuestion(int argc, char **argv)
{
    // Dies with the thread that asked; a parent already gone gets no answer.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 3 || std::to_string(getppid()) != argv[2])
        return IDNO;
    std::unique_ptr<QApplication> app;
    const char *log = std::getenv(MessageLogVariable);
    if (!(log && *log)) {
        if (!HasDisplay())
            return IDNO;
        static int appArgc = 1;
        static char *appArgv[] = {argv[0], nullptr};
        app = std::make_unique<QApplication>(appArgc, appArgv);
    }
    return MessageBoxA(nullptr, WatchDogQuestionText, WatchDogQuestionCaption, WatchDogQuestionStyle) == IDYES
               ? IDYES
               : IDNO;
}

int WinMain(int argc, char **argv)
{
    // The watchdog's question: nothing else of the program runs.
    if (IsWatchDogQuestion(argc, argv))
        return RunWatchDogQuestion(argc, argv);
    SetCommandLineArguments(argc, argv);
    // Before Qt or the single-instance channel look for it.
    runtimefolder::EnsureRuntimeFolder();
    try {
        instancechannel::TInstanceLock firstPlace;
        switch (HandOverToRunningInstance(argc, argv, firstPlace)) {
        case THandOver::Done:
            return 0;
        case THandOver::Failed:
            return 1;
        case THandOver::None:
            break;
        }
        if (!HasDisplay()) {
            std::fputs(NoDisplayMessage, stderr);
            return 1;
        }
        QApplication app(argc, argv);
        // The channel opens at once, so that later starts wait no longer
        // than needed; what they hand over waits until the main window is
        // shown.
        auto server = std::make_unique<instancechannel::TInstanceServer>(
            HandOverForwarder(
                [] { return CalyraManagerMainForm ? CalyraManagerMainForm->GetHandle() : HWND(nullptr); }),
            std::move(firstPlace));
        server->SetHeld(true);
        std::string why;
        if (!server->Listen(&why))
            std::fprintf(stderr, "CalyraManager: later starts cannot hand their project over: %s\n", why.c_str());
        QApplication::setApplicationDisplayName(QStringLiteral("Calyra Manager"));
        // Once, here on the main thread, before any sound or video can start.
        gstreamer::InitGStreamer();
        QApplication::setQuitOnLastWindowClosed(false);

        try {
            // A first launch opens the language dialog while the main
            // window is being built; an unattended run (its messages go to
            // a log) keeps the language without asking.
            const char *log = std::getenv(MessageLogVariable);
            InstallDialogMakers(log && *log);
            CalyraManagerMainForm = new TCalyraManagerMainForm(nullptr);
            // The splash and the about box, hidden until the main window
            // shows them.
            CreateApplicationForms();
            // The floating form of the menus, one for the whole run.
            CalyraManagerFormPopup = new TCalyraManagerFormPopup(nullptr);
            CalyraManagerMainForm->Show();
            server->SetHeld(false);
            // CALYRA_SCREENSHOT=<file.png>: a picture of the main window once
            // it has settled, then the program ends (for checking the look
            // without a desktop).
            if (const char *shot = std::getenv("CALYRA_SCREENSHOT"); shot && *shot) {
                std::string file = shot;
                QTimer::singleShot(1000, [file] {
                    if (CalyraManagerMainForm)
                        CalyraManagerMainForm->Widget()->grab().save(QString::fromStdString(file));
                    // exit, not quit: quit first asks every window to close,
                    // and a shown splash or about box would refuse.
                    QCoreApplication::exit(0);
                });
            }
            QApplication::exec();
        } catch (const Exception &e) {
            ShowMessageBox(CalyraManagerMainForm, e.Message(), u"Exception", MB_ICONERROR);
        } catch (const std::exception &) {
            ShowMessageBox(CalyraManagerMainForm, WideString(), u"Exception", MB_ICONERROR);
        }
        // Nothing is handed to a window that goes. The projects the window
        // kept and did not open go with it, back to their starts; this
        // instance keeps the first place until it has ended, so that they
        // start in its place only once it has stored its preferences.
        instancechannel::TInstanceLock place = server->Close();
        server.reset();
        delete CalyraManagerMainForm;
        CalyraManagerMainForm = nullptr;
        FreeApplicationForms();
        delete CalyraManagerFormPopup;
        CalyraManagerFormPopup = nullptr;
    } catch (...) {
        // Nothing more to show it with.
    }
    return 0;
}
