// The class library's menus: menu items in a tree, a popup menu that a
// control holds in its PopupMenu slot and pops up at a screen point, and a
// main menu that only holds items (the main window shows no menu bar).
//
// Captions are UTF-16; a caption of "-" is a separator, "&" marks the
// accelerator letter and "&&" stands for one ampersand. No hot key is added
// to a caption that has none. An item may carry a shortcut (shown after
// its caption), be the menu's default item (shown bold) and be a radio
// item: checking it unchecks the radio items beside it with the same
// GroupIndex. An item frees its
// sub-items when it goes and leaves its parent item; a menu frees its whole
// tree. Items also belong to their Owner like any component, so freeing the
// owner frees them, whichever goes first.
#pragma once

#include "classes.h"
#include "controls.h"

#include <functional>
#include <memory>
#include <vector>

// A key with its modifiers: the virtual key in the low byte, plus scShift,
// scCtrl and scAlt. 0 is none.
using TShortCut = uint16_t;
enum : TShortCut { scNone = 0, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000 };
// The shortcut of Key with Shift's shift, control and alt keys.
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
// The text the class library shows for a shortcut: "Ctrl+A", "Del",
// "Shift+Del", "Ins", "F2"...; "" for none or for a key without a name.
WideString ShortCutToText(TShortCut Value);
// The shortcut a text names (the inverse of ShortCutToText, ignoring case);
// scNone when the text names none.
TShortCut TextToShortCut(const WideString &Text);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent *Owner);
    ~TMenuItem() override;
    AnsiString ClassName() const override { return "TMenuItem"; }

    const WideString &GetCaption() const { return m_caption; }
    void SetCaption(const WideString &Caption) { m_caption = Caption; }
    const WideString &GetHint() const { return m_hint; }
    void SetHint(const WideString &Hint) { m_hint = Hint; }
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool Value) { m_enabled = Value; }
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool Value) { m_visible = Value; }
    bool GetChecked() const { return m_checked; }
    // Checking a radio item unchecks its radio siblings of the same group.
    void SetChecked(bool Value);
    bool GetRadioItem() const { return m_radioItem; }
    void SetRadioItem(bool Value);
    int GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int Value);
    // The menu's default item, drawn bold.
    bool GetDefault() const { return m_default; }
    void SetDefault(bool Value) { m_default = Value; }
    TShortCut GetShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut Value) { m_shortCut = Value; }
    // The enabled visible item of this item's tree (itself included) with
    // shortcut Value whose parents are enabled and visible too; null when none.
    TMenuItem *FindShortCut(TShortCut Value);
    // A separator: the caption is "-".
    bool IsLine() const;

    // The sub-items, in menu order.
    int Count() const { return int(m_items.size()); }
    // The sub-item at Index; null outside 0 to Count - 1.
    TMenuItem *GetItem(int Index) const;
    // The index of Item among the sub-items, -1 when it is not one of them.
    int IndexOf(const TMenuItem *Item) const;
    // The item this one is a sub-item of; null for a menu's root item and
    // for an item in no menu.
    TMenuItem *GetParent() const { return m_parent; }
    // Appends Item as the last sub-item. Raises Exception("Menu inserted
    // twice") for an item that already has a parent, for this item itself,
    // for an item above this one and for a menu's root item; null does
    // nothing.
    void Add(TMenuItem *Item);
    // Takes Item out of the sub-items without freeing it; nothing when it is
    // not one of them.
    void Remove(TMenuItem *Item);
    // Frees every sub-item.
    void Clear();

    // Runs OnClick with this item as Sender, when the item is enabled.
    virtual void Click();
    TNotifyEvent OnClick;

private:
    friend class TMenu;
    WideString m_caption;
    WideString m_hint;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_checked = false;
    bool m_radioItem = false;
    bool m_default = false;
    int m_groupIndex = 0;
    TShortCut m_shortCut = scNone;
    void TurnSiblingsOff();
    bool m_root = false;  // a menu's root item: freed by its menu only
    TMenuItem *m_parent = nullptr;
    std::vector<TMenuItem *> m_items;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent *Owner);
    // Frees the root item and with it every item in the menu.
    ~TMenu() override;
    AnsiString ClassName() const override { return "TMenu"; }

    // The root item, owned by the menu: its sub-items are the menu's
    // top-level items. Never null.
    TMenuItem *GetItems() const { return m_items; }
    // Whether Item is in this menu's tree (the root item included).
    bool Holds(const TMenuItem *Item) const;
    // Clicks the enabled visible item with shortcut Value (its parents
    // enabled and visible); false when there is none. Controls offer their
    // key presses to the popup menus of their parent chain this way before
    // anything else. When an item carries the shortcut, OnBeforeShortCut
    // runs first, with the menu as Sender, so that the menu's owner can set
    // the items' states for the moment of the key.
    bool IsShortCut(TShortCut Value);
    TNotifyEvent OnBeforeShortCut;

private:
    TMenuItem *m_items;
};

// The main window's menu: a holder of items that no menu bar shows.
class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent *Owner) : TMenu(Owner) {}
    AnsiString ClassName() const override { return "TMainMenu"; }
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent *Owner);
    ~TPopupMenu() override;
    AnsiString ClassName() const override { return "TPopupMenu"; }

    // Shows the menu at screen point (X, Y) and waits for the choice: keeps
    // the point, fires OnPopup with the menu as Sender (handlers set
    // captions and enabled states there), lets the popup backend show the
    // visible items, then clicks the chosen item when it is still in the
    // menu and enabled. The click comes last: its handler may free the menu.
    virtual void Popup(int X, int Y);

    TNotifyEvent OnPopup;
    // The control that popped the menu up last.
    TComponent *PopupComponent = nullptr;
    int PopupX = 0;
    int PopupY = 0;
    int PopupCount = 0;

private:
    std::shared_ptr<bool> m_alive;
};

// Shows Menu's visible items at screen point (X, Y) and returns the item
// the person chose, null when none. The default backend shows a Qt menu and
// waits for it; on a platform without a display ("offscreen", "minimal"),
// or for a menu without a visible item, it shows nothing and returns null.
// An empty function puts the default backend back.
using TPopupMenuBackend = std::function<TMenuItem *(TPopupMenu *Menu, int X, int Y)>;
void SetPopupMenuBackend(TPopupMenuBackend Backend);
