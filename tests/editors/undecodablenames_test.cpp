// Files whose names hold bytes that are no UTF-8 (a Latin-1 "é" is the single
// byte E9), or characters no XML document holds as they stand (U+FFFF),
// dropped from the shell on the tracks grid: the project refers to them by
// their own bytes, also once saved and opened again.
#include "poitabfixture.h"

#include "components/droptargets.h"
#include "platform/files/hostpath.h"
#include "platform/ole/dragdrop.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <memory>

namespace {

class UndecodableNames : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        frame->OnProjectFileDropped = [this](TObject *, int, int, TShiftState, TTntStringList *l) {
            for (int i = 0; i < l->Count(); ++i)
                handedOver.push_back(hostpath::ToHost(l->Get(i)));
        };
        AddRoutes(1);
        form->Show();
        frame->FileDropTarget->SetDropTarget(Tracks());
    }

    // What a file manager puts on the clipboard of a drag: file URLs with
    // every byte beyond ASCII percent-encoded.
    static std::unique_ptr<QMimeData> ShellDragData(const std::vector<std::string> &files)
    {
        QByteArray list;
        for (const std::string &f : files)
            list += "file://" + QByteArray::fromStdString(f).toPercentEncoding("/") + "\r\n";
        auto mime = std::make_unique<QMimeData>();
        mime->setData("text/uri-list", list);
        return mime;
    }

    // The user's drag over the cell and the drop there, as Qt delivers them.
    void DropOn(const QMimeData *mime, int c, int r)
    {
        int x = 0, y = 0;
        Centre(Tracks(), c, r, x, y);
        QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tracks()->Widget(), &enter);
        QDragMoveEvent move(QPoint(x, y), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tracks()->Widget(), &move);
        QDropEvent drop(QPointF(x, y), Qt::CopyAction, mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tracks()->Widget(), &drop);
    }

    // The audio file of a slot of route 0, as the host spells it; the file
    // is found there (present, with its size).
    std::string AudioOf(int slot, int64_t size)
    {
        TCalyraProjectPOI *poi = sync.GetPOI(0, slot);
        if (!poi)
            return "(no POI)";
        bool missing = true;
        EXPECT_EQ(poi->GetAudio()->GetSize(true, missing, static_cast<TTntStringList *>(nullptr)), size);
        EXPECT_FALSE(missing);
        return hostpath::ToHost(poi->GetAudio()->GetFileName());
    }

    std::vector<std::string> handedOver;
};

} // namespace

TEST_F(UndecodableNames, MediaDroppedFromTheShellAreTakenByTheirOwnBytes)
{
    const std::string latin1 = dir.write("Caf\xE9 au lait.mp3", mediabytes::Mp3());
    const std::string mixed = dir.write("Cr\xE8me br\xC3\xBBl\xE9" "e.wav", mediabytes::Wav());
    const std::string plain = dir.write("Gr\xC3\xBC\xC3\x9F" "e.mp3", mediabytes::Mp3());
    // UTF-8 for the noncharacters U+FFFF and U+FFFE, which no XML document
    // holds as they stand, beside what reads as markup in a saved project.
    const std::string odd = dir.write("R&amp;B \xEF\xBF\xBF\xEF\xBF\xBE {\xC2\xB0#\xC2\xB0} &#65; ]]>.mp3", mediabytes::Mp3());
    auto mime = ShellDragData({latin1, mixed, plain, odd});
    DropOn(mime.get(), 0, 2);
    EXPECT_EQ(AudioOf(1, 417), latin1);
    EXPECT_EQ(AudioOf(2, 80), mixed);
    EXPECT_EQ(AudioOf(3, 417), plain);
    EXPECT_EQ(AudioOf(4, 417), odd);
    ASSERT_NE(sync.GetPOI(0, 1), nullptr);
    EXPECT_EQ(sync.GetPOI(0, 1)->GetTitle().ToUtf8(), "Caf\xE9 au lait");

    // Saved and read again, the project still names the same files.
    project->SetFileName(hostpath::FromHost(dir.file("tour.calyra")));
    ASSERT_TRUE(project->Save());
    TCalyraProjectFile again(nullptr);
    again.SetFileName(project->GetFileName());
    ASSERT_TRUE(again.Load());
    ASSERT_NE(again.GetRoute(0), nullptr);
    int slot = 1;
    for (const std::string &file : {latin1, mixed, plain, odd}) {
        TCalyraProjectPOI *poi = again.GetRoute(0)->GetPOI(slot);
        ASSERT_NE(poi, nullptr);
        EXPECT_EQ(hostpath::ToHost(poi->GetAudio()->GetFileName()), file);
        EXPECT_EQ(poi->GetTitle(), sync.GetPOI(0, slot)->GetTitle());
        ++slot;
    }
}

TEST_F(UndecodableNames, AProjectDroppedFromTheShellIsHandedOnByItsOwnBytes)
{
    const std::string tour = dir.write("Visite guid\xE9" "e.calyra", "x");
    auto mime = ShellDragData({tour});
    DropOn(mime.get(), 0, 1);
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0], tour);
}
