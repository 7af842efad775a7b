#pragma once

#include "../platform/vcl/ustring.h"

// The version of the program as its files record it ("5.0.0.8"), set by the
// build.
WideString GetProgramVersion();
