// The class library's thread: a worker with a terminate flag that its body
// checks, a priority, and a wait for its end. The body runs in Execute.
#pragma once

#include "classes.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread : public TObject {
public:
    // A thread is made suspended: a class derived from it calls Start (or the
    // creator calls Resume) once it is fully built, since Execute is virtual.
    explicit TThread(bool CreateSuspended);
    // Sets the terminate flag and waits for a running thread to end. A class
    // whose Execute uses its own members ends the thread in its own
    // destructor first (Terminate, WaitFor), while those members still live.
    ~TThread() override;
    AnsiString ClassName() const override { return "TThread"; }

    // Starts a suspended thread; does nothing when it runs or has run.
    void Start();
    void Resume() { Start(); }
    bool GetSuspended() const;

    // Sets the terminate flag and wakes WaitForTerminate.
    void Terminate();
    bool GetTerminated() const { return m_terminated.load(); }
    // Waits until the thread has ended (at once when it never started).
    void WaitFor();
    bool GetFinished() const { return m_finished.load(); }

    // Best effort: the scheduling niceness of the running thread follows the
    // priority; values the process may not take are left as they are.
    TThreadPriority GetPriority() const { return m_priority.load(); }
    void SetPriority(TThreadPriority Value);

protected:
    virtual void Execute() = 0;
    bool Terminated() const { return m_terminated.load(); }
    // Blocks the calling (worker) thread until the terminate flag is set.
    void WaitForTerminate();
    // The same for at most TimeoutMs; true when the flag is set.
    bool WaitForTerminate(unsigned TimeoutMs);
    // The terminate flag itself, for waits that look at it (a sent message).
    const std::atomic<bool> &TerminateFlag() const { return m_terminated; }

private:
    void Run();
    void ApplyPriority();

    std::thread m_thread;
    std::mutex m_joinMutex;  // start and join
    mutable std::mutex m_mutex;
    std::condition_variable m_terminateSet;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::atomic<TThreadPriority> m_priority{tpNormal};
    std::atomic<int> m_tid{0};
    bool m_started = false;
};

// A manual-reset event: signalled stays signalled until reset.
class TSimpleEvent {
public:
    void SetEvent();
    void ResetEvent();
    // True when the event is (or becomes) signalled within TimeoutMs.
    bool WaitFor(unsigned TimeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};
