#include "hostpath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <strings.h>

namespace hostpath {

namespace {
std::mutex s_mutex;
std::string s_programFolder;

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
    if (const char *env = std::getenv("CALYRA_PROGRAM_DIR"); env && *env)
        return stripTrailingSlash(env);
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (!s_programFolder.empty())
            return s_programFolder;
    }
    char buf[4096];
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

} // namespace hostpath
