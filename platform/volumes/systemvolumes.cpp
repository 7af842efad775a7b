/*
 * Implements the system volume backend by reading the places in Places afresh on every call, with
 * nothing cached. Mounts parses the mount table, DiskOf walks an entry's device number through
 * /sys to its whole disk, and IsCardDisk reads that disk's removable flag. RemovableRoots,
 * ReadVolume and Format apply the same card test, the last two through FindCard, so a mount counts
 * as a card the same way everywhere. Format talks to udisks2 over the system D-Bus. Watch keeps
 * one descriptor open on the mount table, with a socket notifier that calls volumes::NotifyChange,
 * and the destructor stops that watch.
 */
#include "systemvolumes.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QVariantMap>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields "" because nothing is read, and callers treat that as no
// data.
std::string ReadText(const std::string &Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Resolves links and relative parts; "" when the path is missing or cannot be resolved, so two
// paths compare equal only when both name the same real file.
std::string Canonical(const std::string &Path)
{
    std::error_code ec;
    fs::path p = fs::canonical(Path, ec);
    return ec ? std::string() : p.string();
}

// by-label names escape blanks and other bytes as "\x20".
std::string DecodeLabel(const std::string &Name)
{
    std::string out;
    for (size_t i = 0; i < Name.size(); ++i) {
        // An escape is taken only when a backslash, an x and two hex digits are all present, and
        // anything shorter is copied as it stands; for example "My\x20Card" gives "My Card", with
        // i skipping the three characters after the backslash.
        if (Name[i] == '\\' && i + 3 < Name.size() && Name[i + 1] == 'x' && isxdigit((unsigned char)Name[i + 2]) &&
            isxdigit((unsigned char)Name[i + 3])) {
            out += char(std::stoi(Name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += Name[i];
        }
    }
    return out;
}

// udisks2 names its block objects after the device, other bytes as "_xx".
QString UDisksBlockPath(const std::string &Device)
{
    // Only the device's last path part counts, so /dev/sdb1 becomes block_devices/sdb1; any byte
    // other than a letter or digit becomes an underscore and two lowercase hex digits.
    const std::string name = fs::path(Device).filename().string();
    QString path = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
    for (unsigned char c : name) {
        if (isalnum(c))
            path += QChar(c);
        else
            path += QString::asprintf("_%02x", c);
    }
    return path;
}

constexpr int kOptical = 11;  // SCSI CD-ROM major number

} // namespace

TSystemVolumeBackend::TSystemVolumeBackend() = default;

TSystemVolumeBackend::TSystemVolumeBackend(Places Where) : m_places(std::move(Where)) {}

TSystemVolumeBackend::~TSystemVolumeBackend()
{
    Watch(false);
}

std::vector<volumes::TMountEntry> TSystemVolumeBackend::Mounts() const
{
    return volumes::ParseMountInfo(ReadText(m_places.MountInfo));
}

std::string TSystemVolumeBackend::DiskOf(unsigned Major, unsigned Minor) const
{
    if (Major == 0)  // network and virtual file systems
        return std::string();
    // Resolving /sys/dev/block/MAJOR:MINOR gives the device's folder, which for a partition lies
    // inside its disk's folder, such as .../sdb/sdb1.
    const std::string dev =
        Canonical(m_places.Sys + "/dev/block/" + std::to_string(Major) + ":" + std::to_string(Minor));
    if (dev.empty())
        return std::string();
    std::error_code ec;
    fs::path p(dev);
    // A partition's folder holds a file named partition, so sdb1 maps to its parent sdb, while a
    // whole disk stays as it is.
    if (fs::exists(p / "partition", ec))
        p = p.parent_path();
    const std::string disk = p.filename().string();
    // The name must also exist under Sys/block, which lists whole disks, so any other result gives
    // "".
    if (disk.empty() || !fs::exists(fs::path(m_places.Sys) / "block" / disk, ec))
        return std::string();
    return disk;
}

bool TSystemVolumeBackend::IsCardDisk(const std::string &Disk) const
{
    // Names starting with fd or sr are refused by their name alone, whatever their removable flag
    // says.
    if (Disk.empty() || Disk.rfind("fd", 0) == 0 || Disk.rfind("sr", 0) == 0)
        return false;
    const std::string removable = ReadText(m_places.Sys + "/block/" + Disk + "/removable");
    // Only the first character of the flag file is checked, so a trailing newline does not matter;
    // a missing file reads "" and counts as fixed.
    return !removable.empty() && removable[0] == '1';
}

std::string TSystemVolumeBackend::LabelOf(const std::string &Source) const
{
    // Both this path and each by-label link are resolved, so two different links to the same
    // device still match.
    const std::string device = Canonical(Source);
    if (device.empty())
        return std::string();
    std::error_code ec;
    // The first entry that resolves to the device wins; an unreadable folder ends the scan and
    // gives "".
    for (fs::directory_iterator it(m_places.ByLabel, ec), end; !ec && it != end; it.increment(ec))
        if (Canonical(it->path().string()) == device)
            return DecodeLabel(it->path().filename().string());
    return std::string();
}

std::vector<std::string> TSystemVolumeBackend::RemovableRoots()
{
    std::vector<std::string> roots;
    for (const volumes::TMountEntry &e : Mounts()) {
        // Optical mounts are dropped by major number before any disk lookup, and every other mount
        // must sit on a removable card disk.
        if (e.Major == kOptical || !IsCardDisk(DiskOf(e.Major, e.Minor)))
            continue;
        std::string root = e.MountPoint;
        // Every root ends in exactly one slash, so "/mnt/card" becomes "/mnt/card/" and matches
        // callers' paths once they add their own slash.
        if (root.empty() || root.back() != '/')
            root += '/';
        roots.push_back(root);
    }
    return roots;
}

bool TSystemVolumeBackend::FindCard(const std::string &Root, volumes::TMountEntry &Entry)
{
    // Trailing slashes are stripped to match the mount table's form, but a bare "/" is kept.
    std::string mountPoint = Root;
    while (mountPoint.size() > 1 && mountPoint.back() == '/')
        mountPoint.pop_back();
    // The last mount on a point is the one seen there.
    bool found = false;
    // Entry may be filled in even when false is returned.
    for (const volumes::TMountEntry &e : Mounts())
        if (e.MountPoint == mountPoint) {
            Entry = e;
            found = true;
        }
    // The card test runs only after the last mount on the point has been chosen, so a non-card
    // mounted over a card hides the card.
    return found && Entry.Major != kOptical && IsCardDisk(DiskOf(Entry.Major, Entry.Minor));
}

bool TSystemVolumeBackend::ReadVolume(const std::string &Root, TVolumeInformation &Info)
{
    volumes::TMountEntry e;
    if (!FindCard(Root, e))
        return false;
    struct statvfs st {};
    if (statvfs(e.MountPoint.c_str(), &st) != 0)
        return false;
    Info.Label = WideString::FromUtf8(LabelOf(e.Source));
    // f_blocks counts units of f_frsize, and multiplying in 64 bits avoids overflow; for example,
    // 1,000,000 blocks of 4096 bytes give 4,096,000,000.
    Info.Capacity = uint64_t(st.f_blocks) * uint64_t(st.f_frsize);
    Info.FileSystem = WideString::FromUtf8(e.FileSystem);
    return true;
}

bool TSystemVolumeBackend::FreeSpace(const std::string &Path, uint64_t &FreeBytes)
{
    struct statvfs st {};
    if (statvfs(Path.c_str(), &st) != 0)
        return false;
    // f_bavail excludes blocks reserved for privileged users, and any path on the file system
    // works, not only a mount point.
    FreeBytes = uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
    return true;
}

bool TSystemVolumeBackend::IsMountPoint(const std::string &Path)
{
    // This is an exact string match, so callers strip trailing slashes first, as IsPartitionRoot
    // does.
    for (const volumes::TMountEntry &e : Mounts())
        if (e.MountPoint == Path)
            return true;
    return false;
}

bool TSystemVolumeBackend::Format(const std::string &Root, std::string &NewRoot)
{
    volumes::TMountEntry e;
    if (!FindCard(Root, e))
        return false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    const QString service = QStringLiteral("org.freedesktop.UDisks2");
    const QString object = UDisksBlockPath(e.Source);
    const QString blockIf = QStringLiteral("org.freedesktop.UDisks2.Block");
    const QString fsIf = QStringLiteral("org.freedesktop.UDisks2.Filesystem");

    // The card keeps its file system type and label.
    QDBusInterface props(service, object, QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    // Type and label are read before unmounting, and a missing or empty type stops the call before
    // anything on the card changes.
    QDBusReply<QDBusVariant> type = props.call(QStringLiteral("Get"), blockIf, QStringLiteral("IdType"));
    QDBusReply<QDBusVariant> label = props.call(QStringLiteral("Get"), blockIf, QStringLiteral("IdLabel"));
    if (!type.isValid() || type.value().variant().toString().isEmpty())
        return false;

    QDBusInterface filesystem(service, object, fsIf, bus);
    QDBusInterface block(service, object, blockIf, bus);
    // Formatting a card takes its time; a quarter of an hour at most.
    filesystem.setTimeout(15 * 60 * 1000);
    block.setTimeout(15 * 60 * 1000);
    // An error reply to Unmount stops here with the card still mounted.
    QDBusMessage unmounted = filesystem.call(QStringLiteral("Unmount"), QVariantMap());
    if (unmounted.type() == QDBusMessage::ErrorMessage)
        return false;
    QVariantMap options;
    // The label is passed only when it could be read, even when it is empty.
    if (label.isValid())
        options.insert(QStringLiteral("label"), label.value().variant().toString());
    QDBusMessage formatted =
        block.call(QStringLiteral("Format"), type.value().variant().toString(), options);
    QDBusReply<QString> mounted = filesystem.call(QStringLiteral("Mount"), QVariantMap());
    if (formatted.type() == QDBusMessage::ErrorMessage || !mounted.isValid())
        return false;
    // Mount replies with the new mount point, which can differ from the old root; an empty path
    // counts as failure.
    NewRoot = mounted.value().toStdString();
    return !NewRoot.empty();
}

void TSystemVolumeBackend::Watch(bool On)
{
    if (!On) {
        // The notifier is deleted before the descriptor it watches is closed; when nothing is
        // being watched, only m_watchFd is reset.
        delete m_notifier;
        m_notifier = nullptr;
        if (m_watchFd >= 0)
            ::close(m_watchFd);
        m_watchFd = -1;
        return;
    }
    // A second start keeps the existing notifier and descriptor.
    if (m_notifier)
        return;
    // The mount table signals a change as an exceptional condition (POLLPRI).
    m_watchFd = ::open(m_places.MountInfo.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_watchFd < 0)
        return;
    m_notifier = new QSocketNotifier(m_watchFd, QSocketNotifier::Exception);
    // The lambda captures the descriptor instead of this, and its context is the notifier, so the
    // connection ends when the notifier is deleted.
    const int fd = m_watchFd;
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [fd] {
        // Read to the end so the next change is signalled again.
        char buffer[4096];
        ::lseek(fd, 0, SEEK_SET);
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        volumes::NotifyChange();
    });
}
