// The end of a transfer into a folder, on a machine whose desktop has no
// file manager, as the person meets it with the real message boxes: a left
// Ctrl+click on the send arrow puts the project into a folder, the real
// launcher starts the desktop's opener on it at the end, and that opener
// ends with a failure (3, "no method available") before the transfer has
// told its end, while that message is up, or once it has been answered. The
// person reads each message and answers it with Return. Neither message may
// come up over the other: a Return meant for the one shown would close the
// other unseen.
#include "transfer/framedownload.h"

#include "components/calyramanagerbutton.h"
#include "dialogs/messageboxform.h"
#include "platform/files/hostpath.h"
#include "platform/process/launcher.h"
#include "platform/win/keystate.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/englishpack.h"
#include "tests/support/messageboxwatch.h"
#include "tests/support/stubdesktop.h"
#include "tests/support/userinput.h"
#include "transferfixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>



namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

using testsupport::PumpUntil;

// A key typed into the window that has the keyboard, as a person's key
// reaches it.
void Type(Qt::Key Key)
{
    if (QWindow *keyboard = QGuiApplication::focusWindow())
        QTest::keyClick(keyboard, Key);
}

// Whether a modal window other than Box is up.
bool AnotherModalWindowUp(const QWidget *Box)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != Box && w->isVisible() && w->isModal())
            return true;
    return false;
}

// A message box as the person saw it.
struct Seen {
    std::string text;
    bool overAnother = false;  // another modal window was up beside it
};

// Once the launcher has handled the end of every program it watches, or
// another message box has come up in front of End, a Return typed into the
// window that has the keyboard, as the person types it to answer End. Typed
// from a timer of its own, so that it reaches a box shown in a modal loop
// that the end of a program runs. Typed tells whether End had the keyboard;
// after 30 s nothing is typed and it is told false.
void PressReturnOnce(TMessageBoxForm *End, const std::function<void(bool OnEnd)> &Typed)
{
    auto *timer = new QTimer;
    QPointer<QWidget> end = End->Widget();
    QElapsedTimer since;
    since.start();
    QObject::connect(timer, &QTimer::timeout, [timer, end, End, since, Typed] {
        const bool changed = !end || MessageBoxForm != End;
        if (WatchedProgramsRunning() != 0 && !changed && since.elapsed() < 30000)
            return;
        timer->stop();
        timer->deleteLater();
        if (since.elapsed() >= 30000) {
            Typed(false);
            return;
        }
        QWindow *keyboard = QGuiApplication::focusWindow();
        Typed(end && keyboard == end->windowHandle());
        Type(Qt::Key_Return);
    });
    timer->start(5);
}

// When the desktop's opener fails, measured against the message at the end.
enum class OpenerFails { BeforeTheEnd, WhileTheEndIsShown, AfterTheEnd };
// What a message box tells: the end of the transfer, the folder not shown,
// or both.
enum class Told { End, Folder, EndAndFolder };

class FolderBoxes : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        InstallShellDialogs();
        parent->SetBounds(0, 0, 1000, 560);
        frame->SetBounds(0, 0, 1000, 560);
        parent->SetVisible(true);
        ProjectFile->SetButtonNumber(0, "1");
        auto *route = new TCalyraProjectRoute(ProjectFile, u"Tour 1");
        ProjectFile->SetRoute(0, route);
        fixture.poi(route, 0, fixture.media(dir, "Hall one.mp3", 4000));
        // The real launcher, on a desktop that knows no program for folders.
        SetStartProgramBackend(nullptr);
    }
    void TearDown() override
    {
        SetKeyStateBackend({});
        FrameTest::TearDown();
    }

    // Left Ctrl held, a click on the send arrow, the folder Out chosen, the
    // notice of the kind of transfer answered: the transfer runs to its end.
    // OnBox sees every message box from the first after the notice on.
    void TransferIntoAFolder(const std::string &Out, const std::function<void(TMessageBoxForm *)> &OnBox,
                             const std::function<void()> &AfterTheEnd)
    {
        dialogs.ChooseFile(W(Out));
        SetKeyStateBackend([](int Key) { return Key == VKS_LCONTROL; });
        bool noticed = false;
        const int unanswered = testsupport::WatchMessageBoxes(
            [&] {
                userinput::Click(frame->CalyraManagerButtonSendToFlash);
                SetKeyStateBackend({});
                ASSERT_TRUE(frame->TransferInProgress);
                endWithin(30000);
                AfterTheEnd();
            },
            [&](TMessageBoxForm *box) {
                if (!noticed) {
                    noticed = true;
                    Type(Qt::Key_Escape);
                    return;
                }
                OnBox(box);
            });
        EXPECT_EQ(unanswered, 0);
        EXPECT_TRUE(noticed);
    }

    testsupport::EnglishPack english;
    DialogDoubles dialogs;
    testsupport::StubDesktop desktop;
};

} // namespace

TEST_F(FolderBoxes, TheFolderNotShownNeverHidesTheEndOfTheTransfer)
{
    const std::string success = "The project was transferred successfully.";
    struct Case {
        const char *name;
        OpenerFails when;
        std::vector<Told> told;  // the boxes, in the order shown
        const char *shot;        // a picture of the last box, under this name
    };
    const Case cases[] = {
        {"the opener fails before the end", OpenerFails::BeforeTheEnd, {Told::EndAndFolder}, "folderboxes-one.png"},
        {"the opener fails while the end is shown", OpenerFails::WhileTheEndIsShown, {Told::End, Told::Folder},
         "folderboxes-after.png"},
        {"the opener fails once the end is answered", OpenerFails::AfterTheEnd, {Told::End, Told::Folder}, nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file("out " + std::to_string(++n));
        fs::create_directories(out);
        const std::string folderNotShown = "The folder of the transfer could not be shown: the program to show "
                                           "folders reported an error. The folder is '" +
                                           hostpath::Shown(W(out)).ToUtf8() + "'.";
        if (c.when == OpenerFails::BeforeTheEnd)
            desktop.SetOpener(3);
        else
            desktop.SetHeldOpener(3);

        // Before the end: the transfer's end waits until the opener's end
        // has been handled.
        const TWndMethod inner = frame->GetWindowProc();
        frame->SetWindowProc([&, inner](TMessage &m) {
            if (m.Msg == WM_TRANSFER_FLUSHED && c.when == OpenerFails::BeforeTheEnd) {
                EXPECT_TRUE(testsupport::OpenersEnded());
            }
            inner(m);
        });

        std::vector<Seen> seen;
        bool released = false;
        bool returnForTheEnd = false;  // the person's Return reached the message at the end
        TransferIntoAFolder(
            out,
            [&](TMessageBoxForm *box) {
                const std::string text = box->TntLabelText->GetCaption().ToUtf8();
                seen.push_back({text, AnotherModalWindowUp(box->Widget())});
                if (c.shot && seen.size() == c.told.size()) {
                    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
                    box->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/" + c.shot);
                }
                if (c.when == OpenerFails::WhileTheEndIsShown && text == success && !released) {
                    released = true;
                    // The opener ends while the person reads the end; then
                    // the person answers what is in front of them, whatever
                    // came up meanwhile.
                    EXPECT_TRUE(desktop.LetGo());
                    PressReturnOnce(box, [&](bool OnTheEnd) { returnForTheEnd = OnTheEnd; });
                    return;
                }
                Type(Qt::Key_Return);
            },
            [&] {
                if (c.when == OpenerFails::AfterTheEnd) {
                    EXPECT_TRUE(desktop.LetGo());
                }
                EXPECT_TRUE(testsupport::OpenersEnded());
                // What is told of the folder is told now, or not at all.
                PumpUntil([&] { return seen.size() >= c.told.size(); }, 10000);
            });
        frame->SetWindowProc(inner);

        EXPECT_TRUE(fs::exists(out + "/app/calyra.xml"));
        EXPECT_EQ(seen.size(), c.told.size());
        for (size_t i = 0; i < std::min(seen.size(), c.told.size()); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(seen[i].overAnother);
            const std::string expected = c.told[i] == Told::End      ? success
                                         : c.told[i] == Told::Folder ? folderNotShown
                                                                     : success + "\r\n\r\n" + folderNotShown;
            EXPECT_EQ(seen[i].text, expected);
        }
        if (c.when == OpenerFails::WhileTheEndIsShown) {
            EXPECT_TRUE(returnForTheEnd);
        }
        EXPECT_EQ(MessageBoxForm, nullptr);
    }
}
