// The settings tab: the tree built from the settings table with its icons,
// the item shown for a node (title, picture, editor, buttons), the tree's
// expansion rules, the click sound, the right pane's layout and the product.
#include "model/framesettingsbase.h"
#include "settings/frameeditsettings.h"
#include "settings/framesettingssubcategory.h"
#include "settingsfixture.h"

#include "components/calyramanagerbutton.h"
#include "components/calyrasplitter.h"
#include "platform/files/hostpath.h"
#include "platform/sound/sound.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/imglist.h"
#include "tests/support/tempdir.h"

#include <QColor>
#include <QImage>

namespace {

class SettingsTab : public SettingsFixture {
protected:
    std::unique_ptr<TFrameEditSettings> frame;

    void SetUp() override { frame = std::make_unique<TFrameEditSettings>(nullptr); }
    TTreeNode *Node(int i) const { return frame->TntTreeView->GetItems()->GetItem(i); }
    void Show(int i) { frame->TntTreeView->SetSelected(Node(i)); }
    static WideString Item(const char *Key)
    {
        return WideString(u"[FrameEditSettings::Items::") + WideString(Key) + u"]";
    }
};

// Each tree node's absolute index equals its row in the settings table, and both its normal and
// selected image indices equal that row too, so row i uses icon i in both image lists.
TEST_F(SettingsTab, TheTreeHasOneNodePerRowInRowOrder)
{
    TTreeNodes *nodes = frame->TntTreeView->GetItems();
    ASSERT_EQ(nodes->GetCount(), SettingsItemCount);
    for (int i = 0; i < SettingsItemCount; ++i) {
        TTreeNode *n = nodes->GetItem(i);
        EXPECT_EQ(n->GetAbsoluteIndex(), i);
        EXPECT_EQ(n->GetLevel(), SettingsItems[i].Level) << i;
        EXPECT_EQ(n->GetText(), Item(SettingsItems[i].Name)) << i;
        EXPECT_EQ(n->GetImageIndex(), i);
        EXPECT_EQ(n->GetSelectedIndex(), i);
    }
    // "Volume" lies under "Audio", "Anti-Theft" under "Remote Sensing".
    EXPECT_EQ(Node(RowOf("Volume"))->GetParent(), Node(RowOf("Audio")));
    EXPECT_EQ(Node(RowOf("Anti-Theft"))->GetParent(), Node(RowOf("Remote Sensing")));
    // After building, only the root starts expanded; a category such as Audio stays collapsed
    // until it is shown or expanded.
    EXPECT_TRUE(Node(0)->GetExpanded());
    EXPECT_FALSE(Node(RowOf("Audio"))->GetExpanded());
    EXPECT_EQ(frame->ImageListSmallIcons->Count(), SettingsItemCount);
    EXPECT_EQ(frame->ImageListLargeIcons->Count(), SettingsItemCount);
    // A complete set of icons gives no message box, which sets this test apart from the next one.
    EXPECT_TRUE(shell.boxes.empty());
    // Opening the root selected it.
    EXPECT_EQ(frame->TntTreeView->GetSelected(), Node(0));
    EXPECT_NE(dynamic_cast<TFrameSettingsEditorSelectSubCategory *>(frame->GetCurrentEditor()), nullptr);
}

// A missing icon file falls back without a message. A damaged file gives one message box and is
// replaced by a plain white picture of the small size.
TEST_F(SettingsTab, MissingIconsFallBackAndDamagedOnesAreReportedAndReplaced)
{
    TempDir dir;
    auto save = [&](const std::string &name, int size, QColor colour) {
        QImage img(size, size, QImage::Format_RGB32);
        img.fill(colour);
        // The image is saved in BMP format at the path that dir.write returns.
        ASSERT_TRUE(img.save(QString::fromStdString(dir.write("Resources/Parameters/" + name, "")), "BMP"));
    };
    save("small_General.bmp", 24, Qt::green);
    save("large_General.bmp", 128, Qt::green);
    save("large_Volume.bmp", 128, Qt::red);
    // This file starts like a bitmap but holds text, so it cannot be loaded; it is the one damaged
    // file.
    dir.write("Resources/Parameters/small_Volume.bmp", "BM damaged");
    // The program folder points at the temporary directory only while the tree is built; it is
    // reset straight after so that later tests find no icons here.
    hostpath::SetProgramFolder(dir.path());
    frame->BuildTree();
    hostpath::SetProgramFolder("");

    const int volume = RowOf("Volume");
    // One box only: the many rows with no file of their own raise nothing, only the damaged
    // small_Volume.bmp does.
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Errors::MissingResource] 'small_Volume.bmp'"));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"ResourceError"));
    EXPECT_EQ(shell.boxes[0].Flags, 0);
    // Every row keeps its own place in both lists.
    ASSERT_EQ(frame->ImageListSmallIcons->Count(), SettingsItemCount);
    ASSERT_EQ(frame->ImageListLargeIcons->Count(), SettingsItemCount);
    TBitmap b;
    ASSERT_TRUE(frame->ImageListSmallIcons->GetBitmap(volume, &b));
    EXPECT_EQ(b.GetWidth(), 24);
    // The damaged small icon becomes white but keeps the 24-pixel small size.
    EXPECT_EQ(b.Image().pixelColor(3, 3), QColor(Qt::white));
    // The row after Volume has no small file of its own and shows green, the colour saved for
    // General, so missing icons take General's picture.
    ASSERT_TRUE(frame->ImageListSmallIcons->GetBitmap(volume + 1, &b));
    EXPECT_EQ(b.Image().pixelColor(3, 3), QColor(Qt::green));
    ASSERT_TRUE(frame->ImageListLargeIcons->GetBitmap(volume, &b));
    // The large list is filled separately, so Volume's good red large icon still loads although
    // its small one was damaged.
    EXPECT_EQ(b.Image().pixelColor(3, 3), QColor(Qt::red));
    ASSERT_TRUE(frame->ImageListLargeIcons->GetBitmap(volume + 1, &b));
    EXPECT_EQ(b.Image().pixelColor(3, 3), QColor(Qt::green));
}

TEST_F(SettingsTab, ShowingANodeShowsItsTitlePictureEditorAndButtons)
{
    // Every row is shown in turn through the selection. Each check below therefore covers the
    // whole table, not a sample.
    for (int i = 0; i < SettingsItemCount; ++i) {
        Show(i);
        ASSERT_EQ(frame->TntTreeView->GetSelected(), Node(i));
        TFrameSettingsEditor *editor = frame->GetCurrentEditor();
        SCOPED_TRACE(SettingsItems[i].Name);
        // Showing a sub-category row also expands its node.
        if (SettingsItems[i].EditorClass == sekSelectSubCategory) {
            ASSERT_NE(dynamic_cast<TFrameSettingsEditorSelectSubCategory *>(editor), nullptr);
            EXPECT_TRUE(Node(i)->GetExpanded());
        }
        if (editor) {
            EXPECT_EQ(editor->GetParent(), frame->CalyraPaneCurrentParameter);
            EXPECT_EQ(editor->GetOwner(), frame->CalyraPaneCurrentParameter);
            EXPECT_EQ(editor->GetItemName(), WideString(SettingsItems[i].Name));
            // The editor sits 28 pixels below the title label and fills the pane's width.
            const int top = frame->TntLabelCurrentParameter->GetTop() + 28;
            EXPECT_EQ(editor->GetTop(), top);
            EXPECT_EQ(editor->GetLeft(), 0);
            EXPECT_EQ(editor->GetWidth(), frame->CalyraPaneCurrentParameter->GetWidth());
            // The editor ends 6 pixels above the Set to default button, so the two never overlap.
            EXPECT_EQ(editor->GetHeight(), frame->CalyraManagerButtonSetToDefault->GetTop() - top - 6);
            // The button is shown exactly when the current editor can set its item to default, and
            // is hidden when there is no editor.
            EXPECT_EQ(frame->CalyraManagerButtonSetToDefault->GetVisible(), editor->CanSetToDefault());
        } else {
            EXPECT_FALSE(frame->CalyraManagerButtonSetToDefault->GetVisible());
        }
        // The send button stays hidden on every row.
        EXPECT_FALSE(frame->CalyraManagerButtonSendToCalyra->GetVisible());
        ASSERT_NE(frame->ImageCurrentParameter->GetPicture(), nullptr);
        // The picture is the 128-pixel large icon, even for rows whose large file is missing.
        EXPECT_EQ(frame->ImageCurrentParameter->GetPicture()->GetWidth(), 128);
        // Anti-Theft's title comes from another key, so the next test checks it on its own.
        if (std::string(SettingsItems[i].Name) != "Anti-Theft") {
            EXPECT_EQ(frame->TntLabelCurrentParameter->GetCaption(), Item(SettingsItems[i].Name));
            EXPECT_EQ(frame->TntLabelCurrentParameterShadow->GetCaption(), Item(SettingsItems[i].Name));
        }
    }
}

// Only the title changes for Anti-Theft: the tree node keeps the Anti-Theft key.
TEST_F(SettingsTab, AntiTheftTakesItsTitleFromTheDelayKey)
{
    const int row = RowOf("Anti-Theft");
    Show(row);
    EXPECT_EQ(frame->TntLabelCurrentParameter->GetCaption(), Item("Remote Sensing parameters Delay"));
    EXPECT_EQ(frame->TntLabelCurrentParameterShadow->GetCaption(), Item("Remote Sensing parameters Delay"));
    EXPECT_EQ(Node(row)->GetText(), Item("Anti-Theft"));
}

// Collapsing the root does not close it. Instead the root is expanded again and selected, even
// while a deeper node (Volume) was selected.
TEST_F(SettingsTab, TheRootNeverCollapsesAndIsSelectedInstead)
{
    Show(RowOf("Volume"));
    Node(0)->Collapse(false);
    EXPECT_TRUE(Node(0)->GetExpanded());
    EXPECT_EQ(frame->TntTreeView->GetSelected(), Node(0));
    // A category closes, and is selected too.
    const int audio = RowOf("Audio");
    // Showing Audio expands it; Volume is then selected so the selection lies inside the category
    // that is about to close.
    Show(audio);
    Show(RowOf("Volume"));
    ASSERT_TRUE(Node(audio)->GetExpanded());
    Node(audio)->Collapse(false);
    EXPECT_FALSE(Node(audio)->GetExpanded());
    EXPECT_EQ(frame->TntTreeView->GetSelected(), Node(audio));
}

TEST_F(SettingsTab, ExpandingACategorySelectsAndShowsIt)
{
    const int display = RowOf("Display");
    ASSERT_FALSE(Node(display)->GetExpanded());
    Node(display)->Expand(false);
    EXPECT_TRUE(Node(display)->GetExpanded());
    EXPECT_EQ(frame->TntTreeView->GetSelected(), Node(display));
    EXPECT_NE(dynamic_cast<TFrameSettingsEditorSelectSubCategory *>(frame->GetCurrentEditor()), nullptr);
    EXPECT_EQ(frame->TntLabelCurrentParameter->GetCaption(), Item("Display"));
}

// A mouse press on the node that is already selected plays the click sound with any button. A
// press on another node, or below the last row, plays nothing.
TEST_F(SettingsTab, PressingTheSelectedNodeClicks)
{
    RecordingSoundService sound;
    // The recording service replaces the global one for this test and is put back at the end.
    ISoundService *previous = SetSoundService(&sound);
    frame->SetBounds(0, 0, 800, 600);
    const TRect general = frame->TntTreeView->GetNodeRect(Node(0));
    const TRect audio = frame->TntTreeView->GetNodeRect(Node(1));
    // This guards that the frame has laid out its rows, so the press coordinates below fall on
    // real nodes.
    ASSERT_FALSE(general.Right == general.Left);
    Show(0);
    // A left press on Audio, which is not selected, plays no sound.
    frame->TntTreeViewMouseDown(frame->TntTreeView, mbLeft, TShiftState(ssLeft), audio.Left + 40, audio.Top + 3);
    EXPECT_TRUE(sound.Played.empty());
    // A right press on the selected root still plays the click.
    frame->TntTreeViewMouseDown(frame->TntTreeView, mbRight, TShiftState(ssRight), general.Left + 40, general.Top + 3);
    ASSERT_EQ(sound.Played.size(), 1u);
    EXPECT_EQ(sound.Played[0], WideString::FromUtf8(hostpath::ProgramFile("Sounds/Click.wav")));
    // Below the last row: no node, no sound.
    frame->TntTreeViewMouseDown(frame->TntTreeView, mbLeft, TShiftState(ssLeft), 5, 590);
    EXPECT_EQ(sound.Played.size(), 1u);
    SetSoundService(previous);
}

// Each case gives a pane size with the button position and picture height expected for it.
struct LayoutCase {
    int width, height;
    int buttonLeft, buttonTop;
    int pictureHeight;
};

class SettingsTabLayout : public SettingsTab, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SettingsTabLayout, ButtonAndPictureFollowThePane)
{
    const LayoutCase c = GetParam();
    Show(0);
    // The splitter places the pane: size the frame around it.
    TCalyraPane *pane = frame->CalyraPaneCurrentParameter;
    frame->SetBounds(0, 0, 900, 700);
    // The frame's size minus the pane's size gives the splitter's fixed overhead. For example, a
    // pane 600 wide in a 900-wide frame gives dw = 300, so a frame 659 wide yields a pane 359
    // wide.
    const int dw = 900 - pane->GetWidth(), dh = 700 - pane->GetHeight();
    frame->SetBounds(0, 0, c.width + dw, c.height + dh);
    ASSERT_EQ(pane->GetWidth(), c.width);
    ASSERT_EQ(pane->GetHeight(), c.height);
    TCalyraManagerButton *b = frame->CalyraManagerButtonSetToDefault;
    EXPECT_EQ(b->GetLeft(), c.buttonLeft);
    EXPECT_EQ(b->GetTop(), c.buttonTop);
    // A button at left 6 is anchored to the lower left corner; a button stacked at the right is
    // anchored to the right and bottom.
    EXPECT_EQ(b->GetAnchors(), unsigned(c.buttonLeft == 6 ? akLeft | akBottom : akRight | akBottom));
    EXPECT_EQ(frame->CalyraManagerButtonSendToCalyra->GetLeft(), c.width - 171 - 6);
    EXPECT_EQ(frame->CalyraManagerButtonSendToCalyra->GetTop(), c.height - 25);
    EXPECT_EQ(frame->ImageCurrentParameter->GetHeight(), c.pictureHeight);
    EXPECT_EQ(frame->ImageCurrentParameter->GetStretch(), c.pictureHeight < 128);
    // The title sits 18 pixels under the picture, and its shadow one pixel lower.
    EXPECT_EQ(frame->TntLabelCurrentParameter->GetTop(), c.pictureHeight + 18);
    EXPECT_EQ(frame->TntLabelCurrentParameterShadow->GetTop(), c.pictureHeight + 19);
    ASSERT_NE(frame->GetCurrentEditor(), nullptr);
    EXPECT_EQ(frame->GetCurrentEditor()->GetTop(), c.pictureHeight + 18 + 28);
    // The editor's height is recomputed from the moved button, keeping the 6-pixel gap.
    EXPECT_EQ(frame->GetCurrentEditor()->GetHeight(), c.buttonTop - (c.pictureHeight + 18 + 28) - 6);
}

// Width 359 puts the button at 182, 177 in from the right, with top 550 (25 above the send
// button's top of 575). Width 360 moves it to left 6. The picture loses one pixel per pixel of
// button top below 436: 435 gives 127, and 400 gives 128 - 36 = 92, stretched.
INSTANTIATE_TEST_SUITE_P(Thresholds, SettingsTabLayout,
                         ::testing::Values(
                             // Narrow: stacked at the right, above the send button's place.
                             LayoutCase{359, 600, 359 - 177, 600 - 50, 128},
                             // Wide: the lower left corner.
                             LayoutCase{360, 600, 6, 575, 128},
                             // The picture shrinks below a button top of 436.
                             LayoutCase{500, 425, 6, 400, 92},
                             LayoutCase{500, 461, 6, 436, 128},
                             LayoutCase{500, 460, 6, 435, 127}));

// Product 5 is stored in the frame and the record. Any other value, here 1, is stored as 0, and
// Keys mapping then stops counting as default and reports its own name.
TEST_F(SettingsTab, ProductFiveIsKeptAnyOtherBecomesNone)
{
    const int keys = RowOf("Keys mapping");
    WideString name;
    frame->SetProduct(5);
    EXPECT_EQ(frame->GetProduct(), 5);
    EXPECT_EQ(Rec().Product, 5);
    EXPECT_TRUE(Settings()->IsItemDefault(keys, name));
    // Audio is selected before the product changes so that the rebuild starts from a non-root
    // selection; afterwards the root is expanded again.
    Show(RowOf("Audio"));
    frame->SetProduct(1);
    EXPECT_EQ(frame->GetProduct(), 0);
    EXPECT_EQ(Rec().Product, 0);
    EXPECT_FALSE(Settings()->IsItemDefault(keys, name));
    EXPECT_EQ(name, WideString(u"Keys mapping"));
    // The tree was built again.
    EXPECT_EQ(frame->TntTreeView->GetItems()->GetCount(), SettingsItemCount);
    EXPECT_TRUE(Node(0)->GetExpanded());
}

TEST_F(SettingsTab, SetToDefaultGoesToTheEditor)
{
    // Audio's editor is the sub-category chooser, so both buttons reach an editor that does
    // nothing.
    Show(RowOf("Audio"));
    // The sub-category editor answers false and changes nothing.
    frame->CalyraManagerButtonSetToDefaultClick(frame->CalyraManagerButtonSetToDefault);
    frame->CalyraManagerButtonSendToCalyraClick(frame->CalyraManagerButtonSendToCalyra);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(project->IsModified());
}

TEST_F(SettingsTab, WithoutAProjectTheTreeIsEmpty)
{
    // The fixture's destructor restores ProjectFile, so clearing it here affects only this test.
    ProjectFile = nullptr;
    frame->BuildTree();
    EXPECT_EQ(frame->TntTreeView->GetItems()->GetCount(), 0);
    EXPECT_EQ(frame->TntTreeView->GetSelected(), nullptr);
    // This call only checks that refreshing with no node and no project returns normally.
    frame->RefreshCurrentEditor();
}

}  // namespace
