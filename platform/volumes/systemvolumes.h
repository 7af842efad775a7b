// The system's volume backend: the mount table of /proc/self/mountinfo, the
// removable flag of /sys/block, labels from /dev/disk/by-label, sizes from
// statvfs, formatting through udisks2 over D-Bus, and a watch on the mount
// table. Tests point the three places at folders of their own.
#pragma once

#include "volumes.h"

class QSocketNotifier;

class TSystemVolumeBackend : public TVolumeBackend {
public:
    struct Places {
        std::string MountInfo = "/proc/self/mountinfo";
        std::string Sys = "/sys";
        std::string ByLabel = "/dev/disk/by-label";
    };
    TSystemVolumeBackend();
    explicit TSystemVolumeBackend(Places Where);
    ~TSystemVolumeBackend() override;

    std::vector<std::string> RemovableRoots() override;
    bool ReadVolume(const std::string &Root, TVolumeInformation &Info) override;
    bool FreeSpace(const std::string &Path, uint64_t &FreeBytes) override;
    bool IsMountPoint(const std::string &Path) override;
    bool Format(const std::string &Root, std::string &NewRoot) override;
    void Watch(bool On) override;

    // The disk (name below /sys/block) behind a device number; "" when the
    // device is no block device.
    std::string DiskOf(unsigned Major, unsigned Minor) const;
    // The disk is a card: removable, and no floppy or optical drive.
    bool IsCardDisk(const std::string &Disk) const;
    // The label whose by-label entry names Source; "" when none does.
    std::string LabelOf(const std::string &Source) const;

private:
    std::vector<volumes::TMountEntry> Mounts() const;
    // The card mount whose root is Root; false when none.
    bool FindCard(const std::string &Root, volumes::TMountEntry &Entry);

    Places m_places;
    QSocketNotifier *m_notifier = nullptr;
    int m_watchFd = -1;
};
