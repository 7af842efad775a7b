// The settings tab: the category tree of the device settings on the left;
// on the right the picture, the title and the editor of the chosen item with
// a "Set to default" button. The frame holds no setting values: the editor
// of the chosen item reads and writes the project's device record, and is
// made anew each time an item is shown.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/treeview.h"

class TCalyraSplitter;
class TCalyraPane;
class TCalyraManagerButton;
class TFrameSettingsEditor;
class TImage;
class TImageList;
class TTntLabel;

class TFrameEditSettings : public TFrame {
public:
    // Builds the tree from the project's settings and lays out the pane;
    // product 5, no editor. The tree's pane is 292 pixels wide, or wider
    // where an item's translated text needs it to show whole.
    explicit TFrameEditSettings(TComponent *Owner);
    // Frees the editor on show, then the frame.
    ~TFrameEditSettings() override;
    AnsiString ClassName() const override { return "TFrameEditSettings"; }

    // Rebuilds the tree and both icon lists from the project's settings
    // items; the nodes that were open are open again and the node that was
    // selected is selected again (its item is not shown: the caller does
    // that). Throws the plain texts "Indent offset too large !", "Indent
    // less than 0 !" or "No parent found !" (as WideString) for a table the
    // levels cannot express. The tree's pane is fitted to the new texts.
    void BuildTree();
    // Shows the item of Node (null: nothing): title, picture, a new editor
    // and the buttons it asks for; opens the node and the categories above
    // it.
    void TntTreeViewChange(TObject *Sender, TTreeNode *Node);
    // Shows the selected node's item again (after a new translation).
    void RefreshCurrentEditor();
    // Ends a typing in the editor on show as the keyboard leaving its field
    // does; what reads the project next (a save, the question whether to
    // save it) finds it there.
    void EndTyping();
    // 5 is kept, any other product becomes 0; the project's record takes it,
    // then the tree is rebuilt and the selected item shown again.
    void SetProduct(int AProduct);
    int GetProduct() const { return FProduct; }

    void TntTreeViewExpanding(TObject *Sender, TTreeNode *Node, bool &AllowExpansion);
    void TntTreeViewCollapsing(TObject *Sender, TTreeNode *Node, bool &AllowCollapse);
    void TntTreeViewExpanded(TObject *Sender, TTreeNode *Node);
    void TntTreeViewMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void CalyraManagerButtonSetToDefaultClick(TObject *Sender);
    void CalyraManagerButtonSendToCalyraClick(TObject *Sender);
    void CalyraPaneCurrentParameterResize(TObject *Sender);

    // The editor of the item on show; null when none.
    TFrameSettingsEditor *GetCurrentEditor() const { return FCurrentEditor; }

    TCalyraSplitter *CalyraSplitter;
    TCalyraPane *CalyraPaneParameterList;
    TCalyraPane *CalyraPaneCurrentParameter;
    TTntTreeView *TntTreeView;
    TImage *ImageCurrentParameter;
    TTntLabel *TntLabelCurrentParameterShadow;
    TTntLabel *TntLabelCurrentParameter;
    TCalyraManagerButton *CalyraManagerButtonSetToDefault;
    TCalyraManagerButton *CalyraManagerButtonSendToCalyra;
    TImageList *ImageListSmallIcons;
    TImageList *ImageListLargeIcons;

private:
    // Appends the picture of item Name to List ("small_" or "large_"
    // pictures), falling back to the "General" one.
    void AddIcon(TImageList *List, const char *Prefix, const WideString &Name);
    // Opens Node without selecting it (the tree's expanding handler selects
    // what the user opens).
    void ExpandQuietly(TTreeNode *Node);
    // Widens the tree's pane to what its widest item needs (translated),
    // unless the user has dragged the bar since it was last fitted.
    void FitTreePane();

    TFrameSettingsEditor *FCurrentEditor = nullptr;
    int FFittedPosition = 0;  // the bar's place as last fitted
    int FProduct = 5;
    bool FExpandingQuietly = false;
};

// The main window's frame; null while none exists.
extern TFrameEditSettings *FrameEditSettings;
