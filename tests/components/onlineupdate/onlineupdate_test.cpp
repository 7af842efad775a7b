#include "components/zerlinonlineupdate.h"
#include "platform/process/launcher.h"
#include "testserver.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmpfschild.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string sha256(const std::string &data)
{
    return QCryptographicHash::hash(QByteArray(data.data(), qsizetype(data.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char((i * 131 + i / 7) & 0xFF);
    return s;
}

// The regular files below Folder (its own download folders included),
// each as its path below Folder.
std::vector<std::string> filesBelow(const std::string &Folder)
{
    std::vector<std::string> files;
    for (const auto &e : fs::recursive_directory_iterator(Folder))
        if (e.is_regular_file())
            files.push_back(fs::relative(e.path(), Folder).string());
    return files;
}

// The same, without the lock files of the living components' folders.
std::vector<std::string> downloadsBelow(const std::string &Folder)
{
    std::vector<std::string> files;
    for (const std::string &f : filesBelow(Folder))
        if (fs::path(f).filename() != ".lock")
            files.push_back(f);
    return files;
}

bool pumpUntil(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class OnlineUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("CALYRA_PROGRAM_DIR", program.path().c_str(), 1);
        setenv("TEMP", temp.path().c_str(), 1);
        update.SetApplicationName("CalyraManager5000");
        SetStartProgramBackend([this](const std::string &p, const std::vector<std::string> &args) {
            started.push_back(p);
            startArgs = args;
            return true;
        });
    }
    void TearDown() override
    {
        SetStartProgramBackend({});
        unsetenv("CALYRA_PROGRAM_DIR");
        unsetenv("TEMP");
    }
    void writeUrlFile(const std::string &text) { program.write("URL.txt", text); }
    // Serves a version text at /{APP}/info.txt and the update at /files/Update.bin.
    void serveUpdate(const std::string &payload, bool withHash = true)
    {
        this->payload = payload;
        server.routes["/files/Update.bin"].body = payload;
        std::string text = "ApplicationName=CalyraManager5000\r\nLatestVersion=5.0.1.0\r\nLatestURL=" +
                           server.url("/files/Update.bin") + "\r\n";
        if (withHash)
            text += "LatestSHA256=" + sha256(payload) + "\r\n";
        server.routes["/CalyraManager5000/info.txt"].body = text;
        writeUrlFile("# the address is on the last line\n" + server.url("/{APP}/info.txt"));
    }

    TempDir program, temp;
    TestServer server;
    TZerlinOnlineUpdate update{nullptr};
    std::string payload;
    std::vector<std::string> started;
    std::vector<std::string> startArgs;
};

TEST_F(OnlineUpdateTest, CheckReadsTheVersionTextAndTheUpdateSize)
{
    serveUpdate(pattern(12345));
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    EXPECT_EQ(update.GetLatestVersion().str(), "5.0.1.0");
    EXPECT_EQ(update.GetUpdateURL().str(), server.url("/files/Update.bin"));
    EXPECT_EQ(update.GetUpdateFileSize(), 12345u);
    EXPECT_EQ(server.requests,
              (std::vector<std::string>{"GET /CalyraManager5000/info.txt", "HEAD /files/Update.bin"}));
    EXPECT_FALSE(update.GetBusy());
}

TEST_F(OnlineUpdateTest, VersionTextKeysFollowTheLineRules)
{
    server.routes["/info"].body =
        "applicationname=CalyraManager5000\n"
        "LatestVersion =wrong\r"             // a blank before "=": not the key
        "LatestVersion= 5.1.0.0 \r\n"        // blanks after "=" belong to the value
        "LatestVersion=second\r\n"           // the first line wins
        "LATESTURL=" + server.url("/u") + "\r\n"
        "Other=x=y";
    server.routes["/u"].body = "u";
    writeUrlFile(server.url("/info"));
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    // The version itself goes without the blanks around it.
    EXPECT_EQ(update.GetLatestVersion().str(), "5.1.0.0");
    EXPECT_EQ(update.GetKeyValue("latestversion", "d").str(), " 5.1.0.0 ");
    EXPECT_EQ(update.GetKeyValue("Other", "d").str(), "x=y");
    EXPECT_EQ(update.GetKeyValue("Missing", "d").str(), "d");
    EXPECT_EQ(update.GetKeyValue("", "d").str(), "d");
    EXPECT_EQ(update.GetHeaderTag("content-length", "d").str(), "1");
    EXPECT_EQ(update.GetHeaderTag("Content-Length:", "d").str(), "d");
}

// A version text that an editor saved with a UTF-8 byte-order mark is read
// as URL.txt is, the mark passed over: its first key is found.
TEST_F(OnlineUpdateTest, AVersionTextWithAByteOrderMarkIsUnderstood)
{
    serveUpdate(pattern(100));
    std::string &text = server.routes["/CalyraManager5000/info.txt"].body;
    const std::string plain = text;
    for (const std::string &mark : {std::string("\xEF\xBB\xBF"), std::string()}) {
        SCOPED_TRACE(mark.empty() ? "without the mark" : "with the mark");
        text = mark + plain;
        EXPECT_TRUE(update.CheckForUpdate(nullptr));
        EXPECT_EQ(update.GetLastError(), ueNone);
        EXPECT_EQ(update.GetLatestVersion().str(), "5.0.1.0");
        EXPECT_EQ(update.GetKeyValue("ApplicationName", "").str(), "CalyraManager5000");
    }
    // Only a mark at the start is one: the same bytes at a line's start
    // make that line another key.
    text = "LatestNote=x\r\n\xEF\xBB\xBF" + plain;
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueNotUnderstood);
}

TEST_F(OnlineUpdateTest, FailedChecksSayWhatWentWrong)
{
    const std::string url = "LatestURL=" + server.url("/u") + "\r\n";
    const std::string name = "ApplicationName=CalyraManager5000\r\n";
    server.routes["/u"].body = "u";
    server.routes["/broken"].status = 500;
    server.routes["/head404"].body = name + "LatestVersion=5.0.1.0\r\nLatestURL=" + server.url("/gone") + "\r\n";
    server.routes["/badaddress"].body = name + "LatestVersion=5.0.1.0\r\nLatestURL=ftp://host/u\r\n";
    server.routes["/ssh"].notHttp = true;
    server.routes["/ssh"].raw = "SSH-2.0-OpenSSH_9.2p1\r\n";
    server.routes["/hangup"].notHttp = true;
    server.routes["/short"].body = name + "LatestVersion=5.0.1.0\r\n" + url;
    server.routes["/short"].getLength = std::to_string(server.routes["/short"].body.size() + 100);
    server.routes["/headssh"].body = name + "LatestVersion=5.0.1.0\r\nLatestURL=" + server.url("/ssh") + "\r\n";
    struct Case {
        const char *name;
        std::string text;     // the version text at /info
        std::string address;  // URL.txt's address ("" = /info)
        TUpdateError error;
        int status;
    } cases[] = {
        {"name differs in case", "ApplicationName=calyramanager5000\r\nLatestVersion=1.0.0.0\r\n" + url, "",
         ueWrongApplication, 0},
        {"another program", "ApplicationName=OtherApp\r\nLatestVersion=1.0.0.0\r\n" + url, "", ueWrongApplication, 0},
        {"no name", "LatestVersion=1.0.0.0\r\n" + url, "", ueNotUnderstood, 0},
        {"a web page", "<html><body>Welcome</body></html>", "", ueNotUnderstood, 0},
        {"empty version", name + "LatestVersion=\r\n" + url, "", ueNotUnderstood, 0},
        {"no address", name + "LatestVersion=1.0.0.0\r\n", "", ueNotUnderstood, 0},
        {"an update address that is no http address", "", server.url("/badaddress"), ueNotUnderstood, 0},
        {"update missing", "", server.url("/head404"), ueServerError, 404},
        {"version text missing", "", server.url("/nothing"), ueServerError, 404},
        {"server error", "", server.url("/broken"), ueServerError, 500},
        {"server down", "", "http://127.0.0.1:1/info", ueCannotConnect, 0},
        // Servers that were reached, but whose answer is no version text.
        {"an answer in another protocol", "", server.url("/ssh"), ueNotHttp, 0},
        {"a hang-up without an answer", "", server.url("/hangup"), ueNotHttp, 0},
        {"a version text shorter than its length", "", server.url("/short"), ueAnswerCut, 0},
        {"a size answer in another protocol", "", server.url("/headssh"), ueNotHttp, 0},
        {"not an address", "", "www.example.com/info", ueNoAddress, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.routes["/info"].body = c.text;
        writeUrlFile(c.address.empty() ? server.url("/info") : c.address);
        EXPECT_FALSE(update.CheckForUpdate(nullptr));
        EXPECT_EQ(update.GetLastError(), c.error);
        EXPECT_EQ(update.GetLastStatus(), c.status);
        EXPECT_TRUE(update.GetLatestVersion().IsEmpty());
        EXPECT_TRUE(update.GetUpdateURL().IsEmpty());
        EXPECT_EQ(update.GetUpdateFileSize(), 0u);
    }
    // A good check says nothing went wrong.
    serveUpdate("x");
    EXPECT_TRUE(update.CheckForUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueNone);
}

TEST_F(OnlineUpdateTest, OnlyFourNumbersAreAVersion)
{
    serveUpdate("x");
    struct Case {
        const char *latest;
        const char *expected;  // nullptr: not understood
    } cases[] = {
        {"5.0.1.0", "5.0.1.0"},   {" 5.0.0.8 ", "5.0.0.8"}, {"\t5.0.0.10\t", "5.0.0.10"},
        {"05.00.01.000", "05.00.01.000"},
        {"abc", nullptr},         {"latest", nullptr},      {"5.0.0.8-beta", nullptr}, {"5.1", nullptr},
        {"5.0.0.8.1", nullptr},   {"5..0.1", nullptr},      {".5.0.0", nullptr},       {"5.0.0.", nullptr},
        {"5.0 .0.1", nullptr},    {"-5.0.0.1", nullptr},    {"1234567890.0.0.0", nullptr}, {"   ", nullptr},
        {"V5.0.0.9", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.latest);
        server.routes["/CalyraManager5000/info.txt"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=" +
                                                            std::string(c.latest) + "\r\nLatestURL=" +
                                                            server.url("/files/Update.bin") + "\r\n";
        EXPECT_EQ(update.CheckForUpdate(nullptr), c.expected != nullptr);
        EXPECT_EQ(update.GetLatestVersion().str(), c.expected ? c.expected : "");
        EXPECT_EQ(update.GetLastError(), c.expected ? ueNone : ueNotUnderstood);
    }
}

TEST_F(OnlineUpdateTest, TheAddressIsTheLastLineOfUrlTxtThatHoldsTextWithTheNameFilledIn)
{
    serveUpdate("x");
    const std::string address = server.url("/{APP}/info.txt");
    struct Case {
        const char *name;
        std::string text;
        bool found;
    } cases[] = {
        {"one line", address, true},
        {"ending with a line break, as editors write it", address + "\n", true},
        {"Windows line breaks", "first line\r\n" + address + "\r\n", true},
        {"blank lines and blanks after it", "# comment\n" + address + "\n\n  \t\r\n\n", true},
        {"blanks around it", "  " + address + " \t\n", true},
        {"with a byte-order mark", "\xEF\xBB\xBF" + address + "\n", true},
        {"old Mac line breaks", "first\r" + address + "\r", true},
        {"placeholder in lower case", "first line\r\n" + server.url("/{app}/info.txt"), true},
        {"placeholder in mixed case", server.url("/{App}/info.txt"), true},
        {"the last line is another one", address + "\nhttp://127.0.0.1:1/x\n", false},
        {"empty", "", false},
        {"only blank lines", "\n \r\n\t\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeUrlFile(c.text);
        EXPECT_EQ(update.CheckForUpdate(nullptr), c.found);
        if (c.text.find_first_not_of(" \t\r\n") == std::string::npos) {
            EXPECT_EQ(update.GetLastError(), ueNoAddress);
        }
    }
    AnsiString read;
    writeUrlFile("first\n" + address + "\n\n");
    ASSERT_TRUE(update.GetURLPath(AnsiString(program.file("URL.txt")), read));
    EXPECT_EQ(read.str(), address);

    fs::remove(program.file("URL.txt"));
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueNoAddress);
    // A folder of that name is no address file.
    fs::create_directory(program.file("URL.txt"));
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueNoAddress);
    fs::remove(program.file("URL.txt"));
    // Looked up without regard to case.
    program.write("url.TXT", address);
    EXPECT_TRUE(update.CheckForUpdate(nullptr));
}

TEST_F(OnlineUpdateTest, BadApplicationNamesRaise)
{
    serveUpdate("x");
    struct Case {
        const char *name, *message;
    } cases[] = {
        {"", "Application name is empty"},
        {"{APP}", "Application name must not be {APP}"},
        {"{aPp}", "Application name must not be {APP}"},
        {"My{app}Name", "Application name must not contain {APP}"},
    };
    for (const Case &c : cases) {
        update.SetApplicationName(c.name);
        try {
            update.CheckForUpdate(nullptr);
            ADD_FAILURE() << "no exception for " << c.name;
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(OnlineUpdateTest, ContentLengthOfTheHeadAnswer)
{
    serveUpdate(pattern(10));
    struct Case {
        std::string length;
        bool send;
        uint32_t expected;
    } cases[] = {
        {" 1234 ", true, 1234}, {"4294967295", true, 4294967295u}, {"12x", true, 0}, {"4294967296", true, 0},
        {"", false, 0},  // none announced: the check still succeeds
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        server.routes["/files/Update.bin"].headLength = c.length;
        server.routes["/files/Update.bin"].headSendsLength = c.send;
        EXPECT_TRUE(update.CheckForUpdate(nullptr));
        EXPECT_EQ(update.GetUpdateFileSize(), c.expected);
    }
}

TEST_F(OnlineUpdateTest, ChangingTheNameClearsTheResults)
{
    serveUpdate(pattern(100));
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    update.SetApplicationName("CalyraManager5000");  // the same: kept
    EXPECT_EQ(update.GetLatestVersion().str(), "5.0.1.0");
    EXPECT_EQ(update.GetUpdateFileSize(), 100u);
    update.SetApplicationName("Other");
    EXPECT_TRUE(update.GetLatestVersion().IsEmpty());
    EXPECT_TRUE(update.GetUpdateURL().IsEmpty());
    EXPECT_EQ(update.GetUpdateFileSize(), 0u);
    EXPECT_FALSE(update.DownloadUpdate(nullptr));
}

TEST_F(OnlineUpdateTest, LocalFileNameIsSafeAndPrivate)
{
    EXPECT_EQ(update.GetFileNameFromURL("http://host/dir/My%20Update.exe").str(), "My Update.exe");
    EXPECT_EQ(update.GetFileNameFromURL("c:name").str(), "name");
    EXPECT_EQ(update.GetFileNameFromURL("a\\b/c%2F").str(), "c%2F");
    EXPECT_EQ(update.GetLocalPath().str(), "%TEMP%\\");

    server.routes["/d/My%20Update.exe"].body = "x";
    server.routes["/d/..%3B%60rm%20-rf%20$HOME%60.sh"].body = "x";
    server.routes["/info"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=1.0.0.0\r\nLatestURL=" +
                                  server.url("/d/My%20Update.exe");
    writeUrlFile(server.url("/info"));
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    const std::string full = update.GetFullLocalFileName().str();
    const std::string folder = fs::path(full).parent_path().string();
    EXPECT_EQ(fs::path(folder).parent_path().string(), temp.path());
    EXPECT_EQ(fs::path(full).filename().string(), "My Update.exe");
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(update.GetFullLocalFileName().str(), full);  // one folder per component

    server.routes["/info"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=1.0.0.0\r\nLatestURL=" +
                                  server.url("/d/..%3B%60rm%20-rf%20$HOME%60.sh");
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    EXPECT_EQ(fs::path(update.GetFullLocalFileName().str()).filename().string(), "_._3B_60rm -rf _HOME_60.sh");
    EXPECT_EQ(fs::path(update.GetFullLocalFileName().str()).parent_path().string(), folder);
}

TEST_F(OnlineUpdateTest, DownloadReportsProgressAndKeepsTheFile)
{
    serveUpdate(pattern(3 * 1024 * 1024 + 17));
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    std::vector<std::pair<int, int>> progress;
    bool nestedRefused = true;
    update.OnNotifyDownloadProgression = [&](TObject *sender, int position, int range) {
        EXPECT_EQ(sender, &update);
        progress.emplace_back(position, range);
        EXPECT_TRUE(update.GetBusy());
        nestedRefused = nestedRefused && !update.DownloadUpdate(nullptr);
    };
    ASSERT_TRUE(update.DownloadUpdate(nullptr));
    EXPECT_TRUE(nestedRefused);
    EXPECT_EQ(TempDir::read(update.GetFullLocalFileName().str()), payload);
    ASSERT_GE(progress.size(), 2u);
    int previous = -1;
    for (auto [p, r] : progress) {
        EXPECT_GE(p, previous);
        EXPECT_EQ(r, int(payload.size()));
        previous = p;
    }
    EXPECT_EQ(progress.back().first, int(payload.size()));
}

TEST_F(OnlineUpdateTest, FailedDownloadsLeaveNothing)
{
    serveUpdate(pattern(50000));
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    const std::string path = update.GetFullLocalFileName().str();
    server.routes["/files/Update.bin"].truncateAt = 20000;  // the connection drops
    EXPECT_FALSE(update.DownloadUpdate(nullptr));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(update.GetLastError(), ueDownloadFailed);
    server.routes.erase("/files/Update.bin");  // 404
    EXPECT_FALSE(update.DownloadUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueDownloadFailed);
    EXPECT_EQ(update.GetLastStatus(), 404);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(update.UpdateNow(nullptr));
    EXPECT_TRUE(started.empty());
}

// A redirection to an address whose server takes no connection: that
// server was not reached, and the redirection's own status (302) is no
// answer of it. A redirection to an address that answers with an error
// gives that answer.
TEST_F(OnlineUpdateTest, ARedirectionToAServerThatTakesNoConnectionIsAServerNotReached)
{
    const std::string refused = "http://127.0.0.1:1/elsewhere";
    struct Case {
        const char *name;
        std::function<void()> set;
        bool duringDownload;  // else during the check
        TUpdateError error;
        int status;
    } cases[] = {
        {"the version text", [&] {
             server.routes["/CalyraManager5000/info.txt"].status = 302;
             server.routes["/CalyraManager5000/info.txt"].location = refused;
         }, false, ueCannotConnect, 0},
        {"the update's size", [&] {
             server.routes["/files/Update.bin"].status = 301;
             server.routes["/files/Update.bin"].location = refused;
         }, false, ueCannotConnect, 0},
        {"the update itself", [&] {
             server.routes["/files/Update.bin"].status = 307;
             server.routes["/files/Update.bin"].location = refused;
         }, true, ueCannotConnect, 0},
        {"the version text, to an address that is not there", [&] {
             server.routes["/CalyraManager5000/info.txt"].status = 302;
             server.routes["/CalyraManager5000/info.txt"].location = server.url("/moved");
         }, false, ueServerError, 404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.routes.clear();
        serveUpdate(pattern(3000));
        if (c.duringDownload) {
            ASSERT_TRUE(update.CheckForUpdate(nullptr));
            c.set();
            EXPECT_FALSE(update.DownloadUpdate(nullptr));
        } else {
            c.set();
            EXPECT_FALSE(update.CheckForUpdate(nullptr));
        }
        EXPECT_EQ(update.GetLastError(), c.error);
        EXPECT_EQ(update.GetLastStatus(), c.status);
        EXPECT_TRUE(downloadsBelow(temp.path()).empty());
    }
}

// The download folder (TEMP) is not there: the download stops before a
// byte is asked for, with the system's reason; the folder is the one named.
TEST_F(OnlineUpdateTest, ADownloadFolderThatIsNotThereIsToldWithTheSystemsReason)
{
    serveUpdate(pattern(5000));
    const std::string missing = temp.file("no such folder");
    setenv("TEMP", missing.c_str(), 1);
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    server.requests.clear();
    EXPECT_FALSE(update.DownloadUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueCannotSaveDownload);
    EXPECT_EQ(update.GetLastSystemError(), ENOENT) << std::strerror(update.GetLastSystemError());
    EXPECT_EQ(fs::path(update.GetDownloadFolder().str()).lexically_normal(), (fs::path(missing) / "").lexically_normal());
    EXPECT_TRUE(server.requests.empty());
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(update.UpdateNow(nullptr));
    EXPECT_TRUE(started.empty());
}

// An empty TEMP (or TMPDIR) counts as one not set: the download goes where
// TEMP names, else TMPDIR, else /tmp, never into the root folder.
TEST_F(OnlineUpdateTest, AnEmptyTempIsAsOneNotSet)
{
    TempDir tmpdir;
    // The variables as they were, whatever way the test ends.
    struct Kept {
        std::string value;
        bool had = false;
        Kept()
        {
            if (const char *v = std::getenv("TMPDIR")) {
                value = v;
                had = true;
            }
        }
        ~Kept()
        {
            if (had)
                setenv("TMPDIR", value.c_str(), 1);
            else
                unsetenv("TMPDIR");
        }
    } kept;
    enum Holds { Unset, Empty, AFolder };
    const struct {
        Holds temp, tmpdir;
        std::string folder;
    } cases[] = {
        {AFolder, AFolder, temp.path()},
        {Empty, AFolder, tmpdir.path()},
        {Unset, AFolder, tmpdir.path()},
        {Empty, Empty, "/tmp"},
        {Empty, Unset, "/tmp"},
        {Unset, Empty, "/tmp"},
    };
    for (const auto &c : cases) {
        const char *const holds[] = {"not set", "empty", "a folder"};
        SCOPED_TRACE(std::string("TEMP ") + holds[c.temp] + ", TMPDIR " + holds[c.tmpdir]);
        for (const auto &[name, holds, folder] : {std::tuple{"TEMP", c.temp, temp.path()},
                                                  std::tuple{"TMPDIR", c.tmpdir, tmpdir.path()}}) {
            if (holds == Unset)
                unsetenv(name);
            else
                setenv(name, holds == Empty ? "" : folder.c_str(), 1);
        }
        EXPECT_EQ(fs::path(update.GetDownloadFolder().str()).lexically_normal(),
                  (fs::path(c.folder) / "").lexically_normal());
    }

    // The download itself, with TEMP empty: below TMPDIR.
    serveUpdate(pattern(5000));
    setenv("TEMP", "", 1);
    setenv("TMPDIR", tmpdir.path().c_str(), 1);
    ASSERT_EQ(fs::path(update.GetDownloadFolder().str()).lexically_normal(),
              (fs::path(tmpdir.path()) / "").lexically_normal());
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    ASSERT_TRUE(update.DownloadUpdate(nullptr));
    EXPECT_EQ(downloadsBelow(tmpdir.path()).size(), 1u);
    EXPECT_EQ(fs::path(update.GetFullLocalFileName().str()).parent_path().parent_path(), fs::path(tmpdir.path()));
}

// The private download folder removed while the dialog stays open (a
// cleaner of the temporary folder): the next download makes it anew, and
// the update found there is started.
TEST_F(OnlineUpdateTest, ADownloadFolderRemovedMeanwhileIsMadeAnew)
{
    serveUpdate(pattern(5000));
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    ASSERT_TRUE(update.DownloadUpdate(nullptr));
    const struct {
        const char *name;
        std::function<void(const std::string &Folder)> remove;
    } cases[] = {
        {"the whole folder", [](const std::string &Folder) { fs::remove_all(Folder); }},
        {"its files, then the folder", [](const std::string &Folder) {
             for (const auto &e : fs::directory_iterator(Folder))
                 fs::remove(e.path());
             fs::remove(Folder);
         }},
        {"the folder, and another one made at its name", [](const std::string &Folder) {
             fs::remove_all(Folder);
             fs::create_directory(Folder);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = fs::path(update.GetFullLocalFileName().str()).parent_path().string();
        c.remove(folder);
        ASSERT_TRUE(update.CheckForUpdate(nullptr));
        ASSERT_TRUE(update.DownloadUpdate(nullptr)) << update.GetLastError() << " "
                                                    << std::strerror(update.GetLastSystemError());
        const std::string path = update.GetFullLocalFileName().str();
        EXPECT_EQ(TempDir::read(path), payload);
        EXPECT_EQ(fs::path(path).parent_path().parent_path(), fs::path(temp.path()));
        struct stat st;
        ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_TRUE(update.UpdateNow(nullptr));
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started.back(), path);
        started.clear();
    }
    // Without a new check too: the download right after the removal.
    fs::remove_all(fs::path(update.GetFullLocalFileName().str()).parent_path());
    ASSERT_TRUE(update.DownloadUpdate(nullptr));
    EXPECT_EQ(TempDir::read(update.GetFullLocalFileName().str()), payload);
}

// The private download folder replaced meanwhile, by a link to another
// folder or by the folder of another living component (which holds its
// lock) at its name, holding a file of the update's name: neither the next
// check and download, nor a download alone, nor the component's end removes
// anything there, nor follows the link.
TEST_F(OnlineUpdateTest, ADownloadFolderReplacedMeanwhileIsNeitherEmptiedNorFollowed)
{
    serveUpdate(pattern(5000));
    const std::string updateName = "Update.bin";
    enum TBy { ByLink, ByHeldFolder };
    enum TThen { CheckAndDownload, DownloadAlone, ComponentEnds };
    const char *const thens[] = {"a check and a download", "a download alone", "the component's end"};
    for (const TBy by : {ByLink, ByHeldFolder}) {
        for (const TThen then : {CheckAndDownload, DownloadAlone, ComponentEnds}) {
            SCOPED_TRACE(std::string(by == ByLink ? "a link" : "a folder another component holds") + ", then " +
                         thens[then]);
            TempDir elsewhere;
            std::string folder;
            int held = -1;
            {
                TZerlinOnlineUpdate own(nullptr);
                own.SetApplicationName("CalyraManager5000");
                ASSERT_TRUE(own.CheckForUpdate(nullptr));
                ASSERT_TRUE(own.DownloadUpdate(nullptr));
                const std::string path = own.GetFullLocalFileName().str();
                ASSERT_EQ(fs::path(path).filename(), updateName);
                folder = fs::path(path).parent_path().string();
                fs::remove_all(folder);
                if (by == ByLink) {
                    fs::create_directory_symlink(elsewhere.path(), folder);
                } else {
                    fs::create_directory(folder);
                    held = ::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                    ASSERT_GE(held, 0);
                    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
                }
                std::ofstream(folder + "/" + updateName) << "theirs";
                std::ofstream(folder + "/other") << "theirs too";
                if (then != ComponentEnds) {
                    if (then == CheckAndDownload) {
                        ASSERT_TRUE(own.CheckForUpdate(nullptr));
                    }
                    ASSERT_TRUE(own.DownloadUpdate(nullptr));
                    const std::string anew = own.GetFullLocalFileName().str();
                    EXPECT_NE(fs::path(anew).parent_path(), fs::path(folder));
                    EXPECT_EQ(TempDir::read(anew), payload);
                }
            }
            EXPECT_EQ(by == ByLink, fs::is_symlink(folder));
            EXPECT_EQ(TempDir::read(folder + "/" + updateName), "theirs");
            EXPECT_EQ(TempDir::read(folder + "/other"), "theirs too");
            EXPECT_TRUE(fs::exists(folder + "/.lock") || by == ByLink);
            if (held >= 0)
                ::close(held);
            std::error_code ec;
            if (by == ByLink)
                fs::remove(folder, ec);
            else
                fs::remove_all(folder, ec);
        }
    }
}

// The private folder removed while the download runs (a cleaner of the
// temporary folder), or replaced by a link to a folder that holds a copy of
// the update: the download is told as not saved, with the system's reason,
// nothing at the folder's name is read, kept or removed, and the next
// download makes the folder anew and is started from there.
TEST_F(OnlineUpdateTest, ADownloadFolderRemovedDuringTheDownloadIsToldAndMadeAnew)
{
    serveUpdate(pattern(200000));
    const std::string updateName = "Update.bin";
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "replaced by a link" : "removed");
        TempDir elsewhere;
        const std::string copy = elsewhere.write(updateName, payload);
        ASSERT_TRUE(update.CheckForUpdate(nullptr));
        bool removed = false;
        update.OnNotifyDownloadProgression = [&](TObject *, int, int) {
            if (removed)
                return;
            removed = true;
            const std::string folder = fs::path(update.GetFullLocalFileName().str()).parent_path().string();
            fs::remove_all(folder);
            if (link)
                fs::create_directory_symlink(elsewhere.path(), folder);
        };
        const std::string folder = fs::path(update.GetFullLocalFileName().str()).parent_path().string();
        EXPECT_FALSE(update.DownloadUpdate(nullptr));
        update.OnNotifyDownloadProgression = nullptr;
        ASSERT_TRUE(removed);
        EXPECT_EQ(update.GetLastError(), ueCannotSaveDownload);
        EXPECT_EQ(update.GetLastSystemError(), ENOENT);
        EXPECT_EQ(TempDir::read(copy), payload);
        EXPECT_FALSE(update.UpdateNow(nullptr));
        EXPECT_TRUE(started.empty());

        ASSERT_TRUE(update.DownloadUpdate(nullptr));
        const std::string path = update.GetFullLocalFileName().str();
        EXPECT_NE(fs::path(path).parent_path(), fs::path(folder));
        EXPECT_EQ(TempDir::read(path), payload);
        ASSERT_TRUE(update.UpdateNow(nullptr));
        EXPECT_EQ(started, std::vector<std::string>{path});
        started.clear();
        EXPECT_EQ(TempDir::read(copy), payload);
        fs::remove(folder);
    }
}

TEST_F(OnlineUpdateTest, OnlyAGenuineDownloadIsKeptAndStarted)
{
    const std::string good = pattern(4000);
    struct Case {
        const char *name;
        bool withHash;
        std::string served;     // what the download delivers
        std::string headLength; // what HEAD announces ("" = the truth, "-" = nothing)
        TUpdateError error;     // of the download
        bool requested;         // the download was asked for at all
    } cases[] = {
        {"no hash in the version text", false, good, "", ueCannotVerify, false},
        {"no size announced", true, good, "-", ueCannotVerify, false},
        {"different contents", true, pattern(3999) + "!", "", ueDownloadMismatch, true},
        {"announced size differs", true, good, "4001", ueDownloadMismatch, true},
        {"genuine", true, good, "", ueNone, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        serveUpdate(good, c.withHash);
        TestRoute &route = server.routes["/files/Update.bin"];
        route.headSendsLength = c.headLength != "-";
        route.headLength = c.headLength == "-" ? "" : c.headLength;
        ASSERT_TRUE(update.CheckForUpdate(nullptr));
        route.body = c.served;
        route.headLength.clear();
        server.requests.clear();
        EXPECT_EQ(update.DownloadUpdate(nullptr), c.error == ueNone);
        EXPECT_EQ(update.GetLastError(), c.error);
        EXPECT_EQ(!server.requests.empty(), c.requested);
        // What does not match is not kept.
        EXPECT_EQ(downloadsBelow(temp.path()).size(), c.error == ueNone ? 1u : 0u);
        EXPECT_EQ(update.UpdateNow(nullptr), c.error == ueNone);
        EXPECT_EQ(update.GetLastError(), c.error == ueNone ? ueNone : ueCannotStart);
        EXPECT_EQ(started.size(), c.error == ueNone ? 1u : 0u);
    }
    // Started directly: the file itself, no interpreter and no arguments.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], update.GetFullLocalFileName().str());
    EXPECT_TRUE(startArgs.empty());
}

TEST_F(OnlineUpdateTest, ADownloadThatIsNotTheAnnouncedOneStopsAtOnce)
{
    const std::string good = pattern(4000);
    struct Case {
        const char *name;
        std::string getLength;  // "-": none
        bool endless;
        bool genuine = false;   // the announced update's own bytes
    } cases[] = {
        {"no length, endless", "-", true},
        {"a far larger length, endless", "1000000000000", true},
        {"a larger length", "8000", false},
        {"a smaller length", "2000", false},
        {"no length, the update's bytes", "-", false, true},
    };
    int packets = 0;
    update.OnNotifyDownloadProgression = [&](TObject *, int, int) { ++packets; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serveUpdate(good);
        ASSERT_TRUE(update.CheckForUpdate(nullptr));
        TestRoute &route = server.routes["/files/Update.bin"];
        route.getLength = c.getLength;
        route.endless = c.endless;
        route.body = c.genuine ? good : pattern(8000);
        packets = 0;
        EXPECT_FALSE(update.DownloadUpdate(nullptr));
        EXPECT_EQ(update.GetLastError(), ueDownloadMismatch);
        // Stopped at the answer's head, before a byte of its body was taken.
        EXPECT_EQ(packets, 0);
        EXPECT_TRUE(downloadsBelow(temp.path()).empty());
        // The client hung up long before an endless answer's end.
        const auto answer = server.last("GET /files/Update.bin");
        ASSERT_TRUE(answer);
        if (c.endless) {
            ASSERT_TRUE(pumpUntil([&] { return answer->hungUp || answer->finished; }));
            EXPECT_TRUE(answer->hungUp);
            EXPECT_LT(answer->sent, 16u * 1024 * 1024);
        }
    }
}

TEST_F(OnlineUpdateTest, AnEndlessVersionTextStopsAtItsLimit)
{
    serveUpdate("x");
    TestRoute &info = server.routes["/CalyraManager5000/info.txt"];
    info.body = "ApplicationName=CalyraManager5000\r\nLatestVersion=5.0.1.0\r\n# more and more\r\n";
    info.endless = true;
    for (const char *length : {"-", "1000000000000"}) {
        SCOPED_TRACE(length);
        info.getLength = length;
        EXPECT_FALSE(update.CheckForUpdate(nullptr));
        EXPECT_EQ(update.GetLastError(), ueNotUnderstood);
        const auto answer = server.last("GET /CalyraManager5000/info.txt");
        ASSERT_TRUE(answer);
        ASSERT_TRUE(pumpUntil([&] { return answer->hungUp || answer->finished; }));
        EXPECT_TRUE(answer->hungUp);
        EXPECT_LT(answer->sent, 16u * 1024 * 1024);
    }
    // Up to the limit it is read.
    info.endless = false;
    info.getLength.clear();
    info.body = "ApplicationName=CalyraManager5000\r\nLatestVersion=5.0.1.0\r\nLatestURL=" +
                server.url("/files/Update.bin") + "\r\n";
    info.body += std::string(size_t(TZerlinOnlineUpdate::kMaxVersionTextBytes) - info.body.size(), '#');
    EXPECT_TRUE(update.CheckForUpdate(nullptr));
    info.body += "#";
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueNotUnderstood);
}

TEST_F(OnlineUpdateTest, TheTimeOutCoversTheWholeAnswer)
{
    serveUpdate("x");
    update.RequestTimeoutMs = 1000;
    TestRoute &info = server.routes["/CalyraManager5000/info.txt"];
    struct Case {
        const char *name;
        std::function<void()> set;
        const char *request;
    } cases[] = {
        // One byte at a time, each long before the time-out, without end.
        {"a trickling version text",
         [&] {
             info.endless = true;
             info.pieceBytes = 1;
             info.pieceMs = 50;
         },
         "GET /CalyraManager5000/info.txt"},
        {"no answer at all",
         [&] {
             info = TestRoute{};
             info.silent = true;
         },
         "GET /CalyraManager5000/info.txt"},
        {"no answer to the size question",
         [&] {
             info = TestRoute{};
             serveUpdate("x");
             server.routes["/files/Update.bin"].silent = true;
         },
         "HEAD /files/Update.bin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_FALSE(update.CheckForUpdate(nullptr));
        EXPECT_EQ(update.GetLastError(), ueTimeout);
        const auto answer = server.last(c.request);
        ASSERT_TRUE(answer);
        ASSERT_TRUE(pumpUntil([&] { return answer->hungUp || answer->finished; }, 150000));
        EXPECT_TRUE(answer->hungUp);
    }
}

// A server that sends the answer's head without end, faster than it is
// read: the check gives up at its time-out, and the program hangs up on the
// server then rather than reading on unseen.
TEST_F(OnlineUpdateTest, AHeadWithoutEndIsHungUpOnAtTheTimeOut)
{
    FloodServer flood(5000, true);
    writeUrlFile(flood.url("/info"));
    update.RequestTimeoutMs = 1000;
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueTimeout);
    QElapsedTimer waited;
    waited.start();
    while (!flood.hungUp && waited.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(flood.hungUp);
}

TEST_F(OnlineUpdateTest, CancelStopsTheCheckAndTheDownload)
{
    serveUpdate(pattern(1000000));
    // The check, the moment each of its requests reaches the server.
    for (const char *request : {"GET /CalyraManager5000/info.txt", "HEAD /files/Update.bin"}) {
        SCOPED_TRACE(request);
        server.onRequest = [&](const std::string &r) {
            if (r == request)
                update.Cancel();
        };
        EXPECT_FALSE(update.CheckForUpdate(nullptr));
        EXPECT_EQ(update.GetLastError(), ueCancelled);
        EXPECT_TRUE(update.GetLatestVersion().IsEmpty());
    }
    server.onRequest = nullptr;
    update.Cancel();  // nothing runs: no effect on the next call
    ASSERT_TRUE(update.CheckForUpdate(nullptr));

    // The download, while its bytes trickle in.
    TestRoute &route = server.routes["/files/Update.bin"];
    route.pieceBytes = 1000;
    route.pieceMs = 20;
    int events = 0;
    update.OnNotifyDownloadProgression = [&](TObject *, int, int) {
        if (++events == 3)
            update.Cancel();
    };
    EXPECT_FALSE(update.DownloadUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueCancelled);
    EXPECT_EQ(events, 3);
    EXPECT_TRUE(downloadsBelow(temp.path()).empty());
    const auto answer = server.last("GET /files/Update.bin");
    ASSERT_TRUE(pumpUntil([&] { return answer->hungUp || answer->finished; }));
    EXPECT_TRUE(answer->hungUp);
    EXPECT_FALSE(update.UpdateNow(nullptr));
    EXPECT_TRUE(started.empty());
}

// A server that sends faster than the program takes the bytes (here the
// progress event, standing for a busy window, takes its time): the program
// reads only a little ahead of what it has taken, so the memory does not
// fill up and Cancel is served at once.
TEST_F(OnlineUpdateTest, AServerFasterThanTheProgramIsNotReadFarAhead)
{
    FloodServer flood(uint64_t(1) << 30);
    server.routes["/info"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=5.0.1.0\r\nLatestURL=" +
                                  flood.url("/Update.bin") + "\r\nLatestSHA256=" + std::string(64, 'A') + "\r\n";
    writeUrlFile(server.url("/info"));
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    ASSERT_EQ(update.GetUpdateFileSize(), 1u << 30);
    // Far more than the system's and the program's buffers hold.
    constexpr uint64_t kFar = uint64_t(64) << 20;
    uint64_t ahead = 0;
    int events = 0;
    update.OnNotifyDownloadProgression = [&](TObject *, int position, int) {
        if (++events > 1)
            return;
        // Meanwhile the server sends as much as the program lets it, until
        // the program takes no more.
        QElapsedTimer busy;
        busy.start();
        while (flood.sent < kFar + uint64_t(position) && flood.stalls == 0 && busy.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ahead = flood.sent - uint64_t(position);
        update.Cancel();
    };
    EXPECT_FALSE(update.DownloadUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueCancelled);
    EXPECT_EQ(events, 1);
    EXPECT_LT(ahead, kFar);
    EXPECT_TRUE(downloadsBelow(temp.path()).empty());
}

TEST_F(OnlineUpdateTest, DownloadsThatWereNotStartedDoNotOutliveTheComponent)
{
    serveUpdate(pattern(5000));
    std::string folder;
    {
        TZerlinOnlineUpdate own(nullptr);
        own.SetApplicationName("CalyraManager5000");
        ASSERT_TRUE(own.CheckForUpdate(nullptr));
        ASSERT_TRUE(own.DownloadUpdate(nullptr));
        folder = fs::path(own.GetFullLocalFileName().str()).parent_path().string();
        EXPECT_EQ(downloadsBelow(temp.path()).size(), 1u);
        // A new check drops the download of the last one.
        ASSERT_TRUE(own.CheckForUpdate(nullptr));
        EXPECT_TRUE(downloadsBelow(temp.path()).empty());
        ASSERT_TRUE(own.DownloadUpdate(nullptr));
    }
    EXPECT_TRUE(filesBelow(temp.path()).empty());
    EXPECT_FALSE(fs::exists(folder));

    // A started installer keeps its file after the component; the next
    // check, of any component, removes it.
    {
        TZerlinOnlineUpdate own(nullptr);
        own.SetApplicationName("CalyraManager5000");
        ASSERT_TRUE(own.CheckForUpdate(nullptr));
        ASSERT_TRUE(own.DownloadUpdate(nullptr));
        ASSERT_TRUE(own.UpdateNow(nullptr));
        folder = fs::path(own.GetFullLocalFileName().str()).parent_path().string();
    }
    EXPECT_EQ(downloadsBelow(temp.path()).size(), 1u);
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(OnlineUpdateTest, ACheckRemovesTheDownloadFoldersOfEarlierRuns)
{
    serveUpdate(pattern(5000));
    // A living component's folder, in the middle of its work.
    TZerlinOnlineUpdate living(nullptr);
    living.SetApplicationName("CalyraManager5000");
    ASSERT_TRUE(living.CheckForUpdate(nullptr));
    ASSERT_TRUE(living.DownloadUpdate(nullptr));
    // What a run that was killed during its download leaves: its folder with
    // the part it had, with or without its lock file.
    temp.write("ZerlinOnlineUpdate-Ab12Cd/Update.bin", pattern(100));
    temp.write("ZerlinOnlineUpdate-Ab12Cd/.lock", "");
    temp.write("ZerlinOnlineUpdate-Zz99Yy/Setup.exe", pattern(10));
    // Not ours: another name, a link to a folder elsewhere.
    temp.write("OtherProgram-Ab12Cd/keep.bin", "k");
    TempDir elsewhere;
    elsewhere.write("keep.bin", "k");
    fs::create_directory_symlink(elsewhere.path(), temp.file("ZerlinOnlineUpdate-Link01"));

    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    EXPECT_FALSE(fs::exists(temp.file("ZerlinOnlineUpdate-Ab12Cd")));
    EXPECT_FALSE(fs::exists(temp.file("ZerlinOnlineUpdate-Zz99Yy")));
    EXPECT_TRUE(fs::exists(temp.file("OtherProgram-Ab12Cd/keep.bin")));
    EXPECT_TRUE(fs::exists(elsewhere.file("keep.bin")));
    EXPECT_TRUE(fs::is_symlink(temp.file("ZerlinOnlineUpdate-Link01")));
    EXPECT_EQ(TempDir::read(living.GetFullLocalFileName().str()), payload);
    EXPECT_TRUE(living.UpdateNow(nullptr));
}

TEST_F(OnlineUpdateTest, UpdateNowStartsTheDownloadedProgram)
{
    SetStartProgramBackend({});  // the real start
    const std::string marker = temp.file("marker.txt");
    serveUpdate("#!/bin/sh\necho started > '" + marker + "'\n");
    server.routes["/info"] = server.routes["/CalyraManager5000/info.txt"];
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    EXPECT_FALSE(update.UpdateNow(nullptr));  // nothing downloaded yet
    ASSERT_TRUE(update.DownloadUpdate(nullptr));
    ASSERT_TRUE(update.UpdateNow(nullptr));
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }));
    EXPECT_EQ(TempDir::read(marker), "started\n");
}

TEST_F(OnlineUpdateTest, HttpsPeersMustPresentATrustedCertificate)
{
    TempDir keys;
    const std::string cert = keys.file("cert.pem"), key = keys.file("key.pem");
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", QString::fromStdString(key), "-out",
                              QString::fromStdString(cert)});
    if (!openssl.waitForStarted())
        GTEST_SKIP() << "openssl is not installed";
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0);
    TestServer tls(cert, key);
    tls.routes["/info"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=1.0.0.0\r\nLatestURL=" + tls.url("/u");
    tls.routes["/u"].body = "u";
    writeUrlFile(tls.url("/info"));
    // A certificate nobody vouches for: refused, nothing is asked.
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueNotTrusted);
    EXPECT_TRUE(tls.requests.empty());
}

// Servers that take the connection of an https address and make no secure
// one: the server was reached, and its handshake failed; the same servers
// at an http address are servers that speak no HTTP. A port nobody takes
// is a server not reached.
TEST_F(OnlineUpdateTest, AServerThatMakesNoSecureConnectionIsAFailedHandshake)
{
    MuteServer hangsUp(true), silent(false);
    update.RequestTimeoutMs = 1000;  // the silent server's wait, short
    const struct {
        const char *name;
        std::string address;
        MuteServer *server;
        TUpdateError error;
    } cases[] = {
        {"https: hangs up at once", hangsUp.url("https", "/info"), &hangsUp, ueHandshakeFailed},
        {"https: never answers the hello", silent.url("https", "/info"), &silent, ueHandshakeFailed},
        {"https: a plain web server", server.url("/info").replace(0, 4, "https"), nullptr, ueHandshakeFailed},
        {"http: hangs up at once", hangsUp.url("http", "/info"), &hangsUp, ueNotHttp},
        {"https: nobody takes the port", "https://127.0.0.1:1/info", nullptr, ueCannotConnect},
    };
    server.routes["/info"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=1.0.0.0\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int taken = c.server ? c.server->taken : 0;
        writeUrlFile(c.address);
        EXPECT_FALSE(update.CheckForUpdate(nullptr));
        EXPECT_EQ(update.GetLastError(), c.error);
        if (c.server) {
            EXPECT_GT(c.server->taken, taken);  // it was reached
        }
    }
    EXPECT_TRUE(server.requests.empty());
}

// The download folder on a file system mounted noexec, as a TEMP on such a
// disk is: a small tmpfs that a child test mounts for itself. An update
// downloaded while programs could start there, and started after the disk
// went noexec, is refused with the system's reason; from then on each try
// is told before anything is downloaded.
TEST(OnlineUpdateNoExec, ADiskThatRunsNoProgramIsToldBeforeEachDownload)
{
    TempDir dir;
    const std::string disk = dir.file("disk");
    fs::create_directories(disk);
    TmpfsChildTest child("OnlineUpdateNoExecChild.DISABLED_OnTheMountedDisk",
                         {{"CALYRA_CHILD_DISK", disk}, {"TMPDIR", dir.path()}}, dir.file("child.out"), disk,
                         4 << 20);
    if (!child.ExpectPassed(120000))
        GTEST_SKIP() << child.WhyNotRun();
}

// The download folder on a disk that fills up: a 3 MB update into a 1 MB
// tmpfs that a child test mounts for itself. The download stops with the
// system's reason, and what it had written is gone.
TEST(OnlineUpdateFullDisk, AFullDownloadFolderIsToldWithTheSystemsReason)
{
    TempDir dir;
    const std::string disk = dir.file("disk");
    fs::create_directories(disk);
    TmpfsChildTest child("OnlineUpdateFullDiskChild.DISABLED_OnTheMountedDisk",
                         {{"CALYRA_CHILD_DISK", disk}, {"TMPDIR", dir.path()}}, dir.file("child.out"), disk, 1 << 20);
    if (!child.ExpectPassed(120000))
        GTEST_SKIP() << child.WhyNotRun();
}

TEST(OnlineUpdateFullDiskChild, DISABLED_OnTheMountedDisk)
{
    const char *disk = std::getenv("CALYRA_CHILD_DISK");
    ASSERT_TRUE(disk);
    ASSERT_TRUE(IsTmpfsOfSize(disk, 1 << 20));
    TempDir program;
    setenv("CALYRA_PROGRAM_DIR", program.path().c_str(), 1);
    setenv("TEMP", disk, 1);
    TestServer server;
    const std::string payload = pattern(3 << 20);
    server.routes["/files/Update.bin"].body = payload;
    server.routes["/CalyraManager5000/info.txt"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=5.0.1.0\r\n"
                                                        "LatestURL=" + server.url("/files/Update.bin") +
                                                        "\r\nLatestSHA256=" + sha256(payload) + "\r\n";
    program.write("URL.txt", server.url("/{APP}/info.txt"));
    TZerlinOnlineUpdate update(nullptr);
    update.SetApplicationName("CalyraManager5000");
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    EXPECT_FALSE(update.DownloadUpdate(nullptr));
    EXPECT_EQ(update.GetLastError(), ueCannotSaveDownload);
    EXPECT_EQ(update.GetLastSystemError(), ENOSPC) << std::strerror(update.GetLastSystemError());
    EXPECT_EQ(fs::path(update.GetDownloadFolder().str()).lexically_normal(), (fs::path(disk) / "").lexically_normal());
    EXPECT_TRUE(downloadsBelow(disk).empty());
    unsetenv("CALYRA_PROGRAM_DIR");
    unsetenv("TEMP");
}

TEST(OnlineUpdateNoExecChild, DISABLED_OnTheMountedDisk)
{
    const char *disk = std::getenv("CALYRA_CHILD_DISK");
    ASSERT_TRUE(disk);
    ASSERT_TRUE(IsTmpfsOfSize(disk, 4 << 20));
    TempDir program;
    setenv("CALYRA_PROGRAM_DIR", program.path().c_str(), 1);
    setenv("TEMP", disk, 1);
    TestServer server;
    const std::string payload = "#!/bin/sh\nexit 0\n";
    server.routes["/files/Update.bin"].body = payload;
    server.routes["/CalyraManager5000/info.txt"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=5.0.1.0\r\n"
                                                        "LatestURL=" + server.url("/files/Update.bin") +
                                                        "\r\nLatestSHA256=" + sha256(payload) + "\r\n";
    program.write("URL.txt", server.url("/{APP}/info.txt"));
    SetStartProgramBackend({});  // the system's own start
    TZerlinOnlineUpdate update(nullptr);
    update.SetApplicationName("CalyraManager5000");

    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    ASSERT_TRUE(update.DownloadUpdate(nullptr));
    if (!RemountInChild(disk, MS_NOEXEC))
        return;
    EXPECT_FALSE(update.UpdateNow(nullptr));
    EXPECT_EQ(update.GetLastError(), ueCannotStart);
    EXPECT_EQ(update.GetLastSystemError(), EACCES) << std::strerror(update.GetLastSystemError());

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt));
        server.requests.clear();
        ASSERT_TRUE(update.CheckForUpdate(nullptr));
        EXPECT_FALSE(update.DownloadUpdate(nullptr));
        EXPECT_EQ(update.GetLastError(), ueNoExecFolder);
        EXPECT_EQ(server.requests,
                  (std::vector<std::string>{"GET /CalyraManager5000/info.txt", "HEAD /files/Update.bin"}));
        EXPECT_EQ(fs::path(update.GetDownloadFolder().str()).lexically_normal(),
                  (fs::path(disk) / "").lexically_normal());
        EXPECT_TRUE(downloadsBelow(disk).empty());
    }
    unsetenv("CALYRA_PROGRAM_DIR");
    unsetenv("TEMP");
}

} // namespace
