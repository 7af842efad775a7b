// The tab while files are dragged onto it: the explorer on a folder of
// media, the block a drag would fill highlighted in the tracks grid and the
// tracks menu open, drawn into one picture in the build's screenshot folder.
#include "poitabfixture.h"

#include "components/droptargets.h"
#include "platform/files/hostpath.h"
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/menus.h"
#include "tests/support/pumpuntil.h"

#include <QAction>
#include <QFile>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWidget>

namespace {

// The visible items of Item as Qt actions (submenus included).
void AddItems(QMenu *Menu, TMenuItem *Item)
{
    for (int i = 0; i < Item->Count(); ++i) {
        TMenuItem *it = Item->GetItem(i);
        if (!it->GetVisible())
            continue;
        if (it->IsLine()) {
            Menu->addSeparator();
            continue;
        }
        QString caption = QString::fromStdU16String(it->GetCaption().str());
        if (it->Count() > 0) {
            QMenu *sub = Menu->addMenu(caption);
            sub->setEnabled(it->GetEnabled());
            AddItems(sub, it);
            continue;
        }
        QAction *a = Menu->addAction(caption);
        a->setEnabled(it->GetEnabled());
        const WideString keys = ShortCutToText(it->GetShortCut());
        if (!keys.IsEmpty())
            a->setShortcut(QKeySequence(QString::fromStdU16String(keys.str())));
    }
}

// The English texts, so that the picture shows what the user reads.
void LoadEnglish(RecordingTranslationEngine &Engine)
{
    QFile pack(QString::fromStdString(hostpath::ProgramFile("Language Packs/0x0809.txt")));
    if (!pack.open(QIODevice::ReadOnly))
        return;
    for (const QString &line : QString::fromUtf8(pack.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            Engine.Texts[line.left(eq).remove(QChar(0xFEFF)).toStdU16String()] =
                line.mid(eq + 1).trimmed().toStdU16String();
    }
}

} // namespace

TEST_F(POITab, ScreenshotOfFilesBeingDropped)
{
    LoadEnglish(shell.engine);
    frame->UpdateTranslation();
    AddRoutes(3);
    const std::string a = MakeFile("01 Entrance hall.mp3", 4000);
    MakeFile("02 Great staircase.mp3", 9000);
    MakeFile("03 Chapel.wav", 7000);
    MakeFile("Chapel window.jpg", 500);
    MakeFile("Garden.avi", 900);
    MakeFile("notes.txt", 10);
    AddPOI(0, 0, a);
    AddPOI(1, 0, a);
    for (int r = 0; r < 3; ++r)
        sync.SetButtonNumber(r, AnsiString(std::to_string(r + 1)));
    form->Show();
    frame->ActivateExplorer();
    frame->VirtualExplorerCombobox->SetPath(WideString::FromUtf8(dir.path()));
    TShellFileList *list = frame->VirtualExplorerEasyListview;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list->GetListed(); }));
    list->SelectPath(WideString::FromUtf8(dir.file("02 Great staircase.mp3")));
    Tracks()->ChangeSelection(0, 1, 0, 1);
    frame->RefreshValueEditor();
    Settle();

    // Three files dragged over route 1, row 3.
    TFileListDataObject files({WideString::FromUtf8(dir.file("01 Entrance hall.mp3")),
                               WideString::FromUtf8(dir.file("02 Great staircase.mp3")),
                               WideString::FromUtf8(dir.file("03 Chapel.wav"))});
    int x = 0, y = 0;
    Centre(Tracks(), 1, 3, x, y);
    DWORD effect = 0;
    EXPECT_EQ(frame->FileDropTarget->DragEnter(&files, MK_LBUTTON, POINTL{x, y}, &effect), S_OK);
    EXPECT_TRUE(Tracks()->IsCellHighlighted(1, 5));
    Settle();

    // The tracks menu as it opens over route 0's first cell.
    frame->TntPopupMenuTracksPopup(frame->TntPopupMenuTracks);
    QMenu menu;
    AddItems(&menu, frame->TntPopupMenuTracks->GetItems());
    int mx = 0, my = 0;
    Centre(Tracks(), 0, 1, mx, my);
    const QPoint menuAt = Tracks()->Widget()->mapToGlobal(QPoint(mx, my));
    menu.popup(menuAt);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return menu.isVisible(); }));
    Settle();

    QImage shot = form->Widget()->grab().toImage();
    {
        QPainter p(&shot);
        p.drawImage(form->Widget()->mapFromGlobal(menu.mapToGlobal(QPoint(0, 0))), menu.grab().toImage());
    }
    menu.close();
    frame->FileDropTarget->DragLeave();
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/poitools.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_FALSE(Tracks()->IsCellHighlighted(1, 5));
}
