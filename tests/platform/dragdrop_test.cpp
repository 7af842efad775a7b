// Drop targets: Qt drags of file URLs reach a registered window's target
// with the names in order, the key state and screen coordinates.
#include "platform/ole/dragdrop.h"
#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// An IDropTarget that records what it is given; AddRef and Release always return 1 and never free
// anything, since each target lives on the stack for its whole test.
class RecordingTarget : public IDropTarget {
public:
    HRESULT QueryInterface(const IID &, void **) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT DragEnter(IDataObject *data, DWORD keys, POINTL pt, DWORD *effect) override
    {
        // DragEnter refuses by passing on the HRESULT when the data object yields no file list,
        // and the plain-text test relies on this to see the drag left unaccepted.
        HRESULT hr = data->GetFileList(enterNames);
        if (hr != S_OK)
            return hr;
        enterKeys = keys;
        enterPoint = pt;
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD *effect) override
    {
        ++overs;
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        ++leaves;
        return S_OK;
    }
    HRESULT Drop(IDataObject *data, DWORD keys, POINTL, DWORD *effect) override
    {
        dropKeys = keys;
        *effect = DROPEFFECT_COPY;
        // Drop reads the list from the data object again, so it can be compared whole with the
        // names seen at enter.
        return data->GetFileList(dropNames);
    }
    std::vector<WideString> enterNames, dropNames;
    DWORD enterKeys = 0, dropKeys = 0;
    POINTL enterPoint{};
    int overs = 0, leaves = 0;
};

} // namespace

// The Qt events go straight to the panel's widget; the local point (5, 6) must reach the target in
// screen coordinates, and the buttons and modifiers must arrive as MK_ flags.
TEST(DragDrop, FileUrlsReachTheRegisteredTarget)
{
    TForm form(nullptr);
    form.SetBounds(30, 40, 200, 100);
    auto *panel = new TCustomControl(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 100, 50);
    RecordingTarget target;
    ASSERT_EQ(RegisterDragDrop(panel->GetHandle(), &target), S_OK);
    // A second registration of the same handle is refused rather than replacing the first.
    EXPECT_EQ(RegisterDragDrop(panel->GetHandle(), &target), DRAGDROP_E_ALREADYREGISTERED);

    QMimeData mime;
    // Names with a blank and with Greek letters check that local-file URLs come back as plain
    // paths.
    mime.setUrls({QUrl::fromLocalFile("/tmp/a b.mp3"), QUrl::fromLocalFile(QString::fromUtf8("/tmp/\u03b1\u03b2.wav")),
                  QUrl::fromLocalFile("/tmp/c.jpg")});
    QDragEnterEvent enter(QPoint(5, 6), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(panel->Widget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    ASSERT_EQ(target.enterNames.size(), 3u);
    EXPECT_EQ(target.enterNames[0], WideString("/tmp/a b.mp3"));
    EXPECT_EQ(target.enterNames[1], WideString(u"/tmp/\u03b1\u03b2.wav"));
    EXPECT_EQ(target.enterKeys, DWORD(MK_LBUTTON | MK_CONTROL | MK_SHIFT));
    QPoint g = panel->Widget()->mapToGlobal(QPoint(5, 6));
    EXPECT_EQ(target.enterPoint.x, g.x());
    EXPECT_EQ(target.enterPoint.y, g.y());

    // The drop carries only Alt, so dropKeys shows the key state is read afresh at drop rather
    // than kept from enter.
    QDropEvent drop(QPointF(5, 6), Qt::CopyAction, &mime, Qt::NoButton, Qt::AltModifier);
    QCoreApplication::sendEvent(panel->Widget(), &drop);
    EXPECT_EQ(target.dropNames, target.enterNames);
    EXPECT_EQ(target.dropKeys, DWORD(MK_ALT));

    EXPECT_EQ(RevokeDragDrop(panel->GetHandle()), S_OK);
    EXPECT_EQ(RevokeDragDrop(panel->GetHandle()), DRAGDROP_E_NOTREGISTERED);
}

TEST(DragDrop, TextWithoutFilesIsRefused)
{
    TForm form(nullptr);
    auto *panel = new TCustomControl(&form);
    panel->SetParent(&form);
    RecordingTarget target;
    ASSERT_EQ(RegisterDragDrop(panel->GetHandle(), &target), S_OK);
    QMimeData mime;
    mime.setText("just text");
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel->Widget(), &enter);
    // Text-only data has no file list, so DragEnter returns the failure and the Qt event stays
    // unaccepted.
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_TRUE(target.enterNames.empty());
    RevokeDragDrop(panel->GetHandle());
}

// The form is destroyed at the end of the inner block, so h names a window that no longer exists.
TEST(DragDrop, StaleHandlesAreRefused)
{
    HWND h;
    {
        TForm form(nullptr);
        h = form.GetHandle();
    }
    RecordingTarget target;
    EXPECT_EQ(RegisterDragDrop(h, &target), DRAGDROP_E_INVALIDHWND);
}
