// Platform-internal: the Qt menu that shows a menu item's sub-items.
#pragma once

#include "menus.h"

class QAction;
class QMenu;
class QWidget;

// A new Qt menu with the visible sub-items of Root: separators for "-",
// a submenu for an item with sub-items, disabled and checked as the items
// are. The caller frees it.
QMenu *BuildQMenu(const TMenuItem *Root, QWidget *Parent = nullptr);
// The item that Action of a menu from BuildQMenu shows; null for any other
// action.
TMenuItem *MenuItemOfAction(const QAction *Action);
