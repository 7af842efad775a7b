// Windows opened while another window of the program is shown: every way a
// form or a box is opened gives it the shown window as its transient parent
// (so the window system keeps it above that window) and keeps it on top
// when that window stays on top; a modal window opened beside a window that
// stays on top belongs to that one; centred forms appear in the middle of
// the work area or of their owner.
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/msgbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// Runs Act once Ready holds, checked at every turn of the event loop; gives
// up after ten seconds (the test then fails on what it expected).
void When(std::function<bool()> Ready, std::function<void()> Act)
{
    auto *timer = new QTimer;
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, since, Ready = std::move(Ready), Act = std::move(Act)] {
        if (!Ready() && since->elapsed() < 10000)
            return;
        timer->stop();
        timer->deleteLater();
        if (since->elapsed() < 10000)
            Act();
    });
    timer->start();
}

// What a window showed of its place among the program's windows.
struct Seen {
    bool shown = false;
    QWindow *transientParent = nullptr;
    bool onTop = false;
    bool modal = false;
};

Seen Look(QWidget *Window)
{
    Seen s;
    s.shown = Window && Window->isVisible();
    if (!s.shown)
        return s;
    s.transientParent = Window->windowHandle() ? Window->windowHandle()->transientParent() : nullptr;
    s.onTop = (Window->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
    s.modal = Window->isModal();
    return s;
}

template <typename D>
D *ModalOfKind()
{
    return qobject_cast<D *>(QApplication::activeModalWidget());
}

// One way of opening a window from inside the shown dialog: it opens the
// window, looks at it while it is shown, closes it and answers what it saw.
struct Way {
    const char *name;
    std::function<Seen(TForm *Dialog)> open;
    bool modal;
    bool alwaysOnTop;  // the plain boxes are above every window anyway
};

Seen OpenForm(TForm *Owner, bool Modal)
{
    TForm form(Owner);
    form.SetBorderStyle(bsNoneBorder);
    form.SetBounds(0, 0, 200, 100);
    Seen seen;
    if (Modal) {
        When([&] { return form.Widget()->isVisible(); },
             [&] {
                 seen = Look(form.Widget());
                 EndModal(&form, mrOk);
             });
        ShowModal(&form);
    } else {
        form.Show();
        seen = Look(form.Widget());
        form.Hide();
    }
    // Hidden again, it belongs to nobody and keeps its own flags.
    EXPECT_EQ(form.Widget()->windowHandle()->transientParent(), nullptr);
    EXPECT_FALSE(form.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    return seen;
}

template <typename D>
Seen OpenQtDialog(const std::function<void()> &Open)
{
    Seen seen;
    When([] { return ModalOfKind<D>() != nullptr; },
         [&] {
             D *d = ModalOfKind<D>();
             seen = Look(d);
             d->reject();
         });
    Open();
    return seen;
}

class WindowOwners : public ::testing::Test {
protected:
    void SetUp() override { InstallQtDialogs(); }
    void TearDown() override { RemoveDialogBackends(); }
};

} // namespace

TEST_F(WindowOwners, WhatOpensOverAShownDialogBelongsToItAndStaysAboveIt)
{
    const Way ways[] = {
        {"a form shown modally", [](TForm *) { return OpenForm(nullptr, true); }, true, false},
        {"a form of the dialog's shown modelessly", [](TForm *d) { return OpenForm(d, false); }, false, false},
        {"a form of nobody's shown modelessly", [](TForm *) { return OpenForm(nullptr, false); }, false, false},
        {"the system's message box",
         [](TForm *) {
             return OpenQtDialog<QMessageBox>([] { MessageBoxW(nullptr, u"Text", u"Caption", MB_OK); });
         },
         true, true},
        {"the class library's message",
         [](TForm *) { return OpenQtDialog<QMessageBox>([] { ShowMessage(u"Text"); }); }, true, true},
        {"the file chooser",
         [](TForm *) {
             return OpenQtDialog<QFileDialog>([] {
                 TTntOpenDialog chooser(nullptr);
                 chooser.Execute();
             });
         },
         true, false},
        {"the input box",
         [](TForm *) {
             return OpenQtDialog<QInputDialog>([] {
                 WideString value(u"x");
                 WideInputQuery(u"Caption", u"Prompt", value);
             });
         },
         true, false},
    };
    for (const bool dialogOnTop : {true, false}) {
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(way.name) + (dialogOnTop ? ", over a dialog on top" : ", over a dialog"));
            TForm dialog(nullptr);
            dialog.SetBorderStyle(bsNoneBorder);
            dialog.SetBounds(100, 100, 400, 300);
            SetStayOnTop(&dialog, dialogOnTop);
            Seen seen;
            When([&] { return dialog.Widget()->isVisible(); },
                 [&] {
                     seen = way.open(&dialog);
                     EndModal(&dialog, mrOk);
                 });
            ShowModal(&dialog);
            ASSERT_TRUE(seen.shown);
            EXPECT_EQ(seen.transientParent, dialog.Widget()->windowHandle());
            EXPECT_EQ(seen.onTop, dialogOnTop || way.alwaysOnTop);
            EXPECT_EQ(seen.modal, way.modal);
        }
    }
}

TEST_F(WindowOwners, AModalWindowOpenedBesideAWindowOnTopBelongsToThatOne)
{
    // The program's main window, and a modeless window that stays on top
    // shown beside it (a progress box); the main window has the keyboard.
    TForm main(nullptr);
    main.SetBorderStyle(bsNoneBorder);
    main.SetBounds(0, 0, 600, 400);
    main.Show();
    TForm progress(nullptr);
    progress.SetBorderStyle(bsNoneBorder);
    progress.SetBounds(200, 150, 200, 100);
    SetStayOnTop(&progress, true);
    progress.Show();
    main.Widget()->activateWindow();
    QCoreApplication::processEvents();
    const Way ways[] = {
        {"a form of the main window's shown modally", [](TForm *m) { return OpenForm(m, true); }, true, false},
        {"the system's message box",
         [](TForm *m) {
             return OpenQtDialog<QMessageBox>([m] { MessageBoxW(m->GetHandle(), u"Text", u"Caption", MB_OK); });
         },
         true, true},
        {"the file chooser",
         [](TForm *m) {
             return OpenQtDialog<QFileDialog>([m] {
                 TTntOpenDialog chooser(m);
                 chooser.Execute();
             });
         },
         true, false},
        // A modeless window stays below: the window on top keeps showing.
        {"a form of the main window's shown modelessly", [](TForm *m) { return OpenForm(m, false); }, false, false},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        const Seen seen = way.open(&main);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.modal, way.modal);
        EXPECT_EQ(seen.transientParent, (way.modal ? progress : main).Widget()->windowHandle());
        EXPECT_EQ(seen.onTop, way.modal);
    }
    // The window on top keeps its own place.
    EXPECT_TRUE(progress.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(WindowOwners, AFormShownAloneBelongsToNobody)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNoneBorder);
    form.SetBounds(10, 10, 200, 100);
    form.Show();
    EXPECT_EQ(form.Widget()->windowHandle()->transientParent(), nullptr);
    EXPECT_FALSE(form.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(WindowOwners, CentredFormsAppearInTheMiddleOfTheScreenOrOfTheirOwner)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Borderless, as the program's dialogs are: the bounds are the window's.
    TForm owner(nullptr);
    owner.SetBorderStyle(bsNoneBorder);
    owner.SetBounds(area.x() + 20, area.y() + 30, 400, 300);
    owner.Show();
    const struct {
        const char *name;
        TPosition position;
        int width, height;
        QPoint centre;  // of the form shown
    } cases[] = {
        {"screen", poScreenCenter, 200, 100, area.center()},
        {"owner", poOwnerFormCenter, 200, 100, QPoint(area.x() + 220, area.y() + 180)},
        // Larger than its owner: still centred over it, but kept on the screen.
        {"owner, kept inside", poOwnerFormCenter, 300, 400, QPoint(area.x() + 220, area.y() + 200)},
        {"designed", poDesigned, 200, 100, QPoint(area.x() + 5 + 100, area.y() + 6 + 50)},
    };
    for (const auto &c : cases) {
        TForm form(&owner);
        form.SetBorderStyle(bsNoneBorder);
        form.SetBounds(area.x() + 5, area.y() + 6, c.width, c.height);
        form.SetPosition(c.position);
        form.Show();
        const TRect r = form.GetBoundsRect();
        EXPECT_NEAR((r.Left + r.Right) / 2, c.centre.x(), 1) << c.name;
        EXPECT_NEAR((r.Top + r.Bottom) / 2, c.centre.y(), 1) << c.name;
        // Centred once: shown again after the user moved it, it stays.
        form.Hide();
        form.SetBounds(area.x() + 7, area.y() + 8, c.width, c.height);
        form.Show();
        EXPECT_EQ(form.GetLeft(), area.x() + 7) << c.name;
    }
}
