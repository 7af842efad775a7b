// Starting other programs. A program is started directly with its argument
// vector, never through a shell, and is not waited for. Tests replace the
// backend to record the calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Starts Program (a path, or a name looked up in PATH) with Arguments; true
// when it was started. False when the system refused to start it; Error,
// when given, then receives the system's reason as an errno value (ENOENT
// for a name not found; 0 when the backend does not say).
bool StartProgram(const std::string &Program, const std::vector<std::string> &Arguments, int *Error = nullptr);

using TStartProgramBackend =
    std::function<bool(const std::string &Program, const std::vector<std::string> &Arguments)>;
// Replaces the backend; an empty function puts the real one back.
void SetStartProgramBackend(TStartProgramBackend Backend);
