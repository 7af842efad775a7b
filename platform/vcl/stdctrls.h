// The class library's standard controls: a single-line edit, a combo box
// (an editable text with a list, or a drop-down list), a push button, a
// check box, a group box, a static text and a list box. Windowed ones wrap
// the matching Qt widget inside their window; keys reach OnKeyDown first,
// and a key set to 0 there goes no further. Captions are the controls'
// window text (SetCaption), which is what the translation pass sets.
#pragma once

#include "forms.h"
#include "stringlist.h"

#include <memory>

class QPushButton;

class TTntEdit : public TWinControl {
public:
    explicit TTntEdit(TComponent *Owner);
    ~TTntEdit() override;
    AnsiString ClassName() const override { return "TTntEdit"; }

    WideString GetText() const;
    // A different text fires OnChange, as typing does.
    void SetText(const WideString &Value);
    bool GetReadOnly() const;
    void SetReadOnly(bool Value);
    int GetSelStart() const;
    void SetSelStart(int Value);
    int GetSelLength() const;
    void SetSelLength(int Value);
    void SelectAll();
    // The most characters the text holds; 0: no limit of our own. A longer
    // text is cut, also one set by the program.
    int GetMaxLength() const;
    void SetMaxLength(int Value);
    // bsNoneBorder: no frame; bsSingle (the default): the usual sunken frame.
    TFormBorderStyle GetBorderStyle() const;
    void SetBorderStyle(TFormBorderStyle Value);

    // While OnChange runs: the text shown before the change it tells of
    // (typed, pasted, deleted or set), which a field that refuses the change
    // puts back.
    WideString GetTextBeforeChange() const;

    // Typed characters reach OnKeyPress (after OnKeyDown) before the text:
    // a Key set to 0 there is dropped, another character is typed instead.
    TNotifyEvent OnChange;

protected:
    void BoundsChanged(bool moved, bool resized) override;
    void KeyPress(char16_t &Key) override;
    void Dispatch(TMessage &Message) override;
    void FontChanged() override;

private:
    char16_t ForwardChar(char16_t Key, LPARAM Flags);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    char16_t m_typed = 0;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TTntComboBox : public TWinControl {
public:
    explicit TTntComboBox(TComponent *Owner);
    ~TTntComboBox() override;
    AnsiString ClassName() const override { return "TTntComboBox"; }

    // Taking and losing the keyboard are OnEnter and OnExit, as for a
    // TTntEdit; the list dropping down keeps it in the box.
    // csDropDown (the default): an editable text with a list;
    // csDropDownList: a choice of the list only, the text is the chosen
    // item ("" for none) and SetText selects the item with that text.
    TComboBoxStyle GetStyle() const { return m_style; }
    void SetStyle(TComboBoxStyle Value);

    // The list; changes show at once. Owned by the combo box.
    TTntStringList *GetItems() const { return m_items.get(); }
    WideString GetText() const;
    // Sets the text without OnChange (as the class library's combo box does).
    // The same text again leaves the caret and the selection alone.
    void SetText(const WideString &Value);
    // The caret (the start of the selected text, when some is) in the text of
    // an editable combo box; 0 for a drop-down list. Setting it puts the caret
    // there, selecting nothing.
    int GetSelStart() const;
    void SetSelStart(int Value);
    // The selected item, -1 for none; selecting puts its text in the box.
    int GetItemIndex() const;
    void SetItemIndex(int Value);
    // The list is dropped down.
    bool GetDroppedDown() const;
    void SetDroppedDown(bool Value);
    void SelectAll();
    // The whole-text search of the list, ignoring case; -1 when none.
    int FindItem(const WideString &Text) const;
    // While OnChange runs for an edit of the text (typed, pasted, deleted):
    // the text shown before it, which a field that refuses the edit puts
    // back; for a choice of the list, the chosen item's text.
    WideString GetTextBeforeChange() const;

    // Fired when the user edits the text, and when the user picks an item
    // and OnSelect is not assigned.
    TNotifyEvent OnChange;
    // The user picked an item of the list.
    TNotifyEvent OnSelect;

protected:
    void BoundsChanged(bool moved, bool resized) override;
    void Dispatch(TMessage &Message) override;

    void FontChanged() override;

private:
    void ConnectEdit();
    TComboBoxStyle m_style = csDropDown;
    void ItemsChanged();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<TTntStringList> m_items;
};

// Taking and losing the keyboard are OnEnter and OnExit, as for a TTntEdit.
class TTntButton : public TWinControl {
public:
    explicit TTntButton(TComponent *Owner);
    ~TTntButton() override;
    AnsiString ClassName() const override { return "TTntButton"; }
    void SetCaption(const WideString &c) override;
    // Clicks the button as the user does: a ModalResult other than mrNone
    // (0) becomes the parent form's modal result (ending its modal loop),
    // then OnClick runs.
    void Click() override;
    int ModalResult = 0;
    // In a dialog (TForm::DialogKey): Return presses the Default button
    // while the keyboard is on no other button, Escape the Cancel button;
    // a hidden or disabled button is not pressed. Return presses a button
    // that has the keyboard, whatever these say: its OnKeyDown sees the key,
    // its form's key preview and shortcuts do not.
    bool Default = false;
    bool Cancel = false;
    // Off, a click presses the button without giving it the keyboard, which
    // stays on the control that had it (a button that opens a menu beside a
    // field); Tab still reaches it. On by default.
    void SetFocusOnClick(bool Value);

protected:
    void Dispatch(TMessage &Message) override;
    void BoundsChanged(bool moved, bool resized) override;
    void FontChanged() override;
    // Platform-internal: the Qt button inside the window.
    QPushButton *PushButton() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box with its caption beside the box, on its parent's colour.
// Every change of the state, by the user or by the program (Checked,
// State), fires OnClick once; setting the state it already has fires
// nothing. The user's clicks toggle between checked and unchecked, and pass
// through grayed too when AllowGrayed is set.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent *Owner);
    ~TCheckBox() override;
    AnsiString ClassName() const override { return "TCheckBox"; }
    void SetCaption(const WideString &c) override;

    bool GetChecked() const { return m_state == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    TCheckBoxState GetState() const { return m_state; }
    void SetState(TCheckBoxState Value);
    bool GetAllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool Value);

protected:
    void BoundsChanged(bool moved, bool resized) override;
    void FontChanged() override;
    void EnabledChanged() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    TCheckBoxState m_state = cbUnchecked;
    bool m_allowGrayed = false;
};

// The Unicode check box; the same control under its own class name.
class TTntCheckBox : public TCheckBox {
public:
    explicit TTntCheckBox(TComponent *Owner) : TCheckBox(Owner) {}
    AnsiString ClassName() const override { return "TTntCheckBox"; }
};

// A group box: an etched frame with the caption in its top edge, on its
// parent's colour, holding other controls.
class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent *Owner);
    AnsiString ClassName() const override { return "TGroupBox"; }

protected:
    void Paint() override;
};

// The Unicode group box; the same control under its own class name.
class TTntGroupBox : public TGroupBox {
public:
    explicit TTntGroupBox(TComponent *Owner) : TGroupBox(Owner) {}
    AnsiString ClassName() const override { return "TTntGroupBox"; }
};

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

// A windowed label: the caption word-wrapped in the control, placed by
// Alignment, on its parent's colour (or its own once SetColor is called),
// in its font's colour; with Transparent set, on whatever its parent shows
// there. "&" marks the hot key unless ShowAccelChar is cleared. AutoSize
// (off here by default) fits the width to a one-line caption, keeping the
// left edge.
class TStaticText : public TCustomControl {
public:
    explicit TStaticText(TComponent *Owner);
    AnsiString ClassName() const override { return "TStaticText"; }
    void SetCaption(const WideString &c) override;

    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value);
    TStaticBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TStaticBorderStyle Value);
    bool GetShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool Value);
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool Value);
    bool Transparent = false;

protected:
    void Paint() override;
    void FontChanged() override;
    void WndProc(TMessage &Message) override;

private:
    void AdjustSize();
    TAlignment m_alignment = taLeftJustify;
    TStaticBorderStyle m_borderStyle = sbsNone;
    bool m_showAccelChar = true;
    bool m_autoSize = false;
};

// The Unicode static text; the same control under its own class name.
class TTntStaticText : public TStaticText {
public:
    explicit TTntStaticText(TComponent *Owner) : TStaticText(Owner) {}
    AnsiString ClassName() const override { return "TTntStaticText"; }
};

// A list of lines to choose one from. Items changes show at once; the
// user's choice (mouse or keys) fires OnClick, a choice made by the program
// (ItemIndex) fires nothing. ItemHeight above 0 gives every line that
// height in pixels.
class TTntListBox : public TWinControl {
public:
    explicit TTntListBox(TComponent *Owner);
    ~TTntListBox() override;
    AnsiString ClassName() const override { return "TTntListBox"; }

    // The lines; owned by the list box.
    TTntStringList *GetItems() const { return m_items.get(); }
    int Count() const { return m_items->Count(); }
    // The chosen line, -1 for none; a value outside the list chooses none.
    int GetItemIndex() const;
    void SetItemIndex(int Value);
    int GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int Value);
    void Clear() { m_items->Clear(); }

protected:
    void BoundsChanged(bool moved, bool resized) override;
    void FontChanged() override;

private:
    void ItemsChanged();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<TTntStringList> m_items;
    int m_itemHeight = 0;
    int m_syncing = 0;
};
