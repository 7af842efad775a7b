// Runs a call on another thread while this one serves the Qt event loop (a
// local-socket peer in the same process answers from there), then lets the
// queued handlers run.
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <future>

template <typename F>
auto WhileServing(F f)
{
    auto future = std::async(std::launch::async, f);
    while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    return future.get();
}
