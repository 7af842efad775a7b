/*
 * Runs a TThread body on a std::thread that Start launches once. The worker records its kernel
 * thread id, applies the stored priority, runs Execute and then marks itself finished. Terminate
 * sets the atomic flag under m_mutex and wakes any WaitForTerminate, and WaitFor joins the thread
 * unless it is called from the worker itself. m_joinMutex keeps Start and WaitFor apart, so a join
 * never sees m_thread while it is being assigned. TSimpleEvent is a manual-reset event built from
 * a mutex, a condition variable and a flag.
 */
#include "thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

// The argument is ignored: each thread waits for Start, whatever the caller passes.
TThread::TThread(bool) {}

TThread::~TThread()
{
    // The flag is set before the join, so a body that polls Terminated or blocks in
    // WaitForTerminate can return and the join can end.
    Terminate();
    WaitFor();
}

void TThread::Start()
{
    std::lock_guard<std::mutex> join(m_joinMutex);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started)
        return;
    m_started = true;
    // The lambda captures this, so the object must outlive the worker; the destructor's WaitFor is
    // what holds it alive until then.
    m_thread = std::thread([this] { Run(); });
}

bool TThread::GetSuspended() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_started;
}

void TThread::Run()
{
    // The id is stored before ApplyPriority, which does nothing while m_tid is 0; a SetPriority
    // made before Start only records the value and is applied here.
    m_tid = int(syscall(SYS_gettid));
    ApplyPriority();
    Execute();
    // Set only after Execute returns, so GetFinished can be true before WaitFor has joined.
    m_finished = true;
}

void TThread::Terminate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag is written under the same mutex the waiters hold while they test it, so a waiter
    // cannot test false and then miss this notify.
    m_terminated = true;
    m_terminateSet.notify_all();
}

void TThread::WaitForTerminate()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_terminateSet.wait(lock, [this] { return m_terminated.load(); });
}

bool TThread::WaitForTerminate(unsigned TimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_terminateSet.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [this] { return m_terminated.load(); });
}

void TThread::WaitFor()
{
    std::lock_guard<std::mutex> join(m_joinMutex);
    // A thread cannot join itself, so a call from the worker returns without joining; a thread
    // never started is not joinable and returns at once.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void TThread::SetPriority(TThreadPriority Value)
{
    m_priority = Value;
    ApplyPriority();
}

void TThread::ApplyPriority()
{
    // On Linux, setpriority with PRIO_PROCESS and a thread id sets that one thread's niceness,
    // which is why the kernel id is kept.
    const int tid = m_tid.load();
    if (tid == 0)
        return;
    static const int kNice[] = {19, 10, 5, 0, -5, -10, -20};
    const int p = int(m_priority.load());
    // The enum order indexes the table: tpIdle (0) gets niceness 19, tpNormal (3) gets 0,
    // tpTimeCritical (6) gets -20.
    if (p >= 0 && p < int(sizeof kNice / sizeof kNice[0]))
        setpriority(PRIO_PROCESS, id_t(tid), kNice[p]);  // may be refused: keep going
}

void TSimpleEvent::SetEvent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true;
    m_cv.notify_all();
}

void TSimpleEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool TSimpleEvent::WaitFor(unsigned TimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested first, so an event already set returns true at once; it stays set
    // after a wait because only ResetEvent clears it.
    return m_cv.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [this] { return m_signalled; });
}
