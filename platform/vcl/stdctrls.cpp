// Standard controls over QLineEdit, QComboBox and QPushButton, each a child
// filling its control's window, which forwards the focus to it.
#include "stdctrls.h"

#include "controls_qt.h"
#include "dialogctrls.h"
#include "platform/win/gdi_qt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QString Q(const WideString &s) { return QString::fromStdU16String(s.str()); }
WideString W(const QString &s) { return WideString(s.toStdU16String()); }

// Offers each key press to the control's key handling first; a key the
// handlers set to 0 is swallowed.
class KeyForwarder : public QObject {
public:
    explicit KeyForwarder(std::function<bool(uint16_t, LPARAM)> keyDown) : m_keyDown(std::move(keyDown)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            const uint16_t vk = VirtualKeyOf(k->key());
            if (vk) {
                LPARAM l = 1;
                if (k->modifiers() & Qt::AltModifier)
                    l |= LPARAM(1) << 29;
                if (m_keyDown(vk, l))
                    return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool(uint16_t, LPARAM)> m_keyDown;
};

void Host(TWinControl *c, QWidget *inner)
{
    c->Widget()->setFocusProxy(inner);
    inner->setGeometry(0, 0, c->GetWidth(), c->GetHeight());
}

}  // namespace

// ---- TTntEdit ----

bool TTntEdit::ForwardKey(uint16_t Key, LPARAM Flags)
{
    m_keySwallowed = false;
    Perform(WM_KEYDOWN, Key, Flags);
    return m_keySwallowed;
}

void TTntEdit::KeyDown(uint16_t &Key, TShiftState Shift)
{
    TWinControl::KeyDown(Key, Shift);
    m_keySwallowed = Key == 0;
}

struct TTntEdit::Impl {
    QLineEdit *edit = nullptr;
    KeyForwarder *keys = nullptr;
};

TTntEdit::TTntEdit(TComponent *Owner) : TWinControl(Owner), m_impl(std::make_unique<Impl>())
{
    m_color = clWindow;
    SetTabStop(true);
    m_impl->edit = new QLineEdit(Widget());
    m_impl->keys = new KeyForwarder([this](uint16_t vk, LPARAM l) { return ForwardKey(vk, l); });
    m_impl->keys->setParent(m_impl->edit);
    m_impl->edit->installEventFilter(m_impl->keys);
    QObject::connect(m_impl->edit, &QLineEdit::textChanged, Widget(), [this](const QString &) {
        if (OnChange)
            OnChange(this);
    });
    Host(this, m_impl->edit);
    SetBounds(0, 0, 121, 21);
}

TTntEdit::~TTntEdit() = default;

WideString TTntEdit::GetText() const { return W(m_impl->edit->text()); }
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

bool TTntComboBox::ForwardKey(uint16_t Key, LPARAM Flags)
{
    m_keySwallowed = false;
    Perform(WM_KEYDOWN, Key, Flags);
    return m_keySwallowed;
}

void TTntComboBox::KeyDown(uint16_t &Key, TShiftState Shift)
{
    TWinControl::KeyDown(Key, Shift);
    m_keySwallowed = Key == 0;
}

struct TTntComboBox::Impl {
    QComboBox *combo = nullptr;
    KeyForwarder *keys = nullptr;
    bool filling = false;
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
    m_impl->keys = new KeyForwarder([this](uint16_t vk, LPARAM l) { return ForwardKey(vk, l); });
    m_impl->keys->setParent(c);
    c->installEventFilter(m_impl->keys);
    c->lineEdit()->installEventFilter(m_impl->keys);
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, Widget(), [this](const QString &) {
        if (OnChange)
            OnChange(this);
    });
    QObject::connect(c, qOverload<int>(&QComboBox::activated), Widget(), [this](int) {
        if (OnSelect)
            OnSelect(this);
        else if (OnChange)
            OnChange(this);
    });
    m_items->OnChange = [this](TObject *) { ItemsChanged(); };
    Host(this, c);
    SetBounds(0, 0, 145, 25);
}

TTntComboBox::~TTntComboBox() { m_items->OnChange = nullptr; }

void TTntComboBox::ItemsChanged()
{
    QComboBox *c = m_impl->combo;
    const QSignalBlocker block(c);
    const QString text = c->currentText();
    c->clear();
    for (int i = 0; i < m_items->Count(); ++i)
        c->addItem(Q(m_items->Get(i)));
    c->setCurrentIndex(-1);
    c->setEditText(text);
}

WideString TTntComboBox::GetText() const { return W(m_impl->combo->currentText()); }

void TTntComboBox::SetText(const WideString &Value)
{
    const QSignalBlocker block(m_impl->combo);
    const QString text = Q(Value);
    // The class library's combo box selects the item that has exactly this text.
    m_impl->combo->setCurrentIndex(m_impl->combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_impl->combo->setEditText(text);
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

void TTntComboBox::SelectAll() { m_impl->combo->lineEdit()->selectAll(); }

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
};

TTntButton::TTntButton(TComponent *Owner) : TWinControl(Owner), m_impl(std::make_unique<Impl>())
{
    SetTabStop(true);
    m_impl->button = new QPushButton(Widget());
    QObject::connect(m_impl->button, &QPushButton::clicked, Widget(), [this]() { Click(); });
    Host(this, m_impl->button);
    SetBounds(0, 0, 75, 25);
}

TTntButton::~TTntButton() = default;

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

QPushButton *TTntButton::PushButton() const { return m_impl->button; }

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
