// The class library's string list under its TStrings and TStringList names:
// one class with the Unicode controls' TTntStringList, so that lists pass
// between the controls and the project model.
#pragma once

#include "stringlist.h"

using TStringList = TTntStringList;
using TStrings = TTntStringList;
