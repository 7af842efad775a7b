#include "userinput.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

namespace userinput {

namespace {

// The middle of Index's line, scrolled into view; fails the test when the
// view is not on the screen (a user cannot click it).
bool LinePoint(QAbstractItemView *View, const QModelIndex &Index, QPoint &Point)
{
    if (!View || !Index.isValid() || !View->isVisible()) {
        ADD_FAILURE() << "the line to click is not on the screen";
        return false;
    }
    View->scrollTo(Index);
    const QRect r = View->visualRect(Index);
    if (r.isEmpty()) {
        ADD_FAILURE() << "the line to click has no place in its view";
        return false;
    }
    Point = r.center();
    return true;
}

} // namespace

void ClickIndex(QAbstractItemView *View, const QModelIndex &Index)
{
    QPoint p;
    if (LinePoint(View, Index, p))
        QTest::mouseClick(View->viewport(), Qt::LeftButton, Qt::NoModifier, p);
}

void ClickRow(QListWidget *List, int Row)
{
    ClickIndex(List, List ? List->model()->index(Row, 0) : QModelIndex());
}

void ClickRow(QTreeWidget *Tree, int Row, int Column)
{
    ClickIndex(Tree, Tree ? Tree->model()->index(Row, Column) : QModelIndex());
}

void ClickItem(QTreeWidget *Tree, QTreeWidgetItem *Item)
{
    if (!Tree || !Item) {
        ADD_FAILURE() << "no item to click";
        return;
    }
    if (!Tree->isVisible()) {
        ADD_FAILURE() << "the tree to click is not on the screen";
        return;
    }
    for (QTreeWidgetItem *up = Item->parent(); up; up = up->parent())
        if (!up->isExpanded()) {
            ADD_FAILURE() << "the item to click lies in a closed branch";
            return;
        }
    Tree->scrollToItem(Item);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Tree->visualItemRect(Item).center());
}

QTreeWidgetItem *FindItem(QTreeWidget *Tree, const QString &Text)
{
    const QList<QTreeWidgetItem *> found = Tree ? Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive)
                                                : QList<QTreeWidgetItem *>();
    return found.isEmpty() ? nullptr : found.front();
}

void DoubleClickRow(QTreeWidget *Tree, int Row, int Column)
{
    QPoint p;
    if (!LinePoint(Tree, Tree ? Tree->model()->index(Row, Column) : QModelIndex(), p))
        return;
    // As the window system delivers it: a click, then the second press as
    // a double click and its release.
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, p);
}

bool ChooseItem(QComboBox *Combo, int Row)
{
    if (!Combo || !Combo->isVisible() || Row < 0 || Row >= Combo->count()) {
        ADD_FAILURE() << "the combo box or its item " << Row << " is not on the screen";
        return false;
    }
    // On the arrow at the right end: an editable box opens its list there only.
    QTest::mouseClick(Combo, Qt::LeftButton, Qt::NoModifier, QPoint(Combo->width() - 6, Combo->height() / 2));
    QAbstractItemView *view = Combo->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 10000)) {
        ADD_FAILURE() << "the combo box's list did not open";
        return false;
    }
    QPoint p;
    if (!LinePoint(view, Combo->model()->index(Row, Combo->modelColumn()), p))
        return false;
    // The pointer travels from the box to the item (the list takes a release
    // as a choice only once the pointer has moved off the opening click),
    // then clicks it.
    QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(view->viewport()->mapToGlobal(p)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    const bool closed = QTest::qWaitFor([view] { return !view->isVisible(); }, 10000);
    if (!closed)
        ADD_FAILURE() << "the combo box's list stayed open";
    return closed;
}

bool ChooseItem(QComboBox *Combo, const QString &Text)
{
    const int row = Combo ? Combo->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    if (row < 0) {
        ADD_FAILURE() << "no item " << Text.toStdString();
        return false;
    }
    return ChooseItem(Combo, row);
}

} // namespace userinput
