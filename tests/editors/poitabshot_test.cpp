// The whole tab drawn with a small project: tinted cells, icons, struck-out
// and crossed-out names, route number pictures and the property editor
// showing "(...)". The picture is kept in the build's screenshot folder.
#include "poitabfixture.h"

#include "model/nativerecords.h"
#include "platform/shellviews/shellviews.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

TEST_F(POITab, ScreenshotOfTheTab)
{
    AddRoutes(4);
    const std::string a = MakeFile("Entrance hall.mp3", 4000);
    const std::string b = MakeFile("Great staircase.mp3", 12000);
    TCalyraProjectPOI *p0 = AddPOI(0, 0, a);
    p0->GetImage()->SetFileName(WideString::FromUtf8(MakeFile("hall.png", 300)));
    AddPOI(1, 0, b)->GetSubtitle()->SetFileName(u"/s/staircase.srt");
    AddPOI(0, 1, dir.file("Missing chapel.mp3"));
    AddPOI(1, 1, b)->SetIncludeInTransfer(false);
    TCalyraProjectPOI *v = AddPOI(2, 2, "");
    v->GetVideo()->SetFileName(WideString::FromUtf8(MakeFile("Garden.avi", 900)));
    AddPOI(3, 3, a)->SetTitle(u"Tower");
    for (int r = 0; r < 4; ++r)
        sync.SetButtonNumber(r, AnsiString(std::to_string(101 + r)));
    form->Show();
    frame->ActivateExplorer();
    frame->VirtualExplorerTreeview->SetPath(WideString::FromUtf8(dir.path()));
    Tracks()->ChangeSelection(0, 1, 1, 1);
    frame->RefreshValueEditor();
    Editor()->SetSelectedIndex(prTitle);
    Settle();
    // The explorer's model reads the folder on a thread of its own.
    for (int i = 0; i < 200 && frame->VirtualExplorerEasyListview->GetItemCount() < 5; ++i) {
        ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_TRUE(Editor()->GetVisible());
    EXPECT_EQ(Value(prAudioFile), WideString(u"(...)"));

    const QImage shot = form->Widget()->grab().toImage();
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/poitab.png");
    ASSERT_FALSE(shot.isNull());
    // A tinted cell with a POI: (0, 2) is an even row and column.
    const TRect cell = Tracks()->CellRect(0, 2);
    const QPoint at = Tracks()->Widget()->mapTo(form->Widget(), QPoint(cell.Left + 150, cell.Top + 3));
    EXPECT_EQ(shot.pixelColor(at), QColor(248, 255, 255));
}
