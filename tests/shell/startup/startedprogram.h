// Real starts of the program for tests: a child process in a folder of its
// own choosing, ended when the test ends, and a private runtime folder,
// configuration folder and message log for it.
#pragma once

#include "shell/startup/programservices.h"
#include "shell/startup/winmain.h"
#include "tests/support/childtest.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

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

// What a start says when the running program tried to open its project and
// could not (its window said why); it then ends with status 1.
constexpr const char *kNotOpenedNote = "the running instance could not open the project";

// How long a test's own hand-over to a program it has just started waits
// for the answer: the program reads none while it builds its window, which
// takes longer than a start's 4 s on a busy machine.
constexpr unsigned kFirstHandOverMs = 20000;

// A start of the program in Folder with Args, its output going to ErrFile;
// killed, if it still runs, when the test ends, so a failed test leaves no
// program behind. Setup runs in the child before the program starts; Env
// is added to the test's environment.
class Program : public ChildProcess {
public:
    Program(const std::string &Folder, const std::vector<std::string> &Args, const std::string &ErrFile,
            const TSetup &Setup = nullptr, const TEnvironment &Env = {})
        : ChildProcess(CALYRA_PROGRAM, Args, Env, ErrFile, Folder, Setup)
    {
    }
};

// A start that ended with status 1, after saying that the running program
// could not open its project.
inline bool ToldNotOpened(Program &Start)
{
    return !Start.Running() && WIFEXITED(Start.Status()) && WEXITSTATUS(Start.Status()) == 1 &&
           Start.Output().find(kNotOpenedNote) != std::string::npos;
}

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
    // A later start waits for the running program's answer as long as a
    // test waits for it: a program still building its window, or taking a
    // crowd of starts, may answer later than a start's usual 4 s on a busy
    // machine, which the test does not judge. A test of that time gives its
    // start the usual 4 s itself.
    ScopedEnv m_e {HandOverTimeoutVariable, "600000"};
};

