// Starting programs for real: a program runs with its arguments as given,
// as a process of its own (not a child of this one); a program the system
// will not start is refused with the system's own reason.
#include "platform/process/launcher.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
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
