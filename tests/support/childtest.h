// Programs run in a child process, for what must be watched from outside: a
// process that must end in time, or one killed in the middle of its work.
// A child still running when its object goes is killed, so a failed test
// leaves no process behind.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class ChildProcess {
public:
    using TEnvironment = std::vector<std::pair<std::string, std::string>>;
    // Run by the child before it starts the program: only plain system calls
    // on data made before the fork (the child is a copy of a threaded
    // process). A non-zero result ends the child with that exit code.
    using TSetup = std::function<int()>;

    // Starts Program with Args in Folder (this process's own when empty),
    // with the caller's environment plus Env. Its standard output and
    // standard error go to OutputFile.
    ChildProcess(const std::string &Program, const std::vector<std::string> &Args, const TEnvironment &Env,
                 const std::string &OutputFile, const std::string &Folder = std::string(),
                 const TSetup &Setup = nullptr);
    // Kills a child that still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t Pid() const { return m_pid; }
    // True once the child has ended, waiting at most LimitMs for it.
    bool WaitFor(int LimitMs);
    // True while the child runs.
    bool Running() { return m_pid > 0 && !WaitFor(0); }
    // Kills the child at once (SIGKILL) and waits for it.
    void Kill();
    // The wait status of an ended child; -1 before.
    int Status() const { return m_status; }
    // True when it ended by itself with exit code 0.
    bool Succeeded() const;
    std::string Output() const;

private:
    pid_t m_pid = -1;
    int m_status = -1;
    std::string m_output;
};

// One test of this same program run in a child process. The child's test is
// a disabled one (so that it runs only when asked for) and takes its orders
// from the environment.
class ChildTest : public ChildProcess {
public:
    // Starts this program with only the test Name (e.g.
    // "FileCopyChild.DISABLED_Run"), the caller's environment plus Env.
    // Its output goes to OutputFile.
    ChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
              const TSetup &Setup = nullptr);
};
