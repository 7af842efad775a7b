/*
 * Gives the program version fixed at build time; building without it fails.
 */
#include "version.h"

#ifndef CALYRA_PROGRAM_VERSION
#error "the build sets CALYRA_PROGRAM_VERSION"
#endif

WideString GetProgramVersion() { return WideString(CALYRA_PROGRAM_VERSION); }
