// Handling the posted messages of the player's notifications while a test waits.
#pragma once

#include "platform/win/messages.h"

#include <chrono>
#include <functional>
#include <thread>

namespace testmedia {

// Handles messages until the condition holds or ten seconds have passed.
inline bool WaitFor(const std::function<bool()> &condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Handles messages for a while (to see that something does NOT arrive).
inline void HandleMessagesFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace testmedia
