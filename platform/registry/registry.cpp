#include "registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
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

namespace {

std::mutex s_mutex;  // guards the folder and every read-modify-write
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

    void load(const std::string &file)
    {
        keys.clear();
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return;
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

    void save(const std::string &folder, const std::string &file) const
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
        // Parents first: the folder may not exist yet on a first start.
        std::string made;
        for (size_t i = 0; i <= folder.size(); ++i) {
            if (i == folder.size() || (folder[i] == '/' && i > 0)) {
                made = folder.substr(0, i);
                ::mkdir(made.c_str(), 0700);
            }
        }
        // Written beside and renamed over, so that a failed write never
        // leaves half a store behind; nor does it leave what it wrote of the
        // new one (a full disk takes the file but not its bytes).
        const std::string tmp = file + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            const std::string data = out.str();
            f.write(data.data(), std::streamsize(data.size()));
            f.flush();
            f.close();
            if (!f) {
                ::unlink(tmp.c_str());
                throw ERegistryException("Failed to write the registry store '" + file + "'");
            }
        }
        if (std::rename(tmp.c_str(), file.c_str()) != 0) {
            ::unlink(tmp.c_str());
            throw ERegistryException("Failed to write the registry store '" + file + "'");
        }
    }
};

namespace registry {

std::string Folder()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_folder.empty())
        return s_folder;
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return std::string(x) + "/calyra-registry";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/calyra-registry";
}

void SetFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_folder = folder;
}

} // namespace registry

namespace {
std::string storeFile(HKEY root) { return registry::Folder() + "/" + rootName(root) + ".reg"; }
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
    const std::string file = storeFile(m_root);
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
        const std::string folder = registry::Folder();
        const std::string file = storeFile(m_root);
        std::lock_guard<std::mutex> lock(s_mutex);
        m_store->load(file);
        m_store->create(path);
        try {
            m_store->save(folder, file);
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
    const std::string file = storeFile(m_root);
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
    const std::string folder = registry::Folder();
    const std::string file = folder + "/" + rootName(root) + ".reg";
    std::lock_guard<std::mutex> lock(s_mutex);
    change(file, folder);
}
} // namespace

void TRegistry::WriteString(const AnsiString &Name, const AnsiString &Value_)
{
    writeValue(m_root, m_open, m_access, [&](const std::string &file, const std::string &folder) {
        m_store->load(file);
        Value *v = &Store::valueOrNew(m_store->create(m_path.str()), Name.str());
        v->type = rdString;
        v->text = Value_.str();
        v->bytes.clear();
        m_store->save(folder, file);
    });
}

void TRegistry::WriteInteger(const AnsiString &Name, int Number)
{
    writeValue(m_root, m_open, m_access, [&](const std::string &file, const std::string &folder) {
        m_store->load(file);
        Value *v = &Store::valueOrNew(m_store->create(m_path.str()), Name.str());
        v->type = rdInteger;
        v->number = uint32_t(Number);
        v->text.clear();
        v->bytes.clear();
        m_store->save(folder, file);
    });
}

void TRegistry::WriteBinaryData(const AnsiString &Name, const std::vector<uint8_t> &Data)
{
    writeValue(m_root, m_open, m_access, [&](const std::string &file, const std::string &folder) {
        m_store->load(file);
        Value *v = &Store::valueOrNew(m_store->create(m_path.str()), Name.str());
        v->type = rdBinary;
        v->bytes = Data;
        v->text.clear();
        m_store->save(folder, file);
    });
}

bool TRegistry::DeleteValue(const AnsiString &Name)
{
    if (!m_open || m_access != KEY_ALL_ACCESS)
        return false;
    const std::string folder = registry::Folder();
    const std::string file = storeFile(m_root);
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
        m_store->save(folder, file);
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
