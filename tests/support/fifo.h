// A named pipe lying where a copy reads or writes a file. Nobody opens its
// other end, so an open that waits for one would wait forever; when the
// object goes, both ends are opened once without waiting, which lets such
// an open go on, so that a faulty build fails its test instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class Fifo {
public:
    explicit Fifo(const std::string &path) : m_path(path)
    {
        // A writer whose reader goes must get an error, not end the tests.
        ::signal(SIGPIPE, SIG_IGN);
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
    ~Fifo() { Unblock(); }
    // Opens and closes both ends: a reader waiting in open sees the end of
    // the data, a writer waiting in open then finds its reader gone.
    void Unblock()
    {
        const int reader = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        if (reader >= 0)
            ::close(reader);
    }
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};
