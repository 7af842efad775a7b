#include "calyravalueeditor.h"

#include "model/calyrautils.h"
#include "platform/win/beep.h"
#include "platform/win/drawtext.h"
#include "platform/win/input.h"
#include "platform/win/msgbox.h"

#include <algorithm>
#include <utility>

namespace {

const WideString kMixedValue(u"(...)");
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
    // While a row is being edited its editor keeps Escape and Return from
    // the dialog's keys (Tab still leaves it).
    for (TWinControl *c : {static_cast<TWinControl *>(m_textBox), static_cast<TWinControl *>(m_comboBox)}) {
        const TWndMethod inherited = c->GetWindowProc();
        c->SetWindowProc([this, inherited](TMessage &m) {
            inherited(m);
            if (m.Msg == WM_GETDLGCODE && m_editing && (m.WParam == VK_ESCAPE || m.WParam == VK_RETURN))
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
    m_cleaning = true;
    for (int i = 0; i < m_values->Count(); ++i)
        m_values->Put(i, WideString());
    m_cleaning = false;
}

// ---- the in-place editor ----

void TCalyraValueEditor::ShowEditor(TObject *, int idx)
{
    const bool showing = std::exchange(m_showing, true);
    struct Done {
        bool &flag;
        bool was;
        ~Done() { flag = was; }
    } done{m_showing, showing};
    m_comboBox->Hide();
    m_textBox->Hide();
    m_button->Hide();
    m_editing = false;
    if (idx == -1 || !OnGetEditorType)
        return;

    const WideString value = m_values->Get(idx);  // empty without an entry
    m_mixedValue = value == kMixedValue;
    const eCalyraEditorType kind = EditorType(idx);
    m_buttonSharesRow = false;

    m_filling = true;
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
    m_filling = false;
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

void TCalyraValueEditor::InternalOnChange(TObject *)
{
    if (m_filling)
        return;
    const bool fromTextBox = m_textBox->GetVisible();
    const WideString typed = fromTextBox ? m_textBox->GetText() : m_comboBox->GetText();
    const int typedCaret = fromTextBox ? m_textBox->GetSelStart() : m_comboBox->GetSelStart();
    // The sign of differing values is no text: the first change typed over
    // it replaces it whole by what the change put in.
    const bool overSign = !m_editing && m_mixedValue && m_shownText == kMixedValue;
    WideString told = typed;
    int caret = typedCaret;
    if (overSign) {
        const std::u16string &t = typed.str();
        const TTextEdit span = EditedSpan(kMixedValue.str(), t, typedCaret);
        told = WideString(t.substr(span.Head, t.size() - span.Tail - span.Head));
        caret = told.Length();
        m_changeBefore = WideString();
    } else {
        m_changeBefore = fromTextBox ? m_textBox->GetTextBeforeChange() : m_comboBox->GetTextBeforeChange();
    }
    m_changeCaret = caret;
    WideString text = told;
    if (OnValueEdited)
        OnValueEdited(this, m_selectedIndex, text);
    const bool list = !fromTextBox && IsListKind(EditorType(m_selectedIndex));
    // Over the sign, a change the owner kept nothing of brings the sign back
    // (the owner told the person why); a list row holds only its items: a
    // change after which the text starts none of them is refused with the
    // error beep. The text and the caret it had come back; the caret goes
    // back after what the edit took out.
    const bool refusedOverSign = overSign && text.IsEmpty() && !told.IsEmpty();
    if (refusedOverSign || (list && !StartsAnItem(text))) {
        if (!refusedOverSign)
            MessageBeep(MB_ICONHAND);
        const size_t tail = EditedSpan(m_shownText.str(), typed.str(), typedCaret).Tail;
        m_filling = true;
        if (fromTextBox) {
            m_textBox->SetText(m_shownText);
            m_textBox->SetSelStart(int(m_shownText.str().size() - tail));
        } else {
            m_comboBox->SetText(m_shownText);
            m_comboBox->SetSelStart(int(m_shownText.str().size() - tail));
        }
        m_filling = false;
        return;
    }
    // The change is taken: the typing begins with the first.
    if (!m_editing && m_selectedIndex >= 0) {
        m_editStart = m_editStored = HasValue(m_selectedIndex) ? m_values->Get(m_selectedIndex) : WideString();
        m_editRealTime = RealTime;
        m_editing = true;
        if (OnEditBegin)
            OnEditBegin(this, m_selectedIndex, m_editRealTime);
    }
    // The editor shows the text as the owner left it, also when that is the
    // stored value again (a cut text), so it never shows what is not kept.
    m_filling = true;
    if (fromTextBox)
        m_textBox->SetText(text);
    else if (m_comboBox->GetText() != text)
        m_comboBox->SetText(text);
    if (text != typed) {
        // What stood before the caret and still begins the text stays before
        // it (the owner added something after it); else what stood after the
        // caret and is still at the end of the text stays after it: a
        // refused character does not move the caret.
        const std::u16string &before = told.str(), &after = text.str();
        const size_t at = size_t(std::clamp(caret, 0, int(before.size())));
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
        if (fromTextBox)
            m_textBox->SetSelStart(place);
        else
            m_comboBox->SetSelStart(place);
    }
    m_filling = false;
    m_shownText = text;
    // A list row's text that only begins an item is not a value yet: it
    // waits for the rest. So does the empty text, also where the list holds
    // an empty item that only keeps the places of the others.
    if (list && (text.IsEmpty() || m_comboBox->FindItem(text) < 0))
        return;
    if (m_editRealTime && m_selectedIndex >= 0 && HasValue(m_selectedIndex) && text != m_values->Get(m_selectedIndex))
        ValidateValue(this);
}

void TCalyraValueEditor::InternalOnSelect(TObject *Sender)
{
    InternalOnChange(Sender);
    // A chosen item is a whole value: a typing that waits for its end ends.
    if (m_editing && !m_editRealTime)
        FinishEdit(true);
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

bool TCalyraValueEditor::ValidateValue(TObject *)
{
    return Commit(true);
}

bool TCalyraValueEditor::Commit(bool Refocus)
{
    if (!OnValueChanging || m_committing)
        return true;
    auto putBack = [&] {
        if (Refocus)
            ShowEditor(this, m_selectedIndex);
        else
            RefillEditor();
    };
    const eCalyraEditorType kind = EditorType(m_selectedIndex);
    WideString value;
    int comboIndex = -1;
    switch (kind) {
    case etComboBox:
        value = m_comboBox->GetText();
        break;
    case etComboList:
    case etDropDownList: {
        // An empty item keeps a place in the list; it is no value.
        const int i = m_comboBox->GetText().IsEmpty() ? -1 : m_comboBox->FindItem(m_comboBox->GetText());
        if (i < 0) {
            putBack();
            return true;
        }
        value = m_comboBox->GetItems()->Get(i);
        if (m_comboBox->GetText() != value) {
            m_filling = true;
            m_comboBox->SetText(value);
            m_filling = false;
            m_comboBox->SelectAll();
        }
        comboIndex = i;
        break;
    }
    default:
        value = m_textBox->GetText();
        break;
    }
    if (m_mixedValue && value == kMixedValue)
        return true;
    if (m_selectedIndex >= 0 && HasValue(m_selectedIndex) && m_values->Get(m_selectedIndex) == value)
        return true;
    // The owner's veto may ask the person (a message box): whatever happens
    // meanwhile does not commit the same text again.
    bool accept = true;
    m_committing = true;
    try {
        OnValueChanging(this, m_selectedIndex, value, accept);
    } catch (...) {
        m_committing = false;
        throw;
    }
    m_committing = false;
    if (!accept) {
        putBack();
        return false;
    }
    if (m_selectedIndex >= 0 && HasValue(m_selectedIndex)) {
        const int row = m_selectedIndex;
        m_editStored = value;
        m_storing = true;
        try {
            m_values->Put(row, value);
            if (OnValueChanged)
                OnValueChanged(this, row, value, comboIndex);
        } catch (...) {
            m_storing = false;
            throw;
        }
        m_storing = false;
    }
    return true;
}

bool TCalyraValueEditor::FinishEdit(bool Refocus)
{
    const bool stored = Commit(Refocus);
    if (stored)
        m_editing = false;
    return stored;
}

bool TCalyraValueEditor::CommitPendingEdit()
{
    if (!m_editing || m_editRealTime || m_storing || m_committing)
        return true;
    return FinishEdit(false);
}

void TCalyraValueEditor::FillShownEditor(const WideString &Value)
{
    const eCalyraEditorType kind = EditorType(m_selectedIndex);
    m_filling = true;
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
    m_filling = false;
    m_shownText = Value;
}

void TCalyraValueEditor::RefillEditor()
{
    m_editing = false;
    if (!OnGetEditorType || m_selectedIndex < 0)
        return;
    const WideString value = m_values->Get(m_selectedIndex);  // empty without an entry
    m_mixedValue = value == kMixedValue;
    FillShownEditor(value);
}

void TCalyraValueEditor::ValuesChanged(TObject *)
{
    // The owner put another value into the row being edited (another POI
    // chosen, the project read again): that edit is over. A typing that
    // waits for its end is over whatever the owner puts: the owner stores it
    // before (CommitPendingEdit), or it is dropped.
    if (m_editing && !m_storing && HasValue(m_selectedIndex) &&
        (!m_editRealTime || (!m_cleaning && m_values->Get(m_selectedIndex) != m_editStored)))
        m_editing = false;
    if (OnGetEditorType && m_selectedIndex >= 0 && HasValue(m_selectedIndex)) {
        const WideString value = m_values->Get(m_selectedIndex);
        m_mixedValue = value == kMixedValue;
        FillShownEditor(value);
    }
    RepaintRows();
}

void TCalyraValueEditor::LabelsChanged(TObject *)
{
    m_paintBox->SetHeight(m_labels->Count() * m_rowHeight + 1);
    UpdateScrollBars();
    RepaintRows();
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
    const int row = m_selectedIndex;
    if (m_editRealTime && HasValue(row) && m_editStart != kMixedValue && m_values->Get(row) != m_editStart) {
        // Stored as a typed value is, so the owner hears of it.
        if (m_textBox->GetVisible())
            m_textBox->SetText(m_editStart);
        else
            m_comboBox->SetText(m_editStart);
        InternalOnChange(this);
    }
    ShowEditor(this, row);
}

void TCalyraValueEditor::InternalOnExit(TObject *)
{
    if (m_showing || m_storing || m_committing || !m_editing)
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
    const bool editing = m_editing && Sender != m_button;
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
    if (m_editing && !m_editRealTime)
        FinishEdit(true);
}

void TCalyraValueEditor::InternalOnComboBoxDblClick(TObject *Sender)
{
    const int n = m_comboBox->GetItems()->Count();
    if (n == 0)
        return;
    const int next = m_comboBox->GetItemIndex() + 1;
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
