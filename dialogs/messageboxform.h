// The program's own message box: a skinned modal window with a background
// per kind of message, a translated caption, the text and up to three
// buttons, answering with the Windows identifier of the pressed button.
#pragma once

#include "dialogskins.h"
#include "framelessform.h"

class TCalyraManagerButton;
class TTntScrollBox;

// What a flag word asks of the box: kind, buttons and focus.
struct TMessageBoxLayout {
    TMessageKind Kind = mkError;
    const char *ButtonPicture = "";  // ".\Resources\..." of button 1
    int ButtonCount = 1;
    const char *Keys[3] = {"", "Disabled", "Disabled"};
    int Results[3] = {0, 0, 0};
    int EscapeButton = 0;
    int FocusButton = -1;  // -1: the window's own initial focus
    int Left[3] = {0, 0, 0};
    static TMessageBoxLayout FromFlags(int Flags);
};

class TMessageBoxForm : public TFramelessForm {
public:
    explicit TMessageBoxForm(TComponent *Owner);
    ~TMessageBoxForm() override;
    AnsiString ClassName() const override { return "TMessageBoxForm"; }

    // Fills the box and shows it modally; the tag of the pressed button.
    int Execute(const WideString &Text, const WideString &CaptionKey, int Flags);
    // Fills the box without showing it (Execute's first steps).
    void Prepare(const WideString &Text, const WideString &CaptionKey, int Flags);
    // Escape: presses the button EscapeButton names, unless it waits.
    void PressEscape();
    // The buttons wait (disabled) or take an answer again, the keyboard
    // then on the button it would have had as the box showed.
    void ShowWaiting(bool Waiting);

    TImage *ImageMessageBox;
    TTntLabel *TntLabelCaption;
    TStatusBar *StatusBar1;
    TTntLabel *TntLabelText2;
    TTntLabel *TntLabelText;
    TCalyraManagerButton *Buttons[3];
    int EscapeButton = 0;
    // The button that has the focus when the box opens; null for none.
    TCalyraManagerButton *InitialFocus = nullptr;

private:
    void buttonClick(TObject *Sender);
    // Sizes the box to its text: as designed when the text fits the label;
    // else taller, the background stretched between its caption band and
    // its buttons' band, up to four fifths of the screen's height, beyond
    // which the text scrolls.
    void FitText(TMessageKind Kind);

    TTntScrollBox *m_textScroller = nullptr;
};

// The box of the ShowMessageBox call in progress; null otherwise.
extern TMessageBoxForm *MessageBoxForm;

// The box of ShowMessageBox: creates a TMessageBoxForm for Owner, runs it
// and frees it; 3 when the box cannot be shown.
int ShowMessageBoxForm(TComponent *Owner, const WideString &Text, const WideString &CaptionKey, int Flags);

// Takes back the box of the innermost ShowMessageBoxForm call in progress
// for Owner: hidden at once, that call returns Result. False when none.
bool EndMessageBoxForm(TComponent *Owner, int Result);

// Installs the message box and the progress box windows as the backends of
// the message box and progress box services (services/).
void InstallShellDialogs();
