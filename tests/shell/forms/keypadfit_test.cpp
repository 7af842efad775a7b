// The key-map editor in the settings tab of the main window, opened with a
// click on its item: at the window's least size the whole keypad picture is
// in view; at the design size it lies where it was designed.
#include "programwindows.h"

#include "components/calyrasplitter.h"
#include "model/calyrasettings.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/treeview.h"
#include "settings/frameeditsettings.h"
#include "settings/framesettingskeyboard.h"
#include "settings/keypadlayout.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/userinput.h"

#include <QDir>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <gtest/gtest.h>

using namespace programwindows;

namespace {

// The key-map editor after a click on its item in the settings tree.
TFrameSettingsEditorKeyboard *OpenKeyMapEditor()
{
    TTntTreeView *tree = FrameEditSettings->TntTreeView;
    TTreeNode *item = nullptr;
    for (int i = 0; i < tree->GetItems()->GetCount() && !item; ++i)
        if (std::string(TCalyraSettings::GetItem(i)->Name) == "Keys mapping")
            item = tree->GetItems()->GetItem(i);
    if (!item) {
        ADD_FAILURE() << "no item Keys mapping";
        return nullptr;
    }
    // Its branch opened first, as the user opens it.
    for (TTreeNode *up = item->GetParent(); up; up = up->GetParent())
        up->Expand(false);
    ProgramWindows::Settle();
    const TRect r = tree->GetNodeRect(item);
    userinput::Click(tree, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    ProgramWindows::Settle();
    TFrameSettingsEditorKeyboard *editor = nullptr;
    TWinControl *pane = FrameEditSettings->CalyraPaneCurrentParameter;
    for (int i = 0; i < pane->ControlCount() && !editor; ++i)
        editor = dynamic_cast<TFrameSettingsEditorKeyboard *>(pane->GetControl(i));
    return editor;
}

// The keypad picture, in the editor's coordinates.
QRect PictureRect(TFrameSettingsEditorKeyboard *Editor)
{
    const TPoint d = Editor->PictureOffset();
    return QRect(Editor->TntImageKeyboard->GetLeft() + d.x, Editor->TntImageKeyboard->GetTop() + d.y,
                 keypad::PictureWidth, keypad::PictureHeight);
}

void Save(TCalyraManagerMainForm *Main, const std::string &Name)
{
    QDir().mkpath(QString::fromUtf8(CALYRA_SCREENSHOT_DIR));
    Main->Widget()->grab().save(QString::fromStdString(std::string(CALYRA_SCREENSHOT_DIR) + "/" + Name));
}

// The grid and the picture as the editor lays them out.
struct Layout {
    int gridWidth, keyColumn, functionColumn;
    TRect image;
    bool operator==(const Layout &) const = default;
};

Layout LayoutOf(TFrameSettingsEditorKeyboard *Editor)
{
    TTntStringGrid *grid = Editor->CalyraManagerStringGridKeyEditor;
    return {grid->GetWidth(), grid->GetColWidths(0), grid->GetColWidths(1), Editor->TntImageKeyboard->GetBoundsRect()};
}

std::ostream &operator<<(std::ostream &Out, const Layout &L)
{
    return Out << "grid " << L.gridWidth << " (" << L.keyColumn << " + " << L.functionColumn << "), picture control ("
               << L.image.Left << ", " << L.image.Top << ")-(" << L.image.Right << ", " << L.image.Bottom << ")";
}

// The whole keypad picture is shown: neither the editor's edges, nor its
// pane's, nor anything above them cut it, and the grid does not cover it.
::testing::AssertionResult KeypadInView(TFrameSettingsEditorKeyboard *Editor)
{
    const QRect picture = PictureRect(Editor);
    const QRegion visible = Editor->Widget()->visibleRegion();
    if (!QRegion(picture).subtracted(visible).isEmpty())
        return ::testing::AssertionFailure()
               << "picture at (" << picture.x() << ", " << picture.y() << ") in an editor of " << Editor->GetWidth()
               << " x " << Editor->GetHeight() << ", shown (" << visible.boundingRect().x() << ", "
               << visible.boundingRect().y() << ") " << visible.boundingRect().width() << " x "
               << visible.boundingRect().height();
    const int gridRight = Editor->CalyraManagerStringGridKeyEditor->GetBoundsRect().Right;
    if (gridRight > picture.x())
        return ::testing::AssertionFailure() << "the grid reaches to " << gridRight << ", the picture starts at "
                                             << picture.x();
    return ::testing::AssertionSuccess();
}

} // namespace

// At the design size the grid keeps its 330 pixels (key column 100, function
// column 300) and the picture is centred in the rest; at the least size the
// grid gives the picture its width; back at the design size all is as it
// was designed.
TEST(KeyMapEditor, TheWholeKeypadIsInViewFromTheLeastSizeOn)
{
    ProgramWindows windows;
    windows.ShowTab(975, 697, 3);
    TFrameSettingsEditorKeyboard *editor = OpenKeyMapEditor();
    ASSERT_NE(editor, nullptr);
    Save(windows.Main(), "keymap-design.png");
    const Layout design = LayoutOf(editor);
    EXPECT_EQ(design, (Layout{330, 100, 300, TRect{330, 0, editor->GetWidth(), editor->GetHeight()}}));
    EXPECT_TRUE(KeypadInView(editor));

    windows.ShowTab(0, 0, 3);
    ASSERT_LT(editor->GetWidth(), 330 + keypad::PictureWidth);
    EXPECT_TRUE(KeypadInView(editor));
    // A click on a key drawn there chooses it: the "-" key, the grid's last
    // row.
    const TPoint offset = editor->PictureOffset();
    const keypad::THotSpot &minus = keypad::KeyHotSpots[18];
    userinput::Click(editor->TntImageKeyboard,
                     QPoint(offset.x + minus.Left + minus.Width / 2, offset.y + minus.Top + minus.Height / 2));
    ProgramWindows::Settle();
    EXPECT_EQ(editor->GetSelectedKeySlot(), 18);
    Save(windows.Main(), "keymap-least.png");

    windows.ShowTab(975, 697, 3);
    EXPECT_EQ(LayoutOf(editor), design);
}
