#include "calyravalueeditor.h"

#include "model/calyrautils.h"
#include "platform/win/beep.h"
#include "platform/win/drawtext.h"
#include "platform/win/input.h"
#include "platform/win/msgbox.h"

#include <QComboBox>
#include <QEvent>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The wheel over the in-place combo box while it holds the keyboard and its
// list is closed: told to the editor instead of choosing on its own. Any
// other wheel goes on as it came.
class TWheelChoice : public QObject {
public:
    TWheelChoice(TTntComboBox *Box, std::function<void(int)> Turned) : m_box(Box), m_turned(std::move(Turned)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Wheel || !m_box->Focused() || m_box->GetDroppedDown())
            return QObject::eventFilter(o, e);
        auto *wheel = static_cast<QWheelEvent *>(e);
        wheel->accept();
        m_turned(wheel->angleDelta().y());
        return true;
    }

private:
    TTntComboBox *m_box;
    std::function<void(int)> m_turned;
};

constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGrey = 0x808080;
constexpr COLORREF kBlack = 0x000000;

}  // namespace

TCalyraValueEditor::TCalyraValueEditor(TComponent *Owner) : TTntScrollBox(Owner)
{
    DoubleBuffered = true;
    m_labels = new TTntStringList();
    m_values = new TTntStringList();
    m_textBox = new TTntEdit(this);
    m_textBox->SetParent(this);
    m_button = new TTntButton(this);
    m_button->SetParent(this);
    m_comboBox = new TTntComboBox(this);
    m_comboBox->SetParent(this);
    m_paintBox = new TPaintBox(this);
    m_paintBox->SetParent(this);

    m_button->SetCaption(u"...");
    for (TWinControl *c : {static_cast<TWinControl *>(m_textBox), static_cast<TWinControl *>(m_button),
                           static_cast<TWinControl *>(m_comboBox)}) {
        c->SetVisible(false);
        c->DoubleBuffered = true;
        c->SetTabStop(false);
    }
    m_paintBox->ParentColor = false;
    m_paintBox->SetColor(clWindow);
    m_paintBox->SetBounds(0, 0, GetWidth(), 1);
    SetColor(clSkyBlue);
    VertScrollBar()->Smooth = VertScrollBar()->Tracking = true;
    HorzScrollBar()->Smooth = HorzScrollBar()->Tracking = true;
    HorzScrollBar()->Visible = false;
    m_rowHeight = m_comboBox->GetHeight() - 3;

    m_paintBox->OnPaint = [this](TObject *s) { PaintBoxPaint(s); };
    m_paintBox->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        PaintBoxMouseDown(s, b, sh, x, y);
    };
    m_paintBox->OnMouseMove = [this](TObject *s, TShiftState sh, int x, int y) { PaintBoxMouseMove(s, sh, x, y); };
    OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) { PaintBoxMouseDown(s, b, sh, x, y); };
    m_labels->OnChange = [this](TObject *s) { LabelsChanged(s); };
    m_values->OnChange = [this](TObject *s) { ValuesChanged(s); };
    OnResize = [this](TObject *s) { InternalOnResize(s); };
    auto keys = [this](TObject *s, uint16_t &k, TShiftState sh) { InternalOnKeyDown(s, k, sh); };
    m_textBox->OnKeyDown = keys;
    m_comboBox->OnKeyDown = keys;
    m_button->OnKeyDown = keys;
    m_button->OnClick = [this](TObject *s) { InternalOnButtonClick(s); };
    m_textBox->OnChange = [this](TObject *s) { InternalOnChange(s); };
    m_comboBox->OnChange = [this](TObject *s) { InternalOnChange(s); };
    m_comboBox->OnSelect = [this](TObject *s) { InternalOnSelect(s); };
    auto exits = [this](TObject *s) { InternalOnExit(s); };
    m_textBox->OnExit = exits;
    m_comboBox->OnExit = exits;
    m_button->OnExit = exits;
    m_comboBox->OnDblClick = [this](TObject *s) { InternalOnComboBoxDblClick(s); };
    // The wheel on the combo box that holds the keyboard chooses as typing
    // does (WheelChoice).
    if (QComboBox *combo = m_comboBox->Widget()->findChild<QComboBox *>()) {
        auto *wheel = new TWheelChoice(m_comboBox, [this](int Delta) { WheelChoice(Delta); });
        wheel->setParent(combo);
        combo->installEventFilter(wheel);
    }
    // While a row is being edited its editor keeps Escape and Return from
    // the dialog's keys (Tab still leaves it).
    for (TWinControl *c : {static_cast<TWinControl *>(m_textBox), static_cast<TWinControl *>(m_comboBox)}) {
        const TWndMethod inherited = c->GetWindowProc();
        c->SetWindowProc([this, inherited](TMessage &m) {
            inherited(m);
            if (m.Msg == WM_GETDLGCODE && IsEditing() && (m.WParam == VK_ESCAPE || m.WParam == VK_RETURN))
                m.Result |= DLGC_WANTALLKEYS;
        });
    }
}

TCalyraValueEditor::~TCalyraValueEditor()
{
    OnResize = nullptr;
    m_textBox->OnExit = nullptr;
    m_comboBox->OnExit = nullptr;
    m_button->OnExit = nullptr;
    m_labels->OnChange = nullptr;
    m_values->OnChange = nullptr;
    delete m_paintBox;
    delete m_comboBox;
    delete m_button;
    delete m_textBox;
    delete m_values;
    delete m_labels;
}

void TCalyraValueEditor::RepaintRows()
{
    if (GetVisible())
        m_paintBox->Invalidate();
}

eCalyraEditorType TCalyraValueEditor::EditorType(int idx)
{
    eCalyraEditorType et = etEdit;
    if (OnGetEditorType)
        OnGetEditorType(this, idx, et);
    return et;
}

// ---- properties ----

void TCalyraValueEditor::SetRowHeight(int Value)
{
    if (Value == m_rowHeight)
        return;
    m_rowHeight = Value;
    m_paintBox->SetHeight(m_labels->Count() * m_rowHeight + 1);
    UpdateScrollBars();
    RepaintRows();
}

void TCalyraValueEditor::SetMaxLabelsWidth(int Value)
{
    if (Value == m_maxLabelsWidth)
        return;
    m_maxLabelsWidth = Value;
    RepaintRows();
}

void TCalyraValueEditor::SetSelectedIndex(int v)
{
    if (v == m_selectedIndex)
        return;
    // Another row ends the typing in this one.
    CommitPendingEdit();
    m_selectedIndex = (v >= 0 && v < m_labels->Count()) ? v : -1;
    ShowEditor(this, m_selectedIndex);
    RepaintRows();
    if (OnSelect)
        OnSelect(this, v);
}

void TCalyraValueEditor::CleanUp(TObject *)
{
    const TOwnChange own(m_ownChange);
    m_differing.clear();
    for (int i = 0; i < m_values->Count(); ++i)
        m_values->Put(i, WideString());
}

// ---- the in-place editor ----

void TCalyraValueEditor::ShowEditor(TObject *, int idx)
{
    // The keyboard moving while the editors are hidden and shown is no
    // leaving of the row, and filling them is no typing.
    const TOwnChange own(m_ownChange);
    m_comboBox->Hide();
    m_textBox->Hide();
    m_button->Hide();
    MoveTo(TTyping::Idle);
    if (idx == -1 || !OnGetEditorType)
        return;

    const WideString value = m_values->Get(idx);  // empty without an entry
    const eCalyraEditorType kind = EditorType(idx);
    m_buttonSharesRow = false;

    switch (kind) {
    case etComboBox:
    case etComboList: {
        m_comboBox->SetText(value);
        TTntStringList items;
        if (OnGetComboBoxItems)
            OnGetComboBoxItems(this, idx, &items);
        m_comboBox->GetItems()->Assign(&items);
        break;
    }
    case etDropDownList: {
        TTntStringList items;
        if (OnGetComboBoxItems) {
            OnGetComboBoxItems(this, idx, &items);
        } else {
            items.Add(u"false");
            items.Add(u"true");
        }
        m_comboBox->GetItems()->Assign(&items);
        const int i = m_comboBox->GetItems()->IndexOf(value);
        if (i >= 0) {
            m_comboBox->SetItemIndex(i);
        } else {
            m_comboBox->SetItemIndex(-1);
            m_comboBox->SetText(value);
        }
        break;
    }
    default:  // etEdit, etReadOnlyEdit, etEditButton, and any other answer
        m_textBox->SetText(value);
        m_textBox->SetReadOnly(kind == etReadOnlyEdit);
        m_buttonSharesRow = kind == etEditButton;
        break;
    }
    m_shownText = value;

    RealignControls(this);

    switch (kind) {
    case etComboBox:
    case etComboList:
    case etDropDownList:
        m_comboBox->Show();
        m_comboBox->SetFocus();
        break;
    case etEditButton:
        m_button->Show();
        m_textBox->Show();
        m_textBox->SetFocus();
        break;
    case etReadOnlyEdit:
        m_textBox->Show();
        m_textBox->SetFocus();
        m_textBox->SetSelStart(m_textBox->GetText().Length());
        m_textBox->SetSelLength(0);
        break;
    default:
        m_textBox->Show();
        m_textBox->SetFocus();
        break;
    }

    Repaint();
    const int top = idx * m_rowHeight;
    const int bottom = (idx + 1) * m_rowHeight;
    const int pos = VertScrollBar()->GetPosition();
    if (pos > top)
        VertScrollBar()->SetPosition(top);
    else if (bottom > pos + GetHeight())
        VertScrollBar()->SetPosition(bottom - GetHeight());
    RealignControls(this);
}

void TCalyraValueEditor::RealignControls(TObject *)
{
    if (m_selectedIndex < 0)
        return;
    int W = GetWidth();
    if (VertScrollBar()->IsScrollBarVisible())
        W -= ScrollBarWidth();
    m_paintBox->SetWidth(W);
    const int RH = m_rowHeight;
    const int L = std::min(W / 2, m_maxLabelsWidth) + 1;
    const int T = m_selectedIndex * RH + 1 - VertScrollBar()->GetPosition();
    m_textBox->SetBounds(L, T, m_buttonSharesRow ? W - L - RH : W - L, RH - 1);
    m_button->SetBounds(W - RH, T, RH, RH - 1);
    m_comboBox->SetBounds(L, T, W - L, RH);
}

void TCalyraValueEditor::InternalOnResize(TObject *Sender)
{
    if (m_paintBox->GetWidth() != GetWidth())
        m_paintBox->SetWidth(GetWidth());
    RealignControls(Sender);
}

// ---- typing and committing ----

void TCalyraValueEditor::MoveTo(TTyping To)
{
    if (To == m_typing)
        return;
    // A typing begins: the value it may have to put back.
    if (m_typing == TTyping::Idle && (To == TTyping::Live || To == TTyping::Pending)) {
        m_editStored = HasValue(m_selectedIndex) ? m_values->Get(m_selectedIndex) : WideString();
        m_editStart = HoldsDifferingValues(m_selectedIndex) ? std::nullopt : std::optional<WideString>(m_editStored);
    }
    m_typing = To;
}

void TCalyraValueEditor::InternalOnChange(TObject *)
{
    if (m_ownChange)
        return;
    TChange change;
    change.FromTextBox = m_textBox->GetVisible();
    if (change.FromTextBox) {
        change.Typed = m_textBox->GetText();
        change.Caret = m_textBox->GetSelStart();
        change.Before = m_textBox->GetTextBeforeChange();
    } else {
        change.Typed = m_comboBox->GetText();
        change.Caret = m_comboBox->GetSelStart();
        change.Before = m_comboBox->GetTextBeforeChange();
    }
    TakeChange(change);
}

WideString TCalyraValueEditor::AskOwner(const WideString &Told, int Caret, const WideString &Before)
{
    m_changeBefore = Before;
    m_changeCaret = Caret;
    WideString text = Told;
    if (OnValueEdited)
        OnValueEdited(this, m_selectedIndex, text);
    return text;
}

void TCalyraValueEditor::TakeChange(const TChange &Change)
{
    const bool list = !Change.FromTextBox && IsListKind(EditorType(m_selectedIndex));
    // 1. What the owner keeps of the change as typed. Over the sign of
    // differing values a change is never taken as typed: the sign is no
    // text.
    const bool overSign = ShowsDifferingValues() && !Change.Whole;
    WideString told = Change.Typed;
    int caret = Change.Caret;
    WideString text;
    bool taken = false;
    if (!overSign) {
        text = AskOwner(told, caret, Change.Before);
        taken = !list || StartsAnItem(text);
    }
    // 2. Else, over the sign, or over an item the list row shows, the change
    // replaces what was shown whole by what it put in. Over the sign, a
    // change the owner kept nothing of is refused without a word of ours
    // (the owner told the person why).
    bool ownerRefused = false;
    if (!taken && !Change.Whole && (overSign || (list && !m_shownText.IsEmpty() && m_comboBox->FindItem(m_shownText) >= 0))) {
        const std::u16string &t = Change.Typed.str();
        const TTextEdit span = EditedSpan(m_shownText.str(), t, Change.Caret);
        told = WideString(t.substr(span.Head, t.size() - span.Tail - span.Head));
        caret = told.Length();
        text = AskOwner(told, caret, WideString());
        ownerRefused = overSign && text.IsEmpty() && !told.IsEmpty();
        taken = !ownerRefused && (!list || StartsAnItem(text));
    }
    // 3. A refused change: the shown text comes back; a list row refuses
    // with the error beep.
    if (!taken) {
        if (!ownerRefused)
            MessageBeep(MB_ICONHAND);
        RefuseChange(Change);
        return;
    }
    // 4. The change is taken: the typing begins with the first; the owner
    // says whether it is stored at every change or at its end.
    if (m_typing == TTyping::Idle && m_selectedIndex >= 0) {
        bool realTime = RealTime;
        if (OnEditBegin)
            OnEditBegin(this, m_selectedIndex, realTime);
        MoveTo(realTime ? TTyping::Live : TTyping::Pending);
    }
    ShowTakenText(Change, told, caret, text);
    // 5. A typing stored at every change stores a text that is a value and
    // differs from the stored one; a text that is no value yet waits.
    if (m_typing == TTyping::Live && HasValue(m_selectedIndex) && text != m_values->Get(m_selectedIndex) &&
        IsValueText(text, list))
        Commit(true, false);
}

void TCalyraValueEditor::RefuseChange(const TChange &Change)
{
    // The caret goes back after what the edit took out.
    const size_t tail = EditedSpan(m_shownText.str(), Change.Typed.str(), Change.Caret).Tail;
    const int caret = int(m_shownText.str().size() - tail);
    const TOwnChange own(m_ownChange);
    if (Change.FromTextBox) {
        m_textBox->SetText(m_shownText);
        m_textBox->SetSelStart(caret);
    } else {
        m_comboBox->SetText(m_shownText);
        m_comboBox->SetSelStart(caret);
    }
}

void TCalyraValueEditor::ShowTakenText(const TChange &Change, const WideString &Told, int Caret,
                                       const WideString &Text)
{
    // The editor shows the text as the owner left it, also when that is the
    // stored value again (a cut text), so it never shows what is not kept.
    const TOwnChange own(m_ownChange);
    if (Change.FromTextBox)
        m_textBox->SetText(Text);
    else if (m_comboBox->GetText() != Text)
        m_comboBox->SetText(Text);
    m_shownText = Text;
    if (Text == Change.Typed)
        return;
    // What stood before the caret and still begins the text stays before it
    // (the owner added something after it); else what stood after the caret
    // and is still at the end of the text stays after it: a refused
    // character does not move the caret.
    const std::u16string &before = Told.str(), &after = Text.str();
    const size_t at = size_t(std::clamp(Caret, 0, int(before.size())));
    int place;
    if (after.compare(0, at, before, 0, at) == 0) {
        place = int(at);
    } else {
        size_t tail = 0;
        const size_t most = std::min(before.size() - at, after.size());
        while (tail < most && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
            ++tail;
        place = int(after.size() - tail);
    }
    if (Change.FromTextBox)
        m_textBox->SetSelStart(place);
    else
        m_comboBox->SetSelStart(place);
}

bool TCalyraValueEditor::IsValueText(const WideString &Text, bool List)
{
    // A list row's text that only begins an item is not a value yet: it
    // waits for the rest. So does the empty text, also where the list holds
    // an empty item that only keeps the places of the others.
    if (List)
        return !Text.IsEmpty() && m_comboBox->FindItem(Text) >= 0;
    bool isValue = true;
    if (OnGetIsValue)
        OnGetIsValue(this, m_selectedIndex, Text, isValue);
    return isValue;
}

void TCalyraValueEditor::InternalOnSelect(TObject *Sender)
{
    InternalOnChange(Sender);
    // A chosen item is a whole value: a typing that waits for its end ends.
    if (m_typing == TTyping::Pending)
        FinishEdit(true);
}

void TCalyraValueEditor::WheelChoice(int Delta)
{
    // An empty item only keeps the places of the others: the wheel passes
    // it.
    const TTntStringList *items = m_comboBox->GetItems();
    const int step = Delta > 0 ? -1 : 1;
    int next = ShownItem() + step;
    while (next >= 0 && next < items->Count() && items->Get(next).IsEmpty())
        next += step;
    if (Delta == 0 || next < 0 || next >= items->Count())
        return;
    TChange change;
    change.FromTextBox = false;
    change.Before = m_comboBox->GetText();
    change.Whole = true;
    {
        const TOwnChange own(m_ownChange);
        m_comboBox->SetItemIndex(next);
    }
    change.Typed = m_comboBox->GetText();
    change.Caret = change.Typed.Length();
    TakeChange(change);
}

bool TCalyraValueEditor::StartsAnItem(const WideString &Text) const
{
    const WideString upper = Text.UpperCase();
    const TTntStringList *items = m_comboBox->GetItems();
    if (upper.IsEmpty())
        return true;
    for (int i = 0; i < items->Count(); ++i)
        if (items->Get(i).UpperCase().str().starts_with(upper.str()))
            return true;
    return false;
}

int TCalyraValueEditor::OnlyItemStartedBy(const WideString &Text) const
{
    // The empty text begins every item, but it is no entry: it completes to
    // none, also where the list offers a single item.
    if (Text.IsEmpty())
        return -1;
    const std::u16string upper = Text.UpperCase().str();
    const TTntStringList *items = m_comboBox->GetItems();
    int found = -1;
    for (int i = 0; i < items->Count(); ++i) {
        const std::u16string item = items->Get(i).UpperCase().str();
        if (item.empty() || !item.starts_with(upper))
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

int TCalyraValueEditor::ShownItem() const
{
    // The box's own current item is where it was last put: typing does not
    // move it, so the text decides.
    const WideString text = m_comboBox->GetText();
    return text.IsEmpty() ? -1 : m_comboBox->FindItem(text);
}

bool TCalyraValueEditor::ValidateValue(TObject *)
{
    return Commit(true, true);
}

bool TCalyraValueEditor::Commit(bool Refocus, bool Ending)
{
    // Whatever happens while a value is stored (the owner's veto may ask the
    // person) does not store again.
    if (!OnValueChanging || m_typing == TTyping::Storing)
        return true;
    auto putBack = [&] {
        if (Refocus)
            ShowEditor(this, m_selectedIndex);
        else
            RefillEditor();
    };
    // 1. The value: a list row's is the item its text names, or, at the end
    // of a typing, the one item its text begins. Where nothing was typed, a
    // list row's text that names no item gives way to the stored value, and
    // the sign of differing values stores nothing.
    const bool typed = m_typing != TTyping::Idle;
    const eCalyraEditorType kind = EditorType(m_selectedIndex);
    const bool list = IsListKind(kind);
    WideString value = kind == etComboBox || list ? m_comboBox->GetText() : m_textBox->GetText();
    int comboIndex = -1;
    if (!typed && HoldsDifferingValues(m_selectedIndex))
        return true;
    if (!typed && list && !IsValueText(value, true)) {
        putBack();
        return true;
    }
    if (typed && !IsValueText(value, list)) {
        const int completed = list && Ending ? OnlyItemStartedBy(value) : -1;
        if (completed < 0) {
            if (!Ending)
                return true;
            // Refused: the row holds, and shows, what it held when the
            // typing began.
            MessageBeep(MB_ICONHAND);
            GiveBackEditStart();
            putBack();
            return false;
        }
        value = m_comboBox->GetItems()->Get(completed);
    }
    if (list) {
        comboIndex = m_comboBox->FindItem(value);
        value = m_comboBox->GetItems()->Get(comboIndex);
        if (m_comboBox->GetText() != value) {
            {
                const TOwnChange own(m_ownChange);
                m_comboBox->SetText(value);
            }
            m_comboBox->SelectAll();
            m_shownText = value;
        }
    }
    // 2. The same value again stores nothing.
    if (HasValue(m_selectedIndex) && !HoldsDifferingValues(m_selectedIndex) && m_values->Get(m_selectedIndex) == value)
        return true;
    // 3. The owner's veto, then the store. A refused value gives back what
    // the typing began with.
    if (!Store(value, comboIndex)) {
        GiveBackEditStart();
        putBack();
        return false;
    }
    return true;
}

bool TCalyraValueEditor::Store(const WideString &Value, int ComboIndex)
{
    const TTyping from = m_typing;
    MoveTo(TTyping::Storing);
    bool accept = true;
    try {
        OnValueChanging(this, m_selectedIndex, Value, accept);
        if (accept && HasValue(m_selectedIndex)) {
            const int row = m_selectedIndex;
            m_editStored = Value;
            if (size_t(row) < m_differing.size())
                m_differing[size_t(row)] = false;
            m_values->Put(row, Value);
            if (OnValueChanged)
                OnValueChanged(this, row, Value, ComboIndex);
        }
    } catch (...) {
        if (m_typing == TTyping::Storing)
            MoveTo(from);
        throw;
    }
    // Whatever ended the typing meanwhile (the editor shown again) stays.
    if (m_typing == TTyping::Storing)
        MoveTo(from);
    return accept;
}

void TCalyraValueEditor::GiveBackEditStart()
{
    // Only a typing stored at every change has stored anything; the sign of
    // differing values is no value to give back. A list row's value that
    // is none of its items now (the owner offers fewer than the row held)
    // goes back by its text alone.
    const int row = m_selectedIndex;
    if (m_typing != TTyping::Live || !m_editStart || !HasValue(row) || m_values->Get(row) == *m_editStart)
        return;
    const WideString start = *m_editStart;
    const int comboIndex = IsListKind(EditorType(row)) && !start.IsEmpty() ? m_comboBox->FindItem(start) : -1;
    Store(start, comboIndex);
}

bool TCalyraValueEditor::FinishEdit(bool Refocus)
{
    const bool stored = Commit(Refocus, true);
    if (m_typing != TTyping::Storing)
        MoveTo(TTyping::Idle);
    return stored;
}

bool TCalyraValueEditor::CommitPendingEdit()
{
    if (m_typing != TTyping::Pending)
        return true;
    return FinishEdit(false);
}

bool TCalyraValueEditor::EndEdit()
{
    if (m_typing != TTyping::Live && m_typing != TTyping::Pending)
        return true;
    return FinishEdit(false);
}

void TCalyraValueEditor::FillShownEditor(const WideString &Value)
{
    const eCalyraEditorType kind = EditorType(m_selectedIndex);
    const TOwnChange own(m_ownChange);
    switch (kind) {
    case etComboBox:
        m_comboBox->SetText(Value);
        break;
    case etComboList:
    case etDropDownList:
        m_comboBox->SetText(Value);
        m_comboBox->SetItemIndex(m_comboBox->GetItems()->IndexOf(Value));
        break;
    default:
        m_textBox->SetText(Value);
        break;
    }
    m_shownText = Value;
}

void TCalyraValueEditor::RefillEditor()
{
    MoveTo(TTyping::Idle);
    if (!OnGetEditorType || m_selectedIndex < 0)
        return;
    FillShownEditor(m_values->Get(m_selectedIndex));  // empty without an entry
}

void TCalyraValueEditor::ValuesChanged(TObject *)
{
    // The owner put another value into the row being edited (another POI
    // chosen, the project read again): that edit is over. A typing that
    // waits for its end is over whatever the owner puts: the owner stores it
    // before (CommitPendingEdit), or it is dropped. A typing stored at every
    // change goes on while the row holds what it stored (the values emptied
    // on the way, CleanUp, are not put by the owner).
    if (HasValue(m_selectedIndex) &&
        (m_typing == TTyping::Pending ||
         (m_typing == TTyping::Live && !m_ownChange && m_values->Get(m_selectedIndex) != m_editStored)))
        MoveTo(TTyping::Idle);
    if (OnGetEditorType && m_selectedIndex >= 0 && HasValue(m_selectedIndex))
        FillShownEditor(m_values->Get(m_selectedIndex));
    RepaintRows();
}

void TCalyraValueEditor::LabelsChanged(TObject *)
{
    m_paintBox->SetHeight(m_labels->Count() * m_rowHeight + 1);
    UpdateScrollBars();
    RepaintRows();
}

const WideString &TCalyraValueEditor::DifferingValuesSign()
{
    static const WideString sign(u"(...)");
    return sign;
}

void TCalyraValueEditor::PutDifferingValues(int idx)
{
    if (!HasValue(idx))
        return;
    if (m_differing.size() <= size_t(idx))
        m_differing.resize(size_t(idx) + 1, false);
    m_differing[size_t(idx)] = true;
    m_values->Put(idx, DifferingValuesSign());
}

bool TCalyraValueEditor::HoldsDifferingValues(int idx) const
{
    return HasValue(idx) && size_t(idx) < m_differing.size() && m_differing[size_t(idx)] &&
           m_values->Get(idx) == DifferingValuesSign();
}

bool TCalyraValueEditor::ShowsDifferingValues() const
{
    return m_typing == TTyping::Idle && HoldsDifferingValues(m_selectedIndex) &&
           m_shownText == DifferingValuesSign();
}

// ---- mouse, keys, button ----

void TCalyraValueEditor::PaintBoxMouseDown(TObject *, TMouseButton Button, TShiftState, int, int Y)
{
    if (Button != mbLeft || Y < 0 || m_rowHeight <= 0)
        return;
    const int row = Y / m_rowHeight;
    if (row >= m_labels->Count())
        return;
    FinishEdit(true);
    SetSelectedIndex(row);
}

void TCalyraValueEditor::PaintBoxMouseMove(TObject *Sender, TShiftState Shift, int X, int Y)
{
    if (Shift.Contains(ssLeft))
        PaintBoxMouseDown(Sender, mbLeft, Shift, X, Y);
}

void TCalyraValueEditor::RestoreEditedValue()
{
    // A typing stored at every change puts back the value it began with; of
    // one that waits for its end nothing was stored.
    GiveBackEditStart();
    ShowEditor(this, m_selectedIndex);
}

void TCalyraValueEditor::InternalOnExit(TObject *)
{
    if (m_ownChange || (m_typing != TTyping::Live && m_typing != TTyping::Pending))
        return;
    // The keyboard moving between the row's text box and its "..." button
    // stays on the row.
    if (m_textBox->Focused() || m_comboBox->Focused() || m_button->Focused())
        return;
    FinishEdit(false);
}

void TCalyraValueEditor::InternalOnKeyDown(TObject *Sender, uint16_t &Key, TShiftState)
{
    if (m_comboBox->GetVisible() && m_comboBox->GetDroppedDown())
        return;
    const int count = m_labels->Count();
    // Keys on the row's "..." button are no edit of the row.
    const bool editing = IsEditing() && Sender != m_button;
    switch (Key) {
    case VK_RETURN:
        FinishEdit(true);
        if (editing)
            Key = 0;
        break;
    case VK_ESCAPE:
        if (editing) {
            RestoreEditedValue();
            Key = 0;
        } else {
            ShowEditor(this, m_selectedIndex);
        }
        break;
    case VK_UP:
        if (FinishEdit(true) && m_selectedIndex > 0)
            SetSelectedIndex(m_selectedIndex - 1);
        Key = 0;
        break;
    case VK_DOWN:
        if (FinishEdit(true) && m_selectedIndex < count - 1)
            SetSelectedIndex(m_selectedIndex + 1);
        Key = 0;
        break;
    case VK_PRIOR:
        if (FinishEdit(true))
            SetSelectedIndex(m_selectedIndex >= 8 ? m_selectedIndex - 8 : 0);
        Key = 0;
        break;
    case VK_NEXT:
        if (FinishEdit(true))
            SetSelectedIndex(m_selectedIndex < count - 8 ? m_selectedIndex + 8 : count - 1);
        Key = 0;
        break;
    default:
        break;
    }
}

void TCalyraValueEditor::InternalOnButtonClick(TObject *)
{
    if (!OnButtonClick)
        return;
    const WideString shown = m_textBox->GetText();
    WideString text = shown;
    OnButtonClick(this, m_selectedIndex, text);
    if (text == shown)
        return;
    m_textBox->SetText(text);
    // A chosen file is a whole value: a typing that waits for its end ends.
    if (m_typing == TTyping::Pending)
        FinishEdit(true);
}

void TCalyraValueEditor::InternalOnComboBoxDblClick(TObject *Sender)
{
    const int n = m_comboBox->GetItems()->Count();
    if (n == 0)
        return;
    const int next = ShownItem() + 1;
    m_comboBox->SetItemIndex(next >= n ? 0 : next);
    InternalOnSelect(Sender);
}

// ---- painting ----

void TCalyraValueEditor::PaintBoxPaint(TObject *)
{
    TCanvas *canvas = m_paintBox->Canvas();
    HDC dc = canvas->GetHandle();
    const int W = m_paintBox->GetWidth();
    const int LW = std::min(W / 2, m_maxLabelsWidth);
    const int RH = m_rowHeight;
    const int n = m_labels->Count();
    const COLORREF boxColor = ColorToRGB(m_paintBox->GetColor());
    auto rowColor = [&](int i) {
        TColor c = TColor(boxColor);
        if (OnGetRowColor)
            OnGetRowColor(this, i, c);
        return ColorToRGB(c);
    };

    for (int i = 0; i < n; ++i) {
        if (i == m_selectedIndex) {
            FillSolidRect(dc, Rect(0, i * RH, LW, (i + 1) * RH), kBlue);
            FillSolidRect(dc, Rect(LW, i * RH, W, (i + 1) * RH), kWhite);
        } else {
            FillSolidRect(dc, Rect(0, i * RH, W, (i + 1) * RH), rowColor(i));
        }
    }
    const int H = m_paintBox->GetHeight();
    FillSolidRect(dc, Rect(LW + 1, 0, LW + 2, H), kWhite);
    FillSolidRect(dc, Rect(LW, 0, LW + 1, H), kGrey);
    for (int i = 0; i <= n; ++i)
        FillSolidRect(dc, Rect(0, i * RH, W, i * RH + 1), kGrey);

    const TFont *font = GetFont();
    TLogFont normal;
    normal.Height = font->GetHeight();
    normal.FaceName = font->GetName();
    normal.Italic = (font->GetStyle() & fsItalic) != 0;
    normal.StrikeOut = (font->GetStyle() & fsStrikeOut) != 0;
    normal.Weight = 400;
    TLogFont bold = normal;
    bold.Weight = 700;

    // Labels and values are drawn as typed: "Rock & Roll.mp3" keeps its
    // ampersand.
    const unsigned format = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;
    for (int i = 0; i < n; ++i) {
        const TRect labelRect{4, i * RH + 4, LW - 4, (i + 1) * RH - 4};
        const TRect valueRect{LW + 4, i * RH + 4, W - 4, (i + 1) * RH - 4};
        if (i == m_selectedIndex) {
            DrawTextLine(dc, m_labels->Get(i), labelRect, format, bold, kWhite);
            continue;
        }
        rowColor(i);  // asked again, as for the background
        DrawTextLine(dc, m_labels->Get(i), labelRect, format, normal, kBlack);
        if (!HasValue(i))
            continue;
        WideString def;
        if (OnGetDefaultValue)
            OnGetDefaultValue(this, i, def);
        const WideString value = m_values->Get(i);
        DrawTextLine(dc, value, valueRect, format, value == def ? normal : bold, kBlack);
    }
}

// ---- messages ----

void TCalyraValueEditor::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_PRINTCLIENT) {
        Message.Result = 0;
        if ((Message.LParam & PRF_CHECKVISIBLE) && !GetVisible())
            return;
        if (!(Message.LParam & PRF_CLIENT))
            return;
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        if (Message.LParam & PRF_ERASEBKGND)
            FillSolidRect(dc, GetClientRect(), kWhite);
        if (dc)
            Perform(WM_PAINT, Message.WParam, 0);
        return;
    }
    TTntScrollBox::Dispatch(Message);
}
