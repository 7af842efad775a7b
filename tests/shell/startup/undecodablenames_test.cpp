// File names whose bytes are no UTF-8 (a Latin-1 "é" is the single byte E9)
// reach the real program as its argument and through the hand-over, and are
// opened by their own bytes.
#include "model/projectfile.h"
#include "platform/instance/instancechannel.h"
#include "tests/shell/startup/startedprogram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A small real project saved at Path (bytes as the host spells them).
void SaveProject(const std::string &Path)
{
    TCalyraProjectFile project(nullptr);
    project.New();
    project.SetFileName(WideString::FromUtf8(Path));
    ASSERT_TRUE(project.Save()) << Path;
    ASSERT_EQ(access(Path.c_str(), F_OK), 0) << "saved under another name than " << Path;
}

} // namespace

TEST(UndecodableNames, AProjectNamedInLatin1OpensAsArgumentAndThroughTheHandOver)
{
    ProgramEnvironment env;
    const std::string first = env.Work().file("Caf\xE9 F\xC3\xBChrung.calyra");   // Latin-1 and UTF-8 mixed
    const std::string second = env.Work().file("Mus\xE9" "e.calyra");
    SaveProject(first);
    SaveProject(second);
    // Damaged: its open fails and the message names it.
    const std::string damaged = env.Work().write("D\xE9g\xE2t.calyra", "not a project");

    Program running(env.Work().path(), {first}, env.Work().file("first.err"));
    ASSERT_TRUE(waitFor([] { return instancechannel::FindRunningInstance(); })) << running.Output();
    // The project's start ends with status 0 once it is open; the damaged
    // file's start is told that it could not be opened.
    for (const std::string &path : {second, damaged}) {
        Program later(env.Work().path(), {path}, env.Work().file("later.err"));
        ASSERT_TRUE(later.WaitFor(20000)) << path;
        if (path == second)
            EXPECT_TRUE(later.Succeeded()) << later.Status() << later.Output();
        else
            EXPECT_TRUE(ToldNotOpened(later)) << later.Status() << later.Output();
    }

    // The damaged file's one message (which file, then why; its line breaks
    // logged as blanks) names it by its own bytes, and it is the only one:
    // the two projects were found and opened.
    const std::string expected = "[ProjectError] Unable to open the project file '" + damaged +
                                 "'.    The file does not hold a project as the program writes it: UTF-16 text "
                                 "that starts with its byte order mark. If an editor or an XML tool saved it again in "
                                 "another encoding (UTF-8, for instance), save it as UTF-16 (Unicode) and open it "
                                 "again.\n";
    EXPECT_TRUE(waitFor([&] { return env.Messages().find(expected) != std::string::npos; }))
        << env.Messages() << running.Output();
    EXPECT_EQ(env.Messages(), expected);
    EXPECT_TRUE(running.Running());
}
