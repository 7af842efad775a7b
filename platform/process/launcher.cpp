// The real backend starts the program as a process of its own, detached
// from this one: a short-lived child forks it and ends at once, so the
// program is nobody's child here and leaves no zombie behind. It is
// executed directly (execv), so no character of a name is ever read by a
// shell; a pipe that the exec closes tells whether it started, or carries
// the system's reason when it did not.
#include "launcher.h"

#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {

std::mutex s_mutex;
TStartProgramBackend s_backend;

int startDetached(const std::string &Program, const std::vector<std::string> &Arguments)
{
    std::string path = Program;
    if (path.find('/') == std::string::npos) {
        // Looked up as a shell would, without a shell.
        const QString found = QStandardPaths::findExecutable(QString::fromStdString(Program));
        if (found.isEmpty())
            return ENOENT;
        path = found.toStdString();
    }
    // Everything the children use is made before the fork.
    std::vector<std::string> strings;
    strings.reserve(Arguments.size() + 1);
    strings.push_back(path);
    strings.insert(strings.end(), Arguments.begin(), Arguments.end());
    std::vector<char *> argv;
    for (std::string &s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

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
        // The program starts with the signals as a new process has them.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &standard, nullptr);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(path.c_str(), argv.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // End of file: the exec closed the pipe, the program runs.
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == ssize_t(sizeof error))
        return error != 0 ? error : EIO;
    return n == 0 ? 0 : EIO;
}

} // namespace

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
