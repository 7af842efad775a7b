// The timer: runs while enabled with an interval above 0, ticks with the
// timer as Sender, and may be stopped or freed by its own handler.
#include "platform/vcl/extctrls.h"

#include <gtest/gtest.h>

#include <QEventLoop>

#include <memory>

TEST(Timer, RunsOnlyWhileEnabledWithAnInterval)
{
    struct Case {
        bool enabled;
        unsigned interval;
        bool running;
    };
    const Case cases[] = {{true, 1000, true}, {false, 1000, false}, {true, 0, false}, {false, 0, false}, {true, 40, true}};
    for (const Case &c : cases) {
        TTimer timer(nullptr);
        timer.SetInterval(c.interval);
        timer.SetEnabled(c.enabled);
        EXPECT_EQ(timer.IsRunning(), c.running) << c.enabled << " " << c.interval;
    }
    TTimer fresh(nullptr);
    EXPECT_TRUE(fresh.GetEnabled());
    EXPECT_EQ(fresh.GetInterval(), 1000u);
    EXPECT_TRUE(fresh.IsRunning());
}

TEST(Timer, TicksWithItselfAsSenderAndStopsFromItsHandler)
{
    TTimer timer(nullptr);
    timer.SetInterval(1);
    QEventLoop loop;
    int ticks = 0;
    timer.OnTimer = [&](TObject *Sender) {
        EXPECT_EQ(Sender, &timer);
        // The splash form's way: the tag counts the elapsed milliseconds.
        timer.Tag += int(timer.GetInterval());
        if (++ticks == 3) {
            timer.SetEnabled(false);
            loop.quit();
        }
    };
    loop.exec();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(timer.Tag, 3);
    EXPECT_FALSE(timer.IsRunning());
}

TEST(Timer, AHandlerMayFreeItsTimer)
{
    auto *timer = new TTimer(nullptr);
    timer->SetInterval(1);
    QEventLoop loop;
    timer->OnTimer = [&](TObject *) {
        delete timer;
        timer = nullptr;
        loop.quit();
    };
    loop.exec();
    EXPECT_EQ(timer, nullptr);
}

TEST(Timer, IsFreedWithItsOwner)
{
    auto owner = std::make_unique<TComponent>(nullptr);
    auto *timer = new TTimer(owner.get());
    timer->SetName(WideString("TimerSplash"));
    EXPECT_EQ(owner->FindComponent(WideString("TimerSplash")), timer);
    owner.reset();  // frees the timer and its window timer
}
