// The modal windows of the program: those that take its input from all its
// other windows while they are up (forms in ShowModal, the message boxes,
// the platform's own boxes and choosers). Something that comes up on its
// own, not as the answer to what the person just did (the report of a
// program that ended), waits for the modal windows shown since it was
// asked for: shown over one of them it would take the keyboard from it, and
// a key meant for that window (Return on its default button) would close
// the newcomer unseen.
#pragma once

#include <functional>
#include <memory>

// The modal windows up at one moment.
class TModalWindows {
public:
    // Those up now; none without a GUI application.
    static TModalWindows Now();
    // True when every modal window up now was already up at that moment
    // (so also when none is up).
    bool NoneSince() const;

    struct Data;

private:
    std::shared_ptr<const Data> m_data;
};

// Calls Act once no modal window is up that was not up at Since: at once
// when that holds now, else from the event loop of the GUI thread when the
// last of them has gone (however long that takes). Act runs once, on the
// GUI thread; it is dropped when the application ends first.
void AfterModalWindowsSince(const TModalWindows &Since, std::function<void()> Act);
