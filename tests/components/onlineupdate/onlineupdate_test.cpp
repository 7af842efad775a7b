#include "components/zerlinonlineupdate.h"
#include "platform/process/launcher.h"
#include "testserver.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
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
        "LatestVersion= 5.1 \r\n"            // blanks after "=" belong to the value
        "LatestVersion=second\r\n"           // the first line wins
        "LATESTURL=" + server.url("/u") + "\r\n"
        "Other=x=y";
    server.routes["/u"].body = "u";
    writeUrlFile(server.url("/info"));
    ASSERT_TRUE(update.CheckForUpdate(nullptr));
    EXPECT_EQ(update.GetLatestVersion().str(), " 5.1 ");
    EXPECT_EQ(update.GetKeyValue("latestversion", "d").str(), " 5.1 ");
    EXPECT_EQ(update.GetKeyValue("Other", "d").str(), "x=y");
    EXPECT_EQ(update.GetKeyValue("Missing", "d").str(), "d");
    EXPECT_EQ(update.GetKeyValue("", "d").str(), "d");
    EXPECT_EQ(update.GetHeaderTag("content-length", "d").str(), "1");
    EXPECT_EQ(update.GetHeaderTag("Content-Length:", "d").str(), "d");
}

TEST_F(OnlineUpdateTest, IncompleteVersionTextsFailTheCheck)
{
    const std::string url = "LatestURL=" + server.url("/u") + "\r\n";
    server.routes["/u"].body = "u";
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"name differs in case", "ApplicationName=calyramanager5000\r\nLatestVersion=1\r\n" + url},
        {"no name", "LatestVersion=1\r\n" + url},
        {"empty version", "ApplicationName=CalyraManager5000\r\nLatestVersion=\r\n" + url},
        {"no address", "ApplicationName=CalyraManager5000\r\nLatestVersion=1\r\n"},
        {"update missing", "ApplicationName=CalyraManager5000\r\nLatestVersion=1\r\nLatestURL=" +
                               server.url("/gone") + "\r\n"},
    };
    writeUrlFile(server.url("/info"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.routes["/info"].body = c.text;
        EXPECT_FALSE(update.CheckForUpdate(nullptr));
        EXPECT_TRUE(update.GetLatestVersion().IsEmpty());
        EXPECT_TRUE(update.GetUpdateURL().IsEmpty());
        EXPECT_EQ(update.GetUpdateFileSize(), 0u);
    }
    // A missing version text and an unreachable server fail as well.
    writeUrlFile(server.url("/nothing"));
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
    writeUrlFile("http://127.0.0.1:1/info");
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
}

TEST_F(OnlineUpdateTest, TheAddressIsTheLastLineOfUrlTxtWithTheNameFilledIn)
{
    serveUpdate("x");
    // The placeholder in any letter case.
    writeUrlFile("first line\r\n" + server.url("/{app}/info.txt"));
    EXPECT_TRUE(update.CheckForUpdate(nullptr));
    writeUrlFile(server.url("/{App}/info.txt"));
    EXPECT_TRUE(update.CheckForUpdate(nullptr));
    // A final line break leaves an empty address.
    writeUrlFile(server.url("/{APP}/info.txt") + "\n");
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
    fs::remove(program.file("URL.txt"));
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
    // Looked up without regard to case.
    program.write("url.TXT", server.url("/{APP}/info.txt"));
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
    server.routes["/info"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=1\r\nLatestURL=" +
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

    server.routes["/info"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=1\r\nLatestURL=" +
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
    server.routes.erase("/files/Update.bin");  // 404
    EXPECT_FALSE(update.DownloadUpdate(nullptr));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(update.UpdateNow(nullptr));
    EXPECT_TRUE(started.empty());
}

TEST_F(OnlineUpdateTest, OnlyAGenuineDownloadIsStarted)
{
    const std::string good = pattern(4000);
    struct Case {
        const char *name;
        bool withHash;
        std::string served;     // what the download delivers
        std::string headLength; // what HEAD announces ("" = the truth)
        bool expected;
    } cases[] = {
        {"no hash in the version text", false, good, "", false},
        {"different contents", true, pattern(3999) + "!", "", false},
        {"announced size differs", true, good, "4001", false},
        {"no size announced", true, good, "-", false},
        {"genuine", true, good, "", true},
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
        ASSERT_TRUE(update.DownloadUpdate(nullptr));
        EXPECT_EQ(update.UpdateNow(nullptr), c.expected);
        EXPECT_EQ(started.size(), c.expected ? 1u : 0u);
    }
    // Started directly: the file itself, no interpreter and no arguments.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], update.GetFullLocalFileName().str());
    EXPECT_TRUE(startArgs.empty());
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
    tls.routes["/info"].body = "ApplicationName=CalyraManager5000\r\nLatestVersion=1\r\nLatestURL=" + tls.url("/u");
    tls.routes["/u"].body = "u";
    writeUrlFile(tls.url("/info"));
    // A certificate nobody vouches for: refused, nothing is asked.
    EXPECT_FALSE(update.CheckForUpdate(nullptr));
    EXPECT_TRUE(tls.requests.empty());
}

} // namespace
