// The program's windows as the program builds them, for tests that look at
// all of them: the main window with its frames, the forms the application
// keeps (splash, about box, menu popup) and every dialog, each made with the
// main window as its owner. Preferences live in a folder of the test's own.
#pragma once

#include "platform/vcl/forms.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCalyraManagerMainForm;

namespace programwindows {

class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();

    TCalyraManagerMainForm *Main() const { return m_main; }
    // The main window at Width x Height, shown, with the tab Index shown.
    void ShowTab(int Width, int Height, int Index);
    // Runs Visit on the main window in every state that shows other
    // controls: each tab, each setting item's editor, the transfer tab
    // during a transfer and the device-information frame.
    void VisitMainWindow(int Width, int Height, const std::function<void(const std::string &State)> &Visit);
    // Runs Visit on every other window of the program, built and filled as
    // the program shows it (each message box kind, both menus of the
    // popup, ...), one at a time; the window goes after Visit returns.
    void VisitDialogs(const std::function<void(const std::string &Name, TWinControl *Window)> &Visit);

    // Lets queued work run (posted messages, the file models' threads).
    static void Settle();

private:
    TempDir m_config;
    TempDir m_data;
    ShellDoubles m_shell;
    TCalyraManagerMainForm *m_main = nullptr;
};

// "Name(Class)/Name(Class)/..." of Control below Top.
std::string PathOf(const TControl *Control, const TControl *Top);

// Every control below Root in the order of the control lists, Visit told
// whether the control and all its parents up to Root are visible.
void ForEachControl(TWinControl *Root, const std::function<void(TControl *Control, bool Visible)> &Visit);

} // namespace programwindows
