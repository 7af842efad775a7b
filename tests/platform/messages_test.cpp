/*
 * Tests the emulated window messages. A handle from AllocateHWnd gets its procedure run by
 * ProcessMessages for posted messages, in posting order, and at once for SendMessage. Stale
 * handles, sends from other threads, replaced procedures and timers are also covered, and each
 * test frees its handle with DeallocateHWnd.
 */
#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Pumps until done holds or ms milliseconds pass, so a failing test ends instead of hanging; the
// caller checks the outcome itself.
void pumpUntil(const std::function<bool()> &done, int ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        ProcessMessages();
}
} // namespace

TEST(MessagesTest, PostedMessagesArriveInOrderAndSendIsDirect)
{
    std::vector<UINT> seen;
    HWND w = AllocateHWnd([&](TMessage &m) {
        seen.push_back(m.Msg);
        // The result doubles WParam, so the send below with 21 must return 42.
        m.Result = LRESULT(m.WParam) * 2;
    });
    ASSERT_TRUE(IsWindow(w));
    EXPECT_TRUE(PostMessage(w, WM_USER + 1, 0, 0));
    EXPECT_TRUE(PostMessage(w, WM_USER + 2, 0, 0));
    EXPECT_EQ(SendMessage(w, WM_USER + 3, 21, 0), 42);  // direct: before the posted ones
    pumpUntil([&] { return seen.size() == 3; });
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 3, WM_USER + 1, WM_USER + 2}));
    DeallocateHWnd(w);
}

TEST(MessagesTest, StaleHandlesAreHarmless)
{
    int calls = 0;
    HWND w = AllocateHWnd([&](TMessage &) { ++calls; });
    EXPECT_TRUE(PostMessage(w, WM_USER, 0, 0));
    DeallocateHWnd(w);
    ProcessMessages();
    EXPECT_EQ(calls, 0);  // queued message dropped with the handle
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
    EXPECT_FALSE(SendMessageTimeout(w, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 100, nullptr));
    EXPECT_FALSE(SetWindowProc(w, [](TMessage &) {}));
    DeallocateHWnd(w);  // twice: ignored
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(uintptr_t(12345))));
}

TEST(MessagesTest, SendFromAnotherThreadWaitsForTheOwnerOrTimesOut)
{
    HWND w = AllocateHWnd([](TMessage &m) { m.Result = 7; });
    std::atomic<int> state{0};
    LRESULT r = 0;
    std::thread worker([&] {
        // The worker blocks in the send until the main thread's pump runs the procedure; state 1
        // means the send succeeded and r holds its result, and 2 means it failed.
        bool ok = SendMessageTimeout(w, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
        state = ok ? 1 : 2;
    });
    pumpUntil([&] { return state != 0; }, 5000);
    worker.join();
    EXPECT_EQ(state, 1);
    EXPECT_EQ(r, 7);

    // Nobody pumps: the time-out ends the wait.
    std::thread hung([&] { state = SendMessageTimeout(w, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 50, &r) ? 1 : 2; });
    hung.join();
    EXPECT_EQ(state, 2);
    ProcessMessages();  // the late message is handled harmlessly
    DeallocateHWnd(w);
}

TEST(MessagesTest, ReplacedWindowProcedureCanChainToThePreviousOne)
{
    std::vector<int> log;
    HWND w = AllocateHWnd([&](TMessage &) { log.push_back(1); });
    // The lambda captures prev by reference, so it sees the old procedure once this call returns.
    // WM_USER stops here, and other messages go on to the old one, giving the log 2, then 2 and 1,
    // then 1 after prev is restored.
    TWndMethod prev = SetWindowProc(w, [&](TMessage &m) {
        log.push_back(2);
        if (m.Msg != WM_USER)
            prev(m);
    });
    SendMessage(w, WM_USER, 0, 0);
    SendMessage(w, WM_USER + 1, 0, 0);
    SetWindowProc(w, prev);
    SendMessage(w, WM_USER, 0, 0);
    EXPECT_EQ(log, (std::vector<int>{2, 2, 1, 1}));
    DeallocateHWnd(w);
}

TEST(MessagesTest, TimersTickUntilKilled)
{
    int ticks = 0;
    UINT_PTR seenId = 0;
    HWND w = AllocateHWnd([&](TMessage &m) {
        if (m.Msg == WM_TIMER) {
            ++ticks;
            seenId = m.WParam;
        }
    });
    // SetTimer returns the id it was given, and each tick arrives as WM_TIMER with that id in
    // WParam.
    EXPECT_EQ(SetTimer(w, 5, 5), 5u);
    pumpUntil([&] { return ticks >= 3; });
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(seenId, 5u);
    EXPECT_TRUE(KillTimer(w, 5));
    EXPECT_FALSE(KillTimer(w, 5));
    int before = ticks;
    // Waiting 30 ms, six periods of 5 ms, and then pumping shows that no tick fires or stays
    // queued after the kill.
    QThread::msleep(30);
    ProcessMessages();
    EXPECT_EQ(ticks, before);
    DeallocateHWnd(w);
}
