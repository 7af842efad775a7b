// Recording doubles of the shell's services for tests of code that calls
// them: a translation engine that answers from a table, message boxes (the
// program's and the plain ones) that record each call and answer from a
// script, and progress boxes that record
// what they were told. Install one Shell Doubles object per test; it puts the
// previous state back when it goes.
#pragma once

#include "services/messagebox.h"
#include "services/processbox.h"
#include "services/translationengine.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

class RecordingTranslationEngine : public TTranslationEngine {
public:
    // Answers Texts[Section::Key] when set; otherwise "[Section::Key]" so that
    // tests see which key was asked for.
    WideString Translate(const WideString &Section, const WideString &Key) override;
    std::map<std::u16string, std::u16string> Texts;
    std::vector<std::pair<WideString, WideString>> Calls;
    bool EchoKey = false;  // when true, unknown keys answer the key itself
};

// A message box that was shown: the program's (CaptionKey is the key) or a
// plain one (Plain; CaptionKey is then the caption as shown, and
// ClassLibrary tells ShowMessage from the system's box).
struct MessageBoxCall {
    WideString Text;
    WideString CaptionKey;
    int Flags;
    bool Plain = false;
    bool ClassLibrary = false;
};

struct ProgressEvent {
    enum Kind { Created, Shown, Caption, Progress, Destroyed } kind;
    WideString text;
    int64_t position = 0;
    int64_t max = 0;
};

class ShellDoubles {
public:
    ShellDoubles();
    ~ShellDoubles();

    RecordingTranslationEngine engine;
    std::vector<MessageBoxCall> boxes;
    // Answers for the next message boxes (program's and plain ones alike),
    // in order; when empty, the default button of the flags.
    std::deque<int> answers;
    std::vector<ProgressEvent> progress;

private:
    int nextAnswer(int Flags);
    TTranslationEngine *m_previousEngine;
};
