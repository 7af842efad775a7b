// Scripted doubles of the dialogs that ask a person something: the file and
// folder choosers and the text-input box. Each call is recorded; the answers
// come from a script in order, and an empty script cancels. Install one
// Dialog Doubles object per test; it removes its backends when it goes.
// (Plain message boxes are recorded by ShellDoubles, with the program's.)
#pragma once

#include "platform/vcl/dialogs.h"

#include <deque>
#include <optional>
#include <vector>

struct InputQueryCall {
    WideString Caption;
    WideString Prompt;
    WideString Value;  // the proposed text
};

class DialogDoubles {
public:
    DialogDoubles();
    ~DialogDoubles();

    // Every chooser shown, in order.
    std::vector<TChooserRequest> choosers;
    // Next chooser answers; nullopt (or an empty script) cancels.
    std::deque<std::optional<TChooserAnswer>> chooserAnswers;
    // Scripts one chosen file (or folder), with the filter in use.
    void ChooseFile(const WideString &File, int FilterIndex = 1);
    void ChooseFiles(const std::vector<WideString> &Files, int FilterIndex = 1);
    void CancelChooser();

    std::vector<InputQueryCall> inputs;
    // Next input answers; nullopt (or an empty script) cancels.
    std::deque<std::optional<WideString>> inputAnswers;
};
