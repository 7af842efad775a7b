// A volume backend over a folder of card folders, for tests and benchmarks:
// each card is a subfolder that stands for a mounted card; what the card's
// volume tells (label, capacity, file system, free space, readable or not)
// is kept here, outside the folders, so that a card's folder holds only
// what was written onto the card. Formatting empties the card's folder and
// refuses any path outside the backend's folder. Mount changes are announced
// on demand with volumes::NotifyChange.
#pragma once

#include "volumes.h"

#include <optional>

class TFolderVolumeBackend : public TVolumeBackend {
public:
    struct Card {
        std::string Name;  // the subfolder
        bool Readable = true;
        WideString Label;
        uint64_t Capacity = 0;
        WideString FileSystem = u"vfat";
        uint64_t Free = 0;
        bool FreeFails = false;
    };

    // Folder must exist; cards are made with AddCard.
    explicit TFolderVolumeBackend(std::string Folder);

    // Makes the card's folder (when missing) and lists the card last;
    // returns its root (folder path + "/").
    std::string AddCard(const Card &C);
    // Lists the card no more (its folder stays).
    void RemoveCard(const std::string &Name);
    // The listed card of that name; null when none.
    Card *FindCard(const std::string &Name);
    std::string RootOf(const std::string &Name) const;

    // Free space of paths on no card: this value when set, else statvfs.
    std::optional<uint64_t> OtherFree;
    bool OtherFreeFails = false;
    // Further paths that count as mount points.
    std::vector<std::string> MountPoints;
    // Roots handed to Format, in order, also refused ones.
    std::vector<std::string> FormatCalls;
    // Format succeeds but leaves this file on the card (a card that stays
    // non-empty), when set.
    std::string LeaveAfterFormat;
    bool FormatFails = false;
    bool Watching = false;

    std::vector<std::string> RemovableRoots() override;
    bool ReadVolume(const std::string &Root, TVolumeInformation &Info) override;
    bool FreeSpace(const std::string &Path, uint64_t &FreeBytes) override;
    bool IsMountPoint(const std::string &Path) override;
    bool Format(const std::string &Root, std::string &NewRoot) override;
    void Watch(bool On) override { Watching = On; }

private:
    const Card *CardAt(const std::string &Path) const;

    std::string m_folder;
    std::vector<Card> m_cards;
};
