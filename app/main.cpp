// The program CalyraManager.
#include "shell/dialogs/messageboxform.h"
#include "shell/startup/winmain.h"

int main(int argc, char **argv)
{
    // The program's own message box and progress box serve every caller.
    InstallShellDialogs();
    return WinMain(argc, argv);
}
