#include "programservices.h"

#include "model/projectfile.h"
#include "platform/vcl/controls.h"
#include "shell/core/messagebox.h"
#include "shell/core/processbox.h"
#include "shell/dialogs/messageboxform.h"
#include "shell/dialogs/processboxform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

const char *const MessageLogVariable = "CALYRA_MESSAGE_LOG";

namespace {

void InstallMessageLog(const std::string &File)
{
    SetMessageBoxBackend([File](TComponent *, const WideString &Text, const WideString &CaptionKey, int Flags) {
        if (std::FILE *f = std::fopen(File.c_str(), "a")) {
            // One line per message, whatever line breaks the text holds.
            std::string text = Text.ToUtf8();
            for (char &c : text)
                if (c == '\r' || c == '\n')
                    c = ' ';
            std::fprintf(f, "[%s] %s\n", CaptionKey.ToUtf8().c_str(), text.c_str());
            std::fclose(f);
        }
        return DefaultMessageBoxResult(Flags);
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
    const char *log = std::getenv(MessageLogVariable);
    if (log && *log)
        InstallMessageLog(log);
    SetProjectRepaintHook(RepaintWindow);
}

void RemoveProgramServices()
{
    SetMessageBoxBackend({});
    SetProcessBoxFactory({});
    SetProjectRepaintHook({});
}
