// What the tests of the application's forms share: a main window over the
// tests' own preferences, language packs written by the test, screenshots.
#pragma once

#include "components/calyramanagerbutton.h"
#include "platform/registry/registry.h"
#include "services/persistentparameters.h"
#include "services/translationengine.h"
#include "shell/appforms/appforms.h"
#include "shell/appforms/productversion.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/secondaryforms.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace appforms_test {

// Saves a picture of Form under <build>/screenshots/appforms and, when the
// variable CALYRA_SHOT_DIR names a folder, there too.
inline void Screenshot(TWinControl *Form, const char *Name)
{
    const QImage shot = Form->Widget()->grab().toImage();
    QString dir = QString(CALYRA_BINARY_DIR) + "/screenshots/appforms";
    QDir().mkpath(dir);
    shot.save(dir + "/" + Name);
    if (const char *extra = std::getenv("CALYRA_SHOT_DIR"); extra && *extra) {
        QDir().mkpath(extra);
        shot.save(QString::fromUtf8(extra) + "/" + Name);
    }
}

// A click on a skinned button, as its OnClick sees it.
inline void Press(TCalyraManagerButton *Button)
{
    Button->OnClick(Button);
}

// The watches of WhenReady still waiting. A test's watch ends with the
// test: left armed, it would act on the next test's windows through the
// ended test's variables.
inline std::vector<QPointer<QTimer>> &PendingWhenReady()
{
    static std::vector<QPointer<QTimer>> pending;
    return pending;
}

class EndWhenReadyWithTheTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const QPointer<QTimer> &timer : PendingWhenReady())
            delete timer.data();
        PendingWhenReady().clear();
    }
};

inline const bool whenReadyEndsWithTheTest =
    (::testing::UnitTest::GetInstance()->listeners().Append(new EndWhenReadyWithTheTest), true);

// Runs Action once Ready holds, checked at each turn of the event loop
// from now on (for dialogs that a command opens modally). After a minute
// without it, it gives up (the test then fails on what it expected); it
// gives up too when the test ends.
inline void WhenReady(std::function<bool()> Ready, std::function<void()> Action)
{
    auto *timer = new QTimer;
    PendingWhenReady().emplace_back(timer);
    timer->setInterval(0);
    auto *since = new QElapsedTimer;
    since->start();
    QObject::connect(timer, &QTimer::destroyed, [since] { delete since; });
    QObject::connect(timer, &QTimer::timeout, [timer, since, Ready = std::move(Ready), Action = std::move(Action)] {
        if (since->elapsed() > 60000) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!Ready())
            return;
        timer->stop();
        timer->deleteLater();
        Action();
    });
    timer->start();
}

// A language pack file: UTF-8 with its mark, one "section::key=text" a line.
inline void WritePack(const TempDir &Dir, const std::string &Id, const std::string &Lines)
{
    Dir.write("packs/" + Id + ".txt", "\xEF\xBB\xBF" + Lines);
}

// The main window over preferences of the test's own; Prepare runs on the
// stored preferences before the window is built.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        SetProductVersionSource([] { return WideString(u"5.0.0.9"); });
    }
    void TearDown() override
    {
        delete form;
        CalyraManagerMainForm = nullptr;
        FreeApplicationForms();
        SecondaryForms().MakeLanguageDialog = nullptr;
        SecondaryForms().MakeOnlineUpdateDialog = nullptr;
        SetProductVersionSource({});
        registry::SetFolder(std::string());
    }
    // Fresh: no stored preferences at all (a first launch).
    void Build(const std::function<void(TPersistentParameters &)> &Prepare = {}, bool Fresh = false)
    {
        if (!Fresh) {
            TPersistentParameters p(nullptr, "Calyra Manager 5.0\\Main Application");
            p.Load();
            p.FirstLaunch = false;
            if (Prepare)
                Prepare(p);
            p.Save();
        }
        InstallDialogMakers();
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        CreateApplicationForms();
    }

    TempDir m_config;
    TCalyraManagerMainForm *form = nullptr;
};

} // namespace appforms_test
