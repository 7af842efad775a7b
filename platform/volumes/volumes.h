// Removable memory cards: which are mounted, what their volumes hold (label,
// capacity, file system), the free space below any folder, formatting a card,
// and a notice (WM_DEVICECHANGE) to listening windows when mounts change.
//
// A card is a mounted file system on a disk that the kernel marks removable;
// floppy and optical drives, network file systems and fixed disks never are.
// A card's root is its mount point with a trailing "/". Everything goes
// through one replaceable backend: the system's (mount table, /sys/block,
// statvfs, udisks2) unless a test installs another, such as the folder
// backend of foldervolumes.h.
#pragma once

#include "platform/vcl/ustring.h"
#include "platform/win/input.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a readable volume tells about itself.
struct TVolumeInformation {
    WideString Label;       // "" when the volume has none
    uint64_t Capacity = 0;  // bytes
    WideString FileSystem;  // the mount type ("vfat", "exfat"...)
};

class TVolumeBackend {
public:
    virtual ~TVolumeBackend() = default;
    // The roots of the mounted cards, in mount order.
    virtual std::vector<std::string> RemovableRoots() = 0;
    // The volume behind a card's Root; false when it cannot be read.
    virtual bool ReadVolume(const std::string &Root, TVolumeInformation &Info) = 0;
    // Bytes free to the user on the file system holding Path; false when the
    // file system cannot be asked.
    virtual bool FreeSpace(const std::string &Path, uint64_t &FreeBytes) = 0;
    // Path is "/" or a mount point (a trailing "/" is ignored).
    virtual bool IsMountPoint(const std::string &Path) = 0;
    // Formats the card at Root keeping its file system type and label, and
    // mounts it again; NewRoot is where. False when it failed; nothing is
    // asked here (callers confirm first).
    virtual bool Format(const std::string &Root, std::string &NewRoot) = 0;
    // Starts or stops watching for mount changes; a change calls
    // volumes::NotifyChange on the GUI thread.
    virtual void Watch(bool On) = 0;
};

namespace volumes {

// Installs a backend; null puts the system's back.
void SetBackend(std::shared_ptr<TVolumeBackend> Backend);

std::vector<std::string> RemovableRoots();
// Root is one of RemovableRoots() (a missing trailing "/" is added).
bool IsRemovableRoot(const std::string &Root);
bool ReadVolume(const std::string &Root, TVolumeInformation &Info);
bool FreeSpace(const std::string &Path, uint64_t &FreeBytes);
// "/" or a mount point: no folder of its own to write a project into.
bool IsPartitionRoot(const std::string &Path);
// Formats a listed card (anything else: false without asking the backend).
// On success NewRoot is the card's root afterwards (with its "/").
bool FormatCard(const std::string &Root, std::string &NewRoot);

// Windows that receive WM_DEVICECHANGE (posted, wParam and lParam 0) when
// the mounts change. Stale handles are skipped; removing an unknown one does
// nothing. Watching runs while at least one window listens.
void AddChangeListener(HWND Window);
void RemoveChangeListener(HWND Window);
// Posts WM_DEVICECHANGE to every listener (backends call it).
void NotifyChange();

// One mounted file system of /proc/self/mountinfo.
struct TMountEntry {
    unsigned Major = 0;
    unsigned Minor = 0;
    std::string MountPoint;  // unescaped
    std::string FileSystem;
    std::string Source;      // unescaped ("/dev/sdb1")
};
// Parses mountinfo text; malformed lines are skipped.
std::vector<TMountEntry> ParseMountInfo(const std::string &Text);

} // namespace volumes
