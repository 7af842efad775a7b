// Standard controls over QLineEdit, QComboBox and QPushButton, each a child
// filling its control's window, which forwards the focus to it.
#include "stdctrls.h"

#include "controls_qt.h"

#include <QAbstractItemView>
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
    if (OnClick)
        OnClick(this);
}

void TTntButton::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    m_impl->button->setGeometry(0, 0, GetWidth(), GetHeight());
}
