// The folder a transfer writes into (a card's root or a chosen folder),
// held open from the start of the transfer to its end. Everything the
// transfer makes is reached relative to it (copyfile.h), so nothing is
// written above it or through a symbolic link, and the root itself is never
// created. It also tells when its path no longer names the folder it was
// (a card unmounted or pulled, the folder removed or replaced), so that a
// transfer stops instead of filling whatever lies at that path now.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The part of Path below Root, both host paths compared after normalisation
// (repeated "/" and "." dropped, ".." taking back the folder before it):
// "a/b" for Root "/r" and Path "/r//a/./b/", "" for the root itself. False
// when Path does not stay below Root.
bool RelativeToRoot(const std::string &Root, const std::string &Path, std::string &Relative);
// The components of Path after that normalisation; false when ".." climbs
// above the start of Path.
bool PathComponents(const std::string &Path, std::vector<std::string> &Parts);

class TTargetRoot {
public:
    // Opens Path, which must be an existing folder (a link to one is
    // followed: the person chose it). Null, with Error set, when it is not:
    // ERROR_PATH_NOT_FOUND when nothing is there, ERROR_DIRECTORY when
    // something else is.
    static std::shared_ptr<TTargetRoot> Open(const std::string &Path, uint32_t &Error);
    ~TTargetRoot();
    TTargetRoot(const TTargetRoot &) = delete;
    TTargetRoot &operator=(const TTargetRoot &) = delete;

    // The path as given to Open.
    const std::string &GetPath() const { return m_path; }
    // The open folder, for the functions of copyfile.h.
    int GetFd() const { return m_fd; }
    // ERROR_SUCCESS while the path still leads to the folder that was
    // opened; ERROR_PATH_NOT_FOUND once it leads nowhere or elsewhere.
    uint32_t Check() const;
    // Writes everything of the folder's file system still held in memory to
    // its medium; ERROR_SUCCESS or the error code of the failure.
    uint32_t Flush() const;
    // True when Folder is this folder or lies on it, however its path was
    // spelt (links, "..", repeated or trailing "/"): the folders above
    // Folder are walked up to the top. Where this folder is the whole of a
    // file system of its own (a card's mount), every folder of that file
    // system lies on it, also one reached through another mount of it.
    bool Holds(const TTargetRoot &Folder) const;
    // Path below this root, see RelativeToRoot.
    bool Relative(const std::string &Path, std::string &Relative) const
    {
        return RelativeToRoot(m_path, Path, Relative);
    }

private:
    TTargetRoot(int Fd, const std::string &Path, dev_t Device, ino_t Inode);

    int m_fd;
    std::string m_path;
    dev_t m_device;
    ino_t m_inode;
};
