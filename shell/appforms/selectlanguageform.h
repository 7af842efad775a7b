// The language dialog: one line per installed language pack. A click on a
// line switches the whole interface to that language at once; OK keeps it,
// Close or Escape lets the caller go back to the language of before.
#pragma once

#include "dialogs/framelessform.h"
#include "platform/vcl/stdctrls.h"

class TCalyraManagerButton;

class TSelectLanguageForm : public TFramelessForm {
public:
    // Owner: the main window, which every click translates again.
    explicit TSelectLanguageForm(TComponent *Owner);
    ~TSelectLanguageForm() override;
    AnsiString ClassName() const override { return "TSelectLanguageForm"; }

    TImage *ImageBkgnd;
    TImage *ImageInnerBox;
    TTntLabel *TntLabelTitle;
    TTntListBox *TntListBoxAvailableLanguages;
    TCalyraManagerButton *CalyraManagerButtonOk;
    TCalyraManagerButton *CalyraManagerButtonClose;

    void TntListBoxAvailableLanguagesClick(TObject *Sender);
    void CalyraManagerButtonOkClick(TObject *Sender);
    void CalyraManagerButtonCloseClick(TObject *Sender);
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
};

// The dialog while the language command shows it; null otherwise.
extern TSelectLanguageForm *SelectLanguageForm;
