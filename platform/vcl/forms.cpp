// Forms are top-level widgets; frames are child windows.
#include "forms.h"

#include "actnlist.h"
#include "controls_qt.h"
#include "dialogctrls.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {
TApplication s_application;
}

TApplication *Application = &s_application;

bool TApplication::GetActive() const
{
    // A value of zero or above forces the answer (0 gives false, any other gives true); a negative
    // value falls through to Qt's application state.
    if (m_activeOverride >= 0)
        return m_activeOverride != 0;
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Forwards to the free ProcessMessages function; the leading :: is needed, because the unqualified
// name inside the class would find this member and call it again.
void TApplication::ProcessMessages()
{
    ::ProcessMessages();
}

TForm::TForm(TComponent *Owner) : TCustomControl(Owner)
{
    // The form starts with m_visible false, so the first SetVisible(true) gets past the early
    // return in SetVisible and runs PrepareShowing; Qt::Window makes the widget a top-level window
    // even though it has a parent widget.
    m_visible = false;
    Widget()->setWindowFlag(Qt::Window, true);
    Widget()->hide();
}

TForm::~TForm() = default;

void TForm::SetCaption(const WideString &c)
{
    m_caption = c;
    Widget()->setWindowTitle(QString::fromStdU16String(c.str()));
}

// Picks the window Shown should belong to: the application's modal widget, then Hint, then the
// active window, taking the first that usable accepts. A null Shown is handled throughout and
// counts as modal.
QWidget *OwnerWindowFor(const QWidget *Shown, QWidget *Hint)
{
    const QWindow *shownWindow = Shown ? Shown->windowHandle() : nullptr;
    // Maps a candidate to its top-level window and rejects it when it is null, Shown itself,
    // hidden, or owned by Shown through its chain of transient parents.
    auto usable = [Shown, shownWindow](QWidget *w) -> QWidget * {
        if (!w)
            return nullptr;
        w = w->window();
        if (w == Shown || !w->isVisible())
            return nullptr;
        // A window that belongs to Shown, directly or through others, would
        // make a loop.
        if (shownWindow)
            for (QWindow *up = w->windowHandle(); up; up = up->transientParent())
                if (up == shownWindow)
                    return nullptr;
        return w;
    };
    QWidget *owner = usable(QApplication::activeModalWidget());
    if (!owner)
        owner = usable(Hint);
    if (!owner)
        owner = usable(QApplication::activeWindow());
    // A modal window takes all input, so nothing of the program may cover
    // it: where a window that stays on top is shown (a progress box), the
    // modal window belongs to that one, which keeps it in front and on top.
    const auto onTop = [](const QWidget *w) { return (w->windowFlags() & Qt::WindowStaysOnTopHint) != 0; };
    // A non-modal Shown takes the owner as found, and so does a modal one whose owner already
    // stays on top.
    const bool modal = !Shown || Shown->isModal();
    if (!modal || (owner && onTop(owner)))
        return owner;
    QWidget *above = nullptr;
    // Looks for a visible window that stays on top, skipping popups, tooltips and anything usable
    // rejects; with several, the active one wins, else the first in Qt's list. Example: a progress
    // box stays on top while the main window is active, so a modal dialog gets the progress box as
    // its owner.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || !onTop(w) || usable(w) != w)
            continue;
        // The active one where several are shown.
        if (!above || w == QApplication::activeWindow())
            above = w;
    }
    return above ? above : owner;
}

// Returns true only when it added the stays-on-top flag itself, so AfterHiding can remove that
// flag and leave one the form had of its own.
bool PlaceAboveOwner(QWidget *Window, QWidget *Parent)
{
    // The flags first: changing them may make the native window anew.
    bool added = false;
    if (Parent && (Parent->windowFlags() & Qt::WindowStaysOnTopHint) &&
        !(Window->windowFlags() & Qt::WindowStaysOnTopHint)) {
        Window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        added = true;
    }
    // winId makes the native window exist now, so windowHandle can be given its transient parent
    // before the window is shown.
    Window->winId();
    if (QWindow *native = Window->windowHandle())
        native->setTransientParent(Parent ? Parent->windowHandle() : nullptr);
    return added;
}

void TForm::PrepareShowing()
{
    // The owner's form, when the owner lies on one.
    QWidget *ownerForm = nullptr;
    // Walks the owner chain, not the parent chain: the first owner that is a control lying on a
    // form other than this one supplies ownerForm; owners that are not controls are passed over.
    for (TComponent *o = GetOwner(); o && !ownerForm; o = o->GetOwner())
        if (auto *c = dynamic_cast<TControl *>(o))
            if (TForm *f = GetParentForm(c); f && f != this)
                ownerForm = f->Widget();
    QWidget *parent = OwnerWindowFor(Widget(), ownerForm);

    // Placement runs only on the first showing; later showings keep wherever the user or program
    // left the form. m_placed is set even for poDesigned, which never moves it.
    if (!m_placed && m_position != poDesigned) {
        const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        // Without any screen, a fixed 1024 by 768 area at the origin is used.
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        QRect over = area;
        if (m_position == poOwnerFormCenter && ownerForm && ownerForm->isVisible())
            over = ownerForm->geometry();
        const int w = GetWidth(), h = GetHeight();
        // Example: area (0,0) 1920x1040 and a 400x300 form give x = (1920 - 400) / 2 = 760 and y =
        // (1040 - 300) / 2 = 370.
        int x = over.x() + (over.width() - w) / 2, y = over.y() + (over.height() - h) / 2;
        // Inside the work area; a form larger than it keeps its top-left corner there.
        x = std::max(area.x(), std::min(x, area.x() + area.width() - w));
        y = std::max(area.y(), std::min(y, area.y() + area.height() - h));
        SetBounds(x, y, w, h);
    }
    m_placed = true;
    // Runs on every showing, because AfterHiding undoes the transient parent and the added flag.
    m_onTopForShowing = PlaceAboveOwner(Widget(), parent);
}

// Undoes PlaceAboveOwner, so the next showing chooses its owner afresh. The stays-on-top flag is
// cleared only when PlaceAboveOwner added it.
void TForm::AfterHiding()
{
    if (QWindow *native = Widget()->windowHandle())
        native->setTransientParent(nullptr);
    if (m_onTopForShowing)
        Widget()->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    m_onTopForShowing = false;
}

void TForm::SetVisible(bool v)
{
    // Returns early only when the stored flag and the widget agree. If the widget was hidden or
    // shown without this method, a call with the same value still brings the two back in line.
    if (v == m_visible && Widget()->isVisible() == v)
        return;
    m_visible = v;
    // PrepareShowing runs before setVisible so that position, transient parent and flags are in
    // place before the window appears.
    if (v && !Widget()->isVisible())
        PrepareShowing();
    Widget()->setVisible(v);
    // Runs after the widget is hidden, since changing window flags on a visible Qt widget hides
    // it.
    if (!v)
        AfterHiding();
    if (v && OnShow)
        OnShow(this);
    if (!v && OnHide)
        OnHide(this);
}

TWinControl *TForm::GetActiveControl() const
{
    // Maps Qt's focus widget back to its control. A focus widget that is not a CalyraWidget, that
    // has no control, or whose control is the form itself gives null.
    QWidget *f = Widget()->focusWidget();
    auto *cw = dynamic_cast<CalyraWidget *>(f);
    if (!cw || !cw->control() || cw->control() == this)
        return nullptr;
    return cw->control();
}

void TForm::SetActiveControl(TWinControl *c)
{
    // A null control is ignored; the focus moves through the control's own SetFocus.
    if (c)
        c->SetFocus();
}

void TForm::SetBorderStyle(TFormBorderStyle s)
{
    m_borderStyle = s;
    ApplyWindowFlags();
    ApplySizeLimits();
}

void TForm::SetBorderIcons(TBorderIcons Value)
{
    m_borderIcons = Value;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags()
{
    QWidget *w = Widget();
    const Qt::WindowFlags old = w->windowFlags();
    // Other flags (stays on top, tool window...) are kept.
    const Qt::WindowFlags ours = Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                 Qt::WindowContextHelpButtonHint;
    // Only the frame and title-bar bits in ours are rebuilt. Example: bsDialog with all icons set
    // keeps only the system menu and close button, and bsSingle with biMaximize gets no maximise
    // button, which needs bsSizeable.
    Qt::WindowFlags flags = (old & ~ours) | Qt::Window;
    if (m_borderStyle == bsNoneBorder) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        const TBorderIcons icons = m_borderStyle == bsDialog ? (m_borderIcons & biSystemMenu) : m_borderIcons;
        if (icons & biSystemMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (icons & biMinimize)
            flags |= Qt::WindowMinimizeButtonHint;
        if ((icons & biMaximize) && m_borderStyle == bsSizeable)
            flags |= Qt::WindowMaximizeButtonHint;
        if (icons & biHelp)
            flags |= Qt::WindowContextHelpButtonHint;
    }
    // Unchanged flags return early. setWindowFlags hides a shown widget, so it is shown again
    // afterwards.
    if (flags == old)
        return;
    const bool shown = w->isVisible();
    w->setWindowFlags(flags);
    if (shown)
        w->show();
}

void TForm::ApplySizeLimits()
{
    // bsSingle and bsDialog pin the minimum and maximum size to the current bounds. Leaving them
    // resets the limits only when this method had pinned them, so limits set elsewhere on another
    // style stay.
    const bool fixed = m_borderStyle == bsSingle || m_borderStyle == bsDialog;
    if (fixed)
        Widget()->setFixedSize(GetWidth(), GetHeight());
    else if (m_sizeFixed) {
        Widget()->setMinimumSize(0, 0);
        Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    m_sizeFixed = fixed;
}

void TForm::BoundsChanged(bool moved, bool resized)
{
    // When the program resizes a pinned form, the pinned size moves to the new bounds so the
    // limits follow it.
    if (resized && m_sizeFixed)
        Widget()->setFixedSize(GetWidth(), GetHeight());
    TCustomControl::BoundsChanged(moved, resized);
}

void TForm::SetModalResult(int Value)
{
    m_modalResult = Value;
    // mrNone never ends the loop; outside a modal run the value is only stored.
    if (Value != mrNone && IsModal(this))
        EndModal(this, Value);
}

void TForm::SetAlphaBlend(bool Value)
{
    m_alphaBlend = Value;
    ApplyOpacity();
}

void TForm::SetAlphaBlendValue(uint8_t Value)
{
    m_alphaBlendValue = Value;
    ApplyOpacity();
}

void TForm::ApplyOpacity()
{
    // Example: AlphaBlendValue 128 gives 128 / 255.0, about 0.502; the 255.0 keeps the division in
    // floating point.
    Widget()->setWindowOpacity(m_alphaBlend ? m_alphaBlendValue / 255.0 : 1.0);
}

double TForm::WindowOpacity() const
{
    return Widget()->windowOpacity();
}

void TForm::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_CLOSE) {
        // The form is only hidden (see Close), not destroyed.
        Close();
        return;
    }
    if (Message.Msg == WM_NCHITTEST) {
        Message.Result = HTCLIENT;
        return;
    }
    if (Message.Msg == WM_NCLBUTTONDOWN) {
        // wParam carries the hit code and lParam the screen point packed as x and y.
        BeginMoveOrSize(int(Message.WParam), TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        Message.Result = 0;
        return;
    }
    // Double clicks on the frame and system commands are answered and not passed to the base
    // class.
    if (Message.Msg == WM_NCLBUTTONDBLCLK || Message.Msg == WM_SYSCOMMAND) {
        Message.Result = 0;
        return;
    }
    if (Message.Msg == WM_ACTIVATE) {
        // The low word of wParam holds the activation state; any state other than WA_INACTIVE
        // counts as active.
        m_active = (Message.WParam & 0xFFFF) != WA_INACTIVE;
        Message.Result = 0;
        if (m_active && OnActivate)
            OnActivate(this);
        else if (!m_active && OnDeactivate)
            OnDeactivate(this);
        return;
    }
    TCustomControl::Dispatch(Message);
}

void TForm::WndProc(TMessage &Message)
{
    // Client-coordinate mouse points are turned into screen points and put to WM_NCHITTEST through
    // Perform, so whatever Dispatch answers, including an override's, decides the zone.
    if (m_nonClient) {
        const int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        const TPoint screen = ClientToScreen(TPoint{x, y});
        auto hitTest = [&] { return int(Perform(WM_NCHITTEST, 0, MakeMouseLParam(screen.x, screen.y))); };
        switch (Message.Msg) {
        case WM_MOUSEMOVE:
            // While our own tracking runs, each move repositions the window from the press point
            // and the message goes no further.
            if (m_trackHit != HTNOWHERE) {
                TrackTo(screen);
                Message.Result = 0;
                return;
            }
            // The zone cursor is updated only while the left button is up.
            if (!(Message.WParam & MK_LBUTTON))
                SetZoneCursor(hitTest());
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const int hit = hitTest();
            // Presses on the caption or a border come back in as WM_NCLBUTTONDOWN or
            // WM_NCLBUTTONDBLCLK, which Dispatch turns into moving or sizing.
            if (hit != HTCLIENT && hit != HTNOWHERE) {
                Perform(Message.Msg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : WM_NCLBUTTONDBLCLK, WPARAM(hit),
                        MakeMouseLParam(screen.x, screen.y));
                Message.Result = 0;
                return;
            }
            break;
        }
        case WM_LBUTTONUP:
            // Releasing the button ends our own tracking and the release is swallowed.
            if (m_trackHit != HTNOWHERE) {
                m_trackHit = HTNOWHERE;
                Message.Result = 0;
                return;
            }
            break;
        default:
            break;
        }
    }
    TCustomControl::WndProc(Message);
}

void TForm::BeginMoveOrSize(int Hit, TPoint Screen)
{
    Qt::Edges edges;
    // Corner codes set two edges; a code that is neither HTCAPTION nor a border code leaves edges
    // empty and returns.
    if (Hit == HTLEFT || Hit == HTTOPLEFT || Hit == HTBOTTOMLEFT)
        edges |= Qt::LeftEdge;
    if (Hit == HTRIGHT || Hit == HTTOPRIGHT || Hit == HTBOTTOMRIGHT)
        edges |= Qt::RightEdge;
    if (Hit == HTTOP || Hit == HTTOPLEFT || Hit == HTTOPRIGHT)
        edges |= Qt::TopEdge;
    if (Hit == HTBOTTOM || Hit == HTBOTTOMLEFT || Hit == HTBOTTOMRIGHT)
        edges |= Qt::BottomEdge;
    if (Hit != HTCAPTION && !edges)
        return;
    // The window system moves and sizes where it can (it knows the screen
    // edges and snapping); where it declines, the window follows the mouse
    // itself.
    QWindow *window = Widget()->windowHandle();
    // startSystemMove and startSystemResize return false where the platform does not support them;
    // then the press point and the current bounds are kept for TrackTo.
    const bool bySystem = window && (Hit == HTCAPTION ? window->startSystemMove() : window->startSystemResize(edges));
    if (bySystem)
        return;
    m_trackHit = Hit;
    m_trackStart = Screen;
    m_trackBounds = GetBoundsRect();
}

void TForm::TrackTo(TPoint Screen)
{
    // Example: a caption drag pressed at (100,100) on bounds left 50, top 50, with the mouse now
    // at (130,90), gives dx 30 and dy -10, so the form moves to (80,40) at the same size.
    const int dx = Screen.x - m_trackStart.x, dy = Screen.y - m_trackStart.y;
    TRect r = m_trackBounds;
    if (m_trackHit == HTCAPTION) {
        SetBounds(r.Left + dx, r.Top + dy, r.Width(), r.Height());
        return;
    }
    const QSize least = Widget()->minimumSize();
    // A sizing drag keeps the opposite edge fixed and at least the widget's minimum size, never
    // less than one pixel.
    const int minW = std::max(least.width(), 1), minH = std::max(least.height(), 1);
    const int h = m_trackHit;
    if (h == HTLEFT || h == HTTOPLEFT || h == HTBOTTOMLEFT)
        r.Left = std::min(r.Left + dx, r.Right - minW);
    if (h == HTRIGHT || h == HTTOPRIGHT || h == HTBOTTOMRIGHT)
        r.Right = std::max(r.Right + dx, r.Left + minW);
    if (h == HTTOP || h == HTTOPLEFT || h == HTTOPRIGHT)
        r.Top = std::min(r.Top + dy, r.Bottom - minH);
    if (h == HTBOTTOM || h == HTBOTTOMLEFT || h == HTBOTTOMRIGHT)
        r.Bottom = std::max(r.Bottom + dy, r.Top + minH);
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TForm::SetZoneCursor(int Hit)
{
    // m_zoneCursorHit starts at -1, so the first call always sets a cursor.
    if (Hit == m_zoneCursorHit)
        return;
    m_zoneCursorHit = Hit;
    switch (Hit) {
    case HTLEFT:
    case HTRIGHT: Widget()->setCursor(Qt::SizeHorCursor); break;
    case HTTOP:
    case HTBOTTOM: Widget()->setCursor(Qt::SizeVerCursor); break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: Widget()->setCursor(Qt::SizeFDiagCursor); break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: Widget()->setCursor(Qt::SizeBDiagCursor); break;
    // Any other code, HTCLIENT included, restores the control's own cursor.
    default: SetCursor(GetCursor()); break;
    }
}

void TForm::Minimize()
{
    // The flag is true only during the showMinimized call, so code reached from inside it can ask
    // IsMinimizingItself.
    m_minimizing = true;
    Widget()->showMinimized();
    m_minimizing = false;
}

bool TForm::IsShortCut(uint16_t Key, TShiftState Shift)
{
    // Only action lists the form owns directly are asked, in component order; the first one that
    // takes the key ends the search.
    for (int i = 0; i < GetComponentCount(); ++i)
        if (auto *list = dynamic_cast<TActionList *>(GetComponent(i)))
            if (list->IsShortCut(Key, Shift))
                return true;
    return false;
}

namespace {

// Offers CM_DIALOGKEY to the controls below Parent, depth first, until one
// takes it.
bool offerDialogKey(TWinControl *Parent, uint16_t Key)
{
    // Each control is asked before its own children, and the first nonzero CM_DIALOGKEY answer
    // ends the whole walk.
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl *c = Parent->GetControl(i);
        if (c->Perform(CM_DIALOGKEY, Key, 0) != 0)
            return true;
        if (auto *w = dynamic_cast<TWinControl *>(c); w && offerDialogKey(w, Key))
            return true;
    }
    return false;
}

} // namespace

bool TForm::DialogKey(uint16_t &Key, TShiftState Shift, TWinControl *From)
{
    // Other keys, and a null From, are left to their usual way.
    if ((Key != VK_ESCAPE && Key != VK_RETURN) || !From)
        return false;
    // The key goes with the question, as the system sends it: a control may
    // want Escape and Return alone, and only for a while.
    const LRESULT code = From->Perform(WM_GETDLGCODE, Key, 0);
    if (code & DLGC_WANTALLKEYS)
        return false;
    // The button's key handler may set Key to 0, and then no click follows; the key is used up
    // either way.
    if (Key == VK_RETURN && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && !Shift.Contains(ssAlt)) {
        From->KeyDown(Key, Shift);
        if (Key)
            From->Perform(BM_CLICK, 0, 0);
        Key = 0;
        return true;
    }
    const bool modal = IsModal(this);
    // Ending the dialog from the key handler, by setting ModalResult, also counts as using the
    // key.
    if (From == this || KeyPreview || modal) {
        KeyDown(Key, Shift);
        // A handler that ended the dialog used the key.
        if (Key == 0 || IsModalEnding(this)) {
            Key = 0;
            return true;
        }
    }
    // Key stays nonzero when no Default or Cancel button took it, yet true is still returned.
    if (modal && Shift.Empty() && offerDialogKey(this, Key))
        Key = 0;
    return true;
}

bool PushButtonDialogMessage(TWinControl *Button, bool Default, bool Cancel, TMessage &Message,
                             const std::function<void()> &Press)
{
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = DLGC_BUTTON | (Default ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return true;
    case CM_DIALOGKEY:
        Message.Result = 0;
        // Result 0 tells offerDialogKey the button did not take the key, so the search goes on.
        if (((Message.WParam == VK_RETURN && Default) || (Message.WParam == VK_ESCAPE && Cancel)) &&
            Button->GetEnabled() && Button->IsShowing()) {
            Press();
            Message.Result = 1;
        }
        return true;
    case BM_CLICK:
        Message.Result = 0;
        // Unlike CM_DIALOGKEY, BM_CLICK presses an enabled button even when it is not showing.
        if (Button->GetEnabled())
            Press();
        return true;
    default:
        return false;
    }
}

void TForm::Close()
{
    // Close goes through SetVisible, so OnHide fires and the transient parent is released; the
    // form object itself is not deleted.
    SetVisible(false);
}

TFrame::TFrame(TComponent *Owner) : TCustomControl(Owner)
{
    ControlStyle |= csAcceptsControls;
}

TForm *GetParentForm(const TControl *Control)
{
    const TControl *c = Control;
    // Climbs to the top of the parent chain. A null control, or a top that is not a form, gives
    // null; the const_cast only makes the result writable.
    while (c && c->GetParent())
        c = c->GetParent();
    return dynamic_cast<TForm *>(const_cast<TControl *>(c));
}
