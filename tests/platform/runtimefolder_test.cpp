// The runtime folder the program starts with: a usable $XDG_RUNTIME_DIR is
// kept; anything else is replaced by a private folder of mode 0700.
#include "platform/process/runtimefolder.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Reads the mode with lstat, so a link reports its own bits, not those of the folder it names;
// keeps setuid, setgid and sticky bits (07777); -1 when the path is missing.
int modeOf(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

TEST(RuntimeFolder, AnUnusableFolderIsReplacedByAPrivateOne)
{
    TempDir tmp;
    // With TMPDIR pointed at the temporary folder, the fallback lands inside it, named after the
    // effective user id; every case below expects that same path.
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    const std::string fallback = tmp.file("calyra-runtime-" + std::to_string(::geteuid()));
    struct Case {
        const char *what;
        std::function<std::string()> make;  // the value of XDG_RUNTIME_DIR; "<unset>" for none
        bool kept;
    } cases[] = {
        {"unset", [] { return std::string("<unset>"); }, false},
        {"empty", [] { return std::string(); }, false},
        {"relative", [] { return std::string("run/user"); }, false},
        {"missing", [&] { return tmp.file("no-such-folder"); }, false},
        {"a file", [&] { return tmp.write("a-file", "x"); }, false},
        {"open to others", [&] {
             // mkdir's mode is cut by the umask, so chmod follows to set the exact bits.
             const std::string d = tmp.file("open");
             ::mkdir(d.c_str(), 0755);
             ::chmod(d.c_str(), 0755);
             return d;
         }, false},
        {"not writable", [&] {
             const std::string d = tmp.file("readonly");
             ::mkdir(d.c_str(), 0500);
             ::chmod(d.c_str(), 0500);
             return d;
         }, false},
        {"a link to a private folder", [&] {
             // The link names a 0700 folder, yet is still not kept.
             const std::string d = tmp.file("real");
             ::mkdir(d.c_str(), 0700);
             const std::string l = tmp.file("link");
             ::symlink(d.c_str(), l.c_str());
             return l;
         }, false},
        {"private", [&] {
             const std::string d = tmp.file("private");
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 0700);
             return d;
         }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string value = c.make();
        // The "<unset>" marker is set first and then removed, so EnsureRuntimeFolder sees no
        // variable at all.
        ScopedEnv runtime("XDG_RUNTIME_DIR", value);
        if (value == "<unset>")
            ::unsetenv("XDG_RUNTIME_DIR");
        // The folder it settles on must also become the new XDG_RUNTIME_DIR, be mode 0700 and pass
        // IsUsable.
        const std::string used = runtimefolder::EnsureRuntimeFolder();
        ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
        EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), used);
        // Only the "private" case keeps its value; each other case ends in the one fallback
        // folder, made by an earlier case or this one.
        EXPECT_EQ(used, c.kept ? value : fallback);
        EXPECT_EQ(modeOf(used), 0700);
        EXPECT_TRUE(runtimefolder::IsUsable(used));
    }
}

TEST(RuntimeFolder, TheFallbackIsMadePrivateOrAvoided)
{
    TempDir tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    ScopedEnv runtime("XDG_RUNTIME_DIR", "");
    const std::string fallback = tmp.file("calyra-runtime-" + std::to_string(::geteuid()));
    // Ours but open to others (an old umask): closed again and used.
    ASSERT_EQ(::mkdir(fallback.c_str(), 0755), 0);
    ::chmod(fallback.c_str(), 0755);
    // The existing 0755 fallback is kept under the same name, with only its mode closed.
    EXPECT_EQ(runtimefolder::EnsureRuntimeFolder(), fallback);
    EXPECT_EQ(modeOf(fallback), 0700);
    // Its name taken by a file: a fresh private folder beside it.
    ::rmdir(fallback.c_str());
    tmp.write("calyra-runtime-" + std::to_string(::geteuid()), "squatter");
    ::setenv("XDG_RUNTIME_DIR", "", 1);
    const std::string fresh = runtimefolder::EnsureRuntimeFolder();
    EXPECT_NE(fresh, fallback);
    // rfind from position 0 checks only a prefix: the fresh folder sits in TMPDIR with the same
    // name start.
    EXPECT_EQ(fresh.rfind(tmp.path() + "/calyra-runtime-", 0), 0u) << fresh;
    EXPECT_EQ(modeOf(fresh), 0700);
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), fresh);
}

TEST(RuntimeFolder, AFolderOfAnotherUserIsNotUsed)
{
    // Giving a folder to another user id with chown needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    TempDir tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    const std::string theirs = tmp.file("theirs");
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(runtimefolder::IsUsable(theirs));
    ScopedEnv runtime("XDG_RUNTIME_DIR", theirs);
    EXPECT_NE(runtimefolder::EnsureRuntimeFolder(), theirs);
}
