// A project's file name is a path this system gave (a chooser, the command
// line, a drop): a "\" in it is a character of the name. Saving writes that
// file and no other, opening reads it, and the project's folder and name
// are those of that file.
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace xmltest;

namespace {
class ProjectFileOwnNames : public ProgramFolderTest {};
} // namespace

TEST_F(ProjectFileOwnNames, ANameHoldingABackslashNamesThatFileForSaveAndOpen)
{
    // Another project lies where "\" read as a separator would lead.
    const std::string victim = project.write("sa/victim.calyra", "another project, kept as it is");
    const std::string song = project.write("song.mp3", "sound");
    struct Case {
        const char *name;
        const char *document;  // the Name the document carries
    } cases[] = {
        {"sa\\victim.calyra", "sa\\victim"},
        {"back\\slash.calyra", "back\\slash"},
        {"trailing\\\\.calyra", "trailing\\\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = project.file(c.name);
        {
            TCalyraProjectFile p(nullptr);
            auto *route = new TCalyraProjectRoute(&p, u"Garden");
            ASSERT_TRUE(p.SetRoute(0, route));
            auto *poi = new TCalyraProjectPOI(route, WideString::FromUtf8(song));
            ASSERT_TRUE(route->SetPOI(0, poi));
            p.SetFileName(WideString::FromUtf8(path));
            ASSERT_TRUE(p.Save()) << p.GetSaveError();
        }
        EXPECT_EQ(TempDir::read(victim), "another project, kept as it is");
        ASSERT_TRUE(std::filesystem::is_regular_file(path));
        const std::u16string text = FromUtf16Bytes(TempDir::read(path));
        EXPECT_NE(text.find(u"<Name>" + WideString::FromUtf8(c.document).str() + u"</Name>"), std::u16string::npos);
        // The medium beside the project is named relative to its folder.
        EXPECT_NE(text.find(u"<Relative>.\\</Relative>"), std::u16string::npos);

        TCalyraProjectFile q(nullptr);
        shell.boxes.clear();
        q.SetFileName(WideString::FromUtf8(path));
        ASSERT_TRUE(q.Load());
        EXPECT_TRUE(shell.boxes.empty());
        EXPECT_EQ(q.GetFileName().ToUtf8(), path);
        ASSERT_NE(q.GetRoute(0), nullptr);
        EXPECT_EQ(q.GetRoute(0)->GetLabel().ToUtf8(), "Garden");
        ASSERT_NE(q.GetRoute(0)->GetPOI(0), nullptr);
        EXPECT_EQ(q.GetRoute(0)->GetPOI(0)->GetAudio()->GetFileName().ToUtf8(), song);
    }
    EXPECT_FALSE(std::filesystem::exists(project.file("back/slash.calyra")));
}
