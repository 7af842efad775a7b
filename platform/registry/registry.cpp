#include "registry.h"

#include "../files/safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <sstream>

// The store file of a root, one key per section, in the spirit of an
// exported registry file (UTF-8, one value a line):
//
//   [Software\Zerlin Zavirevi\Calyra Manager 5.0\Main Application\Options]
//   "ShowSplashScreen"="1"
//   "NormalSizeLeft"=dword:00000064
//   "Blob"=hex:01,ff
//
// In strings "\" and """ are escaped with "\", line breaks as "\n" and "\r".
// Lines that do not parse are skipped, so a damaged file loses only them.
//
// The folder is reached one folder at a time from the root, each looked at
// before it is used, and the files in it only through the folder itself:
// so a folder that another account made first (as it can below /tmp), or
// may change, never takes the preferences, and no link that someone put in
// it is followed to a file of this account.

namespace {

std::mutex s_mutex;        // guards every read-modify-write, and the two below
int s_batches = 0;         // registry::TWriteBatch objects alive
std::vector<std::pair<std::string, std::string>> s_pending;  // store files they hold back, by name
std::mutex s_folderMutex;  // guards the folder set for tests
std::string s_folder;

struct Value {
    std::string name;
    TRegDataType type = rdString;
    std::string text;
    uint32_t number = 0;
    std::vector<uint8_t> bytes;
};

struct Key {
    std::string path;
    std::vector<Value> values;
};

bool sameText(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string rootName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    default: return "HKEY_CURRENT_USER";
    }
}

// Key paths without leading, trailing or doubled "\".
std::string normalise(const std::string &path)
{
    std::string out;
    for (char c : path) {
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

std::string escape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Reads a quoted, escaped string starting at s[i] == '"'; i ends after the
// closing quote. False when there is no closing quote.
bool unquote(const std::string &s, size_t &i, std::string &out)
{
    if (i >= s.size() || s[i] != '"')
        return false;
    ++i;
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"')
            return true;
        if (c == '\\' && i < s.size()) {
            char e = s[i++];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            out += c;
        }
    }
    return false;
}

bool parseValue(const std::string &line, Value &v)
{
    size_t i = 0;
    if (line[0] == '@') {
        i = 1;
    } else if (!unquote(line, i, v.name)) {
        return false;
    }
    if (i >= line.size() || line[i] != '=')
        return false;
    ++i;
    const std::string rest = line.substr(i);
    if (!rest.empty() && rest[0] == '"') {
        size_t j = 0;
        v.type = rdString;
        return unquote(rest, j, v.text) && j == rest.size();
    }
    if (rest.rfind("dword:", 0) == 0) {
        const std::string hex = rest.substr(6);
        if (hex.empty() || hex.size() > 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        v.type = rdInteger;
        v.number = uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
        return true;
    }
    if (rest.rfind("hex:", 0) == 0) {
        v.type = rdBinary;
        std::string hex = rest.substr(4);
        size_t k = 0;
        while (k < hex.size()) {
            size_t comma = hex.find(',', k);
            std::string byte = hex.substr(k, comma == std::string::npos ? std::string::npos : comma - k);
            if (byte.empty() || byte.size() > 2 || byte.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return false;
            v.bytes.push_back(uint8_t(std::strtoul(byte.c_str(), nullptr, 16)));
            if (comma == std::string::npos)
                break;
            k = comma + 1;
        }
        return true;
    }
    return false;
}


// The account this process runs as, from the password database.
struct Account {
    bool Found = false;
    std::string Name, Home;
    gid_t Group = 0;
};

Account account()
{
    Account a;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        a.Found = true;
        a.Name = found->pw_name ? found->pw_name : "";
        a.Home = found->pw_dir ? found->pw_dir : "";
        a.Group = found->pw_gid;
    }
    return a;
}

// The home folder: $HOME, else the account's own; "" when neither is an
// absolute path.
std::string homeFolder()
{
    if (const char *h = std::getenv("HOME"); h && *h == '/')
        return h;
    const Account a = account();
    return a.Home.size() > 0 && a.Home[0] == '/' ? a.Home : std::string();
}

// A group of which this account is the only member: its own private group
// (named as the account, the account's primary group, no other member).
bool ownPrivateGroup(gid_t Group)
{
    const Account me = account();
    if (!me.Found || me.Group != Group)
        return false;
    std::vector<char> buffer(65536);
    struct group entry {};
    struct group *found = nullptr;
    if (::getgrgid_r(Group, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->gr_name ||
        me.Name != found->gr_name)
        return false;
    for (char **member = found->gr_mem; member && *member; ++member)
        if (me.Name != *member)
            return false;
    return true;
}

using registry::TFolderProblem;
using registry::TFolderState;

std::string joined(const std::string &Folder, const std::string &Name)
{
    if (Name == "..") {
        const size_t slash = Folder.find_last_of('/');
        return slash == 0 || slash == std::string::npos ? std::string("/") : Folder.substr(0, slash);
    }
    return Folder == "/" ? "/" + Name : Folder + "/" + Name;
}

// The number of the first line of a /proc file; Default when there is none.
unsigned long procNumber(const char *Path, unsigned long Default)
{
    unsigned long n = Default;
    if (FILE *f = std::fopen(Path, "re")) {
        if (std::fscanf(f, "%lu", &n) != 1)
            n = Default;
        std::fclose(f);
    }
    return n;
}

// The owner as which the system's folders show, besides root: in a user
// namespace that maps no root (a rootless container, a sandbox, "unshare
// --user --map-current-user"), every user outside that the namespace does
// not map, root among them, shows as the overflow user; where that user is
// mapped (no user namespace, or one that maps it) it is a user of its own
// and nothing shows as it: then none.
std::optional<uid_t> unmappedOwner()
{
    static const std::optional<uid_t> owner = []() -> std::optional<uid_t> {
        const unsigned long overflow = procNumber("/proc/sys/kernel/overflowuid", 65534);
        FILE *f = std::fopen("/proc/self/uid_map", "re");
        if (!f)
            return std::nullopt;
        unsigned long inside = 0, outside = 0, count = 0;
        bool mapped = false;
        while (std::fscanf(f, "%lu %lu %lu", &inside, &outside, &count) == 3)
            mapped = mapped || (overflow >= inside && overflow - inside < count);
        std::fclose(f);
        if (mapped)
            return std::nullopt;
        return uid_t(overflow);
    }();
    return owner;
}

// Whether Owner, of a folder or link on the way to the store, is the
// system: root, or the owner the system's folders show in a user namespace.
bool systemOwner(uid_t Owner)
{
    return Owner == 0 || Owner == unmappedOwner();
}

// Whether a folder on the way to the store (Store: the store's own) may
// hold it.
TFolderProblem judge(const struct stat &Folder, bool Store)
{
    const uid_t me = ::geteuid();
    if (Folder.st_uid != me && (Store || !systemOwner(Folder.st_uid)))
        return TFolderProblem::OtherAccount;
    // In a sticky folder others may add names but not take or change ours.
    if (!Store && (Folder.st_mode & S_ISVTX))
        return TFolderProblem::None;
    if ((Folder.st_mode & S_IWOTH) || ((Folder.st_mode & S_IWGRP) && !ownPrivateGroup(Folder.st_gid)))
        return TFolderProblem::OpenToOthers;
    return TFolderProblem::None;
}

std::deque<std::string> components(const std::string &Path)
{
    std::deque<std::string> out;
    std::string cur;
    for (char c : Path + "/") {
        if (c != '/') {
            cur += c;
            continue;
        }
        if (!cur.empty() && cur != ".")
            out.push_back(cur);
        cur.clear();
    }
    return out;
}

// Opens the folder Path (O_PATH), walking from the root one folder at a time
// and following links as the system does; every folder reached is judged,
// and a link is followed only when this account or the system made it.
// With Create, missing folders are made (mode 0700). -1 when it cannot be
// used, State saying why; a folder not there yet (without Create) gives -1
// with no problem and Error ENOENT.
int openFolder(const std::string &Path, bool Create, TFolderState &State)
{
    State = TFolderState();
    auto fail = [&State](TFolderProblem Problem, const std::string &Folder, int Error) {
        State.Problem = Problem;
        State.Folder = Folder;
        State.Error = Error;
        return -1;
    };
    if (Path.empty() || Path[0] != '/')
        return fail(TFolderProblem::NoHome, Path, 0);
    std::deque<std::string> todo = components(Path);
    int fd = -1;
    std::string shown;
    auto fromRoot = [&]() {
        if (fd >= 0)
            ::close(fd);
        shown = "/";
        fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        return fd;
    };
    // Judges the folder fd stands for; false (fd closed) when it may not be used.
    auto usable = [&]() {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            fail(TFolderProblem::Unusable, shown, errno);
        } else if (const TFolderProblem p = judge(st, todo.empty()); p != TFolderProblem::None) {
            fail(p, shown, 0);
        } else {
            return true;
        }
        ::close(fd);
        fd = -1;
        return false;
    };
    if (fromRoot() < 0)
        return fail(TFolderProblem::Unusable, "/", errno);
    if (!usable())
        return -1;
    int links = 0;
    while (!todo.empty()) {
        const std::string name = todo.front();
        todo.pop_front();
        int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && Create) {
            if (::mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST) {
                const int error = errno;
                ::close(fd);
                return fail(TFolderProblem::Unusable, joined(shown, name), error);
            }
            next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int error = errno;
            struct stat link {};
            if ((error == ELOOP || error == ENOTDIR) &&
                ::fstatat(fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
                const std::string at = joined(shown, name);
                if (link.st_uid != ::geteuid() && !systemOwner(link.st_uid)) {
                    ::close(fd);
                    return fail(TFolderProblem::OtherAccount, at, 0);
                }
                char target[PATH_MAX];
                const ssize_t n = ::readlinkat(fd, name.c_str(), target, sizeof target);
                if (++links > 40 || n <= 0 || size_t(n) >= sizeof target) {
                    ::close(fd);
                    return fail(TFolderProblem::Unusable, at, n < 0 ? errno : ELOOP);
                }
                const std::string to(target, size_t(n));
                const std::deque<std::string> parts = components(to);
                todo.insert(todo.begin(), parts.begin(), parts.end());
                if (to[0] == '/') {
                    if (fromRoot() < 0)
                        return fail(TFolderProblem::Unusable, "/", errno);
                    if (!usable())
                        return -1;
                }
                continue;
            }
            ::close(fd);
            if (error == ENOENT && !Create)
                return fail(TFolderProblem::None, joined(shown, name), ENOENT);
            return fail(TFolderProblem::Unusable, joined(shown, name), error);
        }
        ::close(fd);
        fd = next;
        shown = joined(shown, name);
        if (!usable())
            return -1;
    }
    return fd;
}

// What a folder problem means for a write, as the exception says it.
std::string problemText(const TFolderState &State)
{
    switch (State.Problem) {
    case TFolderProblem::NoHome: return "No folder is known for the registry store";
    case TFolderProblem::OtherAccount: return "The folder '" + State.Folder + "' belongs to another account";
    case TFolderProblem::OpenToOthers: return "Other accounts may change the folder '" + State.Folder + "'";
    default: return "The folder '" + State.Folder + "' cannot be used: " + std::strerror(State.Error);
    }
}

// The store file Name held back by a write batch; null when none is.
std::string *pendingStore(const std::string &Name)
{
    for (auto &[name, data] : s_pending)
        if (name == Name)
            return &data;
    return nullptr;
}

// The bytes of the store file Name (called with s_mutex held), as a write
// batch holds them back; "" when there is none, or its folder may not be
// used.
std::string readStore(const std::string &Name)
{
    if (const std::string *pending = pendingStore(Name))
        return *pending;
    TFolderState state;
    const int folder = openFolder(registry::Folder(), false, state);
    if (folder < 0)
        return std::string();
    // A link in a folder of this account is this account's own: read
    // through, as a store kept elsewhere by the person.
    const int fd = ::openat(folder, Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ::close(folder);
    if (fd < 0)
        return std::string();
    std::string data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                data.clear();
                break;
            }
            data.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    return data;
}

// The temporary files that earlier versions made beside the store file
// Name ("Name.tmp", "Name.PID.tmp") and a killed run of theirs left, or
// whose name this process had: removed (the names themselves, never what
// they link to). Those of a version that still runs are left to it.
void removeEarlierTemporaries(int Folder, const std::string &Name)
{
    const int fd = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> stale;
    while (const struct dirent *e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (entry == Name + ".tmp") {
            stale.push_back(entry);
            continue;
        }
        if (entry.size() <= Name.size() + 5 || entry.compare(0, Name.size() + 1, Name + ".") != 0 ||
            entry.compare(entry.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string pid = entry.substr(Name.size() + 1, entry.size() - Name.size() - 5);
        if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t owner = pid_t(std::stol(pid));
        if (owner == ::getpid() || (::kill(owner, 0) != 0 && errno == ESRCH))
            stale.push_back(entry);
    }
    for (const std::string &entry : stale)
        ::unlinkat(::dirfd(dir), entry.c_str(), 0);
    ::closedir(dir);
}

// Writes Data as the store file Name (called with s_mutex held) through the
// safe writer, into the folder the walk opened: a temporary file made anew
// beside it (never one that is there, nor through a link), flushed to disk
// and renamed over it once whole; what a killed run left there is removed.
// While a write batch lives, Data is held back for the batch's end instead,
// its folder looked at all the same. Raises when its folder may not be used
// or the write fails; the old store then stays as it was, with nothing
// beside it.
void writeStore(const std::string &Name, const std::string &Data)
{
    TFolderState state;
    const int folder = openFolder(registry::Folder(), true, state);
    if (folder < 0)
        throw ERegistryException("Failed to write the registry store: " + problemText(state));
    if (s_batches > 0) {
        ::close(folder);
        if (std::string *pending = pendingStore(Name))
            *pending = Data;
        else
            s_pending.emplace_back(Name, Data);
        return;
    }
    int error = 0;
    {
        TSafeFileWriter writer(TSafeFileWriter::HeldFolder, folder, Name, 0600);
        if (!writer.Open() || !writer.WriteAll(Data.data(), int64_t(Data.size())) || !writer.Commit())
            error = writer.GetError();
    }
    if (error != 0) {
        ::close(folder);
        throw ERegistryException("Failed to write the registry store '" + Name + "': " + std::strerror(error));
    }
    // Once a run for each store: what earlier versions left.
    static std::vector<std::string> cleaned;
    const std::string store = registry::Folder() + "/" + Name;
    if (std::find(cleaned.begin(), cleaned.end(), store) == cleaned.end()) {
        cleaned.push_back(store);
        removeEarlierTemporaries(folder, Name);
    }
    ::close(folder);
}

} // namespace

struct TRegistry::Store {
    std::vector<Key> keys;

    Key *find(const std::string &path)
    {
        for (auto &k : keys)
            if (sameText(k.path, path))
                return &k;
        return nullptr;
    }
    // A key exists when it was stored itself or some key below it was.
    bool exists(const std::string &path) const
    {
        if (path.empty())
            return true;
        for (const auto &k : keys) {
            if (sameText(k.path, path))
                return true;
            if (k.path.size() > path.size() && k.path[path.size()] == '\\' && sameText(k.path.substr(0, path.size()), path))
                return true;
        }
        return false;
    }
    Key &create(const std::string &path)
    {
        if (Key *k = find(path))
            return *k;
        keys.push_back({path, {}});
        return keys.back();
    }
    static Value *value(Key *k, const std::string &name)
    {
        if (!k)
            return nullptr;
        for (auto &v : k->values)
            if (sameText(v.name, name))
                return &v;
        return nullptr;
    }
    // The named value of the key, added empty when the key has none.
    static Value &valueOrNew(Key &k, const std::string &name)
    {
        if (Value *v = value(&k, name))
            return *v;
        k.values.push_back({});
        k.values.back().name = name;
        return k.values.back();
    }

    void load(const std::string &Name)
    {
        keys.clear();
        std::istringstream in(readStore(Name));
        std::string line;
        Key *cur = nullptr;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == ';')
                continue;
            if (line[0] == '[') {
                cur = nullptr;
                if (line.back() != ']')
                    continue;
                std::string path = normalise(line.substr(1, line.size() - 2));
                cur = &create(path);
                continue;
            }
            Value v;
            if (!cur || !parseValue(line, v))
                continue;
            if (Value *old = value(cur, v.name))
                *old = v;
            else
                cur->values.push_back(v);
        }
    }

    void save(const std::string &Name) const
    {
        std::ostringstream out;
        out << "; Calyra Manager registry store\n";
        for (const auto &k : keys) {
            out << "\n[" << k.path << "]\n";
            for (const auto &v : k.values) {
                if (v.name.empty())
                    out << '@';
                else
                    out << '"' << escape(v.name) << '"';
                out << '=';
                if (v.type == rdInteger) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "dword:%08x", v.number);
                    out << buf;
                } else if (v.type == rdBinary) {
                    out << "hex:";
                    for (size_t i = 0; i < v.bytes.size(); ++i) {
                        char buf[4];
                        std::snprintf(buf, sizeof buf, "%02x", v.bytes[i]);
                        out << (i ? "," : "") << buf;
                    }
                } else {
                    out << '"' << escape(v.text) << '"';
                }
                out << '\n';
            }
        }
        writeStore(Name, out.str());
    }
};

namespace registry {

std::string Folder()
{
    {
        std::lock_guard<std::mutex> lock(s_folderMutex);
        if (!s_folder.empty())
            return s_folder;
    }
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return std::string(x) + "/calyra-registry";
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config/calyra-registry";
}

void SetFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> lock(s_folderMutex);
    s_folder = folder;
}

TWriteBatch::TWriteBatch()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    ++s_batches;
}

TWriteBatch::~TWriteBatch() { Commit(); }

bool TWriteBatch::Commit()
{
    if (m_ended)
        return m_written;
    m_ended = true;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (--s_batches > 0)
        return m_written = true;
    std::vector<std::pair<std::string, std::string>> pending;
    pending.swap(s_pending);
    m_written = true;
    for (const auto &[name, data] : pending) {
        try {
            writeStore(name, data);
        } catch (const ERegistryException &) {
            m_written = false;
        }
    }
    return m_written;
}

TFolderState CheckFolder()
{
    TFolderState state;
    const int fd = openFolder(Folder(), false, state);
    if (fd >= 0)
        ::close(fd);
    // Not there yet: made at the first write.
    if (state.Problem == TFolderProblem::None)
        state = TFolderState();
    return state;
}

} // namespace registry

namespace {
std::string storeName(HKEY root) { return rootName(root) + ".reg"; }
} // namespace

TRegistry::TRegistry() : m_store(new Store) {}

TRegistry::TRegistry(uint32_t Access) : m_access(Access), m_store(new Store) {}

TRegistry::~TRegistry()
{
    CloseKey();
    delete m_store;
}

void TRegistry::SetRootKey(HKEY Root)
{
    CloseKey();
    m_root = Root;
}

void TRegistry::CloseKey()
{
    m_open = false;
    m_path = AnsiString();
}

void TRegistry::reload()
{
    const std::string file = storeName(m_root);
    std::lock_guard<std::mutex> lock(s_mutex);
    m_store->load(file);
}

std::string TRegistry::keyPath(const AnsiString &Key) const
{
    const std::string &k = Key.str();
    if (!k.empty() && k[0] == '\\')
        return normalise(k);
    if (!m_open || m_path.IsEmpty())
        return normalise(k);
    return normalise(m_path.str() + "\\" + k);
}

bool TRegistry::OpenKey(const AnsiString &Key, bool CanCreate)
{
    const std::string path = keyPath(Key);
    reload();
    if (!m_store->exists(path)) {
        if (!CanCreate || m_access != KEY_ALL_ACCESS)
            return false;
        const std::string file = storeName(m_root);
        std::lock_guard<std::mutex> lock(s_mutex);
        m_store->load(file);
        m_store->create(path);
        try {
            m_store->save(file);
        } catch (const ERegistryException &) {
            return false;
        }
    }
    m_path = AnsiString(path);
    m_open = true;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString &Key)
{
    const uint32_t access = m_access;
    m_access = KEY_READ;
    const bool ok = OpenKey(Key, false);
    m_access = access;
    return ok;
}

bool TRegistry::KeyExists(const AnsiString &Key) const
{
    const std::string path = keyPath(Key);
    Store probe;
    const std::string file = storeName(m_root);
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        probe.load(file);
    }
    return probe.exists(path);
}

bool TRegistry::ValueExists(const AnsiString &Name) const
{
    return m_open && Store::value(m_store->find(m_path.str()), Name.str()) != nullptr;
}

TRegDataType TRegistry::GetDataType(const AnsiString &Name) const
{
    if (!m_open)
        return rdUnknown;
    const Value *v = Store::value(m_store->find(m_path.str()), Name.str());
    return v ? v->type : rdUnknown;
}

AnsiString TRegistry::ReadString(const AnsiString &Name) const
{
    if (!m_open)
        return AnsiString();
    const Value *v = Store::value(m_store->find(m_path.str()), Name.str());
    if (!v)
        return AnsiString();
    if (v->type != rdString && v->type != rdExpandString)
        throw ERegistryException("Invalid data type for '" + Name.str() + "'");
    return AnsiString(v->text);
}

int TRegistry::ReadInteger(const AnsiString &Name) const
{
    const Value *v = m_open ? Store::value(m_store->find(m_path.str()), Name.str()) : nullptr;
    if (!v || v->type != rdInteger)
        throw ERegistryException("Invalid data type for '" + Name.str() + "'");
    return int32_t(v->number);
}

namespace {
// Applies one change to the store file (read, change, write back) and to the
// object's own copy.
template <typename Change>
void writeValue(HKEY root, bool open, uint32_t access, Change change)
{
    if (!open)
        throw ERegistryException("No registry key is open");
    if (access != KEY_ALL_ACCESS)
        throw ERegistryException("The registry key is open for reading only");
    const std::string file = storeName(root);
    std::lock_guard<std::mutex> lock(s_mutex);
    change(file);
}
} // namespace

void TRegistry::WriteString(const AnsiString &Name, const AnsiString &Value_)
{
    writeValue(m_root, m_open, m_access, [&](const std::string &file) {
        m_store->load(file);
        Value *v = &Store::valueOrNew(m_store->create(m_path.str()), Name.str());
        v->type = rdString;
        v->text = Value_.str();
        v->bytes.clear();
        m_store->save(file);
    });
}

void TRegistry::WriteInteger(const AnsiString &Name, int Number)
{
    writeValue(m_root, m_open, m_access, [&](const std::string &file) {
        m_store->load(file);
        Value *v = &Store::valueOrNew(m_store->create(m_path.str()), Name.str());
        v->type = rdInteger;
        v->number = uint32_t(Number);
        v->text.clear();
        v->bytes.clear();
        m_store->save(file);
    });
}

void TRegistry::WriteBinaryData(const AnsiString &Name, const std::vector<uint8_t> &Data)
{
    writeValue(m_root, m_open, m_access, [&](const std::string &file) {
        m_store->load(file);
        Value *v = &Store::valueOrNew(m_store->create(m_path.str()), Name.str());
        v->type = rdBinary;
        v->bytes = Data;
        v->text.clear();
        m_store->save(file);
    });
}

bool TRegistry::DeleteValue(const AnsiString &Name)
{
    if (!m_open || m_access != KEY_ALL_ACCESS)
        return false;
    const std::string file = storeName(m_root);
    std::lock_guard<std::mutex> lock(s_mutex);
    m_store->load(file);
    Key *k = m_store->find(m_path.str());
    if (!k)
        return false;
    auto it = std::find_if(k->values.begin(), k->values.end(), [&](const Value &v) { return sameText(v.name, Name.str()); });
    if (it == k->values.end())
        return false;
    k->values.erase(it);
    try {
        m_store->save(file);
    } catch (const ERegistryException &) {
        return false;
    }
    return true;
}

// --- TRegistryIniFile ------------------------------------------------------

TRegistryIniFile::TRegistryIniFile(const AnsiString &FileName)
{
    m_reg.SetRootKey(HKEY_CURRENT_USER);
    m_reg.OpenKey(FileName, true);
}

TRegistryIniFile::~TRegistryIniFile() = default;

bool TRegistryIniFile::openSection(TRegistry &reg, const AnsiString &Section, bool create) const
{
    reg.SetRootKey(m_reg.GetRootKey());
    return reg.OpenKey("\\" + m_reg.GetCurrentPath().str() + "\\" + Section.str(), create);
}

int TRegistryIniFile::ReadInteger(const AnsiString &Section, const AnsiString &Ident, int Default)
{
    TRegistry reg(KEY_READ);
    if (!openSection(reg, Section, false) || !reg.ValueExists(Ident))
        return Default;
    if (reg.GetDataType(Ident) == rdString)
        return StrToIntDef(reg.ReadString(Ident).ToWide(), Default);
    return reg.ReadInteger(Ident);
}

bool TRegistryIniFile::ReadBool(const AnsiString &Section, const AnsiString &Ident, bool Default)
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

AnsiString TRegistryIniFile::ReadString(const AnsiString &Section, const AnsiString &Ident, const AnsiString &Default)
{
    TRegistry reg(KEY_READ);
    if (!openSection(reg, Section, false) || !reg.ValueExists(Ident))
        return Default;
    return reg.ReadString(Ident);
}

void TRegistryIniFile::WriteInteger(const AnsiString &Section, const AnsiString &Ident, int Value)
{
    TRegistry reg;
    if (!openSection(reg, Section, true))
        throw ERegistryException("Failed to create key " + Section.str());
    if (reg.GetDataType(Ident) == rdString)
        reg.WriteString(Ident, AnsiString(IntToStr(Value).ToUtf8()));
    else
        reg.WriteInteger(Ident, Value);
}

void TRegistryIniFile::WriteBool(const AnsiString &Section, const AnsiString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TRegistryIniFile::WriteString(const AnsiString &Section, const AnsiString &Ident, const AnsiString &Value)
{
    TRegistry reg;
    if (!openSection(reg, Section, true))
        throw ERegistryException("Failed to create key " + Section.str());
    reg.WriteString(Ident, Value);
}
