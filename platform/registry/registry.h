// The registry of the current user, as a typed key/value store of our own.
//
// Stands in for the system registry the program keeps its preferences in.
// Each root key is one text file in the registry folder (below
// $XDG_CONFIG_HOME, else ~/.config), which is used only while no other
// account can change it (registry::CheckFolder), and is written through the
// safe writer (platform/files/safefile.h); key paths are kept as written
// ("Software\Zerlin Zavirevi\...") and compared without regard to case, as
// are value names. A value keeps its type: string, 32-bit number, or binary
// data (only kept, so that a value of an unexpected type is still one).
//
// Errors raise ERegistryException, as the class library's registry objects
// do; callers that must not fail catch it.
#pragma once

#include "../vcl/classes.h"

#include <cstdint>
#include <string>
#include <vector>

using HKEY = uint32_t;
enum : HKEY {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
};

// Access rights of a registry object: reading only, or reading and writing.
enum : uint32_t { KEY_READ = 0x20019u, KEY_ALL_ACCESS = 0xF003Fu };

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

namespace registry {
// The folder of the store files: the one given to SetFolder, else
// $XDG_CONFIG_HOME/calyra-registry, else ~/.config/calyra-registry, the home
// folder being $HOME or, without it, the account's own home folder of the
// password database. "" when none of them is an absolute path.
std::string Folder();
// Points the store elsewhere (tests); an empty text goes back to the default.
void SetFolder(const std::string &folder);

// Why the store cannot be kept in its folder.
enum class TFolderProblem {
    None,          // it can (the folders not made yet are made at the first write)
    NoHome,        // no folder is known (Folder() is "")
    OtherAccount,  // Folder, on the way to the store, belongs to another account
    OpenToOthers,  // other accounts may change Folder (write into it, or rename what it holds)
    Unusable,      // Folder cannot be reached or made (Error: the errno value)
};
struct TFolderState {
    TFolderProblem Problem = TFolderProblem::None;
    std::string Folder;  // the folder that has the problem
    int Error = 0;
};
// Whether the store can be kept in its folder. Every folder on the way is
// looked at as the system resolves it, links included: each must belong to
// this account or to the system (root; in a user namespace that maps no
// root, as a rootless container or a sandbox makes, the overflow user that
// the system's folders show as there), and none may be open to others
// (writable by the group, unless the group is this account's own private
// group, or by everyone, unless sticky and the system's), the store's own
// folder belonging to this account. Nothing is made. Where the store cannot
// be kept there, it reads as empty and every write fails: the program's
// preferences then stay in memory.
TFolderState CheckFolder();

// While one lives, what the registry objects write reaches the store files
// when the outermost one ends, each file written once, and not at each
// write: a pass that writes many values (the preferences' save) writes and
// flushes its store once. Meanwhile reads see what was written, and a write
// into a folder that may not be used raises as ever.
class TWriteBatch {
public:
    TWriteBatch();
    // Commits, unless done.
    ~TWriteBatch();
    TWriteBatch(const TWriteBatch &) = delete;
    TWriteBatch &operator=(const TWriteBatch &) = delete;
    // Ends the batch; the outermost one writes what was held back. False
    // when a store file could not be written (it then stays as it was).
    bool Commit();

private:
    bool m_ended = false;
    bool m_written = false;
};
} // namespace registry

// One open key of one root, like the class library's registry object.
class TRegistry : public TObject {
public:
    TRegistry();
    explicit TRegistry(uint32_t Access);
    ~TRegistry() override;
    AnsiString ClassName() const override { return "TRegistry"; }

    HKEY GetRootKey() const { return m_root; }
    // Changes the root; closes the open key.
    void SetRootKey(HKEY Root);

    // Opens Key (relative to the open key unless it begins with "\"),
    // creating it and its parents when CanCreate. False when it does not
    // exist and may not be created, or when creating needs write access.
    bool OpenKey(const AnsiString &Key, bool CanCreate);
    bool OpenKeyReadOnly(const AnsiString &Key);
    void CloseKey();
    // The open key's path from the root ("" when none is open).
    AnsiString GetCurrentPath() const { return m_path; }
    bool KeyExists(const AnsiString &Key) const;

    bool ValueExists(const AnsiString &Name) const;
    // rdUnknown when the value (or the open key) does not exist.
    TRegDataType GetDataType(const AnsiString &Name) const;
    // "" for an absent value; raises for a value that is not a string.
    AnsiString ReadString(const AnsiString &Name) const;
    // Raises for an absent value or one that is not a 32-bit number.
    int ReadInteger(const AnsiString &Name) const;
    // Each write reaches the store file at once (at the end of a
    // registry::TWriteBatch while one lives); raises when no key is open,
    // the object may only read, or the file cannot be written.
    void WriteString(const AnsiString &Name, const AnsiString &Value);
    void WriteInteger(const AnsiString &Name, int Value);
    void WriteBinaryData(const AnsiString &Name, const std::vector<uint8_t> &Data);
    bool DeleteValue(const AnsiString &Name);

private:
    std::string keyPath(const AnsiString &Key) const;
    void reload();

    struct Store;
    HKEY m_root = HKEY_CURRENT_USER;
    uint32_t m_access = KEY_ALL_ACCESS;
    AnsiString m_path;
    bool m_open = false;
    Store *m_store = nullptr;
};

// Sections and values below one key, like the class library's registry
// ini-file object: a section is a subkey of the key, a value a named value.
class TRegistryIniFile : public TObject {
public:
    // Opens (creating) FileName below HKEY_CURRENT_USER.
    explicit TRegistryIniFile(const AnsiString &FileName);
    ~TRegistryIniFile() override;
    AnsiString ClassName() const override { return "TRegistryIniFile"; }

    // The registry object underneath, for changing the root and reopening.
    TRegistry &RegIniFile() { return m_reg; }

    // Absent section or value: Default. A string value is parsed as a
    // decimal number (Default when it does not parse); any other type but a
    // 32-bit number raises.
    int ReadInteger(const AnsiString &Section, const AnsiString &Ident, int Default);
    // ReadInteger (Default as 0 or 1) is not 0.
    bool ReadBool(const AnsiString &Section, const AnsiString &Ident, bool Default);
    // Absent: Default; a value that is not a string raises.
    AnsiString ReadString(const AnsiString &Section, const AnsiString &Ident, const AnsiString &Default);

    // A 32-bit number, or decimal text when a string value of that name exists.
    void WriteInteger(const AnsiString &Section, const AnsiString &Ident, int Value);
    // The string "0" or "1".
    void WriteBool(const AnsiString &Section, const AnsiString &Ident, bool Value);
    void WriteString(const AnsiString &Section, const AnsiString &Ident, const AnsiString &Value);

private:
    // Opens Section below the ini file's key in a second object; false when
    // absent and not to be created.
    bool openSection(TRegistry &reg, const AnsiString &Section, bool create) const;

    TRegistry m_reg;
};
