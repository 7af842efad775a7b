/*
 * Installs the program's dialog services at start and removes them at the end. The shell and Qt
 * dialogs go in first. When the message-log variable names a file, both message box backends are
 * then replaced by ones that append a line to that file and answer with the default of the flags,
 * so no box is shown. Windows passed to the project repaint hook are painted at once.
 */
#include "programservices.h"

#include "model/projectfile.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/msgbox.h"
#include "services/messagebox.h"
#include "services/processbox.h"
#include "dialogs/messageboxform.h"
#include "dialogs/processboxform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

const char *const MessageLogVariable = "CALYRA_MESSAGE_LOG";

namespace {

// Appends "[Caption] Text" as one line, whatever line breaks the text holds.
void AppendToLog(const std::string &File, const WideString &Caption, const WideString &Text)
{
    if (std::FILE *f = std::fopen(File.c_str(), "a")) {
        std::string text = Text.ToUtf8();
        for (char &c : text)
            if (c == '\r' || c == '\n')
                c = ' ';
        std::fprintf(f, "[%s] %s\n", Caption.ToUtf8().c_str(), text.c_str());
        std::fclose(f);
    }
}

void InstallMessageLog(const std::string &File)
{
    SetMessageBoxBackend([File](TComponent *, const WideString &Text, const WideString &CaptionKey, int Flags) {
        AppendToLog(File, CaptionKey, Text);
        return DefaultMessageBoxResult(Flags);
    });
    // The plain boxes log their caption as shown.
    SetPlainMessageBoxBackend([File](const TPlainMessageBox &Box) {
        AppendToLog(File, Box.Caption, Box.Text);
        return DefaultMessageBoxResult(Box.Flags);
    });
}

// Paints a window at once: the progress box through its form, any other
// control itself.
void RepaintWindow(TComponent *Window)
{
    if (auto *box = dynamic_cast<TProcessBoxDialog *>(Window)) {
        box->Window()->Repaint();
        return;
    }
    if (auto *control = dynamic_cast<TControl *>(Window))
        control->Repaint();
}

} // namespace

void InstallProgramServices()
{
    InstallShellDialogs();
    InstallQtDialogs();
    const char *log = std::getenv(MessageLogVariable);
    // An unset or empty variable leaves the dialog boxes in place.
    if (log && *log)
        InstallMessageLog(log);
    SetProjectRepaintHook(RepaintWindow);
}

void RemoveProgramServices()
{
    SetMessageBoxBackend({});
    SetMessageBoxEnder({});
    RemoveDialogBackends();
    SetProcessBoxFactory({});
    SetProjectRepaintHook({});
}
