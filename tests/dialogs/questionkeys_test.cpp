// The keys that answer a question: the program's own box and the plain
// box of the platform (the format question), with keys as the window
// system delivers them to the window that has the keyboard. A key pressed
// while the box shows answers it; the repeats of a key held down from
// before it showed, and that key's release, do not.
#include "dialogs/messageboxform.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/win/msgbox.h"
#include "tests/support/shelldoubles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>

namespace {
// A key as the window system sends it to Window: pressed (or repeated
// while held) or released.
void KeyEvent(QWidget *Window, bool Press, Qt::Key Key, bool Repeat = false)
{
    const QString text = Key == Qt::Key_Return ? QStringLiteral("\r") : Key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QTest::simulateEvent(Window->window()->windowHandle(), Press, Key, Qt::NoModifier, text, Repeat);
}

// The question box that shows now, of either kind; null when none.
QWidget *ShownBox()
{
    if (MessageBoxForm && MessageBoxForm->Widget()->isVisible())
        return MessageBoxForm->Widget();
    if (auto *plain = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); plain && plain->isVisible())
        return plain;
    return nullptr;
}

// Whether the box still asks: shown, and not answered (the program's box
// goes once its modal loop turns).
bool StillAsks(QWidget *Box)
{
    if (MessageBoxForm && Box == MessageBoxForm->Widget())
        return IsModal(MessageBoxForm) && !IsModalEnding(MessageBoxForm);
    return Box->isVisible();
}

// Runs Act on the box once it shows and has the keyboard (as a window
// manager gives it); a box still up 30 s later is closed, so nothing hangs.
void WhenBoxShows(std::function<void(QWidget *)> Act)
{
    auto *timer = new QTimer;
    auto *since = new QElapsedTimer;
    since->start();
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, since, Act] {
        QWidget *box = ShownBox();
        if (!box) {
            if (since->elapsed() > 30000) {
                timer->stop();
                timer->deleteLater();
                delete since;
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete since;
        QApplication::setActiveWindow(box);
        // The keyboard goes where the box puts it as it becomes active.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        Act(box);
    });
    timer->start();
}

struct Entrance {
    const char *name;
    std::function<int(TForm *Owner)> ask;  // Yes or No, Yes the default
};

const Entrance kEntrances[] = {
    {"the program's box",
     [](TForm *Owner) { return ShowMessageBoxForm(Owner, u"Delete the route?", u"Routes", MB_YESNO | MB_ICONQUESTION); }},
    {"the plain box",
     [](TForm *Owner) {
         return MessageBoxW(Owner->GetHandle(), u"Format the card?", u"Format", MB_YESNO | MB_ICONWARNING);
     }},
};

class QuestionKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallQtDialogs();
        owner = std::make_unique<TForm>(nullptr);
        owner->SetBounds(10, 10, 300, 200);
        owner->Show();
        QApplication::setActiveWindow(owner->Widget());
    }
    void TearDown() override
    {
        SetPlainMessageBoxBackend({});
        owner.reset();
    }
    ShellDoubles shell;
    std::unique_ptr<TForm> owner;
};

} // namespace

TEST_F(QuestionKeys, OnlyAKeyPressedWhileTheQuestionShowsAnswersIt)
{
    const struct {
        const char *name;
        Qt::Key held;                                // pressed on the owner before the box shows
        std::function<void(QWidget *Box)> whileShown; // keys while it shows
        bool answered;                               // ... answered it (with Yes)
    } cases[] = {
        {"a held Return repeats and is released", Qt::Key_Return,
         [](QWidget *Box) {
             for (int i = 0; i < 3; ++i)
                 KeyEvent(Box, true, Qt::Key_Return, true);
             KeyEvent(Box, false, Qt::Key_Return);
         },
         false},
        {"a held Space is released", Qt::Key_Space, [](QWidget *Box) { KeyEvent(Box, false, Qt::Key_Space); }, false},
        {"Return is pressed and released", Qt::Key_unknown,
         [](QWidget *Box) {
             KeyEvent(Box, true, Qt::Key_Return);
             KeyEvent(Box, false, Qt::Key_Return);
         },
         true},
        {"Return is pressed and held", Qt::Key_unknown,
         [](QWidget *Box) {
             KeyEvent(Box, true, Qt::Key_Return);
             KeyEvent(Box, true, Qt::Key_Return, true);
         },
         true},
        {"Space is pressed and released", Qt::Key_unknown,
         [](QWidget *Box) {
             KeyEvent(Box, true, Qt::Key_Space);
             KeyEvent(Box, false, Qt::Key_Space);
         },
         true},
    };
    for (const Entrance &e : kEntrances) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(e.name) + ": " + c.name);
            if (c.held != Qt::Key_unknown)
                KeyEvent(owner->Widget(), true, c.held);
            bool openAfterKeys = false;
            WhenBoxShows([&](QWidget *box) {
                QPointer<QWidget> alive(box);
                c.whileShown(box);
                openAfterKeys = alive && StillAsks(alive);
                // Escape, pressed now, says No.
                if (openAfterKeys)
                    KeyEvent(box, true, Qt::Key_Escape);
            });
            const int answer = e.ask(owner.get());
            EXPECT_EQ(openAfterKeys, !c.answered);
            EXPECT_EQ(answer, c.answered ? IDYES : IDNO);
            QApplication::setActiveWindow(owner->Widget());
            // The held key comes up over the owner.
            if (c.held != Qt::Key_unknown)
                KeyEvent(owner->Widget(), false, c.held);
        }
    }
}
