#include "zerlinonlineupdate.h"

#include "platform/files/hostpath.h"
#include "platform/http/nmhttp.h"
#include "platform/process/launcher.h"
#include "platform/win/environment.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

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

// Busy for the length of a call.
struct BusyScope {
    explicit BusyScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyScope() { m_flag = false; }
    bool &m_flag;
};

} // namespace

TZerlinOnlineUpdate::TZerlinOnlineUpdate(TComponent *AOwner)
    : TComponent(AOwner), m_urlTemplate(kDefaultURLTemplate), m_localPath("%TEMP%\\")
{
}

TZerlinOnlineUpdate::~TZerlinOnlineUpdate()
{
    if (!m_privateFolder.empty())
        ::rmdir(m_privateFolder.c_str());  // only when empty: a download stays for its installer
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

bool TZerlinOnlineUpdate::GetURLPath(const AnsiString &FileName, AnsiString &Result) const
{
    std::ifstream in(FileName.str(), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return false;
    const std::string all = text.str();
    const size_t lf = all.rfind('\n');
    Result = AnsiString(lf == std::string::npos ? all : all.substr(lf + 1));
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

AnsiString TZerlinOnlineUpdate::GetFullLocalFileName()
{
    const std::string base = hostpath::ToHost(AnsiString(ExpandEnvironmentStrings(m_localPath.str())));
    if (m_privateFolder.empty() || base != m_privateBase) {
        if (!m_privateFolder.empty())
            ::rmdir(m_privateFolder.c_str());
        m_privateFolder.clear();
        m_privateBase = base;
        std::string tmpl = hostpath::Join(base.empty() ? std::string(".") : base, "ZerlinOnlineUpdate-XXXXXX");
        if (!::mkdtemp(tmpl.data()))
            return AnsiString();
        m_privateFolder = tmpl;
    }
    return AnsiString(m_privateFolder + "/" + safeFileName(GetFileNameFromURL(m_updateURL).str()));
}

void TZerlinOnlineUpdate::OnNMHTTPPacketReceived(TObject *Sender)
{
    auto *http = dynamic_cast<TNMHTTP *>(Sender);
    if (http && OnNotifyDownloadProgression)
        OnNotifyDownloadProgression(this, int(http->BytesRecvd), int(http->BytesTotal));
}

bool TZerlinOnlineUpdate::CheckForUpdate(TObject *)
{
    ClearResults();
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
    BusyScope busy(m_busy);
    return RunCheck();
}

bool TZerlinOnlineUpdate::RunCheck()
{
    AnsiString address;
    if (!GetURLPath(AnsiString(hostpath::ProgramFile("URL.txt")), address))
        return false;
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
        http->Get(AnsiString(url));
        m_versionText = http->Body;
        if (GetKeyValue("ApplicationName", "").str() != m_applicationName.str())
            return false;
        const AnsiString latestVersion = GetKeyValue("LatestVersion", "");
        const AnsiString latestURL = GetKeyValue("LatestURL", "");
        if (latestVersion.IsEmpty() || latestURL.IsEmpty())
            return false;
        http->Head(latestURL);
        m_headerText = http->Header;
        const AnsiString length = GetHeaderTag("Content-Length", "");
        if (!length.IsEmpty())
            m_updateFileSize = parseSize(trimBlanks(length.str()));
        m_latestVersion = latestVersion;
        m_updateURL = latestURL;
        m_latestSHA256 = AnsiString(upperCase(trimBlanks(GetKeyValue("LatestSHA256", "").str())));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool TZerlinOnlineUpdate::DownloadUpdate(TObject *)
{
    if (m_updateURL.IsEmpty() || m_busy)
        return false;
    BusyScope busy(m_busy);
    const std::string path = GetFullLocalFileName().str();
    if (path.empty() || path.back() == '/')
        return false;
    try {
        std::unique_ptr<TNMHTTP> http(new TNMHTTP(GetOwner()));
        http->InputFileMode = true;
        http->Body = AnsiString(path);
        http->OnPacketRecvd = [this](TObject *Sender) { OnNMHTTPPacketReceived(Sender); };
        http->Get(m_updateURL);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

bool TZerlinOnlineUpdate::DownloadIsGenuine(const std::string &Path) const
{
    if (m_latestSHA256.Length() != 64 || m_updateFileSize == 0)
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
    if (m_busy || m_updateURL.IsEmpty())
        return false;
    const std::string path = GetFullLocalFileName().str();
    if (path.empty() || !hostpath::IsRegularFile(path))
        return false;
    if (!DownloadIsGenuine(path))
        return false;
    ::chmod(path.c_str(), 0700);
    return StartProgram(path, {});
}
