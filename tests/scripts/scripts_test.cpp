// The set-up commands of the README, run as a person runs them: `make run`
// with a project path, and the test wrapper. The program and CTest are
// stand-ins here that record what reached them.
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Writes an executable shell script.
std::string Script(const TempDir &Dir, const std::string &Name, const std::string &Body)
{
    const std::string path = Dir.write(Name, "#!/bin/sh\n" + Body);
    ::chmod(path.c_str(), 0755);
    return path;
}

struct Ran {
    bool ended = false;
    int status = -1;
    std::string errors;
};

Ran RunCommand(const QString &Program, const QStringList &Arguments, const QProcessEnvironment &Environment)
{
    QProcess process;
    process.setProcessEnvironment(Environment);
    process.setWorkingDirectory(QStringLiteral(CALYRA_SOURCE_DIR));
    process.start(Program, Arguments);
    Ran r;
    r.ended = process.waitForFinished(60000);
    if (!r.ended) {
        process.kill();
        process.waitForFinished();
    }
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.errors = process.readAllStandardError().toStdString();
    return r;
}

// The arguments the stand-in program was given, as it wrote them (each
// ended by a NUL).
std::vector<std::string> Arguments(const std::string &Record)
{
    std::vector<std::string> args;
    const std::string bytes = TempDir::read(Record);
    for (size_t at = 0, end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1)
        args.push_back(bytes.substr(at, end - at));
    return args;
}

} // namespace

// `make run ARGS=path` hands the program the path as one argument, whatever
// characters it holds: blanks, quotes, dollar signs, wildcards.
TEST(MakeRun, HandsTheProgramAnyPathWhole)
{
    TempDir dir;
    // A build with the program, already made: "build" is not remade (-o).
    const std::string build = dir.file("build");
    Script(dir, "build/bin/CalyraManager", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$CALYRA_ARGS_RECORD\"\n");
    const std::string record = dir.file("args");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CALYRA_ARGS_RECORD"), QString::fromStdString(record));
    env.remove(QStringLiteral("ARGS"));
    env.remove(QStringLiteral("MAKEFLAGS"));
    const std::string paths[] = {
        "/home/guide/Museum tour.calyra",
        "Museum  tour.calyra",
        "/srv/it's \"here\".calyra",
        "/srv/$HOME $(echo no) `echo no` *.calyra",
        "/srv/a\\b;c|d&e #f %g.calyra",
        "/srv/a trailing blank ",  // (make itself drops blanks in front of a value)
    };
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        fs::remove(record);
        const Ran r = RunCommand(QStringLiteral("make"),
                          {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("build"), QStringLiteral("run"),
                           QStringLiteral("BUILD_DIR=") + QString::fromStdString(build),
                           QStringLiteral("ARGS=") + QString::fromStdString(path)},
                          env);
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(Arguments(record), std::vector<std::string>{path});
    }
    // Without ARGS the program starts with no project.
    fs::remove(record);
    const Ran r = RunCommand(QStringLiteral("make"),
                      {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("build"), QStringLiteral("run"),
                       QStringLiteral("BUILD_DIR=") + QString::fromStdString(build)},
                      env);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(fs::exists(record));
    EXPECT_TRUE(Arguments(record).empty());
}

// The test wrapper keeps the tests' preferences and runtime files in
// folders of its own, and removes them when it ends, passing on CTest's
// status.
TEST(RunTests, LeavesNoFolderOfItsOwnBehind)
{
    for (const bool runtimeGiven : {true, false}) {
        for (const int status : {0, 8}) {
            SCOPED_TRACE(std::string(runtimeGiven ? "runtime folder given" : "no runtime folder") + ", status " +
                         std::to_string(status));
            TempDir dir;
            const std::string record = dir.file("folders");
            // CTest as a stand-in: it notes the folders it was given, and
            // writes into them as the tests do.
            Script(dir, "bin/ctest",
                   "printf '%s\\n%s\\n' \"$XDG_CONFIG_HOME\" \"$XDG_RUNTIME_DIR\" > \"$CALYRA_FOLDERS_RECORD\"\n"
                   "mkdir -p \"$XDG_CONFIG_HOME/calyra-registry\" && echo x > \"$XDG_CONFIG_HOME/calyra-registry/x\"\n"
                   "echo x > \"$XDG_RUNTIME_DIR/x\"\n"
                   "exit " + std::to_string(status) + "\n");
            const std::string runtime = dir.file("runtime");
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::owner_all);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PATH"), QString::fromStdString(dir.file("bin")) + QStringLiteral(":") +
                                                    env.value(QStringLiteral("PATH")));
            env.insert(QStringLiteral("CALYRA_FOLDERS_RECORD"), QString::fromStdString(record));
            if (runtimeGiven)
                env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
            else
                env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            const Ran r = RunCommand(QStringLiteral("scripts/run-tests"), {QString::fromStdString(dir.file("build")),
                                                                   QStringLiteral("1")},
                              env);
            ASSERT_TRUE(r.ended);
            EXPECT_EQ(r.status, status) << r.errors;
            const std::string folders = TempDir::read(record);
            const size_t line = folders.find('\n');
            ASSERT_NE(line, std::string::npos);
            const std::string config = folders.substr(0, line);
            const std::string usedRuntime = folders.substr(line + 1, folders.find('\n', line + 1) - line - 1);
            ASSERT_FALSE(config.empty());
            EXPECT_NE(config.find("calyra-config-"), std::string::npos) << config;
            EXPECT_FALSE(fs::exists(config)) << "left behind: " << config;
            if (runtimeGiven) {
                // The caller's own folder stays, with what the tests left in it.
                EXPECT_EQ(usedRuntime, runtime);
                EXPECT_TRUE(fs::exists(runtime + "/x"));
            } else {
                EXPECT_FALSE(usedRuntime.empty());
                EXPECT_FALSE(fs::exists(usedRuntime)) << "left behind: " << usedRuntime;
            }
        }
    }
}
