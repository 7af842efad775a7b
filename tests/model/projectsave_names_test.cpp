// Media files named with what a Linux folder holds, a backslash at the end
// or alone included, on points of interest and as start-up media: the saved
// project opens with every one of them, and the device configuration names
// each as the card holds it.
#include "model/calyrasettings.h"
#include "model/messagepack.h"
#include "model/mediafileproperties.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace xmltest;

namespace {

class ProjectSaveNames : public ProgramFolderTest {};

// File names as a Linux folder holds them, and the names the card's
// configuration gives the file: the name after the last "\\" that a name
// follows (a "\\" stands for a folder in the paths of projects and cards),
// for a point of interest with blanks as underscores, for a start-up medium
// as it is.
struct Named {
    const char *name;
    const char *poi;
    const char *startUp;
} const kNames[] = {
    {"song\\", "song\\", "song\\"},
    {"\\", "\\", "\\"},
    {"x\\\\", "x\\\\", "x\\\\"},
    {"AC\\DC.mp3", "DC.mp3", "DC.mp3"},
    {"\\lead", "lead", "lead"},
    {"a\\b\\", "b\\", "b\\"},
    {"Hall 1 .mp3", "Hall_1_.mp3", "Hall 1 .mp3"},
    {".hidden\\", ".hidden\\", ".hidden\\"},
    {"end. ", "end._", "end. "},
};

} // namespace

TEST_F(ProjectSaveNames, EveryNameAFolderHoldsComesBackFromTheProjectFileAndTheCard)
{
    TempDir elsewhere;
    for (const auto &[name, poiOnCard, startUpOnCard] : kNames) {
        SCOPED_TRACE(name);
        // Real files: in the project folder (written relative to it), below
        // it, and outside it.
        const std::string inside = project.write(name, "a");
        const std::string below = project.write(std::string("media/") + name, "b");
        const std::string outside = elsewhere.write(name, "c");
        const std::string file = project.file("names.calyra");
        {
            TCalyraProjectFile p(nullptr);
            p.SetProduct(TCalyraProjectFile::ProductNumber);
            auto *route = new TCalyraProjectRoute(&p, u"Tour");
            p.SetRoute(0, route);
            auto *poi = new TCalyraProjectPOI(route, hostpath::FromHost(inside));
            route->SetPOI(0, poi);
            poi->GetImage()->SetFileName(hostpath::FromHost(below));
            poi->GetSubtitle()->SetFileName(hostpath::FromHost(outside));
            p.GetSettings()->LogoFile = hostpath::FromHost(below);
            p.GetSettings()->Contents->Record->CustomLogo = 1;
            p.GetSettings()->JingleFile = hostpath::FromHost(outside);
            p.GetSettings()->Contents->Record->CustomJingle = 1;
            p.SetFileName(WideString(file));
            ASSERT_TRUE(p.Save());
            WideString error;
            std::filesystem::create_directories(project.file("card/app"));
            ASSERT_TRUE(p.ExportDeviceConfiguration(WideString(project.file("card/app")), error)) << error.ToUtf8();
        }
        TCalyraProjectFile q(nullptr);
        q.SetFileName(WideString(file));
        ASSERT_TRUE(q.Load());
        ASSERT_NE(q.GetRoute(0), nullptr);
        TCalyraProjectPOI *poi = q.GetRoute(0)->GetPOI(0);
        ASSERT_NE(poi, nullptr);
        EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), inside);
        EXPECT_EQ(poi->GetImage()->GetFileName().ToUtf8(), below);
        EXPECT_EQ(poi->GetSubtitle()->GetFileName().ToUtf8(), outside);
        EXPECT_EQ(q.GetSettings()->LogoFile.ToUtf8(), below);
        EXPECT_EQ(q.GetSettings()->JingleFile.ToUtf8(), outside);
        EXPECT_TRUE(q.GetSettings()->Contents->Record->CustomLogo);
        EXPECT_TRUE(q.GetSettings()->Contents->Record->CustomJingle);

        // The card's configuration names each medium in the form the
        // players read.
        const std::u16string card = FromUtf16Bytes(TempDir::read(project.file("card/app/calyra.xml")));
        const std::u16string audio = u"\t\t\t<Audio>\r\n\t\t\t\t<Name>" + WideString::FromUtf8(poiOnCard).str() +
                                     u"</Name>\r\n\t\t\t\t<Relative>./Tour/audio/</Relative>\r\n\t\t\t</Audio>\r\n";
        EXPECT_NE(card.find(audio), std::u16string::npos) << WideString(card).ToUtf8();
        const std::u16string logo = u"\t\t<CustomLogo>\r\n\t\t\t<Name>" + WideString::FromUtf8(startUpOnCard).str() +
                                    u"</Name>\r\n\t\t\t<Relative>./_INTRO_/</Relative>\r\n";
        EXPECT_NE(card.find(logo), std::u16string::npos) << WideString(card).ToUtf8();

        std::filesystem::remove(inside);
        std::filesystem::remove(below);
        std::filesystem::remove(outside);
    }
}

// A project whose file name the file system takes, however near its 255
// bytes, is saved and saved again; so is the device configuration in a
// folder of such a name, and a message pack whose file name is that long,
// written by the route dialog's commands or by the opening of a project that
// carries it. Nothing is left beside the files.
TEST_F(ProjectSaveNames, NamesUpToTheFileSystemsLimitAreSaved)
{
    std::string cjk;
    for (int i = 0; i < 80; ++i)
        cjk += "\u4E2D";
    const std::string stems[] = {std::string(238, 'a'), cjk, std::string(248, 'b')};
    for (const std::string &stem : stems) {
        SCOPED_TRACE(stem.size());
        const std::string file = project.file(stem + ".calyra");
        // Messages/<251 bytes>.lng
        std::string packName = stem.substr(0, 240);
        packName += std::string(251 - packName.size(), 'p');
        const std::string packFile = program.file("Messages/" + packName + ".lng");
        const std::string card = project.file(stem.substr(0, 251) + ".app");
        std::filesystem::create_directories(card);
        {
            TCalyraProjectFile p(nullptr);
            auto *route = new TCalyraProjectRoute(&p, u"Tour");
            route->SetMessagePackName(WideString::FromUtf8(packName));
            p.SetRoute(0, route);
            p.CarryMessagePack(WideString::FromUtf8(packName), {u"Welcome", u"Goodbye"});
            p.SetFileName(WideString::FromUtf8(file));
            for (int save = 0; save < 2; ++save)
                ASSERT_TRUE(p.Save()) << p.GetSaveError();
            WideString error;
            ASSERT_TRUE(p.ExportDeviceConfiguration(WideString::FromUtf8(card), error)) << error.ToUtf8();
        }
        // Opened with the pack folder empty, the project writes its pack there.
        {
            TCalyraProjectFile q(nullptr);
            q.SetFileName(WideString::FromUtf8(file));
            ASSERT_TRUE(q.Load());
            EXPECT_FALSE(q.CarriesMessagePack(WideString::FromUtf8(packName)));
            TCalyraProjectMessagePack pack(nullptr, u"");
            ASSERT_TRUE(pack.LoadFromFile(WideString::FromUtf8(packName)));
            EXPECT_EQ(pack.Messages[1], WideString(u"Goodbye"));
            pack.Messages[1] = u"See you";
            WideString error;
            EXPECT_TRUE(pack.SaveToFile(WideString::FromUtf8(packName), error)) << error.ToUtf8();
        }
        for (const std::string &folder : {project.path(), program.file("Messages"), card})
            for (auto &e : std::filesystem::directory_iterator(folder))
                EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        std::filesystem::remove(file);
        std::filesystem::remove(packFile);
        std::filesystem::remove_all(card);
    }
}
