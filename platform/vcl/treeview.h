// The class library's tree view: nodes with a text, an image index and a
// selected-image index, arranged under parents, with one selected node.
// TTntTreeView is the same with UTF-16 text (all our text is UTF-16).
//
// The nodes are the view's own record; the window shows them through a Qt
// tree widget that follows every change. A node's absolute index is its
// place in the whole tree read from the top, parents before their children,
// whether or not they are expanded.
//
// Events, as the class library has them: OnChange after the selected node
// changed (by the user or by the program; never when it stays the same);
// OnExpanding and OnCollapsing before a node opens or closes, able to refuse
// it, then OnExpanded and OnCollapsed. Qt cannot refuse an expansion, so the
// view takes the user's requests (the branch button, a double click, the
// keys Left, Right, "+", "-" and "*") itself and asks the events first.
#pragma once

#include "controls.h"

#include <functional>
#include <memory>
#include <vector>

class TImageList;
class TTreeNode;
class TTreeNodes;
class TCustomTreeView;

using TTVChangedEvent = std::function<void(TObject *Sender, TTreeNode *Node)>;
using TTVExpandingEvent = std::function<void(TObject *Sender, TTreeNode *Node, bool &AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject *Sender, TTreeNode *Node, bool &AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject *Sender, TTreeNode *Node)>;

class TTreeNode : public TObject {
public:
    AnsiString ClassName() const override { return "TTreeNode"; }

    const WideString &GetText() const { return m_text; }
    void SetText(const WideString &Value);
    // Index of the picture in the view's image list; -1 none.
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int Value);
    // Index of the picture shown while the node is selected; -1 none.
    int GetSelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int Value);
    // Index of the state picture; -1 none (the default).
    int StateIndex = -1;

    TTreeNode *GetParent() const { return m_parent; }
    // 0 for a root node, its parent's level + 1 otherwise.
    int GetLevel() const;
    int GetCount() const { return int(m_children.size()); }
    // Child Index; null outside.
    TTreeNode *GetItem(int Index) const;
    bool HasChildren() const { return !m_children.empty(); }
    // Place among its siblings.
    int GetIndex() const;
    int GetAbsoluteIndex() const;
    TTreeNodes *GetOwner() const { return m_owner; }
    TCustomTreeView *GetTreeView() const;

    bool GetExpanded() const { return m_expanded; }
    // Opens the node (and with Recurse every node below it), asking
    // OnExpanding first; a node without children stays closed.
    void Expand(bool Recurse);
    // Closes the node (and with Recurse every node below it), asking
    // OnCollapsing first.
    void Collapse(bool Recurse);
    void SetExpanded(bool Value);

    bool GetSelected() const;
    // Makes this node the view's selected node (false: no node selected).
    void SetSelected(bool Value);

private:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    TTreeNode(TTreeNodes *Owner, TTreeNode *Parent, const WideString &Text)
        : m_owner(Owner), m_parent(Parent), m_text(Text) {}

    TTreeNodes *m_owner;
    TTreeNode *m_parent;
    WideString m_text;
    int m_imageIndex = -1;
    int m_selectedIndex = -1;
    bool m_expanded = false;
    std::vector<std::unique_ptr<TTreeNode>> m_children;
    void *m_item = nullptr;  // the Qt item that shows the node
};

class TTreeNodes : public TObject {
public:
    explicit TTreeNodes(TCustomTreeView *Owner) : m_view(Owner) {}
    ~TTreeNodes() override;
    AnsiString ClassName() const override { return "TTreeNodes"; }

    // Every node of the tree.
    int GetCount() const;
    // The node of absolute index Index; null outside.
    TTreeNode *GetItem(int Index) const;
    // The first root node; null for an empty tree.
    TTreeNode *GetFirstNode() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
    // Removes every node (the selection goes with them).
    void Clear();
    // A new node at the end of Sibling's level (a root node when Sibling is
    // null).
    TTreeNode *Add(TTreeNode *Sibling, const WideString &S);
    // A new last child of Parent (a root node when Parent is null).
    TTreeNode *AddChild(TTreeNode *Parent, const WideString &S);
    TCustomTreeView *GetOwner() const { return m_view; }

private:
    friend class TTreeNode;
    friend class TCustomTreeView;
    std::vector<std::unique_ptr<TTreeNode>> &SiblingsOf(TTreeNode *Parent);
    TCustomTreeView *m_view;
    std::vector<std::unique_ptr<TTreeNode>> m_roots;
};

class TCustomTreeView : public TWinControl {
public:
    explicit TCustomTreeView(TComponent *Owner);
    ~TCustomTreeView() override;
    AnsiString ClassName() const override { return "TCustomTreeView"; }

    TTreeNodes *GetItems() const { return m_items.get(); }
    // The selected node; null when none.
    TTreeNode *GetSelected() const { return m_selected; }
    // Selects Node (null: none), firing OnChange when the selection changes.
    void SetSelected(TTreeNode *Node);
    // The node whose row lies at client point (X, Y); null when none.
    TTreeNode *GetNodeAt(int X, int Y) const;
    // The client rectangle of a node's row; empty when not on view.
    TRect GetNodeRect(TTreeNode *Node) const;
    // The width at which every node, in an open branch or not, shows its
    // picture and its whole text: the indentation of its level, the border
    // and a vertical scroll bar's share included. 0 without nodes.
    int GetWidthForAllNodes() const;

    // The node pictures (image and selected index) and the state pictures;
    // not owned, null: none. An index outside the list shows nothing. The
    // view reads the pictures when a node's index is set and when a list is
    // set, so set the list again after changing its pictures.
    TImageList *GetImages() const { return m_images; }
    void SetImages(TImageList *Value);
    TImageList *GetStateImages() const { return m_stateImages; }
    void SetStateImages(TImageList *Value);

    // The look.
    bool GetBorder() const { return m_border; }
    void SetBorder(bool Value);
    // The selected row keeps its look while the view has no focus (false).
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool Value);
    bool GetHotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool Value);
    // The selection covers the whole row.
    bool GetRowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool Value);
    int GetIndent() const { return m_indent; }
    void SetIndent(int Value);
    // Node texts cannot be edited in place.
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);
    // Root nodes have branch buttons and lines.
    bool GetShowRoot() const { return m_showRoot; }
    void SetShowRoot(bool Value);
    bool GetShowLines() const { return m_showLines; }
    void SetShowLines(bool Value);
    bool GetShowButtons() const { return m_showButtons; }
    void SetShowButtons(bool Value);
    // A row too narrow for its text shows it in a tool tip.
    bool GetToolTips() const { return m_toolTips; }
    void SetToolTips(bool Value);

    TTVChangedEvent OnChange;
    TTVExpandingEvent OnExpanding;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnExpanded;
    TTVExpandedEvent OnCollapsed;

    // Forgets the image lists when they go.
    void Notification(TComponent *AComponent, TOperation Operation) override;

    // Platform-internal: the user asked to open or close Node.
    void ViewToggle(TTreeNode *Node);
    // Platform-internal: the user's current row changed.
    void ViewCurrentChanged(TTreeNode *Node);
    // Platform-internal: a mouse press on the view, before the view acts.
    void ViewMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    // Platform-internal: the node shown by a Qt item.
    TTreeNode *NodeOfItem(const void *Item) const;

protected:
    void BoundsChanged(bool moved, bool resized) override;
    void FontChanged() override;

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    struct Impl;

    bool CanExpand(TTreeNode *Node);
    bool CanCollapse(TTreeNode *Node);
    void ShowNode(TTreeNode *Node);
    void ShowIcon(TTreeNode *Node);
    void ShowExpanded(TTreeNode *Node);
    void ShowSelection();
    void ShowOptions();
    void NodeAdded(TTreeNode *Node);
    void NodesCleared();
    void SetNodeExpanded(TTreeNode *Node, bool Value, bool Recurse);

    std::unique_ptr<TTreeNodes> m_items;
    std::unique_ptr<Impl> m_impl;
    TTreeNode *m_selected = nullptr;
    TImageList *m_images = nullptr;
    TImageList *m_stateImages = nullptr;
    bool m_border = true;
    bool m_hideSelection = true;
    bool m_hotTrack = false;
    bool m_rowSelect = false;
    int m_indent = 19;
    bool m_readOnly = false;
    bool m_showRoot = true;
    bool m_showLines = true;
    bool m_showButtons = true;
    bool m_toolTips = true;
    // Set while the record pushes a change into the view, so that the
    // view's own signals are not taken for the user's.
    int m_syncing = 0;
};

class TTntTreeView : public TCustomTreeView {
public:
    explicit TTntTreeView(TComponent *Owner) : TCustomTreeView(Owner) {}
    AnsiString ClassName() const override { return "TTntTreeView"; }
};
