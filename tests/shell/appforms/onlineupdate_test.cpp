// The online-update dialog against the tests' HTTP server: every message of
// the check, the question with and without the size, the download's
// progress, the owner's close query and the installer.
#include "appformsfixture.h"

#include "components/zerlinonlineupdate.h"
#include "model/calyrautils.h"
#include "model/projectfile.h"
#include "platform/files/hostpath.h"
#include "platform/process/launcher.h"
#include "platform/vcl/actnlist.h"
#include "shell/appforms/onlineupdateform.h"
#include "dialogs/messageboxform.h"
#include "tests/components/onlineupdate/testserver.h"
#include "tests/support/englishpack.h"
#include "tests/support/holdclock.h"
#include "tests/support/keytally.h"
#include "tests/support/modalrun.h"
#include "tests/support/mouseclick.h"
#include "tests/support/privatex.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tmpfschild.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QCryptographicHash>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace appforms_test;

namespace {

// The questions before the download and the installer: Yes and No with the
// question's picture (36), held in their first moments, as their answers
// cannot be undone.
constexpr int kHeldQuestion = MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER;

std::string Sha256(const std::string &Data)
{
    return QCryptographicHash::hash(QByteArray(Data.data(), qsizetype(Data.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string Pattern(size_t Size)
{
    std::string s(Size, '\0');
    for (size_t i = 0; i < Size; ++i)
        s[i] = char((i * 131 + i / 7) & 0xFF);
    return s;
}

void PressEscape(TForm *Form)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(Form->Widget(), &down);
}

using BoxList = std::vector<std::pair<std::string, int>>;

// The regular files below Folder but the lock files of living download
// folders.
std::vector<std::string> DownloadsBelow(const std::string &Folder)
{
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::recursive_directory_iterator(Folder))
        if (e.is_regular_file() && e.path().filename() != ".lock")
            files.push_back(e.path().string());
    return files;
}

void ClickButton(TCalyraManagerButton *Button)
{
    QWidget *w = Button->Widget();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// The program folder of these tests: its own "URL.txt", the real pictures.
class UpdateEnvironment {
public:
    UpdateEnvironment()
    {
        const std::string real = hostpath::ProgramFolder();
        for (const char *folder : {"Resources", "Sounds", "Language Packs"})
            symlink((real + "/" + folder).c_str(), program.file(folder).c_str());
        m_program = std::make_unique<ScopedEnv>("CALYRA_PROGRAM_DIR", program.path());
        m_temp = std::make_unique<ScopedEnv>("TEMP", temp.path());
        SetStartProgramBackend([this](const std::string &p, const std::vector<std::string> &) {
            started.push_back(p);
            return true;
        });
        SetProductVersionSource([] { return WideString(u"5.0.0.9"); });
    }
    ~UpdateEnvironment()
    {
        SetStartProgramBackend({});
        SetProductVersionSource({});
    }
    // The version text at /{APP}/info.txt naming /files/Setup.exe.
    void Serve(const std::string &Version, const std::string &Payload, bool RightHash = true)
    {
        server.routes["/files/Setup.exe"] = TestRoute{};
        server.routes["/CalyraManager5000/info.txt"] = TestRoute{};
        server.routes["/files/Setup.exe"].body = Payload;
        server.routes["/CalyraManager5000/info.txt"].body =
            "ApplicationName=CalyraManager5000\r\nLatestVersion=" + Version + "\r\nLatestURL=" +
            server.url("/files/Setup.exe") + "\r\nLatestSHA256=" + (RightHash ? Sha256(Payload) : Sha256("other")) +
            "\r\n";
        program.write("URL.txt", server.url("/{APP}/info.txt"));
    }
    bool Downloaded() const
    {
        return std::find(server.requests.begin(), server.requests.end(), "GET /files/Setup.exe") !=
               server.requests.end();
    }

    TempDir program, temp;
    TestServer server;
    std::vector<std::string> started;

private:
    std::unique_ptr<ScopedEnv> m_program, m_temp;
};

using testsupport::EnglishPack;

class UpdateDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = new TForm(nullptr);
        dialog = new TOnlineUpdateForm(owner);
        dialog->OwnerCloseQuery = [this] {
            ++closeQueries;
            return allowClose;
        };
        dialog->CloseOwner = [this] { ++ownerClosed; };
    }
    void TearDown() override
    {
        delete dialog;
        delete owner;
    }
    void Check() { dialog->CalyraManagerButtonCheckClick(dialog->CalyraManagerButtonCheck); }
    void ExpectIdle()
    {
        EXPECT_FALSE(dialog->IsBusy());
        EXPECT_TRUE(dialog->CalyraManagerButtonCheck->GetEnabled());
        EXPECT_TRUE(dialog->CalyraManagerButtonClose->GetEnabled());
        EXPECT_TRUE(dialog->TntLabelPosition->GetCaption().IsEmpty());
        EXPECT_EQ(dialog->ProgressBarDownload->GetPosition(), 0);
    }
    // Text in the program's own failure box over the dialog, kept as the
    // screenshot Shot for a look, then closed with Escape.
    void ShowForALook(const WideString &Text, const char *Shot)
    {
        bool shown = false;
        WhenReady([] { return MessageBoxForm && MessageBoxForm->Widget()->isVisible(); },
                  [&] {
                      shown = true;
                      Screenshot(MessageBoxForm, Shot);
                      PressEscape(MessageBoxForm);
                  });
        ShowMessageBoxForm(dialog, Text, u"OnlineUpdate", 16);
        EXPECT_TRUE(shown);
    }
    // Runs the dialog modally; During acts on it once it shows.
    int RunModal(const std::function<void()> &During)
    {
        QTimer::singleShot(0, During);
        return ShowModal(dialog);
    }
    std::vector<std::pair<std::string, int>> Boxes() const
    {
        std::vector<std::pair<std::string, int>> v;
        for (const auto &b : shell.boxes) {
            EXPECT_EQ(b.CaptionKey, WideString(u"OnlineUpdate"));
            v.emplace_back(b.Text.ToUtf8(), b.Flags);
        }
        return v;
    }

    UpdateEnvironment env;
    ShellDoubles shell;
    TForm *owner = nullptr;
    TOnlineUpdateForm *dialog = nullptr;
    bool allowClose = true;
    int closeQueries = 0;
    int ownerClosed = 0;
};

} // namespace

TEST_F(UpdateDialog, LayoutAndTheCurrentVersion)
{
    EXPECT_EQ(dialog->GetClientWidth(), 495);
    EXPECT_EQ(dialog->GetClientHeight(), 271);
    EXPECT_EQ(dialog->TntEditCurrentVersion->GetText(), WideString(u"V5.0.0.9"));
    EXPECT_TRUE(dialog->TntEditCurrentVersion->GetReadOnly());
    EXPECT_FALSE(dialog->TntEditCurrentVersion->GetEnabled());
    EXPECT_EQ(dialog->ZerlinOnlineUpdate->GetApplicationName(), AnsiString("CalyraManager5000"));
    EXPECT_EQ(dialog->ZerlinOnlineUpdate->GetLocalPath(), AnsiString("%TEMP%\\"));
    EXPECT_EQ(dialog->HitTest(30, 30), HTCAPTION);
    EXPECT_EQ(dialog->HitTest(100, 100), HTCAPTION);  // a label
}

TEST_F(UpdateDialog, AnAddressFileEndingWithALineBreakIsRead)
{
    env.Serve("5.0.0.10", "setup");
    env.program.write("URL.txt", "# the update address\r\n" + env.server.url("/{APP}/info.txt") + "\r\n");
    shell.answers = {IDNO};
    Check();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Flags, kHeldQuestion);
    ExpectIdle();
}

TEST_F(UpdateDialog, AFailureBoxOpensInFrontOfTheDialog)
{
    // The program's own box, not the recording one; without URL.txt the
    // check fails at once.
    SetMessageBoxBackend(ShowMessageBoxForm);
    struct {
        bool shown = false;
        QWindow *parent = nullptr;
        bool onTop = false, modal = false;
    } box;
    const int result = RunModal([&] {
        WhenReady([] { return MessageBoxForm && MessageBoxForm->Widget()->isVisible(); },
                  [&] {
                      QWidget *w = MessageBoxForm->Widget();
                      box.shown = true;
                      box.parent = w->windowHandle()->transientParent();
                      box.onTop = (w->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
                      box.modal = w->isModal();
                      PressEscape(MessageBoxForm);
                  });
        // The user clicks "Check now".
        QWidget *check = dialog->CalyraManagerButtonCheck->Widget();
        QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, check->rect().center());
        PressEscape(dialog);
    });
    EXPECT_EQ(result, mrCancel);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.parent, dialog->Widget()->windowHandle());
    EXPECT_TRUE(box.onTop);  // the update dialog stays on top
    EXPECT_TRUE(box.modal);
}

// Return held down on "Check now": the check runs at once (a fast server),
// and the key's repeats and its release reach the question that follows.
// They answer nothing: no download starts, until a key pressed while the
// question shows answers it.
TEST_F(UpdateDialog, AHeldReturnAnswersNoQuestion)
{
    env.Serve("5.0.0.10", "setup");
    SetMessageBoxBackend(ShowMessageBoxForm);
    auto key = [](QWidget *Window, bool Press, Qt::Key Key, bool Repeat = false) {
        QTest::simulateEvent(Window->windowHandle(), Press, Key, Qt::NoModifier,
                             Key == Qt::Key_Return ? QStringLiteral("\r") : QString(), Repeat);
    };
    // Every question that shows gets the held key's repeats and its
    // release; one that still asks then gets Escape, pressed now: No.
    std::vector<bool> openAfterHeldKey;
    std::function<void()> watch = [&] {
        WhenReady([] { return MessageBoxForm && IsModal(MessageBoxForm) && !IsModalEnding(MessageBoxForm); },
                  [&] {
                      QWidget *box = MessageBoxForm->Widget();
                      QApplication::setActiveWindow(box);
                      for (int i = 0; i < 15; ++i)
                          key(box, true, Qt::Key_Return, true);
                      key(box, false, Qt::Key_Return);
                      openAfterHeldKey.push_back(!IsModalEnding(MessageBoxForm));
                      if (openAfterHeldKey.back())
                          key(box, true, Qt::Key_Escape);
                      // A question the key answered leads to the next one;
                      // one answered No leads to none, and no watch is left
                      // behind for a later test's box.
                      else if (openAfterHeldKey.size() < 3)
                          watch();
                  });
    };
    const int result = RunModal([&] {
        QApplication::setActiveWindow(dialog->Widget());
        dialog->CalyraManagerButtonCheck->SetFocus();
        watch();
        // Pressed on "Check now"; the check, its question and the answer
        // run before the press is over.
        key(dialog->Widget(), true, Qt::Key_Return);
        PressEscape(dialog);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(openAfterHeldKey, std::vector<bool>{true});
    EXPECT_TRUE(std::find(env.server.requests.begin(), env.server.requests.end(), "GET /CalyraManager5000/info.txt") !=
                env.server.requests.end());
    EXPECT_FALSE(env.Downloaded());
    EXPECT_TRUE(env.started.empty());
    EXPECT_EQ(ownerClosed, 0);
}

// Return held down on "Check now" while the server keeps the check
// waiting: the keyboard is on Cancel then, and the key's repeats do not
// press it; a Return pressed now does.
TEST_F(UpdateDialog, AHeldReturnDoesNotPressCancel)
{
    env.Serve("5.0.0.10", "setup");
    env.server.routes["/CalyraManager5000/info.txt"].silent = true;
    dialog->ZerlinOnlineUpdate->RequestTimeoutMs = 600000;
    auto key = [](QWidget *Window, bool Press, Qt::Key Key, bool Repeat = false) {
        QTest::simulateEvent(Window->windowHandle(), Press, Key, Qt::NoModifier,
                             Key == Qt::Key_Return ? QStringLiteral("\r") : QString(), Repeat);
    };
    int cancels = 0;
    const auto cancel = dialog->CalyraManagerButtonCancel->OnClick;
    dialog->CalyraManagerButtonCancel->OnClick = [&](TObject *Sender) {
        ++cancels;
        cancel(Sender);
    };
    int cancelsAfterHeldKey = -1;
    const int result = RunModal([&] {
        QApplication::setActiveWindow(dialog->Widget());
        dialog->CalyraManagerButtonCheck->SetFocus();
        WhenReady([&] { return !env.server.requests.empty(); },
                  [&] {
                      QWidget *w = dialog->Widget();
                      for (int i = 0; i < 15; ++i)
                          key(w, true, Qt::Key_Return, true);
                      key(w, false, Qt::Key_Return);
                      cancelsAfterHeldKey = cancels;
                      // Pressed now, on Cancel.
                      key(w, true, Qt::Key_Return);
                      key(w, false, Qt::Key_Return);
                  });
        key(dialog->Widget(), true, Qt::Key_Return);  // on "Check now"; the check runs meanwhile
        PressEscape(dialog);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(cancelsAfterHeldKey, 0);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(dialog->ZerlinOnlineUpdate->GetLastError(), ueCancelled);
    EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(UpdateDialog, VersionsComparedPartByPartAsNumbers)
{
    enum Outcome { Offered, NoNewVersion, NotUnderstood };
    struct Case {
        const char *latest;
        Outcome outcome;
        const char *shown;  // the version the offer names
    } cases[] = {
        {"5.0.0.9", NoNewVersion, ""},
        {"5.0.0.9 ", NoNewVersion, ""},  // the running version with a blank
        {" 5.0.0.8", NoNewVersion, ""},
        {"4.9.9.99", NoNewVersion, ""},
        {"5.0.0.10", Offered, "5.0.0.10"},
        {" 5.0.0.10 ", Offered, "5.0.0.10"},
        {"5.0.1.0", Offered, "5.0.1.0"},
        {"abc", NotUnderstood, ""},
        {"latest", NotUnderstood, ""},
        {"5.0.0.8-beta", NotUnderstood, ""},
        {"5.0.0.10-beta", NotUnderstood, ""},
        {"5.1", NotUnderstood, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.latest);
        shell.boxes.clear();
        env.server.requests.clear();
        env.Serve(c.latest, "setup");
        shell.answers = {IDNO};
        Check();
        ASSERT_EQ(shell.boxes.size(), 1u);
        if (c.outcome == Offered) {
            EXPECT_EQ(shell.boxes[0].Flags, kHeldQuestion);
            EXPECT_NE(shell.boxes[0].Text.ToUtf8().find(std::string("==> V") + c.shown + "   "), std::string::npos);
        } else if (c.outcome == NoNewVersion) {
            EXPECT_EQ(Boxes(), (BoxList{{"[OnlineUpdate::NoNewVersion]", 64}}));
        } else {
            EXPECT_EQ(Boxes(), (BoxList{{"[OnlineUpdate::NotUnderstood]", 16}}));
        }
        // No stays idle and downloads nothing.
        EXPECT_FALSE(env.Downloaded());
        ExpectIdle();
    }
}

TEST_F(UpdateDialog, EachFailedCheckSaysWhatWentWrong)
{
    const std::string urlFile = env.program.file("URL.txt");
    auto serveText = [&](const std::string &Text) {
        env.server.routes["/CalyraManager5000/info.txt"] = TestRoute{};
        env.server.routes["/CalyraManager5000/info.txt"].body = Text;
    };
    struct Case {
        const char *name;
        std::function<void()> set;
        std::string box;
    } cases[] = {
        {"no URL.txt", [&] { std::filesystem::remove(urlFile); },
         "[OnlineUpdate::NoUpdateAddress] '" + urlFile + "'."},
        {"URL.txt without an address", [&] { env.program.write("URL.txt", "\n\n"); },
         "[OnlineUpdate::NoUpdateAddress] '" + urlFile + "'."},
        {"the server is down", [&] { env.program.write("URL.txt", "http://127.0.0.1:1/{APP}/info.txt\n"); },
         "[OnlineUpdate::CannotConnect]"},
        {"a redirection to a server that takes no connection",
         [&] {
             env.server.routes["/CalyraManager5000/info.txt"].status = 302;
             env.server.routes["/CalyraManager5000/info.txt"].location = "http://127.0.0.1:1/info.txt";
         },
         "[OnlineUpdate::CannotConnect]"},
        {"no version text there", [&] { env.server.routes.erase("/CalyraManager5000/info.txt"); },
         "[OnlineUpdate::ServerError]\r\n\r\nHTTP 404"},
        {"a server error", [&] { env.server.routes["/CalyraManager5000/info.txt"].status = 500; },
         "[OnlineUpdate::ServerError]\r\n\r\nHTTP 500"},
        {"no update file there", [&] { env.server.routes.erase("/files/Setup.exe"); },
         "[OnlineUpdate::ServerError]\r\n\r\nHTTP 404"},
        {"another program's version text",
         [&] { serveText("ApplicationName=CalyraManager4000\r\nLatestVersion=5.0.1.0\r\nLatestURL=x\r\n"); },
         "[OnlineUpdate::WrongApplication]"},
        {"not a version text", [&] { serveText("<html>It works!</html>"); }, "[OnlineUpdate::NotUnderstood]"},
        // Servers that were reached: their answers are told as they are.
        {"an answer in another protocol",
         [&] {
             env.server.routes["/CalyraManager5000/info.txt"].notHttp = true;
             env.server.routes["/CalyraManager5000/info.txt"].raw = "220 mail.example ESMTP\r\n";
         },
         "[OnlineUpdate::NotHttp]"},
        {"a version text shorter than its length",
         [&] {
             TestRoute &info = env.server.routes["/CalyraManager5000/info.txt"];
             info.getLength = std::to_string(info.body.size() + 10);
         },
         "[OnlineUpdate::AnswerCut]"},
        {"an endless version text",
         [&] {
             serveText("ApplicationName=CalyraManager5000\r\n");
             env.server.routes["/CalyraManager5000/info.txt"].endless = true;
             env.server.routes["/CalyraManager5000/info.txt"].getLength = "-";
         },
         "[OnlineUpdate::NotUnderstood]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env.Serve("5.0.0.10", "setup");
        c.set();
        shell.boxes.clear();
        Check();
        EXPECT_EQ(Boxes(), (BoxList{{c.box, 16}}));
        ExpectIdle();
    }
}

TEST_F(UpdateDialog, TheQuestionGivesTheSizeTheServerTells)
{
    env.Serve("5.0.0.10", Pattern(12345));
    shell.answers = {IDNO};
    Check();
    const std::string size = FormatByteSize(12345).ToUtf8();
    EXPECT_EQ(Boxes(), (BoxList{{"[OnlineUpdate::NewVersionAvailable]\r\n\r\n==> V5.0.0.10   (" + size +
                                   ")\r\n\r\n[OnlineUpdate::AskForDownload]",
                               kHeldQuestion}}));

    // Without a size nothing is offered: the download could not be checked.
    shell.boxes.clear();
    env.server.routes["/files/Setup.exe"].headSendsLength = false;
    shell.answers = {IDNO};
    Check();
    EXPECT_EQ(Boxes(), (BoxList{{"[OnlineUpdate::CannotVerify]", 16}}));
}

TEST_F(UpdateDialog, ProgressWhileDownloading)
{
    const std::string payload = Pattern(400000);
    env.Serve("5.0.0.10", payload);
    // The units as the English pack words them, for the screenshot.
    shell.engine.Texts[u"Messages::KiloByte"] = u"KB";
    shell.engine.Texts[u"Messages::Bytes"] = u"Bytes";
    struct Seen {
        int max, position;
        std::string label;
        bool busy, modal;
    };
    std::vector<Seen> seen;
    auto own = dialog->ZerlinOnlineUpdate->OnNotifyDownloadProgression;
    dialog->ZerlinOnlineUpdate->OnNotifyDownloadProgression = [&](TObject *s, int p, int r) {
        own(s, p, r);
        seen.push_back({dialog->ProgressBarDownload->GetMax(), dialog->ProgressBarDownload->GetPosition(),
                        dialog->TntLabelPosition->GetCaption().ToUtf8(), dialog->IsBusy(), IsModal(dialog)});
        if (seen.size() == 1)
            Screenshot(dialog, "onlineupdate-downloading.png");
    };
    shell.answers = {IDYES, IDNO};
    bool openAfter = false;
    const int result = RunModal([&] {
        Check();
        openAfter = IsModal(dialog);
        ExpectIdle();
        Press(dialog->CalyraManagerButtonClose);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(openAfter);
    // How many events depends on how the bytes arrive: at least one.
    ASSERT_GE(seen.size(), 1u);
    for (const Seen &s : seen) {
        EXPECT_EQ(s.max, int(payload.size()));
        EXPECT_EQ(s.label, FormatByteSize(s.position).ToUtf8());
        EXPECT_TRUE(s.busy);
        EXPECT_TRUE(s.modal);
    }
    EXPECT_EQ(seen.back().position, int(payload.size()));
    EXPECT_EQ(Boxes().back(), (std::pair<std::string, int>{
                                  "[OnlineUpdate::DownloadSucceeded]\r\n\r\n[OnlineUpdate::AskForInstall]", kHeldQuestion}));
    EXPECT_EQ(closeQueries, 0);
    EXPECT_TRUE(env.started.empty());
}

TEST_F(UpdateDialog, AFailedDownloadIsAnErrorUpdating)
{
    env.Serve("5.0.0.10", Pattern(50000));
    env.server.routes["/files/Setup.exe"].truncateAt = 1000;
    shell.answers = {IDYES};
    Check();
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(Boxes()[1], (std::pair<std::string, int>{"[OnlineUpdate::ErrorUpdating]", 16}));
    ExpectIdle();
}

// The installer the system will not start: the message names the file and
// gives the system's own reason; the dialog stays and can check again. With
// the English pack in the program's own message box, for a look.
TEST_F(UpdateDialog, AnInstallerTheSystemWillNotStartIsToldWithTheReason)
{
    env.Serve("5.0.0.10", "setup data, no program");
    SetStartProgramBackend({});  // the system's own start
    shell.answers = {IDYES, IDYES};
    Check();
    ASSERT_EQ(shell.boxes.size(), 3u);
    const std::string setup = dialog->ZerlinOnlineUpdate->GetFullLocalFileName().str();
    EXPECT_EQ(Boxes()[2], (std::pair<std::string, int>{"[OnlineUpdate::CannotInstall] '" + setup +
                                                           "'.\r\n\r\n" + std::strerror(ENOEXEC),
                                                       16}));
    EXPECT_EQ(closeQueries, 1);
    EXPECT_EQ(ownerClosed, 0);
    ExpectIdle();

    // The same failure in the program's own box, in English.
    EnglishPack english;
    const std::string text = dialog->FailureText().ToUtf8();
    EXPECT_EQ(text, "Unable to start the update '" + setup + "'.\r\n\r\n" + std::strerror(ENOEXEC));
    ShowForALook(dialog->FailureText(), "onlineupdate-cannot-start.png");
}

// An https address whose server takes the connection and hangs up in the
// handshake: the server was reached, and the message says the secure
// connection failed, not that it cannot be reached.
TEST_F(UpdateDialog, AFailedHandshakeIsToldInItsOwnWords)
{
    MuteServer hangsUp(true);
    env.program.write("URL.txt", hangsUp.url("https", "/{APP}/info.txt"));
    Check();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(Boxes()[0], (std::pair<std::string, int>{"[OnlineUpdate::HandshakeFailed]", 16}));
    EXPECT_GT(hangsUp.taken, 0);
    ExpectIdle();

    // In the program's own box, in English, for a look.
    EnglishPack english;
    ShowForALook(dialog->FailureText(), "onlineupdate-handshake-failed.png");
}

// An installer script that is there but cannot be run, since the program
// its first line names is missing: the system says only that something
// was not found, and the message names what.
TEST_F(UpdateDialog, AnInstallerScriptWhoseInterpreterIsMissingNamesIt)
{
    const struct {
        const char *name;
        std::string script;
        std::string missing;  // "" when no interpreter is missing
    } cases[] = {
        {"an interpreter that is not installed", "#!/opt/no-such-shell/bin/sh -e\nexit 0\n", "/opt/no-such-shell/bin/sh"},
        {"blanks before it", "#! \t/opt/no-such-shell/bin/sh\nexit 0\n", "/opt/no-such-shell/bin/sh"},
        {"a line ended as on Windows", "#!/bin/sh\r\nexit 0\r\n", "/bin/sh\\r"},
    };
    SetStartProgramBackend({});  // the system's own start
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shell.boxes.clear();
        env.Serve("5.0.0.10", c.script);
        shell.answers = {IDYES, IDYES};
        Check();
        ASSERT_EQ(shell.boxes.size(), 3u);
        const std::string setup = dialog->ZerlinOnlineUpdate->GetFullLocalFileName().str();
        EXPECT_EQ(Boxes()[2], (std::pair<std::string, int>{"[OnlineUpdate::CannotInstall] '" + setup + "'.\r\n\r\n" +
                                                               std::strerror(ENOENT) +
                                                               "\r\n\r\n[OnlineUpdate::MissingInterpreter] '" +
                                                               c.missing + "'.",
                                                           16}));
        EXPECT_EQ(ownerClosed, 0);
        ExpectIdle();
    }

    // The last one in the program's own box, in English, for a look.
    EnglishPack english;
    const std::string text = dialog->FailureText().ToUtf8();
    EXPECT_NE(text.find("the program that its first line names to run it is missing '/bin/sh\\r'."), std::string::npos)
        << text;
    ShowForALook(dialog->FailureText(), "onlineupdate-missing-interpreter.png");
}

// TEMP on a disk mounted noexec (a small tmpfs that a child test mounts
// for itself). An update downloaded before the disk went noexec is refused
// at its start with the system's reason and what to do; from then on each
// try is told so before anything is downloaded.
TEST(UpdateDialogNoExec, TheReasonAndWhatToDoAreToldAndNothingIsDownloadedAgain)
{
    TempDir dir;
    const std::string disk = dir.file("disk");
    std::filesystem::create_directories(disk);
    TmpfsChildTest child("UpdateDialogNoExecChild.DISABLED_OnTheMountedDisk",
                         {{"CALYRA_CHILD_DISK", disk}, {"TMPDIR", dir.path()}}, dir.file("child.out"), disk,
                         4 << 20);
    if (!child.ExpectPassed(120000))
        GTEST_SKIP() << child.WhyNotRun();
}

class UpdateDialogNoExecChild : public UpdateDialog {};

TEST_F(UpdateDialogNoExecChild, DISABLED_OnTheMountedDisk)
{
    const char *disk = std::getenv("CALYRA_CHILD_DISK");
    ASSERT_TRUE(disk);
    ASSERT_TRUE(IsTmpfsOfSize(disk, 4 << 20));
    ScopedEnv temp("TEMP", disk);
    env.Serve("5.0.0.10", "#!/bin/sh\nexit 0\n");
    SetStartProgramBackend({});  // the system's own start
    // The disk goes noexec while the main window is asked to close, after
    // the download.
    bool refused = false;
    dialog->OwnerCloseQuery = [&] {
        ++closeQueries;
        refused = !RemountInChild(disk, MS_NOEXEC);
        return true;
    };
    shell.answers = {IDYES, IDYES};
    Check();
    if (refused)
        return;
    ASSERT_EQ(shell.boxes.size(), 3u);
    const std::string setup = dialog->ZerlinOnlineUpdate->GetFullLocalFileName().str();
    EXPECT_EQ(setup.rfind(disk, 0), 0u);
    EXPECT_EQ(Boxes()[2], (std::pair<std::string, int>{"[OnlineUpdate::CannotInstall] '" + setup + "'.\r\n\r\n" +
                                                           std::strerror(EACCES) +
                                                           "\r\n\r\n[OnlineUpdate::RunFromAnotherFolder]",
                                                       16}));
    EXPECT_EQ(ownerClosed, 0);
    ExpectIdle();

    const std::string folder = dialog->ZerlinOnlineUpdate->GetDownloadFolder().str();
    EXPECT_EQ(folder.rfind(disk, 0), 0u);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt));
        shell.boxes.clear();
        env.server.requests.clear();
        shell.answers = {IDYES};
        Check();
        ASSERT_EQ(shell.boxes.size(), 2u);
        EXPECT_EQ(shell.boxes[0].Flags, kHeldQuestion);
        EXPECT_EQ(Boxes()[1], (std::pair<std::string, int>{"[OnlineUpdate::NoExecFolder] '" + folder +
                                                               "'.\r\n\r\n[OnlineUpdate::RunFromAnotherFolder]",
                                                           16}));
        EXPECT_FALSE(env.Downloaded());
        EXPECT_TRUE(DownloadsBelow(disk).empty());
        ExpectIdle();
    }
    // The program's own box in English, for a look.
    EnglishPack english;
    ShowForALook(dialog->FailureText(), "onlineupdate-noexec.png");
}

TEST_F(UpdateDialog, TheOwnerRefusingToCloseStopsBeforeTheInstaller)
{
    env.Serve("5.0.0.10", "setup");
    allowClose = false;
    shell.answers = {IDYES, IDYES};
    Check();
    EXPECT_EQ(closeQueries, 1);
    EXPECT_EQ(shell.boxes.size(), 2u);
    EXPECT_TRUE(env.started.empty());
    EXPECT_EQ(ownerClosed, 0);
    ExpectIdle();
}

TEST_F(UpdateDialog, TheOwnerAllowingTheInstallerStartsTheOwnerClosesOk)
{
    env.Serve("5.0.0.10", "setup");
    shell.answers = {IDYES, IDYES};
    const int result = RunModal([&] { Check(); });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(closeQueries, 1);
    ASSERT_EQ(env.started.size(), 1u);
    EXPECT_NE(env.started[0].find("Setup.exe"), std::string::npos);
    EXPECT_EQ(ownerClosed, 1);
    EXPECT_EQ(shell.boxes.size(), 2u);
}

TEST_F(UpdateDialog, ADownloadIsCheckedBeforeItIsSaidToBeThere)
{
    env.Serve("5.0.0.10", "setup", false);
    shell.answers = {IDYES, IDYES};
    Check();
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(Boxes()[1], (std::pair<std::string, int>{"[OnlineUpdate::DownloadMismatch]", 16}));
    EXPECT_TRUE(DownloadsBelow(env.temp.path()).empty());
    EXPECT_EQ(closeQueries, 0);
    EXPECT_TRUE(env.started.empty());
    EXPECT_EQ(ownerClosed, 0);
    ExpectIdle();
}

// A newer update whose download could not be checked (no size, or no
// usable SHA-256) is told so at once: no download is offered.
TEST_F(UpdateDialog, AnUpdateWithoutSizeOrUsableChecksumIsToldBeforeAnyDownloadIsOffered)
{
    const std::string good = Sha256("setup");
    const struct {
        const char *name;
        const char *version;
        std::function<void(TestRoute &Info, TestRoute &File)> set;
        std::string box;
        int flags;
    } cases[] = {
        {"no size", "5.0.0.10", [](TestRoute &, TestRoute &File) { File.headSendsLength = false; },
         "[OnlineUpdate::CannotVerify]", 16},
        {"no LatestSHA256", "5.0.0.10",
         [&](TestRoute &Info, TestRoute &) { Info.body.erase(Info.body.find("LatestSHA256=")); },
         "[OnlineUpdate::CannotVerify]", 16},
        {"an empty LatestSHA256", "5.0.0.10",
         [&](TestRoute &Info, TestRoute &) { Info.body.replace(Info.body.find(good), good.size(), ""); },
         "[OnlineUpdate::CannotVerify]", 16},
        {"a LatestSHA256 a digit short", "5.0.0.10",
         [&](TestRoute &Info, TestRoute &) { Info.body.replace(Info.body.find(good), good.size(), good.substr(1)); },
         "[OnlineUpdate::CannotVerify]", 16},
        {"a LatestSHA256 that is no hexadecimal number", "5.0.0.10",
         [&](TestRoute &Info, TestRoute &) { Info.body.replace(Info.body.find(good), 1, "g"); },
         "[OnlineUpdate::CannotVerify]", 16},
        // Nothing newer: nothing to check.
        {"the running version", "5.0.0.9",
         [&](TestRoute &Info, TestRoute &) { Info.body.replace(Info.body.find(good), good.size(), "x"); },
         "[OnlineUpdate::NoNewVersion]", 64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shell.boxes.clear();
        env.server.requests.clear();
        env.Serve(c.version, "setup");
        c.set(env.server.routes["/CalyraManager5000/info.txt"], env.server.routes["/files/Setup.exe"]);
        shell.answers = {IDYES};
        Check();
        EXPECT_EQ(Boxes(), (BoxList{{c.box, c.flags}}));
        EXPECT_FALSE(env.Downloaded());
        EXPECT_TRUE(DownloadsBelow(env.temp.path()).empty());
        ExpectIdle();
    }
    // In the program's own box, in English, for a look.
    EnglishPack english;
    ShowForALook(TranslateText(u"OnlineUpdate", u"CannotVerify"), "onlineupdate-cannot-verify.png");
}

// The download folder (TEMP) is not there: the message names it and gives
// the system's reason; nothing is downloaded, and the dialog can check
// again.
TEST_F(UpdateDialog, ADownloadFolderThatIsNotThereIsNamedWithTheReason)
{
    env.Serve("5.0.0.10", "setup");
    const std::string missing = env.temp.file("gone");
    ScopedEnv temp("TEMP", missing);
    shell.answers = {IDYES};
    Check();
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[0].Flags, kHeldQuestion);
    const std::string folder = dialog->ZerlinOnlineUpdate->GetDownloadFolder().str();
    EXPECT_EQ(folder.rfind(missing, 0), 0u);
    EXPECT_EQ(Boxes()[1], (std::pair<std::string, int>{"[OnlineUpdate::CannotSaveDownload] '" + folder + "'.\r\n\r\n" +
                                                           std::strerror(ENOENT),
                                                       16}));
    EXPECT_FALSE(env.Downloaded());
    EXPECT_EQ(closeQueries, 0);
    ExpectIdle();

    // In the program's own box, in English, for a look.
    EnglishPack english;
    EXPECT_EQ(dialog->FailureText().ToUtf8(), "The update could not be saved in the download folder '" + folder +
                                                  "'.\r\n\r\n" + std::strerror(ENOENT));
    ShowForALook(dialog->FailureText(), "onlineupdate-no-download-folder.png");
}

// The download folder on a disk that fills up (a 3 MB update, a 1 MB tmpfs
// that a child test mounts for itself): the message names the folder and
// the system's reason, and nothing of the download is left.
TEST(UpdateDialogFullDisk, TheFolderAndTheReasonAreTold)
{
    TempDir dir;
    const std::string disk = dir.file("disk");
    std::filesystem::create_directories(disk);
    TmpfsChildTest child("UpdateDialogFullDiskChild.DISABLED_OnTheMountedDisk",
                         {{"CALYRA_CHILD_DISK", disk}, {"TMPDIR", dir.path()}}, dir.file("child.out"), disk, 1 << 20);
    if (!child.ExpectPassed(120000))
        GTEST_SKIP() << child.WhyNotRun();
}

class UpdateDialogFullDiskChild : public UpdateDialog {};

TEST_F(UpdateDialogFullDiskChild, DISABLED_OnTheMountedDisk)
{
    const char *disk = std::getenv("CALYRA_CHILD_DISK");
    ASSERT_TRUE(disk);
    ASSERT_TRUE(IsTmpfsOfSize(disk, 1 << 20));
    ScopedEnv temp("TEMP", disk);
    env.Serve("5.0.0.10", Pattern(3 << 20));
    shell.answers = {IDYES};
    Check();
    ASSERT_EQ(shell.boxes.size(), 2u);
    const std::string folder = dialog->ZerlinOnlineUpdate->GetDownloadFolder().str();
    EXPECT_EQ(folder.rfind(disk, 0), 0u);
    EXPECT_EQ(Boxes()[1], (std::pair<std::string, int>{"[OnlineUpdate::CannotSaveDownload] '" + folder + "'.\r\n\r\n" +
                                                           std::strerror(ENOSPC),
                                                       16}));
    EXPECT_TRUE(DownloadsBelow(disk).empty());
    EXPECT_EQ(closeQueries, 0);
    ExpectIdle();

    // In the program's own box, in English, for a look.
    EnglishPack english;
    ShowForALook(dialog->FailureText(), "onlineupdate-full-download-folder.png");
}

TEST_F(UpdateDialog, ADownloadThatIsNotInstalledGoesWithTheDialog)
{
    env.Serve("5.0.0.10", Pattern(20000));
    shell.answers = {IDYES, IDNO};
    Check();
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(DownloadsBelow(env.temp.path()).size(), 1u);
    delete dialog;
    dialog = nullptr;
    EXPECT_TRUE(std::filesystem::is_empty(env.temp.path()));
}

// Each way of stopping a download while its bytes trickle in: the Cancel
// button stops it and keeps the dialog; the close box, Escape and the
// window system's close (Alt+F4) stop it and close the dialog.
TEST_F(UpdateDialog, ADownloadCanBeStoppedEveryWay)
{
    enum Way { CancelButton, CloseBox, EscapeKey, WindowClose };
    for (Way way : {CancelButton, CloseBox, EscapeKey, WindowClose}) {
        SCOPED_TRACE(way);
        shell.boxes.clear();
        env.Serve("5.0.0.10", Pattern(2000000));
        TestRoute &route = env.server.routes["/files/Setup.exe"];
        route.pieceBytes = 4096;
        route.pieceMs = 20;
        // The units as the English pack words them, for the screenshot.
        shell.engine.Texts[u"Messages::KiloByte"] = u"KB";
        shell.engine.Texts[u"Messages::Bytes"] = u"Bytes";
        int events = 0;
        bool stopAsked = false;
        auto own = dialog->ZerlinOnlineUpdate->OnNotifyDownloadProgression;
        dialog->ZerlinOnlineUpdate->OnNotifyDownloadProgression = [&](TObject *s, int p, int r) {
            own(s, p, r);
            if (++events != 2)
                return;
            stopAsked = true;
            switch (way) {
            case CancelButton:
                Screenshot(dialog, "onlineupdate-cancel.png");
                ClickButton(dialog->CalyraManagerButtonCancel);
                break;
            case CloseBox: ClickButton(dialog->CalyraManagerButtonClose); break;
            case EscapeKey: windowkeys::Key(Qt::Key_Escape); break;
            case WindowClose: dialog->Widget()->windowHandle()->close(); break;
            }
        };
        shell.answers = {IDYES};
        bool openAfterStop = false;
        const int result = testsupport::RunModalActing(dialog, [&] {
            ClickButton(dialog->CalyraManagerButtonCheck);
            openAfterStop = IsModal(dialog) && !IsModalEnding(dialog);
            if (openAfterStop) {
                ExpectIdle();
                ClickButton(dialog->CalyraManagerButtonClose);
            }
        }, 60000);
        dialog->ZerlinOnlineUpdate->OnNotifyDownloadProgression = own;
        EXPECT_TRUE(stopAsked);
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(openAfterStop, way == CancelButton);
        // Only the question before the download: nothing after the stop.
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Flags, kHeldQuestion);
        EXPECT_TRUE(DownloadsBelow(env.temp.path()).empty());
        const auto answer = env.server.last("GET /files/Setup.exe");
        ASSERT_TRUE(answer);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return answer->hungUp || answer->finished; }));
        EXPECT_TRUE(answer->hungUp);
        EXPECT_TRUE(env.started.empty());
        ExpectIdle();
    }
}

TEST_F(UpdateDialog, TheCheckCanBeStoppedAndRunAgain)
{
    env.Serve("5.0.0.10", "setup");
    TestRoute &info = env.server.routes["/CalyraManager5000/info.txt"];
    info.pieceBytes = 1;
    info.pieceMs = 50;
    info.endless = true;
    bool cancelShown = false;
    env.server.onRequest = [&](const std::string &) {
        cancelShown = dialog->CalyraManagerButtonCancel->GetVisible() && !dialog->CalyraManagerButtonCheck->GetVisible();
        ClickButton(dialog->CalyraManagerButtonCancel);
    };
    Check();
    env.server.onRequest = nullptr;
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(shell.boxes.empty());
    ExpectIdle();
    EXPECT_TRUE(dialog->CalyraManagerButtonCheck->GetVisible());
    EXPECT_FALSE(dialog->CalyraManagerButtonCancel->GetVisible());
    env.Serve("5.0.0.9", "setup");
    Check();
    EXPECT_EQ(Boxes(), (BoxList{{"[OnlineUpdate::NoNewVersion]", 64}}));
}

// A double click on "Check now": the first click starts the check and puts
// Cancel in its place, where the second click lands while the check runs.
// That click does not stop the check: it runs to its end and says what it
// found. A double click on Cancel, in turn, stops the check once and does
// not start it again.
TEST_F(UpdateDialog, ADoubleClickOnCheckNowChecksOnce)
{
    env.Serve("5.0.0.9", "setup");
    const int result = RunModal([&] {
        testsupport::DoubleClickAt twice(dialog->CalyraManagerButtonCheck->Widget());
        ASSERT_TRUE(twice.Shown());
        bool cancelUnderThePointer = false;
        env.server.onRequest = [&](const std::string &Request) {
            if (Request != "GET /CalyraManager5000/info.txt")
                return;
            cancelUnderThePointer = dialog->CalyraManagerButtonCancel->GetVisible() &&
                                    !dialog->CalyraManagerButtonCheck->GetVisible();
            twice.Second();
        };
        twice.First();
        env.server.onRequest = nullptr;
        EXPECT_TRUE(cancelUnderThePointer);
        ExpectIdle();
        EndModal(dialog, mrCancel);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(Boxes(), (BoxList{{"[OnlineUpdate::NoNewVersion]", 64}}));

    // A check that trickles, stopped by a double click on Cancel: the check
    // has ended, and "Check now" is back under the pointer, when the second
    // click comes.
    shell.boxes.clear();
    env.server.requests.clear();
    TestRoute &info = env.server.routes["/CalyraManager5000/info.txt"];
    info.pieceBytes = 1;
    info.pieceMs = 50;
    info.endless = true;
    dialog->ZerlinOnlineUpdate->RequestTimeoutMs = 5000;
    RunModal([&] {
        std::unique_ptr<testsupport::DoubleClickAt> twice;
        env.server.onRequest = [&](const std::string &) {
            env.server.onRequest = nullptr;
            twice = std::make_unique<testsupport::DoubleClickAt>(dialog->CalyraManagerButtonCancel->Widget());
            twice->First();
        };
        ClickButton(dialog->CalyraManagerButtonCheck);
        ASSERT_TRUE(twice);
        ExpectIdle();
        twice->Second();
        ExpectIdle();
        EndModal(dialog, mrCancel);
    });
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(env.server.requests, std::vector<std::string>{"GET /CalyraManager5000/info.txt"});
}

TEST_F(UpdateDialog, EscapeWhenIdleCloses)
{
    EXPECT_EQ(RunModal([&] { PressEscape(dialog); }), mrCancel);
    EXPECT_EQ(RunModal([&] { Press(dialog->CalyraManagerButtonClose); }), mrCancel);
}

TEST_F(UpdateDialog, TranslatedWithTheEnglishPackKeepsItsCaptions)
{
    TTranslationEngine english(u"Calyra Manager", WideString::FromUtf8(hostpath::ProgramFile("Language Packs")),
                               u"0x0809");
    english.TranslateComponent(dialog);
    for (TControl *c : std::initializer_list<TControl *>{dialog, dialog->TntLabelTitle, dialog->TntLabelCurrentVersion,
                                                         dialog->CalyraManagerButtonCheck,
                                                         dialog->CalyraManagerButtonCancel})
        EXPECT_FALSE(c->GetCaption().IsEmpty()) << c->GetName().ToUtf8();
    EXPECT_EQ(dialog->TntEditCurrentVersion->GetText(), WideString(u"V5.0.0.9"));
    EXPECT_FALSE(dialog->CalyraManagerButtonClose->GetHint().IsEmpty());
    for (const char16_t *key : {u"CannotConnect", u"NoNewVersion", u"NewVersionAvailable", u"AskForDownload",
                                u"ErrorUpdating", u"DownloadSucceeded", u"AskForInstall", u"CannotInstall",
                                u"NoUpdateAddress", u"ServerTimeout", u"ServerError", u"WrongApplication",
                                u"NotUnderstood", u"CannotVerify", u"DownloadMismatch", u"NotHttp", u"NotTrusted",
                                u"AnswerCut", u"NoExecFolder", u"RunFromAnotherFolder", u"MissingInterpreter",
                                u"HandshakeFailed", u"CannotSaveDownload"})
        EXPECT_FALSE(english.Translate(u"OnlineUpdate", key).IsEmpty()) << WideString(key).ToUtf8();
    dialog->Show();
    Screenshot(dialog, "onlineupdate.png");
}

// ---- From the main window ----

class UpdateCommand : public MainWindowTest {
protected:
    UpdateEnvironment env;
};

TEST_F(UpdateCommand, TheCloseQueryOfTheMainWindowDecides)
{
    Build();
    form->Show();
    ShellDoubles shell;
    env.Serve("5.0.0.10", "setup");
    ProjectFile->SetModified();
    auto run = [&] {
        WhenReady([] { return OnlineUpdateForm && IsModal(OnlineUpdateForm); },
                  [] {
                      OnlineUpdateForm->CalyraManagerButtonCheckClick(OnlineUpdateForm);
                      if (OnlineUpdateForm && IsModal(OnlineUpdateForm))
                          Press(OnlineUpdateForm->CalyraManagerButtonClose);
                  });
        form->ActionToolOnlineUpdate->Execute();
    };
    // Cancel to the unsaved-changes question: no installer, the window stays.
    shell.answers = {IDYES, IDYES, IDCANCEL};
    run();
    ASSERT_EQ(shell.boxes.size(), 3u);
    EXPECT_EQ(shell.boxes[2].CaptionKey, WideString(u"ProjectHasChanged"));
    EXPECT_TRUE(env.started.empty());
    EXPECT_TRUE(form->GetVisible());
    EXPECT_EQ(OnlineUpdateForm, nullptr);

    // No (close without saving): the installer starts, the window closes.
    shell.boxes.clear();
    shell.answers = {IDYES, IDYES, IDNO};
    run();
    ASSERT_EQ(shell.boxes.size(), 3u);
    EXPECT_EQ(env.started.size(), 1u);
    EXPECT_FALSE(form->GetVisible());
    EXPECT_EQ(OnlineUpdateForm, nullptr);
    // The window asked the application to end; the tests' later event loops
    // must run again (exec clears the request when it returns).
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// The window system's close (Alt+F4) during a download, and F11 on the main
// window right after: the download stops, the dialog closes, and no second
// dialog opens beside the first.
TEST_F(UpdateCommand, NoSecondDialogWhileADownloadRuns)
{
    Build();
    form->Show();
    ShellDoubles shell;
    env.Serve("5.0.0.10", Pattern(2000000));
    env.server.routes["/files/Setup.exe"].pieceBytes = 4096;
    env.server.routes["/files/Setup.exe"].pieceMs = 20;
    int made = 0;
    const auto maker = SecondaryForms().MakeOnlineUpdateDialog;
    SecondaryForms().MakeOnlineUpdateDialog = [&, maker](TComponent *Owner) -> TForm * {
        auto *dialog = static_cast<TOnlineUpdateForm *>(maker(Owner));
        if (++made > 1) {
            // A second one would wait for a person: it is closed at once.
            WhenReady([dialog] { return IsModal(dialog); }, [dialog] { EndModal(dialog, mrCancel); });
            return dialog;
        }
        auto own = dialog->ZerlinOnlineUpdate->OnNotifyDownloadProgression;
        auto events = std::make_shared<int>(0);
        dialog->ZerlinOnlineUpdate->OnNotifyDownloadProgression = [this, dialog, own, events](TObject *s, int p, int r) {
            own(s, p, r);
            if (++*events != 2)
                return;
            dialog->Widget()->windowHandle()->close();
            QTest::keyClick(form->Widget(), Qt::Key_F11);
        };
        return dialog;
    };
    shell.answers = {IDYES};
    WhenReady([] { return OnlineUpdateForm && IsModal(OnlineUpdateForm); },
              [] { ClickButton(OnlineUpdateForm->CalyraManagerButtonCheck); });
    QTest::keyClick(form->Widget(), Qt::Key_F11);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(OnlineUpdateForm, nullptr);
    // Only the question before the download; one download, stopped.
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Flags, kHeldQuestion);
    EXPECT_EQ(std::count(env.server.requests.begin(), env.server.requests.end(), "GET /files/Setup.exe"), 1);
    const auto answer = env.server.last("GET /files/Setup.exe");
    ASSERT_TRUE(answer);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return answer->hungUp || answer->finished; }));
    EXPECT_TRUE(answer->hungUp);
    EXPECT_TRUE(std::filesystem::is_empty(env.temp.path()));
    EXPECT_TRUE(env.started.empty());
    EXPECT_TRUE(form->GetVisible());
}

// ---- Through a real X server ----
//
// Return held or typed quickly on "Check now", as the window system sends
// it: a private X server with its key repeat on, the keys and clicks of a
// person through XTest. The program's own boxes ask. Each test runs in a
// child process whose windows are on that server and waits on what has
// arrived, counted as it arrives, never on the time.

namespace {

constexpr unsigned long kXReturn = 0xff0d, kXEscape = 0xff1b, kXShiftL = 0xffe1;
// A key repeat that begins soon and comes often.
const std::vector<std::string> kFastRepeat = {"-ardelay", "150", "-arinterval", "15"};

class UpdateDialogOnX : public UpdateDialog {
protected:
    void SetUp() override
    {
        UpdateDialog::SetUp();
        SetMessageBoxBackend(ShowMessageBoxForm);
        input = std::make_unique<XTestInput>(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        ASSERT_TRUE(input->Why().empty()) << input->Why();
    }
    static bool Until(const std::function<bool()> &Done) { return testsupport::InputTally::Until(Done); }
    static bool HasKeyboard(QWidget *Window)
    {
        return Until([Window] { return QGuiApplication::focusWindow() == Window->windowHandle(); });
    }
    static bool BoxAsks() { return MessageBoxForm && IsModal(MessageBoxForm) && !IsModalEnding(MessageBoxForm); }
    static bool BoxButtonsWait()
    {
        for (TCalyraManagerButton *b : MessageBoxForm->Buttons)
            if (b->GetVisible() && b->GetEnabled())
                return false;
        return true;
    }
    // Presses and lets go of a key nothing takes notice of, and waits until
    // its release has arrived: every key sent before it has.
    bool AllKeysArrived(testsupport::InputTally &Tally)
    {
        const int before = Tally.releases;
        input->Key(kXShiftL, true, 1);
        input->Key(kXShiftL, false, 1);
        return Until([&] { return Tally.releases > before && Tally.lastReleasedKey == Qt::Key_Shift; });
    }
    // Shows the dialog with the keyboard on "Check now" and runs Act; the
    // dialog is closed after it.
    int RunWithKeyboardOnCheck(const std::function<void()> &Act)
    {
        return testsupport::RunModalActing(
            dialog,
            [&] {
                dialog->Widget()->activateWindow();
                EXPECT_TRUE(HasKeyboard(dialog->Widget()));
                dialog->CalyraManagerButtonCheck->SetFocus();
                Act();
                if (IsModal(dialog) && !IsModalEnding(dialog))
                    EndModal(dialog, mrCancel);
            },
            110000);
    }
    int InfoRequests() const
    {
        return int(std::count(env.server.requests.begin(), env.server.requests.end(), "GET /CalyraManager5000/info.txt"));
    }

    std::unique_ptr<XTestInput> input;
};

class UpdateDialogOnXChild : public UpdateDialogOnX {};

} // namespace

// Return held on "Check now" (a fast server): the check runs, and the
// question "Download it now?" gets the key's repeats, in both forms, once
// its first moments are over, then the key's release. It stays; Escape,
// pressed then, says No: nothing is downloaded.
TEST(UpdateDialogOnRealX, AHeldReturnOnCheckNowAnswersNoQuestion)
{
    RunOnPrivateX("UpdateDialogOnXChild.DISABLED_AHeldReturnOnCheckNowAnswersNoQuestion", kFastRepeat);
}

TEST_F(UpdateDialogOnXChild, DISABLED_AHeldReturnOnCheckNowAnswersNoQuestion)
{
    env.Serve("5.0.0.10", "setup");
    testsupport::ScriptedHoldClock clock;
    struct {
        bool asked = false, openAfterRepeats = false, openAfterKeyUp = false;
        int marked = -1, unmarked = -1;
    } seen;
    RunWithKeyboardOnCheck([&] {
        WhenReady(BoxAsks, [&] {
            seen.asked = true;
            QPointer<QWidget> box(MessageBoxForm->Widget());
            // Its first moments are over: only the held key is left to answer it.
            clock.Elapse();
            testsupport::InputTally tally(box);
            EXPECT_TRUE(HasKeyboard(box));
            EXPECT_TRUE(Until([&] { return !BoxAsks() || (tally.Repeats() >= 12 && tally.unmarkedRepeats >= 3); }));
            seen.marked = tally.markedRepeats;
            seen.unmarked = tally.unmarkedRepeats;
            seen.openAfterRepeats = BoxAsks();
            input->Key(kXReturn, false);
            if (box) {
                EXPECT_TRUE(AllKeysArrived(tally));
            }
            seen.openAfterKeyUp = BoxAsks();
            if (seen.openAfterKeyUp) {
                input->Key(kXEscape, true, 1);
                input->Key(kXEscape, false, 1);
            }
        });
        ASSERT_TRUE(input->Key(kXReturn, true));
        EXPECT_TRUE(Until([&] { return seen.asked && !BoxAsks() && !dialog->IsBusy(); }));
    });
    EXPECT_TRUE(seen.asked);
    EXPECT_TRUE(seen.openAfterRepeats) << seen.marked << " marked and " << seen.unmarked << " unmarked repeats";
    EXPECT_TRUE(seen.openAfterKeyUp);
    EXPECT_GE(seen.unmarked, 3);
    EXPECT_EQ(InfoRequests(), 1);
    EXPECT_FALSE(env.Downloaded());
    EXPECT_TRUE(env.started.empty());
    EXPECT_EQ(ownerClosed, 0);
}

// Return held on "Check now" while the server keeps the check waiting: the
// keyboard is on Cancel then, and the key's repeats, in both forms, do not
// press it. Once the check is stopped with the mouse, the keyboard is on
// "Check now" again, the key still held: its repeats do not check again.
TEST(UpdateDialogOnRealX, AHeldReturnPressesNeitherCancelNorCheckNowAgain)
{
    RunOnPrivateX("UpdateDialogOnXChild.DISABLED_AHeldReturnPressesNeitherCancelNorCheckNowAgain", kFastRepeat);
}

TEST_F(UpdateDialogOnXChild, DISABLED_AHeldReturnPressesNeitherCancelNorCheckNowAgain)
{
    env.Serve("5.0.0.10", "setup");
    env.server.routes["/CalyraManager5000/info.txt"].silent = true;
    dialog->ZerlinOnlineUpdate->RequestTimeoutMs = 600000;
    int cancels = 0;
    const auto cancel = dialog->CalyraManagerButtonCancel->OnClick;
    dialog->CalyraManagerButtonCancel->OnClick = [&](TObject *Sender) {
        ++cancels;
        cancel(Sender);
    };
    struct {
        int cancelsWhileHeld = -1, requestsWhileHeld = -1, requestsAfterStop = -1;
        bool checkNowHasKeyboard = false;
    } seen;
    RunWithKeyboardOnCheck([&] {
        testsupport::InputTally tally(dialog->Widget());
        // While the check runs (in its own loop, inside the key's press).
        bool stopped = false;
        WhenReady([&] { return InfoRequests() >= 1 && tally.Repeats() >= 12 && tally.unmarkedRepeats >= 3; },
                  [&] {
                      seen.cancelsWhileHeld = cancels;
                      seen.requestsWhileHeld = InfoRequests();
                      // A click stops the check, the key still held.
                      QWidget *c = dialog->CalyraManagerButtonCancel->Widget();
                      const QPoint at = c->mapToGlobal(c->rect().center());
                      input->MoveTo(at.x(), at.y());
                      input->Button(1, true, 1);
                      input->Button(1, false, 1);
                      stopped = true;
                  });
        ASSERT_TRUE(input->Key(kXReturn, true));
        EXPECT_TRUE(Until([&] { return stopped && !dialog->IsBusy(); }));
        seen.checkNowHasKeyboard = dialog->CalyraManagerButtonCheck->Widget()->hasFocus();
        const int repeats = tally.Repeats(), unmarked = tally.unmarkedRepeats;
        EXPECT_TRUE(Until([&] { return tally.Repeats() >= repeats + 12 && tally.unmarkedRepeats >= unmarked + 3; }));
        seen.requestsAfterStop = InfoRequests();
        input->Key(kXReturn, false);
        EXPECT_TRUE(AllKeysArrived(tally));
        EXPECT_TRUE(Until([&] { return !dialog->IsBusy(); }));
    });
    EXPECT_EQ(seen.cancelsWhileHeld, 0);
    EXPECT_EQ(seen.requestsWhileHeld, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(seen.checkNowHasKeyboard);
    EXPECT_EQ(seen.requestsAfterStop, 1);
    EXPECT_EQ(InfoRequests(), 1);
}

// Three Returns typed quickly on "Check now" (a fast server): the first
// checks, and the next two reach the question "Download it now?" in its
// first moments, while its buttons wait: they answer nothing. Once its time
// has passed, its buttons take answers; Escape says No.
TEST(UpdateDialogOnRealX, QuickReturnsOnCheckNowDoNotAnswerTheDownloadQuestion)
{
    RunOnPrivateX("UpdateDialogOnXChild.DISABLED_QuickReturnsOnCheckNowDoNotAnswerTheDownloadQuestion", kFastRepeat);
}

TEST_F(UpdateDialogOnXChild, DISABLED_QuickReturnsOnCheckNowDoNotAnswerTheDownloadQuestion)
{
    env.Serve("5.0.0.10", "setup");
    testsupport::ScriptedHoldClock clock;
    struct {
        bool asked = false, openAfterKeys = false, waitedAfterKeys = false, takesAnswersAfterTime = false;
        int presses = 0;
    } seen;
    RunWithKeyboardOnCheck([&] {
        WhenReady(BoxAsks, [&] {
            seen.asked = true;
            QPointer<QWidget> box(MessageBoxForm->Widget());
            testsupport::InputTally tally(box);
            EXPECT_TRUE(HasKeyboard(box));
            input->Key(kXReturn, false);
            for (int i = 0; i < 2; ++i) {
                input->Key(kXReturn, true, 1);
                input->Key(kXReturn, false, 1);
            }
            EXPECT_TRUE(AllKeysArrived(tally));
            seen.presses = tally.presses;
            seen.openAfterKeys = BoxAsks();
            seen.waitedAfterKeys = seen.openAfterKeys && BoxButtonsWait();
            if (seen.openAfterKeys)
                Screenshot(MessageBoxForm, "onlineupdate-question-waits.png");
            clock.Elapse();
            seen.takesAnswersAfterTime = BoxAsks() && !BoxButtonsWait();
            if (BoxAsks()) {
                input->Key(kXEscape, true, 1);
                input->Key(kXEscape, false, 1);
            }
        });
        ASSERT_TRUE(input->Key(kXReturn, true));
        EXPECT_TRUE(Until([&] { return seen.asked && !BoxAsks() && !dialog->IsBusy(); }));
    });
    EXPECT_TRUE(seen.asked);
    EXPECT_GE(seen.presses, 3);
    EXPECT_TRUE(seen.openAfterKeys);
    EXPECT_TRUE(seen.waitedAfterKeys);
    EXPECT_TRUE(seen.takesAnswersAfterTime);
    // Cancel's first moments in place of "Check now", then the question's.
    EXPECT_EQ(clock.waits, (std::vector<int>{kQuestionHoldMs, kQuestionHoldMs}));
    EXPECT_EQ(kQuestionHoldMs, 500);
    EXPECT_FALSE(env.Downloaded());
    EXPECT_TRUE(env.started.empty());
}

// Four quick clicks on "Check now" (120 ms apart) while the server takes its
// time to answer the check: the first starts the check and puts Cancel in
// its place, under the pointer, where the next ones land. Cancel takes no
// click in its first moments, greyed meanwhile, so the check is not stopped
// without a word: it runs to its end and says what it found. Once its time
// has passed, Cancel takes clicks, the keyboard on it.
TEST(UpdateDialogOnRealX, AClickBurstOnCheckNowDoesNotStopTheCheck)
{
    RunOnPrivateX("UpdateDialogOnXChild.DISABLED_AClickBurstOnCheckNowDoesNotStopTheCheck", kFastRepeat);
}

TEST_F(UpdateDialogOnXChild, DISABLED_AClickBurstOnCheckNowDoesNotStopTheCheck)
{
    ShellDoubles recorded;  // the boxes of the check, recorded
    env.Serve("5.0.0.9", "setup");
    testsupport::ScriptedHoldClock clock;
    int cancels = 0;
    const auto cancel = dialog->CalyraManagerButtonCancel->OnClick;
    dialog->CalyraManagerButtonCancel->OnClick = [&](TObject *Sender) {
        ++cancels;
        cancel(Sender);
    };
    struct {
        bool asked = false, busyAfterClicks = false, cancelWaited = false, cancelTakesClicksAfterTime = false,
             keyboardOnCancel = false;
        int clicks = 0;
    } seen;
    RunWithKeyboardOnCheck([&] {
        testsupport::InputTally tally(dialog->Widget());
        // The server answers the check once every click has reached the
        // dialog.
        env.server.onRequest = [&](const std::string &Request) {
            if (Request != "GET /CalyraManager5000/info.txt" || seen.asked)
                return;
            seen.asked = true;
            EXPECT_TRUE(AllKeysArrived(tally));
            seen.clicks = tally.mouseReleases;
            seen.busyAfterClicks = dialog->IsBusy();
            seen.cancelWaited = !dialog->CalyraManagerButtonCancel->GetEnabled();
            if (seen.cancelWaited)
                Screenshot(dialog, "onlineupdate-cancel-waits.png");
            clock.Elapse();
            seen.cancelTakesClicksAfterTime = dialog->CalyraManagerButtonCancel->GetEnabled();
            seen.keyboardOnCancel = dialog->CalyraManagerButtonCancel->Widget()->hasFocus();
        };
        QWidget *check = dialog->CalyraManagerButtonCheck->Widget();
        const QPoint at = check->mapToGlobal(check->rect().center());
        input->MoveTo(at.x(), at.y());
        for (int i = 0; i < 4; ++i) {
            input->Button(1, true, i == 0 ? 1 : 60);
            input->Button(1, false, 60);
        }
        EXPECT_TRUE(Until([&] { return seen.asked && !dialog->IsBusy(); }));
        env.server.onRequest = nullptr;
    });
    EXPECT_TRUE(seen.asked);
    EXPECT_EQ(seen.clicks, 4);
    EXPECT_TRUE(seen.busyAfterClicks);
    EXPECT_TRUE(seen.cancelWaited);
    EXPECT_TRUE(seen.cancelTakesClicksAfterTime);
    EXPECT_TRUE(seen.keyboardOnCancel);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(InfoRequests(), 1);
    // The check said what it found.
    ASSERT_EQ(recorded.boxes.size(), 1u);
    EXPECT_EQ(recorded.boxes[0].Text, WideString(u"[OnlineUpdate::NoNewVersion]"));
    EXPECT_EQ(clock.waits, std::vector<int>{kQuestionHoldMs});
}
