// The points-of-interest tab's calls into the main window: a single project
// file dropped on the tracks grid is opened as a drop on the window (also
// one whose name is no UTF-8), and a drop without routes shows the routes
// tab.
#include "components/calyramanagergrid.h"
#include "components/calyramanagertab.h"
#include "editors/frameeditpois.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/registry/registry.h"
#include "platform/sound/sound.h"
#include "platform/vcl/stringlist.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace {

class MainFormPOITools : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
    }
    void TearDown() override
    {
        TranslationEngine = m_formEngine;
        delete form;
        registry::SetFolder(std::string());
    }
    // Drops Files on the first POI cell of route column 0.
    void DropOnTheGrid(TTntStringList &Files)
    {
        TCalyraManagerGrid *tracks = FrameEditPOIs->CalyraManagerGridTracks;
        tracks->SetColCount(std::max(tracks->GetColCount(), 1));
        const TRect cell = tracks->CellRect(0, 1);
        FrameEditPOIs->FileDropTargetDrop(tracks, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2,
                                          TShiftState(), &Files);
    }

    TempDir m_config;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
};

} // namespace

TEST_F(MainFormPOITools, ADroppedProjectFileIsOpenedByTheWindow)
{
    TempDir dir;
    TTntStringList files;
    files.Add(WideString::FromUtf8(dir.file("gone.calyra")));
    DropOnTheGrid(files);
    // The window tried to open it and names the file it could not open, and why.
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"FileOpenError '") + files.Get(0) + u"'.\r\n\r\nFileNotFound");
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"FileError"));
}

TEST_F(MainFormPOITools, ADropWithoutRoutesShowsTheRoutesTab)
{
    RecordingSoundService sounds;
    ISoundService *previous = SetSoundService(&sounds);
    form->CalyraManagerMainTab->SetActiveTab(2);
    ASSERT_EQ(ProjectFile->GetRouteCount(), 0);
    TTntStringList files;
    files.Add(u"/m/a.mp3");
    DropOnTheGrid(files);
    SetSoundService(previous);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"NoRouteCreated"));
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 1);
    EXPECT_EQ(ProjectFile->GetPOICount(), 0);
}

TEST_F(MainFormPOITools, AProjectNamedInLatin1DroppedFromTheShellIsOpenedByItsOwnBytes)
{
    // The single byte E9 (a Latin-1 "é") is no UTF-8.
    TempDir dir;
    const std::string tour = dir.file("Visite guid\xE9" "e.calyra");
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Jardin"), 0);
    ProjectFile->SetFileName(hostpath::FromHost(tour));
    ASSERT_TRUE(ProjectFile->Save());
    ASSERT_TRUE(hostpath::IsRegularFile(tour));
    ProjectSynchronizer->Clear();
    ProjectFile->New();

    form->Show();
    // The points-of-interest tab: its grid takes drops from then on.
    form->CalyraManagerMainTab->SetActiveTab(2);
    TCalyraManagerGrid *tracks = FrameEditPOIs->CalyraManagerGridTracks;
    const TRect cell = tracks->CellRect(0, 1);
    const QPoint at((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    QMimeData mime;
    mime.setData("text/uri-list", "file://" + QByteArray::fromStdString(tour).toPercentEncoding("/") + "\r\n");
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tracks->Widget(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tracks->Widget(), &drop);

    for (const auto &box : shell.boxes)
        EXPECT_NE(box.Text.Pos(u"FileOpenError"), 1) << box.Text.ToUtf8();
    EXPECT_EQ(hostpath::ToHost(ProjectFile->GetFileName()), tour);
    ASSERT_EQ(ProjectFile->GetRouteCount(), 1);
    EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel(), WideString(u"Jardin"));
}
