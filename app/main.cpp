// The program CalyraManager.
#include "shell/startup/programservices.h"
#include "shell/startup/winmain.h"

int main(int argc, char **argv)
{
    // The program's own message box, progress box and repaints serve every
    // caller.
    InstallProgramServices();
    return WinMain(argc, argv);
}
