// Message boxes that open while the progress box is up, through the paths a
// user takes: a picture too large for a POI dropped on the tracks grid; and
// a damaged project opened with Ctrl+O, told in one box once the progress
// box has gone. Each box is in front of the progress box as the window
// system is asked to stack them, and the keyboard is its.
#include "components/calyramanagergrid.h"
#include "components/calyramanagertab.h"
#include "dialogs/messageboxform.h"
#include "dialogs/processboxform.h"
#include "editors/frameeditpois.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "platform/registry/registry.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/messageboxwatch.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Where the window system keeps a window: windows that stay on top lie in
// a layer above all others, and within a layer a window stays above the
// window it is transient for (and that one's own).
bool InFrontOf(const QWidget *Front, const QWidget *Back)
{
    const bool frontOnTop = Front->windowFlags() & Qt::WindowStaysOnTopHint;
    const bool backOnTop = Back->windowFlags() & Qt::WindowStaysOnTopHint;
    if (frontOnTop != backOnTop)
        return frontOnTop;
    for (const QWindow *up = Front->windowHandle() ? Front->windowHandle()->transientParent() : nullptr; up;
         up = up->transientParent())
        if (up == Back->windowHandle())
            return true;
    return false;
}

// A message box as it was seen while it was up.
struct SeenBox {
    WideString Text;
    bool ProgressShown = false;      // the progress box was up beside it
    bool InFrontOfProgress = false;  // and the box lay in front of it
    bool HadTheKeyboard = false;     // the window that has the keyboard was the box
};

// The screen as the window system shows it where it can be grabbed whole
// (an X server); elsewhere the program's windows laid over each other from
// the back to the front as they are stacked.
QPixmap Screen(QWidget *Progress, QWidget *Box)
{
    if (QGuiApplication::platformName() == "xcb")
        return QGuiApplication::primaryScreen()->grabWindow(0);
    QPixmap all(QGuiApplication::primaryScreen()->geometry().size());
    all.fill(Qt::darkGray);
    QPainter p(&all);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != Progress && w != Box)
            p.drawPixmap(w->geometry().topLeft(), w->grab());
    const bool boxInFront = InFrontOf(Box, Progress);
    for (QWidget *w : {boxInFront ? Progress : Box, boxInFront ? Box : Progress})
        p.drawPixmap(w->geometry().topLeft(), w->grab());
    return all;
}

// Runs Act and looks at each message box it shows, then types Escape into
// the window that has the keyboard, as a person's key reaches it. With
// Shot, the screen at the first box seen beside the progress box is saved
// under that name.
std::vector<SeenBox> WatchBoxes(const std::function<void()> &Act, const QString &Shot = QString())
{
    std::vector<SeenBox> seen;
    const int unanswered = testsupport::WatchMessageBoxes(Act, [&](TMessageBoxForm *box) {
        SeenBox s;
        s.Text = box->TntLabelText->GetCaption();
        auto *progress = dynamic_cast<TProcessBoxDialog *>(ProcessBoxForm);
        QWidget *progressWindow = progress ? progress->Window()->Widget() : nullptr;
        s.ProgressShown = progressWindow && progressWindow->isVisible();
        s.InFrontOfProgress = s.ProgressShown && InFrontOf(box->Widget(), progressWindow);
        QWindow *keyboard = QGuiApplication::focusWindow();
        s.HadTheKeyboard = keyboard && keyboard == box->Widget()->windowHandle();
        if (!Shot.isEmpty() && s.ProgressShown) {
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            Screen(progressWindow, box->Widget()).save(QString(CALYRA_SCREENSHOT_DIR) + "/" + Shot);
        }
        seen.push_back(s);
        if (keyboard)
            QTest::keyClick(keyboard, Qt::Key_Escape);
    });
    EXPECT_EQ(unanswered, 0) << "a box did not take the Escape key";
    return seen;
}

class BoxesInFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        form->SetBounds(0, 0, 1280, 860);
        form->Show();
    }
    void TearDown() override
    {
        TranslationEngine = m_formEngine;
        delete form;
        registry::SetFolder(std::string());
    }
    TempDir m_config;
    TempDir dir;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
};

} // namespace

TEST_F(BoxesInFront, APictureTooLargeForAPOIIsToldInFrontOfTheProgressBox)
{
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 0, WideString::FromUtf8(dir.write("song.mp3", "x"))));
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string file = dir.file("large.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(file), "PNG"));

    form->CalyraManagerMainTab->SetActiveTab(2);
    TCalyraManagerGrid *tracks = FrameEditPOIs->CalyraManagerGridTracks;
    const TRect cell = tracks->CellRect(0, 1);
    const QPoint at((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    QMimeData mime;
    mime.setData("text/uri-list", "file://" + QByteArray::fromStdString(file).toPercentEncoding("/") + "\r\n");

    InstallShellDialogs();
    const std::vector<SeenBox> seen = WatchBoxes(
        [&] {
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(tracks->Widget(), &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(tracks->Widget(), &drop);
        },
        "dropwarning.png");

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, WideString(u"FrameSettingsLogoWrongFormat"));
    EXPECT_TRUE(seen[0].ProgressShown);
    EXPECT_TRUE(seen[0].InFrontOfProgress);
    EXPECT_TRUE(seen[0].HadTheKeyboard);
    EXPECT_EQ(MessageBoxForm, nullptr);
    EXPECT_EQ(ProcessBoxForm, nullptr);
    // The drop went on after the warning: the POI keeps the picture.
    EXPECT_EQ(ProjectSynchronizer->GetPOI(0, 0)->GetImage()->GetFileName(), WideString::FromUtf8(file));
}

TEST_F(BoxesInFront, ADamagedProjectIsToldInOneBoxOnceTheProgressBoxHasGone)
{
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    const std::string project = dir.file("Damaged.calyra");
    ProjectFile->SetFileName(WideString::FromUtf8(project));
    ASSERT_TRUE(ProjectFile->Save());
    ProjectSynchronizer->Clear();
    ProjectFile->New();
    // Cut in the middle, as a copy broken off: its start still reads as a
    // project, the rest does not.
    std::filesystem::resize_file(project, std::filesystem::file_size(project) / 2);

    DialogDoubles dialogs;
    dialogs.ChooseFile(WideString::FromUtf8(project));
    InstallShellDialogs();
    const std::vector<SeenBox> seen =
        WatchBoxes([&] { userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier); });

    ASSERT_EQ(dialogs.choosers.size(), 1u);
    // One box, once the progress box has gone: the window's message naming
    // the file, with the load's own account of what is wrong in it.
    ASSERT_EQ(seen.size(), 1u);
    const WideString named = WideString(u"FileOpenError '") + WideString::FromUtf8(project) + u"'.\r\n\r\n";
    EXPECT_EQ(seen[0].Text.Pos(named), 1) << seen[0].Text.ToUtf8();
    EXPECT_EQ(seen[0].Text.Pos(u"ErrorAtLine"), named.Length() + 1) << seen[0].Text.ToUtf8();
    EXPECT_FALSE(seen[0].ProgressShown);
    EXPECT_TRUE(seen[0].HadTheKeyboard);
    EXPECT_EQ(MessageBoxForm, nullptr);
    EXPECT_EQ(ProcessBoxForm, nullptr);
    EXPECT_EQ(ProjectFile->GetRouteCount(), 0);
}
