// Small real file systems for a test, mounted in a private mount namespace of
// a child test, so that a card that fills up or a folder that cannot be
// written is tried without touching the machine's mounts: a tmpfs of a given
// size, or an existing folder seen read-only. The mount goes with the
// child's namespace when the child ends, whatever way it ends.
#pragma once

#include "childtest.h"

#include <cstdint>
#include <string>

class TmpfsChildTest : public ChildTest {
public:
    // The child's exit code when it could not mount the tmpfs.
    static constexpr int kNoNamespace = 77;

    // Starts the child test Name (see ChildTest) with a tmpfs of SizeBytes
    // on MountPoint (an existing folder), seen by the child alone. The mount
    // namespace is made as root or, where that is not allowed, inside a user
    // namespace of the child's own that maps its user onto itself; where
    // neither is allowed the child runs nothing and ends with kNoNamespace.
    TmpfsChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                   const std::string &MountPoint, uint64_t SizeBytes);

    // True once the child has ended because it could not mount the tmpfs.
    bool NoNamespace() const;
};

// An existing folder seen by the child alone as a read-only file system (a
// read-only bind mount of itself), as an installed program's folder is: every
// write below it fails with EROFS, also for root, while what it holds stays
// readable. Made as TmpfsChildTest makes its mount.
class ReadOnlyFolderChildTest : public ChildTest {
public:
    ReadOnlyFolderChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                            const std::string &Folder);

    // True once the child has ended because it could not mount the folder.
    bool NoNamespace() const;
};
