// A slow medium for copies: after each chunk a copy waits until the test
// releases it or the copy is cancelled, so that an abort, a Stop or a
// destruction lands in the middle of a copy. Flushes are not held.
#pragma once

#include "platform/files/copyfile.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class HeldMedium {
public:
    // IgnoreCancel: the copy waits for the release alone, as a medium that no
    // longer answers would keep it.
    explicit HeldMedium(bool IgnoreCancel = false) : m_state(std::make_shared<State>())
    {
        std::shared_ptr<State> state = m_state;
        SetMediumHook([state, IgnoreCancel](const std::atomic<uint32_t> *Cancel) {
            if (!Cancel)
                return 0;
            ++state->chunks;
            // Bounded, so that a faulty test cannot hang the run.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!state->release && !(Cancel->load() && !IgnoreCancel) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        });
    }
    ~HeldMedium()
    {
        m_state->release = true;
        SetMediumHook(nullptr);
    }
    HeldMedium(const HeldMedium &) = delete;
    HeldMedium &operator=(const HeldMedium &) = delete;

    void Release() { m_state->release = true; }
    // Chunks copied so far (each one held).
    int Chunks() const { return m_state->chunks.load(); }

private:
    struct State {
        std::atomic<bool> release{false};
        std::atomic<int> chunks{0};
    };
    std::shared_ptr<State> m_state;
};
