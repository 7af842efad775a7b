// Starting programs for real: a program runs with its arguments as given,
// as a process of its own (not a child of this one); a program the system
// will not start is refused with the system's own reason.
#include "platform/process/launcher.h"
#include "tests/support/inheriteddescriptors.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Waits (two minutes at most) until File holds a whole line.
std::string lineOf(const std::string &File)
{
    // Two minutes bounds the wait on a slow machine; the loop polls every 5 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        // The file is read only once it exists, so a script that has not yet started reads as
        // empty.
        const std::string text = ::access(File.c_str(), F_OK) == 0 ? TempDir::read(File) : std::string();
        // A shell redirection creates the file before printf writes into it, so an empty or
        // partial file can be seen. Only the newline shows the line is whole.
        if (!text.empty() && text.back() == '\n')
            return text;
        // On timeout whatever is there is returned, so the caller's assertion prints it.
        if (std::chrono::steady_clock::now() > until)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class Launcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset PATH is kept as an empty string, and TearDown then sets PATH to empty rather
        // than unsetting it.
        const char *path = std::getenv("PATH");
        m_path = path ? path : "";
        ::setenv("PATH", (dir.file("bin") + ":" + m_path).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", m_path.c_str(), 1); }
    // Writes Text under the temporary folder, gives it Mode, and returns the full path. Used with
    // "bin/" so the file can also be found by bare name.
    std::string program(const std::string &Name, const std::string &Text, mode_t Mode)
    {
        const std::string p = dir.write(Name, Text);
        ::chmod(p.c_str(), Mode);
        return p;
    }
    TempDir dir;

private:
    std::string m_path;
};

TEST_F(Launcher, AProgramRunsWithItsArgumentsAsAProcessOfItsOwn)
{
    const std::string marker = dir.file("marker");
    // The script records its first two arguments and its parent's pid. The space, semicolon and
    // $(x) show that arguments reach the program unchanged, and an empty second argument must stay
    // an empty field.
    const std::string script = "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$1\" \"$2\" \"$PPID\" > '" + marker + "'\n";
    // Both names are started in turn: first the full path, then the bare name "tool one", found
    // through the bin folder SetUp put at the front of PATH. program() runs while the list is
    // built, so the file exists before either start.
    for (const std::string &name : {program("bin/tool one", script, 0755), std::string("tool one")}) {
        SCOPED_TRACE(name);
        ::unlink(marker.c_str());
        int error = -1;
        ASSERT_TRUE(StartProgram(name, {"a b; $(x)", ""}, &error));
        EXPECT_EQ(error, 0);
        const std::string line = lineOf(marker);
        // rfind with position 0 tests for a prefix: both arguments, then an empty second field.
        ASSERT_EQ(line.rfind("a b; $(x)||", 0), 0u) << line;
        // The parent pid seen by the script must differ from this process's pid.
        EXPECT_NE(std::stol(line.substr(std::strlen("a b; $(x)||"))), long(::getpid()));
    }
}

TEST_F(Launcher, AProgramTheSystemWillNotStartIsRefusedWithItsReason)
{
    const struct {
        const char *name;
        std::string program;
        int error;
    } cases[] = {
        {"a missing file", dir.file("missing"), ENOENT},
        {"a name found nowhere in PATH", "no-such-tool-here", ENOENT},
        {"a file nobody may run", program("bin/not-runnable", "#!/bin/sh\n", 0644), EACCES},
        {"a file that is no program", program("bin/no-program", "setup data", 0755), ENOEXEC},
        {"a folder", dir.file("bin"), EACCES},
        {"nothing", "", ENOENT},
    };
    // Each refusal must put the system's errno into error: EACCES for a mode without execute and
    // for a folder, ENOEXEC for an executable text file without an interpreter line.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int error = -1;
        EXPECT_FALSE(StartProgram(c.program, {"x"}, &error));
        EXPECT_EQ(error, c.error) << std::strerror(error);
    }
}

TEST_F(Launcher, AProgramInheritsNoDescriptorButTheStandardThree)
{
    // Open here without close-on-exec: a pipe, a socket pair, a sound file.
    const std::string sound = dir.write("Sounds/Click.wav", "RIFF");
    // Holds a pipe, a socket pair and the sound file open without close-on-exec for the whole
    // loop, so each start below has descriptors it could leak.
    testsupport::InheritableDescriptors held(sound);
    ASSERT_TRUE(held.Open());
    enum How { Own, Child, Watched };
    const struct {
        const char *how;
        How kind;
        const char *name;
    } cases[] = {{"a program of its own", Own, "own"},
                 {"a child the caller waits for", Child, "child"},
                 {"a watched program", Watched, "watched"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const std::string listing = dir.file(std::string("listing-") + c.name);
        const std::string script =
            program(std::string("bin/list-") + c.name, testsupport::DescriptorListingScript(listing), 0755);
        int error = -1;
        if (c.kind == Child) {
            const pid_t pid = StartChildProgram(script, {}, &error);
            ASSERT_GT(pid, 0) << std::strerror(error);
            int status = 0;
            // Reaping the child here keeps it from being left for later tests' no-child checks.
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        } else if (c.kind == Watched) {
            bool ended = false;
            ASSERT_TRUE(StartWatchedProgram(script, {}, [&](int) { ended = true; }, &error)) << std::strerror(error);
            // The watched start reports its end only through the event loop, so the loop is pumped
            // until the callback runs.
            ASSERT_TRUE(testsupport::PumpUntil([&] { return ended; }));
        } else {
            ASSERT_TRUE(StartProgram(script, {}, &error)) << std::strerror(error);
        }
        const std::string text = lineOf(listing);
        // The listing must show descriptor 2, so an empty or failed listing cannot pass the
        // stray-descriptor check below.
        ASSERT_NE(text.find(" 2 -> "), std::string::npos) << text;
        EXPECT_EQ(testsupport::StrayDescriptors(text), std::vector<std::string>()) << text;
    }
}

TEST_F(Launcher, AChildProgramTheSystemWillNotStartIsRefusedWithItsReason)
{
    const struct {
        const char *name;
        std::string program;
        int error;
    } cases[] = {
        {"a missing file", dir.file("missing"), ENOENT},
        {"a file nobody may run", program("bin/not-runnable", "#!/bin/sh\n", 0644), EACCES},
        {"nothing", "", ENOENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int error = -1;
        // A refused child start returns -1 rather than a pid, and error holds the reason.
        EXPECT_EQ(StartChildProgram(c.program, {}, &error), -1);
        EXPECT_EQ(error, c.error) << std::strerror(error);
    }
    // Nothing left to wait for.
    int status = 0;
    // waitpid answering -1 with WNOHANG means no child exists at all, so the failed starts left
    // nothing to reap.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
}

TEST_F(Launcher, TheMissingInterpreterOfAScriptIsNamed)
{
    const struct {
        const char *name;
        std::string text;
        std::string missing;
    } cases[] = {
        {"an interpreter that is not installed", "#!/opt/no-such-shell/sh -e\necho\n", "/opt/no-such-shell/sh"},
        {"blanks and tabs before it", "#! \t/opt/no-such-shell/sh\n", "/opt/no-such-shell/sh"},
        {"a first line without its end", "#!/opt/no-such-shell/sh", "/opt/no-such-shell/sh"},
        {"a line ended as on Windows", "#!/bin/sh\r\necho\r\n", "/bin/sh\\r"},
        {"an interpreter that is there", "#!/bin/sh\necho\n", ""},
        {"no interpreter line", "echo\n", ""},
        {"only the two characters", "#!", ""},
        {"nothing after them", "#!   \n", ""},
        {"an empty file", "", ""},
    };
    // MissingInterpreter returns the interpreter path from a #! line when that file is absent,
    // otherwise empty. Leading blanks and tabs are skipped, arguments such as -e are dropped, a
    // last line without a newline still counts, and a Windows line end keeps its carriage return,
    // shown as backslash-r.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = program("bin/script", c.text, 0755);
        EXPECT_EQ(MissingInterpreter(script), c.missing);
        // With the interpreter absent, exec reports ENOENT although the script itself exists. Both
        // start kinds must pass that on.
        if (!c.missing.empty()) {
            // What the system says of it: not found, though it is there.
            int error = -1;
            EXPECT_FALSE(StartProgram(script, {}, &error));
            EXPECT_EQ(error, ENOENT);
            EXPECT_EQ(StartChildProgram(script, {}, &error), -1);
            EXPECT_EQ(error, ENOENT);
        }
    }
    // A name looked up in PATH, a missing file, a folder.
    program("bin/tool", "#!/opt/no-such-shell/sh\n", 0755);
    // A bare name is looked up through PATH, as a start would be. A missing file or a folder gives
    // an empty answer.
    EXPECT_EQ(MissingInterpreter("tool"), "/opt/no-such-shell/sh");
    EXPECT_EQ(MissingInterpreter(dir.file("missing")), "");
    EXPECT_EQ(MissingInterpreter(dir.file("bin")), "");
}

// A watched program is this process's child in a session of its own; the
// event loop learns how it ended, and nothing waits for it meanwhile.
TEST_F(Launcher, AWatchedProgramTellsHowItEndedThroughTheEventLoop)
{
    const std::string marker = dir.file("watched");
    const struct {
        const char *name;
        const char *end;
        int status;
    } cases[] = {
        {"a program that did what it was asked", "exit 0", 0},
        {"an opener that found no program", "exit 3", 3},
        {"a program that failed", "exit 255", 255},
        {"a program a signal ended", "kill -TERM $$", 128 + SIGTERM},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(marker.c_str());
        // Its arguments, its parent and its session, as the system sees them.
        const std::string script = program("bin/watched",
                                           "#!/bin/sh\nprintf '%s|%s|%s|%s\\n' \"$1\" \"$$\" \"$PPID\" "
                                           "\"$(cut -d' ' -f6 /proc/$$/stat)\" > '" +
                                               marker + "'\n" + c.end + "\n",
                                           0755);
        std::vector<int> told;
        const int before = WatchedProgramsRunning();
        int error = -1;
        // Started by bare name through PATH, with an argument the shell must not interpret.
        ASSERT_TRUE(StartWatchedProgram("watched", {"a b; $(x)"}, [&](int Status) { told.push_back(Status); }, &error));
        EXPECT_EQ(error, 0);
        // Told only from the event loop.
        EXPECT_TRUE(told.empty());
        EXPECT_EQ(WatchedProgramsRunning(), before + 1);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !told.empty(); }));
        EXPECT_EQ(told, std::vector<int>{c.status});
        EXPECT_EQ(WatchedProgramsRunning(), before);
        const std::string line = TempDir::read(marker);
        std::vector<std::string> fields;
        // Splits on '|'; the last field runs up to the newline. For example, "a b;
        // $(x)|120|77|120\n" gives four fields: the argument, the pid, the parent pid and the
        // session id.
        size_t from = 0;
        for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
            fields.push_back(line.substr(from, bar - from));
        fields.push_back(line.substr(from, line.find('\n', from) - from));
        ASSERT_EQ(fields.size(), 4u) << line;
        EXPECT_EQ(fields[0], "a b; $(x)");
        EXPECT_EQ(std::stol(fields[2]), long(::getpid()));
        // The leader of a session of its own.
        EXPECT_EQ(fields[3], fields[1]);
        // That session must also differ from the session of this test process.
        EXPECT_NE(std::stol(fields[3]), long(::getsid(0)));
    }
    // Reaped: no child is left behind.
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
}

TEST_F(Launcher, AWatchedProgramRunsOnWhileTheEventLoopGoesOn)
{
    // The program waits for a line on a FIFO that the test writes only
    // once the event loop has turned with the program still running.
    const std::string fifo = dir.file("go");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // The script blocks on reading the FIFO, so it cannot have ended before the test writes to it.
    const std::string script = program("bin/waits", "#!/bin/sh\nread line < '" + fifo + "'\nexit 7\n", 0755);
    int told = -1;
    ASSERT_TRUE(StartWatchedProgram(script, {}, [&](int Status) { told = Status; }));
    // One turn of the event loop must not report an end while the program still waits.
    ProcessMessages();
    EXPECT_EQ(told, -1);
    EXPECT_EQ(WatchedProgramsRunning(), 1);
    {
        // Opening blocks until the program reads.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(::write(fd, "go\n", 3), 3);
        ::close(fd);
    }
    // The exit status 7 arrives only after the write releases the script.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return told != -1; }));
    EXPECT_EQ(told, 7);
    EXPECT_EQ(WatchedProgramsRunning(), 0);
}

TEST_F(Launcher, AWatchedProgramTheSystemWillNotStartIsRefusedAndNeverTold)
{
    const struct {
        const char *name;
        std::string program;
        int error;
    } cases[] = {
        {"a missing file", dir.file("missing"), ENOENT},
        {"a name found nowhere in PATH", "no-such-tool-here", ENOENT},
        {"a file nobody may run", program("bin/not-runnable", "#!/bin/sh\n", 0644), EACCES},
        {"a script whose interpreter is missing", program("bin/no-shell", "#!/opt/no-such-shell/sh\n", 0755), ENOENT},
        {"nothing", "", ENOENT},
    };
    bool told = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int error = -1;
        // A refused watched start returns false, sets the errno, never counts as running, and must
        // never call its callback.
        EXPECT_FALSE(StartWatchedProgram(c.program, {"x"}, [&](int) { told = true; }, &error));
        EXPECT_EQ(error, c.error) << std::strerror(error);
        EXPECT_EQ(WatchedProgramsRunning(), 0);
    }
    // A turn of the event loop shows that no end report was queued for the refused starts.
    ProcessMessages();
    EXPECT_FALSE(told);
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
}

TEST_F(Launcher, ABackendAnswersForTheSystem)
{
    std::string started;
    // The backend replaces the real start and receives the program name and its arguments.
    // Returning false makes StartProgram fail.
    SetStartProgramBackend([&](const std::string &p, const std::vector<std::string> &) {
        started = p;
        return false;
    });
    int error = -1;
    EXPECT_FALSE(StartProgram("tool", {}, &error));
    // A refusal by the backend leaves error at 0, as no system call failed.
    EXPECT_EQ(error, 0);
    EXPECT_EQ(started, "tool");
    // A watched start too: nothing is watched then.
    EXPECT_FALSE(StartWatchedProgram("watched tool", {}, [](int) { ADD_FAILURE(); }, &error));
    EXPECT_EQ(started, "watched tool");
    EXPECT_EQ(WatchedProgramsRunning(), 0);
    // An empty function puts back the real start for the tests that follow.
    SetStartProgramBackend({});
}

} // namespace
