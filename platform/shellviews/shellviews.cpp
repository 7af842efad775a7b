// The explorer views over Qt's file-system model: a combo box of the folder
// chain, a folder tree and a report list of files. Each active view owns a
// model of its own that reads folders on Qt's worker thread; an inactive
// view has no model at all.
#include "shellviews.h"

#include "platform/files/hostpath.h"
#include "platform/vcl/controls_qt.h"

#include <QComboBox>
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
    Widget()->setFocusProxy(m_impl->box);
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
};

TShellFolderTree::TShellFolderTree(TComponent *Owner) : TShellView(Owner), m_impl(std::make_unique<Impl>())
{
    QTreeView *v = m_impl->view = new QTreeView(Widget());
    v->setHeaderHidden(true);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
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
        QObject::connect(v->selectionModel(), &QItemSelectionModel::currentChanged, Widget(),
                         [this](const QModelIndex &current) {
                             if (current.isValid() && m_impl->model)
                                 UserChose(FromQ(m_impl->model->filePath(current)));
                         });
    }
    if (!GetPath().IsEmpty()) {
        const QModelIndex index = m_impl->model->index(ToQ(GetPath()));
        if (index.isValid()) {
            const QSignalBlocker block(v->selectionModel());
            v->setCurrentIndex(index);
            v->scrollTo(index);
            v->expand(index);
        }
    }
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
}

// ---- the file list ----

struct TShellFileList::Impl {
    QTreeView *view = nullptr;
    QFileSystemModel *model = nullptr;
};

TShellFileList::TShellFileList(TComponent *Owner) : TShellView(Owner), m_impl(std::make_unique<Impl>())
{
    QTreeView *v = m_impl->view = new QTreeView(Widget());
    v->setRootIsDecorated(false);
    v->setItemsExpandable(false);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setUniformRowHeights(true);
    v->setSortingEnabled(true);
    v->sortByColumn(0, Qt::AscendingOrder);
    Widget()->setFocusProxy(v);
    SetBounds(0, 0, 300, 200);
}

TShellFileList::~TShellFileList()
{
    m_impl->view->setModel(nullptr);
    delete m_impl->model;
}

void TShellFileList::Show()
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
        model->setFilter(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
        model->setNameFilterDisables(false);
        v->setModel(model);
        v->sortByColumn(0, Qt::AscendingOrder);
        v->header()->resizeSection(0, 200);
    }
    if (GetPath().IsEmpty()) {
        v->setRootIndex(QModelIndex());
        v->setModel(nullptr);
        v->setModel(m_impl->model);
        return;
    }
    const QString folder = ToQ(GetPath());
    m_impl->model->setRootPath(folder);
    v->setRootIndex(m_impl->model->index(folder));
}

int TShellFileList::GetItemCount() const
{
    if (!m_impl->model || GetPath().IsEmpty())
        return 0;
    const QModelIndex root = m_impl->model->index(ToQ(GetPath()));
    return root.isValid() ? m_impl->model->rowCount(root) : 0;
}

bool TShellFileList::SelectPath(const WideString &Path)
{
    if (!m_impl->model)
        return false;
    const QModelIndex index = m_impl->model->index(ToQ(Path));
    if (!index.isValid() || index.parent() != m_impl->view->rootIndex())
        return false;
    m_impl->view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_impl->view->scrollTo(index);
    return true;
}

void TShellFileList::Selected(std::vector<WideString> &Paths) const
{
    if (!m_impl->model)
        return;
    QModelIndexList rows = m_impl->view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &i : rows)
        Paths.push_back(FromQ(m_impl->model->filePath(i)));
}

void TShellFileList::Place()
{
    m_impl->view->setGeometry(0, 0, GetWidth(), GetHeight());
}
