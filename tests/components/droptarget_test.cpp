// File drop targets: several files dragged and dropped through Qt's drag
// events, key states as shift states, positions in the target's client
// coordinates, refusals, text without files, registration.
#include "components/droptargets.h"
#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

class FileDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form sits at 50,60 and the grid at 20,30 inside it, so a drag position that came out
        // in form or screen coordinates would not equal the grid-local 12,34 that the first test
        // expects.
        form = new TForm(nullptr);
        form->SetBounds(50, 60, 400, 300);
        grid = new TCustomControl(form);
        grid->SetParent(form);
        grid->SetBounds(20, 30, 200, 100);
        target = new TFileDropTarget(form);
        // The second name has accented and CJK letters, so the test also checks that a file name
        // survives the trip from URL to WideString without losing characters.
        mime.setUrls({QUrl::fromLocalFile("/media/one.mp3"), QUrl::fromLocalFile(QString::fromUtf8("/media/d\u00e9j\u00e0 \u4e2d.wav")),
                      QUrl::fromLocalFile("/media/three.jpg")});
    }
    void TearDown() override { delete form; }
    // Copies the list into a vector inside the handler, so the test can compare its contents after
    // the drop.
    std::vector<WideString> names(TTntStringList *l)
    {
        std::vector<WideString> v;
        for (int i = 0; i < l->Count(); ++i)
            v.push_back(l->Get(i));
        return v;
    }
    TForm *form = nullptr;
    TCustomControl *grid = nullptr;
    TFileDropTarget *target = nullptr;
    QMimeData mime;
};

} // namespace

TEST_F(FileDrop, SeveralFilesEnterAndDropInOrderWithShiftAndPosition)
{
    target->SetDropTarget(grid);
    ASSERT_TRUE(target->GetRegistered());
    std::vector<WideString> entered, dropped;
    TShiftState enterShift, dropShift;
    int ex = 0, ey = 0;
    target->OnDragEnter = [&](TObject *s, int x, int y, TShiftState sh, TTntStringList *l, bool &accept) {
        EXPECT_EQ(s, grid);
        // The enter handler receives accept already set to true, so a handler that only reads the
        // files still takes the drop.
        EXPECT_TRUE(accept);
        entered = names(l);
        enterShift = sh;
        ex = x;
        ey = y;
    };
    int overs = 0;
    target->OnDragOver = [&](TObject *, int, int, TShiftState, bool &) { ++overs; };
    target->OnDrop = [&](TObject *s, int, int, TShiftState sh, TTntStringList *l) {
        EXPECT_EQ(s, grid);
        dropped = names(l);
        dropShift = sh;
    };
    QDragEnterEvent enter(QPoint(12, 34), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(grid->Widget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(QPoint(13, 34), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->Widget(), &move);
    // At the drop no button is down and only Alt is held, so the drop's shift state is just ssAlt.
    QDropEvent drop(QPointF(13, 35), Qt::CopyAction, &mime, Qt::NoButton, Qt::AltModifier);
    QCoreApplication::sendEvent(grid->Widget(), &drop);

    std::vector<WideString> expected = {"/media/one.mp3", WideString(u"/media/d\u00e9j\u00e0 \u4e2d.wav"), "/media/three.jpg"};
    EXPECT_EQ(entered, expected);
    EXPECT_EQ(dropped, expected);
    EXPECT_EQ(enterShift, TShiftState(ssCtrl | ssShift | ssLeft));
    EXPECT_EQ(dropShift, TShiftState(ssAlt));
    EXPECT_EQ(ex, 12);
    EXPECT_EQ(ey, 34);
    // One move event produces exactly one OnDragOver call.
    EXPECT_EQ(overs, 1);
}

TEST_F(FileDrop, RefusalsAndTextWithoutFiles)
{
    target->SetDropTarget(grid);
    int enters = 0;
    target->OnDragEnter = [&](TObject *, int, int, TShiftState, TTntStringList *, bool &accept) {
        ++enters;
        accept = false;
    };
    // When the enter handler refuses, DragEnter returns kDropRefused yet still sets the effect to
    // copy.
    TFileListDataObject files({"/a.mp3"});
    DWORD effect = DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(&files, 0, POINTL{0, 0}, &effect), kDropRefused);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    // A data object with no file list fails with DV_E_FORMATETC before any handler runs; the
    // effect is left as move and the enter count stays at one.
    TFileListDataObject text;
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(&text, 0, POINTL{0, 0}, &effect), DV_E_FORMATETC);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(enters, 1);
    target->OnDragOver = [](TObject *, int, int, TShiftState, bool &accept) { accept = false; };
    EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, &effect), kDropRefused);
}

TEST_F(FileDrop, OnlyOnDropAssignedLeavesTheEffectAndStillDelivers)
{
    target->SetDropTarget(grid);
    std::vector<WideString> dropped;
    target->OnDrop = [&](TObject *, int, int, TShiftState, TTntStringList *l) { dropped = names(l); };
    TFileListDataObject files({"/a.mp3", "/b.mp3"});
    DWORD effect = DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(&files, 0, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(target->Drop(&files, 0, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(dropped.size(), 2u);
}

TEST_F(FileDrop, RegistrationFollowsTheTargetControl)
{
    // A hidden control with no parent cannot be registered, so GetRegistered stays false.
    auto *loose = new TCustomControl(form);  // no parent, not visible
    loose->SetVisible(false);
    target->SetDropTarget(loose);
    EXPECT_FALSE(target->GetRegistered());
    target->SetDropTarget(grid);
    EXPECT_TRUE(target->GetRegistered());
    target->SetDropTarget(nullptr);
    EXPECT_FALSE(target->GetRegistered());
    // Revoking the grid's handle again fails with DRAGDROP_E_NOTREGISTERED, which shows that
    // SetDropTarget(nullptr) really revoked it.
    EXPECT_EQ(RevokeDragDrop(grid->GetHandle()), DRAGDROP_E_NOTREGISTERED);
    target->SetDropTarget(grid);
    EXPECT_TRUE(target->GetRegistered());
    target->SetDropTarget(grid);  // again: revoked and registered anew
    EXPECT_TRUE(target->GetRegistered());
    TDropTargetImpl impl(target);
    void *p = nullptr;
    // IDropTarget is answered with the object itself; any other interface gives E_NOINTERFACE and
    // sets the out pointer to null.
    EXPECT_EQ(impl.QueryInterface(IID_IDropTarget, &p), S_OK);
    EXPECT_EQ(p, &impl);
    EXPECT_EQ(impl.QueryInterface(IID_IDataObject, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
}
