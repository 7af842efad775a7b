// A fixture for tests that open and save projects: a private program folder
// (with its "Messages" folder) in place of the one beside the test program,
// a folder for the project files, and the shell doubles that answer the
// messages and record them.
#pragma once

#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest()
    {
        std::filesystem::create_directories(program.file("Messages"));
        shell.engine.EchoKey = true;
    }

    TempDir program;
    ScopedEnv programDir{"CALYRA_PROGRAM_DIR", program.path()};
    TempDir project;
    ShellDoubles shell;
};
