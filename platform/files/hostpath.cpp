/*
 * Turns model paths and paths the system gave into host paths, reads local paths out of a
 * uri-list, looks names up without regard to case, finds the program folder and takes file stamps.
 * ToHost only rewrites "\" as "/", while Local passes the text through unchanged. FindNoCase tries
 * the exact name before it scans the folder, and ResolveNoCase repeats it for each part of a
 * relative path. The program folder set by SetProgramFolder is the only shared state and is
 * guarded by a mutex; the environment variable comes before it and /proc/self/exe after it.
 */
#include "hostpath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <strings.h>

namespace hostpath {

namespace {
// Guards s_programFolder, which SetProgramFolder writes and ProgramFolder reads, possibly from
// different threads.
std::mutex s_mutex;
std::string s_programFolder;

// One character is always kept, so the root stays "/": "/opt/app//" becomes "/opt/app" and "///"
// becomes "/".
std::string stripTrailingSlash(std::string p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}
} // namespace

std::string ToHost(const WideString &path)
{
    std::string s = path.ToUtf8();
    for (auto &c : s)
        if (c == '\\')
            c = '/';
    return s;
}

std::string ToHost(const AnsiString &path)
{
    std::string s = path.str();
    for (auto &c : s)
        if (c == '\\')
            c = '/';
    return s;
}

WideString FromHost(const std::string &path) { return WideString::FromUtf8(path); }

std::string Local(const WideString &path) { return path.ToUtf8(); }

std::string Local(const AnsiString &path) { return path.str(); }

// Only "/" splits, so a "\" stays part of a name: "a/b/c.txt" gives "a/b/" and "c.txt" gives an
// empty folder.
WideString LocalFolder(const WideString &path)
{
    const std::u16string &s = path.str();
    const size_t slash = s.rfind(u'/');
    return slash == std::u16string::npos ? WideString() : WideString(s.substr(0, slash + 1));
}

// "a/b/c.txt" gives "c.txt"; a path ending in "/" gives an empty name, and a bare name comes back
// whole.
WideString LocalName(const WideString &path)
{
    const std::u16string &s = path.str();
    const size_t slash = s.rfind(u'/');
    return slash == std::u16string::npos ? path : WideString(s.substr(slash + 1));
}

WideString Shown(const WideString &path)
{
    std::u16string s = path.str();
    for (char16_t &c : s)
        if (c == u'\\')
            c = u'/';
    return WideString(std::move(s));
}

namespace {
// Gives -1 for a non-hex character, so a "%" followed by anything but two hex digits is copied
// literally by localPathOf.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local path of one URI; false when it names no file of this machine.
bool localPathOf(std::string_view uri, std::string &path)
{
    // The scheme is matched without regard to case, so "FILE:/tmp/a" is accepted too.
    if (uri.size() < 5 || ::strncasecmp(uri.data(), "file:", 5) != 0)
        return false;
    uri.remove_prefix(5);
    if (uri.substr(0, 2) == "//") {
        uri.remove_prefix(2);
        const size_t slash = uri.find('/');
        const std::string_view host = uri.substr(0, slash);
        if (!host.empty() && !(host.size() == 9 && ::strncasecmp(host.data(), "localhost", 9) == 0))
            return false;
        if (slash == std::string_view::npos)
            return false;
        uri.remove_prefix(slash);
    }
    // Query and fragment are no part of the name (a name's own "?" and "#"
    // come percent-encoded).
    uri = uri.substr(0, uri.find_first_of("?#"));
    if (uri.empty() || uri[0] != '/')
        return false;
    path.clear();
    // Each valid escape becomes one byte, with no UTF-8 check: "/a%20b" gives "/a b", and "/a%4"
    // at the end keeps "%4" as written.
    for (size_t i = 0; i < uri.size(); ++i) {
        int hi, lo;
        if (uri[i] == '%' && i + 2 < uri.size() && (hi = hexValue(uri[i + 1])) >= 0 &&
            (lo = hexValue(uri[i + 2])) >= 0) {
            path += char(hi * 16 + lo);
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return true;
}
} // namespace

std::vector<std::string> FromUriList(std::string_view list)
{
    std::vector<std::string> paths;
    // Lines end at "\n" and lose trailing CR, spaces and tabs, so CRLF lists parse the same. Empty
    // lines, "#" lines and non-local URIs add nothing.
    while (!list.empty()) {
        size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        std::string path;
        if (!line.empty() && line[0] != '#' && localPathOf(line, path))
            paths.push_back(std::move(path));
    }
    return paths;
}

// Leading "/" of the name are dropped and one "/" is added only when the folder lacks it: "a" with
// "/b" gives "a/b". An empty side returns the other side unchanged.
std::string Join(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    if (name.empty())
        return folder;
    std::string f = folder;
    size_t b = 0;
    while (b < name.size() && name[b] == '/')
        ++b;
    if (f.back() != '/')
        f += '/';
    return f + name.substr(b);
}

std::string FindNoCase(const std::string &folder, const std::string &name)
{
    const std::string exact = Join(folder, name);
    struct stat st;
    // An exact hit (a link followed) needs no directory scan. Otherwise the first entry that
    // readdir returns matching without case wins, and an unreadable folder or no match gives the
    // exact join.
    if (::stat(exact.c_str(), &st) == 0)
        return exact;
    DIR *d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return exact;
    std::string found;
    while (dirent *e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = Join(folder, e->d_name);
            break;
        }
    }
    ::closedir(d);
    return found.empty() ? exact : found;
}

std::string ResolveNoCase(const std::string &folder, const std::string &relative)
{
    std::string cur = folder;
    size_t i = 0;
    // Using "<=" lets the last part, the one after the final "/", be resolved too. Empty parts
    // from "//" and "." are skipped. A part that is missing is joined as written, so every part
    // after it is kept as written as well.
    while (i <= relative.size()) {
        size_t j = relative.find('/', i);
        if (j == std::string::npos)
            j = relative.size();
        std::string part = relative.substr(i, j - i);
        if (!part.empty() && part != ".")
            cur = FindNoCase(cur, part);
        i = j + 1;
    }
    return cur;
}

void SetProgramFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_programFolder = stripTrailingSlash(folder);
}

std::string ProgramFolder()
{
    // The variable wins even over SetProgramFolder; set but empty counts as unset.
    if (const char *env = std::getenv("CALYRA_PROGRAM_DIR"); env && *env)
        return stripTrailingSlash(env);
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (!s_programFolder.empty())
            return s_programFolder;
    }
    char buf[4096];
    // readlink adds no terminator, so only n bytes are used. "/prog" gives "/", and a failed read
    // gives ".".
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return ".";
    std::string exe(buf, size_t(n));
    auto slash = exe.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string ProgramFile(const std::string &relative) { return ResolveNoCase(ProgramFolder(), relative); }

bool IsRegularFile(const std::string &path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string &path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string &path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

int OpenRegularFile(const std::string &path, struct stat &status, int *error)
{
    int err = 0;
    // O_NONBLOCK changes nothing for a regular file, so the descriptor keeps it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // errno is taken before close, so close cannot overwrite the reported error.
    if (fd < 0)
        err = errno;
    else if (::fstat(fd, &status) != 0)
        err = errno;
    else if (!S_ISREG(status.st_mode))
        err = EACCES;
    else
        return fd;
    // The descriptor is closed on every failure path, so the caller closes only a descriptor that
    // was returned.
    if (fd >= 0)
        ::close(fd);
    if (error)
        *error = err;
    return -1;
}

TFileStamp FileStampOf(const struct stat &status)
{
    TFileStamp stamp;
    stamp.Device = uint64_t(status.st_dev);
    stamp.Inode = uint64_t(status.st_ino);
    stamp.Size = int64_t(status.st_size);
    // Nanoseconds make two writes in the same second still give different stamps.
    stamp.ModifiedSeconds = int64_t(status.st_mtim.tv_sec);
    stamp.ModifiedNanoseconds = int64_t(status.st_mtim.tv_nsec);
    return stamp;
}

bool FileStampAt(const std::string &path, TFileStamp &stamp)
{
    struct stat status;
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return false;
    stamp = FileStampOf(status);
    return true;
}

bool ChangedSince(const std::string &path, const TFileStamp &stamp)
{
    TFileStamp now;
    // A missing file gives false here, not "changed".
    return FileStampAt(path, now) && !(now == stamp);
}

} // namespace hostpath
