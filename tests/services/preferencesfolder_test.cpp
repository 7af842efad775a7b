// Where the preferences are kept: only in a folder that no other account can
// change, reached through no link that another account made, and written
// through a temporary file made anew beside the store, never through a link
// that is there. Elsewhere they stay in memory. Each case plants what another
// account would: a link in place of the temporary file and of the store,
// pointing at a file of this account ("the victim") or at preferences of its
// own.
#include "platform/registry/registry.h"
#include "services/persistentparameters.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmpfschild.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char *const kKey = "Calyra Manager 5.0\\Main Application";
constexpr uid_t kOtherAccount = 65534;
constexpr gid_t kOtherGroup = 65534;

const std::string kTheirStore = "; Calyra Manager registry store\n\n"
                                "[Software\\Zerlin Zavirevi\\Calyra Manager 5.0\\Main Application\\Options]\n"
                                "\"Language\"=\"0x0407\"\n"
                                "\"FirstLaunch\"=\"0\"\n";

std::vector<std::string> namesIn(const std::string &Folder)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(Folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The links another account leaves in Folder: the temporary file of earlier
// versions and of this process, to the victim; the store, to its own.
void plant(const TempDir &Dir, const std::string &Folder, const std::string &Victim, uid_t Owner)
{
    const std::string theirs = Dir.write("their.reg", kTheirStore);
    const std::string links[][2] = {{"HKEY_CURRENT_USER.reg.tmp", Victim},
                                    {"HKEY_CURRENT_USER.reg." + std::to_string(::getpid()) + ".tmp", Victim},
                                    {"HKEY_CURRENT_USER.reg", theirs}};
    for (const auto &l : links) {
        const std::string at = Folder + "/" + l[0];
        ASSERT_EQ(::symlink(l[1].c_str(), at.c_str()), 0) << at;
        if (Owner != ::geteuid()) {
            ASSERT_EQ(::lchown(at.c_str(), Owner, Owner), 0);
        }
    }
}

void makeFolder(const std::string &Path, mode_t Mode, uid_t Owner = ::geteuid(), gid_t Group = gid_t(-1))
{
    fs::create_directories(Path);
    ASSERT_EQ(::chmod(Path.c_str(), Mode), 0);
    if (Owner != ::geteuid() || Group != gid_t(-1)) {
        ASSERT_EQ(::chown(Path.c_str(), Owner, Group), 0);
    }
}

// A group this account may give its folders, which is not its own private
// group; -1 when there is none.
gid_t sharedGroup()
{
    if (::geteuid() == 0)
        return kOtherGroup;
    std::vector<gid_t> groups(size_t(::getgroups(0, nullptr)) + 1);
    groups.resize(size_t(::getgroups(int(groups.size()), groups.data())));
    const struct passwd *me = ::getpwuid(::geteuid());
    for (gid_t g : groups) {
        const struct group *gr = ::getgrgid(g);
        if (me && gr && g != me->pw_gid)
            return g;
    }
    return gid_t(-1);
}

struct ScopedFolder {
    explicit ScopedFolder(const std::string &Folder) { registry::SetFolder(Folder); }
    ~ScopedFolder() { registry::SetFolder(""); }
};

} // namespace

TEST(PreferencesFolder, AFolderThatOthersMayChangeIsNeverUsed)
{
    const bool root = ::geteuid() == 0;
    const gid_t group = sharedGroup();
    using P = registry::TFolderProblem;
    struct Case {
        const char *name;
        bool needsRoot;
        bool needsGroup;
        // Makes the folders below Dir; returns the store's folder and, in
        // Judged, the folder the check names.
        std::function<std::string(const TempDir &Dir, std::string &Judged)> make;
        P problem;
    };
    const Case cases[] = {
        {"a folder another account made first, open to all", true, false,
         [](const TempDir &Dir, std::string &Judged) {
             Judged = Dir.file("shared/.config");
             makeFolder(Judged, 0777, kOtherAccount, kOtherGroup);
             makeFolder(Judged + "/calyra-registry", 0777, kOtherAccount, kOtherGroup);
             return Judged + "/calyra-registry";
         },
         P::OtherAccount},
        {"the store's folder given to another account", true, false,
         [](const TempDir &Dir, std::string &Judged) {
             makeFolder(Dir.file("home/.config"), 0700);
             Judged = Dir.file("home/.config/calyra-registry");
             makeFolder(Judged, 0700, kOtherAccount, kOtherGroup);
             return Judged;
         },
         P::OtherAccount},
        {"a link another account made in place of the store's folder", true, false,
         [](const TempDir &Dir, std::string &Judged) {
             makeFolder(Dir.file("home/.config"), 0700);
             makeFolder(Dir.file("elsewhere"), 0700);
             Judged = Dir.file("home/.config/calyra-registry");
             EXPECT_EQ(::symlink(Dir.file("elsewhere").c_str(), Judged.c_str()), 0);
             EXPECT_EQ(::lchown(Judged.c_str(), kOtherAccount, kOtherGroup), 0);
             return Judged;
         },
         P::OtherAccount},
        {"a folder of this account that everyone may write into", false, false,
         [](const TempDir &Dir, std::string &Judged) {
             Judged = Dir.file("home/.config");
             makeFolder(Judged, 0777);
             makeFolder(Judged + "/calyra-registry", 0700);
             return Judged + "/calyra-registry";
         },
         P::OpenToOthers},
        {"the store's folder open to everyone, sticky", false, false,
         [](const TempDir &Dir, std::string &Judged) {
             makeFolder(Dir.file("home/.config"), 0700);
             Judged = Dir.file("home/.config/calyra-registry");
             makeFolder(Judged, 01777);
             return Judged;
         },
         P::OpenToOthers},
        {"the store's folder open to a group of other accounts", false, true,
         [group](const TempDir &Dir, std::string &Judged) {
             makeFolder(Dir.file("home/.config"), 0700);
             Judged = Dir.file("home/.config/calyra-registry");
             makeFolder(Judged, 0770, ::geteuid(), group);
             return Judged;
         },
         P::OpenToOthers},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.needsRoot && !root) || (c.needsGroup && group == gid_t(-1))) {
            // Only root can give a folder to another account, and a group
            // of others needs one that this account is in.
            std::printf("[   NOTE   ] %s: not tried, %s\n", c.name,
                        c.needsRoot ? "only root can give a folder to another account"
                                    : "this account is in no group besides its own");
            continue;
        }
        TempDir dir;
        const std::string victim = dir.write("home/.profile", "PATH=$HOME/bin:$PATH\n");
        std::string judged;
        const std::string folder = c.make(dir, judged);
        plant(dir, folder, victim, c.needsRoot ? kOtherAccount : ::geteuid());
        const std::vector<std::string> before = namesIn(folder);
        ScopedFolder store(folder);

        const registry::TFolderState state = registry::CheckFolder();
        EXPECT_EQ(int(state.Problem), int(c.problem));
        EXPECT_EQ(state.Folder, judged);

        // What they put there is not read; what this account changes is
        // not written, neither there nor through their links.
        TPersistentParameters prefs(nullptr, kKey);
        const AnsiString language = prefs.Language;
        EXPECT_FALSE(prefs.Load());
        EXPECT_EQ(prefs.Language, language);
        EXPECT_TRUE(prefs.FirstLaunch);
        prefs.Language = "0x0C0A";
        EXPECT_FALSE(prefs.Save());
        EXPECT_EQ(TempDir::read(victim), "PATH=$HOME/bin:$PATH\n");
        EXPECT_EQ(namesIn(folder), before);
    }
}

// In a folder of this account (a link of its own on the way, a group that is
// its own private group, a sticky system folder above it as /tmp is), the
// preferences are kept; a link found where the temporary file is made is
// never written through, and goes.
TEST(PreferencesFolder, AFolderOfThisAccountKeepsThemAndFollowsNoLinkInIt)
{
    const struct passwd *me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    struct Case {
        const char *name;
        std::function<std::string(const TempDir &Dir)> make;
    } cases[] = {
        {"its own folder",
         [](const TempDir &Dir) {
             makeFolder(Dir.file("home/.config/calyra-registry"), 0700);
             return Dir.file("home/.config/calyra-registry");
         }},
        {"a link of its own on the way",
         [](const TempDir &Dir) {
             makeFolder(Dir.file("home/dotfiles/config/calyra-registry"), 0700);
             EXPECT_EQ(::symlink("dotfiles/config", Dir.file("home/.config").c_str()), 0);
             return Dir.file("home/.config/calyra-registry");
         }},
        {"a folder its own private group may write into",
         [me](const TempDir &Dir) {
             makeFolder(Dir.file("home/.config"), 0770, ::geteuid(), me->pw_gid);
             makeFolder(Dir.file("home/.config/calyra-registry"), 0700);
             return Dir.file("home/.config/calyra-registry");
         }},
        {"a folder not made yet",
         [](const TempDir &Dir) {
             makeFolder(Dir.file("home"), 0700);
             return Dir.file("home/.config/calyra-registry");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string victim = dir.write("home/.profile", "PATH=$HOME/bin:$PATH\n");
        const std::string folder = c.make(dir);
        const bool made = fs::exists(folder);
        if (made) {
            const std::string links[] = {"HKEY_CURRENT_USER.reg.tmp",
                                         "HKEY_CURRENT_USER.reg." + std::to_string(::getpid()) + ".tmp"};
            for (const std::string &l : links)
                ASSERT_EQ(::symlink(victim.c_str(), (folder + "/" + l).c_str()), 0);
        }
        ScopedFolder store(folder);
        EXPECT_EQ(int(registry::CheckFolder().Problem), int(registry::TFolderProblem::None));
        TPersistentParameters prefs(nullptr, kKey);
        ASSERT_TRUE(prefs.Load());
        prefs.Language = "0x0C0A";
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(TempDir::read(victim), "PATH=$HOME/bin:$PATH\n");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"HKEY_CURRENT_USER.reg"});
        struct stat st {};
        ASSERT_EQ(::lstat((folder + "/HKEY_CURRENT_USER.reg").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0077, 0u);
        if (!made) {
            ASSERT_EQ(::stat(folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
        TPersistentParameters again(nullptr, kKey);
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(again.Language, "0x0C0A");
        EXPECT_FALSE(again.FirstLaunch);
    }
}

// Without HOME (a service, a cron job, "env -u HOME"), the folder is below
// the account's own home folder of the password database, never one that
// any account could make first.
TEST(PreferencesFolder, WithoutHomeTheAccountsOwnHomeIsUsed)
{
    const struct passwd *me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(me->pw_dir[0], '/');
    struct Saved {
        const char *name;
        std::string value;
        bool had;
    } saved[] = {{"HOME", "", false}, {"XDG_CONFIG_HOME", "", false}};
    for (Saved &s : saved)
        if (const char *v = std::getenv(s.name)) {
            s.had = true;
            s.value = v;
        }
    registry::SetFolder("");
    const std::string own = std::string(me->pw_dir) + "/.config/calyra-registry";
    const struct {
        const char *name;
        const char *home;    // nullptr: unset
        const char *config;  // nullptr: unset
        std::string folder;
    } cases[] = {
        {"no HOME", nullptr, nullptr, own},
        {"an empty HOME", "", nullptr, own},
        {"a HOME that is no absolute path", "somewhere", nullptr, own},
        {"a HOME", "/home/guide", nullptr, "/home/guide/.config/calyra-registry"},
        {"a configuration folder", nullptr, "/srv/guide/config", "/srv/guide/config/calyra-registry"},
        {"a configuration folder that is no absolute path", nullptr, "config", own},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.home)
            ::setenv("HOME", c.home, 1);
        else
            ::unsetenv("HOME");
        if (c.config)
            ::setenv("XDG_CONFIG_HOME", c.config, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(registry::Folder(), c.folder);
    }
    for (const Saved &s : saved) {
        if (s.had)
            ::setenv(s.name, s.value.c_str(), 1);
        else
            ::unsetenv(s.name);
    }
}

namespace {

// The account a test run by root becomes in its user namespace: a number no
// account of the system has, nor the overflow user.
constexpr uid_t kNamespaceAccount = 1999999999;

// The owner the system's folders show in a user namespace that maps no root.
uid_t overflowUser()
{
    unsigned long uid = 65534;
    if (FILE *f = std::fopen("/proc/sys/kernel/overflowuid", "r")) {
        if (std::fscanf(f, "%lu", &uid) != 1)
            uid = 65534;
        std::fclose(f);
    }
    return uid_t(uid);
}

} // namespace

// Run in a child process by the next test, in a user namespace that maps
// only the test's account: "/" and the system's folders show as the
// overflow user's, as they do in a rootless container or a sandbox. Those
// above the store are the system's; the store's own folder must still be
// this account's, and a folder that others may change is still refused.
TEST(PreferencesFolder, DISABLED_InAUserNamespace)
{
    const char *root = std::getenv("CALYRA_CHILD_FOLDER");
    ASSERT_TRUE(root);
    const std::string dir = root;
    const bool rootMade = std::getenv("CALYRA_CHILD_ROOT_MADE") != nullptr;
    struct stat top {};
    ASSERT_EQ(::stat("/", &top), 0);
    ASSERT_EQ(top.st_uid, overflowUser()) << "the system's folders do not show as the overflow user's";
    using P = registry::TFolderProblem;
    const struct {
        const char *name;
        bool needsRootMade;  // made by root outside the namespace
        std::string folder;
        P problem;
        std::string judged;
    } cases[] = {
        {"below the system's folders", false, dir + "/home/.config/calyra-registry", P::None, ""},
        {"not made yet", false, dir + "/fresh/.config/calyra-registry", P::None, ""},
        {"through a link the system made", true, dir + "/system-link/.config/calyra-registry", P::None, ""},
        {"the system's root folder as the store's own", false, "/", P::OtherAccount, "/"},
        {"the system's folder as the store's own", true, dir + "/system/calyra-registry", P::OtherAccount,
         dir + "/system/calyra-registry"},
        {"below a folder of the system's that everyone may write into", true, dir + "/open/calyra-registry",
         P::OpenToOthers, dir + "/open"},
    };
    const std::string victim = dir + "/home/.profile";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRootMade && !rootMade)
            continue;
        ScopedFolder store(c.folder);
        const registry::TFolderState state = registry::CheckFolder();
        EXPECT_EQ(int(state.Problem), int(c.problem));
        EXPECT_EQ(state.Folder, c.judged);
        TPersistentParameters prefs(nullptr, kKey);
        prefs.Language = "0x0C0A";
        if (c.problem != P::None) {
            EXPECT_FALSE(prefs.Save());
            EXPECT_FALSE(fs::exists(c.folder + "/HKEY_CURRENT_USER.reg"));
            continue;
        }
        ASSERT_TRUE(prefs.Load());
        prefs.Language = "0x0C0A";
        ASSERT_TRUE(prefs.Save());
        // The links planted where earlier versions made their temporary
        // file are gone, never written through.
        EXPECT_EQ(namesIn(c.folder), std::vector<std::string>{"HKEY_CURRENT_USER.reg"});
        EXPECT_EQ(TempDir::read(victim), "PATH=$HOME/bin:$PATH\n");
        TPersistentParameters again(nullptr, kKey);
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(again.Language, "0x0C0A");
        EXPECT_FALSE(again.FirstLaunch);
    }
}

TEST(PreferencesFolder, InAUserNamespaceTheFoldersAboveTheStoreMayBeTheSystems)
{
    const bool root = ::geteuid() == 0;
    TempDir dir;
    const std::string victim = dir.write("home/.profile", "PATH=$HOME/bin:$PATH\n");
    makeFolder(dir.file("home/.config/calyra-registry"), 0700);
    ASSERT_EQ(::symlink(victim.c_str(), dir.file("home/.config/calyra-registry/HKEY_CURRENT_USER.reg.tmp").c_str()), 0);
    makeFolder(dir.file("fresh"), 0700);
    makeFolder(dir.file("tmp"), 0700);
    makeFolder(dir.file("run"), 0700);
    if (root) {
        // What the child, another account, finds made by the system.
        makeFolder(dir.file("linked/.config/calyra-registry"), 0700);
        ASSERT_EQ(::symlink("linked", dir.file("system-link").c_str()), 0);
        makeFolder(dir.file("system/calyra-registry"), 0755);
        makeFolder(dir.file("open/calyra-registry"), 0700);
        ASSERT_EQ(::chmod(dir.file("open").c_str(), 0777), 0);
        const std::vector<std::string> systems = {"system-link", "system", "system/calyra-registry", "open"};
        for (const auto &e : fs::recursive_directory_iterator(dir.path())) {
            const std::string below = fs::relative(e.path(), dir.path()).string();
            if (std::find(systems.begin(), systems.end(), below) == systems.end()) {
                ASSERT_EQ(::lchown(e.path().c_str(), kNamespaceAccount, kNamespaceAccount), 0) << below;
            }
        }
        ASSERT_EQ(::chown(dir.path().c_str(), kNamespaceAccount, kNamespaceAccount), 0);
    }
    ChildProcess::TEnvironment env = {{"CALYRA_CHILD_FOLDER", dir.path()},
                                      {"HOME", dir.file("home")},
                                      {"TMPDIR", dir.file("tmp")},
                                      {"XDG_RUNTIME_DIR", dir.file("run")}};
    if (root)
        env.emplace_back("CALYRA_CHILD_ROOT_MADE", "1");
    UserNamespaceChildTest child("PreferencesFolder.DISABLED_InAUserNamespace", env, dir.file("child.out"),
                                 kNamespaceAccount);
    if (!child.ExpectPassed(60000))
        GTEST_SKIP() << child.WhyNotRun();
}
