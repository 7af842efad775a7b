/*
 * Shows a tree of TTreeNode objects in a single-column QTreeWidget, one item per node, each item
 * carrying its node's address under Qt::UserRole so NodeOfItem can map back. TTreeNodes owns the
 * nodes through unique_ptr vectors, the roots and each node's children, and tells the view about
 * them through NodeAdded and NodesCleared. Node setters call ShowNode, ShowIcon or
 * SetNodeExpanded, and the expanded flags and the selection live in the nodes and the view.
 * ShowExpanded and ShowSelection copy those into the widget with m_syncing raised, so the widget's
 * selection signal is not taken as a user pick. TreeFilter turns the widget's mouse and key events
 * into the control's mouse-down, toggling and key handling.
 */
#include "treeview.h"

#include "controls_qt.h"
#include "imglist.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

// WideString keeps UTF-16 text, which QString takes without conversion loss.
QString toQt(const WideString &s) { return QString::fromStdU16String(s.str()); }

// Only the keyboard modifiers are mapped; the caller adds the mouse-button flags.
TShiftState shiftOf(Qt::KeyboardModifiers m)
{
    TShiftState shift;
    if (m & Qt::ShiftModifier)
        shift << ssShift;
    if (m & Qt::ControlModifier)
        shift << ssCtrl;
    if (m & Qt::AltModifier)
        shift << ssAlt;
    return shift;
}

// The widget's user requests go to the control: mouse presses first to its
// OnMouseDown, branch-button clicks, double clicks and the expanding keys
// to its own expansion (which may be refused).
class TreeFilter : public QObject {
public:
    // Neither pointer is owned; the filter is parented to the tree, so it dies with it.
    TreeFilter(TCustomTreeView *view, QTreeWidget *tree) : m_view(view), m_tree(tree) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The event's type first: other events also come while the tree is
        // being destroyed, when its viewport may no longer be asked for.
        if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
            o == m_tree->viewport()) {
            auto *m = static_cast<QMouseEvent *>(e);
            // The tree fills the control's window from (0, 0), so tree coordinates are also the
            // control's coordinates for MouseDown.
            const QPoint p = m_tree->viewport()->mapTo(m_tree, m->position().toPoint());
            TShiftState shift = shiftOf(m->modifiers());
            TMouseButton button = mbLeft;
            if (m->button() == Qt::RightButton)
                button = mbRight, shift << ssRight;
            else if (m->button() == Qt::MiddleButton)
                button = mbMiddle, shift << ssMiddle;
            else
                shift << ssLeft;
            if (e->type() == QEvent::MouseButtonDblClick)
                shift << ssDouble;
            // The control's mouse-down runs before any toggle, so its handler sees the expansion
            // state as it was before the click.
            m_view->ViewMouseDown(button, shift, p.x(), p.y());
            // itemAt takes viewport coordinates, hence the unmapped point.
            QTreeWidgetItem *item = m_tree->itemAt(m->position().toPoint());
            TTreeNode *node = item ? m_view->NodeOfItem(item) : nullptr;
            // Only a left click on a node with children can toggle; every other click falls
            // through to the widget, which selects the row.
            if (node && node->HasChildren() && m->button() == Qt::LeftButton) {
                if (e->type() == QEvent::MouseButtonDblClick) {
                    m_view->ViewToggle(node);
                    return true;
                }
                // The branch button lies in the indentation left of the row.
                const QRect r = m_tree->visualItemRect(item);
                const int x = m->position().toPoint().x();
                // Example: with the row starting at x 40 and indentation 20, a click at x 20 to 39
                // hits the button.
                if (x < r.left() && x >= r.left() - m_tree->indentation()) {
                    m_view->ViewToggle(node);
                    return true;
                }
            }
        } else if (o == m_tree && e->type() == QEvent::KeyPress) {
            // The control's window sees the key first (the form's keys
            // too); what it leaves goes to the tree alone.
            auto *k = static_cast<QKeyEvent *>(e);
            // The key handler may destroy the tree; the guard turns null then, and the event is
            // accepted without touching the tree again.
            QPointer<QTreeWidget> tree(m_tree);
            if (OfferKeyDown(m_view, k) || !tree) {
                k->accept();
                return true;
            }
            QTreeWidgetItem *item = m_tree->currentItem();
            // The current item is read after the key handler, which may have moved it.
            TTreeNode *node = item ? m_view->NodeOfItem(item) : nullptr;
            if (node && node->HasChildren()) {
                const int key = k->key();
                const bool open = node->GetExpanded();
                // Right and Plus only open a closed node, and Left and Minus only close an open
                // one; otherwise the keys go on to the widget and move the current row.
                if ((key == Qt::Key_Right || key == Qt::Key_Plus) && !open) {
                    node->Expand(false);
                    return true;
                }
                if ((key == Qt::Key_Left || key == Qt::Key_Minus) && open) {
                    node->Collapse(false);
                    return true;
                }
                if (key == Qt::Key_Asterisk) {
                    // Asterisk opens the whole subtree, each node still asking OnExpanding.
                    node->Expand(true);
                    return true;
                }
            }
            return KeepKeyIn(m_tree, k);
        }
        return QObject::eventFilter(o, e);
    }

private:
    TCustomTreeView *m_view;
    QTreeWidget *m_tree;
};

}  // namespace

struct TCustomTreeView::Impl {
    // Created in the constructor as a child of the control's window; Qt parenting frees it.
    QTreeWidget *tree = nullptr;
};

// ---- nodes ----

void TTreeNode::SetText(const WideString &Value)
{
    // The text is stored even when no view can show it yet.
    m_text = Value;
    if (TCustomTreeView *view = GetTreeView())
        view->ShowNode(this);
}

void TTreeNode::SetImageIndex(int Value)
{
    m_imageIndex = Value;
    if (TCustomTreeView *view = GetTreeView())
        view->ShowIcon(this);
}

void TTreeNode::SetSelectedIndex(int Value)
{
    m_selectedIndex = Value;
    if (TCustomTreeView *view = GetTreeView())
        view->ShowIcon(this);
}

int TTreeNode::GetLevel() const
{
    int level = 0;
    // Counts ancestors, so a root is level 0 and its children level 1.
    for (const TTreeNode *p = m_parent; p; p = p->m_parent)
        ++level;
    return level;
}

TTreeNode *TTreeNode::GetItem(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        return nullptr;
    return m_children[size_t(Index)].get();
}

int TTreeNode::GetIndex() const
{
    // A linear search of the sibling vector; -1 if this node is not among them.
    const auto &siblings = m_owner->SiblingsOf(m_parent);
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return -1;
}

namespace {
// Counts the nodes read before Target below and including Node; true once
// Target is reached.
bool countBefore(const TTreeNode *Node, const TTreeNode *Target, int &Count)
{
    // A pre-order walk: with roots A (children A1, A2) and B, reaching B has counted A, A1 and A2,
    // so B's index is 3.
    if (Node == Target)
        return true;
    ++Count;
    for (int i = 0; i < Node->GetCount(); ++i)
        if (countBefore(Node->GetItem(i), Target, Count))
            return true;
    return false;
}
}  // namespace

int TTreeNode::GetAbsoluteIndex() const
{
    int count = 0;
    for (const auto &root : m_owner->m_roots)
        if (countBefore(root.get(), this, count))
            return count;
    // -1 when the node is not found under any root.
    return -1;
}

TCustomTreeView *TTreeNode::GetTreeView() const { return m_owner ? m_owner->GetOwner() : nullptr; }

void TTreeNode::Expand(bool Recurse)
{
    // Expansion goes through the view, so OnExpanding or OnCollapsing may refuse it.
    if (TCustomTreeView *view = GetTreeView())
        view->SetNodeExpanded(this, true, Recurse);
}

void TTreeNode::Collapse(bool Recurse)
{
    if (TCustomTreeView *view = GetTreeView())
        view->SetNodeExpanded(this, false, Recurse);
}

void TTreeNode::SetExpanded(bool Value)
{
    if (Value)
        Expand(false);
    else
        Collapse(false);
}

bool TTreeNode::GetSelected() const
{
    TCustomTreeView *view = GetTreeView();
    return view && view->GetSelected() == this;
}

void TTreeNode::SetSelected(bool Value)
{
    TCustomTreeView *view = GetTreeView();
    if (!view)
        return;
    if (Value)
        view->SetSelected(this);
    else if (view->GetSelected() == this)
        view->SetSelected(nullptr);
}

// ---- the node list ----

TTreeNodes::~TTreeNodes() = default;

std::vector<std::unique_ptr<TTreeNode>> &TTreeNodes::SiblingsOf(TTreeNode *Parent)
{
    return Parent ? Parent->m_children : m_roots;
}

int TTreeNodes::GetCount() const
{
    int count = 0;
    // std::function lets the lambda call itself; every node is counted in pre-order.
    std::function<void(const TTreeNode *)> walk = [&](const TTreeNode *n) {
        ++count;
        for (int i = 0; i < n->GetCount(); ++i)
            walk(n->GetItem(i));
    };
    for (const auto &r : m_roots)
        walk(r.get());
    return count;
}

TTreeNode *TTreeNodes::GetItem(int Index) const
{
    if (Index < 0)
        return nullptr;
    int left = Index;
    TTreeNode *found = nullptr;
    std::function<bool(TTreeNode *)> walk = [&](TTreeNode *n) {
        // left counts down on each visited node in the same pre-order as GetAbsoluteIndex, so
        // GetItem(n->GetAbsoluteIndex()) returns n.
        if (left-- == 0) {
            found = n;
            return true;
        }
        for (int i = 0; i < n->GetCount(); ++i)
            if (walk(n->GetItem(i)))
                return true;
        return false;
    };
    for (const auto &r : m_roots)
        if (walk(r.get()))
            break;
    return found;
}

void TTreeNodes::Clear()
{
    if (m_roots.empty())
        return;
    // The widget's items and the selection are dropped before the nodes they point at are
    // destroyed.
    m_view->NodesCleared();
    m_roots.clear();
}

TTreeNode *TTreeNodes::Add(TTreeNode *Sibling, const WideString &S)
{
    if (Sibling && Sibling->m_owner != this)
        return nullptr;
    // The new node goes after the last sibling of Sibling, or after the last root when Sibling is
    // null.
    return AddChild(Sibling ? Sibling->m_parent : nullptr, S);
}

TTreeNode *TTreeNodes::AddChild(TTreeNode *Parent, const WideString &S)
{
    // A parent from another list is refused with null.
    if (Parent && Parent->m_owner != this)
        return nullptr;
    auto &siblings = SiblingsOf(Parent);
    // push_back may move the unique_ptrs but never the nodes, so node pointers stay valid until
    // Clear.
    siblings.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(this, Parent, S)));
    TTreeNode *node = siblings.back().get();
    // The node is placed first, so its parent's widget item already exists when the item is made.
    m_view->NodeAdded(node);
    return node;
}

// ---- the view ----

TCustomTreeView::TCustomTreeView(TComponent *Owner)
    : TWinControl(Owner), m_items(new TTreeNodes(this)), m_impl(std::make_unique<Impl>())
{
    m_color = clWindow;
    SetTabStop(true);
    auto *tree = new QTreeWidget(Widget());
    m_impl->tree = tree;
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    // The user's requests to open or close are taken by the filter, which
    // asks the events first; the program opens and closes through the API.
    tree->setItemsExpandable(false);
    tree->setExpandsOnDoubleClick(false);
    // Single selection keeps at most one selected item, which the selection signal reports.
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->header()->setStretchLastSection(true);
    auto *filter = new TreeFilter(this, tree);
    filter->setParent(tree);
    tree->installEventFilter(filter);
    tree->viewport()->installEventFilter(filter);
    Widget()->setFocusProxy(tree);
    // The selection, not the current row: Qt makes a row current when the
    // view gets the focus, without selecting it.
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this, tree] {
        // Changes made by the program raise m_syncing and are not reported here.
        if (m_syncing)
            return;
        const QList<QTreeWidgetItem *> selected = tree->selectedItems();
        ViewCurrentChanged(selected.isEmpty() ? nullptr : NodeOfItem(selected.front()));
    });
    // The control's font and options reach the new widget before its first size.
    FontChanged();
    ShowOptions();
    SetBounds(0, 0, 121, 97);
}

TCustomTreeView::~TCustomTreeView()
{
    // The nodes go without events: the owner of the handlers may be going too.
    OnChange = nullptr;
    OnCollapsing = nullptr;
    OnCollapsed = nullptr;
    // m_syncing is raised and never lowered, so the clear below can no longer reach a handler
    // through the selection signal.
    ++m_syncing;
    m_selected = nullptr;
    m_impl->tree->clear();
    // Nodes are destroyed after the widget items, so no item points at a freed node while the
    // widget clears.
    m_items->m_roots.clear();
}

void TCustomTreeView::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    m_impl->tree->setGeometry(0, 0, GetWidth(), GetHeight());
}

void TCustomTreeView::FontChanged()
{
    m_impl->tree->setFont(m_font->ToQFont());
    Invalidate();
}

TTreeNode *TCustomTreeView::NodeOfItem(const void *Item) const
{
    if (!Item)
        return nullptr;
    auto *qi = static_cast<const QTreeWidgetItem *>(Item);
    // Reads back the address NodeAdded stored; items made elsewhere would map to null.
    return static_cast<TTreeNode *>(qi->data(0, Qt::UserRole).value<void *>());
}

void TCustomTreeView::NodeAdded(TTreeNode *Node)
{
    auto *qi = new QTreeWidgetItem();
    // The node's address is the only link from item to node.
    qi->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(Node)));
    qi->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    Node->m_item = qi;
    // Adding an item may move the widget's selection; m_syncing keeps that from reaching
    // ViewCurrentChanged.
    ++m_syncing;
    if (Node->m_parent) {
        auto *parent = static_cast<QTreeWidgetItem *>(Node->m_parent->m_item);
        parent->addChild(qi);
        // A closed parent with a first child now shows its branch button.
        ShowExpanded(Node->m_parent);
    } else {
        m_impl->tree->addTopLevelItem(qi);
    }
    --m_syncing;
    // Text and icon are set once the item is in the widget.
    ShowNode(Node);
    ShowIcon(Node);
}

void TCustomTreeView::NodesCleared()
{
    ++m_syncing;
    m_impl->tree->clear();
    --m_syncing;
    // OnChange(nullptr) fires only when a node was selected.
    if (m_selected) {
        m_selected = nullptr;
        if (OnChange)
            OnChange(this, nullptr);
    }
}

void TCustomTreeView::ShowNode(TTreeNode *Node)
{
    if (auto *qi = static_cast<QTreeWidgetItem *>(Node->m_item)) {
        qi->setText(0, toQt(Node->m_text));
        // With ToolTips the tooltip repeats the node's text; otherwise any old tooltip is removed.
        if (m_toolTips)
            qi->setToolTip(0, toQt(Node->m_text));
        else
            qi->setToolTip(0, QString());
    }
}

void TCustomTreeView::ShowIcon(TTreeNode *Node)
{
    auto *qi = static_cast<QTreeWidgetItem *>(Node->m_item);
    if (!qi)
        return;
    QIcon icon;
    // A mode is added only when the image list yields a bitmap for that index, so a missing list
    // or index leaves that mode out.
    auto add = [&](int index, QIcon::Mode mode) {
        TBitmap picture;
        if (m_images && m_images->GetBitmap(index, &picture))
            icon.addPixmap(QPixmap::fromImage(picture.Image()), mode);
    };
    add(Node->m_imageIndex, QIcon::Normal);
    // The Selected mode is what the widget draws on a selected row.
    add(Node->m_selectedIndex, QIcon::Selected);
    qi->setIcon(0, icon);
}

void TCustomTreeView::ShowExpanded(TTreeNode *Node)
{
    if (auto *qi = static_cast<QTreeWidgetItem *>(Node->m_item)) {
        ++m_syncing;
        // setExpanded may emit signals, hence m_syncing around it.
        qi->setExpanded(Node->m_expanded);
        --m_syncing;
    }
}

void TCustomTreeView::ShowSelection()
{
    QTreeWidget *tree = m_impl->tree;
    ++m_syncing;
    if (m_selected) {
        auto *qi = static_cast<QTreeWidgetItem *>(m_selected->m_item);
        // The one node becomes current and selected together, then is scrolled into view.
        tree->setCurrentItem(qi, 0, QItemSelectionModel::ClearAndSelect);
        tree->scrollToItem(qi);
    } else {
        tree->setCurrentItem(nullptr, 0, QItemSelectionModel::Clear);
    }
    --m_syncing;
}

void TCustomTreeView::ShowOptions()
{
    QTreeWidget *tree = m_impl->tree;
    tree->setFrameShape(m_border ? QFrame::StyledPanel : QFrame::NoFrame);
    tree->setIndentation(m_indent);
    tree->setRootIsDecorated(m_showRoot);
    tree->setMouseTracking(m_hotTrack);
    tree->viewport()->setAttribute(Qt::WA_Hover, m_hotTrack);
    tree->setAllColumnsShowFocus(m_rowSelect);
    // Without HideSelection the selected row looks the same without focus.
    QPalette pal = QApplication::palette(tree);
    if (!m_hideSelection) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
    }
    tree->setPalette(pal);
    // Icons are square on the larger side: a 16 by 24 image list gives 24, and no list gives 16.
    const int size = m_images ? std::max(m_images->Width, m_images->Height) : 16;
    tree->setIconSize(QSize(size, size));
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TCustomTreeView::SetImages(TImageList *Value)
{
    m_images = Value;
    ShowOptions();
    // Every node's icon is redone, by absolute index in pre-order.
    for (int i = 0, n = m_items->GetCount(); i < n; ++i)
        ShowIcon(m_items->GetItem(i));
}

void TCustomTreeView::SetStateImages(TImageList *Value) { m_stateImages = Value; }

void TCustomTreeView::Notification(TComponent *AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // A removed image list is unhooked through SetImages, which also redraws every icon without
    // it.
    if (AComponent == m_images)
        SetImages(nullptr);
    if (AComponent == m_stateImages)
        m_stateImages = nullptr;
}

void TCustomTreeView::SetBorder(bool Value) { m_border = Value; ShowOptions(); }
void TCustomTreeView::SetHideSelection(bool Value) { m_hideSelection = Value; ShowOptions(); }
void TCustomTreeView::SetHotTrack(bool Value) { m_hotTrack = Value; ShowOptions(); }
void TCustomTreeView::SetRowSelect(bool Value) { m_rowSelect = Value; ShowOptions(); }
void TCustomTreeView::SetIndent(int Value) { m_indent = std::max(0, Value); ShowOptions(); }
void TCustomTreeView::SetReadOnly(bool Value) { m_readOnly = Value; ShowOptions(); }
void TCustomTreeView::SetShowRoot(bool Value) { m_showRoot = Value; ShowOptions(); }
void TCustomTreeView::SetShowLines(bool Value) { m_showLines = Value; ShowOptions(); }
void TCustomTreeView::SetShowButtons(bool Value) { m_showButtons = Value; ShowOptions(); }

void TCustomTreeView::SetToolTips(bool Value)
{
    m_toolTips = Value;
    for (int i = 0, n = m_items->GetCount(); i < n; ++i)
        ShowNode(m_items->GetItem(i));
}

void TCustomTreeView::SetSelected(TTreeNode *Node)
{
    // A node from another list is ignored, and so is the node already selected, which fires no
    // OnChange.
    if (Node && Node->m_owner != m_items.get())
        return;
    if (Node == m_selected)
        return;
    m_selected = Node;
    // ShowSelection raises m_syncing, so OnChange fires once, from here.
    ShowSelection();
    if (OnChange)
        OnChange(this, Node);
}

TTreeNode *TCustomTreeView::GetNodeAt(int X, int Y) const
{
    QTreeWidget *tree = m_impl->tree;
    // Viewport coordinates; a point outside the viewport (frame or scroll bar) gives null.
    const QPoint p = tree->viewport()->mapFrom(tree, QPoint(X, Y));
    if (!tree->viewport()->rect().contains(p))
        return nullptr;
    return NodeOfItem(tree->itemAt(p));
}

TRect TCustomTreeView::GetNodeRect(TTreeNode *Node) const
{
    // Null or a foreign node gives an empty rectangle.
    if (!Node || Node->m_owner != m_items.get())
        return TRect{};
    QTreeWidget *tree = m_impl->tree;
    QRect r = tree->visualItemRect(static_cast<QTreeWidgetItem *>(Node->m_item));
    if (r.isEmpty())
        return TRect{};
    r.translate(tree->viewport()->mapTo(tree, QPoint(0, 0)));
    // QRect's right and bottom are inclusive and TRect's are not: a row from x 0 to 99 gives right
    // 100.
    return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

int TCustomTreeView::GetWidthForAllNodes() const
{
    QTreeWidget *tree = m_impl->tree;
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.font = tree->font();
    option.fontMetrics = QFontMetrics(tree->font());
    option.decorationSize = tree->iconSize();
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    int widest = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // Indentation steps per row: with root decoration a root has one, and its child two, so 2
        // * indentation.
        int depth = tree->rootIsDecorated() ? 1 : 0;
        for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            ++depth;
        const QModelIndex index = tree->indexFromItem(*it, 0);
        widest = std::max(widest, depth * tree->indentation() +
                                      tree->itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // An empty tree needs no width at all.
    if (widest == 0)
        return 0;
    // The scroll bar as the view's style draws it, and the frame around.
    return widest + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree->verticalScrollBar()) +
           2 * tree->frameWidth();
}

bool TCustomTreeView::CanExpand(TTreeNode *Node)
{
    // Allowed unless the handler clears the flag.
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, Node, allow);
    return allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode *Node)
{
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, Node, allow);
    return allow;
}

void TCustomTreeView::SetNodeExpanded(TTreeNode *Node, bool Value, bool Recurse)
{
    if (!Node || Node->m_owner != m_items.get())
        return;
    // A node without children neither opens nor closes.
    if (Node->HasChildren() && Node->m_expanded != Value) {
        // Only a node with children whose state differs asks the handler; the rest skip straight
        // to the recursion.
        if (Value ? CanExpand(Node) : CanCollapse(Node)) {
            // The handler may have cleared the tree.
            if (!Node->m_item)
                return;
            Node->m_expanded = Value;
            ShowExpanded(Node);
            // Closing a node whose descendant is selected selects the node.
            if (!Value && m_selected) {
                // Walks the selection's ancestors; finding Node moves the selection up to it.
                for (TTreeNode *p = m_selected->m_parent; p; p = p->m_parent)
                    if (p == Node) {
                        SetSelected(Node);
                        break;
                    }
            }
            // OnExpanded or OnCollapsed fires after the widget is updated and the selection moved.
            if (Value ? bool(OnExpanded) : bool(OnCollapsed))
                (Value ? OnExpanded : OnCollapsed)(this, Node);
        }
    }
    // Recursion reaches every descendant, even under a node whose own change was refused or
    // needless.
    if (Recurse)
        for (int i = 0; i < Node->GetCount(); ++i)
            SetNodeExpanded(Node->GetItem(i), Value, true);
}

void TCustomTreeView::ViewToggle(TTreeNode *Node)
{
    if (!Node)
        return;
    // The toggle asks the same handlers as the API.
    SetNodeExpanded(Node, !Node->m_expanded, false);
}

void TCustomTreeView::ViewCurrentChanged(TTreeNode *Node)
{
    // The widget already shows this selection, so only the state and OnChange are updated.
    if (Node == m_selected)
        return;
    m_selected = Node;
    if (OnChange)
        OnChange(this, Node);
}

void TCustomTreeView::ViewMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Coordinates arrive relative to the control, mapped by TreeFilter.
    MouseDown(Button, Shift, X, Y);
}
