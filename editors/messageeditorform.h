// The message-pack editor: the eight visitor messages of one pack in a
// property list, beside a preview of the player's screen showing the
// selected message. The form reads and writes no file: its owner fills the
// values, shows it modally and, after OK, takes the values back. With the OK
// button hidden it serves read-only viewing.
// In a message being edited, Escape puts the message back and Return ends
// its edit; outside an edit they are Cancel and OK. Leaving with Escape or
// the close box after messages were changed asks first whether to drop the
// changes; the Cancel button drops them without a question.
#pragma once

#include "components/calyravalueeditor.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

#include <vector>

class TFormScreenEmu;

// A message holds at most this many UTF-16 code units, as its field in the
// pack file does: "||" counts as two, and so does a character beyond the
// Basic Multilingual Plane (an emoji), which is kept whole or not at all.
constexpr int MaxMessageLength = 32;
// The number of messages of a pack, one row each.
constexpr int MessageCount = 8;

class TMessageEditorForm : public TTntForm {
public:
    // Builds the window, its preview on product 5, translates it and fills
    // the eight rows with their labels and empty values.
    explicit TMessageEditorForm(TComponent *Owner);
    ~TMessageEditorForm() override;
    AnsiString ClassName() const override { return "TMessageEditorForm"; }

    TTntGroupBox *TntGroupBox;
    TImage *ImageBkgndWisp;
    TPaintBox *PaintBox;
    TCalyraValueEditor *CalyraValueEditor;
    TTntButton *TntButtonOk;
    TTntButton *TntButtonCancel;

    // The preview that draws into PaintBox; owned by the form.
    TFormScreenEmu *GetScreenEmu() const { return m_screenEmu; }
    // Only product 5 is taken: the player picture, the paint box over its
    // screen and the preview's product; every other value is ignored.
    void SetProduct(int AProduct);
    int GetProduct() const { return m_product; }
    // The base caption, " - " and the pack name; read-only (OK hidden) adds
    // " (" + the read-only word + ")", captions Cancel with the close word and
    // makes it the button Return presses.
    void UpdateCaption();
    // Shows message Index (0 to 7; others ignored) on the preview, "||"
    // breaking the line, and repaints the paint box.
    void ShowPreview(int Index, const WideString &Text);

    // Set at the first change of a message; the owner may preset it.
    bool GetModified() const { return m_modified; }
    // The messages differ from those the editor was first shown with (never
    // in read-only viewing, which keeps nothing).
    bool HasChangedMessages() const;
    void SetModified(bool Value) { m_modified = Value; }
    const WideString &GetPackName() const { return m_packName; }
    void SetPackName(const WideString &Value) { m_packName = Value; }
    // The caption after translation, as it was when the form was created.
    const WideString &GetBaseCaption() const { return m_baseCaption; }

    // The property list's events.
    void CalyraValueEditorGetEditorType(TObject *Sender, int Index, eCalyraEditorType &Type);
    void CalyraValueEditorSelect(TObject *Sender, int Index);
    void CalyraValueEditorGetDefaultValue(TObject *Sender, int Index, WideString &Value);
    void CalyraValueEditorValueEdited(TObject *Sender, int Index, WideString &Value);
    void CalyraValueEditorValueChanging(TObject *Sender, int Index, WideString Value, bool &Accept);
    void CalyraValueEditorValueChanged(TObject *Sender, int Index, WideString Value, int ComboIndex);
    void PaintBoxPaint(TObject *Sender);

    void SetVisible(bool v) override;

protected:
    // Escape, when it would leave the editor, asks first (see above).
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    // The close box asks first (see above).
    void Dispatch(TMessage &Message) override;

private:
    // True when the editor may close without its changes: none were made,
    // or the person said to drop them.
    bool MayDropChanges();

    TFormScreenEmu *m_screenEmu = nullptr;
    // The messages as the editor was first shown with them.
    std::vector<WideString> m_shownTexts;
    bool m_shown = false;
    int m_product = 0;
    bool m_modified = false;
    WideString m_baseCaption;
    WideString m_packName;
};

// The message editor while one exists; null otherwise.
extern TMessageEditorForm *MessageEditorForm;
