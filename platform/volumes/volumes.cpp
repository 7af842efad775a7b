/*
 * Routes every volumes call to one shared backend kept under a mutex; the system backend is
 * created on first use, and SetBackend can replace it. Empty paths are refused before the backend
 * sees them, and card roots are given a trailing slash. Formatting reaches the backend only for
 * roots the backend itself lists. Listener windows sit in a list, and whether it is empty decides
 * whether the backend watches; NotifyChange posts to a copy of that list. ParseMountInfo turns
 * mount table text into the entries the system backend filters.
 */
#include "volumes.h"

#include "systemvolumes.h"

#include <algorithm>
#include <mutex>
#include <sstream>

namespace volumes {
namespace {

std::mutex s_mutex;
std::shared_ptr<TVolumeBackend> s_backend;
std::vector<HWND> s_listeners;

// The returned copy of the shared pointer keeps a backend alive through the caller's use, even if
// SetBackend replaces it meanwhile.
std::shared_ptr<TVolumeBackend> Backend()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_backend)
        s_backend = std::make_shared<TSystemVolumeBackend>();
    return s_backend;
}

std::string WithSlash(const std::string &Path)
{
    // An empty path stays empty rather than becoming "/".
    if (Path.empty() || Path.back() == '/')
        return Path;
    return Path + "/";
}

// \040 and friends: octal escapes of blanks, tabs, new lines and backslashes.
std::string Unescape(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Exactly three octal digits are taken, the first from 0 to 3, so the value stays below
        // 256; "\040" gives 4*8 = 32, a blank.
        if (s[i] == '\\' && s.size() - i >= 4 && s[i + 1] >= '0' &&
            s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

void SetBackend(std::shared_ptr<TVolumeBackend> NewBackend)
{
    std::shared_ptr<TVolumeBackend> old;
    bool watching;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        old = s_backend;
        s_backend = std::move(NewBackend);
        watching = !s_listeners.empty();
    }
    // The Watch calls run outside the lock because Backend() takes it again; the switch of
    // watching happens only while windows listen.
    if (watching) {
        if (old)
            old->Watch(false);
        Backend()->Watch(true);
    }
}

std::vector<std::string> RemovableRoots()
{
    return Backend()->RemovableRoots();
}

bool IsRemovableRoot(const std::string &Root)
{
    if (Root.empty())
        return false;
    const std::string root = WithSlash(Root);
    const std::vector<std::string> roots = RemovableRoots();
    return std::find(roots.begin(), roots.end(), root) != roots.end();
}

bool ReadVolume(const std::string &Root, TVolumeInformation &Info)
{
    if (Root.empty())
        return false;
    return Backend()->ReadVolume(WithSlash(Root), Info);
}

bool FreeSpace(const std::string &Path, uint64_t &FreeBytes)
{
    if (Path.empty())
        return false;
    return Backend()->FreeSpace(Path, FreeBytes);
}

bool IsPartitionRoot(const std::string &Path)
{
    if (Path.empty())
        return false;
    // A path made only of slashes, such as "/" or "//", is the file system root and counts without
    // asking the backend.
    if (std::all_of(Path.begin(), Path.end(), [](char c) { return c == '/'; }))
        return true;
    std::string p = Path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return Backend()->IsMountPoint(p);
}

bool FormatCard(const std::string &Root, std::string &NewRoot)
{
    // The check uses the backend's own list, so a fixed disk or an unlisted path never reaches
    // Format.
    if (!IsRemovableRoot(Root))
        return false;
    std::string mounted;
    if (!Backend()->Format(WithSlash(Root), mounted))
        return false;
    // NewRoot is changed only on success.
    NewRoot = WithSlash(mounted);
    return true;
}

void AddChangeListener(HWND Window)
{
    if (!Window)
        return;
    bool first;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        // A window that is already listening is ignored, and watching starts only for the first
        // window added.
        if (std::find(s_listeners.begin(), s_listeners.end(), Window) != s_listeners.end())
            return;
        first = s_listeners.empty();
        s_listeners.push_back(Window);
    }
    if (first)
        Backend()->Watch(true);
}

void RemoveChangeListener(HWND Window)
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = std::find(s_listeners.begin(), s_listeners.end(), Window);
        if (it == s_listeners.end())
            return;
        s_listeners.erase(it);
        last = s_listeners.empty();
    }
    if (last)
        Backend()->Watch(false);
}

void NotifyChange()
{
    std::vector<HWND> listeners;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        listeners = s_listeners;
    }
    // Posting uses the copy outside the lock, and IsWindow skips handles whose windows are gone.
    for (HWND w : listeners)
        if (IsWindow(w))
            PostMessage(w, WM_DEVICECHANGE, 0, 0);
}

std::vector<TMountEntry> ParseMountInfo(const std::string &Text)
{
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw"
    std::vector<TMountEntry> entries;
    std::istringstream lines(Text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string word;
        while (fields >> word)
            f.push_back(word);
        auto dash = std::find(f.begin(), f.end(), "-");
        // A line needs at least six fields before a lone dash and two after it, for type and
        // source; for the example above the dash is field 7.
        if (f.size() < 6 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3)
            continue;
        TMountEntry e;
        unsigned maj = 0, min = 0;
        char colon = 0;
        std::istringstream dev(f[2]);
        // The third field must be major:minor, so "98:0" gives Major 98 and Minor 0; anything else
        // skips the line.
        if (!(dev >> maj >> colon >> min) || colon != ':')
            continue;
        e.Major = maj;
        e.Minor = min;
        e.MountPoint = Unescape(f[4]);
        e.FileSystem = Unescape(*(dash + 1));
        e.Source = Unescape(*(dash + 2));
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace volumes
