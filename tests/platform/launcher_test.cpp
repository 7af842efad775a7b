// Starting programs for real: a program runs with its arguments as given,
// as a process of its own (not a child of this one); a program the system
// will not start is refused with the system's own reason.
#include "platform/process/launcher.h"
#include "tests/support/inheriteddescriptors.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        const std::string text = ::access(File.c_str(), F_OK) == 0 ? TempDir::read(File) : std::string();
        if (!text.empty() && text.back() == '\n')
            return text;
        if (std::chrono::steady_clock::now() > until)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class Launcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *path = std::getenv("PATH");
        m_path = path ? path : "";
        ::setenv("PATH", (dir.file("bin") + ":" + m_path).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", m_path.c_str(), 1); }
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
    const std::string script = "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$1\" \"$2\" \"$PPID\" > '" + marker + "'\n";
    for (const std::string &name : {program("bin/tool one", script, 0755), std::string("tool one")}) {
        SCOPED_TRACE(name);
        ::unlink(marker.c_str());
        int error = -1;
        ASSERT_TRUE(StartProgram(name, {"a b; $(x)", ""}, &error));
        EXPECT_EQ(error, 0);
        const std::string line = lineOf(marker);
        ASSERT_EQ(line.rfind("a b; $(x)||", 0), 0u) << line;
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
    testsupport::InheritableDescriptors held(sound);
    ASSERT_TRUE(held.Open());
    const struct {
        const char *how;
        bool child;
    } cases[] = {{"a program of its own", false}, {"a child the caller waits for", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const std::string listing = dir.file(std::string("listing-") + (c.child ? "child" : "own"));
        const std::string script = program(std::string("bin/list-") + (c.child ? "child" : "own"),
                                           testsupport::DescriptorListingScript(listing), 0755);
        int error = -1;
        if (c.child) {
            const pid_t pid = StartChildProgram(script, {}, &error);
            ASSERT_GT(pid, 0) << std::strerror(error);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        } else {
            ASSERT_TRUE(StartProgram(script, {}, &error)) << std::strerror(error);
        }
        const std::string text = lineOf(listing);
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
        EXPECT_EQ(StartChildProgram(c.program, {}, &error), -1);
        EXPECT_EQ(error, c.error) << std::strerror(error);
    }
    // Nothing left to wait for.
    int status = 0;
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = program("bin/script", c.text, 0755);
        EXPECT_EQ(MissingInterpreter(script), c.missing);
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
    EXPECT_EQ(MissingInterpreter("tool"), "/opt/no-such-shell/sh");
    EXPECT_EQ(MissingInterpreter(dir.file("missing")), "");
    EXPECT_EQ(MissingInterpreter(dir.file("bin")), "");
}

TEST_F(Launcher, ABackendAnswersForTheSystem)
{
    std::string started;
    SetStartProgramBackend([&](const std::string &p, const std::vector<std::string> &) {
        started = p;
        return false;
    });
    int error = -1;
    EXPECT_FALSE(StartProgram("tool", {}, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(started, "tool");
    SetStartProgramBackend({});
}

} // namespace
