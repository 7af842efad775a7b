/*
 * Starts a program in a forked child, with the caller's environment merged with given pairs and
 * both output streams sent to one file, and lets a test poll, kill and inspect it. The constructor
 * builds every argument and environment string before forking, so the child only changes folder,
 * redirects, runs the setup and executes. WaitFor reaps the child and stores its wait status in
 * m_status, where -1 means not yet reaped; Kill, Succeeded and the destructor all read it.
 * ChildTest reruns the current executable, found through /proc/self/exe, limited to one gtest
 * test.
 */
#include "childtest.h"

#include "tempdir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char **environ;

ChildProcess::ChildProcess(const std::string &Program, const std::vector<std::string> &Args, const TEnvironment &Env,
                           const std::string &OutputFile, const std::string &Folder, const TSetup &Setup)
    : m_output(OutputFile)
{
    // Everything the child needs is made before the fork: after it only
    // calls that are safe in a copy of a threaded process are made.
    std::vector<std::string> env;
    // Drops each inherited variable whose name is a key of Env, which is then appended with its
    // new value: PATH=/bin with Env {PATH, /x} leaves only PATH=/x. The match includes the "=", so
    // key HOME does not drop HOMEDIR.
    for (char **e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto &[k, v] : Env)
            replaced = replaced || std::strncmp(*e, (k + "=").c_str(), k.size() + 1) == 0;
        if (!replaced)
            env.emplace_back(*e);
    }
    for (const auto &[k, v] : Env)
        env.push_back(k + "=" + v);
    std::vector<char *> envp;
    // These pointers point into the env and args strings, which must stay alive and unresized
    // until execve.
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {Program};
    args.insert(args.end(), Args.begin(), Args.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // O_CLOEXEC closes this descriptor at exec, but the dup2 copies on 1 and 2 lack the flag and
    // survive. If the open fails, the child keeps the parent's output.
    const int out = ::open(OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pid = ::fork();
    if (m_pid == 0) {
        // Exit code 126 marks a failed chdir and 127 a failed execve. _exit skips the atexit
        // handlers and stdio flushing copied from the parent.
        if (!Folder.empty() && ::chdir(Folder.c_str()) != 0)
            ::_exit(126);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (Setup)
            if (const int code = Setup())
                ::_exit(code);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes its own copy; the child holds the file through its descriptors 1 and 2.
    if (out >= 0)
        ::close(out);
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && m_status == -1)
        Kill();
}

bool ChildProcess::WaitFor(int LimitMs)
{
    if (m_pid <= 0)
        return false;
    if (m_status != -1)
        return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
    for (;;) {
        int status = 0;
        // WNOHANG makes this a poll, repeated every 5 ms until the limit; LimitMs 0 gives exactly
        // one check, as Running uses.
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_status = status;
            return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ChildProcess::Kill()
{
    if (m_pid <= 0 || m_status != -1)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // The blocking wait after SIGKILL reaps the child and records its status, so later calls
    // return at once.
    if (::waitpid(m_pid, &status, 0) == m_pid)
        m_status = status;
}

bool ChildProcess::Succeeded() const
{
    return m_status != -1 && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
}

std::string ChildProcess::Output() const
{
    return TempDir::read(m_output);
}

namespace {

std::string ThisProgram()
{
    char exe[4096] = {};
    // readlink writes no terminating NUL, so the returned length builds the string; a failure
    // gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, size_t(n)) : std::string();
}

} // namespace

ChildTest::ChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                     const TSetup &Setup)
    : ChildProcess(ThisProgram(), {"--gtest_filter=" + Name, "--gtest_also_run_disabled_tests"}, Env, OutputFile,
                   std::string(), Setup)
{
}
