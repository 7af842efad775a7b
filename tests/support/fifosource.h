// A named pipe that a test feeds as the source of a copy: the copy goes on
// exactly as long as the test lets it, so an abort lands in its middle.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

class FifoSource {
public:
    explicit FifoSource(const std::string &path) : m_path(path)
    {
        ::signal(SIGPIPE, SIG_IGN);
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    ~FifoSource()
    {
        release = true;
        if (m_writer.joinable())
            m_writer.join();
    }
    // Writes `first` bytes, waits for release, then keeps writing until the
    // reader goes (endless) or writes `after` bytes and closes.
    void start(size_t first, bool endless, size_t after = 0)
    {
        m_writer = std::thread([=, this] {
            int fd = ::open(m_path.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            const std::string block = std::string(64 * 1024, 'f');
            size_t sent = 0;
            while (sent < first) {
                ssize_t n = ::write(fd, block.data(), std::min(block.size(), first - sent));
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            while (!release)
                std::this_thread::yield();
            size_t more = 0;
            while (endless || more < after) {
                ssize_t n = ::write(fd, block.data(), block.size());
                if (n <= 0)
                    break;  // the reader has gone
                more += size_t(n);
            }
            ::close(fd);
            finished = true;
        });
    }
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};

private:
    std::string m_path;
    std::thread m_writer;
};

