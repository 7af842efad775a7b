// The watchdog: an optional background thread that checks every two seconds
// whether the main window still answers its messages. When the main thread
// stays blocked beyond the time-out, it asks the user whether to end the
// program and, on Yes, ends the process at once (exit status 70), saving
// nothing.
//
// The blocked main thread cannot show a box, so the question runs in a
// process of its own: the program's own executable started with the
// question flag (WatchDogQuestionFlag), whose exit status is the answer (6
// Yes; anything else No). That process dies with the thread that asked.
// Terminate ends a pending ping and a pending question (the process is
// killed and reaped); nothing is asked after it.
#pragma once

#include "../../platform/vcl/thread.h"
#include "../../platform/win/messages.h"
#include "../../platform/win/msgbox.h"

#include <atomic>
#include <functional>
#include <string>
#include <sys/types.h>

// Sent to the main window, which answers 1.
constexpr UINT WM_WATCHDOG_PING_MESSAGE = 32869;

// The question, its caption and its box style (Yes and No, error icon,
// system modal): fixed English texts outside the language packs. Yes loses
// the work of the program, so the box takes no answer in its first moments
// (MB_HOLDANSWER).
extern const char *const WatchDogQuestionText;
extern const char *const WatchDogQuestionCaption;
constexpr unsigned WatchDogQuestionStyle = 0x1014 | MB_HOLDANSWER;
// The first argument that makes the program the question process; the
// second is the asking process's identifier.
extern const char *const WatchDogQuestionFlag;
// The exit status of a process ended by the watchdog (EX_SOFTWARE).
constexpr int WatchDogExitStatus = 70;

class TCalyraManagerWatchDog : public TThread {
public:
    // (the watchdog) -> IDYES or IDNO. It may wait; it should give up when
    // the watchdog is terminated (WaitTerminated tells).
    using TAskFunction = std::function<int(TCalyraManagerWatchDog &Dog)>;

    // MainWindow: the window that is pinged (not owned). TimeoutMs: how long
    // a ping may wait for the answer; PeriodMs: the pause after an answer.
    TCalyraManagerWatchDog(HWND MainWindow, bool CreateSuspended, unsigned TimeoutMs = 10000,
                           unsigned PeriodMs = 2000);
    // Terminates and waits for the thread.
    ~TCalyraManagerWatchDog() override;
    AnsiString ClassName() const override { return "TCalyraManagerWatchDog"; }

    // The question (default: the question process) and the ending (default:
    // _exit with WatchDogExitStatus).
    TAskFunction Ask;
    std::function<void()> End;

    // For the question: waits up to Ms for Terminate; true once it came.
    bool WaitTerminated(unsigned Ms) { return WaitForTerminate(Ms); }

    // Counters for tests and the trace.
    int GetPingsSent() const { return m_sent.load(); }
    int GetPingsAnswered() const { return m_answered.load(); }
    int GetQuestions() const { return m_questions.load(); }
    // The question process that runs now, 0 when none.
    pid_t GetQuestionProcess() const { return m_questionProcess.load(); }
    // The name the thread carries, as the system reports it ("" before it runs).
    std::string GetThreadName() const;

    // Asks in a process of the program's own executable (see above); IDNO
    // when it cannot be started or the watchdog is terminated meanwhile.
    int AskInOwnProcess();

protected:
    void Execute() override;

private:
    HWND m_window;
    unsigned m_timeout;
    unsigned m_period;
    std::atomic<int> m_sent{0};
    std::atomic<int> m_answered{0};
    std::atomic<int> m_questions{0};
    std::atomic<pid_t> m_questionProcess{0};
    mutable std::mutex m_nameMutex;
    std::string m_threadName;
};

// The one watchdog of the main window; null when it is not enabled.
extern TCalyraManagerWatchDog *WatchDog;

// The executable the question process runs: "/proc/self/exe" unless set
// (tests start the program itself). Empty puts back the default.
void SetWatchDogQuestionProgram(const std::string &Program);
