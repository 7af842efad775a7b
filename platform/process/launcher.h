// Starting other programs. A program is started directly with its argument
// vector, never through a shell, and is not waited for. Tests replace the
// backend to record the calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Starts Program (a path) with Arguments; true when it was started.
bool StartProgram(const std::string &Program, const std::vector<std::string> &Arguments);

using TStartProgramBackend =
    std::function<bool(const std::string &Program, const std::vector<std::string> &Arguments)>;
// Replaces the backend; an empty function puts the real one back.
void SetStartProgramBackend(TStartProgramBackend Backend);
