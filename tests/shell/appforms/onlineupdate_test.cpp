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
#include "tests/support/scopedenv.h"

#include <QCryptographicHash>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

using namespace appforms_test;

namespace {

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

TEST_F(UpdateDialog, NoServerCannotConnect)
{
    Check();
    EXPECT_EQ(Boxes(), (BoxList{{"[OnlineUpdate::CannotConnect]", 16}}));
    ExpectIdle();
}

TEST_F(UpdateDialog, TheCannotConnectBoxOpensInFrontOfTheDialog)
{
    // The program's own box, not the recording one.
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

TEST_F(UpdateDialog, VersionsComparedPartByPartAsNumbers)
{
    struct Case {
        const char *latest;
        bool offered;
    } cases[] = {{"5.0.0.9", false}, {"5.0.0.8", false}, {"4.9.9.99", false},
                 {"5.0.0.10", true}, {"5.1", true},      {"5.0.1.0", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.latest);
        shell.boxes.clear();
        env.server.requests.clear();
        env.Serve(c.latest, "setup");
        shell.answers = {IDNO};
        Check();
        ASSERT_EQ(shell.boxes.size(), 1u);
        if (c.offered) {
            EXPECT_EQ(shell.boxes[0].Flags, 36);
            EXPECT_NE(shell.boxes[0].Text.ToUtf8().find(std::string("==> V") + c.latest), std::string::npos);
        } else {
            EXPECT_EQ(Boxes(), (BoxList{{"[OnlineUpdate::NoNewVersion]", 64}}));
        }
        // No stays idle and downloads nothing.
        EXPECT_FALSE(env.Downloaded());
        ExpectIdle();
    }
}

TEST_F(UpdateDialog, TheSizeIsOfferedOnlyWhenTheServerTellsIt)
{
    env.Serve("5.0.0.10", Pattern(12345));
    shell.answers = {IDNO};
    Check();
    const std::string size = FormatByteSize(12345).ToUtf8();
    EXPECT_EQ(Boxes(), (BoxList{{"[OnlineUpdate::NewVersionAvailable]\r\n\r\n==> V5.0.0.10   (" + size +
                                   ")\r\n\r\n[OnlineUpdate::AskForDownload]",
                               36}}));

    shell.boxes.clear();
    env.server.routes["/files/Setup.exe"].headSendsLength = false;
    shell.answers = {IDNO};
    Check();
    EXPECT_EQ(Boxes(), (BoxList{{"[OnlineUpdate::NewVersionAvailable]\r\n\r\n==> V5.0.0.10   "
                               "\r\n\r\n[OnlineUpdate::AskForDownload]",
                               36}}));
}

TEST_F(UpdateDialog, ProgressWhileDownloadingEscapeIgnored)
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
        PressEscape(dialog);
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
                                  "[OnlineUpdate::DownloadSucceeded]\r\n\r\n[OnlineUpdate::AskForInstall]", 36}));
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

TEST_F(UpdateDialog, ABadHashCannotInstall)
{
    env.Serve("5.0.0.10", "setup", false);
    shell.answers = {IDYES, IDYES};
    Check();
    ASSERT_EQ(shell.boxes.size(), 3u);
    EXPECT_EQ(Boxes()[2], (std::pair<std::string, int>{"[OnlineUpdate::CannotInstall]", 16}));
    EXPECT_TRUE(env.started.empty());
    EXPECT_EQ(ownerClosed, 0);
    ExpectIdle();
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
                                                         dialog->CalyraManagerButtonCheck})
        EXPECT_FALSE(c->GetCaption().IsEmpty()) << c->GetName().ToUtf8();
    EXPECT_EQ(dialog->TntEditCurrentVersion->GetText(), WideString(u"V5.0.0.9"));
    EXPECT_FALSE(dialog->CalyraManagerButtonClose->GetHint().IsEmpty());
    for (const char16_t *key : {u"CannotConnect", u"NoNewVersion", u"NewVersionAvailable", u"AskForDownload",
                                u"ErrorUpdating", u"DownloadSucceeded", u"AskForInstall", u"CannotInstall"})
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
