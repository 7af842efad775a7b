// The program starts without a usable runtime folder: it makes a private one
// and Qt has nothing to warn about.
#include "shell/startup/programservices.h"
#include "tests/shell/startup/startedprogram.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Runs the program until it has shown its window once and ended by itself
// (the screenshot run); returns what it wrote on standard error. A start
// that does not end within 60 s is killed and fails the test.
std::string runOnce(const TempDir &work, int &status)
{
    Program program(work.path(), {}, work.file("start.err"));
    EXPECT_TRUE(program.WaitFor(60000)) << "the program did not end by itself";
    status = program.Status();
    return program.Output();
}

} // namespace

TEST(ProgramStart, WithoutAUsableRuntimeFolderItMakesAPrivateOneQuietly)
{
    TempDir tmp, config, work;
    ScopedEnv a("TMPDIR", tmp.path());
    ScopedEnv b("XDG_CONFIG_HOME", config.path());
    ScopedEnv c("QT_QPA_PLATFORM", "offscreen");
    ScopedEnv d(MessageLogVariable, work.file("messages.log"));
    ScopedEnv e("CALYRA_SCREENSHOT", work.file("shot.png"));
    const std::string readonly = tmp.file("readonly");
    ASSERT_EQ(mkdir(readonly.c_str(), 0500), 0);
    chmod(readonly.c_str(), 0500);
    const std::string fallback = tmp.file("calyra-runtime-" + std::to_string(geteuid()));
    for (const char *runtime : {"<unset>", "<readonly>", "<unset>"}) {
        SCOPED_TRACE(runtime);
        ScopedEnv f("XDG_RUNTIME_DIR", std::string(runtime) == "<readonly>" ? readonly : std::string());
        if (std::string(runtime) == "<unset>")
            unsetenv("XDG_RUNTIME_DIR");
        int status = 0;
        const std::string err = runOnce(work, status);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
        EXPECT_EQ(err.find("QStandardPaths"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime directory"), std::string::npos) << err;
        struct stat st {};
        ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_TRUE(TempDir::read(work.file("shot.png")).size() > 0);
    }
}
