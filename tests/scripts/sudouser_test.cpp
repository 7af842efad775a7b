// The CI script that runs the tests as a user who may use sudo, run for real
// as root (or through a password-less sudo): it makes a real account and a
// real sudo rule, each test under a name of its own, and must leave neither
// behind, also after a run that was killed. Each run is given a short
// command in place of the test command. As they change the machine's
// accounts and sudo rules, these tests run only where CALYRA_CI_MACHINE_TESTS
// is 1 (.ci/run sets it; a person may too) and are skipped elsewhere.
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kScript = std::string(CALYRA_SOURCE_DIR) + "/.ci/run-as-sudo-user";
const std::string kMarker = "made by .ci/run-as-sudo-user of Calyra Manager for one run of the tests";

// The variable that asks for the tests that change the machine's accounts
// and sudo rules, and what a test says where it is not set so.
const char kMachineTests[] = "CALYRA_CI_MACHINE_TESTS";
const std::string kNotAsked = std::string("it makes system accounts and sudo rules: run only where ") +
                              kMachineTests + "=1 asks for such tests, as .ci/run does";

struct Ran {
    bool ended = false;
    int status = -1;
    std::string output;
    std::string errors;
};

// The words that run a command as root here: none as root, "sudo -n" for a
// user who may use sudo without a password. Empty with Why set where
// neither is given, or where the system has no sudo (the script would
// install it).
bool AsRoot(std::vector<std::string> &Prefix, std::string &Why)
{
    if (::access("/usr/sbin/visudo", X_OK) != 0) {
        Why = "this system has no sudo; the script would install it";
        return false;
    }
    if (::geteuid() == 0) {
        Prefix.clear();
        return true;
    }
    QProcess probe;
    probe.start(QStringLiteral("sudo"), {QStringLiteral("-n"), QStringLiteral("true")});
    if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
        Prefix = {"sudo", "-n"};
        return true;
    }
    Why = "it makes a user: run as root or as a user who may use sudo without a password";
    return false;
}

class RunAsSudoUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *asked = std::getenv(kMachineTests);
        if (!asked || std::string(asked) != "1")
            GTEST_SKIP() << kNotAsked;
        // The script clones the committed sources.
        if (!fs::exists(fs::path(CALYRA_SOURCE_DIR) / ".git"))
            GTEST_SKIP() << "the sources are no git clone: the script clones the committed sources";
        std::string why;
        if (!AsRoot(m_root, why))
            GTEST_SKIP() << why;
    }

    // A command as root, with Env set (through env(1), which sudo keeps).
    void startAsRoot(QProcess &Process, const std::vector<std::string> &Command,
                     const std::vector<std::string> &Env = {}) const
    {
        std::vector<std::string> words = m_root;
        words.push_back("env");
        words.insert(words.end(), Env.begin(), Env.end());
        words.insert(words.end(), Command.begin(), Command.end());
        QStringList args;
        for (size_t i = 1; i < words.size(); ++i)
            args << QString::fromStdString(words[i]);
        Process.start(QString::fromStdString(words[0]), args);
    }

    Ran runAsRoot(const std::vector<std::string> &Command, const std::vector<std::string> &Env = {},
                  int LimitMs = 180000) const
    {
        QProcess process;
        startAsRoot(process, Command, Env);
        Ran r;
        r.ended = process.waitForFinished(LimitMs);
        if (!r.ended) {
            process.kill();
            process.waitForFinished();
        }
        r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.output = process.readAllStandardOutput().toStdString();
        r.errors = process.readAllStandardError().toStdString();
        return r;
    }

    // One run of the script for User, with Command as that user's work.
    Ran runScript(const std::string &User, const std::string &Command, const std::string &Script = kScript,
                  const std::vector<std::string> &Env = {}) const
    {
        std::vector<std::string> env = Env;
        env.push_back("CALYRA_CI_USER=" + User);
        return runAsRoot({Script, Command}, env);
    }

    bool existsAsRoot(const std::string &Path) const { return runAsRoot({"test", "-e", Path}).status == 0; }

    // Nothing of User is left: no account, no group, no sudo rule, no
    // process and no file of its uid in the temporary folders, no home.
    void expectNothingLeftOf(const std::string &User, uid_t Uid) const
    {
        EXPECT_EQ(::getpwnam(User.c_str()), nullptr) << User;
        EXPECT_EQ(::getgrnam(User.c_str()), nullptr) << User;
        EXPECT_FALSE(existsAsRoot("/etc/sudoers.d/" + User));
        EXPECT_FALSE(existsAsRoot("/etc/sudoers.d/" + User + ".new"));
        EXPECT_FALSE(fs::exists("/home/" + User));
        const Ran processes = runAsRoot({"pgrep", "-u", std::to_string(Uid)});
        EXPECT_NE(processes.status, 0) << processes.output;
        const Ran files = runAsRoot({"find", "/tmp", "/var/tmp", "/dev/shm", "-xdev", "-uid", std::to_string(Uid)});
        EXPECT_EQ(files.output, "");
    }

    // Takes User's name for the rest of this test: on this machine one test
    // at a time uses it, whichever run of these tests it belongs to (two CI
    // runs side by side, each with its own clone). A test of another run
    // that has it is waited for, saying so. The lock is held by a program
    // of root's that ends with the test (its input then ends), however the
    // test ends; it is not the script's own lock, which the script takes.
    bool takeName(const std::string &User)
    {
        const std::string lock = "/run/run-as-sudo-user." + User + ".tests.lock";
        m_name = std::make_unique<QProcess>();
        startAsRoot(*m_name, {"sh", "-c",
                              "exec 9>>\"$1\" && { flock -n 9 || { echo waits; flock 9; }; } && echo held && exec cat",
                              "sh", lock});
        std::string said;
        while (said.find("held\n") == std::string::npos && m_name->waitForReadyRead(600000)) {
            said += m_name->readAllStandardOutput().toStdString();
            if (said.rfind("waits\n", 0) == 0) {
                std::printf("[   NOTE   ] a test of another run of these tests uses %s; this one waits until it "
                            "has ended\n",
                            User.c_str());
                std::fflush(stdout);
                said.erase(0, 6);
            }
        }
        return said.find("held\n") != std::string::npos;
    }

    void TearDown() override
    {
        if (m_name) {
            m_name->closeWriteChannel();
            if (m_name->state() != QProcess::NotRunning)
                m_name->waitForFinished(60000);
        }
    }

    // Where a test failed half-way: a later run removes what is left.
    void removeLeftovers(const std::string &User) const
    {
        if (::getpwnam(User.c_str()) || existsAsRoot("/etc/sudoers.d/" + User))
            runScript(User, "true");
    }

    std::vector<std::string> m_root;
    std::unique_ptr<QProcess> m_name;  // holds the lock of the test's name
};

uid_t UidOf(const std::string &User)
{
    const passwd *pw = ::getpwnam(User.c_str());
    return pw ? pw->pw_uid : uid_t(-1);
}

} // namespace

// A run killed by SIGKILL (a time limit, a reboot) leaves its user, its
// password-less sudo rule, its clone and the user's processes; the next run
// removes them before it starts and leaves nothing of its own either.
TEST_F(RunAsSudoUser, AKilledRunLeavesNothingOnceTheNextRunEnds)
{
    const std::string user = "calyra-ci-killed";
    ASSERT_TRUE(takeName(user));
    removeLeftovers(user);
    QProcess first;
    // The user's shell names the script (its parent's parent) and then
    // waits for input that never comes.
    startAsRoot(first, {kScript, "echo \"script $(ps -o ppid= -p $PPID)\"; exec cat"}, {"CALYRA_CI_USER=" + user});
    std::string said;
    while (said.find('\n') == std::string::npos && first.waitForReadyRead(180000))
        said += first.readAllStandardOutput().toStdString();
    ASSERT_EQ(said.rfind("script ", 0), 0u) << said << first.readAllStandardError().toStdString();
    const std::string script = said.substr(7, said.find('\n') - 7);
    const uid_t uid = UidOf(user);
    ASSERT_NE(uid, uid_t(-1));
    ASSERT_EQ(runAsRoot({"kill", "-KILL", std::to_string(std::stol(script))}).status, 0) << script;
    ASSERT_TRUE(first.waitForFinished(60000));

    // What the killed run left: the user and its rule, both marked.
    const passwd *pw = ::getpwnam(user.c_str());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(std::string(pw->pw_gecos), kMarker);
    const Ran rule = runAsRoot({"cat", "/etc/sudoers.d/" + user});
    EXPECT_EQ(rule.output, "# " + kMarker + "\n" + user + " ALL=(ALL) NOPASSWD:ALL\n");

    const Ran second = runScript(user, "echo \"as $(id -un)\"");
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(second.status, 0) << second.errors;
    EXPECT_EQ(second.output, "as " + user + "\n");
    expectNothingLeftOf(user, uid);
    removeLeftovers(user);
}

// A run whose user cannot be removed at its end fails, naming what stays:
// here the user made its sudo rule immutable.
TEST_F(RunAsSudoUser, ARunThatCannotRemoveItsRuleFails)
{
    const std::string user = "calyra-ci-stays";
    const std::string rule = "/etc/sudoers.d/" + user;
    ASSERT_TRUE(takeName(user));
    removeLeftovers(user);
    const Ran r = runScript(user, "sudo -n chattr +i " + rule + " && echo immutable");
    if (r.output != "immutable\n")
        GTEST_SKIP() << "the rule's file system keeps no immutable files: " << r.errors;
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("run-as-sudo-user: could not remove the sudo rule " + rule), std::string::npos)
        << r.errors;
    EXPECT_TRUE(existsAsRoot(rule));
    runAsRoot({"chattr", "-i", rule});
    // Once it can be removed, the next run does.
    const Ran again = runScript(user, "true");
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_FALSE(existsAsRoot(rule));
    EXPECT_EQ(::getpwnam(user.c_str()), nullptr);
}

// An account or a rule of the script's user name that the script did not
// make is neither used nor removed.
TEST_F(RunAsSudoUser, AnAccountItDidNotMakeIsLeftAlone)
{
    const std::string user = "calyra-ci-other";
    ASSERT_TRUE(takeName(user));
    removeLeftovers(user);
    ASSERT_EQ(runAsRoot({"useradd", "--no-create-home", "--comment", "someone else", user}).status, 0);
    const Ran r = runScript(user, "echo ran");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_NE(r.errors.find("not made by this script"), std::string::npos) << r.errors;
    const passwd *pw = ::getpwnam(user.c_str());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(std::string(pw->pw_gecos), "someone else");
    EXPECT_FALSE(existsAsRoot("/etc/sudoers.d/" + user));
    EXPECT_EQ(runAsRoot({"userdel", user}).status, 0);
}

// Run as root from a checkout that another account owns, the script clones
// it all the same (git refuses such a repository unless told it is safe).
TEST_F(RunAsSudoUser, ClonesACheckoutThatAnotherAccountOwns)
{
    const std::string user = "calyra-ci-owned";
    ASSERT_TRUE(takeName(user));
    removeLeftovers(user);
    TempDir dir;
    const std::string checkout = dir.file("checkout");
    QProcess clone;
    clone.start(QStringLiteral("git"), {QStringLiteral("clone"), QStringLiteral("--quiet"),
                                        QString::fromUtf8(CALYRA_SOURCE_DIR), QString::fromStdString(checkout)});
    ASSERT_TRUE(clone.waitForFinished(120000));
    ASSERT_EQ(clone.exitCode(), 0) << clone.readAllStandardError().toStdString();
    QProcess head;
    head.start(QStringLiteral("git"), {QStringLiteral("-C"), QString::fromStdString(checkout), QStringLiteral("rev-parse"),
                                       QStringLiteral("HEAD")});
    ASSERT_TRUE(head.waitForFinished(60000));
    const std::string commit = head.readAllStandardOutput().toStdString();
    // The checkout is given to "nobody"; given back before it is removed.
    const std::shared_ptr<void> giveBack(nullptr, [&](void *) {
        runAsRoot({"chown", "-R", std::to_string(::geteuid()) + ":" + std::to_string(::getegid()), checkout});
    });
    ASSERT_EQ(runAsRoot({"chown", "-R", "65534:65534", checkout}).status, 0);

    const Ran r = runScript(user, "pwd; git log -1 --format=%H", checkout + "/.ci/run-as-sudo-user");
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output.rfind("/tmp/calyra sources ", 0), 0u) << r.output;
    EXPECT_EQ(r.output.substr(r.output.find('\n') + 1), commit);
    EXPECT_EQ(::getpwnam(user.c_str()), nullptr);
    removeLeftovers(user);
}

// On a system without git the script installs it (apt-get is a stand-in
// here that "installs" the system's own git) before it clones.
TEST_F(RunAsSudoUser, BringsGitWhereTheSystemHasNone)
{
    const std::string user = "calyra-ci-nogit";
    ASSERT_TRUE(takeName(user));
    removeLeftovers(user);
    TempDir dir;
    // The system's commands, but git.
    const std::string bin = dir.file("bin");
    fs::create_directories(bin);
    for (const char *folder : {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        std::error_code ec;
        for (const fs::directory_entry &e : fs::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            if (name != "git" && name != "apt-get" && !fs::exists(fs::symlink_status(bin + "/" + name)))
                fs::create_symlink(e.path(), bin + "/" + name);
        }
    }
    const std::string record = dir.file("record");
    dir.write("bin/apt-get", "#!/bin/sh\n"
                             "echo \"apt-get $*\" >> '" + record + "'\n"
                             "case \" $* \" in *' git '*) ln -s /usr/bin/git '" + bin + "/git' ;; esac\n");
    ::chmod((bin + "/apt-get").c_str(), 0755);

    const Ran r = runScript(user, "test -f README.md && echo cloned", kScript, {"PATH=" + bin});
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, "cloned\n");
    EXPECT_EQ(TempDir::read(record), "apt-get update -qq\napt-get install -y -qq --no-install-recommends git\n");
    EXPECT_EQ(::getpwnam(user.c_str()), nullptr);
    removeLeftovers(user);
}

// Given the compiler cache of the first build (a folder of root's), the
// user's build reads it and cannot write into it.
// The user's build, in a login of its own whose locale is not the first
// build's, takes from the cache what the first build (root's, under
// C.UTF-8, as .ci/run makes it) put there: the same source compiled in its
// own clone is a hit.
TEST_F(RunAsSudoUser, TheUsersBuildFindsWhatTheFirstBuildCompiled)
{
    const std::string user = "calyra-ci-hits";
    ASSERT_TRUE(takeName(user));
    removeLeftovers(user);
    TempDir dir;
    const std::string cache = dir.file("cache");
    const std::string first = dir.file("first");
    ASSERT_EQ(runAsRoot({"install", "-d", "-m", "0755", "-o", "root", "-g", "root", cache, first}).status, 0);
    ASSERT_EQ(runAsRoot({"chmod", "0755", dir.path()}).status, 0);
    // Made and compiled the same way in both builds, each in its own folder.
    const std::string compile = "printf 'int answer() { return 42; }\\n' > hit.cpp && "
                                "CCACHE_BASEDIR=\"$PWD\" CCACHE_DEBUG=1 ccache c++ -O2 -c hit.cpp -o hit.o && "
                                "cat hit.o.*.ccache-log";
    const Ran made = runAsRoot({"env", "LANG=C.UTF-8", "CCACHE_DIR=" + cache, "CCACHE_UMASK=022",
                                "CCACHE_SLOPPINESS=locale", "sh", "-c", "cd '" + first + "' && " + compile});
    ASSERT_EQ(made.status, 0) << made.errors;
    ASSERT_NE(made.output.find("Result: cache_miss"), std::string::npos) << made.output;
    // A login may get another locale from the system's settings.
    const Ran r = runScript(user, "export LANG=en_US.UTF-8; unset LC_ALL; " + compile, kScript,
                            {"CALYRA_CI_CCACHE=" + cache});
    runAsRoot({"rm", "-rf", cache, first});
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.output.find("Result: direct_cache_hit"), std::string::npos) << r.output;
    EXPECT_EQ(::getpwnam(user.c_str()), nullptr);
}

TEST_F(RunAsSudoUser, TheUsersBuildOnlyReadsTheFirstBuildsCache)
{
    const std::string user = "calyra-ci-cache";
    ASSERT_TRUE(takeName(user));
    removeLeftovers(user);
    TempDir dir;
    const std::string cache = dir.file("cache");
    ASSERT_EQ(runAsRoot({"install", "-d", "-m", "0755", "-o", "root", "-g", "root", cache}).status, 0);
    ASSERT_EQ(runAsRoot({"chmod", "0755", dir.path()}).status, 0);
    const Ran r = runScript(user,
                            "printf '%s\\n' \"$CCACHE_DIR\" \"$CCACHE_READONLY\"; "
                            "touch \"$CCACHE_DIR/x\" 2>/dev/null && echo written || echo refused",
                            kScript, {"CALYRA_CI_CCACHE=" + cache});
    runAsRoot({"rm", "-rf", cache});
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, cache + "\n1\nrefused\n");
    EXPECT_EQ(::getpwnam(user.c_str()), nullptr);
}

// A second run for the same user, started while the first one runs (two
// clones on one build host), neither removes the first run's account nor
// ends its processes: it says that it waits, and goes on once the first has
// ended. Both pass, and nothing of either stays.
TEST_F(RunAsSudoUser, ASecondRunBesideALiveOneWaitsForItAndBothPass)
{
    const std::string user = "calyra-ci-beside";
    ASSERT_TRUE(takeName(user));
    removeLeftovers(user);
    QProcess first;
    // The first run's user says so once it runs, then waits for a word.
    startAsRoot(first, {kScript, "echo started; read -r word; echo \"first $word as $(id -un)\""},
                {"CALYRA_CI_USER=" + user});
    std::string said;
    while (said.find('\n') == std::string::npos && first.waitForReadyRead(180000))
        said += first.readAllStandardOutput().toStdString();
    ASSERT_EQ(said, "started\n") << first.readAllStandardError().toStdString();
    const uid_t uid = UidOf(user);
    ASSERT_NE(uid, uid_t(-1));

    QProcess second;
    startAsRoot(second, {kScript, "echo \"second as $(id -un)\""}, {"CALYRA_CI_USER=" + user});
    second.setReadChannel(QProcess::StandardError);
    std::string told;
    while (told.find("waits") == std::string::npos && second.state() != QProcess::NotRunning &&
           second.waitForReadyRead(180000))
        told += second.readAllStandardError().toStdString();
    EXPECT_NE(told.find("run-as-sudo-user: another run of the tests as " + user +
                        " is going on; this one waits until it ends"),
              std::string::npos)
        << told;

    // The first run's user is still there and gets the word.
    first.write("done\n");
    first.closeWriteChannel();
    ASSERT_TRUE(first.state() == QProcess::NotRunning || first.waitForFinished(180000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(said + first.readAllStandardOutput().toStdString(), "started\nfirst done as " + user + "\n");

    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(180000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << told << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.readAllStandardOutput().toStdString(), "second as " + user + "\n");
    expectNothingLeftOf(user, UidOf(user) == uid_t(-1) ? uid : UidOf(user));
    removeLeftovers(user);
}

namespace {
const char kBesideName[] = "calyra-ci-tests-beside";
const std::string kBesideComment = "an account of a test of another run of these tests";
} // namespace

// Run by the next test, as a test of another run of these tests runs
// (another CI run on the same machine): it takes its name
// (CALYRA_CHILD_USER), makes an account of that name as
// AnAccountItDidNotMakeIsLeftAlone does, says so and keeps it until a line
// comes on its input.
TEST_F(RunAsSudoUser, DISABLED_KeepsAnAccountOfItsName)
{
    const char *user = std::getenv("CALYRA_CHILD_USER");
    ASSERT_TRUE(user);
    ASSERT_TRUE(takeName(user));
    ASSERT_EQ(runAsRoot({"useradd", "--no-create-home", "--comment", kBesideComment, user}).status, 0);
    std::printf("keeps %s\n", user);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    EXPECT_EQ(runAsRoot({"userdel", user}).status, 0);
}

// Two runs of these tests side by side on one machine (two CI runs, each
// with its own clone): a test whose account name a test of the other run
// uses says that it waits, and goes on once that one has ended; both pass.
TEST_F(RunAsSudoUser, ATestWaitsForTheTestOfAnotherRunThatUsesItsName)
{
    const std::string user = kBesideName;
    // This test of the other run is waited for too: its runs' tests use the
    // name, and what it removes may be theirs.
    ASSERT_TRUE(takeName(user + "-pair"));
    // What a run of this test that was killed left.
    const auto removeAccount = [&] {
        const passwd *pw = ::getpwnam(user.c_str());
        if (pw && pw->pw_gecos == kBesideComment)
            runAsRoot({"userdel", user});
    };
    removeAccount();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALYRA_CHILD_USER"), QString::fromStdString(user));
    QProcess runs[2];
    std::string said[2];
    // Reads what Run says until it has said Text or has ended.
    const auto until = [&](int Run, const std::string &Text) {
        while (said[Run].find(Text) == std::string::npos &&
               (runs[Run].state() != QProcess::NotRunning || runs[Run].bytesAvailable() > 0) &&
               (runs[Run].bytesAvailable() > 0 || runs[Run].waitForReadyRead(180000)))
            said[Run] += runs[Run].readAllStandardOutput().toStdString();
        return said[Run].find(Text) != std::string::npos;
    };
    for (QProcess &run : runs) {
        run.setProcessEnvironment(env);
        run.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_also_run_disabled_tests"),
                                                    QStringLiteral("--gtest_filter=RunAsSudoUser.DISABLED_KeepsAnAccountOfItsName")});
        if (&run == &runs[0]) {
            ASSERT_TRUE(until(0, "keeps " + user + "\n")) << said[0];
        }
    }
    const bool waited = until(1, "waits until it has ended");
    EXPECT_TRUE(waited) << said[1];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "the first run's test" : "the second run's test");
        if (run == 1 && waited) {
            EXPECT_TRUE(until(1, "keeps " + user + "\n")) << said[1];
        }
        runs[run].write("\n");
        runs[run].closeWriteChannel();
        EXPECT_TRUE(runs[run].state() == QProcess::NotRunning || runs[run].waitForFinished(180000));
        said[run] += runs[run].readAllStandardOutput().toStdString();
        EXPECT_EQ(runs[run].exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(runs[run].exitCode(), 0) << said[run];
        EXPECT_NE(said[run].find("[       OK ] RunAsSudoUser.DISABLED_KeepsAnAccountOfItsName"), std::string::npos)
            << said[run];
    }
    EXPECT_EQ(::getpwnam(user.c_str()), nullptr);
    removeAccount();
}

// Run by `make test` where nobody asked for them (a museum's or a
// developer's machine, as root or with sudo at hand), the tests of the CI
// script make no account: each is skipped, saying why and how to ask.
TEST(MachineTests, AreSkippedWhereNobodyAskedForThem)
{
    const struct {
        const char *given;
        const char *value;  // nullptr: not set
    } rows[] = {
        {"not set", nullptr},
        {"empty", ""},
        {"0", "0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.given);
        QProcess tests;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (row.value)
            env.insert(QString::fromLatin1(kMachineTests), QString::fromLatin1(row.value));
        else
            env.remove(QString::fromLatin1(kMachineTests));
        tests.setProcessEnvironment(env);
        tests.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=RunAsSudoUser.*")});
        ASSERT_TRUE(tests.waitForFinished(120000));
        const std::string output = tests.readAllStandardOutput().toStdString();
        EXPECT_EQ(tests.exitCode(), 0) << output;
        // Each test's lines, from "[ RUN      ] name" to the line with its
        // verdict, which must be a skip that gives the reason.
        int ran = 0;
        std::istringstream lines(output);
        std::string name, said;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("[ RUN      ] ", 0) == 0) {
                name = line.substr(13);
                said.clear();
                ++ran;
            } else if (!name.empty() && line.rfind("[ ", 0) == 0 && line.find("] " + name) != std::string::npos) {
                EXPECT_EQ(line.rfind("[  SKIPPED ] " + name, 0), 0u) << line;
                EXPECT_NE(said.find(kNotAsked), std::string::npos) << name << ": " << said;
                name.clear();
            } else {
                said += line + "\n";
            }
        }
        EXPECT_GE(ran, 8);
    }
}
