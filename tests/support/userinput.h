// The mouse as the user moves it over the program's list and combo boxes:
// presses and releases of the left button on the real Qt widgets inside a
// control, at the middle of the line or item chosen.
#pragma once

#include "platform/vcl/controls.h"

#include <QString>
#include <QWidget>

class QAbstractItemView;
class QComboBox;
class QModelIndex;
class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;

namespace userinput {

// The Qt widget of type W inside Control (the list of a list box, the
// combo of a combo box, the tree of a list or tree view); null when none.
template <typename W>
W *Inner(TWinControl *Control)
{
    return Control ? Control->Widget()->findChild<W *>() : nullptr;
}

// A left click (press and release) on the line of Index, in the view's
// viewport at the middle of the line's rectangle; the line is scrolled
// into view first, as the user would.
void ClickIndex(QAbstractItemView *View, const QModelIndex &Index);
// The same, on line Row (column Column) of a list or tree widget.
void ClickRow(QListWidget *List, int Row);
void ClickRow(QTreeWidget *Tree, int Row, int Column = 0);
// The same, on an item of a tree widget (its branch open, as the user
// opens it before).
void ClickItem(QTreeWidget *Tree, QTreeWidgetItem *Item);
// The item of a tree widget whose text in column 0 is Text; null when none.
QTreeWidgetItem *FindItem(QTreeWidget *Tree, const QString &Text);
// A double click on line Row of a tree widget.
void DoubleClickRow(QTreeWidget *Tree, int Row, int Column = 0);

// Opens Combo's list with a click on the box and clicks item Row of the
// list (after the time in which the box ignores a release of the opening
// click). False when the list did not open.
bool ChooseItem(QComboBox *Combo, int Row);
// The same, choosing the item whose text is Text.
bool ChooseItem(QComboBox *Combo, const QString &Text);

} // namespace userinput

