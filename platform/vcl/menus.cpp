/*
 * Implements the menu item tree, the menus that own it, the conversion between shortcuts and their
 * texts, and the popup path. Items keep raw pointers to their sub-items and to their parent, and
 * Add, Remove, Clear and the destructor keep both sides in step. Popup fires OnPopup, asks a
 * backend (one set with SetPopupMenuBackend, or the Qt menu that fill builds) for the chosen item,
 * and clicks it only if the menu still exists and still holds that item. The Qt path finds the
 * item again through an action property holding its address.
 */
#include "menus.h"

#include "menus_qt.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>

#include <cstdio>
#include <map>

#include <algorithm>

namespace {

// Empty until SetPopupMenuBackend sets it; while empty, Popup uses qtPopup.
TPopupMenuBackend s_backend;

const char *const kItemProperty = "calyraMenuItem";

// Holds uses this to confirm that a chosen item is still somewhere under the root; item is only
// compared as an address, never read.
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

// Adds one action per visible sub-item, in order: a separator for "-" and a recursive submenu for
// an item with sub-items. The caption gets a tab and the shortcut text, for example
// "Copy\tCtrl+C".
void fill(QMenu *menu, const TMenuItem *parent)
{
    // Radio items of one group are exclusive choices.
    std::map<int, QActionGroup *> groups;
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem *item = parent->GetItem(i);
        if (!item->GetVisible())
            continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        QString text = QString::fromStdU16String(item->GetCaption().str());
        const WideString shortcut = ShortCutToText(item->GetShortCut());
        if (!shortcut.IsEmpty())
            text += QLatin1Char('\t') + QString::fromStdU16String(shortcut.str());
        QAction *action;
        if (item->Count() > 0) {
            QMenu *sub = menu->addMenu(text);
            fill(sub, item);
            action = sub->menuAction();
        } else {
            action = menu->addAction(text);
        }
        action->setEnabled(item->GetEnabled());
        if (item->GetRadioItem()) {
            // The map is local to one level, so equal GroupIndex values in different submenus get
            // separate action groups. ExclusiveOptional also allows every item of a group to be
            // unchecked.
            QActionGroup *&group = groups[item->GetGroupIndex()];
            if (!group) {
                group = new QActionGroup(menu);
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            action->setCheckable(true);
            action->setActionGroup(group);
            action->setChecked(item->GetChecked());
        } else if (item->GetChecked()) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (item->GetDefault()) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        // MenuItemOfAction reads this address back to map the action that exec returns to its
        // item.
        action->setProperty(kItemProperty, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    }
}

// The Qt backend: a context menu at the point, waited for.
TMenuItem *qtPopup(TPopupMenu *Menu, int X, int Y)
{
    // Without a QApplication no widget can be shown, so nothing is chosen.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    // Nobody can choose without a display, and a menu there would wait
    // for ever.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return nullptr;
    // The unique_ptr frees the QMenu once exec has returned.
    std::unique_ptr<QMenu> menu(BuildQMenu(Menu->GetItems()));
    // The menu is empty when the root has no visible sub-item.
    if (menu->isEmpty())
        return nullptr;
    return MenuItemOfAction(menu->exec(QPoint(X, Y)));
}

} // namespace

// --- items -------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent *Owner) : TComponent(Owner) {}

// Sub-items go first while this item is still whole; leaving the parent then keeps the parent's
// vector free of a pointer to freed memory.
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
    // Walks up from this item, so Item being this item or any item above it sets cycle; adding it
    // would make a loop.
    for (const TMenuItem *p = this; p; p = p->m_parent)
        cycle = cycle || p == Item;
    // m_root refuses a menu's root item, which only its menu may free.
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

// Clearing m_parent before delete makes the child's destructor skip Remove on a vector that is
// being emptied.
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

void TMenuItem::SetChecked(bool Value)
{
    m_checked = Value;
    if (Value && m_radioItem)
        TurnSiblingsOff();
}

void TMenuItem::SetRadioItem(bool Value)
{
    m_radioItem = Value;
    if (Value && m_checked)
        TurnSiblingsOff();
}

void TMenuItem::SetGroupIndex(int Value)
{
    m_groupIndex = Value;
    if (m_radioItem && m_checked)
        TurnSiblingsOff();
}

// Only direct siblings under the same parent are affected, and an item without a parent affects
// nothing. It writes m_checked directly rather than calling SetChecked, so the change does not
// cascade.
void TMenuItem::TurnSiblingsOff()
{
    if (!m_parent)
        return;
    for (TMenuItem *sibling : m_parent->m_items)
        if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
            sibling->m_checked = false;
}

// A disabled or hidden item cuts off its whole subtree. A root item is never itself returned, but
// its sub-items are searched depth-first, and the first match in menu order wins.
TMenuItem *TMenuItem::FindShortCut(TShortCut Value)
{
    if (Value == scNone || !m_enabled || !m_visible)
        return nullptr;
    if (m_shortCut == Value && !m_root)
        return this;
    for (TMenuItem *item : m_items)
        if (TMenuItem *found = item->FindShortCut(Value))
            return found;
    return nullptr;
}

void TMenuItem::Click()
{
    if (m_enabled && OnClick)
        OnClick(this);
}

// --- menus -------------------------------------------------------------------

TMenu::TMenu(TComponent *Owner) : TComponent(Owner), m_items(new TMenuItem(nullptr))
{
    // Lets Add refuse this item and keeps FindShortCut from returning it.
    m_items->m_root = true;
}

TMenu::~TMenu() { delete m_items; }

bool TMenu::Holds(const TMenuItem *Item) const { return Item && treeHolds(m_items, Item); }

namespace {

// Whether some item below Item carries shortcut Value, whatever its state.
bool CarriesShortCut(const TMenuItem *Item, TShortCut Value)
{
    for (int i = 0; i < Item->Count(); ++i)
        if (Item->GetItem(i)->GetShortCut() == Value || CarriesShortCut(Item->GetItem(i), Value))
            return true;
    return false;
}

} // namespace

bool TMenu::IsShortCut(TShortCut Value)
{
    // The handler runs before the search, so it can enable an item just in time; CarriesShortCut
    // ignores states, so a disabled carrier still triggers it.
    if (Value != scNone && OnBeforeShortCut && CarriesShortCut(m_items, Value))
        OnBeforeShortCut(this);
    TMenuItem *item = m_items->FindShortCut(Value);
    if (!item)
        return false;
    item->Click();
    return true;
}

// --- shortcuts ---------------------------------------------------------------

namespace {

// The names the class library gives keys in shortcut texts.
const std::pair<uint16_t, const char *> kKeyNames[] = {
    {0x08, "BkSp"}, {0x09, "Tab"},   {0x0D, "Enter"}, {0x1B, "Esc"},  {0x20, "Space"}, {0x21, "PgUp"},
    {0x22, "PgDn"}, {0x23, "End"},   {0x24, "Home"},  {0x25, "Left"}, {0x26, "Up"},    {0x27, "Right"},
    {0x28, "Down"}, {0x2D, "Ins"},   {0x2E, "Del"},
};

// For example, 'A' gives "A" and 0x71 gives "F2" (0x71 - 0x70 + 1). A key without a name gives an
// empty string.
WideString keyName(uint16_t key)
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return WideString(std::u16string(1, char16_t(key)));
    if (key >= 0x70 && key <= 0x87)  // F1 to F24
    {
        char name[8];
        std::snprintf(name, sizeof name, "F%d", key - 0x70 + 1);
        return WideString(name);
    }
    for (const auto &[code, name] : kKeyNames)
        if (code == key)
            return WideString(name);
    return WideString();
}

} // namespace

TShortCut ShortCut(uint16_t Key, TShiftState Shift)
{
    // A key above one byte cannot fit in the low byte, which the modifier bits share.
    if (Key & 0xFF00)
        return scNone;
    TShortCut s = Key;
    if (Shift.Contains(ssShift))
        s |= scShift;
    if (Shift.Contains(ssCtrl))
        s |= scCtrl;
    if (Shift.Contains(ssAlt))
        s |= scAlt;
    return s;
}

WideString ShortCutToText(TShortCut Value)
{
    // For example, scCtrl | 'A' keeps 'A' in the low byte and adds the Ctrl bit, giving "Ctrl+A".
    // Modifiers always appear in the order Shift, Ctrl, Alt.
    const WideString name = keyName(uint16_t(Value & 0xFF));
    if (name.IsEmpty())
        return WideString();
    WideString text;
    if (Value & scShift)
        text += u"Shift+";
    if (Value & scCtrl)
        text += u"Ctrl+";
    if (Value & scAlt)
        text += u"Alt+";
    return text + name;
}

TShortCut TextToShortCut(const WideString &Text)
{
    WideString rest = Text.UpperCase();
    TShortCut modifiers = 0;
    // Passes repeat until no prefix matches, so any order works: "ctrl+shift+del" leaves "DEL"
    // with scCtrl | scShift. The strict length test keeps a lone "CTRL+" whole, and that then
    // matches no key.
    for (bool found = true; found;) {
        found = false;
        for (const auto &[prefix, flag] : {std::pair<const char *, TShortCut>{"SHIFT+", scShift},
                                           std::pair<const char *, TShortCut>{"CTRL+", scCtrl},
                                           std::pair<const char *, TShortCut>{"ALT+", scAlt}}) {
            const WideString p(prefix);
            if (rest.Length() > p.Length() && rest.str().compare(0, size_t(p.Length()), p.str()) == 0) {
                rest = WideString(rest.str().substr(size_t(p.Length())));
                modifiers |= flag;
                found = true;
            }
        }
    }
    // Reverse lookup: tries every one-byte key and compares upper-cased names; text left with no
    // matching name gives scNone.
    for (unsigned key = 1; key < 0x100; ++key) {
        const WideString name = keyName(uint16_t(key));
        if (!name.IsEmpty() && name.UpperCase() == rest)
            return TShortCut(key | modifiers);
    }
    return scNone;
}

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
    // A copy of the backend, so a handler that replaces it does not change this call.
    const TPopupMenuBackend backend = s_backend ? s_backend : TPopupMenuBackend(qtPopup);
    TMenuItem *chosen = backend(this, X, Y);
    // Excludes the root item and any item taken out of the tree while the menu was up; Click still
    // checks that the item is enabled.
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

// Null for a null action and for any action fill did not tag, such as separators.
TMenuItem *MenuItemOfAction(const QAction *Action)
{
    if (!Action)
        return nullptr;
    const QVariant v = Action->property(kItemProperty);
    return v.isValid() ? reinterpret_cast<TMenuItem *>(v.value<quintptr>()) : nullptr;
}
