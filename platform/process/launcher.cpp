// The real backend starts the program as a detached process through Qt,
// which executes it directly (fork and exec), so no character of a name is
// ever read by a shell.
#include "launcher.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <mutex>

namespace {
std::mutex s_mutex;
TStartProgramBackend s_backend;
} // namespace

void SetStartProgramBackend(TStartProgramBackend Backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_backend = std::move(Backend);
}

bool StartProgram(const std::string &Program, const std::vector<std::string> &Arguments)
{
    TStartProgramBackend backend;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        backend = s_backend;
    }
    if (backend)
        return backend(Program, Arguments);
    if (Program.empty())
        return false;
    QStringList args;
    for (const std::string &a : Arguments)
        args << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(Program), args);
}
