/*
 * Checks, one behaviour per test, how a point of interest turns its settings into fields of its
 * native record: loop, subset, remote-control and chaining values, info links, codes, volume and
 * one-byte flags. It also covers device file names derived from media paths, media size
 * measurement, title templates and the fixed size limits of the objects. Each fixture test builds
 * a project, puts the route "Hall" in slot 1 and an empty point of interest in slot 2 of that
 * route, then reads or changes that point's record through record().
 */
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"

#include "platform/vcl/stringlist.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class ProjectPOITest : public ::testing::Test {
protected:
    ProjectPOITest()
    {
        route = new TCalyraProjectRoute(&project, u"Hall");
        project.SetRoute(1, route);
        poi = new TCalyraProjectPOI(route, u"");
        route->SetPOI(2, poi);
    }
    // Gives raw access to the native record, so tests can compare the stored fields and bytes with
    // what the getters return.
    TPointOfInterestRecord &record() { return *poi->GetNativePOI()->Record; }

    TCalyraProjectFile project{nullptr};
    TCalyraProjectRoute *route;
    TCalyraProjectPOI *poi;
};

TEST_F(ProjectPOITest, BuiltFromAnAudioFile)
{
    // The title comes from the file name with only its last extension dropped, as the second point
    // of interest with "intro.take2" shows.
    TCalyraProjectPOI p(route, u"C:\\media\\Hall 1.mp3");
    EXPECT_EQ(p.GetTitle(), WideString(u"Hall 1"));
    EXPECT_TRUE(p.HasAudio());
    EXPECT_EQ(p.GetAudio()->GetFileName(), WideString(u"C:\\media\\Hall 1.mp3"));
    // The device name loses the folder and has each blank replaced by an underscore.
    EXPECT_EQ(p.GetDeviceAudioFileName(), WideString(u"Hall_1.mp3"));
    EXPECT_FALSE(p.HasImage());
    EXPECT_FALSE(p.HasSubtitle());
    EXPECT_FALSE(p.HasVideo());
    EXPECT_TRUE(p.GetIncludeInTransfer());
    // A point of interest built outside any route slot reports index -1 while still naming the
    // route as its owner.
    EXPECT_EQ(p.GetIndex(), -1);
    EXPECT_EQ(p.GetOwner(), route);

    TCalyraProjectPOI host(route, u"/home/op/tour/intro.take2.mp3");
    EXPECT_EQ(host.GetTitle(), WideString(u"intro.take2"));

    EXPECT_TRUE(poi->GetTitle().IsEmpty());
    EXPECT_FALSE(poi->HasAudio());
    EXPECT_TRUE(poi->GetDeviceAudioFileName().IsEmpty());
    // The record starts zero-filled.
    const TPointOfInterestRecord zero{};
    EXPECT_EQ(std::memcmp(&record(), &zero, sizeof zero), 0);
}

TEST_F(ProjectPOITest, DeviceFileNamesReplaceEachBlank)
{
    poi->GetImage()->SetFileName(u"D:\\pics\\front  door   1.jpg");
    poi->GetSubtitle()->SetFileName(u"/subs/a b.srt");
    // "E:film" has no separator after the drive, so the drive prefix alone is dropped and the
    // accented letter is kept.
    poi->GetVideo()->SetFileName(u"E:film\u00e9 x.avi");
    EXPECT_EQ(poi->GetDeviceImageFileName(), WideString(u"front__door___1.jpg"));
    EXPECT_EQ(poi->GetDeviceSubtitleFileName(), WideString(u"a_b.srt"));
    EXPECT_EQ(poi->GetDeviceVideoFileName(), WideString(u"film\u00e9_x.avi"));
}

TEST_F(ProjectPOITest, LoopTable)
{
    const struct {
        int set, get, loopCount, forever;
    } cases[] = {{1, 1, 1, 1}, {0, 0, 1, 0}, {5, 5, 5, 0}, {2, 2, 2, 0}, {-3, 0, 1, 0}};
    for (auto &c : cases) {
        poi->SetLoop(c.set);
        EXPECT_EQ(poi->GetLoop(), c.get) << c.set;
        EXPECT_EQ(int(record().LoopCount), c.loopCount) << c.set;
        EXPECT_EQ(record().LoopForever, c.forever) << c.set;
    }
    // A count of 1 without the forever flag reads back as 0, not 1.
    record().LoopForever = 0;
    record().LoopCount = 1;
    EXPECT_EQ(poi->GetLoop(), 0);
}

TEST_F(ProjectPOITest, SubsetTable)
{
    // Subset n is stored as bit n-1, so 32 sets the top bit 0x80000000.
    poi->SetSubset(32);
    EXPECT_EQ(uint32_t(record().Subset), 0x80000000u);
    EXPECT_EQ(poi->GetSubset(), 32);
    poi->SetSubset(1);
    EXPECT_EQ(uint32_t(record().Subset), 1u);
    poi->SetSubset(33);
    // Values outside 1..32 clear the mask rather than keep the previous bit.
    EXPECT_EQ(uint32_t(record().Subset), 0u);
    poi->SetSubset(5);
    poi->SetSubset(0);
    EXPECT_EQ(uint32_t(record().Subset), 0u);
    EXPECT_EQ(poi->GetSubset(), 0);
    // With bits 2 and 5 set, the getter returns 3, one more than the lowest set bit.
    record().Subset = (1u << 2) | (1u << 5);
    EXPECT_EQ(poi->GetSubset(), 3);
}

TEST_F(ProjectPOITest, RemoteControlDeviceModeAndChaining)
{
    const struct {
        int set, rf, ir, get;
    } devices[] = {{1, 1, 0, 1}, {2, 0, 1, 2}, {3, 1, 1, 3}, {0, 0, 0, 0}, {7, 0, 0, 0}, {-1, 0, 0, 0}};
    for (auto &d : devices) {
        // Each case first sets both devices, so the zero results show that 0, 7 and -1 clear both
        // the RF and the IR flag.
        poi->SetRemoteControlDevice(3);
        poi->SetRemoteControlDevice(d.set);
        EXPECT_EQ(record().RemoteControlRFDevice, d.rf) << d.set;
        EXPECT_EQ(record().RemoteControlIRDevice, d.ir) << d.set;
        EXPECT_EQ(poi->GetRemoteControlDevice(), d.get) << d.set;
    }
    poi->SetRemoteControlMode(3);
    EXPECT_EQ(poi->GetRemoteControlMode(), 3);
    poi->SetRemoteControlMode(9);
    EXPECT_EQ(int(record().RemoteControlMode), 9);
    EXPECT_EQ(poi->GetRemoteControlMode(), 9);

    poi->SetChainingType(2);
    EXPECT_EQ(poi->GetChainingType(), 2);
    // The chaining type is stored as given, but a stored 5 reads back as 0.
    poi->SetChainingType(5);
    EXPECT_EQ(int(record().ChainingType), 5);
    EXPECT_EQ(poi->GetChainingType(), 0);
}

TEST_F(ProjectPOITest, InfoLinksAndCodes)
{
    // Indices 3 and -1 leave nothing readable, while record entry 2 holds the value set for index
    // 2.
    poi->SetInfoPOI(1, 9);
    poi->SetInfoPOI(2, 4);
    poi->SetInfoPOI(3, 77);
    poi->SetInfoPOI(-1, 77);
    EXPECT_EQ(poi->GetInfoPOI(0), 0u);
    EXPECT_EQ(poi->GetInfoPOI(1), 9u);
    // Index 255 reads the value set for index 1, while 0 and 3 read 0.
    EXPECT_EQ(poi->GetInfoPOI(255), 9u);
    EXPECT_EQ(poi->GetInfoPOI(3), 0u);
    EXPECT_EQ(uint32_t(record().InfoPOI[2]), 4u);

    poi->SetIntroJinglePOI(1);
    poi->SetEndingJinglePOI(2);
    poi->SetChainingPOICode(0xFFFFFFFFu);
    poi->SetSyncCodeMax(35);
    EXPECT_EQ(uint32_t(record().IntroJinglePOI), 1u);
    EXPECT_EQ(uint32_t(record().EndingJinglePOI), 2u);
    EXPECT_EQ(poi->GetChainingPOICode(), 0xFFFFFFFFu);
    EXPECT_EQ(poi->GetSyncCodeMax(), 35u);
    EXPECT_EQ(poi->GetIntroJinglePOI(), 1u);
    EXPECT_EQ(poi->GetEndingJinglePOI(), 2u);

    poi->SetPoiVolume(0);
    EXPECT_EQ(poi->GetPoiVolume(), 0);
    poi->SetPoiVolume(100);
    EXPECT_EQ(poi->GetPoiVolumeForDisplay(), 100);
    EXPECT_EQ(int(record().PoiVolume), 100);
    poi->SetSMPTEOffset(-250);
    EXPECT_EQ(poi->GetSMPTEOffset(), -250);
    EXPECT_EQ(int(record().SMPTEOffset), -250);
}

TEST_F(ProjectPOITest, FlagsWriteOneAndReadAnyNonZeroByte)
{
    struct Flag {
        std::function<void(bool)> set;
        std::function<bool()> get;
        size_t offset;
    };
    TCalyraProjectPOI *p = poi;
    // The numbers are byte offsets of each flag inside the native record.
    const Flag flags[] = {
        {[p](bool v) { p->SetNoPause(v); }, [p] { return p->GetNoPause(); }, 742},
        {[p](bool v) { p->SetNoSeek(v); }, [p] { return p->GetNoSeek(); }, 743},
        {[p](bool v) { p->SetNoStop(v); }, [p] { return p->GetNoStop(); }, 744},
        {[p](bool v) { p->SetVolumeKeysOnly(v); }, [p] { return p->GetVolumeKeysOnly(); }, 745},
        {[p](bool v) { p->SetSuspendTeledetection(v); }, [p] { return p->GetSuspendTeledetection(); }, 746},
        {[p](bool v) { p->SetCycleRemoteSync(v); }, [p] { return p->GetCycleRemoteSync(); }, 750},
        {[p](bool v) { p->SetHiddenFromUser(v); }, [p] { return p->GetHiddenFromUser(); }, 759},
    };
    auto *bytes = reinterpret_cast<uint8_t *>(&record());
    for (const Flag &f : flags) {
        f.set(true);
        EXPECT_EQ(bytes[f.offset], 1) << f.offset;
        EXPECT_TRUE(f.get()) << f.offset;
        // Any nonzero byte, here 0x80, must read as true, and clearing writes 0.
        bytes[f.offset] = 0x80;
        EXPECT_TRUE(f.get()) << f.offset;
        f.set(false);
        EXPECT_EQ(bytes[f.offset], 0) << f.offset;
        EXPECT_FALSE(f.get()) << f.offset;
    }
    poi->SetIncludeInTransfer(false);
    EXPECT_FALSE(poi->GetIncludeInTransfer());
}

TEST_F(ProjectPOITest, MediaSizeAndSteps)
{
    TempDir dir;
    poi->GetAudio()->SetFileName(WideString(dir.write("a.mp3", std::string(70, 'a'))));
    poi->GetImage()->SetFileName(WideString(dir.file("gone.jpg")));
    int steps = 0;
    TCalyraProjectPOI *seen = nullptr;
    auto step = [&](TCalyraProjectPOI *p) {
        ++steps;
        seen = p;
    };
    int missing = -1;
    // Only the 70-byte audio counts; the image file does not exist, so it adds to missing instead,
    // and the callback runs twice with this point of interest.
    EXPECT_EQ(poi->GetMediaSize(false, missing, nullptr, step), 70u);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(seen, poi);

    bool flag = true;
    EXPECT_EQ(poi->GetSubtitleSize(flag, nullptr), 0u);  // absent medium
    EXPECT_FALSE(flag);
    EXPECT_EQ(poi->GetAudioSize(flag, nullptr), 70u);
    EXPECT_FALSE(flag);
    // A missing file yields the all-ones size and sets the flag, while an absent medium yields 0
    // and clears it.
    EXPECT_EQ(poi->GetImageSize(flag, nullptr), static_cast<uint64_t>(-1));
    EXPECT_TRUE(flag);

    // Excluded from the transfer: nothing with a list, measured without one.
    poi->SetIncludeInTransfer(false);
    TTntStringList counted;
    steps = 0;
    EXPECT_EQ(poi->GetMediaSize(true, missing, &counted, step), 0u);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(counted.Count(), 0);
    // Once excluded from the transfer, the point of interest adds nothing and calls back nothing
    // when given a list, yet without a list it is still measured.
    EXPECT_EQ(poi->GetMediaSize(true, missing, nullptr, step), 70u);
    EXPECT_EQ(missing, 1);

    // A point of interest with no media gives 0, with no callbacks and no missing files.
    TCalyraProjectPOI bare(route, u"");
    steps = 0;
    EXPECT_EQ(bare.GetMediaSize(true, missing, nullptr, step), 0u);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(missing, 0);
}

TEST_F(ProjectPOITest, ExpandedTitleUsesRowRouteAndButton)
{
    // The button number is looked up by the row index, 2 here, so it shows "104".
    project.SetButtonNumber(2, "104");
    poi->SetTitle(u"<Button/> <Route/> <Column/> <Row/>");
    // Column and row are the route slot and the point-of-interest slot plus one: 1 and 2 become 2
    // and 3.
    EXPECT_EQ(poi->GetExpandedTitle(), WideString(u"104 Hall 2 3"));
    poi->SetTitle(u"Tour <Route/> - <Row/>");
    EXPECT_EQ(poi->GetExpandedTitle(), WideString(u"Tour Hall - 3"));
    project.SetButtonNumber(2, "");
    poi->SetTitle(u"<Button/>");
    EXPECT_TRUE(poi->GetExpandedTitle().IsEmpty());
    EXPECT_EQ(poi->GetTitle(), WideString(u"<Button/>"));  // the template itself stays

    // <Video_Name/> takes the subtitle's file name without its extension, and <Video_Path/> takes
    // the video's folder with its trailing separator.
    poi->SetTitle(u"<Video_Name/>|<Video_Path/>");
    poi->GetSubtitle()->SetFileName(u"C:\\subs\\guide.srt");
    poi->GetVideo()->SetFileName(u"C:\\films\\film.avi");
    EXPECT_EQ(poi->GetExpandedTitle(), WideString(u"guide|C:\\films\\"));

    // A POI in no slot: no row, no button.
    TCalyraProjectPOI loose(route, u"");
    // With no slot, the row expands to 0 and the button expands to nothing.
    loose.SetTitle(u"[<Row/><Button/>]");
    EXPECT_EQ(loose.GetExpandedTitle(), WideString(u"[0]"));
}

TEST_F(ProjectPOITest, ExpandedTitleReadsTheID3v1Tag)
{
    // One MPEG 1 Layer III frame (128 kbit/s, 44.1 kHz, 417 bytes) and an
    // ID3v1.1 tag with a track number.
    std::string bytes = std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
    // ID3v1 layout: "TAG", then title at 3, artist at 33, year at 93; byte 125 stays zero, which
    // marks the v1.1 track byte at 126, and the genre is at 127.
    std::string tag(128, '\0');
    std::memcpy(&tag[0], "TAG", 3);
    std::memcpy(&tag[3], "Entrance", 8);
    std::memcpy(&tag[33], "Guide", 5);
    std::memcpy(&tag[93], "2026", 4);
    tag[126] = 7;
    tag[127] = 17;  // Rock
    bytes += tag;
    TempDir dir;
    poi->GetAudio()->SetFileName(WideString(dir.write("track.mp3", bytes)));
    poi->SetTitle(u"<ID3v1_Track/>. <ID3v1_Title/> (<ID3v1_Artist/>, <ID3v1_Year/>, <ID3v1_Genre/>)");
    // The tag is known once the file has been examined.
    EXPECT_EQ(poi->GetExpandedTitle(), WideString(u"0.  (, , )"));
    // Before Examine the tag fields expand empty and the track expands as 0.
    poi->GetAudio()->Examine();
    EXPECT_EQ(poi->GetExpandedTitle(), WideString(u"7. Entrance (Guide, 2026, Rock)"));
}

} // namespace

// The largest project holds half a million POIs: a POI and its media objects
// stay small and in one block, and the block stays within the allocator's
// paths for small blocks (the record has a block of its own).
TEST(ProjectPOISizeTest, APOIAndItsMediaFitOneSmallBlock)
{
    // These limits are what keep a point of interest and its media objects in one small block.
    EXPECT_LE(sizeof(TCalyraMediaFileProperties), 64u);
    EXPECT_LE(sizeof(TCalyraProjectPOI), 384u);
}
