// Controls over Qt Widgets: each windowed control owns a CalyraWidget and a
// handle of the window-handle table; the widget turns Qt's events into
// messages for that handle.
#include "controls_qt.h"

#include "appexception.h"
#include "forms.h"
#include "menus.h"
#include "platform/win/gdi_qt.h"
#include "platform/win/windowwidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QWindowStateChangeEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <unordered_map>

namespace {

// Every windowed control's handle maps to its control here. The constructor adds the entry, the
// destructor erases it, and FindControl looks handles up, so the handle of a destroyed control
// finds nothing. As a function-local static, the table exists before the first control is built,
// whatever the order in which statics are constructed.
std::unordered_map<HWND, TWinControl *> &handleMap()
{
    static std::unordered_map<HWND, TWinControl *> map;
    return map;
}

// The modifier keys of the input message being handled, as the system keeps
// the keyboard state in step with the messages.
Qt::KeyboardModifiers s_messageModifiers;

// Falls back to the arrow for crDefault and for any cursor without a Qt shape; crNoDrop and crNo
// share the forbidden shape.
Qt::CursorShape cursorShape(TCursor c)
{
    switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

bool isMouseMessage(UINT m)
{
    // In the system's numbering the mouse messages run from WM_MOUSEMOVE through the button
    // messages. The bound one past WM_MBUTTONUP takes in the middle-button double click, and the
    // wheel message lies above the range.
    return m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP + 1;
}

} // namespace

TShiftState KeyDataToShiftState(LPARAM keyData)
{
    // Shift and Ctrl come from the modifiers recorded for the message being handled. Alt also
    // counts when bit 29 of the key data is on, which is the context bit that keyDownMessageOf
    // sets while Alt is held.
    TShiftState s;
    if (s_messageModifiers & Qt::ShiftModifier)
        s << ssShift;
    if (s_messageModifiers & Qt::ControlModifier)
        s << ssCtrl;
    if ((s_messageModifiers & Qt::AltModifier) || (keyData & (LPARAM(1) << 29)))
        s << ssAlt;
    return s;
}

TShiftState KeysToShiftState(WPARAM keys)
{
    // Buttons, Shift and Ctrl come from the MK_ flags of the mouse message. Those flags have no
    // Alt, so Alt is read from the recorded modifiers.
    TShiftState s;
    if (keys & MK_SHIFT)
        s << ssShift;
    if (keys & MK_CONTROL)
        s << ssCtrl;
    if (keys & MK_LBUTTON)
        s << ssLeft;
    if (keys & MK_RBUTTON)
        s << ssRight;
    if (keys & MK_MBUTTON)
        s << ssMiddle;
    if (s_messageModifiers & Qt::AltModifier)
        s << ssAlt;
    return s;
}

char16_t GetHotkey(const WideString &Caption)
{
    // Returns the character after the first single '&'; a doubled "&&" is a literal ampersand and
    // is stepped over. For "&&File &Open" the scan skips the pair at the start and returns 'O'. A
    // trailing lone '&' has no character after it, so the result is 0.
    const std::u16string &s = Caption.str();
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != u'&')
            continue;
        if (s[i + 1] == u'&') {
            ++i;
            continue;
        }
        return s[i + 1];
    }
    return 0;
}

bool IsAccel(uint16_t VK, const WideString &Caption)
{
    char16_t h = GetHotkey(Caption);
    // A caption without a hot key, or a message without a virtual key, matches nothing.
    if (!h || !VK)
        return false;
    // Case is folded on both sides, because letter virtual keys are upper case ('V') while the
    // caption may mark 'v'.
    auto upper = [](char16_t c) { return QChar(c).toUpper().unicode(); };
    return upper(h) == upper(char16_t(VK));
}

void SetMessageModifiers(Qt::KeyboardModifiers Modifiers)
{
    s_messageModifiers = Modifiers;
}

namespace {

// The punctuation key that carries a character on a US keyboard; 0 for a
// character that sits on a digit key (typed with Shift there, on another
// key elsewhere) or on no key of its own.
uint16_t punctuationKeyOf(char16_t c)
{
    switch (c) {
    case u';': case u':': return VK_OEM_1;
    case u'=': case u'+': return VK_OEM_PLUS;
    case u',': case u'<': return VK_OEM_COMMA;
    case u'-': case u'_': return VK_OEM_MINUS;
    case u'.': case u'>': return VK_OEM_PERIOD;
    case u'/': case u'?': return VK_OEM_2;
    case u'`': case u'~': return VK_OEM_3;
    case u'[': case u'{': return VK_OEM_4;
    case u'\\': case u'|': return VK_OEM_5;
    case u']': case u'}': return VK_OEM_6;
    case u'\'': case u'"': return VK_OEM_7;
    default: return 0;
    }
}

} // namespace

uint16_t VirtualKeyOf(int k, Qt::KeyboardModifiers Modifiers)
{
    // The numeric keypad's digits and operators are keys of their own: its
    // minus is no Insert, its decimal point no Delete.
    if (Modifiers & Qt::KeypadModifier) {
        // Keypad digits map onto consecutive numpad codes: Key_7 with the keypad modifier gives
        // VK_NUMPAD0 + 7. Other keypad keys not listed fall through to the general mapping below.
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return uint16_t(VK_NUMPAD0 + (k - Qt::Key_0));
        switch (k) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        default: break;
        }
    }
    // Letters and digits map straight to their ASCII virtual keys: Key_C gives 'C' and Key_5 gives
    // '5'.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return uint16_t('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return uint16_t('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return uint16_t(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
    }
    // Qt names a punctuation key by its character (Key_Period is '.').
    if (k > 0x20 && k < 0x7F)
        return punctuationKeyOf(char16_t(k));
    // Every other key has no virtual key here, and callers then send no key-down or key-up message
    // for it.
    return 0;
}

WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    // Alt has no MK_ flag; KeysToShiftState reads it from the recorded modifiers instead.
    WPARAM w = 0;
    if (buttons & Qt::LeftButton)
        w |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        w |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        w |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        w |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        w |= MK_CONTROL;
    return w;
}

// ---- CalyraWidget ----

CalyraWidget::CalyraWidget(TWinControl *control) : m_control(control)
{
    // With tracking on, moves arrive with no button held, so WM_MOUSEMOVE reaches the control for
    // hovering as well as for drags. NoFocus is only the start: SetTabStop later decides whether
    // the control takes the keyboard.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // With input methods off, typed text arrives only through key events, which keyPressEvent
    // turns into WM_CHAR.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

CalyraWidget::~CalyraWidget() = default;

LRESULT CalyraWidget::send(UINT msg, WPARAM w, LPARAM l)
{
    // Every message the widget produces goes through here. With no control attached, the message
    // is dropped and 0 is returned.
    if (!m_control)
        return 0;
    // An exception of an event handler ends in the application's handler,
    // never in Qt's event loop.
    try {
        return m_control->Perform(msg, w, l);
    } catch (...) {
        HandleApplicationException(m_control);
        return 0;
    }
}

void CalyraWidget::paintEvent(QPaintEvent *)
{
    if (!m_control)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The device context lives on the stack for this paint only and wraps the painter. paintDC
    // points at it so that BeginPaint, called by a WM_PAINT handler that got no DC, finds it. The
    // previous value is put back afterwards, so a paint nested inside another leaves the outer
    // one's context in place. Erasing comes before painting, in the order the system uses.
    HDC__ dc;
    dc.painter = &p;
    HDC previous = paintDC;
    paintDC = &dc;
    send(WM_ERASEBKGND, WPARAM(&dc), 0);
    send(WM_PAINT, 0, 0);
    paintDC = previous;
}

void CalyraWidget::sendMouse(UINT msg, QMouseEvent *e)
{
    // The modifiers are recorded before the message goes out, so that KeysToShiftState can add
    // Alt, which the MK_ flags do not carry. Positions are in the widget's own coordinates, that
    // is, the control's client area.
    s_messageModifiers = e->modifiers();
    QPoint pos = e->position().toPoint();
    send(msg, MouseKeyFlags(e->buttons(), e->modifiers()), MakeMouseLParam(pos.x(), pos.y()));
    e->accept();
}

void CalyraWidget::mousePressEvent(QMouseEvent *e)
{
    // Any button other than right and middle, side buttons included, is reported as the left one.
    sendMouse(e->button() == Qt::RightButton    ? UINT(WM_RBUTTONDOWN)
              : e->button() == Qt::MiddleButton ? UINT(WM_MBUTTONDOWN)
                                                : UINT(WM_LBUTTONDOWN),
              e);
}

void CalyraWidget::mouseReleaseEvent(QMouseEvent *e)
{
    sendMouse(e->button() == Qt::RightButton    ? UINT(WM_RBUTTONUP)
              : e->button() == Qt::MiddleButton ? UINT(WM_MBUTTONUP)
                                                : UINT(WM_LBUTTONUP),
              e);
}

void CalyraWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A middle double click is sent as a second middle press, so the control sees down, up, down,
    // up for it.
    sendMouse(e->button() == Qt::RightButton    ? UINT(WM_RBUTTONDBLCLK)
              : e->button() == Qt::MiddleButton ? UINT(WM_MBUTTONDOWN)
                                                : UINT(WM_LBUTTONDBLCLK),
              e);
}

void CalyraWidget::mouseMoveEvent(QMouseEvent *e)
{
    sendMouse(WM_MOUSEMOVE, e);
}

void CalyraWidget::wheelEvent(QWheelEvent *e)
{
    s_messageModifiers = e->modifiers();
    QPoint g = e->globalPosition().toPoint();
    // The high word carries the wheel delta as a signed 16-bit value and the low word the button
    // and key flags. A turn of -120 is stored as 65416 and reads back as -120 through a signed
    // cast. The position in lParam is in screen coordinates, not the widget's.
    WPARAM w = (WPARAM(uint16_t(int16_t(e->angleDelta().y()))) << 16) | MouseKeyFlags(e->buttons(), e->modifiers());
    send(WM_MOUSEWHEEL, w, MakeMouseLParam(g.x(), g.y()));
    e->accept();
}

namespace {

// Holds back the wheel from a box that does not hold the keyboard. The
// event is left unaccepted, so Qt hands it on to the box's parents.
class WheelGate : public QObject {
public:
    explicit WheelGate(QWidget *Box) : QObject(Box), m_box(Box) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The event is swallowed only when it is the wheel, only for the box itself and only while
        // the box lacks the keyboard. A wheel turned over a focused box changes its value as
        // usual.
        if (o == m_box && e->type() == QEvent::Wheel && !m_box->hasFocus()) {
            e->ignore();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget *m_box;
};

} // namespace

// A policy that holds every part of WheelFocus is lowered to StrongFocus, which keeps click and
// Tab. A narrower policy is left as it is.
void TakeWheelOnlyWithKeyboard(QWidget *Box)
{
    // Qt's combo and number boxes take the keyboard from the wheel; these
    // take it from a click and the Tab key only.
    if ((Box->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        Box->setFocusPolicy(Qt::StrongFocus);
    // The gate is parented to Box, so Qt frees it with the box.
    Box->installEventFilter(new WheelGate(Box));
}

void CalyraWidget::leaveEvent(QEvent *)
{
    // Leave is reported once for each TrackMouseEvent call. The flag is cleared before the message
    // goes out, and later leaves stay silent until tracking is asked for again.
    if (trackLeave) {
        trackLeave = false;
        send(WM_MOUSELEAVE, 0, 0);
    }
}

namespace {

// The key-down message of a key press (WM_KEYDOWN, or WM_SYSKEYDOWN with
// Alt held), its virtual key (0 for none) and key data; the modifiers are
// taken as the message's. A typed character never stands for a key: a key
// without a virtual key of its own has none.
struct KeyDownMessage {
    UINT msg;
    uint16_t vk;
    LPARAM data;
};
KeyDownMessage keyDownMessageOf(QKeyEvent *e)
{
    s_messageModifiers = e->modifiers();
    const bool alt = e->modifiers() & Qt::AltModifier;
    // The repeat count in the low word is always 1. Bit 30 marks a key that was already down (auto
    // repeat) and bit 29 that Alt is held, as in the system's key data.
    LPARAM l = 1;
    if (e->isAutoRepeat())
        l |= LPARAM(1) << 30;
    if (alt)
        l |= LPARAM(1) << 29;
    return {alt ? UINT(WM_SYSKEYDOWN) : UINT(WM_KEYDOWN), VirtualKeyOf(e->key(), e->modifiers()), l};
}

} // namespace

namespace {

// The character that a key press with Alt held offers as the form's hot
// key (WM_SYSCHAR): the typed one, else the letter of the key; 0 for none.
char16_t sysCharOf(QKeyEvent *e, uint16_t vk)
{
    const QString text = e->text();
    // Text typed with Ctrl held is not used, and the key's letter stands in for it, so Alt+Ctrl+S
    // offers 'S'. A key that is not a letter then offers nothing.
    if (text.size() == 1 && !(e->modifiers() & Qt::ControlModifier))
        return text.at(0).unicode();
    return vk >= 'A' && vk <= 'Z' ? char16_t(vk) : 0;
}

} // namespace

void CalyraWidget::keyPressEvent(QKeyEvent *e)
{
    // The key-down goes out first and the character second, in the order the system posts them. A
    // key without a virtual key still types its character.
    const auto [msg, vk, l] = keyDownMessageOf(e);
    const bool alt = msg == WM_SYSKEYDOWN;
    const QString text = e->text();
    // self becomes null if a handler destroyed this widget, for example by freeing its control or
    // form. After that, nothing more is sent.
    QPointer<CalyraWidget> self(this);
    if (vk)
        send(msg, vk, l);
    if (self && alt) {
        if (const char16_t c = sysCharOf(e, vk))
            send(WM_SYSCHAR, c, l);
    } else if (self && text.size() == 1 && !(e->modifiers() & Qt::ControlModifier)) {
        // Only a single UTF-16 unit typed without Ctrl becomes WM_CHAR. Text of two units, such as
        // a surrogate pair, and Ctrl combinations send no character.
        send(WM_CHAR, text.at(0).unicode(), l);
    }
    // The event is always accepted, so Qt never passes a key of a control's window on to its
    // parent widget.
    e->accept();
}

bool OfferKeyDown(TWinControl *Control, QKeyEvent *e)
{
    // Offers a key press that reached a Qt widget inside Control to the control first. True means
    // the control, its form or a hot key took the key, or a handler threw; the caller then keeps
    // the key from the widget. False leaves the key to the widget.
    const auto [msg, vk, l] = keyDownMessageOf(e);
    QPointer<QWidget> alive(Control->Widget());
    // As for the control's own window: an exception of a handler ends in
    // the application's handler, never in Qt's event loop.
    try {
        // A typed character without a key of its own is the widget's to type.
        if (vk && Control->Perform(msg, vk, l) != 0)
            return true;
        // If a handler freed the control's widget, the offer ends as taken, since the widget that
        // would type the key is gone.
        if (!alive)
            return true;
        // With Alt held the character is offered as the form's hot key (a
        // button's underlined letter), as from the control's own window; a
        // widget inside never sees a hot key that was taken.
        if (msg == WM_SYSKEYDOWN)
            if (const char16_t c = sysCharOf(e, vk))
                return Control->Perform(WM_SYSCHAR, c, l) != 0 || !alive;
        return false;
    } catch (...) {
        HandleApplicationException(Control);
        return true;
    }
}

bool KeepKeyIn(QObject *Widget, QKeyEvent *e)
{
    // Hands e straight to the widget's own event handling and reports it handled. An event filter
    // that returns this result stops Qt's further delivery, while the widget still gets the key.
    Widget->event(e);
    e->accept();
    return true;
}

void CalyraWidget::keyReleaseEvent(QKeyEvent *e)
{
    // Held keys repeat as key-down messages only, as the system sends them.
    if (e->isAutoRepeat()) {
        // Only the final release of a held key produces a key-up message.
        e->accept();
        return;
    }
    s_messageModifiers = e->modifiers();
    bool alt = e->modifiers() & Qt::AltModifier;
    const uint16_t vk = VirtualKeyOf(e->key(), e->modifiers());
    // Key-up data holds a repeat count of 1 with bits 30 (key was down) and 31 (key being
    // released) set, as the system's key-up messages do.
    LPARAM l = 1 | (LPARAM(1) << 30) | (LPARAM(1) << 31);
    if (vk)
        send(alt ? UINT(WM_SYSKEYUP) : UINT(WM_KEYUP), vk, l);
    e->accept();
}

void CalyraWidget::focusInEvent(QFocusEvent *)
{
    // TWinControl::Dispatch turns this into DoEnter and OnEnter; focus-out likewise reaches
    // OnExit.
    send(WM_SETFOCUS, 0, 0);
}

void CalyraWidget::focusOutEvent(QFocusEvent *)
{
    send(WM_KILLFOCUS, 0, 0);
}

void CalyraWidget::resizeEvent(QResizeEvent *)
{
    // Controls size their widgets themselves and send WM_SIZE then; only a
    // window resized from outside (the user, the window manager) is news.
    if (!m_control || !isWindow())
        return;
    // A resize made by SetBounds has already stored the new size, so nothing differs and nothing
    // is sent. Only a size from outside updates the fields and reports WM_SIZE. The fields are
    // written directly rather than through SetBounds, so setGeometry is not called back on the
    // window.
    if (width() != m_control->m_width || height() != m_control->m_height) {
        m_control->m_width = width();
        m_control->m_height = height();
        send(WM_SIZE, 0, MakeMouseLParam(width(), height()));
    }
}

void CalyraWidget::moveEvent(QMoveEvent *)
{
    if (!m_control || !isWindow())
        return;
    // The same holds for a window's position: a move made by SetBounds matches the stored fields
    // and sends nothing.
    if (x() != m_control->m_left || y() != m_control->m_top) {
        m_control->m_left = x();
        m_control->m_top = y();
        send(WM_MOVE, 0, MakeMouseLParam(x(), y()));
    }
}

void CalyraWidget::contextMenuEvent(QContextMenuEvent *e)
{
    QPoint g = e->globalPos();
    // wParam holds the handle of the control's window (null without a control) and lParam the
    // screen position of the request.
    send(WM_CONTEXTMENU, WPARAM(m_control ? m_control->GetHandle() : nullptr), MakeMouseLParam(g.x(), g.y()));
    e->accept();
}

void CalyraWidget::closeEvent(QCloseEvent *e)
{
    // Qt is told not to close the window; whatever handles WM_CLOSE decides what closing does.
    e->ignore();
    send(WM_CLOSE, 0, 0);
}

void CalyraWidget::changeEvent(QEvent *e)
{
    // A window's activation by the window system arrives as WM_ACTIVATE.
    if (e->type() == QEvent::ActivationChange && isWindow())
        send(WM_ACTIVATE, isActiveWindow() ? WA_ACTIVE : WA_INACTIVE, 0);
    // Minimised by the window system (its title bar, a key of the desktop):
    // the window hears it as the system command.
    if (e->type() == QEvent::WindowStateChange && isWindow() && m_control) {
        auto *old = static_cast<QWindowStateChangeEvent *>(e);
        auto *form = dynamic_cast<TForm *>(m_control);
        // Only the step into the minimised state counts, not other changes while the window stays
        // minimised. A form that is minimising itself is left out, so its own minimise does not
        // come back to it as SC_MINIMIZE.
        if ((windowState() & Qt::WindowMinimized) && !(old->oldState() & Qt::WindowMinimized) && form &&
            !form->IsMinimizingItself())
            send(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    QWidget::changeEvent(e);
}

bool CalyraWidget::focusNextPrevChild(bool next)
{
    // A control that asks for Tab or for all keys through WM_GETDLGCODE keeps Tab. Returning false
    // stops Qt from moving the focus, so Tab reaches keyPressEvent as an ordinary key.
    if (m_control && (send(WM_GETDLGCODE, 0, 0) & (DLGC_WANTTAB | DLGC_WANTALLKEYS)))
        return false;
    return QWidget::focusNextPrevChild(next);
}

void CalyraWidget::dragEnterEvent(QDragEnterEvent *e)
{
    // Without hooks, entering, moving and dropping are all refused.
    if (dropHooks && dropHooks->enter)
        dropHooks->enter(e);
    else
        e->ignore();
}

void CalyraWidget::dragMoveEvent(QDragMoveEvent *e)
{
    if (dropHooks && dropHooks->move)
        dropHooks->move(e);
    else
        e->ignore();
}

void CalyraWidget::dragLeaveEvent(QDragLeaveEvent *e)
{
    if (dropHooks && dropHooks->leave)
        dropHooks->leave(e);
}

void CalyraWidget::dropEvent(QDropEvent *e)
{
    if (dropHooks && dropHooks->drop)
        dropHooks->drop(e);
    else
        e->ignore();
}

// ---- TControl ----

TControl::TControl(TComponent *Owner) : TComponent(Owner), m_font(std::make_unique<TFont>())
{
    // The window procedure starts as this control's WndProc. Perform calls through GetWindowProc,
    // so a replaced procedure sees every message sent with Perform.
    m_windowProc = [this](TMessage &m) { WndProc(m); };
    m_font->OnChange = [this](TObject *) { FontChanged(); };
}

TControl::~TControl()
{
    // The hook is cleared first, so a font change during destruction cannot call FontChanged on a
    // control that is being torn down.
    m_font->OnChange = nullptr;
    if (m_parent)
        m_parent->RemoveControl(this);
    m_parent = nullptr;
}

void TControl::SetParent(TWinControl *Parent)
{
    // Setting the current parent again does nothing, and neither does making a control its own
    // parent.
    if (Parent == m_parent || Parent == this)
        return;
    if (m_parent) {
        // The old area is invalidated while the control is still in the old parent, and the new
        // area after insertion, so both parents repaint.
        Invalidate();
        m_parent->RemoveControl(this);
    }
    m_parent = Parent;
    // The anchor rule is taken again against the new parent's client size.
    UpdateAnchorRules();
    if (m_parent) {
        m_parent->InsertControl(this);
        Invalidate();
        if (m_align != alNone)
            m_parent->Realign();
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Negative sizes become 0. A call with unchanged bounds returns here and fires no events.
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    bool moved = ALeft != m_left || ATop != m_top;
    bool resized = AWidth != m_width || AHeight != m_height;
    if (!moved && !resized)
        return;
    // A graphic control is painted by its parent, so both the old and the new rectangle are
    // invalidated there.
    Invalidate();
    m_left = ALeft;
    m_top = ATop;
    m_width = AWidth;
    m_height = AHeight;
    UpdateAnchorRules();
    Invalidate();
    BoundsChanged(moved, resized);
}

void TControl::SetAnchors(TAnchors a)
{
    m_anchors = a;
    UpdateAnchorRules();
}

void TControl::UpdateAnchorRules()
{
    // While ApplyAnchors sets bounds, the rule is kept as it was taken from the layout. Retaking
    // it from each anchored result would make the centred case drift on every resize.
    if (m_anchoring)
        return;
    m_anchorBounds = GetBoundsRect();
    m_anchorParentWidth = m_parent ? m_parent->GetClientWidth() : 0;
    m_anchorParentHeight = m_parent ? m_parent->GetClientHeight() : 0;
}

namespace {
// One axis of anchoring: the new start and extent of a control whose rule
// was taken at start0/extent0 in a parent of size parent0, now parent.
void anchorAxis(bool nearEdge, bool farEdge, int start0, int extent0, int parent0, int parent, int &start, int &extent)
{
    // Examples with a parent growing from 100 to 150, a delta of 50. Anchored to both edges, an
    // extent of 20 becomes 70. Anchored to the far edge only, a start of 10 becomes 60. Anchored
    // to the near edge alone, both values stay. An extent that would go negative is clamped to 0.
    const int delta = parent - parent0;
    start = start0;
    extent = extent0;
    if (nearEdge && farEdge) {
        extent = std::max(0, extent0 + delta);
    } else if (farEdge) {
        start = start0 + delta;
    } else if (!nearEdge) {
        // Neither edge: the centre keeps its proportion of the parent.
        const long long centre = (2LL * start0 + extent0) * parent / (2LL * parent0);
        // With start 10, extent 20 and the parent doubling from 100 to 200, the centre goes from
        // 20 to (2*10+20)*200/(2*100) = 40, so the start becomes 40 - 10 = 30. The product is
        // formed in 64 bits so that large sizes do not overflow.
        start = int(centre - extent0 / 2);
    }
}
} // namespace

void TControl::ApplyAnchors()
{
    // AlignControls places aligned controls, and left/top anchoring, the default, needs no change.
    if (!m_parent || m_align != alNone || m_anchors == (akLeft | akTop))
        return;
    const int pw = m_parent->GetClientWidth(), ph = m_parent->GetClientHeight();
    // A parent that had no size when the rules were taken gives its first
    // size as the reference.
    if (m_anchorParentWidth <= 0)
        m_anchorParentWidth = pw;
    if (m_anchorParentHeight <= 0)
        m_anchorParentHeight = ph;
    // An axis whose reference size is still 0 keeps its current start and extent.
    int left = m_left, width = m_width, top = m_top, height = m_height;
    if (m_anchorParentWidth > 0)
        anchorAxis(m_anchors & akLeft, m_anchors & akRight, m_anchorBounds.Left, m_anchorBounds.Width(),
                   m_anchorParentWidth, pw, left, width);
    if (m_anchorParentHeight > 0)
        anchorAxis(m_anchors & akTop, m_anchors & akBottom, m_anchorBounds.Top, m_anchorBounds.Height(),
                   m_anchorParentHeight, ph, top, height);
    // m_anchoring makes UpdateAnchorRules return early, so the SetBounds below does not retake the
    // rule.
    m_anchoring = true;
    SetBounds(left, top, width, height);
    m_anchoring = false;
}

void TControl::BoundsChanged(bool, bool resized)
{
    if (resized)
        Resize();
}

void TControl::SetVisible(bool v)
{
    if (v == m_visible)
        return;
    m_visible = v;
    // InvalidateRect is used here instead of Invalidate, which skips hidden controls, so the area
    // repaints when the control is hidden as well as when it is shown.
    if (m_parent)
        m_parent->InvalidateRect(GetBoundsRect());
    VisibleChanged();
    if (m_parent && m_align != alNone)
        m_parent->Realign();
}

bool TControl::IsShowing() const
{
    // Counts as showing only when it and every parent up the chain are visible; by this rule a
    // control with no parent never shows.
    return m_visible && m_parent && m_parent->IsShowing();
}

void TControl::SetEnabled(bool v)
{
    if (v == m_enabled)
        return;
    m_enabled = v;
    EnabledChanged();
    Invalidate();
}

void TControl::SetColor(TColor c)
{
    if (c == m_color)
        return;
    m_color = c;
    // A colour of its own ends inheritance of the parent's colour.
    ParentColor = false;
    Invalidate();
}

TColor TControl::EffectiveColor() const
{
    const TControl *c = this;
    // Walks up while each control inherits its colour. A label with ParentColor on a panel with a
    // colour of its own takes the panel's colour.
    while (c->ParentColor && c->m_parent)
        c = c->m_parent;
    return c->m_color;
}

void TControl::SetHint(const WideString &h)
{
    m_hint = h;
    // Only windowed controls get a tooltip, and only while ShowHint is on. A graphic control keeps
    // the text without showing it.
    if (auto *w = dynamic_cast<TWinControl *>(this))
        w->Widget()->setToolTip(m_showHint ? QString::fromStdU16String(h.str()) : QString());
}

void TControl::SetShowHint(bool v)
{
    m_showHint = v;
    SetHint(m_hint);
}

void TControl::SetCursor(TCursor c)
{
    m_cursor = c;
    if (auto *w = dynamic_cast<TWinControl *>(this)) {
        // crDefault unsets the widget's cursor, so Qt shows the parent widget's cursor there.
        if (c == crDefault)
            w->Widget()->unsetCursor();
        else
            w->Widget()->setCursor(QCursor(cursorShape(c)));
    }
}

void TControl::SetCaption(const WideString &c)
{
    if (c == m_caption)
        return;
    m_caption = c;
    Invalidate();
}

void TControl::SetAlign(TAlign a)
{
    if (a == m_align)
        return;
    m_align = a;
    if (m_parent)
        m_parent->Realign();
}

LRESULT TControl::Perform(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // Result starts at 0, so Perform returns 0 when there is no window procedure or when the
    // procedure leaves the result alone.
    TMessage m{Msg, wParam, lParam, 0};
    TWndMethod proc = GetWindowProc();
    if (proc)
        proc(m);
    return m.Result;
}

void TControl::Invalidate()
{
    // A graphic control invalidates its bounds in the parent's widget. A hidden or unparented
    // control invalidates nothing.
    if (m_parent && m_visible)
        m_parent->InvalidateRect(GetBoundsRect());
}

void TControl::Update()
{
    if (m_parent)
        m_parent->Update();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

TPoint TControl::ClientToScreen(TPoint p) const
{
    // Each level adds its offset within its parent, and the top control's left and top are taken
    // as its screen position. A control at (5,5) in a panel at (10,20) on a form at (100,100) maps
    // client point (1,1) to (116,126).
    TPoint q{p.x + m_left, p.y + m_top};
    return m_parent ? m_parent->ClientToScreen(q) : q;
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    TPoint origin = ClientToScreen(TPoint{0, 0});
    return TPoint{p.x - origin.x, p.y - origin.y};
}

void TControl::BringToFront()
{
    if (!m_parent)
        return;
    // m_controls order is the painting and hit-testing order. Moved to the end, the control paints
    // last and is found first by ControlAtPos.
    auto &list = m_parent->m_controls;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
        list.erase(it);
        list.push_back(this);
    }
    Invalidate();
}

TWinControl *TControl::WindowOwner() const
{
    return m_parent;
}

void TControl::WndProc(TMessage &Message)
{
    Dispatch(Message);
}

void TControl::Dispatch(TMessage &Message)
{
    // Coordinates and shift state are decoded for every message, but only the mouse cases use
    // them.
    int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
    TShiftState shift = KeysToShiftState(Message.WParam);
    switch (Message.Msg) {
    case WM_LBUTTONDBLCLK:
        // With csDoubleClicks, a double click fires OnDblClick and then a mouse-down marked
        // ssDouble, and it arms no click. Without that style it falls through and counts as an
        // ordinary press.
        if (ControlStyle & csDoubleClicks) {
            DblClick();
            shift << ssDouble;
            MouseDown(mbLeft, shift, x, y);
            break;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (ControlStyle & csClickEvents)
            m_clicked = true;
        MouseDown(mbLeft, shift, x, y);
        break;
    case WM_LBUTTONUP:
        MouseUp(mbLeft, shift, x, y);
        // A click needs a press that set m_clicked and a release inside the client rectangle; a
        // release outside cancels it.
        if (m_clicked) {
            m_clicked = false;
            if (GetClientRect().Contains(x, y))
                Click();
        }
        break;
    case WM_RBUTTONDOWN:
    // A right double click counts as another right press.
    case WM_RBUTTONDBLCLK:
        MouseDown(mbRight, shift, x, y);
        break;
    case WM_RBUTTONUP:
        MouseUp(mbRight, shift, x, y);
        break;
    case WM_MBUTTONDOWN:
        MouseDown(mbMiddle, shift, x, y);
        break;
    case WM_MBUTTONUP:
        MouseUp(mbMiddle, shift, x, y);
        break;
    case WM_MOUSEMOVE:
        MouseMove(shift, x, y);
        break;
    default:
        DefaultHandler(Message);
    }
}

void TControl::DefaultHandler(TMessage &) {}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent *Owner) : TControl(Owner)
{
    // The widget stays hidden until a parent is set; SetParent then shows it according to Visible.
    m_widget = new CalyraWidget(this);
    m_widget->hide();
    // WndProc is virtual, so messages sent to the handle reach the dispatch of the most derived
    // control.
    m_handle = AllocateHWnd([this](TMessage &m) { WndProc(m); });
    handleMap()[m_handle] = this;
    // Platform code that draws into a window by its handle (the video
    // renderer) finds the widget through the handle.
    SetWindowWidget(m_handle, m_widget);
}

TWinControl::~TWinControl()
{
    m_widget->detach();
    // Children go with their parent window, as the class library does it.
    while (!m_controls.empty()) {
        // Children are deleted last to first. The parent link is cleared before each delete, so
        // the child's destructor does not try to remove itself from this list again.
        TControl *c = m_controls.back();
        RemoveControl(c);
        c->m_parent = nullptr;
        delete c;
    }
    // Once the entry is erased, FindControl no longer returns this control for its handle.
    handleMap().erase(m_handle);
    DeallocateHWnd(m_handle);
    m_handle = nullptr;
    if (m_parent) {
        m_parent->RemoveControl(this);
        m_parent = nullptr;
    }
    delete m_widget;
    m_widget = nullptr;
}

TWinControl *TWinControl::FindControl(HWND Wnd)
{
    if (!Wnd)
        return nullptr;
    auto it = handleMap().find(Wnd);
    return it == handleMap().end() ? nullptr : it->second;
}

QWidget *TWinControl::Widget() const
{
    return m_widget;
}

TWndMethod TWinControl::GetWindowProc() const
{
    return ::GetWindowProc(m_handle);
}

void TWinControl::SetWindowProc(TWndMethod proc)
{
    ::SetWindowProc(m_handle, std::move(proc));
}

void TWinControl::SetParent(TWinControl *Parent)
{
    if (Parent == m_parent || Parent == this)
        return;
    if (m_parent)
        m_parent->RemoveControl(this);
    m_parent = Parent;
    UpdateAnchorRules();
    // The Qt widget is reparented as well. Qt hides a widget on setParent, so once it has a parent
    // it is shown again to match Visible; with no parent it stays hidden.
    m_widget->setParent(Parent ? Parent->Widget() : nullptr);
    m_widget->setGeometry(m_left, m_top, m_width, m_height);
    if (m_parent) {
        m_parent->InsertControl(this);
        m_widget->setVisible(m_visible);
        if (m_align != alNone)
            m_parent->Realign();
    } else {
        m_widget->hide();
    }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    bool moved = ALeft != m_left || ATop != m_top;
    bool resized = AWidth != m_width || AHeight != m_height;
    if (!moved && !resized)
        return;
    // Nothing is invalidated here, since the widget repaints itself when BoundsChanged moves it
    // with setGeometry.
    m_left = ALeft;
    m_top = ATop;
    m_width = AWidth;
    m_height = AHeight;
    UpdateAnchorRules();
    BoundsChanged(moved, resized);
}

void TWinControl::BoundsChanged(bool moved, bool resized)
{
    m_widget->setGeometry(m_left, m_top, m_width, m_height);
    // A window stays between its least and largest sizes: asked for a size
    // outside them, it takes the nearest, and so do the controls anchored
    // to its edges (no resize event says so when it had that size already).
    if (m_widget->isWindow() && (m_widget->width() != m_width || m_widget->height() != m_height)) {
        // A window asked for a width of 100 with a least width of 200 ends at 200, and WM_SIZE
        // reports 200 even when the widget already had that size.
        m_width = m_widget->width();
        m_height = m_widget->height();
        resized = true;
    }
    // WM_MOVE and WM_SIZE go through Perform, so Dispatch realigns the children and fires
    // OnResize.
    if (moved)
        Perform(WM_MOVE, 0, MakeMouseLParam(m_left, m_top));
    if (resized)
        Perform(WM_SIZE, 0, MakeMouseLParam(m_width, m_height));
}

void TWinControl::SetVisible(bool v)
{
    if (v == m_visible)
        return;
    m_visible = v;
    // Only a parented widget is shown or hidden; an unparented one stays hidden until SetParent.
    if (m_parent)
        m_widget->setVisible(v);
    VisibleChanged();
    if (m_parent && m_align != alNone)
        m_parent->Realign();
}

void TWinControl::SetEnabled(bool v)
{
    if (v == m_enabled)
        return;
    m_enabled = v;
    m_widget->setEnabled(v);
    EnabledChanged();
    Invalidate();
}

bool TWinControl::IsShowing() const
{
    return m_visible && m_parent && m_parent->IsShowing();
}

TControl *TWinControl::GetControl(int i) const
{
    if (i < 0 || i >= ControlCount())
        return nullptr;
    return m_controls[size_t(i)];
}

bool TWinControl::Focused() const
{
    return m_widget->hasFocus();
}

bool TWinControl::CanFocus() const
{
    // Only this control's own flags are checked, not its parents'.
    return m_visible && m_enabled;
}

void TWinControl::SetFocus()
{
    m_widget->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetTabStop(bool v)
{
    m_tabStop = v;
    // Off, the control leaves the Tab order only: a control that takes the
    // keyboard still takes it with a click.
    const bool clickable = m_widget->focusPolicy() & Qt::ClickFocus;
    // Turned on, the control gets StrongFocus. Turned off, a control whose policy allowed clicks
    // keeps ClickFocus, and one with NoFocus stays at NoFocus.
    m_widget->setFocusPolicy(v ? Qt::StrongFocus : clickable ? Qt::ClickFocus : Qt::NoFocus);
}

void TWinControl::Broadcast(TMessage &Message)
{
    // Handlers may remove or delete controls, so the loop walks a copy and skips any control no
    // longer in the list. It stops at the first non-zero result and leaves that result in Message.
    std::vector<TControl *> copy = m_controls;
    for (TControl *c : copy) {
        if (std::find(m_controls.begin(), m_controls.end(), c) == m_controls.end())
            continue;
        Message.Result = c->Perform(Message.Msg, Message.WParam, Message.LParam);
        if (Message.Result != 0)
            return;
    }
}

TControl *TWinControl::ControlAtPos(int x, int y, bool allowWindowed) const
{
    // Walks from the last-added control, which is front-most, so overlapping controls hit the one
    // painted on top. Windowed controls are skipped unless allowed, because their widgets get
    // their own mouse events.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        TControl *c = *it;
        if (!allowWindowed && dynamic_cast<TWinControl *>(c))
            continue;
        if (c->GetVisible() && c->GetEnabled() && c->GetBoundsRect().Contains(x, y))
            return c;
    }
    return nullptr;
}

void TWinControl::Invalidate()
{
    m_widget->update();
}

void TWinControl::InvalidateRect(const TRect &r)
{
    // An empty rectangle asks for no repaint.
    if (!r.IsEmpty())
        m_widget->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TWinControl::Update()
{
    // A hidden widget is not repainted.
    if (m_widget->isVisible())
        m_widget->repaint();
}

void TWinControl::BringToFront()
{
    TControl::BringToFront();
    m_widget->raise();
}

void TWinControl::InsertControl(TControl *c)
{
    // Inserting a control twice keeps a single entry.
    if (std::find(m_controls.begin(), m_controls.end(), c) == m_controls.end())
        m_controls.push_back(c);
}

void TWinControl::RemoveControl(TControl *c)
{
    auto it = std::find(m_controls.begin(), m_controls.end(), c);
    if (it != m_controls.end())
        m_controls.erase(it);
    // Removing the child that holds mouse capture also releases the capture.
    if (m_mouseChild == c)
        m_mouseChild = nullptr;
}

void TWinControl::Realign()
{
    AlignControls();
}

void TWinControl::AlignControls()
{
    TRect r = GetClientRect();
    // Edges are taken in this order from the shrinking rectangle r. In a 300x200 client, a top
    // control of height 30 gets (0,0,300,30), a left control of width 50 then gets (50 wide, 170
    // high) at (0,30), and a client control fills (50,30) to (300,200).
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl *> copy = m_controls;
        for (TControl *c : copy) {
            if (c->GetAlign() != a || !c->GetVisible())
                continue;
            switch (a) {
            case alTop:
                c->SetBounds(r.Left, r.Top, r.Width(), c->GetHeight());
                r.Top += c->GetHeight();
                break;
            case alBottom:
                c->SetBounds(r.Left, r.Bottom - c->GetHeight(), r.Width(), c->GetHeight());
                r.Bottom -= c->GetHeight();
                break;
            case alLeft:
                c->SetBounds(r.Left, r.Top, c->GetWidth(), r.Height());
                r.Left += c->GetWidth();
                break;
            case alRight:
                c->SetBounds(r.Right - c->GetWidth(), r.Top, c->GetWidth(), r.Height());
                r.Right -= c->GetWidth();
                break;
            case alClient:
                c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
                break;
            default:
                break;
            }
        }
    }
    // After alignment, every child still in the list applies its anchors against the new client
    // size.
    std::vector<TControl *> copy = m_controls;
    for (TControl *c : copy)
        if (std::find(m_controls.begin(), m_controls.end(), c) != m_controls.end())
            c->ApplyAnchors();
}

bool TWinControl::RouteMouseToChild(TMessage &Message)
{
    // The wheel is left to this window's own Dispatch, which hands it to the parent.
    if (!isMouseMessage(Message.Msg) || Message.Msg == WM_MOUSEWHEEL)
        return false;
    int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
    // A child holding capture keeps getting mouse messages even outside its bounds; otherwise the
    // front-most graphic child under the point gets them.
    TControl *target = m_mouseChild ? m_mouseChild : ControlAtPos(x, y, false);
    if (!target)
        return false;
    bool down = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_RBUTTONDOWN || Message.Msg == WM_MBUTTONDOWN ||
                Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK;
    bool up = Message.Msg == WM_LBUTTONUP || Message.Msg == WM_RBUTTONUP || Message.Msg == WM_MBUTTONUP;
    if (down && (target->ControlStyle & csCaptureMouse))
        m_mouseChild = target;
    // Coordinates are made relative to the child: point (30,40) over a child at (10,10) reaches
    // the child as (20,30).
    Message.Result = target->Perform(Message.Msg, Message.WParam,
                                     MakeMouseLParam(x - target->GetLeft(), y - target->GetTop()));
    // Capture ends with a button-up that leaves no button held.
    if (up && (Message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0)
        m_mouseChild = nullptr;
    return true;
}

void TWinControl::WndProc(TMessage &Message)
{
    // A mouse message over a graphic child goes to that child instead of to this control's
    // Dispatch.
    if (RouteMouseToChild(Message))
        return;
    Dispatch(Message);
}

void TWinControl::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_PAINT: {
        // A DC in wParam comes from a caller painting into its own context, such as
        // WM_PRINTCLIENT; without one, the context of the current paintEvent is used.
        HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : BeginPaint(m_handle);
        if (dc) {
            PaintWindow(dc);
            PaintControls(dc);
        }
        if (!Message.WParam)
            EndPaint(m_handle);
        Message.Result = 0;
        break;
    }
    case WM_ERASEBKGND:
        FillSolidRect(reinterpret_cast<HDC>(Message.WParam), GetClientRect(), ColorToRGB(EffectiveColor()));
        // A result of 1 tells the caller the background is erased.
        Message.Result = 1;
        break;
    case WM_PRINTCLIENT:
        // PRF_CHECKVISIBLE skips a hidden control; the other flags choose erasing and painting
        // into the given DC.
        if ((Message.LParam & PRF_CHECKVISIBLE) && !m_visible)
            break;
        if (Message.LParam & PRF_ERASEBKGND)
            Perform(WM_ERASEBKGND, Message.WParam, 0);
        if (Message.LParam & PRF_CLIENT)
            Perform(WM_PAINT, Message.WParam, 0);
        break;
    case WM_SETFOCUS:
        DoEnter();
        break;
    case WM_KILLFOCUS:
        DoExit();
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // The form's own key-down handler first (its preview, or itself when
        // it has the keyboard), then its actions' shortcuts, then the control.
        // The result is 1 when one of them took the key.
        uint16_t key = uint16_t(Message.WParam);
        TForm *form = GetParentForm(this);
        TShiftState shift = KeyDataToShiftState(Message.LParam);
        // The result 1 set here stands when a popup menu's shortcut returns early, so the key
        // counts as taken.
        Message.Result = 1;
        // The shortcuts of the popup menus up the parent chain come first.
        if (const TShortCut sc = ShortCut(key, shift); sc != scNone) {
            for (TControl *c = this; c; c = c->GetParent())
                if (TPopupMenu *menu = c->GetPopupMenu(); menu && menu->IsShortCut(sc))
                    return;
        }
        // What Escape and Return do is decided by the form in one place;
        // where it decided, the form has had its look at the key already.
        if (!form || !form->DialogKey(key, shift, this)) {
            // Key preview runs only when DialogKey did not decide the key.
            if (form && form != this && form->KeyPreview)
                form->KeyDown(key, shift);
            // A form with the keyboard gets its own KeyDown before the shortcuts are tried.
            if (key && form == this)
                KeyDown(key, shift);
        }
        // A form shortcut takes the key, so a control below the form never sees it.
        if (key && form && form->IsShortCut(key, shift))
            key = 0;
        if (key && form != this)
            KeyDown(key, shift);
        // If a handler sets the key to 0, the result is 1, and OfferKeyDown then keeps the key
        // from the widget.
        Message.Result = key == 0 ? 1 : 0;
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        uint16_t key = uint16_t(Message.WParam);
        TForm *form = GetParentForm(this);
        TShiftState shift = KeyDataToShiftState(Message.LParam);
        if (form && form != this && form->KeyPreview)
            form->KeyUp(key, shift);
        if (key)
            KeyUp(key, shift);
        break;
    }
    case WM_CHAR: {
        char16_t key = char16_t(Message.WParam);
        TForm *form = GetParentForm(this);
        if (form && form != this && form->KeyPreview)
            form->KeyPress(key);
        if (key)
            KeyPress(key);
        // A character the control does not ask for through WM_GETDLGCODE goes to the form as a
        // possible hot key, and the form broadcasts it to its controls.
        if (key && !(Perform(WM_GETDLGCODE, 0, 0) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) && form)
            form->Perform(CM_DIALOGCHAR, key, Message.LParam);
        break;
    }
    case WM_SYSCHAR:
        if (TForm *form = GetParentForm(this))
            Message.Result = form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam);
        break;
    case CM_DIALOGCHAR:
        Broadcast(Message);
        break;
    case WM_GETDLGCODE:
        Message.Result = 0;
        break;
    case WM_SIZE:
        // Children are realigned before OnResize, so the handler sees them in their new places.
        AlignControls();
        Resize();
        break;
    case WM_MOUSEWHEEL:
        // A window that does not take the wheel hands it to its parent, as
        // the system's default window procedure does: the list or scroll
        // box that holds a control scrolls when the wheel is turned over it.
        if (TWinControl *parent = GetParent())
            Message.Result = parent->Perform(WM_MOUSEWHEEL, Message.WParam, Message.LParam);
        break;
    case WM_CONTEXTMENU:
        if (m_popupMenu) {
            // PopupComponent tells the menu's handlers which control opened it.
            m_popupMenu->PopupComponent = this;
            m_popupMenu->Popup(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
            Message.Result = 1;
        }
        break;
    default:
        TControl::Dispatch(Message);
    }
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC DC)
{
    std::vector<TControl *> copy = m_controls;
    for (TControl *c : copy) {
        // Windowed children paint through their own widgets. Only visible graphic children with an
        // area are painted here, in list order, so later ones paint over earlier ones.
        if (dynamic_cast<TWinControl *>(c) || !c->GetVisible() || c->GetWidth() <= 0 || c->GetHeight() <= 0)
            continue;
        int level = SaveDC(DC);
        // Each child paints at its own origin and is clipped to its size; RestoreDC then undoes
        // both before the next child.
        OffsetViewportOrg(DC, c->GetLeft(), c->GetTop());
        IntersectClipRect(DC, 0, 0, c->GetWidth(), c->GetHeight());
        c->Perform(WM_PAINT, WPARAM(DC), 0);
        RestoreDC(DC, level);
    }
}

void TWinControl::KeyDown(uint16_t &Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t &Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char16_t &Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

// ---- TCustomControl, TGraphicControl ----

TCustomControl::TCustomControl(TComponent *Owner) : TWinControl(Owner), m_canvas(std::make_unique<TCanvas>()) {}
TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC DC)
{
    // The canvas's previous handle is put back after painting, and font and brush are reset from
    // the control on every paint.
    HDC previous = m_canvas->GetHandle();
    m_canvas->SetHandle(DC);
    m_canvas->Font()->Assign(GetFont());
    m_canvas->Brush()->Color = GetColor();
    Paint();
    m_canvas->SetHandle(previous);
}

TGraphicControl::TGraphicControl(TComponent *Owner) : TControl(Owner), m_canvas(std::make_unique<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_PAINT) {
        // A paint without a DC in wParam draws nothing.
        if (Message.WParam) {
            HDC previous = m_canvas->GetHandle();
            m_canvas->SetHandle(reinterpret_cast<HDC>(Message.WParam));
            m_canvas->Font()->Assign(GetFont());
            m_canvas->Brush()->Color = GetColor();
            Paint();
            m_canvas->SetHandle(previous);
        }
        Message.Result = 0;
        return;
    }
    TControl::Dispatch(Message);
}

// ---- free functions ----

bool TrackMouseEvent(HWND Wnd)
{
    TWinControl *c = TWinControl::FindControl(Wnd);
    if (!c)
        return false;
    // This only arms a single WM_MOUSELEAVE; leaveEvent disarms it.
    static_cast<CalyraWidget *>(c->Widget())->trackLeave = true;
    return true;
}

HWND GetFocus()
{
    // Only a control's own widget counts. Focus held by any other Qt widget gives null.
    auto *w = dynamic_cast<CalyraWidget *>(QApplication::focusWidget());
    return (w && w->control()) ? w->control()->GetHandle() : nullptr;
}

HDC BeginPaint(HWND Wnd)
{
    TWinControl *c = TWinControl::FindControl(Wnd);
    // The context is the one paintEvent set for the paint in progress.
    return c ? static_cast<CalyraWidget *>(c->Widget())->paintDC : nullptr;
}

void EndPaint(HWND) {}

int LinesHeight(const TWinControl *Control, int Lines)
{
    const auto *view = Control ? Control->Widget()->findChild<QAbstractItemView *>() : nullptr;
    if (!view)
        return 0;
    // A line as the view draws its first one; without lines, as its font and
    // pictures need.
    int line = view->model() && view->model()->rowCount() > 0 ? view->sizeHintForRow(0) : 0;
    if (line <= 0)
        line = std::max(view->fontMetrics().height(), view->iconSize().height()) + 4;
    // With a line of 20 pixels, 5 lines and a frame of 1, the height is 102; a visible tree header
    // and a horizontal scroll bar that may appear add their heights.
    int h = Lines * line + 2 * view->frameWidth();
    if (const auto *tree = qobject_cast<const QTreeView *>(view); tree && !tree->isHeaderHidden())
        h += tree->header()->sizeHint().height();
    if (view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        h += view->horizontalScrollBar()->sizeHint().height();
    return h;
}
