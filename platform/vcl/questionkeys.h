// The keys and clicks that answer a question. A window that asks something
// (a message box, a question before something is formatted, sent, deleted or
// installed) takes as its answer only a key pressed while it shows: the
// repeats of a key held down, and the release of a key whose press did not
// reach the window (it was down before the window showed), go nowhere.
// So a key held from before, or a burst of presses that began before the
// question, does not answer it. A window whose keyboard moves onto another
// button as it acts (Cancel in place of the button that started the work)
// keeps the same rule for that while.
//
// A held key repeats in two forms under X: a press marked as a repeat, or,
// when the window system's release and press of the repeat reach the
// program apart, a plain release and a plain press that carry one time
// stamp. Both are repeats: no person lets go of a key and presses it again
// within one millisecond. The time stamps are those of the window system's
// own key events, which carry the key's scan code; a key event made by a
// program without one is judged by its repeat mark alone.
//
// The window system's request to close such a window (Alt+F4, which a
// desktop sends again at each repeat of the key while it is held) is no
// answer either while a key that was down as the window showed is still
// down.
//
// A question whose answer cannot be undone (it deletes, drops unsaved work,
// downloads or starts a program, formats a card) moreover takes no answer
// at all, neither a key nor a click nor the window system's close, in its
// first kQuestionHoldMs after it shows: a quick second click or key meant
// for the window before it does not answer it. A click that began then goes
// whole, before it reaches any of the window's buttons, so it moves the
// keyboard nowhere: its release, and the double click a quick next press
// makes of it after that time, go too. Its buttons show meanwhile that they
// wait.
#pragma once

#include <functional>
#include <memory>

class QWidget;

// How long a question whose answer cannot be undone takes no answer.
constexpr int kQuestionHoldMs = 500;

class TQuestionKeys {
public:
    // From now until the guard goes, for Window and every widget inside it.
    explicit TQuestionKeys(QWidget *Window);
    // The same for a question whose answer cannot be undone: from the moment
    // Window shows (now, when it shows already), for kQuestionHoldMs, no key
    // and no click reaches it. ShowWaiting(true) is called as that begins and
    // ShowWaiting(false) as it ends (not after the guard has gone).
    TQuestionKeys(QWidget *Window, std::function<void(bool Waiting)> ShowWaiting);
    ~TQuestionKeys();
    TQuestionKeys(const TQuestionKeys &) = delete;
    TQuestionKeys &operator=(const TQuestionKeys &) = delete;

    // True while the window takes no answer at all.
    bool Holding() const;

    struct Guard;

private:
    std::shared_ptr<Guard> m_guard;
};

// The clock of the hold: calls Elapsed once, Ms milliseconds from now, from
// the event loop of the GUI thread. Tests install one that they advance
// themselves; an empty one puts back the system's timer.
using TQuestionHoldTimer = std::function<void(int Ms, std::function<void()> Elapsed)>;
void SetQuestionHoldTimer(TQuestionHoldTimer Timer);
