#pragma once
// A desktop of the test's own whose programs are real child processes: the
// XDG data and configuration folders are empty folders of the test, PATH
// holds only the test's "bin" folder, and the launcher starts programs for
// real. The desktop's opener ("xdg-open") and the programs named for a MIME
// type are small scripts that write their arguments, one a line, into the
// file Args() and end with the status they were given, as an opener that
// finds no program for a file ends with 3 ("no method available").

#include "platform/process/launcher.h"
#include "tests/support/modalrun.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>

namespace testsupport {

// Runs the window messages until every watched program has ended and its
// end has been handled (a minute at most).
inline ::testing::AssertionResult OpenersEnded()
{
    if (PumpUntil([] { return WatchedProgramsRunning() == 0; }, 60000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a started program did not end within a minute";
}

class StubDesktop {
public:
    StubDesktop()
        : m_data("XDG_DATA_HOME", m_home.file("data")), m_dataDirs("XDG_DATA_DIRS", m_home.file("data")),
          m_config("XDG_CONFIG_HOME", m_home.file("config")), m_configDirs("XDG_CONFIG_DIRS", m_home.file("config")),
          m_path("PATH", m_home.file("bin"))
    {
        SetStartProgramBackend({});
    }

    // The MIME database knows Glob ("*.pdf") as Type.
    void AddType(const std::string &Type, const std::string &Glob)
    {
        m_globs += "50:" + Type + ":" + Glob + "\n";
        m_home.write("data/mime/globs2", m_globs);
    }
    // "xdg-open" on the path, ending with Status.
    void SetOpener(int Status) { Script("bin/xdg-open", Status); }
    // "xdg-open" on the path that, once it has written its arguments, waits
    // until LetGo, then ends with Status.
    void SetHeldOpener(int Status) { Script("bin/xdg-open", Status, Wait()); }
    // Lets the opener or program that waits end: false when none waited
    // within 30 s.
    bool LetGo()
    {
        const std::string go = m_home.file("go");
        int fd = -1;
        PumpUntil(
            [&] {
                fd = ::open(go.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0 || errno != ENXIO;
            },
            30000);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, "go\n", 3) == 3;
        ::close(fd);
        return written;
    }
    // Lets the opener or program that waits end while a modal window shown
    // since it was started is up (the test's own, standing for a question
    // or a message of the program), and waits until its end has been
    // handled; then closes the window and waits up to 10 s for Told().
    // Whether Told() held already while the window was up.
    bool LetGoWhileAModalWindowIsUp(const std::function<bool()> &Told)
    {
        bool toldMeanwhile = true;
        TForm window(nullptr);
        RunModalActing(
            &window,
            [&] {
                const bool ended = LetGo() && OpenersEnded();
                toldMeanwhile = !ended || Told();
                EndModal(&window, mrOk);
            },
            60000);
        PumpUntil(Told, 10000);
        return toldMeanwhile;
    }
    // No "xdg-open" on the path.
    void RemoveOpener() { ::unlink(m_home.file("bin/xdg-open").c_str()); }
    // The program that the desktop names for Type (in place of any named
    // before), started with the file as its argument when it gets one; it
    // ends with Status.
    // Held, it waits until LetGo before it ends.
    void SetProgramFor(const std::string &Type, int Status, bool Held = false)
    {
        const std::string name = "program-" + std::to_string(++m_programs);
        const std::string program = Script("programs/" + name, Status, Held ? Wait() : std::string());
        m_home.write("data/applications/" + name + ".desktop",
                     "[Desktop Entry]\nName=" + name + "\nExec=" + program + " %f\n");
        m_programFor[Type] = name + ".desktop;";
        std::string cache = "[MIME Cache]\n";
        for (const auto &[type, ids] : m_programFor)
            cache += type + "=" + ids + "\n";
        m_home.write("data/applications/mimeinfo.cache", cache);
    }

    std::string Args() const { return m_home.file("args"); }
    // What the last script that ran was given, one argument a line; "(none)"
    // when none ran since the last Forget.
    std::string Given() const { return ::access(Args().c_str(), F_OK) == 0 ? TempDir::read(Args()) : "(none)"; }
    void Forget() { ::unlink(Args().c_str()); }

    TempDir &Home() { return m_home; }

private:
    // The line of a script that waits until LetGo.
    std::string Wait()
    {
        const std::string go = m_home.file("go");
        if (::access(go.c_str(), F_OK) != 0)
            ::mkfifo(go.c_str(), 0600);
        return "read line < '" + go + "'\n";
    }
    std::string Script(const std::string &Name, int Status, const std::string &Before = {})
    {
        const std::string p = m_home.write(Name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Args() + "'\n" + Before +
                                                     "exit " + std::to_string(Status) + "\n");
        ::chmod(p.c_str(), 0755);
        return p;
    }

    TempDir m_home;
    ScopedEnv m_data, m_dataDirs, m_config, m_configDirs, m_path;
    std::string m_globs;
    std::map<std::string, std::string> m_programFor;
    int m_programs = 0;
};

} // namespace testsupport
