// One test of this same program run in a child process, for what must be
// watched from outside: a process that must end in time, or one killed in
// the middle of its work. The child's test is a disabled one (so that it
// runs only when asked for) and takes its orders from the environment.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class ChildTest {
public:
    // Starts this program with only the test Name (e.g.
    // "FileCopyChild.DISABLED_Run"), the caller's environment plus Env.
    // Its output goes to OutputFile.
    ChildTest(const std::string &Name, const std::vector<std::pair<std::string, std::string>> &Env,
              const std::string &OutputFile);
    // Kills a child that still runs.
    ~ChildTest();
    ChildTest(const ChildTest &) = delete;
    ChildTest &operator=(const ChildTest &) = delete;

    // True once the child has ended, waiting at most LimitMs for it.
    bool WaitFor(int LimitMs);
    // Kills the child at once (SIGKILL) and waits for it.
    void Kill();
    // The wait status of an ended child.
    int Status() const { return m_status; }
    // True when it ended by itself with exit code 0.
    bool Succeeded() const;
    std::string Output() const;

private:
    pid_t m_pid = -1;
    int m_status = -1;
    std::string m_output;
};
