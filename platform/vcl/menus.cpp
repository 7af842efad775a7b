#include "menus.h"

#include "menus_qt.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <algorithm>

namespace {

TPopupMenuBackend s_backend;

const char *const kItemProperty = "calyraMenuItem";

bool treeHolds(const TMenuItem *root, const TMenuItem *item)
{
    // Compares pointers only: item may be gone already.
    if (root == item)
        return true;
    for (int i = 0; i < root->Count(); ++i)
        if (treeHolds(root->GetItem(i), item))
            return true;
    return false;
}

void fill(QMenu *menu, const TMenuItem *parent)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem *item = parent->GetItem(i);
        if (!item->GetVisible())
            continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        const QString text = QString::fromStdU16String(item->GetCaption().str());
        QAction *action;
        if (item->Count() > 0) {
            QMenu *sub = menu->addMenu(text);
            fill(sub, item);
            action = sub->menuAction();
        } else {
            action = menu->addAction(text);
        }
        action->setEnabled(item->GetEnabled());
        if (item->GetChecked()) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        action->setProperty(kItemProperty, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    }
}

// The Qt backend: a context menu at the point, waited for.
TMenuItem *qtPopup(TPopupMenu *Menu, int X, int Y)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    // Nobody can choose without a display, and a menu there would wait
    // for ever.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return nullptr;
    std::unique_ptr<QMenu> menu(BuildQMenu(Menu->GetItems()));
    if (menu->isEmpty())
        return nullptr;
    return MenuItemOfAction(menu->exec(QPoint(X, Y)));
}

} // namespace

// --- items -------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent *Owner) : TComponent(Owner) {}

TMenuItem::~TMenuItem()
{
    Clear();
    if (m_parent)
        m_parent->Remove(this);
}

bool TMenuItem::IsLine() const { return m_caption == WideString(u"-"); }

TMenuItem *TMenuItem::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return m_items[size_t(Index)];
}

int TMenuItem::IndexOf(const TMenuItem *Item) const
{
    auto it = std::find(m_items.begin(), m_items.end(), Item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void TMenuItem::Add(TMenuItem *Item)
{
    if (!Item)
        return;
    bool cycle = false;
    for (const TMenuItem *p = this; p; p = p->m_parent)
        cycle = cycle || p == Item;
    if (Item->m_parent || Item->m_root || cycle)
        throw Exception("Menu inserted twice");
    Item->m_parent = this;
    m_items.push_back(Item);
}

void TMenuItem::Remove(TMenuItem *Item)
{
    auto it = std::find(m_items.begin(), m_items.end(), Item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    Item->m_parent = nullptr;
}

void TMenuItem::Clear()
{
    // Last first; each leaves its owner as it goes.
    while (!m_items.empty()) {
        TMenuItem *item = m_items.back();
        m_items.pop_back();
        item->m_parent = nullptr;
        delete item;
    }
}

void TMenuItem::Click()
{
    if (m_enabled && OnClick)
        OnClick(this);
}

// --- menus -------------------------------------------------------------------

TMenu::TMenu(TComponent *Owner) : TComponent(Owner), m_items(new TMenuItem(nullptr))
{
    m_items->m_root = true;
}

TMenu::~TMenu() { delete m_items; }

bool TMenu::Holds(const TMenuItem *Item) const { return Item && treeHolds(m_items, Item); }

TPopupMenu::TPopupMenu(TComponent *Owner) : TMenu(Owner), m_alive(std::make_shared<bool>(true)) {}

TPopupMenu::~TPopupMenu() { *m_alive = false; }

void TPopupMenu::Popup(int X, int Y)
{
    PopupX = X;
    PopupY = Y;
    ++PopupCount;
    // Handlers may free the menu; the token outlives it.
    const std::shared_ptr<bool> alive = m_alive;
    if (OnPopup)
        OnPopup(this);
    if (!*alive)
        return;
    const TPopupMenuBackend backend = s_backend ? s_backend : TPopupMenuBackend(qtPopup);
    TMenuItem *chosen = backend(this, X, Y);
    if (!*alive || !chosen || chosen == GetItems() || !Holds(chosen))
        return;
    chosen->Click();
}

void SetPopupMenuBackend(TPopupMenuBackend Backend) { s_backend = std::move(Backend); }

// --- the Qt menu -------------------------------------------------------------

QMenu *BuildQMenu(const TMenuItem *Root, QWidget *Parent)
{
    auto *menu = new QMenu(Parent);
    if (Root)
        fill(menu, Root);
    return menu;
}

TMenuItem *MenuItemOfAction(const QAction *Action)
{
    if (!Action)
        return nullptr;
    const QVariant v = Action->property(kItemProperty);
    return v.isValid() ? reinterpret_cast<TMenuItem *>(v.value<quintptr>()) : nullptr;
}
