/*
 * Tests the volume layer in three ways. A mount-info parser is run on literal text. A system
 * backend reads a fake sysfs tree, mountinfo file and by-label folder, all built inside a
 * temporary directory. The volumes front-door functions are called over a folder backend installed
 * with volumes::SetBackend. Tests that install a backend hold a Restore, so the next test starts
 * with the backend reset to null. The checks cover which roots count as removable cards, what
 * ReadVolume and FreeSpace report, refusal to format anything but a listed card, and change
 * notices reaching each listening window once.
 */
#include "platform/volumes/foldervolumes.h"
#include "platform/volumes/systemvolumes.h"
#include "tests/support/tempdir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void Write(const std::string &path, const std::string &text)
{
    // Parent folders are made first so deep paths such as a + ".hidden/x" can be written; the
    // stream replaces any existing content.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// A sysfs of our own: a disk with its partitions and its removable flag.
void AddDisk(const TempDir &dir, const std::string &disk, unsigned major, unsigned minor, bool removable,
             bool partition)
{
    // For disk sdb with 8:17 and partition set, this gives
    // sys/devices/pci0/host/block/sdb/removable, the link sys/block/sdb, the partition folder
    // sdb/sdb1 holding a partition file, and sys/dev/block/8:17 linking to sdb1; without
    // partition, major:minor links to the whole disk's folder.
    const std::string sys = dir.file("sys");
    const std::string device = sys + "/devices/pci0/host/block/" + disk;
    Write(device + "/removable", removable ? "1\n" : "0\n");
    fs::create_directories(sys + "/block");
    fs::create_directory_symlink(device, sys + "/block/" + disk);
    fs::create_directories(sys + "/dev/block");
    if (partition) {
        Write(device + "/" + disk + "1/partition", "1\n");
        fs::create_directory_symlink(device + "/" + disk + "1",
                                     sys + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
    } else {
        fs::create_directory_symlink(device, sys + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
    }
}

// The reset runs as the scope ends, even when an ASSERT leaves the test early.
struct Restore {
    ~Restore() { volumes::SetBackend(nullptr); }
};

} // namespace

TEST(Volumes, ParsesMountInfoWithEscapesAndSkipsBrokenLines)
{
    // Each good line is: ID, parent ID, major:minor, root, mount point, options, optional tags,
    // then "-", file system and source; "garbage line" has no such shape and is dropped, leaving
    // three entries.
    const std::string text = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                             "garbage line\n"
                             "40 22 8:17 / /media/u/MY\\040CARD rw,nosuid shared:2 master:3 - vfat /dev/sdb1 rw\n"
                             "41 22 0:50 / /net rw - nfs4 server:/x rw\n";
    auto e = volumes::ParseMountInfo(text);
    ASSERT_EQ(e.size(), 3u);
    // "\040" in the mount point is an octal escape and comes back as a space.
    EXPECT_EQ(e[1].MountPoint, "/media/u/MY CARD");
    EXPECT_EQ(e[1].FileSystem, "vfat");
    EXPECT_EQ(e[1].Source, "/dev/sdb1");
    EXPECT_EQ(e[1].Major, 8u);
    EXPECT_EQ(e[1].Minor, 17u);
    // The network mount's 0:50 still parses, giving major 0.
    EXPECT_EQ(e[2].Major, 0u);
}

TEST(Volumes, SystemBackendListsOnlyRemovableDisks)
{
    TempDir dir;
    // sda is fixed and mounted at "/"; fd0 and sr0 are marked removable, yet the expected list
    // below holds only the two card mounts.
    AddDisk(dir, "sda", 8, 2, false, true);      // fixed
    AddDisk(dir, "sdb", 8, 17, true, true);      // card reader partition
    AddDisk(dir, "mmcblk0", 179, 0, true, false);  // whole-disk card
    AddDisk(dir, "fd0", 2, 0, true, false);      // floppy
    AddDisk(dir, "sr0", 11, 0, true, false);     // optical
    const std::string card = dir.file("card"), card2 = dir.file("card two");
    fs::create_directories(card);
    fs::create_directories(card2);
    Write(dir.file("dev/sdb1"), "");
    fs::create_directories(dir.file("by-label"));
    // The label link's name carries "\x20" for a space, and ReadVolume reports it decoded as
    // "GUIDE A" by following the link to the mount's source.
    fs::create_symlink(dir.file("dev/sdb1"), dir.file("by-label/GUIDE\\x20A"));
    std::string escaped2 = card2;
    // The second card's path contains a space, so it goes into mountinfo as "\040".
    escaped2.replace(escaped2.find(' '), 1, "\\040");
    Write(dir.file("mountinfo"),
          "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
          "40 22 8:17 / " + card + " rw - vfat " + dir.file("dev/sdb1") + " rw\n"
          "41 22 179:0 / " + escaped2 + " rw - exfat /dev/mmcblk0 rw\n"
          "42 22 2:0 / /mnt/floppy rw - vfat /dev/fd0 rw\n"
          "43 22 11:0 / /mnt/cd rw - iso9660 /dev/sr0 ro\n"
          "44 22 0:50 / /mnt/net rw - nfs4 server:/x rw\n");
    TSystemVolumeBackend::Places places;
    places.MountInfo = dir.file("mountinfo");
    places.Sys = dir.file("sys");
    places.ByLabel = dir.file("by-label");
    TSystemVolumeBackend backend(places);
    // Roots come back in mountinfo order, each with a trailing "/".
    const std::vector<std::string> expected {card + "/", card2 + "/"};
    EXPECT_EQ(backend.RemovableRoots(), expected);

    TVolumeInformation info;
    ASSERT_TRUE(backend.ReadVolume(card + "/", info));
    EXPECT_EQ(info.Label, WideString(u"GUIDE A"));
    EXPECT_EQ(info.FileSystem, WideString(u"vfat"));
    EXPECT_GT(info.Capacity, 0u);
    ASSERT_TRUE(backend.ReadVolume(card2 + "/", info));
    // A card with no label link is still readable; its label is empty.
    EXPECT_EQ(info.Label, WideString());  // no label: empty, still readable
    EXPECT_EQ(info.FileSystem, WideString(u"exfat"));
    // The optical mount and the fixed root disk are not readable volumes.
    EXPECT_FALSE(backend.ReadVolume("/mnt/cd/", info));
    EXPECT_FALSE(backend.ReadVolume("/", info));

    // IsMountPoint takes any mountinfo entry, the network mount included, but not a folder below
    // one.
    EXPECT_TRUE(backend.IsMountPoint(card));
    EXPECT_TRUE(backend.IsMountPoint("/mnt/net"));
    EXPECT_FALSE(backend.IsMountPoint(card + "/sub"));
    // Formatting refuses anything that is no listed card, before any D-Bus call.
    std::string newRoot;
    EXPECT_FALSE(backend.Format("/mnt/cd/", newRoot));
    EXPECT_FALSE(backend.Format(dir.path() + "/", newRoot));
}

TEST(Volumes, MountedButUnreadableCardIsListedAndNotReadable)
{
    TempDir dir;
    // The mount point "gone" is never created, so the card is listed but nothing on it can be
    // read.
    AddDisk(dir, "sdc", 8, 33, true, true);
    Write(dir.file("mountinfo"), "40 22 8:33 / " + dir.file("gone") + " rw - vfat /dev/sdc1 rw\n");
    TSystemVolumeBackend::Places places;
    places.MountInfo = dir.file("mountinfo");
    places.Sys = dir.file("sys");
    places.ByLabel = dir.file("by-label");
    TSystemVolumeBackend backend(places);
    ASSERT_EQ(backend.RemovableRoots().size(), 1u);
    TVolumeInformation info;
    EXPECT_FALSE(backend.ReadVolume(dir.file("gone") + "/", info));
    uint64_t freeBytes = 0;
    EXPECT_FALSE(backend.FreeSpace(dir.file("gone"), freeBytes));
    // FreeSpace succeeds for an ordinary existing folder that is no card.
    EXPECT_TRUE(backend.FreeSpace(dir.path(), freeBytes));
}

TEST(Volumes, FrontDoorOverFolderBackend)
{
    Restore restore;
    TempDir dir;
    auto backend = std::make_shared<TFolderVolumeBackend>(dir.path());
    volumes::SetBackend(backend);
    // A's second field is true and B's false; only A reads below. The returned root ends in "/",
    // since a + "sub" is a path inside it.
    const std::string a = backend->AddCard({"A", true, u"GUIDE", 1000, u"vfat", 900, false});
    const std::string b = backend->AddCard({"B", false, u"", 0, u"vfat", 0, false});
    EXPECT_EQ(volumes::RemovableRoots(), (std::vector<std::string> {a, b}));
    // The root also matches without its trailing "/".
    EXPECT_TRUE(volumes::IsRemovableRoot(dir.file("A")));  // without its "/"
    EXPECT_FALSE(volumes::IsRemovableRoot(dir.path() + "/"));
    TVolumeInformation info;
    EXPECT_TRUE(volumes::ReadVolume(a, info));
    EXPECT_EQ(info.Capacity, 1000u);
    EXPECT_FALSE(volumes::ReadVolume(b, info));
    uint64_t freeBytes = 0;
    EXPECT_TRUE(volumes::FreeSpace(a + "sub", freeBytes));
    EXPECT_EQ(freeBytes, 900u);
    // Partition roots: "/" and mount points, with or without their "/".
    for (const std::string &p : {std::string("/"), std::string("//"), dir.file("A"), a, dir.path()})
        EXPECT_TRUE(volumes::IsPartitionRoot(p)) << p;
    for (const std::string &p : {dir.file("A/out"), std::string(""), dir.file("C")})
        EXPECT_FALSE(volumes::IsPartitionRoot(p)) << p;
}

TEST(Volumes, FormatOnlyEmptiesAListedCard)
{
    Restore restore;
    TempDir dir;
    TempDir outside;
    auto backend = std::make_shared<TFolderVolumeBackend>(dir.path());
    volumes::SetBackend(backend);
    const std::string a = backend->AddCard({"A", true, u"GUIDE", 1000, u"vfat", 900, false});
    Write(a + ".hidden/x", "1");
    Write(a + "file", "1");
    Write(outside.file("keep"), "1");
    std::string newRoot;
    EXPECT_FALSE(volumes::FormatCard(outside.path(), newRoot));
    EXPECT_FALSE(volumes::FormatCard(dir.path(), newRoot));
    // This names the same folder through "..", but is refused.
    EXPECT_FALSE(volumes::FormatCard(a + "../A/", newRoot));
    EXPECT_TRUE(fs::exists(outside.file("keep")));
    // FormatCalls stays empty, so all three refusals happened in the front door.
    EXPECT_TRUE(backend->FormatCalls.empty());  // refused before the backend is asked
    ASSERT_TRUE(volumes::FormatCard(a, newRoot));
    EXPECT_EQ(newRoot, a);
    // Formatting empties the card, hidden entries included, and gives back its own root as the new
    // root.
    EXPECT_TRUE(fs::is_empty(a));
    // The backend itself refuses a path outside its folder as well.
    EXPECT_FALSE(backend->Format(outside.path() + "/", newRoot));
    EXPECT_TRUE(fs::exists(outside.file("keep")));
}

TEST(Volumes, ChangeNoticesReachListeningWindowsOnly)
{
    Restore restore;
    TempDir dir;
    auto backend = std::make_shared<TFolderVolumeBackend>(dir.path());
    volumes::SetBackend(backend);
    int notices = 0;
    // The window counts only WM_DEVICECHANGE messages.
    HWND w = AllocateHWnd([&](TMessage &m) {
        if (m.Msg == WM_DEVICECHANGE)
            ++notices;
    });
    volumes::AddChangeListener(w);
    volumes::AddChangeListener(w);  // once only
    // Watching turns on with the first listener.
    EXPECT_TRUE(backend->Watching);
    volumes::NotifyChange();
    ProcessMessages();
    EXPECT_EQ(notices, 1);
    volumes::RemoveChangeListener(w);
    // One removal is enough to stop watching, so the second add of the same window was not stored
    // twice.
    EXPECT_FALSE(backend->Watching);
    volumes::NotifyChange();
    ProcessMessages();
    // With no listener left, a notice reaches nobody.
    EXPECT_EQ(notices, 1);
    DeallocateHWnd(w);
}
