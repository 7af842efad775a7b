// Starting other programs. A program is started directly with its argument
// vector, never through a shell. It inherits no descriptor of this program
// but standard input, output and error, and starts with the signals as a
// new process has them. Tests replace the backend of StartProgram to record
// the calls.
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

using TStartProgramBackend =
    std::function<bool(const std::string &Program, const std::vector<std::string> &Arguments)>;
// Replaces the backend; an empty function puts the real one back.
void SetStartProgramBackend(TStartProgramBackend Backend);
