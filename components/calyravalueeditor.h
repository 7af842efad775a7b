// A two-column property list: each row shows a label and a value (two
// string lists). Rows are painted; only the selected row gets an in-place
// editor, whose kind the owner chooses row by row (OnGetEditorType). A typed
// value passes a veto (OnValueChanging) before it is stored and reported
// (OnValueChanged). Without OnValueChanging nothing typed is ever stored.
//
// From the first change typed into a row's editor until the typing ends -
// Enter, Escape, another row, or the keyboard leaving the row's editor - the
// row is being edited, as a grid's cell is. When the typing begins, the
// owner says (OnEditBegin) whether its text is stored at every change, as
// RealTime says by default, or once, when the typing ends; a choice from a
// list, or from the "..." button, ends such a typing at once. The wheel
// turned over the row's combo box while it holds the keyboard chooses as
// typing does: a notch steps from the item the box shows to the next or the
// previous one, stored as a typed text is, and Escape takes it back. Escape
// puts back the value the row had when its editing began (of a typing that
// waits for its end nothing was stored), Enter ends the editing storing what
// is typed, and both keys stay with the editor while it is edited (it asks
// its dialog for them, WM_GETDLGCODE); outside an edit they are the dialog's.
//
// A text that is no value yet - one that only begins an item of a list row,
// or one the owner calls incomplete (OnGetIsValue) - waits for the rest;
// when the typing ends on it, a list row's text that begins one item only
// is completed to it, and any other is refused with the error beep, the
// empty text too, whatever the number of items. A
// refused text, here or by the owner's veto, leaves the row holding and
// showing the value it had when the typing began: what a typing stored at
// every change left on the way is stored over again.
//
// A row that stands for several things whose values differ shows the sign
// of differing values (PutDifferingValues); the sign is no value, and no
// value put into a row is ever taken for it. The first change typed over
// the sign replaces it whole by what the change put in, and a change the
// owner keeps nothing of brings the sign back. Likewise the first change
// typed into a list row that shows one of its items, which as typed would
// begin no item, replaces that item whole. The owner putting another value
// into the row (the values stand for something else now) ends the edit
// too: a typing that waits for its end is stored first by the owner
// (CommitPendingEdit), or dropped.
#pragma once

#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stringlist.h"

#include <cstdint>
#include <optional>
#include <vector>

enum eCalyraEditorType : uint8_t {
    etEdit = 0,
    etReadOnlyEdit = 1,
    etComboBox = 2,
    etComboList = 3,
    etEditButton = 4,
    etDropDownList = 5,
};

using TValueEditorSelectEvent = std::function<void(TObject *Sender, int ACount)>;
using TGetEditorTypeEvent = std::function<void(TObject *Sender, int idx, eCalyraEditorType &et)>;
using TValueEditorTextEvent = std::function<void(TObject *Sender, int idx, WideString &val)>;
using TGetComboBoxItemsEvent = std::function<void(TObject *Sender, int idx, TTntStringList *items)>;
using TValueChangingEvent = std::function<void(TObject *Sender, int idx, WideString val, bool &accept)>;
using TValueChangedEvent = std::function<void(TObject *Sender, int idx, WideString val, int comboidx)>;
using TGetRowColorEvent = std::function<void(TObject *Sender, int idx, TColor &color)>;
using TValueEditorEditBeginEvent = std::function<void(TObject *Sender, int idx, bool &RealTime)>;
using TValueEditorIsValueEvent = std::function<void(TObject *Sender, int idx, const WideString &val, bool &IsValue)>;

class TCalyraValueEditor : public TTntScrollBox {
public:
    explicit TCalyraValueEditor(TComponent *Owner);
    ~TCalyraValueEditor() override;
    AnsiString ClassName() const override { return "TCalyraValueEditor"; }

    TValueEditorSelectEvent OnSelect;
    TGetEditorTypeEvent OnGetEditorType;
    TValueEditorTextEvent OnGetDefaultValue;
    TValueEditorTextEvent OnButtonClick;
    TGetComboBoxItemsEvent OnGetComboBoxItems;
    TValueEditorTextEvent OnValueEdited;
    TValueChangingEvent OnValueChanging;
    // Row idx now holds val; for a list row comboidx is its item, or -1 for
    // a value given back that is none of the row's items now (the row held
    // it when its typing began): the owner knows that value by its text.
    TValueChangedEvent OnValueChanged;
    TGetRowColorEvent OnGetRowColor;
    // The typing of row idx begins: RealTime (which starts as the editor's
    // RealTime) says whether its text is stored at every change or once, when
    // the typing ends.
    TValueEditorEditBeginEvent OnEditBegin;
    // Whether val, typed into row idx, is a value yet (IsValue starts true);
    // not asked for the list rows, whose items decide.
    TValueEditorIsValueEvent OnGetIsValue;

    // One label per row; the row count is its count.
    TTntStringList *GetLabels() const { return m_labels; }
    // One value per row; rows without an entry show none.
    TTntStringList *GetValues() const { return m_values; }

    int GetRowHeight() const { return m_rowHeight; }
    void SetRowHeight(int Value);
    int GetMaxLabelsWidth() const { return m_maxLabelsWidth; }
    void SetMaxLabelsWidth(int Value);
    int GetSelectedIndex() const { return m_selectedIndex; }
    // Selects row v (-1, or any index outside the rows: none), shows its
    // editor and fires OnSelect with v as asked.
    void SetSelectedIndex(int v);
    bool RealTime = true;

    // Fills and shows the in-place editor of row idx.
    void ShowEditor(TObject *Sender, int idx);
    // Places the in-place editors over the selected row.
    void RealignControls(TObject *Sender);
    // Commits the selected row's edited value; false only when
    // OnValueChanging refused it.
    bool ValidateValue(TObject *Sender);
    // Every value empty, no row showing the sign of differing values; labels
    // kept.
    void CleanUp(TObject *Sender);
    // The sign a row shows while the things it stands for differ: "(...)".
    static const WideString &DifferingValuesSign();
    // Row idx stands for things whose values differ: its value becomes the
    // sign of differing values, until CleanUp, or until a value is stored
    // into it. Nothing for a row without an entry in the values.
    void PutDifferingValues(int idx);
    // Row idx shows the sign of differing values (false for any row whose
    // value was put as a text, "(...)" included).
    bool HoldsDifferingValues(int idx) const;
    // The selected row's editor shows the sign of differing values: nothing
    // was typed over it.
    bool ShowsDifferingValues() const;
    // The selected row is being edited (see above).
    bool IsEditing() const { return m_typing != TTyping::Idle; }
    // Stores the text of a typing that waits for its end, and ends that
    // typing, as the keyboard leaving the row does; a typing stored at every
    // change goes on. Nothing while a value is being stored. False only when
    // OnValueChanging refused the text: the stored value is shown again.
    bool CommitPendingEdit();
    // Ends the typing in the selected row, whichever it is, as the keyboard
    // leaving the row does: its text is stored, or refused with the error
    // beep when it is no value. False only when it was refused.
    bool EndEdit();
    // While OnValueEdited runs: the text the row's editor showed before the
    // change being told (empty for the sign of differing values, which the
    // change replaced), and the caret's place in the text told.
    WideString GetTextBeforeChange() const { return m_changeBefore; }
    int GetChangeCaret() const { return m_changeCaret; }

    void LabelsChanged(TObject *Sender);
    void ValuesChanged(TObject *Sender);
    void PaintBoxPaint(TObject *Sender);
    void PaintBoxMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PaintBoxMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void InternalOnKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void InternalOnChange(TObject *Sender);
    void InternalOnButtonClick(TObject *Sender);
    void InternalOnComboBoxDblClick(TObject *Sender);
    void InternalOnResize(TObject *Sender);

    // The in-place editors and the painted rows (for the owner's layout
    // and for tests).
    TTntEdit *TextBox() const { return m_textBox; }
    TTntComboBox *ComboBox() const { return m_comboBox; }
    TTntButton *Button() const { return m_button; }
    TPaintBox *PaintBox() const { return m_paintBox; }

protected:
    void Dispatch(TMessage &Message) override;

private:
    // What the typing in the selected row is doing. MoveTo is the one place
    // that changes it.
    enum class TTyping : uint8_t {
        Idle,     // nothing typed since the row's value was put in its editor
        Live,     // typed; each change that is a value is stored at once
        Pending,  // typed; stored once, when the typing ends
        Storing,  // a value passes the owner's veto and is stored
    };
    void MoveTo(TTyping To);
    // A change of the in-place editor's text, as the person made it: the
    // text, the caret in it, the text before it and where it came from.
    // Whole: the text is one of the list's items as a whole (the wheel), no
    // edit of what was shown.
    struct TChange {
        WideString Typed;
        int Caret = 0;
        WideString Before;
        bool FromTextBox = true;
        bool Whole = false;
    };
    // The one route of every change: what the owner keeps of it is shown,
    // the typing begins, and a Live typing stores it when it is a value.
    void TakeChange(const TChange &Change);
    // OnValueEdited on Told (Caret and Before are what GetChangeCaret and
    // GetTextBeforeChange tell meanwhile): what the owner makes of it.
    WideString AskOwner(const WideString &Told, int Caret, const WideString &Before);
    // Puts a change back: Shown again, the caret before what followed it.
    void RefuseChange(const TChange &Change);
    // Shows Text, which the owner made of Told (whose caret was Caret), and
    // places the caret.
    void ShowTakenText(const TChange &Change, const WideString &Told, int Caret, const WideString &Text);
    // The selected row's editor text is a value (a list row's: one of its
    // items; else as OnGetIsValue says).
    bool IsValueText(const WideString &Text, bool List);
    // The wheel turned over the combo box while it holds the keyboard: the
    // next or the previous item, as typed.
    void WheelChoice(int Delta);

    eCalyraEditorType EditorType(int idx);
    // The kinds whose value is an item of the combo box's list.
    static bool IsListKind(eCalyraEditorType Kind) { return Kind == etComboList || Kind == etDropDownList; }
    // True when some item of the combo box's list begins with Text (letter
    // case ignored); the empty text begins every list.
    bool StartsAnItem(const WideString &Text) const;
    // The one non-empty item that Text begins (letter case ignored); -1 when
    // none or several do, and for the empty text, which is no entry.
    int OnlyItemStartedBy(const WideString &Text) const;
    bool HasValue(int idx) const { return idx >= 0 && idx < m_values->Count(); }
    void RepaintRows();
    // Escape in an edit: the row's value when the edit began, stored again.
    void RestoreEditedValue();
    // OnValueChanging on Value for the selected row, then, when accepted,
    // Value stored and OnValueChanged (with ComboIndex); false when refused.
    bool Store(const WideString &Value, int ComboIndex);
    // A typing stored at every change stores again the value the row had
    // when it began (nothing for the sign of differing values); a list
    // row's value that is none of its items is told with no item (-1).
    void GiveBackEditStart();
    // The item of the combo box's list that its text names (letter case
    // ignored); -1 for the empty text and for a text that names none.
    int ShownItem() const;
    // ValidateValue; a refused text gives way to the stored value, shown
    // with ShowEditor when Refocus, else without moving the keyboard. At
    // the end of a typing (Ending) a text that is no value is completed or
    // refused; else it waits.
    bool Commit(bool Refocus, bool Ending);
    // Commit, and the typing is over.
    bool FinishEdit(bool Refocus);
    // The selected row's editor takes the stored value again; the typing is
    // over. The keyboard stays where it is.
    void RefillEditor();
    // Puts Value into the shown editor (no typing).
    void FillShownEditor(const WideString &Value);
    // The keyboard left one of the in-place editors.
    void InternalOnExit(TObject *Sender);
    // An item of the combo box's list was chosen.
    void InternalOnSelect(TObject *Sender);

    TTntStringList *m_labels;
    TTntStringList *m_values;
    TTntEdit *m_textBox;
    TTntButton *m_button;
    TTntComboBox *m_comboBox;
    TPaintBox *m_paintBox;
    int m_rowHeight = 22;
    int m_maxLabelsWidth = 180;
    int m_selectedIndex = -1;
    bool m_buttonSharesRow = false;
    // The rows put as differing values (PutDifferingValues).
    std::vector<bool> m_differing;
    // The text the in-place editor showed after the last change it took: a
    // refused change brings it back.
    WideString m_shownText;
    TTyping m_typing = TTyping::Idle;
    // The value the row had when its typing began (none for the sign of
    // differing values), and the value the typing left in it.
    std::optional<WideString> m_editStart;
    WideString m_editStored;
    // What GetTextBeforeChange and GetChangeCaret tell.
    WideString m_changeBefore;
    int m_changeCaret = 0;
    // Above 0 while the editor itself fills, shows or hides its in-place
    // editors, or empties its values: no change, no leaving of the row, and
    // no value put by the owner.
    int m_ownChange = 0;
    struct TOwnChange {
        int &depth;
        explicit TOwnChange(int &d) : depth(d) { ++depth; }
        ~TOwnChange() { --depth; }
    };
};
