// The keys that answer a question: the program's own box and the plain
// box of the platform (the format question), with keys as the window
// system delivers them to the window that has the keyboard. A key pressed
// while the box shows answers it; the repeats of a key held down from
// before it showed, and that key's release, do not.
#include "components/calyramanagerbutton.h"
#include "dialogs/messageboxform.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/win/msgbox.h"
#include "services/translationengine.h"
#include "tests/support/englishpack.h"
#include "tests/support/holdclock.h"
#include "tests/support/keytally.h"
#include "tests/support/privatex.h"
#include "tests/support/shelldoubles.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
        return IsModal(MessageBoxForm) && !IsModalEnding(MessageBoxForm) && Box->isVisible();
    return Box->isVisible();
}

// Whether the buttons of a box take an answer now: none of them waits.
bool ButtonsTakeAnswers(QWidget *Box)
{
    if (MessageBoxForm && Box == MessageBoxForm->Widget()) {
        for (TCalyraManagerButton *b : MessageBoxForm->Buttons)
            if (b->GetVisible() && !b->GetEnabled())
                return false;
        return true;
    }
    if (auto *plain = qobject_cast<QMessageBox *>(Box))
        for (QAbstractButton *b : plain->buttons())
            if (!b->isEnabled())
                return false;
    return true;
}

// Runs Act on the box once it shows (another one than Before, when given)
// and has the keyboard (as a window manager gives it); a box still up 30 s
// later is closed, so nothing hangs.
void WhenBoxShows(std::function<void(QWidget *)> Act, QWidget *Before = nullptr)
{
    auto *timer = new QTimer;
    auto *since = new QElapsedTimer;
    since->start();
    timer->setInterval(0);
    QPointer<QWidget> before(Before);
    QObject::connect(timer, &QTimer::timeout, [timer, since, Act, before] {
        QWidget *box = ShownBox();
        if (box && before && box == before)
            box = nullptr;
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

// A question whose answer cannot be undone (it deletes, drops unsaved work,
// downloads, starts a program or formats a card) takes no answer in its
// first moments: neither a key (pressed then, or let go of then), nor a
// click, nor a press of a button let go of after them; its buttons wait
// meanwhile. Then it is answered as any other, the keyboard on its default
// button. The test holds the clock.
TEST_F(QuestionKeys, ANewQuestionWhoseAnswerCannotBeUndoneWaitsBeforeItTakesAnAnswer)
{
    // In English, for the pictures of the boxes that wait.
    std::optional<testsupport::EnglishPack> english(
        std::in_place, u"Calyra Manager",
        WideString::FromUtf8(std::string(CALYRA_SOURCE_DIR) + "/resources/Language Packs"));
    const Entrance held[] = {
        {"the program's box",
         [](TForm *Owner) {
             return ShowMessageBoxForm(Owner, TranslateText(u"Warnings", u"DeleteRoutesWithPOIs"), u"Routes",
                                       MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER);
         }},
        {"the plain box",
         [](TForm *Owner) {
             return MessageBoxW(Owner->GetHandle(),
                                u"Formatting erases everything on the card /media/CARD.\r\nFormat it now?", u"Format",
                                MB_YESNO | MB_ICONWARNING | MB_HOLDANSWER);
         }},
    };
    const char *const shots[] = {"question-waits-program-box.png", "question-waits-plain-box.png"};
    int round = 0;
    // The Yes button of a box (the default one here).
    auto yesOf = [](QWidget *Box) -> QWidget * {
        if (MessageBoxForm && Box == MessageBoxForm->Widget())
            return MessageBoxForm->Buttons[0]->Widget();
        return qobject_cast<QMessageBox *>(Box)->button(QMessageBox::Yes);
    };
    testsupport::ScriptedHoldClock clock;
    for (const Entrance &e : held) {
        SCOPED_TRACE(e.name);
        struct {
            bool waiting = false, openAfterEach = true, takesAnswersAfterTime = false, keyboardOnYes = false;
            size_t waits = 0;
        } seen;
        WhenBoxShows([&](QWidget *box) {
            QPointer<QWidget> alive(box);
            seen.waits = clock.Pending();
            seen.waiting = !ButtonsTakeAnswers(box);
            const QString dir = QString(CALYRA_BINARY_DIR) + "/screenshots";
            QDir().mkpath(dir);
            box->grab().save(dir + "/" + shots[round]);
            QWidget *yes = yesOf(box);
            const std::function<void()> tries[] = {
                [&] { KeyEvent(box, true, Qt::Key_Return); KeyEvent(box, false, Qt::Key_Return); },
                [&] { KeyEvent(box, true, Qt::Key_Space); KeyEvent(box, false, Qt::Key_Space); },
                [&] { KeyEvent(box, true, Qt::Key_Y); KeyEvent(box, false, Qt::Key_Y); },
                [&] { QTest::mouseClick(yes, Qt::LeftButton, Qt::NoModifier, yes->rect().center()); },
                [&] { QTest::mouseDClick(yes, Qt::LeftButton, Qt::NoModifier, yes->rect().center()); },
            };
            for (const auto &t : tries) {
                t();
                seen.openAfterEach = seen.openAfterEach && alive && StillAsks(alive);
            }
            // Pressed while it waits, let go of once it takes answers.
            QTest::mousePress(yes, Qt::LeftButton, Qt::NoModifier, yes->rect().center());
            KeyEvent(box, true, Qt::Key_Space);
            clock.Elapse();
            QTest::mouseRelease(yes, Qt::LeftButton, Qt::NoModifier, yes->rect().center());
            KeyEvent(box, false, Qt::Key_Space);
            seen.openAfterEach = seen.openAfterEach && alive && StillAsks(alive);
            seen.takesAnswersAfterTime = alive && ButtonsTakeAnswers(alive);
            QWidget *focus = QApplication::focusWidget();
            seen.keyboardOnYes = focus && (focus == yes || yes->isAncestorOf(focus));
            // Pressed now: Return says Yes.
            if (alive && StillAsks(alive)) {
                KeyEvent(box, true, Qt::Key_Return);
                KeyEvent(box, false, Qt::Key_Return);
            }
        });
        const int answer = e.ask(owner.get());
        EXPECT_EQ(seen.waits, 1u);
        EXPECT_TRUE(seen.waiting);
        EXPECT_TRUE(seen.openAfterEach);
        EXPECT_TRUE(seen.takesAnswersAfterTime);
        EXPECT_TRUE(seen.keyboardOnYes);
        EXPECT_EQ(answer, IDYES);
        QApplication::setActiveWindow(owner->Widget());
        ++round;
    }
    english.reset();
    EXPECT_EQ(clock.waits, (std::vector<int>{kQuestionHoldMs, kQuestionHoldMs}));

    // Any other question takes an answer at once.
    bool waited = true;
    WhenBoxShows([&](QWidget *box) {
        waited = clock.Pending() != 0 || !ButtonsTakeAnswers(box);
        KeyEvent(box, true, Qt::Key_Return);
        KeyEvent(box, false, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageBoxForm(owner.get(), u"Convert it?", u"Information", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_FALSE(waited);
}

// ---- Through a real X server ----
//
// The same rule with the window system's own keys and clicks: a private X
// server with its key repeat on, a person's keyboard and mouse through
// XTest. A held key repeats there as presses marked as repeats, and (when
// the server's release and press of a repeat reach Qt apart) as a plain
// release and a plain press that carry one time stamp; neither answers.
// Each test runs in a child process whose windows are on that server; it
// waits on what has arrived (counted as it arrives), never on the time.

namespace {

constexpr unsigned long kReturn = 0xff0d, kSpace = 0x20, kEscape = 0xff1b, kShiftL = 0xffe1;

// A key repeat that begins soon and comes often, so that a key held for a
// short while repeats many times.
const std::vector<std::string> kFastRepeat = {"-ardelay", "150", "-arinterval", "15"};

// The owner of the questions, with the button that asks them (as "Delete
// route" does) holding the keyboard.
class QuestionKeysOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallQtDialogs();
        input = std::make_unique<XTestInput>(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        ASSERT_TRUE(input->Why().empty()) << input->Why();
        owner = std::make_unique<TForm>(nullptr);
        owner->SetBounds(10, 10, 300, 200);
        button = new TCalyraManagerButton(owner.get());
        button->SetParent(owner.get());
        button->SetBounds(20, 20, 120, 30);
        button->SetCaption(u"Delete");
        owner->Show();
        owner->Widget()->activateWindow();
        ASSERT_TRUE(testsupport::InputTally::Until(
            [&] { return QGuiApplication::focusWindow() == owner->Widget()->windowHandle(); }, 30000));
        button->SetFocus();
        ASSERT_TRUE(button->Widget()->hasFocus());
    }
    void TearDown() override
    {
        SetPlainMessageBoxBackend({});
        owner.reset();
    }
    // Whether Box has the keyboard, as the window system gives it on show.
    static bool HasKeyboard(QWidget *Box)
    {
        return testsupport::InputTally::Until([Box] { return QGuiApplication::focusWindow() == Box->windowHandle(); },
                                              30000);
    }
    // Presses and lets go of a key the boxes take no notice of, and waits
    // until its release has reached Box: every key sent before it has.
    bool AllKeysArrived(testsupport::InputTally &Tally)
    {
        const int before = Tally.releases;
        input->Key(kShiftL, true, 1);
        input->Key(kShiftL, false, 1);
        return testsupport::InputTally::Until(
            [&] { return Tally.releases > before && Tally.lastReleasedKey == Qt::Key_Shift; }, 30000);
    }

    std::unique_ptr<XTestInput> input;
    std::unique_ptr<TForm> owner;
    TCalyraManagerButton *button = nullptr;
    ShellDoubles shell;
};

class QuestionKeysOnXChild : public QuestionKeysOnX {};

} // namespace

// Return or Space held on the button that asks (Return presses it at once,
// Space at its first release), well past the question's showing: the
// question gets the key's repeats in both forms, then its release, and
// stays; Escape, pressed then, says No.
TEST(QuestionKeysOnRealX, AHeldKeyAnswersNoQuestionWhateverFormItsRepeatsTake)
{
    RunOnPrivateX("QuestionKeysOnXChild.DISABLED_AHeldKeyAnswersNoQuestion", kFastRepeat);
}

TEST_F(QuestionKeysOnXChild, DISABLED_AHeldKeyAnswersNoQuestion)
{
    const struct {
        const char *name;
        unsigned long keysym;
    } keys[] = {{"Return", kReturn}, {"Space", kSpace}};
    for (const Entrance &e : kEntrances) {
        for (const auto &k : keys) {
            SCOPED_TRACE(std::string(e.name) + ", " + k.name + " held");
            int answer = -1;
            button->OnClick = [&](TObject *) { answer = e.ask(owner.get()); };
            struct {
                int marked = -1, unmarked = -1;
                bool openAfterRepeats = false, openAfterKeyUp = false;
            } seen;
            WhenBoxShows([&](QWidget *box) {
                QPointer<QWidget> alive(box);
                testsupport::InputTally tally(box);
                ASSERT_TRUE(HasKeyboard(box));
                // The repeats arrive, in both forms.
                EXPECT_TRUE(testsupport::InputTally::Until(
                    [&] { return !alive || !StillAsks(alive) || (tally.Repeats() >= 12 && tally.unmarkedRepeats >= 3); }));
                seen.marked = tally.markedRepeats;
                seen.unmarked = tally.unmarkedRepeats;
                seen.openAfterRepeats = alive && StillAsks(alive);
                input->Key(k.keysym, false);
                if (alive) {
                    EXPECT_TRUE(AllKeysArrived(tally));
                }
                seen.openAfterKeyUp = alive && StillAsks(alive);
                if (seen.openAfterKeyUp) {
                    input->Key(kEscape, true, 1);
                    input->Key(kEscape, false, 1);
                }
            });
            ASSERT_TRUE(input->Key(k.keysym, true));
            EXPECT_TRUE(testsupport::InputTally::Until([&] { return answer != -1; }));
            EXPECT_TRUE(seen.openAfterRepeats) << seen.marked << " marked and " << seen.unmarked << " unmarked repeats";
            EXPECT_TRUE(seen.openAfterKeyUp);
            EXPECT_EQ(answer, IDNO);
            EXPECT_GE(seen.unmarked, 3);
            // The owner has the keyboard again before the next round.
            owner->Widget()->activateWindow();
            ASSERT_TRUE(HasKeyboard(owner->Widget()));
            button->SetFocus();
        }
    }
}

// Returns typed quickly on the button that asks a question whose answer
// cannot be undone (as "Check now" leads to "Download?"): the first one
// asks, the next ones come while the question is new and answer nothing;
// its buttons wait meanwhile. Once its time has passed, Escape says No.
TEST(QuestionKeysOnRealX, QuickKeysDoNotAnswerANewQuestionWhoseAnswerCannotBeUndone)
{
    RunOnPrivateX("QuestionKeysOnXChild.DISABLED_QuickKeysDoNotAnswerANewQuestion", kFastRepeat);
}

TEST_F(QuestionKeysOnXChild, DISABLED_QuickKeysDoNotAnswerANewQuestion)
{
    const Entrance held[] = {
        {"the program's box",
         [](TForm *Owner) {
             return ShowMessageBoxForm(Owner, u"Download it now?", u"OnlineUpdate",
                                       MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER);
         }},
        {"the plain box",
         [](TForm *Owner) {
             return MessageBoxW(Owner->GetHandle(), u"Format the card?", u"Format",
                                MB_YESNO | MB_ICONWARNING | MB_HOLDANSWER);
         }},
    };
    testsupport::ScriptedHoldClock clock;
    for (const Entrance &e : held) {
        SCOPED_TRACE(e.name);
        int answer = -1;
        button->OnClick = [&](TObject *) { answer = e.ask(owner.get()); };
        struct {
            bool openAfterKeys = false, waitedAfterKeys = false, takesAnswersAfterTime = false;
            int presses = 0;
        } seen;
        WhenBoxShows([&](QWidget *box) {
            QPointer<QWidget> alive(box);
            testsupport::InputTally tally(box);
            ASSERT_TRUE(HasKeyboard(box));
            // The first Return comes up; two more follow, each let go.
            input->Key(kReturn, false);
            for (int i = 0; i < 2; ++i) {
                input->Key(kReturn, true, 1);
                input->Key(kReturn, false, 1);
            }
            EXPECT_TRUE(AllKeysArrived(tally));
            seen.presses = tally.presses;
            seen.openAfterKeys = alive && StillAsks(alive);
            seen.waitedAfterKeys = alive && !ButtonsTakeAnswers(alive);
            clock.Elapse();
            seen.takesAnswersAfterTime = alive && ButtonsTakeAnswers(alive);
            if (alive && StillAsks(alive)) {
                input->Key(kEscape, true, 1);
                input->Key(kEscape, false, 1);
            }
        });
        ASSERT_TRUE(input->Key(kReturn, true));
        EXPECT_TRUE(testsupport::InputTally::Until([&] { return answer != -1; }));
        EXPECT_GE(seen.presses, 3);  // the two Returns and the marker
        EXPECT_TRUE(seen.openAfterKeys);
        EXPECT_TRUE(seen.waitedAfterKeys);
        EXPECT_TRUE(seen.takesAnswersAfterTime);
        EXPECT_EQ(answer, IDNO);
        owner->Widget()->activateWindow();
        ASSERT_TRUE(HasKeyboard(owner->Widget()));
        button->SetFocus();
    }
}

// Three quick clicks on the same place: the first answers "Install now?"
// with Yes, which asks whether to save the project, in a box of the same
// size and place whose "No" lies under the pointer; the next two clicks come
// while that question is new, and answer nothing. Once its time has passed,
// a click on Cancel answers it.
TEST(QuestionKeysOnRealX, QuickClicksDoNotAnswerTheNextQuestion)
{
    RunOnPrivateX("QuestionKeysOnXChild.DISABLED_QuickClicksDoNotAnswerTheNextQuestion", kFastRepeat);
}

TEST_F(QuestionKeysOnXChild, DISABLED_QuickClicksDoNotAnswerTheNextQuestion)
{
    testsupport::ScriptedHoldClock clock;
    QPoint where;  // on the screen, under "Yes" of the first box and "No" of the second
    int install = -1, save = -1;
    struct {
        bool openAfterClicks = false, waitedAfterClicks = false;
        int clicks = 0;
    } seen;
    WhenBoxShows([&](QWidget *first) {
        TMessageBoxForm *box = MessageBoxForm;
        ASSERT_TRUE(box);
        clock.Elapse();
        // "Yes" of two buttons, where "No" of three lies too.
        const QRect yes = box->Buttons[0]->Widget()->geometry();
        const QPoint inBox(std::max(yes.left(), 221) + 10, yes.center().y());
        ASSERT_TRUE(yes.contains(inBox));
        where = box->Widget()->mapToGlobal(inBox);
        WhenBoxShows([&](QWidget *) {
            TMessageBoxForm *next = MessageBoxForm;
            ASSERT_TRUE(next);
            QPointer<QWidget> alive(next->Widget());
            testsupport::InputTally tally(next->Widget());
            EXPECT_TRUE(next->Widget()->geometry().contains(where));
            const QPoint local = next->Widget()->mapFromGlobal(where);
            EXPECT_TRUE(next->Buttons[1]->Widget()->geometry().contains(local));  // "No"
            for (int i = 0; i < 2; ++i) {
                input->Button(1, true, 1);
                input->Button(1, false, 1);
            }
            EXPECT_TRUE(testsupport::InputTally::Until([&] { return tally.mouseReleases >= 2; }));
            seen.clicks = tally.mouseReleases;
            seen.openAfterClicks = alive && StillAsks(alive);
            seen.waitedAfterClicks = alive && !ButtonsTakeAnswers(alive);
            clock.Elapse();
            if (alive && StillAsks(alive)) {
                const QWidget *cancel = next->Buttons[2]->Widget();
                const QPoint c = cancel->mapToGlobal(cancel->rect().center());
                input->MoveTo(c.x(), c.y());
                input->Button(1, true, 1);
                input->Button(1, false, 1);
            }
        }, first);
        input->MoveTo(where.x(), where.y());
        input->Button(1, true);
        input->Button(1, false, 1);
    });
    install = ShowMessageBoxForm(owner.get(), u"Install now?", u"OnlineUpdate",
                                 MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER);
    if (install == IDYES)
        save = ShowMessageBoxForm(owner.get(), u"Save the project?", u"ProjectHasChanged",
                                  MB_YESNOCANCEL | MB_ICONQUESTION | MB_HOLDANSWER);
    EXPECT_EQ(install, IDYES);
    EXPECT_EQ(seen.clicks, 2);
    EXPECT_TRUE(seen.openAfterClicks);
    EXPECT_TRUE(seen.waitedAfterClicks);
    EXPECT_EQ(save, IDCANCEL);
}

namespace {

// The buttons of a box of either kind by their answer: Yes, No, Cancel.
QWidget *ButtonOf(QWidget *Box, int Answer)
{
    if (MessageBoxForm && Box == MessageBoxForm->Widget()) {
        for (TCalyraManagerButton *b : MessageBoxForm->Buttons)
            if (b->GetVisible() && b->Tag == Answer)
                return b->Widget();
        return nullptr;
    }
    auto *plain = qobject_cast<QMessageBox *>(Box);
    const QMessageBox::StandardButton which = Answer == IDYES ? QMessageBox::Yes
                                              : Answer == IDNO ? QMessageBox::No
                                                               : QMessageBox::Cancel;
    return plain ? plain->button(which) : nullptr;
}

// Whether the keyboard is on Button (or a widget inside it).
bool KeyboardOn(QWidget *Button)
{
    QWidget *focus = QApplication::focusWidget();
    return Button && focus && (focus == Button || Button->isAncestorOf(focus));
}


// Ends the time of the questions' waits as the first release of a mouse
// button reaches Window, before the program sees it: the next click of a
// quick pair comes once the question takes answers.
class ElapseAtFirstRelease : public QObject {
public:
    ElapseAtFirstRelease(QWidget *Window, testsupport::ScriptedHoldClock &Clock) : m_window(Window), m_clock(Clock)
    {
        qApp->installEventFilter(this);
    }
    ~ElapseAtFirstRelease() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *Receiver, QEvent *Event) override
    {
        if (m_done || Event->type() != QEvent::MouseButtonRelease || !m_window)
            return false;
        auto *window = qobject_cast<QWindow *>(Receiver);
        auto *widget = qobject_cast<QWidget *>(Receiver);
        if ((window && window == m_window->windowHandle()) || (widget && widget->window() == m_window)) {
            m_done = true;
            m_clock.Elapse();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    testsupport::ScriptedHoldClock &m_clock;
    bool m_done = false;
};

} // namespace

// Two quick clicks on "No" of a question whose answer cannot be undone,
// while it is new, or the first while it is new and the second (which
// makes a double click of the two) once it takes answers: they answer
// nothing, and they do not take the keyboard either. Once its time has
// passed the keyboard is on its default button, Yes: a Return then says
// Yes, not what the clicks pointed at.
TEST(QuestionKeysOnRealX, QuickClicksOnANewQuestionLeaveTheKeyboardOnItsDefaultButton)
{
    RunOnPrivateX("QuestionKeysOnXChild.DISABLED_QuickClicksOnANewQuestionLeaveTheKeyboardOnItsDefaultButton",
                  kFastRepeat);
}

TEST_F(QuestionKeysOnXChild, DISABLED_QuickClicksOnANewQuestionLeaveTheKeyboardOnItsDefaultButton)
{
    const Entrance held[] = {
        {"the program's box",
         [](TForm *Owner) {
             return ShowMessageBoxForm(Owner, u"Save the changes to the project?", u"ProjectHasChanged",
                                       MB_YESNOCANCEL | MB_ICONQUESTION | MB_HOLDANSWER);
         }},
        {"the plain box",
         [](TForm *Owner) {
             return MessageBoxW(Owner->GetHandle(), u"Save the changes to the project?", u"Calyra Manager",
                                MB_YESNOCANCEL | MB_ICONQUESTION | MB_HOLDANSWER);
         }},
    };
    const struct {
        const char *name;
        bool endsAtFirstRelease;  // the second click comes once it takes answers
    } timings[] = {{"both clicks while it is new", false}, {"the second click once it takes answers", true}};
    testsupport::ScriptedHoldClock clock;
    for (const Entrance &e : held) {
        for (const auto &t : timings) {
            SCOPED_TRACE(std::string(e.name) + ", " + t.name);
            struct {
                bool openAfterClicks = false, noHasKeyboardAfterClicks = true, yesHasKeyboardAfterTime = false;
                int clicks = 0;
            } seen;
            WhenBoxShows([&](QWidget *box) {
                QPointer<QWidget> alive(box);
                ASSERT_TRUE(HasKeyboard(box));
                testsupport::InputTally tally(box);
                std::optional<ElapseAtFirstRelease> elapse;
                if (t.endsAtFirstRelease)
                    elapse.emplace(box, clock);
                QWidget *no = ButtonOf(box, IDNO);
                ASSERT_NE(no, nullptr);
                const QPoint at = no->mapToGlobal(no->rect().center());
                input->MoveTo(at.x(), at.y());
                // Two clicks 180 ms apart, as quick hands give them: a
                // double click.
                for (int i = 0; i < 2; ++i) {
                    input->Button(1, true, i == 0 ? 1 : 120);
                    input->Button(1, false, 60);
                }
                EXPECT_TRUE(AllKeysArrived(tally));
                seen.clicks = tally.mousePresses;
                seen.openAfterClicks = alive && StillAsks(alive);
                seen.noHasKeyboardAfterClicks = KeyboardOn(no);
                clock.Elapse();
                seen.yesHasKeyboardAfterTime = KeyboardOn(ButtonOf(box, IDYES));
                // A Return pressed now answers with the button that has the
                // keyboard.
                if (alive && StillAsks(alive)) {
                    input->Key(kReturn, true, 1);
                    input->Key(kReturn, false, 1);
                }
            });
            const int answer = e.ask(owner.get());
            EXPECT_GE(seen.clicks, 2);
            EXPECT_TRUE(seen.openAfterClicks);
            EXPECT_FALSE(seen.noHasKeyboardAfterClicks);
            EXPECT_TRUE(seen.yesHasKeyboardAfterTime);
            EXPECT_EQ(answer, IDYES);
            owner->Widget()->activateWindow();
            ASSERT_TRUE(HasKeyboard(owner->Widget()));
            button->SetFocus();
        }
    }
}

namespace {

constexpr unsigned long kAltL = 0xffe9, kF4 = 0xffc1;

// The window system's requests to close Window, counted as they reach it.
class CloseTally : public QObject {
public:
    explicit CloseTally(QWidget *Window) : m_window(Window->windowHandle()) { qApp->installEventFilter(this); }
    ~CloseTally() override { qApp->removeEventFilter(this); }
    int requests = 0;

protected:
    bool eventFilter(QObject *Receiver, QEvent *Event) override
    {
        if (Event->type() == QEvent::Close && Event->spontaneous() && m_window && Receiver == m_window)
            ++requests;
        return false;
    }

private:
    QPointer<QWindow> m_window;
};

// The boxes whose window the window system is asked to close, with the
// flags of the question.
const struct {
    const char *name;
    std::function<int(TForm *Owner, int Flags)> ask;
} kCloseEntrances[] = {
    {"the program's box",
     [](TForm *Owner, int Flags) {
         return ShowMessageBoxForm(Owner, u"Save the changes to the project?", u"ProjectHasChanged", Flags);
     }},
    {"the plain box",
     [](TForm *Owner, int Flags) {
         return MessageBoxW(Owner->GetHandle(), u"Save the changes to the project?", u"Calyra Manager", Flags);
     }},
};

} // namespace

// The window system's request to close the window that asks (Alt+F4: a
// desktop sends one for the window that has the keyboard, and another at
// each repeat of the key while it is held): it answers no question while
// the question is new, nor while a key that was down before it showed is
// still down (its repeats reaching the question meanwhile). Once the key is
// up and the question no longer new, a request answers it as before:
// Cancel.
TEST(QuestionKeysOnRealX, TheWindowSystemsCloseAnswersNoQuestionWhileItIsNewOrAKeyHeldFromBeforeIsDown)
{
    RunOnPrivateX("QuestionKeysOnXChild.DISABLED_TheWindowSystemsCloseAnswersNoQuestionWhileNewOrAKeyIsHeld",
                  kFastRepeat);
}

TEST_F(QuestionKeysOnXChild, DISABLED_TheWindowSystemsCloseAnswersNoQuestionWhileNewOrAKeyIsHeld)
{
    const struct {
        const char *name;
        int flags;
        std::vector<unsigned long> held;  // pressed on the owner before it asks
    } cases[] = {
        {"a question whose answer cannot be undone, new", MB_YESNOCANCEL | MB_ICONQUESTION | MB_HOLDANSWER, {}},
        {"Alt+F4 held, the question no longer new", MB_YESNOCANCEL | MB_ICONQUESTION | MB_HOLDANSWER,
         {kAltL, kF4}},
        {"F4 held, a question that takes an answer at once", MB_YESNOCANCEL | MB_ICONQUESTION, {kF4}},
    };
    testsupport::ScriptedHoldClock clock;
    for (const auto &e : kCloseEntrances) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(e.name) + ", " + c.name);
            // The keys are down, and the program has seen them go down.
            testsupport::InputTally ownerTally(owner->Widget());
            for (unsigned long k : c.held)
                ASSERT_TRUE(input->Key(k, true, 1));
            ASSERT_TRUE(testsupport::InputTally::Until([&] { return ownerTally.presses >= int(c.held.size()); }));
            struct {
                bool openAfterFirst = false, openAfterSecond = true;
                int repeats = -1;
            } seen;
            WhenBoxShows([&](QWidget *box) {
                QPointer<QWidget> alive(box);
                ASSERT_TRUE(HasKeyboard(box));
                testsupport::InputTally tally(box);
                CloseTally closes(box);
                const bool isNew = c.held.empty();
                if (!isNew) {
                    clock.Elapse();
                    // The held key repeats, in both forms, at the question.
                    EXPECT_TRUE(testsupport::InputTally::Until(
                        [&] { return tally.Repeats() >= 12 && tally.unmarkedRepeats >= 3; }));
                    seen.repeats = tally.Repeats();
                }
                ASSERT_TRUE(input->CloseRequest(box->winId()));
                EXPECT_TRUE(testsupport::InputTally::Until([&] { return closes.requests >= 1; }));
                seen.openAfterFirst = alive && StillAsks(alive);
                // The keys come up, the question's time passes: the next
                // request answers it.
                for (auto k = c.held.rbegin(); k != c.held.rend(); ++k)
                    input->Key(*k, false, 1);
                if (alive && StillAsks(alive)) {
                    EXPECT_TRUE(AllKeysArrived(tally));
                }
                if (isNew)
                    clock.Elapse();
                if (alive && StillAsks(alive)) {
                    ASSERT_TRUE(input->CloseRequest(box->winId()));
                    EXPECT_TRUE(testsupport::InputTally::Until([&] { return closes.requests >= 2; }));
                }
                seen.openAfterSecond = alive && StillAsks(alive);
                if (seen.openAfterSecond) {
                    input->Key(kEscape, true, 1);
                    input->Key(kEscape, false, 1);
                }
            });
            const int answer = e.ask(owner.get(), c.flags);
            EXPECT_TRUE(seen.openAfterFirst) << seen.repeats << " repeats";
            EXPECT_FALSE(seen.openAfterSecond);
            EXPECT_EQ(answer, IDCANCEL);
            owner->Widget()->activateWindow();
            ASSERT_TRUE(HasKeyboard(owner->Widget()));
            button->SetFocus();
        }
    }
}

// A key whose release reached no window of the program: F1 opens the manual
// in another program, which has the keyboard by the time F1 comes up. The
// key is up, so the window system's request to close a question answers
// it, whether the key came up before the question showed or while it
// showed (the request waits for no key that is no longer down).
TEST(QuestionKeysOnRealX, AKeyLetGoOfInAnotherProgramHoldsNoCloseRequestBack)
{
    RunOnPrivateX("QuestionKeysOnXChild.DISABLED_AKeyLetGoOfInAnotherProgramHoldsNoCloseRequestBack", kFastRepeat);
}

TEST_F(QuestionKeysOnXChild, DISABLED_AKeyLetGoOfInAnotherProgramHoldsNoCloseRequestBack)
{
    constexpr unsigned long kF1 = 0xffbe;
    // The key comes up while no window of the program has the keyboard;
    // then Window has it again, given by the window system.
    auto letGoElsewhere = [this](QWidget *Window) {
        ASSERT_TRUE(input->Focus(0));
        ASSERT_TRUE(testsupport::InputTally::Until([] { return QGuiApplication::focusWindow() == nullptr; }, 30000));
        ASSERT_TRUE(input->Key(kF1, false, 1));
        ASSERT_TRUE(input->Focus(Window->winId()));
        ASSERT_TRUE(HasKeyboard(Window));
    };
    const struct {
        const char *name;
        bool upBeforeItShows;
    } cases[] = {{"F1 up before the question shows", true}, {"F1 up while the question shows", false}};
    for (const auto &e : kCloseEntrances) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(e.name) + ", " + c.name);
            testsupport::InputTally ownerTally(owner->Widget());
            ASSERT_TRUE(input->Key(kF1, true, 1));
            ASSERT_TRUE(testsupport::InputTally::Until([&] { return ownerTally.presses >= 1; }));
            if (c.upBeforeItShows)
                letGoElsewhere(owner->Widget());
            bool openAfterRequest = true;
            WhenBoxShows([&](QWidget *box) {
                QPointer<QWidget> alive(box);
                ASSERT_TRUE(HasKeyboard(box));
                if (!c.upBeforeItShows)
                    letGoElsewhere(box);
                CloseTally closes(box);
                ASSERT_TRUE(input->CloseRequest(box->winId()));
                EXPECT_TRUE(testsupport::InputTally::Until([&] { return closes.requests >= 1; }));
                openAfterRequest = alive && StillAsks(alive);
                if (openAfterRequest) {
                    input->Key(kEscape, true, 1);
                    input->Key(kEscape, false, 1);
                }
            });
            const int answer = e.ask(owner.get(), MB_YESNOCANCEL | MB_ICONQUESTION);
            EXPECT_FALSE(openAfterRequest);
            EXPECT_EQ(answer, IDCANCEL);
            // The window system gives the keyboard back (the program's own
            // request would come too late for it, after the test's).
            ASSERT_TRUE(input->Focus(owner->Widget()->winId()));
            ASSERT_TRUE(HasKeyboard(owner->Widget()));
            button->SetFocus();
        }
    }
}
