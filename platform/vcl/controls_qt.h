// Platform-internal: the widget behind every windowed control. It turns
// Qt's events into window messages sent to the control's handle, so that a
// replaced window procedure sees them first.
#pragma once

#include "controls.h"

#include <QWidget>

#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDragLeaveEvent;
class QDropEvent;
class QKeyEvent;

// What a drop target registered for a window does with Qt's drag events.
struct WidgetDropHooks {
    std::function<void(QDragEnterEvent *)> enter;
    std::function<void(QDragMoveEvent *)> move;
    std::function<void(QDragLeaveEvent *)> leave;
    std::function<void(QDropEvent *)> drop;
};

class CalyraWidget : public QWidget {
public:
    explicit CalyraWidget(TWinControl *control);
    ~CalyraWidget() override;

    TWinControl *control() const { return m_control; }
    void detach() { m_control = nullptr; }
    bool trackLeave = false;
    HDC paintDC = nullptr;
    // Set while the window is registered as a drop target.
    WidgetDropHooks *dropHooks = nullptr;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    LRESULT send(UINT msg, WPARAM w, LPARAM l);
    // A mouse message with the event's buttons, modifiers and position.
    void sendMouse(UINT msg, QMouseEvent *e);
    TWinControl *m_control;
};

// Platform-internal: Box, the Qt widget of a box whose value the wheel
// steps through (a combo box, a track bar, a number box), takes the wheel
// only while it holds the keyboard. Else the wheel leaves its value alone
// and goes on to the windows that hold it, so that a list or a scroll box
// under the pointer scrolls; and the wheel never gives Box the keyboard.
// One rule for every such box, made where the box is made.
void TakeWheelOnlyWithKeyboard(QWidget *Box);

// Platform-internal: the modifier keys of the input message about to be
// sent, for widgets inside a control that forward their own key events.
void SetMessageModifiers(Qt::KeyboardModifiers Modifiers);
// Platform-internal: a key pressed in a widget inside Control, offered to
// the class library first as the control's own key-down message: the popup
// menus' shortcuts, the form's key preview and its actions' shortcuts, then
// the control's KeyDown. True when one of them took it.
bool OfferKeyDown(TWinControl *Control, QKeyEvent *e);
// Platform-internal: a key press that the control was offered already and
// left goes to the widget inside it alone, and ends there: passed on to the
// parent windows, it would reach the control's and the form's key handling
// a second time. Returns true, for the event filter that calls it.
bool KeepKeyIn(QObject *Widget, QKeyEvent *e);
// The virtual key code of a Qt key pressed with Modifiers (the keypad's
// keys have codes of their own): letters 'A'..'Z', digits '0'..'9', the
// named keys, and the punctuation keys' VK_OEM_ codes; 0 when it has none,
// such as a character typed with Shift on a digit key or a letter of
// another script. Never a typed character's own code.
uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
// The mouse-message key flags (MK_*) of Qt's buttons and modifiers.
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);

// Platform-internal: the window of the program that a window about to be
// shown (Shown; null for a dialog not yet made) belongs to: the modal window
// in front, else the window of Hint (an owner), else the active window.
// A modal window (Shown modal, or a dialog not yet made) that would so
// belong to a window below one that stays on top (a progress box) belongs
// to that one instead, so that it opens in front of it. Never Shown itself
// nor a window that already belongs to it; only shown windows count. Null
// when there is none.
QWidget *OwnerWindowFor(const QWidget *Shown, QWidget *Hint);
// Platform-internal: makes Parent the transient parent of the top-level
// Window (so the window system keeps Window above it); when Parent stays on
// top, Window does too. Returns true when it added the stay-on-top flag.
bool PlaceAboveOwner(QWidget *Window, QWidget *Parent);
