// The program's entry: one instance serves the user. A second start hands
// its project path to the running instance and ends; a first start makes
// the application's windows and runs the message loop.
#pragma once

#include "platform/instance/instancechannel.h"
#include "platform/vcl/ustring.h"
#include "platform/win/messages.h"

#include <functional>

// The whole start of the program; returns its exit status: 0 in every
// case except a missing display, which the first start cannot do without,
// and a hand-over that the running instance did not take.
int WinMain(int argc, char **argv);

// The watchdog's question process (first argument WatchDogQuestionFlag,
// second the asking process): shows only the plain question box and returns
// its answer as the exit status (IDYES 6, IDNO 7); No when the asking
// process is gone or nothing can be shown. It touches no preferences and
// dies with the thread that asked.
bool IsWatchDogQuestion(int argc, char **argv);
int RunWatchDogQuestion(int argc, char **argv);

// The environment variable that gives a start another time than the usual
// 4 s for the running instance to take its hand-over: a whole number of
// milliseconds, at most an hour; anything else leaves the 4 s. Tests whose
// many starts share a busy machine with the running instance set it, so
// that how fast the machine is decides nothing.
extern const char *const HandOverTimeoutVariable;
// How long a start gives the running instance to take its hand-over, in
// milliseconds: 4000, or what HandOverTimeoutVariable holds.
unsigned HandOverTimeoutMs();

enum class THandOver {
    None,    // no other instance takes it: this start goes on as the first
    Done,    // the running instance has taken the path (or the request)
    Failed,  // the path was not taken (said on stderr): not in time, or too long
};

// The second start's part. Takes the first place into Lock when no other
// instance of this user holds it (or the left Ctrl key is held and it is
// free) and returns None: this start goes on as the first instance.
// Otherwise, unless the left Ctrl key is held, it hands the first argument
// (or only the request to come forward) to the instance that holds it,
// waiting for it to open its channel when it is still starting, and returns
// Done once that instance has answered that it took it; this start must
// then end. An instance whose window is still being made keeps the path
// once it reads it (it reads while it asks its user something before its
// window shows) and answers once its window has it (this start says on
// stderr that it waits); should that window never come, the instance goes,
// and this start takes its place (None). Failed, after saying so on stderr, when the instance holds its
// channel but does not take the hand-over in time (it hangs), and when the
// path is too long for the channel (the instance only comes forward): this
// start must end with an error. None also when that instance does not open its
// channel in time, or the channel's folder is unusable.
THandOver HandOverToRunningInstance(int argc, char **argv, instancechannel::TInstanceLock &Lock);

// The running instance's handler of the hand-over channel: passes on to the
// window MainWindow gives only WM_INSTANCE_OPEN_FILE, with wParam 1 exactly
// when a path came with it; taken once the window has had it and answered
// non-zero. While MainWindow gives a null handle, or the window answers 0
// (it is closing), the hand-over is not taken (its sender tries again). Whatever else a peer sends (WM_CLOSE, the transfer's or the
// tray's private messages) is taken and dropped: the channel carries
// hand-overs and nothing more.
instancechannel::TInstanceServer::THandler HandOverForwarder(std::function<HWND()> MainWindow);

// The first argument as the running instance must see it: an absolute path
// (a relative one is taken against this process's working folder), in
// UTF-16. Empty for an empty argument.
WideString HandOverPath(const char *Argument);

// True when the GUI has somewhere to show: an X or Wayland display, or a
// platform chosen through QT_QPA_PLATFORM (offscreen tests).
bool HasDisplay();
// What a first start says when it has no display.
extern const char *const NoDisplayMessage;

// The program's command line as the main window reads it: the first
// argument (8-bit text), empty when none was given.
AnsiString FirstCommandLineArgument();
void SetCommandLineArguments(int argc, char **argv);
