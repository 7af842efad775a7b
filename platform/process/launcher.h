// Starting other programs. A program is started directly with its argument
// vector, never through a shell. It inherits no descriptor of this program
// but standard input, output and error, and starts with the signals as a
// new process has them. Tests replace the backend of StartProgram and
// StartWatchedProgram to record the calls.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Starts Program (a path, or a name looked up in PATH) with Arguments as a
// process of its own, not waited for; true when it was started. False when the system refused to start it; Error,
// when given, then receives the system's reason as an errno value (ENOENT
// for a name not found; 0 when the backend does not say).
bool StartProgram(const std::string &Program, const std::vector<std::string> &Arguments, int *Error = nullptr);

// Starts Program as StartProgram does, but as a child of this process that
// the caller waits for (waitpid). Its process id; -1 when the system
// refused to start it (Error, when given, then holds the reason). Not
// subject to the backend.
pid_t StartChildProgram(const std::string &Program, const std::vector<std::string> &Arguments, int *Error = nullptr);

// What is missing when the system says a program that is there cannot be
// found (ENOENT): the interpreter that its first line names ("#!/bin/bash
// -e" names "/bin/bash") when Program is such a script and no file of that
// name is there. Empty otherwise.
std::string MissingInterpreter(const std::string &Program);

// How a watched program ended: its exit status (0: it did what it was
// asked), or 128 + the number of the signal that ended it.
using TProgramEnded = std::function<void(int Status)>;

// Starts Program as StartProgram does (a session of its own, descriptors 0
// to 2 only), as a child of this process that is watched without blocking:
// once it has ended, the calling thread's event loop calls OnEnded with how
// it ended. False when the system refused to start it (Error as for
// StartProgram); OnEnded is then never called. With a backend installed,
// the backend starts it and nothing is watched. Where the system cannot
// watch a child from the event loop at all (a kernel without process
// descriptors, a thread without an event loop), the program is started as
// StartProgram starts it, detached, and OnEnded is never called. Where it
// was started as a child but no process descriptor can be had for it (none
// left to this process), a thread of its own waits for it and reaps it,
// unwatched: true, and OnEnded is never called either.
bool StartWatchedProgram(const std::string &Program, const std::vector<std::string> &Arguments, TProgramEnded OnEnded,
                         int *Error = nullptr);

// The number of watched programs whose end has not yet been handled (their
// OnEnded has not returned): 0 once every one has ended and been told.
int WatchedProgramsRunning();

using TStartProgramBackend =
    std::function<bool(const std::string &Program, const std::vector<std::string> &Arguments)>;
// Replaces the backend; an empty function puts the real one back.
void SetStartProgramBackend(TStartProgramBackend Backend);
