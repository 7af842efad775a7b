/*
 * Stands in for the shell's services while a test runs. The constructor keeps the current
 * translation engine and installs its own, then points both message box backends and the progress
 * box factory at recording lambdas. The destructor puts the engine back, clears the backends and
 * deletes any progress box still up. Both kinds of message box share one answer queue, and every
 * progress box writes into this object's progress vector.
 */
#include "shelldoubles.h"

namespace {
class RecordingProcessBox : public TProcessBoxForm {
public:
    RecordingProcessBox(TComponent *owner, std::vector<ProgressEvent> *log) : TProcessBoxForm(owner), m_log(log)
    {
        m_log->push_back({ProgressEvent::Created, {}, 0, 0});
    }
    ~RecordingProcessBox() override { m_log->push_back({ProgressEvent::Destroyed, {}, 0, 0}); }
    void Show() override { m_log->push_back({ProgressEvent::Shown, {}, 0, 0}); }
    void SetCaption(const WideString &Text) override
    {
        TProcessBoxForm::SetCaption(Text);
        m_log->push_back({ProgressEvent::Caption, Text, 0, 0});
    }
    void SetProgress(int64_t Position, int64_t Max) override
    {
        TProcessBoxForm::SetProgress(Position, Max);
        m_log->push_back({ProgressEvent::Progress, {}, Position, Max});
    }

private:
    std::vector<ProgressEvent> *m_log;
};
} // namespace

// The call is recorded before the lookup, even when it falls through. For example, Section "Main"
// and Key "Ok" look up u"Main::Ok". When that entry is missing the answer is "Ok" if EchoKey is
// set, or "[Main::Ok]" otherwise.
WideString RecordingTranslationEngine::Translate(const WideString &Section, const WideString &Key)
{
    Calls.emplace_back(Section, Key);
    auto it = Texts.find(Section.str() + u"::" + Key.str());
    if (it != Texts.end())
        return WideString(it->second);
    if (EchoKey)
        return Key;
    return WideString(u"[" + Section.str() + u"::" + Key.str() + u"]");
}

// Scripted answers are used front first, across both box kinds. Once they run out, each box gets
// the default result for its own flags.
int ShellDoubles::nextAnswer(int Flags)
{
    if (answers.empty())
        return DefaultMessageBoxResult(Flags);
    const int a = answers.front();
    answers.pop_front();
    return a;
}

// The previous engine is captured here in the initializer list, before the body replaces it.
ShellDoubles::ShellDoubles() : m_previousEngine(TranslationEngine)
{
    TranslationEngine = &engine;
    SetMessageBoxBackend([this](TComponent *, const WideString &Text, const WideString &CaptionKey, int Flags) {
        boxes.push_back({Text, CaptionKey, Flags, false, false});
        return nextAnswer(Flags);
    });
    SetPlainMessageBoxBackend([this](const TPlainMessageBox &Box) {
        boxes.push_back({Box.Text, Box.Caption, Box.Flags, true, Box.ClassLibrary});
        return nextAnswer(Box.Flags);
    });
    // Each box logs through a pointer to progress, so it must not outlive this object.
    SetProcessBoxFactory([this](TComponent *owner) -> TProcessBoxForm * { return new RecordingProcessBox(owner, &progress); });
}

ShellDoubles::~ShellDoubles()
{
    TranslationEngine = m_previousEngine;
    // An empty function unsets each hook.
    SetMessageBoxBackend({});
    SetPlainMessageBoxBackend({});
    SetProcessBoxFactory({});
    // This runs while progress still exists, so the box's Destroyed event has somewhere to go.
    if (ProcessBoxForm) {
        delete ProcessBoxForm;
        ProcessBoxForm = nullptr;
    }
}
