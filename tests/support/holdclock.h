// The clock of the questions whose answer cannot be undone (they take no
// answer in their first moments, platform/vcl/questionkeys.h). The test
// main lets that wait end at once; a test of the wait holds the clock
// itself and says when the time has passed.
#pragma once

#include "platform/vcl/questionkeys.h"

#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

// The test main's clock: each wait ends the moment it begins.
inline void EndQuestionHoldsAtOnce()
{
    SetQuestionHoldTimer([](int, std::function<void()> Elapsed) { Elapsed(); });
}

// While it lives, no wait ends until Elapse is called.
class ScriptedHoldClock {
public:
    ScriptedHoldClock()
    {
        SetQuestionHoldTimer([this](int Ms, std::function<void()> Elapsed) {
            waits.push_back(Ms);
            m_pending.push_back(std::move(Elapsed));
        });
    }
    ~ScriptedHoldClock() { EndQuestionHoldsAtOnce(); }
    ScriptedHoldClock(const ScriptedHoldClock &) = delete;
    ScriptedHoldClock &operator=(const ScriptedHoldClock &) = delete;

    // The time of every wait begun so far has passed.
    void Elapse()
    {
        std::vector<std::function<void()>> pending = std::move(m_pending);
        m_pending.clear();
        for (auto &elapsed : pending)
            elapsed();
    }
    // How many waits have begun and not yet ended.
    size_t Pending() const { return m_pending.size(); }
    // The length of each wait begun, in milliseconds.
    std::vector<int> waits;

private:
    std::vector<std::function<void()>> m_pending;
};

} // namespace testsupport
