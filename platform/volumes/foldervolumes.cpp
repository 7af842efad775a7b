/*
 * Presents each listed card as a subdirectory of one host folder, with the root path
 * "<folder>/<name>/". It answers volume, free-space, mount-point and format queries from the card
 * records. CardAt matches a path to a card by that root prefix. A card's Readable, FreeFails and
 * Free fields and the public OtherFreeFails, OtherFree, MountPoints, FormatFails and
 * LeaveAfterFormat settings decide the answers, and FormatCalls records every Format request.
 */
#include "foldervolumes.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TFolderVolumeBackend::TFolderVolumeBackend(std::string Folder) : m_folder(std::move(Folder))
{
    // Trailing slashes are dropped so that RootOf and IsMountPoint can add exactly one:
    // "/tmp/cards//" becomes "/tmp/cards", while "/" stays as it is.
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
}

std::string TFolderVolumeBackend::RootOf(const std::string &Name) const
{
    return m_folder + "/" + Name + "/";
}

std::string TFolderVolumeBackend::AddCard(const Card &C)
{
    std::error_code ec;
    // The directory is created when missing; a failure here is not reported, and the card is still
    // listed.
    fs::create_directories(m_folder + "/" + C.Name, ec);
    // Any earlier card of the same name is dropped, so adding again replaces that record instead
    // of listing it twice.
    RemoveCard(C.Name);
    m_cards.push_back(C);
    return RootOf(C.Name);
}

void TFolderVolumeBackend::RemoveCard(const std::string &Name)
{
    std::erase_if(m_cards, [&](const Card &c) { return c.Name == Name; });
}

TFolderVolumeBackend::Card *TFolderVolumeBackend::FindCard(const std::string &Name)
{
    for (Card &c : m_cards)
        if (c.Name == Name)
            return &c;
    return nullptr;
}

const TFolderVolumeBackend::Card *TFolderVolumeBackend::CardAt(const std::string &Path) const
{
    std::string p = Path;
    // A trailing slash makes the prefix test match whole names: with card "a" in folder "/f", both
    // "/f/a" and "/f/a/x" match the root "/f/a/", but "/f/ab" does not.
    if (p.empty() || p.back() != '/')
        p += '/';
    for (const Card &c : m_cards) {
        const std::string root = RootOf(c.Name);
        if (p.compare(0, root.size(), root) == 0)
            return &c;
    }
    return nullptr;
}

std::vector<std::string> TFolderVolumeBackend::RemovableRoots()
{
    std::vector<std::string> roots;
    for (const Card &c : m_cards)
        roots.push_back(RootOf(c.Name));
    return roots;
}

bool TFolderVolumeBackend::ReadVolume(const std::string &Root, TVolumeInformation &Info)
{
    const Card *c = CardAt(Root);
    // Only the exact root gets an answer, not a path inside the card.
    if (!c || RootOf(c->Name) != Root || !c->Readable)
        return false;
    Info.Label = c->Label;
    Info.Capacity = c->Capacity;
    Info.FileSystem = c->FileSystem;
    return true;
}

bool TFolderVolumeBackend::FreeSpace(const std::string &Path, uint64_t &FreeBytes)
{
    if (const Card *c = CardAt(Path)) {
        if (c->FreeFails || !c->Readable)
            return false;
        FreeBytes = c->Free;
        return true;
    }
    if (OtherFreeFails)
        return false;
    // A path outside every card uses OtherFree when it is set, and the host's own figure
    // otherwise.
    if (OtherFree) {
        FreeBytes = *OtherFree;
        return true;
    }
    struct statvfs st {};
    if (statvfs(Path.c_str(), &st) != 0)
        return false;
    // Free blocks for unprivileged users times the fragment size, so 1000 blocks of 4096 bytes
    // give 4096000.
    FreeBytes = uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
    return true;
}

bool TFolderVolumeBackend::IsMountPoint(const std::string &Path)
{
    // Paths are compared as exact strings without a trailing slash, unlike card roots.
    if (Path == m_folder)
        return true;
    for (const Card &c : m_cards)
        if (Path == m_folder + "/" + c.Name)
            return true;
    for (const std::string &m : MountPoints)
        if (Path == m)
            return true;
    return false;
}

bool TFolderVolumeBackend::Format(const std::string &Root, std::string &NewRoot)
{
    // The call is recorded before any check, so refused calls are listed too.
    FormatCalls.push_back(Root);
    // Only a listed card directly below our folder: never anything else.
    const Card *c = CardAt(Root);
    if (FormatFails || !c || RootOf(c->Name) != Root || Root.find("/../") != std::string::npos)
        return false;
    const fs::path folder = m_folder + "/" + c->Name;
    std::error_code ec;
    // Removes the contents of the card's directory but keeps the directory itself; the first error
    // ends the walk.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        fs::remove_all(it->path(), ec);
    if (!LeaveAfterFormat.empty())
        std::ofstream(folder / LeaveAfterFormat) << "x";
    NewRoot = Root;
    return true;
}
