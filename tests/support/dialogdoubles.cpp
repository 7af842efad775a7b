/*
 * Installs chooser and input-box backends that record each request, then answer from the front of
 * their scripted queues. An empty queue or a nullopt entry returns false, which stands for a
 * cancel. The destructor installs empty backends.
 */
#include "dialogdoubles.h"

DialogDoubles::DialogDoubles()
{
    // The request is recorded before any answer, so cancelled choosers are counted too.
    SetChooserBackend([this](const TChooserRequest &Request, TChooserAnswer &Answer) {
        choosers.push_back(Request);
        if (chooserAnswers.empty())
            return false;
        std::optional<TChooserAnswer> next = chooserAnswers.front();
        chooserAnswers.pop_front();
        if (!next)
            return false;
        Answer = *next;
        return true;
    });
    SetInputQueryBackend([this](const WideString &Caption, const WideString &Prompt, WideString &Value) {
        // Value is recorded before it is overwritten, so the call keeps the proposed text.
        inputs.push_back({Caption, Prompt, Value});
        if (inputAnswers.empty())
            return false;
        std::optional<WideString> next = inputAnswers.front();
        inputAnswers.pop_front();
        if (!next)
            return false;
        Value = *next;
        return true;
    });
}

DialogDoubles::~DialogDoubles()
{
    SetChooserBackend({});
    SetInputQueryBackend({});
}

void DialogDoubles::ChooseFile(const WideString &File, int FilterIndex)
{
    ChooseFiles({File}, FilterIndex);
}

void DialogDoubles::ChooseFiles(const std::vector<WideString> &Files, int FilterIndex)
{
    TChooserAnswer answer;
    answer.Files = Files;
    answer.FilterIndex = FilterIndex;
    chooserAnswers.push_back(answer);
}

void DialogDoubles::CancelChooser()
{
    chooserAnswers.push_back(std::nullopt);
}
