// Window handles over Qt: each handle has a receiver object living in its
// owner's thread; posted messages are Qt events queued to it, timers are Qt
// timers of it.
#include "messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// One event type, registered once per process, carries every posted message and every message sent
// across threads.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The answer of a message sent from another thread.
struct SentState {
    // The sender and the queued event share this state, so it outlives a sender that has already
    // given up. finished and result are read and written only under mutex.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    LRESULT result = 0;
};

class MessageEvent : public QEvent {
public:
    MessageEvent(UINT msg, WPARAM w, LPARAM l, std::shared_ptr<SentState> sent = {})
        : QEvent(kMessageEvent), message{msg, w, l, 0}, sent(std::move(sent)) {}
    TMessage message;
    std::shared_ptr<SentState> sent;
};

class Receiver;

struct Entry {
    TWndMethod proc;
    Receiver *receiver = nullptr;
    QThread *thread = nullptr;
    // Qt chooses its own timer ids, so the caller's id is mapped to the one startTimer returned;
    // timerEvent maps it back.
    std::map<UINT_PTR, int> timers;  // user id -> Qt timer id
};

std::mutex s_mutex;
std::unordered_map<uintptr_t, Entry> s_table;
// Ids start at 0x1000 and only grow, so a null handle never matches an entry and a removed id is
// never handed out again.
uintptr_t s_next = 0x1000;

class Receiver : public QObject {
public:
    explicit Receiver(uintptr_t id) : m_id(id) {}

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == kMessageEvent) {
            // The procedure is copied under the lock and called outside it, so the procedure may
            // itself call these functions or replace itself without deadlocking on s_mutex.
            auto *me = static_cast<MessageEvent *>(e);
            TMessage m = me->message;
            TWndMethod proc;
            {
                std::lock_guard<std::mutex> lock(s_mutex);
                auto it = s_table.find(m_id);
                if (it != s_table.end())
                    proc = it->second.proc;
            }
            if (proc)
                proc(m);
            // The waiting sender is signalled even when the handle was removed and no procedure
            // ran; it then gets finished with result 0.
            if (me->sent) {
                std::lock_guard<std::mutex> lock(me->sent->mutex);
                me->sent->result = m.Result;
                me->sent->finished = true;
                me->sent->done.notify_all();
            }
            return true;
        }
        return QObject::event(e);
    }

    void timerEvent(QTimerEvent *e) override
    {
        UINT_PTR userId = 0;
        bool found = false;
        TWndMethod proc;
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            auto it = s_table.find(m_id);
            if (it == s_table.end())
                return;
            // A timer event whose Qt id no longer has a mapping, such as one killed from another
            // thread, is ignored.
            for (auto &[uid, qid] : it->second.timers)
                if (qid == e->timerId()) {
                    userId = uid;
                    found = true;
                }
            proc = it->second.proc;
        }
        if (found && proc) {
            TMessage m{WM_TIMER, userId, 0, 0};
            proc(m);
        }
    }

private:
    uintptr_t m_id;
};

uintptr_t idOf(HWND w) { return reinterpret_cast<uintptr_t>(w); }

} // namespace

HWND AllocateHWnd(TWndMethod Proc)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    uintptr_t id = s_next;
    s_next += 0x10;
    Entry e;
    e.proc = std::move(Proc);
    // The receiver is created in the calling thread, so Qt delivers its events and timers to that
    // thread's event loop.
    e.receiver = new Receiver(id);
    e.thread = QThread::currentThread();
    s_table.emplace(id, std::move(e));
    return reinterpret_cast<HWND>(id);
}

void DeallocateHWnd(HWND Wnd)
{
    Receiver *r = nullptr;
    QThread *thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = s_table.find(idOf(Wnd));
        if (it == s_table.end())
            return;
        r = it->second.receiver;
        thread = it->second.thread;
        s_table.erase(it);
    }
    // Queued events of the receiver are dropped with it. Timers belong to the
    // owner thread: delete there (now when it is us, else later).
    if (thread == QThread::currentThread())
        delete r;
    else
        r->deleteLater();
}

bool IsWindow(HWND Wnd)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_table.count(idOf(Wnd)) != 0;
}

TWndMethod GetWindowProc(HWND Wnd)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_table.find(idOf(Wnd));
    return it == s_table.end() ? TWndMethod() : it->second.proc;
}

TWndMethod SetWindowProc(HWND Wnd, TWndMethod Proc)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_table.find(idOf(Wnd));
    if (it == s_table.end())
        return {};
    TWndMethod prev = std::move(it->second.proc);
    it->second.proc = std::move(Proc);
    return prev;
}

bool PostMessage(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_table.find(idOf(Wnd));
    if (it == s_table.end())
        return false;
    QCoreApplication::postEvent(it->second.receiver, new MessageEvent(Msg, wParam, lParam));
    return true;
}

bool SendMessageTimeout(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT Flags, UINT TimeoutMs, LRESULT *Result)
{
    return SendMessageTimeout(Wnd, Msg, wParam, lParam, Flags, TimeoutMs, Result, nullptr);
}

bool SendMessageTimeout(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT, UINT TimeoutMs, LRESULT *Result,
                        const std::atomic<bool> *Abort)
{
    TWndMethod proc;
    Receiver *receiver = nullptr;
    QThread *thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = s_table.find(idOf(Wnd));
        if (it == s_table.end())
            return false;
        proc = it->second.proc;
        receiver = it->second.receiver;
        thread = it->second.thread;
    }
    // On the owner thread the procedure is called directly, and TimeoutMs and Abort play no part.
    if (thread == QThread::currentThread()) {
        TMessage m{Msg, wParam, lParam, 0};
        if (proc)
            proc(m);
        if (Result)
            *Result = m.Result;
        return true;
    }
    auto sent = std::make_shared<SentState>();
    {
        // The handle is looked up again before posting, since it may have been removed after the
        // first lookup released the lock.
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_table.count(idOf(Wnd)) == 0)
            return false;
        QCoreApplication::postEvent(receiver, new MessageEvent(Msg, wParam, lParam, sent));
    }
    // Wait in slices: a handle removed meanwhile would never answer.
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(sent->mutex);
    while (!sent->finished) {
        if (Abort && Abort->load())
            break;
        // 0xFFFFFFFF means no time limit, which is what SendMessage passes. The limit is only
        // checked between 20 ms slices: with TimeoutMs 50, the checks at about 0, 20 and 40 ms
        // pass, and the call gives up at about 60 ms.
        if (TimeoutMs != 0xFFFFFFFFu &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(TimeoutMs))
            break;
        sent->done.wait_for(lock, std::chrono::milliseconds(20));
        if (!sent->finished) {
            // sent->mutex is released while IsWindow takes s_mutex, so this thread never holds
            // both. The receiver can also finish meanwhile, which is why finished is checked
            // again.
            lock.unlock();
            bool alive = IsWindow(Wnd);
            lock.lock();
            if (!alive && !sent->finished)
                break;
        }
    }
    if (sent->finished && Result)
        *Result = sent->result;
    return sent->finished;
}

LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    // A stale handle or a failed wait also yields 0, the same as an answer of 0.
    return SendMessageTimeout(Wnd, Msg, wParam, lParam, SMTO_NORMAL, 0xFFFFFFFFu, &r) ? r : 0;
}

UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_table.find(idOf(Wnd));
    // Only the owner thread may start a timer, because Qt timers are started from the object's own
    // thread.
    if (it == s_table.end() || it->second.thread != QThread::currentThread())
        return 0;
    Entry &e = it->second;
    auto t = e.timers.find(IDEvent);
    if (t != e.timers.end()) {
        e.receiver->killTimer(t->second);
        e.timers.erase(t);
    }
    // An Elapse of 0 becomes 1 ms, since a Qt interval of 0 fires whenever the event loop is idle.
    int qid = e.receiver->startTimer(int(Elapse == 0 ? 1 : Elapse));
    if (qid == 0)
        return 0;
    e.timers[IDEvent] = qid;
    // An IDEvent of 0 returns 1, so success is never 0. The timer is still stored under 0, and its
    // WM_TIMER messages carry wParam 0.
    return IDEvent == 0 ? UINT_PTR(1) : IDEvent;
}

bool KillTimer(HWND Wnd, UINT_PTR IDEvent)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_table.find(idOf(Wnd));
    if (it == s_table.end())
        return false;
    auto t = it->second.timers.find(IDEvent);
    if (t == it->second.timers.end())
        return false;
    // From another thread only the mapping is dropped; the Qt timer keeps firing, but timerEvent
    // no longer finds its id.
    if (it->second.thread == QThread::currentThread())
        it->second.receiver->killTimer(t->second);
    it->second.timers.erase(t);
    return true;
}

void ProcessMessages()
{
    // Posted events are delivered first, then processEvents handles whatever else is pending.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
