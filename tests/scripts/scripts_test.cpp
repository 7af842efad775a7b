// The set-up commands of the README, run as a person runs them: the two
// commands on a bare system, `make run` with a project path, and the test
// wrapper. The program, the package tools and CTest are stand-ins here that
// record what reached them.
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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
    process.setWorkingDirectory(QString::fromUtf8(CALYRA_SOURCE_DIR));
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

// dpkg-query -W as a stand-in: each package it is asked about has the
// status CALYRA_STATUS, written in the format it is given (-f=...); without
// a status it knows no package.
const char kDpkgQuery[] = R"(fmt='${Package}\n'
status=0
for a in "$@"; do
  case $a in
    -f=*|--showformat=*) fmt=${a#*=} ;;
    -*) ;;
    *) if [ -n "${CALYRA_STATUS:-}" ]; then
         line=${fmt//'${Package}'/$a}
         printf "${line//'${Status}'/$CALYRA_STATUS}"
       else
         echo "dpkg-query: no packages found matching $a" >&2
         status=1
       fi ;;
  esac
done
exit $status
)";

} // namespace

// `make run ARGS=path` hands the program the path as one argument, whatever
// characters it holds: blanks (at either end too), quotes, dollar signs,
// backslashes, wildcards, line breaks.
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
        "/srv/a trailing blank ",
        "/srv/two\nlines.calyra",
        // make itself drops the blanks in front of a value given on its
        // command line.
        " tour.calyra",
        "\t  both ends  ",
        "  it's $HOME \\ \"x\".calyra",
        "   ",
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
    // ARGS given through the environment arrives as it stands too.
    {
        const std::string path = "  from the environment.calyra";
        fs::remove(record);
        QProcessEnvironment withArgs = env;
        withArgs.insert(QStringLiteral("ARGS"), QString::fromStdString(path));
        const Ran r = RunCommand(QStringLiteral("make"),
                                 {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("build"),
                                  QStringLiteral("run"), QStringLiteral("BUILD_DIR=") + QString::fromStdString(build)},
                                 withArgs);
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

// The README's two set-up commands, run as typed on a bare Debian 12 (a
// minimal install, as debootstrap makes it): only the base system's commands
// are there, no make, no compiler, no sudo, and no package of the list is
// installed. Each command installs the packages, make among them, and then
// runs make. The package tools, sudo and the make that apt-get "installs" are
// stand-ins that record what they were asked.
TEST(SettingUp, BothCommandsWorkOnABareDebianAsRootOrThroughSudo)
{
    // The commands of the README's "Setting up", as the user types them.
    std::vector<std::string> commands;
    {
        const std::string readme = TempDir::read(std::string(CALYRA_SOURCE_DIR) + "/README.md");
        const size_t section = readme.find("\n## Setting up\n");
        ASSERT_NE(section, std::string::npos);
        size_t at = readme.find("\n    ", section);
        ASSERT_NE(at, std::string::npos);
        while (readme.compare(at, 5, "\n    ") == 0) {
            const size_t end = readme.find('\n', at + 5);
            commands.push_back(readme.substr(at + 5, end - at - 5));
            at = end;
        }
    }
    ASSERT_EQ(commands.size(), 2u) << ::testing::PrintToString(commands);
    const struct {
        const char *who;
        bool root;
        bool sudo;
        bool works;
    } users[] = {
        {"root on a bare system", true, false, true},
        {"a user who may use sudo", false, true, true},
        {"a user on a system without sudo", false, false, false},
    };
    for (size_t c = 0; c < commands.size(); ++c) {
        const char *target = c == 0 ? "run" : "test";
        for (const auto &user : users) {
            SCOPED_TRACE(commands[c] + " | " + user.who);
            TempDir dir;
            // The base system's commands (Essential and required packages:
            // bash, coreutils, grep, sed, findutils, util-linux, dpkg, apt).
            const std::string bin = dir.file("bin");
            fs::create_directories(bin);
            for (const char *name : {"bash", "sh", "cat", "cp", "mv", "rm", "mkdir", "rmdir", "ls", "ln", "chmod",
                                     "touch", "grep", "sed", "awk", "head", "tail", "tr", "cut", "sort", "uniq", "wc",
                                     "dirname", "basename", "readlink", "realpath", "env", "printf", "echo", "test",
                                     "[", "true", "false", "mktemp", "nproc", "uname", "find", "xargs", "tar", "gzip",
                                     "sleep", "date", "stat"}) {
                for (const char *folder : {"/usr/bin/", "/bin/"}) {
                    const std::string real = std::string(folder) + name;
                    if (::access(real.c_str(), X_OK) == 0) {
                        fs::create_symlink(real, bin + "/" + name);
                        break;
                    }
                }
            }
            // A package counts as installed once apt-get has installed it;
            // installing brings make.
            const std::string record = dir.file("record");
            Script(dir, "bin/dpkg-query",
                   "[ -e \"$CALYRA_STATE/installed\" ] && export CALYRA_STATUS='install ok installed'\n"
                   "exec bash \"$CALYRA_DPKG_QUERY\" \"$@\"\n");
            const std::string dpkgQuery = dir.write("dpkg-query.bash", kDpkgQuery);
            Script(dir, "bin/id", user.root ? "echo 0\n" : "echo \"${CALYRA_UID:-1000}\"\n");
            Script(dir, "bin/apt-get",
                   "echo \"apt-get $* as $(id -u)\" >> \"$CALYRA_STATE/record\"\n"
                   "case \" $* \" in *' install '*)\n"
                   "  touch \"$CALYRA_STATE/installed\"\n"
                   "  printf '#!/bin/sh\\necho \"make $*\" >> \"$CALYRA_STATE/record\"\\n' > \"$CALYRA_STATE/bin/make\"\n"
                   "  chmod +x \"$CALYRA_STATE/bin/make\" ;;\n"
                   "esac\n");
            if (user.sudo)
                Script(dir, "bin/sudo",
                       "echo sudo >> \"$CALYRA_STATE/record\"\n"
                       "export CALYRA_UID=0\n"
                       "exec \"$@\"\n");
            QProcessEnvironment env;
            env.insert(QStringLiteral("PATH"), QString::fromStdString(bin));
            env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.path()));
            env.insert(QStringLiteral("CALYRA_STATE"), QString::fromStdString(dir.path()));
            env.insert(QStringLiteral("CALYRA_DPKG_QUERY"), QString::fromStdString(dpkgQuery));
            const Ran r = RunCommand(QString::fromStdString(bin + "/bash"),
                                     {QStringLiteral("-c"), QString::fromStdString(commands[c])}, env);
            ASSERT_TRUE(r.ended);
            const std::string done = fs::exists(record) ? TempDir::read(record) : std::string();
            if (!user.works) {
                // Nothing is asked of apt-get, make is not reached, and the
                // user learns how to go on.
                EXPECT_NE(r.status, 0);
                EXPECT_EQ(done, "") << done;
                EXPECT_NE(r.errors.find("run the command as root"), std::string::npos) << r.errors;
                continue;
            }
            EXPECT_EQ(r.status, 0) << r.errors;
            // The package lists are fetched first, then the packages are
            // installed (as root, through sudo for the user), make among
            // them; then make runs the command's target.
            const std::string sudo = user.sudo ? "sudo\n" : "";
            const size_t install = done.find("apt-get install");
            ASSERT_NE(install, std::string::npos) << done;
            EXPECT_EQ(done.rfind(sudo + "apt-get update", 0), 0u) << done;
            EXPECT_EQ(done.compare(install - sudo.size(), sudo.size(), sudo), 0) << done;
            std::string installLine(1, ' ');
            installLine += done.substr(install, done.find('\n', install) - install);
            installLine += ' ';
            EXPECT_NE(installLine.find(" as 0 "), std::string::npos) << installLine;
            // The tests clone the sources (git), end and look for processes
            // (procps) and run the CI script through sudo.
            for (const char *needed : {" make ", " cmake ", " ninja-build ", " g++ ", " xvfb ", " git ", " procps ",
                                       " sudo "})
                EXPECT_NE(installLine.find(needed), std::string::npos) << needed << " in " << installLine;
            EXPECT_EQ(done.substr(done.size() - 6 - std::string(target).size()), std::string("make ") + target + "\n")
                << done;
        }
    }
}

// install-deps takes a package for installed by its state alone, whatever
// its selection: one held at its version ("hold ok installed") or marked
// for removal is there, and neither apt-get nor sudo (which would ask the
// user's password at every `make test`) is called for it. A package that is
// not whole or not there is installed.
TEST(InstallDeps, TakesAPackageForInstalledWhateverItsSelection)
{
    const struct {
        const char *status;  // nullptr: dpkg knows no such package
        bool installed;
    } rows[] = {
        {"install ok installed", true},
        {"hold ok installed", true},
        {"deinstall ok installed", true},
        {"purge ok installed", true},
        {"install ok not-installed", false},
        {"unknown ok not-installed", false},
        {"deinstall ok config-files", false},
        {"install ok unpacked", false},
        {"hold ok half-configured", false},
        {"hold reinstreq half-installed", false},
        {nullptr, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.status ? row.status : "unknown to dpkg");
        TempDir dir;
        const std::string record = dir.file("record");
        dir.write("bin/dpkg-query", std::string("#!/bin/bash\n") + kDpkgQuery);
        ::chmod(dir.file("bin/dpkg-query").c_str(), 0755);
        Script(dir, "bin/apt-get", "echo \"apt-get $*\" >> \"$CALYRA_RECORD\"\n");
        Script(dir, "bin/sudo", "echo sudo >> \"$CALYRA_RECORD\"\nexec \"$@\"\n");
        // A user who may use sudo.
        Script(dir, "bin/id", "echo 1000\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), QString::fromStdString(dir.file("bin")) + QStringLiteral(":") +
                                                env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("CALYRA_RECORD"), QString::fromStdString(record));
        if (row.status)
            env.insert(QStringLiteral("CALYRA_STATUS"), QString::fromLatin1(row.status));
        else
            env.remove(QStringLiteral("CALYRA_STATUS"));
        const Ran r = RunCommand(QStringLiteral("scripts/install-deps"), {}, env);
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.status, 0) << r.errors;
        const std::string done = fs::exists(record) ? TempDir::read(record) : std::string();
        if (row.installed) {
            EXPECT_EQ(done, "");
            continue;
        }
        const size_t install = done.find("apt-get install ");
        ASSERT_NE(install, std::string::npos) << done;
        EXPECT_EQ(done.rfind("sudo\napt-get update", 0), 0u) << done;
        const std::string line = done.substr(install, done.find('\n', install) - install) + " ";
        for (const char *needed : {" cmake ", " ccache ", " g++ ", " qt6-base-dev ", " xvfb "})
            EXPECT_NE(line.find(needed), std::string::npos) << needed << " in " << line;
    }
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
