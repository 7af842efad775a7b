// Standard controls over QLineEdit, QComboBox and QPushButton, each a child
// filling its control's window, which forwards the focus to it.
#include "stdctrls.h"

#include "controls_qt.h"
#include "dialogctrls.h"
#include "platform/win/gdi_qt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <utility>

namespace {

QString Q(const WideString &s) { return QString::fromStdU16String(s.str()); }
WideString W(const QString &s) { return WideString(s.toStdU16String()); }

// Offers each key press to the control's window first (its key handling and
// the form's); a key taken there is swallowed. With a character handler,
// the typed character goes to it next (WM_CHAR, OnKeyPress): it answers the
// character to type, 0 to drop it. A character of two code units (an
// emoji) goes to it as its first unit, as the system sends that first, and
// the answer holds for the whole character. What is left goes to the widget
// alone.
class KeyForwarder : public QObject {
public:
    explicit KeyForwarder(TWinControl *control, std::function<char16_t(char16_t, LPARAM)> keyPress = {})
        : m_control(control), m_keyPress(std::move(keyPress))
    {
    }
    // Where a replaced character is typed instead.
    std::function<void(char16_t)> insert;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            QPointer<QObject> alive(o);
            if (OfferKeyDown(m_control, k) || !alive)
                return true;
            const QString text = k->text();
            const bool oneCharacter =
                text.size() == 1 || (text.size() == 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate());
            if (m_keyPress && oneCharacter && !(k->modifiers() & Qt::ControlModifier)) {
                LPARAM l = 1;
                if (k->modifiers() & Qt::AltModifier)
                    l |= LPARAM(1) << 29;
                const char16_t typed = text.at(0).unicode();
                const char16_t key = m_keyPress(typed, l);
                if (key == 0 || !alive)
                    return true;
                if (key != typed && insert) {
                    insert(key);
                    return true;
                }
            }
            return KeepKeyIn(o, k);
        }
        return QObject::eventFilter(o, e);
    }

private:
    TWinControl *m_control;
    std::function<char16_t(char16_t, LPARAM)> m_keyPress;
};

// A line edit with a length limit cuts what is typed, pasted or set at that
// many code units, also between the two halves of a character beyond the
// Basic Multilingual Plane. Half a character is no text (a file holding it
// is no longer read), so in a full box a lone first half is taken out again.
// (Below the limit a first half may wait for its second one.)
class WholeCharacters : public QValidator {
public:
    explicit WholeCharacters(QLineEdit *edit) : QValidator(edit), m_edit(edit) {}
    State validate(QString &input, int &pos) const override
    {
        if (input.size() < m_edit->maxLength())
            return Acceptable;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (input.at(i).isHighSurrogate() && (i + 1 == input.size() || !input.at(i + 1).isLowSurrogate())) {
                input.remove(i, 1);
                if (pos > i)
                    --pos;
                --i;
            }
        }
        return Acceptable;
    }

private:
    QLineEdit *m_edit;
};

// The keyboard focus of the Qt widget inside a control is the control's:
// taking and losing it are the control's OnEnter and OnExit. A window or a
// menu coming to the front, or a combo box's own list dropping down, leaves
// the keyboard where it is within its own window, as the system's focus
// does: the control keeps it then, and gets it back without a second
// OnEnter.
class ControlFocus : public QObject {
public:
    explicit ControlFocus(TWinControl *control) : m_control(control) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::FocusIn:
            if (!m_has) {
                m_has = true;
                m_control->Perform(WM_SETFOCUS, 0, 0);
            }
            return false;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
            // A popup's own widgets taking the keyboard (a combo box's list)
            // are the popup too.
            if (m_has && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                !QApplication::activePopupWidget()) {
                m_has = false;
                m_control->Perform(WM_KILLFOCUS, 0, 0);
            }
            return false;
        }
        default:
            return false;
        }
    }

private:
    TWinControl *m_control;
    bool m_has = false;
};

// The line edit of a TTntEdit: its focus as above. A drag of files is no
// text for it: the drag goes on to the control's window, where a drop target
// may take the files, instead of the line edit typing their addresses into
// its text.
class EditFocusAndDrops : public ControlFocus {
public:
    using ControlFocus::ControlFocus;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (static_cast<QDropEvent *>(e)->mimeData()->hasUrls()) {
                e->ignore();
                return true;
            }
            return false;
        default:
            return ControlFocus::eventFilter(o, e);
        }
    }
};

void Host(TWinControl *c, QWidget *inner)
{
    c->Widget()->setFocusProxy(inner);
    inner->setGeometry(0, 0, c->GetWidth(), c->GetHeight());
}

}  // namespace

// ---- TTntEdit ----

struct TTntEdit::Impl {
    QLineEdit *edit = nullptr;
    KeyForwarder *keys = nullptr;
    EditFocusAndDrops *focusAndDrops = nullptr;
    // The text after the last change, and the one before the change being
    // told (GetTextBeforeChange).
    QString shown, before;
};


char16_t TTntEdit::ForwardChar(char16_t Key, LPARAM Flags)
{
    m_typed = 0;
    Perform(WM_CHAR, Key, Flags);
    return m_typed;
}

void TTntEdit::KeyPress(char16_t &Key)
{
    TWinControl::KeyPress(Key);
    m_typed = Key;
}

void TTntEdit::Dispatch(TMessage &Message)
{
    // The edit takes every character typed (none is a dialog hot key).
    if (Message.Msg == WM_GETDLGCODE) {
        Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS;
        return;
    }
    TWinControl::Dispatch(Message);
}

int TTntEdit::GetMaxLength() const
{
    const int n = m_impl->edit->maxLength();
    return n >= 32767 ? 0 : n;
}

void TTntEdit::SetMaxLength(int Value)
{
    m_impl->edit->setMaxLength(Value <= 0 ? 32767 : Value);
}

TFormBorderStyle TTntEdit::GetBorderStyle() const
{
    return m_impl->edit->hasFrame() ? bsSingle : bsNoneBorder;
}

void TTntEdit::SetBorderStyle(TFormBorderStyle Value)
{
    m_impl->edit->setFrame(Value != bsNoneBorder);
}

void TTntEdit::FontChanged()
{
    TWinControl::FontChanged();
    m_impl->edit->setFont(GetFont()->ToQFont());
}

TTntEdit::TTntEdit(TComponent *Owner) : TWinControl(Owner), m_impl(std::make_unique<Impl>())
{
    m_color = clWindow;
    SetTabStop(true);
    m_impl->edit = new QLineEdit(Widget());
    m_impl->edit->setMaxLength(32767);
    m_impl->edit->setValidator(new WholeCharacters(m_impl->edit));
    m_impl->keys = new KeyForwarder(this, [this](char16_t c, LPARAM l) { return ForwardChar(c, l); });
    m_impl->keys->insert = [this](char16_t c) { m_impl->edit->insert(QString(QChar(c))); };
    m_impl->keys->setParent(m_impl->edit);
    m_impl->edit->installEventFilter(m_impl->keys);
    m_impl->focusAndDrops = new EditFocusAndDrops(this);
    m_impl->focusAndDrops->setParent(m_impl->edit);
    m_impl->edit->installEventFilter(m_impl->focusAndDrops);
    QObject::connect(m_impl->edit, &QLineEdit::textChanged, Widget(), [this](const QString &) {
        // A text OnChange sets comes back here, and is told, before OnChange
        // returns.
        m_impl->before = std::exchange(m_impl->shown, m_impl->edit->text());
        if (OnChange)
            OnChange(this);
    });
    Host(this, m_impl->edit);
    SetBounds(0, 0, 121, 21);
}

TTntEdit::~TTntEdit()
{
    // The line edit goes after this control: its losing the keyboard then
    // is no OnExit of a control that is gone.
    delete m_impl->focusAndDrops;
}

WideString TTntEdit::GetText() const { return W(m_impl->edit->text()); }
WideString TTntEdit::GetTextBeforeChange() const { return W(m_impl->before); }
void TTntEdit::SetText(const WideString &Value)
{
    if (GetText() != Value)
        m_impl->edit->setText(Q(Value));
}
bool TTntEdit::GetReadOnly() const { return m_impl->edit->isReadOnly(); }
void TTntEdit::SetReadOnly(bool Value) { m_impl->edit->setReadOnly(Value); }
int TTntEdit::GetSelStart() const
{
    return m_impl->edit->hasSelectedText() ? m_impl->edit->selectionStart() : m_impl->edit->cursorPosition();
}
void TTntEdit::SetSelStart(int Value) { m_impl->edit->setCursorPosition(Value); }
int TTntEdit::GetSelLength() const { return int(m_impl->edit->selectedText().size()); }
void TTntEdit::SetSelLength(int Value)
{
    const int start = m_impl->edit->cursorPosition();
    if (Value <= 0)
        m_impl->edit->deselect();
    else
        m_impl->edit->setSelection(start, Value);
}
void TTntEdit::SelectAll() { m_impl->edit->selectAll(); }

void TTntEdit::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    m_impl->edit->setGeometry(0, 0, GetWidth(), GetHeight());
}

// ---- TTntComboBox ----

struct TTntComboBox::Impl {
    QComboBox *combo = nullptr;
    KeyForwarder *keys = nullptr;
    ControlFocus *focus = nullptr;
    bool filling = false;
    // The text of the line edit after its last change, and the one before
    // the edit being told (GetTextBeforeChange).
    QString shown, before;
};

TTntComboBox::TTntComboBox(TComponent *Owner)
    : TWinControl(Owner), m_impl(std::make_unique<Impl>()), m_items(std::make_unique<TTntStringList>())
{
    m_color = clWindow;
    SetTabStop(true);
    QComboBox *c = m_impl->combo = new QComboBox(Widget());
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    TakeWheelOnlyWithKeyboard(c);
    m_impl->keys = new KeyForwarder(this);
    m_impl->keys->setParent(c);
    c->installEventFilter(m_impl->keys);
    // An editable combo box holds the keyboard itself (its line edit hands
    // it on), and so it tells of taking and losing it.
    m_impl->focus = new ControlFocus(this);
    m_impl->focus->setParent(c);
    c->installEventFilter(m_impl->focus);
    ConnectEdit();
    QObject::connect(c, qOverload<int>(&QComboBox::activated), Widget(), [this](int) {
        m_impl->before = m_impl->combo->currentText();
        if (OnSelect)
            OnSelect(this);
        else if (OnChange)
            OnChange(this);
    });
    m_items->OnChange = [this](TObject *) { ItemsChanged(); };
    Host(this, c);
    SetBounds(0, 0, 145, 25);
}

TTntComboBox::~TTntComboBox()
{
    m_items->OnChange = nullptr;
    // Its losing the keyboard on the way is no OnExit of a control that is
    // gone.
    delete m_impl->focus;
    // The combo box goes after this control: a typed item that it takes
    // when its line edit loses the keyboard on the way runs no handler.
    m_impl->combo->blockSignals(true);
    if (QLineEdit *edit = m_impl->combo->lineEdit())
        edit->blockSignals(true);
}

void TTntComboBox::ConnectEdit()
{
    QLineEdit *edit = m_impl->combo->lineEdit();
    if (!edit)
        return;
    edit->installEventFilter(m_impl->keys);
    // A line edit tells of a typed change before it tells of the change
    // itself: the text it showed before is then still the one noted.
    m_impl->shown = edit->text();
    QObject::connect(edit, &QLineEdit::textEdited, Widget(), [this](const QString &) {
        m_impl->before = m_impl->shown;
        if (OnChange)
            OnChange(this);
    });
    QObject::connect(edit, &QLineEdit::textChanged, Widget(), [this, edit](const QString &) { m_impl->shown = edit->text(); });
}

void TTntComboBox::SetStyle(TComboBoxStyle Value)
{
    if (Value == m_style)
        return;
    m_style = Value;
    QComboBox *c = m_impl->combo;
    const QSignalBlocker block(c);
    const QString text = c->currentText();
    c->setEditable(Value == csDropDown);
    if (Value == csDropDown) {
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr);
        ConnectEdit();
        c->setEditText(text);
    } else {
        c->setCurrentIndex(c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

void TTntComboBox::FontChanged()
{
    TWinControl::FontChanged();
    m_impl->combo->setFont(GetFont()->ToQFont());
}

void TTntComboBox::ItemsChanged()
{
    QComboBox *c = m_impl->combo;
    const QSignalBlocker block(c);
    const QString text = c->currentText();
    c->clear();
    for (int i = 0; i < m_items->Count(); ++i)
        c->addItem(Q(m_items->Get(i)));
    // A drop-down list keeps its choice while the item is still there.
    c->setCurrentIndex(m_style == csDropDownList ? c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1);
    c->setEditText(text);
}

WideString TTntComboBox::GetText() const { return W(m_impl->combo->currentText()); }
WideString TTntComboBox::GetTextBeforeChange() const { return W(m_impl->before); }

void TTntComboBox::SetText(const WideString &Value)
{
    QComboBox *c = m_impl->combo;
    const QSignalBlocker block(c);
    const QString text = Q(Value);
    // The class library's combo box selects the item that has exactly this text.
    const int item = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QLineEdit *edit = c->lineEdit();
    if (edit && edit->text() == text) {
        // Nothing to type again: the caret stays where the user left it.
        if (c->currentIndex() != item) {
            const int caret = edit->cursorPosition();
            c->setCurrentIndex(item);
            c->setEditText(text);
            edit->setCursorPosition(caret);
        }
        return;
    }
    c->setCurrentIndex(item);
    c->setEditText(text);
}

int TTntComboBox::GetSelStart() const
{
    const QLineEdit *edit = m_impl->combo->lineEdit();
    if (!edit)
        return 0;
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void TTntComboBox::SetSelStart(int Value)
{
    if (QLineEdit *edit = m_impl->combo->lineEdit())
        edit->setCursorPosition(Value);
}

int TTntComboBox::GetItemIndex() const { return m_impl->combo->currentIndex(); }

void TTntComboBox::SetItemIndex(int Value)
{
    const QSignalBlocker block(m_impl->combo);
    if (Value < 0 || Value >= m_items->Count()) {
        const QString text = m_impl->combo->currentText();
        m_impl->combo->setCurrentIndex(-1);
        m_impl->combo->setEditText(text);
        return;
    }
    m_impl->combo->setCurrentIndex(Value);
}

bool TTntComboBox::GetDroppedDown() const
{
    return m_impl->combo->view() && m_impl->combo->view()->isVisible();
}

void TTntComboBox::SetDroppedDown(bool Value)
{
    if (Value)
        m_impl->combo->showPopup();
    else
        m_impl->combo->hidePopup();
}

void TTntComboBox::SelectAll()
{
    if (QLineEdit *edit = m_impl->combo->lineEdit())
        edit->selectAll();
}

int TTntComboBox::FindItem(const WideString &Text) const
{
    const WideString upper = Text.UpperCase();
    for (int i = 0; i < m_items->Count(); ++i)
        if (m_items->Get(i).UpperCase() == upper)
            return i;
    return -1;
}

void TTntComboBox::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    m_impl->combo->setGeometry(0, 0, GetWidth(), GetHeight());
}

void TTntComboBox::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_LBUTTONDBLCLK) {
        if (OnDblClick)
            OnDblClick(this);
        return;
    }
    TWinControl::Dispatch(Message);
}

// ---- TTntButton ----

struct TTntButton::Impl {
    QPushButton *button = nullptr;
    ControlFocus *focus = nullptr;
};

TTntButton::TTntButton(TComponent *Owner) : TWinControl(Owner), m_impl(std::make_unique<Impl>())
{
    SetTabStop(true);
    m_impl->button = new QPushButton(Widget());
    QObject::connect(m_impl->button, &QPushButton::clicked, Widget(), [this]() { Click(); });
    m_impl->focus = new ControlFocus(this);
    m_impl->focus->setParent(m_impl->button);
    m_impl->button->installEventFilter(m_impl->focus);
    Host(this, m_impl->button);
    SetBounds(0, 0, 75, 25);
}

TTntButton::~TTntButton()
{
    // The push button goes after this control: its losing the keyboard then
    // is no OnExit of a control that is gone.
    delete m_impl->focus;
}

void TTntButton::SetCaption(const WideString &c)
{
    TWinControl::SetCaption(c);
    m_impl->button->setText(Q(c));
}

void TTntButton::Click()
{
    if (ModalResult != mrNone)
        if (TForm *form = GetParentForm(this))
            form->SetModalResult(ModalResult);
    if (OnClick)
        OnClick(this);
}

void TTntButton::Dispatch(TMessage &Message)
{
    if (PushButtonDialogMessage(this, Default, Cancel, Message, [this] { Click(); }))
        return;
    TWinControl::Dispatch(Message);
}

QPushButton *TTntButton::PushButton() const { return m_impl->button; }

void TTntButton::SetFocusOnClick(bool Value)
{
    // The window and the Qt button inside it alike: a click on the button
    // would otherwise give the window the keyboard, and so the button.
    const Qt::FocusPolicy policy = Value ? Qt::StrongFocus : Qt::TabFocus;
    Widget()->setFocusPolicy(policy);
    m_impl->button->setFocusPolicy(policy);
}

void TTntButton::FontChanged()
{
    TWinControl::FontChanged();
    m_impl->button->setFont(GetFont()->ToQFont());
}

void TTntButton::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    m_impl->button->setGeometry(0, 0, GetWidth(), GetHeight());
}

// ---- TCheckBox ----

struct TCheckBox::Impl {
    QCheckBox *box = nullptr;
};

namespace {
Qt::CheckState qtState(TCheckBoxState s)
{
    return s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked;
}
} // namespace

TCheckBox::TCheckBox(TComponent *Owner) : TWinControl(Owner), m_impl(std::make_unique<Impl>())
{
    ParentColor = true;
    SetTabStop(true);
    QCheckBox *box = m_impl->box = new QCheckBox(Widget());
    box->setFont(GetFont()->ToQFont());
    // The user's click: the box has toggled itself already; the state
    // follows and OnClick reports it.
    QObject::connect(box, &QCheckBox::clicked, Widget(), [this](bool) {
        TCheckBoxState next;
        switch (m_state) {
        case cbUnchecked: next = cbChecked; break;
        case cbChecked: next = m_allowGrayed ? cbGrayed : cbUnchecked; break;
        default: next = cbUnchecked; break;
        }
        SetState(next);
    });
    Host(this, box);
    SetBounds(0, 0, 97, 17);
}

TCheckBox::~TCheckBox() = default;

void TCheckBox::SetCaption(const WideString &c)
{
    TWinControl::SetCaption(c);
    m_impl->box->setText(Q(c));
}

void TCheckBox::SetState(TCheckBoxState Value)
{
    {
        // The box shows the state whoever set it (Qt has already toggled it
        // on a click, perhaps differently).
        const QSignalBlocker block(m_impl->box);
        m_impl->box->setTristate(m_allowGrayed || Value == cbGrayed);
        m_impl->box->setCheckState(qtState(Value));
    }
    if (Value == m_state)
        return;
    m_state = Value;
    Click();
}

void TCheckBox::SetAllowGrayed(bool Value)
{
    m_allowGrayed = Value;
    m_impl->box->setTristate(Value || m_state == cbGrayed);
}

void TCheckBox::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    m_impl->box->setGeometry(0, 0, GetWidth(), GetHeight());
}

void TCheckBox::FontChanged()
{
    TWinControl::FontChanged();
    m_impl->box->setFont(GetFont()->ToQFont());
    QPalette pal = m_impl->box->palette();
    pal.setColor(QPalette::WindowText, QColorOf(ColorToRGB(GetFont()->GetColor())));
    m_impl->box->setPalette(pal);
}

void TCheckBox::EnabledChanged()
{
    m_impl->box->setEnabled(GetEnabled());
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent *Owner) : TCustomControl(Owner)
{
    ParentColor = true;
    ControlStyle |= csAcceptsControls;
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::Paint()
{
    QPainter *p = PainterOf(GetCanvas()->GetHandle());
    if (!p)
        return;
    const QFont font = GetFont()->ToQFont();
    const QFontMetrics metrics(font);
    const QString text = Q(GetCaption());
    const int top = metrics.height() / 2;
    const int w = GetWidth(), h = GetHeight();
    // An etched frame: a shadow line with a highlight line inside it.
    const QColor shadow(160, 160, 160), light(255, 255, 255);
    p->setPen(shadow);
    p->drawRect(QRect(0, top, w - 2, h - top - 2));
    p->setPen(light);
    p->drawRect(QRect(1, top + 1, w - 2, h - top - 2));
    if (text.isEmpty())
        return;
    const int textWidth = metrics.horizontalAdvance(text);
    const QRect textRect(8, 0, std::min(textWidth + 4, std::max(0, w - 16)), metrics.height());
    p->fillRect(textRect, QColorOf(ColorToRGB(EffectiveColor())));
    p->setFont(font);
    p->setPen(QColorOf(ColorToRGB(GetFont()->GetColor())));
    p->drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// ---- TStaticText ----

TStaticText::TStaticText(TComponent *Owner) : TCustomControl(Owner)
{
    ParentColor = true;
    SetBounds(0, 0, 65, 17);
}

void TStaticText::SetCaption(const WideString &c)
{
    TCustomControl::SetCaption(c);
    AdjustSize();
}

void TStaticText::SetAlignment(TAlignment Value)
{
    m_alignment = Value;
    Invalidate();
}

void TStaticText::SetBorderStyle(TStaticBorderStyle Value)
{
    m_borderStyle = Value;
    AdjustSize();
    Invalidate();
}

void TStaticText::SetShowAccelChar(bool Value)
{
    m_showAccelChar = Value;
    AdjustSize();
    Invalidate();
}

void TStaticText::SetAutoSize(bool Value)
{
    m_autoSize = Value;
    AdjustSize();
}

void TStaticText::FontChanged()
{
    TCustomControl::FontChanged();
    AdjustSize();
}

void TStaticText::AdjustSize()
{
    if (!m_autoSize)
        return;
    const QFontMetrics metrics(GetFont()->ToQFont());
    const int flags = m_showAccelChar ? int(Qt::TextShowMnemonic) : 0;
    const QSize size = metrics.size(flags, Q(GetCaption()));
    const int border = m_borderStyle == sbsNone ? 0 : 2;
    SetBounds(GetLeft(), GetTop(), size.width() + 2 * border, size.height() + 2 * border);
}

void TStaticText::WndProc(TMessage &Message)
{
    // A transparent one leaves its background as its parent painted it.
    if (Message.Msg == WM_ERASEBKGND && Transparent) {
        Message.Result = 1;
        return;
    }
    TCustomControl::WndProc(Message);
}

void TStaticText::Paint()
{
    QPainter *p = PainterOf(GetCanvas()->GetHandle());
    if (!p)
        return;
    const int w = GetWidth(), h = GetHeight();
    int inset = 0;
    if (m_borderStyle == sbsSingle) {
        p->setPen(QColor(100, 100, 100));
        p->drawRect(QRect(0, 0, w - 1, h - 1));
        inset = 1;
    } else if (m_borderStyle == sbsSunken) {
        p->fillRect(QRect(0, 0, w, 1), QColor(160, 160, 160));
        p->fillRect(QRect(0, 0, 1, h), QColor(160, 160, 160));
        p->fillRect(QRect(0, h - 1, w, 1), QColor(255, 255, 255));
        p->fillRect(QRect(w - 1, 0, 1, h), QColor(255, 255, 255));
        inset = 1;
    }
    p->setFont(GetFont()->ToQFont());
    p->setPen(GetEnabled() ? QColorOf(ColorToRGB(GetFont()->GetColor())) : QColor(109, 109, 109));
    int flags = Qt::AlignTop | Qt::TextWordWrap;
    flags |= m_alignment == taRightJustify ? Qt::AlignRight : m_alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    if (m_showAccelChar)
        flags |= Qt::TextShowMnemonic;
    QString text = Q(GetCaption());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!m_showAccelChar)
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    p->drawText(QRect(inset, inset, w - 2 * inset, h - 2 * inset), flags, text);
}

// ---- TTntListBox ----

namespace {
// The list of a list box. A press of the left button selects the line
// under the pointer and its release reports the choice (a list box tells
// its owner on the release, after the line is selected); a selection that
// changes without the mouse (the arrow keys) is reported at once.
class ListBoxWidget : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> chosen;
    bool pressed = false;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        pressed = pressed || e->button() == Qt::LeftButton;
        QListWidget::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        pressed = pressed || e->button() == Qt::LeftButton;
        QListWidget::mouseDoubleClickEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QListWidget::mouseReleaseEvent(e);
        if (e->button() != Qt::LeftButton || !pressed)
            return;
        pressed = false;
        if (count() > 0 && chosen)
            chosen();
    }
};
}  // namespace

struct TTntListBox::Impl {
    ListBoxWidget *list = nullptr;
};

TTntListBox::TTntListBox(TComponent *Owner)
    : TWinControl(Owner), m_impl(std::make_unique<Impl>()), m_items(std::make_unique<TTntStringList>())
{
    m_color = clWindow;
    SetTabStop(true);
    ListBoxWidget *l = m_impl->list = new ListBoxWidget(Widget());
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setUniformItemSizes(true);
    l->setFont(GetFont()->ToQFont());
    // Reported once the line is selected, so OnClick reads the new choice.
    l->chosen = [this] {
        if (!m_syncing)
            Click();
    };
    QObject::connect(l, &QListWidget::itemSelectionChanged, Widget(), [this, l] {
        if (!m_syncing && !l->pressed)
            Click();
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, Widget(), [this](QListWidgetItem *) { DblClick(); });
    m_items->OnChange = [this](TObject *) { ItemsChanged(); };
    Host(this, l);
    SetBounds(0, 0, 121, 97);
}

TTntListBox::~TTntListBox() { m_items->OnChange = nullptr; }

void TTntListBox::ItemsChanged()
{
    QListWidget *l = m_impl->list;
    ++m_syncing;
    const int row = l->currentRow();
    l->clear();
    for (int i = 0; i < m_items->Count(); ++i) {
        auto *item = new QListWidgetItem(Q(m_items->Get(i)), l);
        if (m_itemHeight > 0)
            item->setSizeHint(QSize(0, m_itemHeight));
    }
    // The choice stays on its line while the line is still there.
    l->setCurrentRow(row < l->count() ? row : -1);
    --m_syncing;
}

int TTntListBox::GetItemIndex() const
{
    const int row = m_impl->list->currentRow();
    return m_impl->list->currentItem() && m_impl->list->currentItem()->isSelected() ? row : -1;
}

void TTntListBox::SetItemIndex(int Value)
{
    ++m_syncing;
    if (Value < 0 || Value >= Count()) {
        m_impl->list->setCurrentRow(-1);
        m_impl->list->clearSelection();
    } else {
        m_impl->list->setCurrentRow(Value);
    }
    --m_syncing;
}

void TTntListBox::SetItemHeight(int Value)
{
    m_itemHeight = Value;
    ItemsChanged();
}

void TTntListBox::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    m_impl->list->setGeometry(0, 0, GetWidth(), GetHeight());
}

void TTntListBox::FontChanged()
{
    TWinControl::FontChanged();
    m_impl->list->setFont(GetFont()->ToQFont());
}
