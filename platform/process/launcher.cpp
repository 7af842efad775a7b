// The real backend starts the program as a process of its own, detached
// from this one: a short-lived child forks it and ends at once, so the
// program is nobody's child here and leaves no zombie behind. It is
// executed directly (execv), so no character of a name is ever read by a
// shell; a pipe that the exec closes tells whether it started, or carries
// the system's reason when it did not. A watched program is a child of this
// process instead, in a session of its own: the event loop learns of its end
// through a process descriptor, so nothing waits for it (but a thread that
// reaps a child for which no descriptor could be had).
#include "launcher.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace {

std::mutex s_mutex;
TStartProgramBackend s_backend;
std::atomic<int> s_watched{0};

// In a child made by fork, never returns: the program starts with the
// signals as a new process has them and with no descriptor of this process
// but 0 to 2, whatever this process holds open without close-on-exec (its
// sockets, its sound files, the pipes of other children). When the exec
// fails, its errno goes down Report (close-on-exec itself) and the child
// ends. Only async-signal-safe calls.
[[noreturn]] void execInChild(const char *Path, char *const *Argv, int Report)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Everything from 3 up closes at the exec, Report too, which stays for
    // telling a failed exec.
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
        // A kernel without close_range flags (before 5.11): one by one.
        struct rlimit limit {};
        const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                ? limit.rlim_cur
                                : rlim_t(65536);
        for (rlim_t fd = 3; fd < last; ++fd)
            ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    }
    ::execv(Path, Argv);
    const int error = errno;
    (void)!::write(Report, &error, sizeof error);
    ::_exit(127);
}

// The program's path: Program itself when it names a folder, else looked
// up in PATH as a shell would, without a shell; empty when not found.
std::string programPath(const std::string &Program)
{
    if (Program.find('/') != std::string::npos)
        return Program;
    return QStandardPaths::findExecutable(QString::fromStdString(Program)).toStdString();
}

// argv of Path and Arguments, pointing into Strings.
std::vector<char *> argumentVector(std::vector<std::string> &Strings, const std::string &Path,
                                   const std::vector<std::string> &Arguments)
{
    Strings.clear();
    Strings.reserve(Arguments.size() + 1);
    Strings.push_back(Path);
    Strings.insert(Strings.end(), Arguments.begin(), Arguments.end());
    std::vector<char *> argv;
    for (std::string &s : Strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

// What the report pipe of a child said: 0 at end of file (the exec closed
// it), else the errno of the failed exec.
int readReport(int Fd)
{
    int error = 0;
    ssize_t n;
    while ((n = ::read(Fd, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n == ssize_t(sizeof error))
        return error != 0 ? error : EIO;
    return n == 0 ? 0 : EIO;
}

int startDetached(const std::string &Program, const std::vector<std::string> &Arguments)
{
    const std::string path = programPath(Program);
    if (path.empty())
        return ENOENT;
    // Everything the children use is made before the fork.
    std::vector<std::string> strings;
    std::vector<char *> argv = argumentVector(strings, path, Arguments);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (child == 0) {
        // A copy of a threaded process: only async-signal-safe calls here.
        ::close(report[0]);
        ::setsid();
        const pid_t program = ::fork();
        if (program != 0) {
            if (program < 0) {
                const int error = errno;
                (void)!::write(report[1], &error, sizeof error);
            }
            ::_exit(0);
        }
        execInChild(path.c_str(), argv.data(), report[1]);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // End of file: the exec closed the pipe, the program runs.
    const int error = readReport(report[0]);
    ::close(report[0]);
    return error;
}

// Forks Program as a child of this process; OwnSession puts it into a
// session of its own (a terminal's Ctrl+C or hang-up does not reach it).
// Its process id, or -1 with Error set when it could not be started.
pid_t startChild(const std::string &Program, const std::vector<std::string> &Arguments, bool OwnSession, int &Error)
{
    Error = 0;
    const std::string path = Program.empty() ? std::string() : programPath(Program);
    if (path.empty()) {
        Error = ENOENT;
        return -1;
    }
    std::vector<std::string> strings;
    std::vector<char *> argv = argumentVector(strings, path, Arguments);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        Error = errno;
        return -1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        Error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (child == 0) {
        ::close(report[0]);
        if (OwnSession)
            ::setsid();
        execInChild(path.c_str(), argv.data(), report[1]);
    }
    ::close(report[1]);
    const int error = readReport(report[0]);
    ::close(report[0]);
    if (error != 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        Error = error;
        return -1;
    }
    return child;
}

// A process descriptor of Child (close-on-exec); -1 where the system has
// none.
int processDescriptor(pid_t Child)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, Child, 0));
#else
    (void)Child;
    errno = ENOSYS;
    return -1;
#endif
}

// Whether an ended child can be learnt of from this thread's event loop.
bool canWatchChildren()
{
    static const bool kernel = [] {
        const int fd = processDescriptor(::getpid());
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }();
    return kernel && QCoreApplication::instance() && QAbstractEventDispatcher::instance();
}

int endStatus(int WaitStatus)
{
    if (WIFSIGNALED(WaitStatus))
        return 128 + WTERMSIG(WaitStatus);
    return WEXITSTATUS(WaitStatus);
}

// Reaps Child once its descriptor says it has ended, then tells OnEnded.
void watchChild(pid_t Child, int Descriptor, TProgramEnded OnEnded)
{
    ++s_watched;
    auto *notifier = new QSocketNotifier(Descriptor, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, Child, Descriptor, OnEnded] {
        int status = 0;
        pid_t ended;
        while ((ended = ::waitpid(Child, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (ended == 0)
            return;
        notifier->setEnabled(false);
        ::close(Descriptor);
        notifier->deleteLater();
        // Reaped elsewhere (ECHILD): how it ended is not known, so nothing
        // is told. The notifier goes only once this has returned, whatever
        // OnEnded shows meanwhile.
        struct Handled {
            ~Handled() { --s_watched; }
        } handled;
        const TProgramEnded tell = OnEnded;
        if (ended == Child && tell)
            tell(endStatus(status));
    });
}

} // namespace

pid_t StartChildProgram(const std::string &Program, const std::vector<std::string> &Arguments, int *Error)
{
    int error = 0;
    const pid_t child = startChild(Program, Arguments, false, error);
    if (Error)
        *Error = error;
    return child;
}

std::string MissingInterpreter(const std::string &Program)
{
    const std::string path = programPath(Program);
    if (path.empty())
        return {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat st {};
    // The first line as the system reads it: at most 255 bytes of it.
    char head[256];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        while ((n = ::read(fd, head, sizeof head)) < 0 && errno == EINTR) {
        }
    ::close(fd);
    if (n < 2 || head[0] != '#' || head[1] != '!')
        return {};
    const std::string line(head + 2, size_t(n - 2));
    // The interpreter: the first word after "#!", blanks and tabs before it.
    const size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos || line[begin] == '\n')
        return {};
    const size_t end = line.find_first_of(" \t\n", begin);
    const std::string interpreter = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    struct stat found {};
    if (::stat(interpreter.c_str(), &found) == 0)
        return {};
    // A line ended as on Windows names the interpreter with a carriage
    // return: shown as "\r", the cause can be seen.
    if (!interpreter.empty() && interpreter.back() == '\r')
        return interpreter.substr(0, interpreter.size() - 1) + "\\r";
    return interpreter;
}

int WatchedProgramsRunning()
{
    return s_watched.load();
}

void SetStartProgramBackend(TStartProgramBackend Backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_backend = std::move(Backend);
}

bool StartProgram(const std::string &Program, const std::vector<std::string> &Arguments, int *Error)
{
    if (Error)
        *Error = 0;
    TStartProgramBackend backend;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        backend = s_backend;
    }
    if (backend)
        return backend(Program, Arguments);
    const int error = Program.empty() ? ENOENT : startDetached(Program, Arguments);
    if (Error)
        *Error = error;
    return error == 0;
}

bool StartWatchedProgram(const std::string &Program, const std::vector<std::string> &Arguments, TProgramEnded OnEnded,
                         int *Error)
{
    if (Error)
        *Error = 0;
    TStartProgramBackend backend;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        backend = s_backend;
    }
    if (backend)
        return backend(Program, Arguments);
    if (!canWatchChildren())
        return StartProgram(Program, Arguments, Error);
    int error = 0;
    const pid_t child = startChild(Program, Arguments, true, error);
    if (Error)
        *Error = error;
    if (child < 0)
        return false;
    const int descriptor = processDescriptor(child);
    if (descriptor < 0) {
        // Not to be watched after all: reaped aside, so that it leaves no
        // zombie, and not told.
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }
    watchChild(child, descriptor, std::move(OnEnded));
    return true;
}
