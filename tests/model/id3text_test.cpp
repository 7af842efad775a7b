// The text of an ID3v1 tag is ISO-8859-1, one byte a character: accented
// titles of a real MP3 file (made with GStreamer, the tag appended as no
// encoder writes one) read as their characters, in the media file's fields
// and in a POI title made from them.
#include "model/mediafileproperties.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "tests/mediaplayer/testmedia.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string Field(const std::string &Latin1, size_t Length)
{
    std::string f = Latin1.substr(0, Length);
    f.resize(Length, '\0');
    return f;
}

} // namespace

TEST(ID3v1Text, Latin1FieldsOfARealMp3ReadAsTheirCharacters)
{
    TempDir dir;
    const std::string path = dir.file("Café.mp3");
    ASSERT_TRUE(testmedia::MakeMp3(path, 300));
    {
        // Version 1.1: a 28-byte comment, a zero, track 4; genre 8 (Jazz).
        const std::string tag = "TAG" + Field("Caf\xE9 M\xFCnchen", 30) + Field("\xC6gidius \xD8rsted", 30) +
                                Field("Se\xF1or \xBD", 30) + Field("1998", 4) + Field("Gr\xF6\xDF" "e \xA9", 28) +
                                '\0' + '\x04' + '\x08';
        ASSERT_EQ(tag.size(), 128u);
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << tag;
    }

    TCalyraMediaFileProperties media;
    media.SetFileName(WideString::FromUtf8(path));
    ASSERT_TRUE(media.HasAudioFormat());
    EXPECT_EQ(WideString(media.GetID3Title()).ToUtf8(), "Café München");
    EXPECT_EQ(WideString(media.GetID3Artist()).ToUtf8(), "Ægidius Ørsted");
    EXPECT_EQ(WideString(media.GetID3Album()).ToUtf8(), "Señor ½");
    EXPECT_EQ(WideString(media.GetID3Year()).ToUtf8(), "1998");
    EXPECT_EQ(WideString(media.GetID3Comment()).ToUtf8(), "Größe ©");
    EXPECT_EQ(media.GetID3Track(), 4);
    EXPECT_EQ(WideString(media.GetID3Genre()).ToUtf8(), "Jazz");

    TCalyraProjectFile project(nullptr);
    auto *route = new TCalyraProjectRoute(&project, u"Hall");
    project.SetRoute(0, route);
    auto *poi = new TCalyraProjectPOI(route, WideString::FromUtf8(path));
    route->SetPOI(0, poi);
    poi->SetTitle(u"<ID3v1_Title/> (<ID3v1_Artist/>)");
    ASSERT_TRUE(poi->GetAudio()->HasAudioFormat());
    EXPECT_EQ(poi->GetExpandedTitle().ToUtf8(), "Café München (Ægidius Ørsted)");
}
