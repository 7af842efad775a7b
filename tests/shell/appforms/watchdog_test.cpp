// The watchdog: pings answered by a pumping thread, a blocked main thread
// asked, No resuming, Yes ending the process with 70, Terminate during a
// ping or a question, the question process itself and the main window's
// watchdog.
#include "appformsfixture.h"

#include "platform/vcl/dialogs.h"
#include "platform/win/msgbox.h"
#include "shell/startup/watchdog.h"
#include "shell/startup/programservices.h"
#include "tests/support/holdclock.h"
#include "tests/support/inheriteddescriptors.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace appforms_test;

namespace {

// A window of this thread that answers the ping and counts it.
class PingWindow {
public:
    PingWindow()
    {
        handle = AllocateHWnd([this](TMessage &m) {
            if (m.Msg == WM_WATCHDOG_PING_MESSAGE) {
                ++pings;
                m.Result = 1;
            }
        });
    }
    ~PingWindow() { DeallocateHWnd(handle); }
    HWND handle;
    std::atomic<int> pings{0};
};

// Something the watchdog thread signals and this thread waits for, without
// pumping messages (the main thread is "blocked").
class Signal {
public:
    void Set()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
        m_cv.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(60), [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_set = false;
};

// Unsets a variable for a scope.
class Unset {
public:
    explicit Unset(const char *Name) : m_name(Name)
    {
        if (const char *v = std::getenv(Name)) {
            m_had = true;
            m_value = v;
        }
        unsetenv(Name);
    }
    ~Unset()
    {
        if (m_had)
            setenv(m_name, m_value.c_str(), 1);
    }

private:
    const char *m_name;
    bool m_had = false;
    std::string m_value;
};

} // namespace

TEST(WatchDog, PingsAPumpingWindowAndNamesItsThread)
{
    PingWindow window;
    TCalyraManagerWatchDog dog(window.handle, true, 10000, 1);
    int asked = 0;
    dog.Ask = [&](TCalyraManagerWatchDog &) { return ++asked, IDNO; };
    dog.Start();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return dog.GetPingsAnswered() >= 3; }));
    EXPECT_EQ(asked, 0);
    EXPECT_GE(window.pings.load(), 3);
    EXPECT_EQ(dog.GetThreadName(), "CalyraWatchDog");
    dog.Terminate();
    dog.WaitFor();
}

TEST(WatchDog, ABlockedMainThreadIsAskedNoResumes)
{
    PingWindow window;
    TCalyraManagerWatchDog dog(window.handle, true, 100, 10);
    Signal asked;
    int ended = 0;
    dog.Ask = [&](TCalyraManagerWatchDog &) {
        asked.Set();
        return IDNO;
    };
    dog.End = [&] { ++ended; };
    dog.Start();
    // This thread pumps nothing until the question came.
    ASSERT_TRUE(asked.Wait());
    EXPECT_GE(dog.GetQuestions(), 1);
    // Pumping again: the pings are answered, the watchdog goes on.
    const int answered = dog.GetPingsAnswered();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return dog.GetPingsAnswered() > answered + 1; }));
    dog.Terminate();
    dog.WaitFor();
    EXPECT_EQ(ended, 0);
}

TEST(WatchDogDeathTest, YesEndsTheProcessWithSeventy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PingWindow window;
            TCalyraManagerWatchDog dog(window.handle, true, 50, 10);
            dog.Ask = [](TCalyraManagerWatchDog &) { return IDYES; };
            dog.Start();
            // Never pumped; the watchdog ends the process.
            dog.WaitFor();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(70), "");
}

TEST(WatchDog, TerminateDuringAPingAsksNothing)
{
    PingWindow window;
    // A ping that would wait ten minutes for this (unpumped) thread.
    TCalyraManagerWatchDog dog(window.handle, true, 600000, 10);
    int asked = 0;
    dog.Ask = [&](TCalyraManagerWatchDog &) { return ++asked, IDYES; };
    dog.End = [] { ADD_FAILURE() << "ended"; };
    dog.Start();
    // Wait (without pumping) until the first ping is on its way.
    Signal sent;
    std::thread watcher([&] {
        while (dog.GetPingsSent() == 0)
            std::this_thread::yield();
        sent.Set();
    });
    ASSERT_TRUE(sent.Wait());
    watcher.join();
    dog.Terminate();
    dog.WaitFor();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(window.pings.load(), 0);
}

TEST(WatchDog, TerminateDuringAQuestionEndsItsProcess)
{
    // The program's own question process, with nobody to answer it.
    Unset log(MessageLogVariable);
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    SetWatchDogQuestionProgram(CALYRA_PROGRAM);
    PingWindow window;
    TCalyraManagerWatchDog dog(window.handle, true, 50, 10);
    dog.End = [] { ADD_FAILURE() << "ended"; };
    dog.Start();
    Signal asking;
    std::thread watcher([&] {
        while (dog.GetQuestionProcess() == 0)
            std::this_thread::yield();
        asking.Set();
    });
    ASSERT_TRUE(asking.Wait());
    watcher.join();
    const pid_t question = dog.GetQuestionProcess();
    ASSERT_GT(question, 0);
    dog.Terminate();
    dog.WaitFor();
    SetWatchDogQuestionProgram({});
    // Killed and reaped: no such process, no child left to wait for.
    EXPECT_EQ(kill(question, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    int status = 0;
    EXPECT_EQ(waitpid(question, &status, WNOHANG), -1);
    EXPECT_EQ(dog.GetQuestionProcess(), 0);
}

TEST(WatchDog, TheQuestionProcessInheritsNoDescriptorButTheStandardThree)
{
    TempDir work;
    const std::string listing = work.file("listing");
    // A question process that lists what it holds and answers No.
    const std::string question = work.write("question", testsupport::DescriptorListingScript(listing, IDNO));
    ::chmod(question.c_str(), 0755);
    testsupport::InheritableDescriptors held(work.write("Click.wav", "RIFF"));
    ASSERT_TRUE(held.Open());
    SetWatchDogQuestionProgram(question);
    PingWindow window;
    TCalyraManagerWatchDog dog(window.handle, true, 10000, 10);
    EXPECT_EQ(dog.AskInOwnProcess(), IDNO);
    SetWatchDogQuestionProgram({});
    const std::string text = TempDir::read(listing);
    ASSERT_NE(text.find(" 2 -> "), std::string::npos) << text;
    EXPECT_EQ(testsupport::StrayDescriptors(text), std::vector<std::string>()) << text;
}

TEST(WatchDog, TheQuestionProcessLogsAnswersAndHandsNothingOver)
{
    TempDir work, config, runtime;
    ScopedEnv logFile(MessageLogVariable, work.file("messages.log"));
    ScopedEnv home("XDG_CONFIG_HOME", config.path());
    ScopedEnv run("XDG_RUNTIME_DIR", runtime.path());
    SetWatchDogQuestionProgram(CALYRA_PROGRAM);
    PingWindow window;
    TCalyraManagerWatchDog dog(window.handle, true, 10000, 10);
    // The question process answers the default button: Yes.
    EXPECT_EQ(dog.AskInOwnProcess(), IDYES);
    SetWatchDogQuestionProgram({});
    const std::string logged = TempDir::read(work.file("messages.log"));
    // The log has the line breaks as blanks.
    EXPECT_EQ(logged, "[Calyra Manager time-out] Calyra Manager seems to be hung.  Do you want to terminate it ?  "
                      "(Your work will be lost.)\n");
    // No preferences written, no instance channel opened.
    EXPECT_TRUE(std::filesystem::is_empty(config.path()));
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));

    // Started by another process than the one it names: No, asks nothing.
    TempDir other;
    ScopedEnv log2(MessageLogVariable, other.file("messages.log"));
    const pid_t pid = fork();
    if (pid == 0) {
        execl(CALYRA_PROGRAM, CALYRA_PROGRAM, WatchDogQuestionFlag, "1", static_cast<char *>(nullptr));
        _exit(91);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), IDNO);
    EXPECT_EQ(TempDir::read(other.file("messages.log")), "");
}

// ---- The main window's watchdog ----

class MainWindowWatchDog : public MainWindowTest {};

TEST_F(MainWindowWatchDog, NoneWhenDisabledStoppedFirstWhenEnabled)
{
    std::vector<std::string> steps;
    SetMainFormStepRecorder([&](const char *s) { steps.push_back(s); });
    Build([](TPersistentParameters &p) { p.EnableWatchdog = false; });
    EXPECT_EQ(WatchDog, nullptr);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), std::string("WatchDog")), 0);
    delete form;
    form = nullptr;
    CalyraManagerMainForm = nullptr;
    FreeApplicationForms();

    steps.clear();
    Build([](TPersistentParameters &p) { p.EnableWatchdog = true; });
    ASSERT_NE(WatchDog, nullptr);
    // Made after the translation engine.
    auto at = [&](const char *s) { return std::find(steps.begin(), steps.end(), std::string(s)) - steps.begin(); };
    EXPECT_LT(at("TranslationEngine"), at("WatchDog"));
    EXPECT_LT(at("WatchDog"), int(steps.size()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return WatchDog->GetPingsAnswered() >= 1; }));
    steps.clear();
    delete form;
    form = nullptr;
    CalyraManagerMainForm = nullptr;
    EXPECT_EQ(WatchDog, nullptr);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "FreeWatchDog");
    SetMainFormStepRecorder({});
}

TEST(WatchDog, TheQuestionBoxScreenshot)
{
    // The box the question process shows: the plain Qt box.
    InstallQtDialogs();
    bool shot = false;
    WhenReady([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; },
              [&] {
                  auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                  EXPECT_EQ(box->windowTitle(), QString::fromUtf8(WatchDogQuestionCaption));
                  EXPECT_EQ(box->icon(), QMessageBox::Critical);
                  const QImage image = box->grab().toImage();
                  QString dir = QString(CALYRA_BINARY_DIR) + "/screenshots/appforms";
                  QDir().mkpath(dir);
                  shot = image.save(dir + "/watchdog.png");
                  box->button(QMessageBox::No)->click();
              });
    EXPECT_EQ(MessageBoxA(nullptr, WatchDogQuestionText, WatchDogQuestionCaption, WatchDogQuestionStyle), IDNO);
    RemoveDialogBackends();
    EXPECT_TRUE(shot);
}

// Yes ends the program and loses its work: the question takes no answer in
// its first moments, its buttons waiting; a click on Yes then does nothing.
// The test holds the clock.
TEST(WatchDog, TheQuestionTakesNoAnswerInItsFirstMoments)
{
    InstallQtDialogs();
    testsupport::ScriptedHoldClock clock;
    struct {
        bool waited = false, openAfterClick = false, takesAnswersAfterTime = false;
    } seen;
    WhenReady([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; },
              [&] {
                  QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                  QAbstractButton *yes = box->button(QMessageBox::Yes);
                  seen.waited = !yes->isEnabled() && !box->button(QMessageBox::No)->isEnabled();
                  QTest::mouseClick(yes, Qt::LeftButton, Qt::NoModifier, yes->rect().center());
                  seen.openAfterClick = box && box->isVisible();
                  clock.Elapse();
                  seen.takesAnswersAfterTime = box && yes->isEnabled();
                  if (box) {
                      QAbstractButton *no = box->button(QMessageBox::No);
                      QTest::mouseClick(no, Qt::LeftButton, Qt::NoModifier, no->rect().center());
                  }
              });
    EXPECT_EQ(MessageBoxA(nullptr, WatchDogQuestionText, WatchDogQuestionCaption, WatchDogQuestionStyle), IDNO);
    RemoveDialogBackends();
    EXPECT_TRUE(seen.waited);
    EXPECT_TRUE(seen.openAfterClick);
    EXPECT_TRUE(seen.takesAnswersAfterTime);
    EXPECT_EQ(clock.waits, std::vector<int>{kQuestionHoldMs});
}
