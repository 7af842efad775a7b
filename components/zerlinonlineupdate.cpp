#include "zerlinonlineupdate.h"

#include "platform/files/hostpath.h"
#include "platform/http/nmhttp.h"
#include "platform/process/launcher.h"
#include "platform/win/environment.h"

#include <QCryptographicHash>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char *const kDefaultURLTemplate =
    "https://update.calyra-manager.example/OnlineUpdate/CalyraManager5000/CalyraManager5000VersionInfo.txt";

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upperCase(const std::string &s)
{
    std::string u = s;
    for (char &c : u)
        c = upper(c);
    return u;
}

// The rest of the first line of Text that begins with Key + Separator,
// letter case of the key ignored. Lines end with CR LF, LF or CR.
bool findKeyedLine(const std::string &Text, const std::string &Key, const std::string &Separator, std::string &Value)
{
    if (Key.empty())
        return false;
    const std::string wanted = upperCase(Key + Separator);
    size_t start = 0;
    while (start <= Text.size()) {
        size_t end = Text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = Text.size();
        const std::string line = Text.substr(start, end - start);
        if (line.size() >= wanted.size() && upperCase(line.substr(0, wanted.size())) == wanted) {
            Value = line.substr(wanted.size());
            return true;
        }
        if (end >= Text.size())
            break;
        start = end + ((Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n') ? 2 : 1);
    }
    return false;
}

// Letters, digits, ".", "-", "_" and blanks; anything else becomes "_", and
// so does a leading ".", "-" or blank (no hidden file, no option, no "..").
std::string safeFileName(const std::string &name)
{
    std::string safe;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_' || c == ' ';
        safe += ok ? c : '_';
    }
    if (!safe.empty() && (safe[0] == '.' || safe[0] == '-' || safe[0] == ' '))
        safe[0] = '_';
    if (safe.size() > 200)
        safe.erase(0, safe.size() - 200);  // keep the end, where the extension is
    return safe;
}

// A text as the program reads it, whether it came from a file or a server:
// a UTF-8 byte-order mark that an editor put before it is passed over.
std::string textOf(std::string Bytes)
{
    if (Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        Bytes.erase(0, 3);
    return Bytes;
}

std::string trimBlanks(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// A decimal number of at most 32 bits, else 0.
uint32_t parseSize(const std::string &text)
{
    if (text.empty() || text.size() > 10)
        return 0;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + uint64_t(c - '0');
    }
    return v > 0xFFFFFFFFull ? 0 : uint32_t(v);
}

// Four decimal numbers joined by dots, as "5.0.1.0".
bool isFourNumberVersion(const std::string &text)
{
    int parts = 0;
    size_t digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > 9)
                return false;
        } else if (c == '.' && digits > 0) {
            ++parts;
            digits = 0;
        } else {
            return false;
        }
    }
    return digits > 0 && parts == 3;
}

bool isSha256Text(const std::string &text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Whole text of a regular file (never waiting on a pipe or device).
bool readWholeFile(const std::string &path, std::string &text)
{
    struct stat st;
    const int fd = hostpath::OpenRegularFile(path, st);
    if (fd < 0)
        return false;
    text.clear();
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, size_t(n));
    ::close(fd);
    return n == 0;
}

const char *const kFolderPrefix = "ZerlinOnlineUpdate-";
const char *const kLockName = ".lock";

// Takes the lock of a download folder (made when missing): held while its
// component lives, so a lock that can be taken marks a folder left behind.
// -1 when the folder is gone or another process holds it.
int takeFolderLock(int FolderFd)
{
    const int fd = ::openat(FolderFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the files directly inside a folder (the download folders hold
// nothing else).
void removeFolderFiles(int FolderFd)
{
    DIR *inside = ::fdopendir(::dup(FolderFd));
    if (!inside)
        return;
    std::vector<std::string> files;
    while (dirent *e = ::readdir(inside))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            files.push_back(e->d_name);
    ::closedir(inside);
    for (const std::string &file : files)
        ::unlinkat(FolderFd, file.c_str(), 0);
}

// Removes the download folders below Base that no living component holds:
// those of runs that were killed, and those whose installer was started.
// Only our own folders, by their name, kind and owner.
void removeEarlierDownloads(const std::string &Base)
{
    const int baseFd = ::open(Base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return;
    std::vector<std::string> names;
    if (DIR *list = ::fdopendir(::dup(baseFd))) {
        while (dirent *e = ::readdir(list))
            if (std::strncmp(e->d_name, kFolderPrefix, std::strlen(kFolderPrefix)) == 0)
                names.push_back(e->d_name);
        ::closedir(list);
    }
    for (const std::string &name : names) {
        struct stat st;
        if (::fstatat(baseFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const int folderFd = ::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        const int lock = takeFolderLock(folderFd);
        if (lock >= 0) {
            removeFolderFiles(folderFd);
            ::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR);
            ::close(lock);
        }
        ::close(folderFd);
    }
    ::close(baseFd);
}

// The status of an answer that refused the request; 0 for other failures.
int errorStatus(const ENMHTTPError &Error) { return Error.Kind() == hfStatus ? Error.Status() : 0; }

// What a failed request of the check means.
TUpdateError checkFailure(THTTPFailure Kind)
{
    switch (Kind) {
    case hfTimeout: return ueTimeout;
    case hfStatus: return ueServerError;
    case hfCancelled: return ueCancelled;
    case hfNotHttp: return ueNotHttp;
    case hfSecurity: return ueNotTrusted;
    case hfHandshake: return ueHandshakeFailed;
    case hfCut: return ueAnswerCut;
    case hfTooLong:
    case hfNoLength:
    case hfLengthMismatch:
    case hfAddress: return ueNotUnderstood;
    default: return ueCannotConnect;
    }
}

// What a failed request of the download means.
TUpdateError downloadFailure(THTTPFailure Kind)
{
    switch (Kind) {
    case hfTimeout: return ueTimeout;
    case hfCancelled: return ueCancelled;
    case hfTooLong:
    case hfNoLength:
    case hfLengthMismatch: return ueDownloadMismatch;
    case hfWrite: return ueCannotSaveDownload;
    case hfConnect: return ueCannotConnect;
    default: return ueDownloadFailed;
    }
}

} // namespace

TZerlinOnlineUpdate::TZerlinOnlineUpdate(TComponent *AOwner)
    : TComponent(AOwner), m_urlTemplate(kDefaultURLTemplate), m_localPath("%TEMP%\\")
{
}

TZerlinOnlineUpdate::~TZerlinOnlineUpdate() { ReleaseFolder(); }

// A check or download: busy and not cancelled.
struct TZerlinOnlineUpdate::CallScope {
    explicit CallScope(TZerlinOnlineUpdate &U) : u(U)
    {
        u.m_busy = true;
        u.m_cancelled = false;
        u.m_lastError = ueNone;
        u.m_lastStatus = 0;
        u.m_lastSystemError = 0;
    }
    ~CallScope() { u.m_busy = false; }
    TZerlinOnlineUpdate &u;
};

// The request that Cancel stops, for as long as it lives.
struct TZerlinOnlineUpdate::RequestScope {
    RequestScope(TZerlinOnlineUpdate &U, TNMHTTP *Http) : u(U) { u.m_http = Http; }
    ~RequestScope() { u.m_http = nullptr; }
    TZerlinOnlineUpdate &u;
};

bool TZerlinOnlineUpdate::Fail(TUpdateError Error, int Status)
{
    m_lastError = Error;
    m_lastStatus = Status;
    return false;
}

void TZerlinOnlineUpdate::Cancel()
{
    if (!m_busy)
        return;
    m_cancelled = true;
    if (m_http)
        m_http->Abort();
}

void TZerlinOnlineUpdate::ClearResults()
{
    m_versionText = AnsiString();
    m_headerText = AnsiString();
    m_latestVersion = AnsiString();
    m_updateURL = AnsiString();
    m_latestSHA256 = AnsiString();
    m_updateFileSize = 0;
}

void TZerlinOnlineUpdate::SetApplicationName(const AnsiString &Value)
{
    if (Value.str() == m_applicationName.str())
        return;
    m_applicationName = Value;
    m_versionText = AnsiString();
    m_latestVersion = AnsiString();
    m_updateURL = AnsiString();
    m_latestSHA256 = AnsiString();
    m_updateFileSize = 0;
}

AnsiString TZerlinOnlineUpdate::GetKeyValue(const AnsiString &Key, const AnsiString &Default) const
{
    std::string value;
    return findKeyedLine(m_versionText.str(), Key.str(), "=", value) ? AnsiString(value) : Default;
}

AnsiString TZerlinOnlineUpdate::GetHeaderTag(const AnsiString &Key, const AnsiString &Default) const
{
    std::string value;
    return findKeyedLine(m_headerText.str(), Key.str(), ": ", value) ? AnsiString(value) : Default;
}

AnsiString TZerlinOnlineUpdate::GetAddressFileName() { return AnsiString(hostpath::ProgramFile("URL.txt")); }

bool TZerlinOnlineUpdate::GetURLPath(const AnsiString &FileName, AnsiString &Result) const
{
    std::string bytes;
    if (!readWholeFile(FileName.str(), bytes))
        return false;
    const std::string all = textOf(std::move(bytes));
    // An editor ends the last line with a line break, and may leave blank
    // lines after it: the address is the last line that holds text.
    std::string last;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = trimBlanks(all.substr(start, end - start));
        if (!line.empty())
            last = line;
        start = end + 1;
    }
    Result = AnsiString(last);
    return true;
}

AnsiString TZerlinOnlineUpdate::GetFileNameFromURL(const AnsiString &URL) const
{
    const std::string &url = URL.str();
    std::string s;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url.compare(i, 3, "%20") == 0) {
            s += ' ';
            i += 2;
        } else {
            s += url[i] == '/' ? '\\' : url[i];
        }
    }
    const size_t cut = s.find_last_of("\\:");
    return AnsiString(cut == std::string::npos ? s : s.substr(cut + 1));
}

std::string TZerlinOnlineUpdate::DownloadBase() const
{
    return hostpath::ToHost(AnsiString(ExpandEnvironmentStrings(m_localPath.str())));
}

namespace {

// Whether the download folder Folder, whose lock this component holds
// (Lock), still stands at its name: something that cleans the temporary
// folder may have removed it, or put another folder there since.
bool folderStands(const std::string &Folder, int Lock)
{
    struct stat held, found;
    return ::fstat(Lock, &held) == 0 &&
           ::fstatat(AT_FDCWD, hostpath::Join(Folder, kLockName).c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == found.st_dev && held.st_ino == found.st_ino && held.st_nlink > 0;
}

} // namespace

bool TZerlinOnlineUpdate::KeepsFolder()
{
    if (m_privateFolder.empty())
        return false;
    if (folderStands(m_privateFolder, m_folderLock))
        return true;
    // Gone, with the files in it: what stands at its name now is not ours
    // to empty, nor to take a file from.
    ::close(m_folderLock);
    m_folderLock = -1;
    m_privateFolder.clear();
    m_download.clear();
    m_started = false;
    return false;
}

AnsiString TZerlinOnlineUpdate::GetFullLocalFileName()
{
    const std::string base = DownloadBase();
    KeepsFolder();
    if (m_privateFolder.empty() || base != m_privateBase) {
        ReleaseFolder();
        m_privateBase = base;
        // A clean-up of another run may take a folder the moment it is made;
        // it is then left to it.
        for (int attempt = 0; attempt < 8 && m_privateFolder.empty(); ++attempt) {
            std::string folder = hostpath::Join(base.empty() ? std::string(".") : base,
                                                std::string(kFolderPrefix) + "XXXXXX");
            if (!::mkdtemp(folder.data())) {
                m_lastSystemError = errno;
                return AnsiString();
            }
            const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folderFd < 0) {
                m_lastSystemError = errno;
                continue;
            }
            m_folderLock = takeFolderLock(folderFd);
            if (m_folderLock < 0)
                m_lastSystemError = errno;
            ::close(folderFd);
            if (m_folderLock >= 0)
                m_privateFolder = folder;
        }
        if (m_privateFolder.empty())
            return AnsiString();
    }
    return AnsiString(m_privateFolder + "/" + safeFileName(GetFileNameFromURL(m_updateURL).str()));
}

void TZerlinOnlineUpdate::RemoveDownload()
{
    if (!m_download.empty() && !m_started && KeepsFolder())
        ::unlink(m_download.c_str());
    m_download.clear();
    m_started = false;
}

void TZerlinOnlineUpdate::ReleaseFolder()
{
    if (m_privateFolder.empty())
        return;
    // A started installer keeps its file; the next check removes it.
    if (!m_started && folderStands(m_privateFolder, m_folderLock)) {
        const int folderFd = ::open(m_privateFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd >= 0) {
            removeFolderFiles(folderFd);
            ::close(folderFd);
        }
        ::rmdir(m_privateFolder.c_str());
    }
    if (m_folderLock >= 0)
        ::close(m_folderLock);
    m_folderLock = -1;
    m_privateFolder.clear();
    m_download.clear();
    m_started = false;
}

void TZerlinOnlineUpdate::OnNMHTTPPacketReceived(TObject *Sender)
{
    auto *http = dynamic_cast<TNMHTTP *>(Sender);
    if (http && OnNotifyDownloadProgression)
        OnNotifyDownloadProgression(this, int(http->BytesRecvd), int(http->BytesTotal));
}

bool TZerlinOnlineUpdate::CheckForUpdate(TObject *)
{
    if (m_applicationName.IsEmpty())
        throw Exception("Application name is empty");
    const std::string upperName = upperCase(m_applicationName.str());
    if (upperName == "{APP}")
        throw Exception("Application name must not be {APP}");
    // The placeholder inside the name would stand for the name again.
    if (upperName.find("{APP}") != std::string::npos)
        throw Exception("Application name must not contain {APP}");
    if (m_busy)
        return false;
    ClearResults();
    CallScope call(*this);
    // A download of an earlier check is not the update this one finds.
    RemoveDownload();
    removeEarlierDownloads(DownloadBase());
    return RunCheck();
}

bool TZerlinOnlineUpdate::RunCheck()
{
    AnsiString address;
    if (!GetURLPath(GetAddressFileName(), address) || address.IsEmpty())
        return Fail(ueNoAddress);
    std::string url;
    for (size_t i = 0; i < address.str().size(); ++i) {
        if (upperCase(address.str().substr(i, 5)) == "{APP}") {
            url += m_applicationName.str();
            i += 4;
        } else {
            url += address.str()[i];
        }
    }

    try {
        std::unique_ptr<TNMHTTP> http(new TNMHTTP(GetOwner()));
        RequestScope request(*this, http.get());
        http->TimeoutMs = RequestTimeoutMs;
        http->DeadlineMs = RequestTimeoutMs;
        http->MaxBodyBytes = kMaxVersionTextBytes;
        try {
            http->Get(AnsiString(url));
        } catch (const ENMHTTPError &e) {
            return Fail(e.Kind() == hfAddress ? ueNoAddress : checkFailure(e.Kind()), errorStatus(e));
        }
        if (m_cancelled)
            return Fail(ueCancelled);
        m_versionText = AnsiString(textOf(http->Body.str()));
        std::string name;
        if (!findKeyedLine(m_versionText.str(), "ApplicationName", "=", name))
            return Fail(ueNotUnderstood);
        if (name != m_applicationName.str())
            return Fail(ueWrongApplication);
        const AnsiString latestVersion(trimBlanks(GetKeyValue("LatestVersion", "").str()));
        const AnsiString latestURL = GetKeyValue("LatestURL", "");
        if (!isFourNumberVersion(latestVersion.str()) || latestURL.IsEmpty())
            return Fail(ueNotUnderstood);
        try {
            http->Head(latestURL);
        } catch (const ENMHTTPError &e) {
            return Fail(checkFailure(e.Kind()), errorStatus(e));
        }
        if (m_cancelled)
            return Fail(ueCancelled);
        m_headerText = http->Header;
        const AnsiString length = GetHeaderTag("Content-Length", "");
        if (!length.IsEmpty())
            m_updateFileSize = parseSize(trimBlanks(length.str()));
        m_latestVersion = latestVersion;
        m_updateURL = latestURL;
        m_latestSHA256 = AnsiString(upperCase(trimBlanks(GetKeyValue("LatestSHA256", "").str())));
        return true;
    } catch (const std::exception &) {
        return Fail(ueCannotConnect);
    }
}

bool TZerlinOnlineUpdate::DownloadUpdate(TObject *)
{
    if (m_busy)
        return false;
    CallScope call(*this);
    RemoveDownload();
    if (m_updateURL.IsEmpty())
        return Fail(ueDownloadFailed);
    if (!CanVerifyDownload())
        return Fail(ueCannotVerify);
    // A file system that lets no program start would take the download and
    // refuse the start, at every try: that is told before any byte comes.
    const std::string base = DownloadBase();
    struct statvfs volume {};
    if (::statvfs(base.empty() ? "." : base.c_str(), &volume) == 0 && (volume.f_flag & ST_NOEXEC))
        return Fail(ueNoExecFolder);
    // The folder that should take the download cannot (it does not exist,
    // cannot be written, is full): the system's reason is kept.
    const std::string path = GetFullLocalFileName().str();
    if (path.empty())
        return Fail(ueCannotSaveDownload);
    if (path.back() == '/')
        return Fail(ueDownloadFailed);
    try {
        std::unique_ptr<TNMHTTP> http(new TNMHTTP(GetOwner()));
        RequestScope request(*this, http.get());
        http->InputFileMode = true;
        http->Body = AnsiString(path);
        // Nothing but the announced update: an answer of another or no
        // length, or a longer one, stops before it fills the disk.
        http->LengthRequired = true;
        http->ExpectedLength = int64_t(m_updateFileSize);
        http->MaxBodyBytes = int64_t(m_updateFileSize);
        http->OnPacketRecvd = [this](TObject *Sender) { OnNMHTTPPacketReceived(Sender); };
        http->Get(m_updateURL);
    } catch (const ENMHTTPError &e) {
        if (e.Kind() == hfWrite)
            m_lastSystemError = e.SystemError();
        return Fail(downloadFailure(e.Kind()), errorStatus(e));
    } catch (const std::exception &) {
        return Fail(ueDownloadFailed);
    }
    // The folder removed while the download ran took the file with it; what
    // stands at its name now is neither read nor removed.
    if (!KeepsFolder()) {
        if (m_cancelled)
            return Fail(ueCancelled);
        m_lastSystemError = ENOENT;
        return Fail(ueCannotSaveDownload);
    }
    if (m_cancelled || !DownloadIsGenuine(path)) {
        ::unlink(path.c_str());
        return Fail(m_cancelled ? ueCancelled : ueDownloadMismatch);
    }
    m_download = path;
    return true;
}

bool TZerlinOnlineUpdate::CanVerifyDownload() const
{
    return m_updateFileSize != 0 && isSha256Text(m_latestSHA256.str());
}

bool TZerlinOnlineUpdate::DownloadIsGenuine(const std::string &Path) const
{
    if (!CanVerifyDownload())
        return false;
    QFile file(QString::fromStdString(Path));
    if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(m_updateFileSize))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.size() != qint64(m_updateFileSize))
        return false;
    return upperCase(hash.result().toHex().toStdString()) == m_latestSHA256.str();
}

bool TZerlinOnlineUpdate::UpdateNow(TObject *)
{
    if (m_busy)
        return false;
    m_lastStatus = 0;
    m_lastSystemError = 0;
    if (m_updateURL.IsEmpty())
        return Fail(ueCannotStart);
    const std::string path = GetFullLocalFileName().str();
    if (path.empty() || !hostpath::IsRegularFile(path) || !DownloadIsGenuine(path))
        return Fail(ueCannotStart);
    ::chmod(path.c_str(), 0700);
    if (!StartProgram(path, {}, &m_lastSystemError))
        return Fail(ueCannotStart);
    m_download = path;
    m_started = true;
    m_lastError = ueNone;
    return true;
}
