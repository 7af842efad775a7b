/*
 * Runs the list view control on a Qt tree widget whose top-level rows match the TListItems by
 * index. Program changes flow one way: item and column setters call ShowItem, ShowSelection or
 * ShowColumns, which write into the tree while m_syncing is raised so that the tree's selection
 * signals are ignored. User changes flow back: ViewSelectionChanged reads the tree's selection
 * into the items and then reports, and the caption editor's delegate sends typed changes to
 * EditChanged and a confirmed edit to FinishEdit. An event filter offers the view's keys to the
 * control before the view gets them.
 */
#include "comctrls.h"

#include "controls_qt.h"
#include "imglist.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace {

QString toQt(const WideString &s) { return QString::fromStdU16String(s.str()); }

// Edits captions in column 0 only; a confirmed edit goes to the list view,
// which asks OnEdited and sets the caption itself.
class ListViewDelegate : public QStyledItemDelegate {
public:
    ListViewDelegate(TCustomListView *view, QObject *parent) : QStyledItemDelegate(parent), m_view(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Returning null keeps sub-item columns from ever opening an editor, even on an editable
        // row.
        if (index.column() != 0)
            return nullptr;
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // Each change the person makes goes past the list view, which
            // may rewrite it (the program's own setText does not come here),
            // with the text shown before it. A line edit tells of a typed
            // change before it tells of the change itself, so the text noted
            // is then still the one before; it is read from the line edit,
            // as a change told carries its own text also after a handler set
            // another one.
            TCustomListView *view = m_view;
            const int row = index.row();
            // Shared by both lambdas, which outlive this call; both connections use the line edit
            // as context, so they end when the editor is destroyed.
            auto noted = std::make_shared<QString>();
            QObject::connect(line, &QLineEdit::textChanged, line, [noted, line](const QString &) { *noted = line->text(); });
            QObject::connect(line, &QLineEdit::textEdited, line, [view, row, line, noted](const QString &text) {
                WideString t(text.toStdU16String());
                // Text and caret go by reference, so an OnEditChange handler can rewrite both.
                int caret = line->cursorPosition();
                view->EditChanged(row, WideString(noted->toStdU16String()), t, caret);
                const QString shown = toQt(t);
                // Only a rewritten text is put back. setText emits textChanged but not textEdited,
                // so this does not run the handler again.
                if (shown != text) {
                    line->setText(shown);
                    // setText puts the cursor at the end; the caret the handler chose is restored
                    // after it.
                    line->setCursorPosition(caret);
                }
            });
        }
        return editor;
    }
    // Nothing is written into the model here: FinishEdit sets the caption, and its ShowItem writes
    // the row.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            return;
        m_view->FinishEdit(index.row(), WideString(line->text().toStdU16String()));
    }

private:
    TCustomListView *m_view;
};

// Keys and double clicks of the view reach the control first.
// The view, with its editing state readable.
class ListTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // The caption's editor (only captions are edited) commits and closes,
    // as on Return.
    void endEditing()
    {
        if (!editing())
            return;
        for (int row = 0; row < topLevelItemCount(); ++row) {
            const QModelIndex index = model()->index(row, 0);
            // Held by QPointer because the commit can destroy the editor, which then reads as
            // null.
            QPointer<QWidget> editor = indexWidget(index);
            if (!editor)
                continue;
            // commitData runs this delegate's setModelData, so FinishEdit and OnEdited happen
            // inside this call.
            commitData(editor);
            // What the commit ran (a message) may have closed it already.
            if (editor && indexWidget(index) == editor)
                closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            // Only column 0 has an editor, so the first one found is the open one.
            return;
        }
    }
};

class ListViewFilter : public QObject {
public:
    ListViewFilter(TCustomListView *view, ListTree *tree) : m_view(view), m_tree(tree) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // While a caption is being edited, keys pass to the editor untouched.
        if (e->type() == QEvent::KeyPress && o == m_tree && !m_view->IsEditing()) {
            auto *k = static_cast<QKeyEvent *>(e);
            // The control's window sees the key first (the form's keys
            // too); what it leaves goes to the view alone, never on to the
            // parent window as well. Tab there moves the keyboard on to the
            // next control, as from any other.
            QPointer<ListTree> tree(m_tree);
            // The tree is held by QPointer because handling the key may free the control and its
            // view; if it is gone, the key is simply consumed below.
            if (!OfferKeyDown(m_view, k) && tree)
                return KeepKeyIn(tree, k);
            // Accepted, or Qt would still pass it on to the parent.
            k->accept();
            return true;
        } else if (e->type() == QEvent::MouseButtonDblClick) {
            // The double click is reported but not consumed, so the view still receives it.
            m_view->ViewDoubleClicked();
        }
        return QObject::eventFilter(o, e);
    }

private:
    TCustomListView *m_view;
    ListTree *m_tree;
};

}  // namespace

// The tree is parented to the control's widget and the filter to the tree, so Qt frees both.
struct TCustomListView::Impl {
    ListTree *tree = nullptr;
    ListViewFilter *filter = nullptr;
};

// ---- sub-items ----

WideString TListSubItems::Get(int Index) const
{
    // Out of range yields an empty string; ShowItem relies on this for columns with no sub-item,
    // e.g. column 3 of a row with one sub-item shows nothing.
    if (Index < 0 || Index >= Count())
        return WideString();
    return m_items[size_t(Index)];
}

void TListSubItems::Put(int Index, const WideString &S)
{
    if (Index < 0 || Index >= Count())
        return;
    m_items[size_t(Index)] = S;
    // TextChanged redraws the row and reports ctText through OnChange.
    m_owner->TextChanged();
}

int TListSubItems::Add(const WideString &S)
{
    m_items.push_back(S);
    m_owner->TextChanged();
    return Count() - 1;
}

void TListSubItems::Insert(int Index, const WideString &S)
{
    // Out-of-range positions are clamped: with 3 sub-items, Insert(-5) goes to the front and
    // Insert(100) goes to position 3.
    Index = std::clamp(Index, 0, Count());
    m_items.insert(m_items.begin() + Index, S);
    m_owner->TextChanged();
}

void TListSubItems::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    m_items.erase(m_items.begin() + Index);
    m_owner->TextChanged();
}

void TListSubItems::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    m_owner->TextChanged();
}

// ---- items ----

TListItem::~TListItem() = default;

// An item's owner is the TListItems, whose owner is the view.
TCustomListView *TListItem::GetListView() const { return m_owner->GetOwner(); }

// A linear search through the list; -1 when the item is not in it.
int TListItem::GetIndex() const { return m_owner->IndexOf(this); }

void TListItem::SetCaption(const WideString &S)
{
    // An unchanged caption raises no OnChange.
    if (S == m_caption)
        return;
    m_caption = S;
    TextChanged();
}

void TListItem::TextChanged()
{
    TCustomListView *view = GetListView();
    const int index = GetIndex();
    // Sub-items of an item not yet in the list: nothing is shown yet.
    if (index < 0)
        return;
    view->ShowItem(index);
    view->Changed(this, ctText);
}

void TListItem::SetImageIndex(int Index)
{
    if (Index == m_imageIndex)
        return;
    m_imageIndex = Index;
    const int index = GetIndex();
    if (index < 0)
        return;
    GetListView()->ShowItem(index);
    GetListView()->Changed(this, ctImage);
}

// Selection goes through the view so that the single-selection rule and the events apply.
void TListItem::SetSelected(bool Value) { GetListView()->ChangeSelected(this, Value); }

bool TListItem::GetFocused() const { return GetListView()->GetItemFocused() == this; }

void TListItem::SetFocused(bool Value)
{
    TCustomListView *view = GetListView();
    // Clearing focus only has an effect when this item holds it.
    if (Value)
        view->SetItemFocused(this);
    else if (view->GetItemFocused() == this)
        view->SetItemFocused(nullptr);
}

void TListItem::Delete()
{
    const int index = GetIndex();
    if (index >= 0)
        m_owner->Delete(index);
}

bool TListItem::EditCaption()
{
    TCustomListView *view = GetListView();
    const int index = GetIndex();
    // Read-only refuses the edit; OnEditing can also veto it by clearing allow.
    if (index < 0 || view->GetReadOnly())
        return false;
    bool allow = true;
    if (view->OnEditing)
        view->OnEditing(view, this, allow);
    if (!allow)
        return false;
    QTreeWidget *tree = view->m_impl->tree;
    QTreeWidgetItem *qi = tree->topLevelItem(index);
    if (!qi)
        return false;
    // Opens the delegate's editor on the caption column.
    tree->editItem(qi, 0);
    return true;
}

void TListItem::MakeVisible()
{
    const int index = GetIndex();
    if (index < 0)
        return;
    QTreeWidget *tree = GetListView()->m_impl->tree;
    if (QTreeWidgetItem *qi = tree->topLevelItem(index))
        tree->scrollToItem(qi);
}

// ---- item list ----

TListItems::~TListItems() = default;

TListItem *TListItems::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return m_items[size_t(Index)].get();
}

TListItem *TListItems::Add() { return Insert(Count()); }

TListItem *TListItems::Insert(int Index)
{
    Index = std::clamp(Index, 0, Count());
    // The list owns each item; callers get raw pointers that stay valid until the item is deleted.
    auto item = std::unique_ptr<TListItem>(new TListItem(this));
    TListItem *raw = item.get();
    m_items.insert(m_items.begin() + Index, std::move(item));
    // The tree row exists and is filled before OnInsert runs, so the handler can work with it.
    m_owner->ItemInserted(Index);
    if (m_owner->OnInsert)
        m_owner->OnInsert(m_owner, raw);
    return raw;
}

void TListItems::Delete(int Index)
{
    TListItem *item = GetItem(Index);
    if (!item)
        return;
    if (m_owner->OnDeletion)
        m_owner->OnDeletion(m_owner, item);
    // The handler may have deleted it already.
    Index = IndexOf(item);
    if (Index < 0)
        return;
    // Focus is dropped before the item is freed, so m_focused does not point to freed memory.
    if (m_owner->m_focused == item)
        m_owner->m_focused = nullptr;
    // The item is kept alive until the tree row is gone and is freed when this method returns.
    std::unique_ptr<TListItem> gone = std::move(m_items[size_t(Index)]);
    m_items.erase(m_items.begin() + Index);
    m_owner->ItemRemoved(Index);
}

void TListItems::Clear()
{
    // Deletes from the end, each deletion firing OnDeletion, with painting suspended over the
    // whole run.
    BeginUpdate();
    while (Count() > 0)
        Delete(Count() - 1);
    EndUpdate();
}

int TListItems::IndexOf(const TListItem *Item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == Item)
            return int(i);
    return -1;
}

void TListItems::BeginUpdate()
{
    // Nested calls count: after Begin, Begin, End painting is still off; only the outermost
    // EndUpdate turns it back on.
    if (m_updateCount++ == 0)
        m_owner->UpdateBegun();
}

void TListItems::EndUpdate()
{
    // An unmatched EndUpdate is ignored, so the count never goes below zero.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0)
        m_owner->UpdateEnded();
}

// ---- columns ----

void TListColumn::SetCaption(const WideString &S)
{
    m_caption = S;
    m_view->ShowColumns();
}

void TListColumn::SetWidth(int Width)
{
    // A negative width is stored as 0.
    m_width = std::max(0, Width);
    m_view->ShowColumns();
}

TListColumns::~TListColumns() = default;

TListColumn *TListColumns::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return m_columns[size_t(Index)].get();
}

TListColumn *TListColumns::Add()
{
    // The new column's index is the count before the add, e.g. 0 for the first.
    m_columns.push_back(std::unique_ptr<TListColumn>(new TListColumn(m_view, Count())));
    m_view->ShowColumns();
    // Every row gets the new column's text.
    for (int i = 0; i < m_view->GetItems()->Count(); ++i)
        m_view->ShowItem(i);
    return m_columns.back().get();
}

void TListColumns::Clear()
{
    m_columns.clear();
    m_view->ShowColumns();
}

// ---- the control ----

TCustomListView::TCustomListView(TComponent *Owner)
    : TWinControl(Owner),
      m_items(new TListItems(this)),
      m_columns(new TListColumns(this)),
      m_impl(std::make_unique<Impl>())
{
    m_color = clWindow;
    SetTabStop(true);
    // The tree fills the control; BoundsChanged keeps its geometry in step.
    ListTree *tree = new ListTree(Widget());
    m_impl->tree = tree;
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setItemsExpandable(false);
    tree->setAllColumnsShowFocus(true);
    tree->setItemDelegate(new ListViewDelegate(this, tree));
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsMovable(false);
    // The keyboard given to the control, with Tab too, goes to the view, so
    // that no typed letter reaches the form as a button's hot key.
    Widget()->setFocusProxy(tree);
    // Installed on the tree for keys and on the viewport, which receives the mouse double clicks.
    m_impl->filter = new ListViewFilter(this, tree);
    m_impl->filter->setParent(tree);
    tree->installEventFilter(m_impl->filter);
    tree->viewport()->installEventFilter(m_impl->filter);
    // Both selection and current-row changes go to the same resync, which ignores them while
    // m_syncing is raised.
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this] { ViewSelectionChanged(); });
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem *, QTreeWidgetItem *) {
        ViewSelectionChanged();
    });
    // Applied before any item exists, so the tree starts with this control's modes and a single
    // column.
    ShowOptions();
    ShowColumns();
    SetBounds(0, 0, 250, 150);
}

TCustomListView::~TCustomListView()
{
    // The items go without events: the owner of the handlers may be going
    // too.
    OnDeletion = nullptr;
    OnSelectItem = nullptr;
    OnChange = nullptr;
    // Clearing the vector frees the items directly, without Delete and its row removal.
    m_items->m_items.clear();
    m_focused = nullptr;
}

void TCustomListView::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    m_impl->tree->setGeometry(0, 0, GetWidth(), GetHeight());
}

void TCustomListView::SetViewStyle(TViewStyle Value)
{
    m_viewStyle = Value;
    ShowOptions();
    ShowColumns();
}

void TCustomListView::SetMultiSelect(bool Value)
{
    m_multiSelect = Value;
    ShowOptions();
}

void TCustomListView::SetRowSelect(bool Value)
{
    m_rowSelect = Value;
    ShowOptions();
}

void TCustomListView::SetGridLines(bool Value)
{
    m_gridLines = Value;
    ShowOptions();
}

void TCustomListView::SetHideSelection(bool Value)
{
    m_hideSelection = Value;
    ShowOptions();
}

void TCustomListView::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    ShowOptions();
}

void TCustomListView::SetShowColumnHeaders(bool Value)
{
    m_showColumnHeaders = Value;
    ShowOptions();
}

void TCustomListView::SetColumnClick(bool Value)
{
    m_columnClick = Value;
    ShowOptions();
}

void TCustomListView::SetSmallImages(TImageList *Value)
{
    m_smallImages = Value;
    // The tree's icon size follows the image list; with none, the old size stays.
    if (Value)
        m_impl->tree->setIconSize(QSize(Value->Width, Value->Height));
    for (int i = 0; i < m_items->Count(); ++i)
        ShowItem(i);
}

void TCustomListView::Notification(TComponent *AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    // The image list is being freed: forget it, and the rows are redrawn without icons.
    if (Operation == opRemove && AComponent == m_smallImages)
        SetSmallImages(nullptr);
}

void TCustomListView::ShowOptions()
{
    QTreeWidget *tree = m_impl->tree;
    tree->setSelectionMode(m_multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(m_rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Editing starts from the edit key or a click on an already selected row.
    tree->setEditTriggers(m_readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Headers show only in report style, and only when enabled.
    tree->setHeaderHidden(!m_showColumnHeaders || m_viewStyle != vsReport);
    tree->header()->setSectionsClickable(m_columnClick);
    QString sheet;
    if (m_gridLines)
        sheet += QStringLiteral("QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
                                "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
    tree->setStyleSheet(sheet);
    // Keeping the selection's look without focus: the inactive colours are
    // the active ones.
    QPalette pal = tree->palette();
    const QPalette base = tree->style()->standardPalette();
    if (!m_hideSelection) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, base.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     base.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        // With HideSelection the standard inactive colours are used, so unfocused selections look
        // dim.
        pal.setColor(QPalette::Inactive, QPalette::Highlight, base.color(QPalette::Inactive, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     base.color(QPalette::Inactive, QPalette::HighlightedText));
    }
    const COLORREF c = ColorToRGB(m_color);
    // COLORREF keeps red in the low byte: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
    pal.setColor(QPalette::Base, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    tree->setPalette(pal);
}

void TCustomListView::ShowColumns()
{
    QTreeWidget *tree = m_impl->tree;
    // Report style shows at least one column even with none defined; other styles show only the
    // caption column, so sub-items are not shown there.
    const int n = m_viewStyle == vsReport ? std::max(1, m_columns->Count()) : 1;
    tree->setColumnCount(n);
    QStringList labels;
    for (int i = 0; i < n; ++i) {
        TListColumn *col = m_columns->GetItem(i);
        // Columns without a TListColumn, the lone column when none is defined, get an empty label.
        labels << (col ? toQt(col->GetCaption()) : QString());
    }
    tree->setHeaderLabels(labels);
    for (int i = 0; i < n; ++i)
        if (TListColumn *col = m_columns->GetItem(i))
            tree->header()->resizeSection(i, col->GetWidth());
}

void TCustomListView::ItemInserted(int Index)
{
    // Inserting a row can change the tree's current item; those signals are ignored while the
    // counter is raised.
    ++m_syncing;
    m_impl->tree->insertTopLevelItem(Index, new QTreeWidgetItem());
    --m_syncing;
    ShowItem(Index);
}

void TCustomListView::ItemRemoved(int Index)
{
    ++m_syncing;
    // takeTopLevelItem detaches the row and delete frees it.
    delete m_impl->tree->takeTopLevelItem(Index);
    --m_syncing;
}

void TCustomListView::ShowItem(int Index)
{
    TListItem *item = m_items->GetItem(Index);
    QTreeWidgetItem *qi = m_impl->tree->topLevelItem(Index);
    if (!item || !qi)
        return;
    ++m_syncing;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_readOnly)
        flags |= Qt::ItemIsEditable;
    qi->setFlags(flags);
    qi->setText(0, toQt(item->GetCaption()));
    QIcon icon;
    TBitmap picture;
    // When the image is not available the icon stays empty, which also clears an earlier one.
    if (m_smallImages && m_smallImages->GetBitmap(item->GetImageIndex(), &picture))
        icon = QIcon(QPixmap::fromImage(picture.Image()));
    qi->setIcon(0, icon);
    const int n = m_impl->tree->columnCount();
    // Column c shows sub-item c - 1: column 2 shows SubItems[1]; missing ones come back empty.
    for (int c = 1; c < n; ++c)
        qi->setText(c, toQt(item->GetSubItems()->Get(c - 1)));
    // Rewriting the row also restores its selection from the item, which holds the true state.
    qi->setSelected(item->GetSelected());
    --m_syncing;
}

void TCustomListView::ShowSelection(int Index)
{
    TListItem *item = m_items->GetItem(Index);
    QTreeWidgetItem *qi = m_impl->tree->topLevelItem(Index);
    if (!item || !qi)
        return;
    ++m_syncing;
    qi->setSelected(item->GetSelected());
    --m_syncing;
}

void TCustomListView::UpdateBegun() { m_impl->tree->setUpdatesEnabled(false); }

void TCustomListView::UpdateEnded()
{
    m_impl->tree->setUpdatesEnabled(true);
    m_impl->tree->viewport()->update();
}

void TCustomListView::Changed(TListItem *Item, TItemChange Change)
{
    if (OnChange)
        OnChange(this, Item, Change);
}

void TCustomListView::ChangeSelected(TListItem *Item, bool Value)
{
    // No change, no events; this also ends the recursion below.
    if (!Item || Item->m_selected == Value)
        return;
    // One selected item at a time without multiple selection.
    if (Value && !m_multiSelect)
        for (int i = 0; i < m_items->Count(); ++i) {
            TListItem *other = m_items->GetItem(i);
            if (other != Item && other->m_selected)
                ChangeSelected(other, false);
        }
    Item->m_selected = Value;
    ShowSelection(Item->GetIndex());
    Changed(Item, ctState);
    if (OnSelectItem)
        OnSelectItem(this, Item, Value);
}

// The first selected item by index, or null.
TListItem *TCustomListView::GetSelected() const
{
    for (int i = 0; i < m_items->Count(); ++i)
        if (m_items->GetItem(i)->GetSelected())
            return m_items->GetItem(i);
    return nullptr;
}

int TCustomListView::GetItemIndex() const
{
    TListItem *item = GetSelected();
    return item ? item->GetIndex() : -1;
}

int TCustomListView::GetSelCount() const
{
    int n = 0;
    for (int i = 0; i < m_items->Count(); ++i)
        n += m_items->GetItem(i)->GetSelected() ? 1 : 0;
    return n;
}

void TCustomListView::SetItemFocused(TListItem *Item)
{
    // An item of another list is ignored.
    if (Item && Item->GetOwner() != m_items.get())
        return;
    m_focused = Item;
    QTreeWidget *tree = m_impl->tree;
    ++m_syncing;
    // NoUpdate moves the current row without touching the selection.
    if (Item)
        tree->setCurrentItem(tree->topLevelItem(Item->GetIndex()), 0, QItemSelectionModel::NoUpdate);
    else
        tree->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
    --m_syncing;
    // Clearing focus reports nothing.
    if (Item)
        Changed(Item, ctState);
}

void TCustomListView::ClearSelection()
{
    for (int i = 0; i < m_items->Count(); ++i)
        ChangeSelected(m_items->GetItem(i), false);
}

void TCustomListView::SelectAll()
{
    // Without multiple selection nothing is selected.
    if (!m_multiSelect)
        return;
    for (int i = 0; i < m_items->Count(); ++i)
        ChangeSelected(m_items->GetItem(i), true);
}

bool TCustomListView::IsEditing() const { return m_impl->tree->editing(); }

void TCustomListView::EndEditing() { m_impl->tree->endEditing(); }

TListItem *TCustomListView::GetItemAt(int X, int Y) const
{
    QTreeWidget *tree = m_impl->tree;
    // X and Y are in the tree's coordinates; the viewport lies below the header, so they are
    // mapped before the hit test.
    const QPoint p = tree->viewport()->mapFrom(tree, QPoint(X, Y));
    QTreeWidgetItem *qi = tree->itemAt(p);
    return qi ? m_items->GetItem(tree->indexOfTopLevelItem(qi)) : nullptr;
}

TRect TCustomListView::GetItemRect(int Index) const
{
    QTreeWidget *tree = m_impl->tree;
    QTreeWidgetItem *qi = tree->topLevelItem(Index);
    if (!qi)
        return TRect{};
    QRect r = tree->visualItemRect(qi);
    if (r.isEmpty())
        return TRect{};
    // Back into the tree's coordinates. QRect's right and bottom are inclusive, so a row at (0,
    // 20) of 100 by 18 becomes Rect(0, 20, 100, 38).
    r.translate(tree->viewport()->mapTo(tree, QPoint(0, 0)));
    return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

TListItem *TCustomListView::GetTopItem() const
{
    QTreeWidget *tree = m_impl->tree;
    // The point just inside the viewport's corner hits the first visible row; over empty space,
    // item 0 is returned, or null with no items.
    QTreeWidgetItem *qi = tree->itemAt(QPoint(1, 1));
    return qi ? m_items->GetItem(tree->indexOfTopLevelItem(qi)) : m_items->GetItem(0);
}

void TCustomListView::FinishEdit(int Index, const WideString &S)
{
    TListItem *item = m_items->GetItem(Index);
    if (!item)
        return;
    WideString text = S;
    // The handler can rewrite the text, which is the caption that is set.
    if (OnEdited)
        OnEdited(this, item, text);
    // The handler may have removed the item.
    if (m_items->IndexOf(item) < 0)
        return;
    item->SetCaption(text);
    // The editor wrote nothing itself; show the record again.
    ShowItem(item->GetIndex());
}

void TCustomListView::EditChanged(int Index, const WideString &Before, WideString &Text, int &Caret)
{
    // Without a handler, or for a row with no item, the typed text stays as it is.
    if (TListItem *item = m_items->GetItem(Index); item && OnEditChange)
        OnEditChange(this, item, Before, Text, Caret);
}

void TCustomListView::ViewSelectionChanged()
{
    // Changes made by the program's own writes have been reported already.
    if (m_syncing)
        return;
    QTreeWidget *tree = m_impl->tree;
    // Take the view's state first, then report, so that handlers see the
    // whole new selection.
    std::vector<TListItem *> changed;
    for (int i = 0; i < m_items->Count(); ++i) {
        TListItem *item = m_items->GetItem(i);
        QTreeWidgetItem *qi = tree->topLevelItem(i);
        const bool selected = qi && qi->isSelected();
        if (selected != item->m_selected) {
            item->m_selected = selected;
            changed.push_back(item);
        }
    }
    QTreeWidgetItem *current = tree->currentItem();
    // Focus follows the tree's current row without an event of its own.
    m_focused = current ? m_items->GetItem(tree->indexOfTopLevelItem(current)) : nullptr;
    for (TListItem *item : changed) {
        // A handler run for an earlier item may have deleted this one.
        if (m_items->IndexOf(item) < 0)
            continue;
        Changed(item, ctState);
        if (OnSelectItem)
            OnSelectItem(this, item, item->m_selected);
    }
}

void TCustomListView::ViewDoubleClicked() { DblClick(); }
