/*
 * Runs the watchdog's thread. Each round pings the main window with a time-out and counts the
 * answer. When no answer comes and the window still exists, it asks through Ask, and on IDYES it
 * calls End. The default Ask starts the question program with the question flag and this process's
 * id. It polls that program in 20 ms slices while watching for Terminate and turns its exit status
 * into IDYES or IDNO. The program's path is kept under a mutex, so a setter on another thread does
 * not race the watchdog's read.
 */
#include "watchdog.h"

#include "../../platform/process/launcher.h"
#include "../../platform/win/msgbox.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

TCalyraManagerWatchDog *WatchDog = nullptr;

const char *const WatchDogQuestionText =
    "Calyra Manager seems to be hung.\r\nDo you want to terminate it ?\r\n(Your work will be lost.)";
const char *const WatchDogQuestionCaption = "Calyra Manager time-out";
const char *const WatchDogQuestionFlag = "--calyra-watchdog-question";

namespace {

// Fits the 15 characters the system keeps of a thread name.
constexpr const char *kThreadName = "CalyraWatchDog";
constexpr unsigned kReapSliceMs = 20;

std::mutex s_programMutex;
std::string s_questionProgram;

std::string QuestionProgram()
{
    std::lock_guard<std::mutex> lock(s_programMutex);
    // An empty setting means the running executable itself.
    return s_questionProgram.empty() ? std::string("/proc/self/exe") : s_questionProgram;
}

} // namespace

void SetWatchDogQuestionProgram(const std::string &Program)
{
    std::lock_guard<std::mutex> lock(s_programMutex);
    s_questionProgram = Program;
}

TCalyraManagerWatchDog::TCalyraManagerWatchDog(HWND MainWindow, bool CreateSuspended, unsigned TimeoutMs,
                                               unsigned PeriodMs)
    : TThread(CreateSuspended), m_window(MainWindow), m_timeout(TimeoutMs), m_period(PeriodMs)
{
    // Set before Start, so the thread never runs with them unset.
    Ask = [](TCalyraManagerWatchDog &Dog) { return Dog.AskInOwnProcess(); };
    End = [] { _exit(WatchDogExitStatus); };
    if (!CreateSuspended)
        Start();
}

TCalyraManagerWatchDog::~TCalyraManagerWatchDog()
{
    // Terminate comes first so that a pending ping or question is cut short, and WaitFor does not
    // have to wait out the time-out.
    Terminate();
    WaitFor();
}

std::string TCalyraManagerWatchDog::GetThreadName() const
{
    std::lock_guard<std::mutex> lock(m_nameMutex);
    return m_threadName;
}

void TCalyraManagerWatchDog::Execute()
{
    // The name debuggers and the process list show.
    pthread_setname_np(pthread_self(), kThreadName);
    {
        // Read back from the system, which keeps at most 15 characters plus the terminator.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard<std::mutex> lock(m_nameMutex);
        m_threadName = name;
    }
    while (!Terminated()) {
        ++m_sent;
        LRESULT answer = 0;
        const bool answered = SendMessageTimeout(m_window, WM_WATCHDOG_PING_MESSAGE, 0, 0, SMTO_ABORTIFHUNG, m_timeout,
                                                 &answer, &TerminateFlag());
        // A Terminate during the ping ends the loop, whatever the ping gave.
        if (Terminated())
            break;
        if (answered) {
            ++m_answered;
        } else {
            // A window that is gone has nobody to watch.
            if (!IsWindow(m_window))
                break;
            ++m_questions;
            // Without Ask the answer is No, so the program is not ended.
            const int choice = Ask ? Ask(*this) : IDNO;
            if (Terminated())
                break;
            if (choice == IDYES && End)
                End();
        }
        WaitForTerminate(m_period);
    }
}

int TCalyraManagerWatchDog::AskInOwnProcess()
{
    const std::string program = QuestionProgram();
    const std::string parent = std::to_string(getpid());
    const pid_t pid = StartChildProgram(program, {WatchDogQuestionFlag, parent});
    if (pid <= 0)
        return IDNO;
    m_questionProcess = pid;
    int status = 0;
    int result = IDNO;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // Only an exit status equal to IDYES counts as Yes; a signal or any other status gives
            // IDNO.
            if (WIFEXITED(status) && WEXITSTATUS(status) == IDYES)
                result = IDYES;
            break;
        }
        if (done < 0 && errno != EINTR)
            break;
        if (WaitForTerminate(kReapSliceMs)) {
            // Terminated meanwhile: the question goes, unanswered.
            kill(pid, SIGKILL);
            // Reaps the killed child, retrying on interrupted waits, so that it leaves no zombie.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
    }
    m_questionProcess = 0;
    return result;
}
