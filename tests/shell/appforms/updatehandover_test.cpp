// A later start of the real program hands its project over while the
// online-update dialog shows. The project waits for the dialog, and so does
// its start; the person then installs the update, which closes the program:
// the project, never opened, goes back to its start, which takes the first
// place once the program has ended and opens it itself.
#include "appformsfixture.h"

#include "model/projectfile.h"
#include "platform/files/hostpath.h"
#include "platform/instance/instancechannel.h"
#include "platform/process/launcher.h"
#include "shell/appforms/onlineupdateform.h"
#include "shell/startup/winmain.h"
#include "tests/components/onlineupdate/testserver.h"
#include "tests/shell/startup/startedprogram.h"
#include "tests/support/modalrun.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"

#include <QCryptographicHash>
#include <QTest>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

using namespace appforms_test;

namespace {

class UpdateWithHandOver : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The program folder: the real resources beside an update address
        // of the test's server; the installer is not run, only noted.
        for (const char *folder : {"Resources", "Sounds", "Language Packs"})
            symlink((m_real + "/" + folder).c_str(), program.file(folder).c_str());
        const std::string payload = "setup";
        server.routes["/files/Setup.exe"].body = payload;
        server.routes["/CalyraManager5000/info.txt"].body =
            "ApplicationName=CalyraManager5000\r\nLatestVersion=5.0.0.10\r\nLatestURL=" +
            server.url("/files/Setup.exe") + "\r\nLatestSHA256=" +
            QCryptographicHash::hash(QByteArray::fromStdString(payload), QCryptographicHash::Sha256)
                .toHex()
                .toStdString() +
            "\r\n";
        program.write("URL.txt", server.url("/{APP}/info.txt"));
        SetStartProgramBackend([this](const std::string &p, const std::vector<std::string> &) {
            installers.push_back(p);
            return true;
        });
    }
    void TearDown() override
    {
        SetStartProgramBackend({});
        MainWindowTest::TearDown();
    }

    ProgramEnvironment env;
    TempDir program, temp;
    // The folder of the real program, before this test's takes its place.
    const std::string m_real = hostpath::ProgramFolder();
    ScopedEnv m_program {"CALYRA_PROGRAM_DIR", program.path()};
    ScopedEnv m_temp {"TEMP", temp.path()};
    TestServer server;
    std::vector<std::string> installers;
};

} // namespace

TEST_F(UpdateWithHandOver, AProjectHandedOverBeforeTheUpdateInstallsIsOpenedByItsOwnStart)
{
    Build();
    form->Show();
    // The person's answers; the window's own engine comes back before the
    // window goes.
    auto shell = std::make_unique<ShellDoubles>();
    // The program's end of the channel, as its start makes it.
    auto channel = std::make_unique<instancechannel::TInstanceServer>(
        HandOverForwarder([] { return CalyraManagerMainForm ? CalyraManagerMainForm->GetHandle() : HWND(nullptr); }));
    ASSERT_TRUE(channel->Listen());
    // It holds no project: whoever opens it says so in the message log.
    const std::string project = env.Work().write("Tour.calyra", "not a project");
    const std::string opened = " '" + project + "'.";

    std::unique_ptr<Program> start;
    bool waitedForTheDialog = false;
    bool endedDuringTheDialog = true;
    // Yes to the download, Yes to the installation.
    shell->answers = {IDYES, IDYES};
    WhenReady([] { return OnlineUpdateForm && IsModal(OnlineUpdateForm); },
              [&] {
                  start = std::make_unique<Program>(env.Work().path(), std::vector<std::string>{project},
                                                    env.Work().file("start.err"));
                  testsupport::PumpUntil(
                      [&] {
                          return start->Output().find("shows a dialog; waiting") != std::string::npos ||
                                 !start->Running();
                      },
                      30000);
                  waitedForTheDialog = start->Output().find("shows a dialog; waiting") != std::string::npos;
                  endedDuringTheDialog = !start->Running();
                  TCalyraManagerButton *check = OnlineUpdateForm->CalyraManagerButtonCheck;
                  QTest::mouseClick(check->Widget(), Qt::LeftButton, Qt::NoModifier,
                                    check->Widget()->rect().center());
              });
    QTest::keyClick(form->Widget(), Qt::Key_F11);
    ASSERT_TRUE(start);
    EXPECT_TRUE(waitedForTheDialog) << start->Output();
    EXPECT_FALSE(endedDuringTheDialog) << start->Status() << start->Output();
    // The installer started and the window closed, with the project unopened;
    // its start still waits.
    EXPECT_EQ(installers.size(), 1u);
    EXPECT_FALSE(form->GetVisible());
    EXPECT_TRUE(start->Running()) << start->Status() << start->Output();
    EXPECT_EQ(env.Messages().find(opened), std::string::npos) << env.Messages();

    // The program ends as it does after its loop: its channel closes, the
    // window goes, and the first place is let go last.
    {
        instancechannel::TInstanceLock place = channel->Close();
        channel.reset();
        shell.reset();
        delete form;
        form = nullptr;
        CalyraManagerMainForm = nullptr;
        // Still this program's place: the start waits for it.
        EXPECT_TRUE(start->Running()) << start->Status() << start->Output();
    }
    // The start has taken the first place and opened its project itself.
    EXPECT_TRUE(waitFor([&] { return env.Messages().find(opened) != std::string::npos || !start->Running(); }, 30000))
        << start->Output();
    EXPECT_NE(env.Messages().find("[ProjectError] "), std::string::npos) << env.Messages();
    EXPECT_NE(env.Messages().find(opened), std::string::npos) << env.Messages() << start->Output();
    EXPECT_TRUE(start->Running()) << start->Status() << start->Output();
    EXPECT_TRUE(instancechannel::FindRunningInstance());

    // The window asked the application to end; the tests' later event loops
    // must run again (exec clears the request when it returns).
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
