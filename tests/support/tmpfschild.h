// Small real file systems for a test, mounted in a private mount namespace of
// a child test, so that a card that fills up or a folder that cannot be
// written is tried without touching the machine's mounts: a tmpfs of a given
// size, or an existing folder seen read-only. The mount goes with the
// child's namespace when the child ends, whatever way it ends.
#pragma once

#include "childtest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// A child test that runs in a mount namespace of its own, where its setup
// mounted a small file system (see below).
class MountChildTest : public ChildTest {
public:
    // The child's exit code when it could not mount.
    static constexpr int kNoNamespace = 77;
    // Why a test skips when ExpectPassed returns false.
    static constexpr const char *kCannotMount =
        "this system lets no test mount a file system (no mount namespace, not even in a user namespace)";

    // True once the child has ended because it could not mount.
    bool NoNamespace() const;

    // Waits at most LimitMs for the child (killing it when it runs longer)
    // and checks that it ended by itself having passed its one test, adding
    // a failure to the running test otherwise. False, with nothing checked,
    // where the child could not mount, or where its test skipped because
    // the system refused a mount it made later (see RemountInChild): the
    // caller skips, giving WhyNotRun().
    bool ExpectPassed(int LimitMs);

    // Why the child's test did not run, once ExpectPassed returned false:
    // kCannotMount, or the reason the child's test gave for skipping.
    std::string WhyNotRun() const;

protected:
    // Cannot: what WhyNotRun says where the child ended with kNoNamespace.
    MountChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                   const TSetup &Setup, const char *Cannot = kCannotMount);

private:
    std::string m_name;
    const char *m_cannot;
};

class TmpfsChildTest : public MountChildTest {
public:
    // Starts the child test Name (see ChildTest) with a tmpfs of SizeBytes
    // on MountPoint (an existing folder), seen by the child alone. The mount
    // namespace is made as root or, where that is not allowed, inside a user
    // namespace of the child's own that maps its user onto itself; where
    // neither is allowed the child runs nothing and ends with kNoNamespace.
    TmpfsChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                   const std::string &MountPoint, uint64_t SizeBytes);
};

// An existing folder seen by the child alone as a read-only file system (a
// read-only bind mount of itself), as an installed program's folder is: every
// write below it fails with EROFS, also for root, while what it holds stays
// readable. Made as TmpfsChildTest makes its mount.
class ReadOnlyFolderChildTest : public MountChildTest {
public:
    ReadOnlyFolderChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                            const std::string &Folder);
};

// A child test in a user namespace of its own that maps one account onto
// itself and no other user, as `unshare --user --map-current-user` makes
// one: the system's folders (root's) then show as belonging to the overflow
// user (/proc/sys/kernel/overflowuid). The child mounts nothing. Run by
// root, the child first becomes the account AccountIfRoot (its group of the
// same number, no other group), since root mapped onto itself would see its
// own folders as its own; the folders the child uses must then be that
// account's. Where the system lets no user namespace be made the child runs
// nothing and ends with kNoNamespace.
class UserNamespaceChildTest : public MountChildTest {
public:
    static constexpr const char *kCannotEnter = "this system lets no test make a user namespace";

    UserNamespaceChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                           uid_t AccountIfRoot);
};

// In a child test: mount(2) of Source on Target with Flags as they stand
// (no file system type, no data), saying What in a failure. True once done.
// Otherwise false, the running test marked skipped where the system refuses
// such mounts to a user namespace as such: the call failed with EPERM in a
// user namespace, and so does the same kind of call that keeps the flags
// Target's mount has and changes nothing (the parent passes the reason on,
// see WhyNotRun). Any other failure fails the test, also an EPERM that came
// from the call's own flags (a remount that drops a flag the kernel locked
// when the namespace was made). The caller returns at once when false.
bool MountInChild(const char *Source, const std::string &Target, unsigned long Flags, const std::string &What);

// In a child test: mounts the file system whose root is Folder again with
// Flags added (MS_RDONLY, MS_NOEXEC), keeping the flags it has (nosuid,
// nodev, noexec, read-only, the atime flags), which a mount namespace made
// inside a user namespace may not drop. True once done; false as
// MountInChild is.
bool RemountInChild(const std::string &Folder, unsigned long Flags);

// In a child test: shows the folder Source a second time at Target (a bind
// mount); false as MountInChild is.
bool BindInChild(const std::string &Source, const std::string &Target);

// In a child test: makes Folder the child's root folder (and its working
// folder), so that every folder from the root on to those the test makes is
// the test user's own. In a user namespace of a user other than root the
// system's folders show as belonging to nobody, which code that checks the
// owners of a path's folders rightly refuses. Paths the test uses from here
// on start at Folder. True once done; false, the test failed, otherwise
// (the right to is kept with the right to mount).
bool RootAtInChild(const std::string &Folder);

// In a child's setup, once it is in a user namespace of its own (plain
// system calls only): keeps the rights to mount and to change the root
// folder there (CAP_SYS_ADMIN and CAP_SYS_CHROOT of that namespace) over
// the start of the test program, as ambient rights; a
// user other than root loses every right it has in the namespace when it
// starts a program otherwise. True once done.
bool KeepMountRightOverExec();

// Folder is the root of a tmpfs of SizeBytes: a child's look that its mount
// is the one it was started with.
::testing::AssertionResult IsTmpfsOfSize(const std::string &Folder, uint64_t SizeBytes);

// Fills the small file system that holds Folder (SizeBytes at most) with a
// file of another program, "other program's file" in Folder, until it takes
// no more; then gives Free bytes of it back.
void FillDisk(const std::string &Folder, uint64_t SizeBytes, uint64_t Free = 0);
