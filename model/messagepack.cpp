#include "messagepack.h"

#include "../platform/files/hostpath.h"
#include "../platform/files/safefile.h"
#include "../platform/vcl/utf16units.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <unordered_set>

namespace {

using PackBytes = std::array<unsigned char, TCalyraProjectMessagePack::FileSize>;

std::mutex s_clockMutex;
TMessagePackClock s_clock;

TMessagePackClockTime systemLocalTime()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min};
}

TMessagePackClockTime localTime()
{
    std::lock_guard<std::mutex> lock(s_clockMutex);
    return s_clock ? s_clock() : systemLocalTime();
}

// ASCII letters in upper case, as pack files are looked up.
std::string foldCase(std::string Name)
{
    for (char &c : Name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return Name;
}

// The entries of the "Messages" folder, read once, by folded name: any entry
// that the lookup of a pack file would meet (a file, a folder, a dangling
// link) blocks a new pack of that name.
class TPackFolderEntries {
public:
    TPackFolderEntries()
    {
        if (DIR *d = ::opendir(hostpath::ProgramFile("Messages").c_str())) {
            while (dirent *e = ::readdir(d))
                m_names.insert(foldCase(e->d_name));
            ::closedir(d);
        }
    }
    bool Taken(const WideString &Name) const
    {
        return IsValidMessagePackName(Name) && m_names.count(foldCase(Name.ToUtf8() + ".lng"));
    }

private:
    std::unordered_set<std::string> m_names;
};

// Reads the first 512 bytes of a pack file; a shorter file leaves the rest
// zero. False for anything but a readable regular file. Stamp, when given,
// receives the stamp of the file read, taken before its bytes are.
bool readPackBytes(const std::string &path, PackBytes &bytes, hostpath::TFileStamp *stamp = nullptr)
{
    bytes.fill(0);
    if (path.empty())
        return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && stamp)
        *stamp = hostpath::FileStampOf(st);
    size_t got = 0;
    while (ok && got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            got += size_t(n);
        }
    }
    ::close(fd);
    return ok;
}

// The text of message field j: units up to the first 0 (at most 32), each
// CR LF pair shown as "||"; a lone CR or LF stays as it is. First halves of
// characters that end the text lost their second halves to the end of the
// field or to a 0 (a file written by hand, or by an earlier version that
// cut inside characters): they are no characters, and are not read.
WideString decodeField(const PackBytes &bytes, int j)
{
    std::u16string text;
    const size_t base = size_t(j) * TCalyraProjectMessagePack::MessageLength * 2;
    for (int k = 0; k < TCalyraProjectMessagePack::MessageLength; ++k) {
        char16_t unit = char16_t(bytes[base + size_t(k) * 2] | (bytes[base + size_t(k) * 2 + 1] << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    while (!text.empty() && IsHighSurrogate(text.back()))
        text.pop_back();
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n') {
            text[i] = u'|';
            text[i + 1] = u'|';
            ++i;
        }
    }
    return WideString(std::move(text));
}

// Message text as stored: cut to 32 units first, between characters (a
// character of two units that does not fit whole is left out), then each
// "||" as CR LF, so a pair of bars split by the cut leaves a single bar.
void encodeField(PackBytes &bytes, int j, const WideString &message)
{
    std::u16string text = Utf16Cut(message.str(), TCalyraProjectMessagePack::MessageLength);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'|' && text[i + 1] == u'|') {
            text[i] = u'\r';
            text[i + 1] = u'\n';
            ++i;
        }
    }
    const size_t base = size_t(j) * TCalyraProjectMessagePack::MessageLength * 2;
    for (size_t k = 0; k < text.size(); ++k) {
        bytes[base + k * 2] = static_cast<unsigned char>(text[k] & 0xFF);
        bytes[base + k * 2 + 1] = static_cast<unsigned char>(text[k] >> 8);
    }
}

WideString twoDigits(int v)
{
    WideString s = IntToStr(v);
    return s.Length() < 2 ? WideString(u"0") + s : s;
}

} // namespace

bool IsValidMessagePackName(const WideString &Name)
{
    if (Name.IsEmpty() || Name == u"." || Name == u"..")
        return false;
    for (char16_t c : Name.str())
        if (c == u'/' || c == u'\\' || c == u':' || c == 0)
            return false;
    return true;
}

std::string MessagePackFilePath(const WideString &Name)
{
    if (!IsValidMessagePackName(Name))
        return {};
    return hostpath::ProgramFile("Messages/" + Name.ToUtf8() + ".lng");
}

bool IsMessagePackFileReadOnly(const WideString &Name)
{
    const std::string path = MessagePackFilePath(Name);
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool IsSystemMessagePack(const WideString &Name)
{
    static const std::u16string kSystem = u"(SYSTEM)";
    return Name.UpperCase().str().ends_with(kSystem) || IsMessagePackFileReadOnly(Name);
}

bool HasMessagePackFileOfName(const WideString &Name)
{
    const std::string path = MessagePackFilePath(Name);
    if (!hostpath::IsRegularFile(path))
        return false;
    // The look-up found a file of this name in some letter case: its own
    // name must be the pack's as it is.
    const size_t slash = path.rfind('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1) == Name.ToUtf8().append(".lng");
}

void SetMessagePackClock(TMessagePackClock Clock)
{
    std::lock_guard<std::mutex> lock(s_clockMutex);
    s_clock = std::move(Clock);
}

TCalyraProjectMessagePack::TCalyraProjectMessagePack(TCalyraProjectFile *AOwner, const WideString &AName)
    : Owner(AOwner), Name(AName)
{
}

TCalyraProjectMessagePack::~TCalyraProjectMessagePack() = default;

void TCalyraProjectMessagePack::Clear()
{
    Name = WideString();
    Messages.clear();
}

bool TCalyraProjectMessagePack::LoadFromFile(const WideString &AName)
{
    hostpath::TFileStamp ignored;
    return LoadFromFile(AName, ignored);
}

bool TCalyraProjectMessagePack::LoadFromFile(const WideString &AName, hostpath::TFileStamp &Read)
{
    const std::string path = MessagePackFilePath(AName);
    if (!hostpath::IsRegularFile(path))
        return false;
    PackBytes bytes;
    hostpath::TFileStamp stamp;
    if (!readPackBytes(path, bytes, &stamp))
        return false;
    Read = stamp;
    std::vector<WideString> loaded;
    loaded.reserve(MessageCount);
    for (int j = 0; j < MessageCount; ++j)
        loaded.push_back(decodeField(bytes, j));
    Messages = std::move(loaded);
    return true;
}

bool TCalyraProjectMessagePack::SaveToFile(const WideString &AName)
{
    WideString ignored;
    return SaveToFile(AName, ignored);
}

bool TCalyraProjectMessagePack::SaveToFile(const WideString &AName, WideString &ErrorText)
{
    const std::string path = MessagePackFilePath(AName);
    if (path.empty()) {
        ErrorText = WideString::FromUtf8(std::strerror(EINVAL));
        return false;
    }
    PackBytes bytes;
    bytes.fill(0);
    for (int j = 0; j < MessageCount; ++j)
        encodeField(bytes, j, size_t(j) < Messages.size() ? Messages[size_t(j)] : WideString());
    // The writer refuses a file whose read-only attribute is set.
    TSafeFileWriter file(TSafeFileWriter::HostPath, path);
    if (file.Open() && file.WriteAll(bytes.data(), int64_t(bytes.size())) && file.Commit())
        return true;
    ErrorText = file.GetErrorText();
    return false;
}

bool TCalyraProjectMessagePack::IsSameAsFile(const WideString &AName) const
{
    const std::string path = MessagePackFilePath(AName);
    if (!hostpath::IsRegularFile(path))
        return false;
    PackBytes bytes;
    if (!readPackBytes(path, bytes))
        return false;
    // Messages the pack lacks are empty ones: a pack carried without its
    // messages (its file was missing when the project was saved) equals the
    // empty file written for it.
    for (int j = 0; j < MessageCount; ++j) {
        const WideString mine = size_t(j) < Messages.size() ? Messages[size_t(j)] : WideString();
        if (!(mine == decodeField(bytes, j)))
            return false;
    }
    return true;
}

std::vector<std::pair<int, WideString>> TCalyraProjectMessagePack::MessagesChangedByFile() const
{
    std::vector<std::pair<int, WideString>> changed;
    PackBytes bytes;
    bytes.fill(0);
    for (int j = 0; j < int(Messages.size()); ++j) {
        if (j >= MessageCount) {
            changed.emplace_back(j, WideString());
            continue;
        }
        encodeField(bytes, j, Messages[size_t(j)]);
        WideString stored = decodeField(bytes, j);
        if (!(stored == Messages[size_t(j)]))
            changed.emplace_back(j, std::move(stored));
    }
    return changed;
}

WideString TCalyraProjectMessagePack::GetFreeName() const
{
    if (!IsValidMessagePackName(Name))
        return WideString();
    const TPackFolderEntries entries;
    if (!entries.Taken(Name))
        return Name;

    std::u16string stem = Name.str();
    while (stem.size() > 1 && stem.back() >= u'0' && stem.back() <= u'9')
        stem.pop_back();

    const TMessagePackClockTime t = localTime();
    WideString year = IntToStr(t.Year);
    while (year.Length() < 4)
        year = WideString(u"0") + year;
    // A blank between the name and the stamp ("Deutsch Texte 202612140252"),
    // unless the name ends in one ("Tour 2" less its digits).
    if (stem.back() != u' ')
        stem += u' ';
    const WideString stamped =
        WideString(stem) + year + twoDigits(t.Month) + twoDigits(t.Day) + twoDigits(t.Hour) + twoDigits(t.Minute);
    if (!entries.Taken(stamped))
        return stamped;
    for (int64_t counter = 1;; ++counter) {
        const WideString candidate = stamped + IntToStr(counter);
        if (!entries.Taken(candidate))
            return candidate;
    }
}
