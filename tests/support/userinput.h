// The mouse and the keyboard as the user uses them: presses and releases
// of the left button on the real Qt widgets inside a control, at the middle
// of the line or item chosen, or on the innermost widget under a point; keys
// sent to the widget that takes a control's focus. So a handler bound to the
// wrong event, or a control that is disabled, fails the test as it would
// fail the person.
#pragma once

#include "platform/vcl/controls.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>

#include <utility>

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

// Opens Combo's list with a click on the box's arrow, moves the pointer to
// item Row and clicks it. False when the list did not open or close.
bool ChooseItem(QComboBox *Combo, int Row);
// The same, choosing the item whose text is Text.
bool ChooseItem(QComboBox *Combo, const QString &Text);

// The innermost visible widget at Pos of Outer, and Pos in its coordinates.
inline QWidget *WidgetAt(QWidget *Outer, QPoint &Pos)
{
    QWidget *target = Outer;
    while (QWidget *child = target->childAt(Pos)) {
        Pos = child->mapFrom(target, Pos);
        target = child;
    }
    return target;
}

// A left click at Pos of Control's client area (its centre by default). A
// control without a window of its own is clicked on its parent's.
inline void Click(TControl *Control, QPoint Pos = QPoint(-1, -1))
{
    if (Pos == QPoint(-1, -1))
        Pos = QPoint(Control->GetWidth() / 2, Control->GetHeight() / 2);
    auto *host = dynamic_cast<TWinControl *>(Control);
    if (!host) {
        host = Control->GetParent();
        Pos += QPoint(Control->GetLeft(), Control->GetTop());
    }
    QWidget *target = WidgetAt(host->Widget(), Pos);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, Pos);
}

// The widget that receives the keys of Widget: the end of its focus
// proxies.
inline QWidget *KeyTarget(QWidget *Widget)
{
    while (Widget->focusProxy())
        Widget = Widget->focusProxy();
    return Widget;
}

// Types Text, key by key, into Control (or into a widget of its own, such
// as an in-place editor). A character beyond Latin-1 comes as an input
// method gives it: a key press with no key of its own that carries the
// character (both halves of a pair of surrogates in one press).
inline void Type(QWidget *Widget, const QString &Text)
{
    QWidget *target = KeyTarget(Widget);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c.unicode() < 0x100) {
            QTest::keyClicks(target, QString(c));
            continue;
        }
        const qsizetype n = c.isHighSurrogate() && i + 1 < Text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, Text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}
inline void Type(TWinControl *Control, const QString &Text) { Type(Control->Widget(), Text); }

// Presses and releases Key on Control, the modifier keys pressed before it
// and released after it. Each modifier's release carries the modifiers
// still held once it is up: Qt takes that as the application's keyboard
// state (QGuiApplication::keyboardModifiers), and QTest's own release, which
// still carries the modifier, would leave it "held" for the rest of the
// process, turning later clicks and selections into Ctrl- or Shift-clicks.
inline void Key(QWidget *Widget, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QPointer<QWidget> target = KeyTarget(Widget);
    QTest::keyPress(target, Key, Modifiers);
    QString text;
    if (const char c = QTest::keyToAscii(Key))
        text = QChar::fromLatin1(c);
    if (target)
        QTest::simulateEvent(target, false, Key, Modifiers, text, false);
    const std::pair<Qt::KeyboardModifier, Qt::Key> modifiers[] = {{Qt::MetaModifier, Qt::Key_Meta},
                                                                   {Qt::AltModifier, Qt::Key_Alt},
                                                                   {Qt::ControlModifier, Qt::Key_Control},
                                                                   {Qt::ShiftModifier, Qt::Key_Shift}};
    Qt::KeyboardModifiers held = Modifiers;
    for (const auto &[flag, key] : modifiers)
        if ((held & flag) && target) {
            held &= ~flag;
            QTest::simulateEvent(target, false, key, held, QString(), false);
        }
}
inline void Key(TWinControl *Control, Qt::Key K, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    Key(Control->Widget(), K, Modifiers);
}

} // namespace userinput

