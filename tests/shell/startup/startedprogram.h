// Real starts of the program for tests: a child process in a folder of its
// own choosing, ended when the test ends, and a private runtime folder,
// configuration folder and message log for it.
#pragma once

#include "shell/startup/programservices.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Starts the program in Folder with Args; its standard error goes to ErrFile.
inline pid_t startProgram(const std::string &Folder, const std::vector<std::string> &Args, const std::string &ErrFile)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(Folder.c_str()) != 0)
            _exit(90);
        int fd = open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(CALYRA_PROGRAM));
        for (const std::string &a : Args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(CALYRA_PROGRAM, argv.data());
        _exit(91);
    }
    return pid;
}

// Waits (bounded, so a broken program fails the test instead of hanging it).
template <typename F>
bool waitFor(F condition, int ms = 20000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// A started program that is killed, if it still runs, when the test ends,
// so a failed test leaves no program behind.
class Program {
public:
    Program(const std::string &Folder, const std::vector<std::string> &Args, const std::string &ErrFile)
        : m_pid(startProgram(Folder, Args, ErrFile)), m_errFile(ErrFile)
    {
    }
    ~Program()
    {
        if (Running()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running()
    {
        if (m_ended)
            return false;
        int status = 0;
        if (m_pid <= 0 || waitpid(m_pid, &status, WNOHANG) == 0)
            return m_pid > 0;
        m_ended = true;
        m_status = status;
        return false;
    }
    // Waits at most Ms for the end; true when it ended.
    bool WaitForEnd(int Ms) { return waitFor([this] { return !Running(); }, Ms); }
    int Status() const { return m_status; }
    std::string Errors() const { return TempDir::read(m_errFile); }

private:
    pid_t m_pid;
    std::string m_errFile;
    bool m_ended = false;
    int m_status = -1;
};

// A private runtime folder, configuration folder and message log for the
// programs a test starts.
class ProgramEnvironment {
public:
    ProgramEnvironment() { chmod(m_runtime.path().c_str(), 0700); }
    TempDir &Work() { return m_work; }
    std::string Messages() const { return TempDir::read(m_messages); }

private:
    TempDir m_runtime, m_config, m_work;
    ScopedEnv m_a {"XDG_RUNTIME_DIR", m_runtime.path()};
    ScopedEnv m_b {"XDG_CONFIG_HOME", m_config.path()};
    ScopedEnv m_c {"QT_QPA_PLATFORM", "offscreen"};
    // The program's messages go to a log instead of a box that waits for a
    // click.
    std::string m_messages = m_work.file("messages.log");
    ScopedEnv m_d {MessageLogVariable, m_messages};
};

