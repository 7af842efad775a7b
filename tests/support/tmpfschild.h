// A small real file system for a test: a tmpfs of a given size mounted in a
// private mount namespace of a child test, so that a card that fills up is
// tried without touching the machine's mounts. The mount goes with the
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
