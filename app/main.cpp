// The program CalyraManager.
#include "shell/startup/winmain.h"

int main(int argc, char **argv)
{
    return WinMain(argc, argv);
}
