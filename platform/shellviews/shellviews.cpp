// The explorer views over Qt's file-system model: a combo box of the folder
// chain, a folder tree and a report list of files. Each active view owns a
// model of its own that reads folders on Qt's worker thread; an inactive
// view has no model at all.
#include "shellviews.h"

#include "platform/files/hostpath.h"
#include "platform/vcl/controls_qt.h"
#include "shellviews_qt.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <algorithm>

namespace {

QString ToQ(const WideString &s)
{
    return QString::fromStdU16String(s.str());
}

WideString FromQ(const QString &s)
{
    return WideString(s.toStdU16String());
}

// The folder a path names: itself when it is a folder, else its parent.
QString FolderOf(const WideString &Path)
{
    const QFileInfo info(ToQ(Path));
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace

// ---- TShellView ----

TShellView::TShellView(TComponent *Owner) : TWinControl(Owner)
{
    SetTabStop(true);
}

TShellView::~TShellView()
{
    for (TShellView *v : std::vector<TShellView *>(m_links))
        Unlink(v);
}

void TShellView::Link(TShellView *Other)
{
    if (!Other || Other == this || std::find(m_links.begin(), m_links.end(), Other) != m_links.end())
        return;
    m_links.push_back(Other);
    Other->m_links.push_back(this);
}

void TShellView::Unlink(TShellView *Other)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), Other), m_links.end());
    if (Other)
        Other->m_links.erase(std::remove(Other->m_links.begin(), Other->m_links.end(), this), Other->m_links.end());
}

void TShellView::SetActive(bool Value)
{
    if (Value == m_active)
        return;
    m_active = Value;
    Show();
}

void TShellView::SetPath(const WideString &Path)
{
    Follow(Path, nullptr);
}

void TShellView::UserChose(const WideString &Path)
{
    Follow(Path, nullptr);
}

void TShellView::Follow(const WideString &Path, const TShellView *From)
{
    if (m_following)
        return;
    const WideString folder = Path.IsEmpty() ? WideString() : FromQ(FolderOf(Path));
    if (folder == m_path && From)
        return;
    m_following = true;
    m_path = folder;
    Show();
    for (TShellView *v : m_links)
        if (v != From)
            v->Follow(folder, this);
    m_following = false;
    if (OnPathChanged)
        OnPathChanged(this);
}

WideString TShellView::ParentFolder(const WideString &Path)
{
    if (Path.IsEmpty())
        return WideString();
    QDir d(QDir::cleanPath(ToQ(Path)));
    if (d.isRoot() || !d.cdUp())
        return WideString();
    return FromQ(d.absolutePath());
}

void TShellView::GetSelectedPaths(TTntStringList *Paths) const
{
    if (!Paths || !m_active)
        return;
    std::vector<WideString> found;
    Selected(found);
    for (const WideString &p : found)
        Paths->Add(p);
}

void TShellView::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    if (resized)
        Place();
}

// ---- the folder combo box ----

struct TShellFolderComboBox::Impl {
    QComboBox *box = nullptr;
    bool filling = false;
};

TShellFolderComboBox::TShellFolderComboBox(TComponent *Owner)
    : TShellView(Owner), m_impl(std::make_unique<Impl>())
{
    m_impl->box = new QComboBox(Widget());
    m_impl->box->setEditable(true);
    m_impl->box->setInsertPolicy(QComboBox::NoInsert);
    Widget()->setFocusProxy(m_impl->box);
    TakeWheelOnlyWithKeyboard(m_impl->box);
    QObject::connect(m_impl->box->lineEdit(), &QLineEdit::returnPressed, Widget(), [this] {
        const QFileInfo typed(m_impl->box->lineEdit()->text().trimmed());
        if (!m_impl->filling && typed.isDir() && typed.isAbsolute())
            UserChose(FromQ(QDir::cleanPath(typed.absoluteFilePath())));
        else
            Show();
    });
    QObject::connect(m_impl->box, &QComboBox::activated, Widget(), [this](int index) {
        if (!m_impl->filling && index >= 0)
            UserChose(FromQ(m_impl->box->itemData(index).toString()));
    });
    SetBounds(0, 0, 200, 22);
}

TShellFolderComboBox::~TShellFolderComboBox() = default;

void TShellFolderComboBox::Show()
{
    m_impl->filling = true;
    m_impl->box->clear();
    if (GetActive() && !GetPath().IsEmpty()) {
        // The chain from "/" down to the folder, the folder itself last.
        QStringList chain;
        for (QDir d(ToQ(GetPath()));; ) {
            chain.prepend(d.absolutePath());
            if (d.isRoot() || !d.cdUp())
                break;
        }
        for (int i = 0; i < chain.size(); ++i) {
            const QString name = i == 0 ? chain[i] : QFileInfo(chain[i]).fileName();
            m_impl->box->addItem(QString(i * 2, QLatin1Char(' ')) + name, chain[i]);
        }
        m_impl->box->setCurrentIndex(m_impl->box->count() - 1);
        m_impl->box->setEditText(ToQ(GetPath()));
    }
    m_impl->filling = false;
}

void TShellFolderComboBox::Selected(std::vector<WideString> &Paths) const
{
    if (!GetPath().IsEmpty())
        Paths.push_back(GetPath());
}

void TShellFolderComboBox::Place()
{
    m_impl->box->setGeometry(0, 0, GetWidth(), GetHeight());
}

// ---- the folder tree ----

struct TShellFolderTree::Impl {
    QTreeView *view = nullptr;
    QFileSystemModel *model = nullptr;
    // The current folder was in view before the model changed its rows.
    bool currentInView = false;
    // The tree moves to the folder the views show: no choice of the user.
    bool revealing = false;
};

TShellFolderTree::TShellFolderTree(TComponent *Owner) : TShellView(Owner), m_impl(std::make_unique<Impl>())
{
    QTreeView *v = m_impl->view = new QTreeView(Widget());
    v->setHeaderHidden(true);
    // One folder is shown, and it is the one highlighted: no second one by
    // Shift, Ctrl or dragging over the tree.
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setUniformRowHeights(true);
    Widget()->setFocusProxy(v);
    SetBounds(0, 0, 200, 200);
}

TShellFolderTree::~TShellFolderTree()
{
    m_impl->view->setModel(nullptr);
    delete m_impl->model;
}

void TShellFolderTree::Show()
{
    QTreeView *v = m_impl->view;
    if (!GetActive()) {
        v->setModel(nullptr);
        delete m_impl->model;
        m_impl->model = nullptr;
        return;
    }
    if (!m_impl->model) {
        auto *model = m_impl->model = new QFileSystemModel;
        model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        model->setRootPath(QStringLiteral("/"));
        v->setModel(model);
        for (int c = 1; c < model->columnCount(); ++c)
            v->hideColumn(c);
        v->setRootIndex(model->index(QStringLiteral("/")).parent());
        // The model reads folders on a thread of its own and sorts what it
        // read later: rows arrive and move around the current folder after
        // it was scrolled to. A current folder that was in view stays in
        // view; one the user scrolled away from is left where it is.
        auto remember = [this] {
            const QModelIndex c = m_impl->view->currentIndex();
            m_impl->currentInView =
                c.isValid() && m_impl->view->viewport()->rect().intersects(m_impl->view->visualRect(c));
        };
        auto keep = [this] {
            const QModelIndex c = m_impl->view->currentIndex();
            if (m_impl->currentInView && c.isValid())
                m_impl->view->scrollTo(c);
        };
        QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, Widget(), remember);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, Widget(), keep);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, Widget(), remember);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, Widget(), keep);
        QObject::connect(v->selectionModel(), &QItemSelectionModel::currentChanged, Widget(),
                         [this](const QModelIndex &current) {
                             if (current.isValid() && m_impl->model && !m_impl->revealing)
                                 UserChose(FromQ(m_impl->model->filePath(current)));
                         });
        // Keys that move the current row alone (Ctrl with the arrows) or
        // take the highlight off it (Ctrl+Space, Ctrl+click) would highlight
        // another folder than the one shown, or none: the current row keeps
        // the highlight.
        QObject::connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, Widget(),
                         [this] { SelectCurrent(); });
        QObject::connect(v->selectionModel(), &QItemSelectionModel::currentChanged, Widget(),
                         [this] { SelectCurrent(); });
    }
    Reveal();
}

void TShellFolderTree::Reveal()
{
    QTreeView *v = m_impl->view;
    if (!m_impl->model || GetPath().IsEmpty())
        return;
    // A folder the tree does not list (a hidden one) leaves no other
    // highlighted. The view hears of the change, so it paints the old row
    // plain again.
    const QModelIndex index = m_impl->model->index(ToQ(GetPath()));
    m_impl->revealing = true;
    v->setCurrentIndex(index);
    if (!index.isValid())
        v->selectionModel()->clearSelection();
    m_impl->revealing = false;
    if (!index.isValid())
        return;
    v->scrollTo(index);
    v->expand(index);
}

void TShellFolderTree::SelectCurrent()
{
    QItemSelectionModel *selection = m_impl->view->selectionModel();
    const QModelIndex current = m_impl->view->currentIndex();
    if (current.isValid() && !selection->isSelected(current))
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TShellFolderTree::Selected(std::vector<WideString> &Paths) const
{
    if (!m_impl->model)
        return;
    for (const QModelIndex &i : m_impl->view->selectionModel()->selectedRows())
        Paths.push_back(FromQ(m_impl->model->filePath(i)));
}

void TShellFolderTree::Place()
{
    m_impl->view->setGeometry(0, 0, GetWidth(), GetHeight());
    if (m_impl->view->currentIndex().isValid())
        m_impl->view->scrollTo(m_impl->view->currentIndex());
}

// ---- the file list ----

namespace {

// The list's entries as its enumeration handler admits them, hidden ones
// drawn grey.
class ShellListFilter : public QSortFilterProxyModel {
public:
    explicit ShellListFilter(TShellFileList *List) : m_list(List) {}
    QString Folder;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        auto *model = static_cast<QFileSystemModel *>(sourceModel());
        // Only the entries of the folder shown are asked; the folders above
        // it carry the model's tree.
        if (model->filePath(parent) != Folder)
            return true;
        const QModelIndex index = model->index(row, 0, parent);
        const bool folder = model->isDir(index);
        bool accept = !folder;
        if (m_list->OnEnumFolder)
            m_list->OnEnumFolder(m_list, FromQ(model->filePath(index)), folder, accept);
        return accept;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ForegroundRole) {
            auto *model = static_cast<QFileSystemModel *>(sourceModel());
            if (model->fileInfo(mapToSource(index)).isHidden())
                return QColor(Qt::gray);
        }
        return QSortFilterProxyModel::data(index, role);
    }

private:
    TShellFileList *m_list;
};

// Names the type of every file, also where Qt finds no MIME type database
// (its folder left out of XDG_DATA_DIRS): by its suffix then, as Qt does
// when built without one. The file-system model announces a file it has
// read only when its type name tells it apart from the bare entry the
// model made for it first; a file with no type name would be listed only
// if the model happened to sort the folder again after reading it.
class ShellTypeNames : public QAbstractFileIconProvider {
public:
    QString type(const QFileInfo &info) const override
    {
        const QString name = QAbstractFileIconProvider::type(info);
        if (!name.isEmpty())
            return name;
        return info.suffix().isEmpty()
                   ? QCoreApplication::translate("QAbstractFileIconProvider", "File")
                   : QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(info.suffix());
    }
};

// Drags the selection with either button.
class ShellListView : public QTreeView {
public:
    explicit ShellListView(QWidget *Parent, TShellFileList *List) : QTreeView(Parent), m_list(List) {}

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::RightButton)
            m_rightPress = e->position().toPoint();
        QTreeView::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if ((e->buttons() & Qt::RightButton) && !(e->buttons() & Qt::LeftButton) &&
            (e->position().toPoint() - m_rightPress).manhattanLength() >= QApplication::startDragDistance()) {
            startDrag(Qt::CopyAction);
            return;
        }
        QTreeView::mouseMoveEvent(e);
    }
    void startDrag(Qt::DropActions) override
    {
        QMimeData *data = ShellFileListDragData(m_list);
        if (!data)
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    }

private:
    TShellFileList *m_list;
    QPoint m_rightPress;
};

} // namespace

QMimeData *ShellFileListDragData(const TShellFileList *List)
{
    if (!List)
        return nullptr;
    TTntStringList paths;
    List->GetSelectedPaths(&paths);
    if (paths.Count() == 0)
        return nullptr;
    QList<QUrl> urls;
    for (int i = 0; i < paths.Count(); ++i)
        urls.push_back(QUrl::fromLocalFile(ToQ(paths.Get(i))));
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

struct TShellFileList::Impl {
    QTreeView *view = nullptr;
    QFileSystemModel *model = nullptr;
    ShellListFilter *filter = nullptr;
    ShellTypeNames typeNames;  // outlives every model
    QString folder;  // the folder the model was made for
    bool listed = false;
    WideString pendingLocate;
};

TShellFileList::TShellFileList(TComponent *Owner) : TShellView(Owner), m_impl(std::make_unique<Impl>())
{
    QTreeView *v = m_impl->view = new ShellListView(Widget(), this);
    v->setRootIsDecorated(false);
    v->setItemsExpandable(false);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setUniformRowHeights(true);
    v->setSortingEnabled(true);
    v->sortByColumn(0, Qt::AscendingOrder);
    v->setDragEnabled(true);
    v->setDragDropMode(QAbstractItemView::DragOnly);
    QObject::connect(v, &QTreeView::doubleClicked, Widget(), [this](const QModelIndex &index) {
        if (OnOpenItem && m_impl->model && index.isValid())
            OnOpenItem(this, FromQ(m_impl->model->filePath(m_impl->filter->mapToSource(index))));
    });
    Widget()->setFocusProxy(v);
    SetBounds(0, 0, 300, 200);
}

TShellFileList::~TShellFileList()
{
    m_impl->view->setModel(nullptr);
    delete m_impl->filter;
    delete m_impl->model;
}

void TShellFileList::Show()
{
    QTreeView *v = m_impl->view;
    const QString folder = GetActive() && !GetPath().IsEmpty() ? QDir::cleanPath(ToQ(GetPath())) : QString();
    if (m_impl->model && folder == m_impl->folder)
        return;
    // A model per folder: it reports when that folder has been read.
    v->setModel(nullptr);
    delete m_impl->filter;
    delete m_impl->model;
    m_impl->filter = nullptr;
    m_impl->model = nullptr;
    m_impl->folder = folder;
    m_impl->listed = false;
    if (!GetActive())
        return;
    auto *model = m_impl->model = new QFileSystemModel;
    model->setIconProvider(&m_impl->typeNames);
    model->setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    auto *filter = m_impl->filter = new ShellListFilter(this);
    filter->Folder = folder;
    filter->setSourceModel(model);
    filter->setDynamicSortFilter(true);
    filter->setSortCaseSensitivity(Qt::CaseInsensitive);
    v->setModel(filter);
    v->sortByColumn(0, Qt::AscendingOrder);
    v->header()->resizeSection(0, 200);
    QObject::connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, Widget(), [this] {
        if (OnSelectionChanged)
            OnSelectionChanged(this);
    });
    if (folder.isEmpty())
        return;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, Widget(), [this, model](const QString &path) {
        if (m_impl->model != model || QDir::cleanPath(path) != m_impl->folder || m_impl->listed)
            return;
        m_impl->listed = true;
        if (!m_impl->pendingLocate.IsEmpty()) {
            const WideString target = m_impl->pendingLocate;
            m_impl->pendingLocate = WideString();
            SelectPath(target);
        }
        if (OnListed)
            OnListed(this);
    });
    model->setRootPath(folder);
    v->setRootIndex(filter->mapFromSource(model->index(folder)));
}

int TShellFileList::GetItemCount() const
{
    if (!m_impl->model || m_impl->folder.isEmpty())
        return 0;
    const QModelIndex root = m_impl->filter->mapFromSource(m_impl->model->index(m_impl->folder));
    return root.isValid() ? m_impl->filter->rowCount(root) : 0;
}

bool TShellFileList::GetListed() const
{
    return m_impl->model && m_impl->listed;
}

void TShellFileList::Refilter()
{
    if (m_impl->filter)
        m_impl->filter->invalidate();
}

bool TShellFileList::SelectPath(const WideString &Path)
{
    if (!m_impl->model)
        return false;
    const QModelIndex index = m_impl->filter->mapFromSource(m_impl->model->index(ToQ(Path)));
    if (!index.isValid() || index.parent() != m_impl->view->rootIndex())
        return false;
    m_impl->view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_impl->view->setCurrentIndex(index);
    m_impl->view->scrollTo(index);
    return true;
}

void TShellFileList::LocatePath(const WideString &Path)
{
    m_impl->pendingLocate = WideString();
    if (!m_impl->model)
        return;
    m_impl->view->selectionModel()->clearSelection();
    if (m_impl->listed)
        SelectPath(Path);
    else
        m_impl->pendingLocate = Path;
}

void TShellFileList::Selected(std::vector<WideString> &Paths) const
{
    if (!m_impl->model)
        return;
    QModelIndexList rows = m_impl->view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &i : rows)
        Paths.push_back(FromQ(m_impl->model->filePath(m_impl->filter->mapToSource(i))));
}

void TShellFileList::Place()
{
    m_impl->view->setGeometry(0, 0, GetWidth(), GetHeight());
}
