// The keys that answer a question. A window that asks something (a message
// box, a question before something is formatted, sent, deleted or
// installed) takes as its answer only a key pressed while it shows: the
// repeats of a key held down, and the release of a key whose press did not
// reach the window (it was down before the window showed), go nowhere.
// So a key held from before, or a burst of presses that began before the
// question, does not answer it. A window whose keyboard moves onto another
// button as it acts (Cancel in place of the button that started the work)
// keeps the same rule for that while.
#pragma once

#include <memory>

class QWidget;

class TQuestionKeys {
public:
    // From now until the guard goes, for Window and every widget inside it.
    explicit TQuestionKeys(QWidget *Window);
    ~TQuestionKeys();
    TQuestionKeys(const TQuestionKeys &) = delete;
    TQuestionKeys &operator=(const TQuestionKeys &) = delete;

    class Filter;

private:
    std::unique_ptr<Filter> m_filter;
};
