// The check of every file given to a point of interest, on real files of
// every format the program offers (tests/mediaplayer/offeredmedia.h) under
// the file filters the preferences start with: a file is taken only when it
// holds the format its extension names, and a refusal says what it holds,
// whether the file is dropped on the grid or typed into the property editor.
#include "tests/editors/poitabfixture.h"

#include "components/droptargets.h"
#include "editors/mediafiles.h"
#include "editors/poiproperties.h"
#include "platform/clipboard/clipboard.h"
#include "tests/mediaplayer/offeredmedia.h"
#include "tests/mediaplayer/taggedmedia.h"
#include "tests/support/englishpack.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <string>

namespace {

WideString W(const std::string &s) { return WideString::FromUtf8(s); }

const offeredmedia::TOfferedFiles &Offered()
{
    // Made once for the test program; its folder goes when the program ends.
    static const offeredmedia::TOfferedFiles files;
    return files;
}

// The bytes of an offered file under another name in Dir.
std::string Renamed(const TempDir &Dir, const std::string &Offer, const std::string &Name)
{
    const std::string bytes = Offered().Bytes(Offer);
    EXPECT_FALSE(bytes.empty()) << Offer << " could not be made";
    return Dir.write(Name, bytes);
}

// The preferences as they start, their file filters included.
class DefaultFilters {
public:
    DefaultFilters() : m_prefs(nullptr, "MediaFilesTest"), m_was(PersistentParameters)
    {
        PersistentParameters = &m_prefs;
    }
    ~DefaultFilters() { PersistentParameters = m_was; }

private:
    TPersistentParameters m_prefs;
    TPersistentParameters *m_was;
};

// The POI tab with the filters the preferences start with.
class MediaFileDrops : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        const TPersistentParameters start(nullptr, "MediaFilesTest");
        prefs->AudioFilesFilter = start.AudioFilesFilter;
        prefs->ImageFilesFilter = start.ImageFilesFilter;
        prefs->SubtitleFilesFilter = start.SubtitleFilesFilter;
        prefs->VideoFilesFilter = start.VideoFilesFilter;
        AddRoutes(1);
    }
    void Drop(const std::vector<std::string> &Files, int Row)
    {
        std::vector<WideString> names;
        for (const auto &f : Files)
            names.push_back(W(f));
        TFileListDataObject data(names);
        DWORD effect = 0;
        int x = 0, y = 0;
        Centre(Tracks(), 0, Row, x, y);
        const POINTL p{x, y};
        frame->FileDropTarget->DragEnter(&data, MK_LBUTTON, p, &effect);
        frame->FileDropTarget->DragOver(MK_LBUTTON, p, &effect);
        frame->FileDropTarget->Drop(&data, 0, p, &effect);
        Settle();
    }
};

} // namespace

// Each offered extension takes its own format and no other of its kind; a
// file of another kind is refused as before.
TEST(MediaFileCheck, AFileIsTakenOnlyInTheFormatItsNameSays)
{
    DefaultFilters filters;
    TempDir dir;
    const struct {
        const char *offer;  // what the file holds
        const char *name;   // what it is called
        TMediaKind kind;
        TMediaRefusal why;
        const char *holds;  // what the refusal says it holds
    } cases[] = {
        // Every offered format under its own name.
        {"tone.mp3", "a.mp3", mkAudio, TMediaRefusal::None, ""},
        {"tone.wav", "a.wav", mkAudio, TMediaRefusal::None, ""},
        {"tone.ogg", "a.ogg", mkAudio, TMediaRefusal::None, ""},
        {"speech.ogg", "b.ogg", mkAudio, TMediaRefusal::None, ""},
        {"tone.flac", "a.flac", mkAudio, TMediaRefusal::None, ""},
        {"card.jpg", "a.jpg", mkImage, TMediaRefusal::None, ""},
        {"card.png", "a.png", mkImage, TMediaRefusal::None, ""},
        {"card.bmp", "a.bmp", mkImage, TMediaRefusal::None, ""},
        {"film.mp4", "a.mp4", mkVideo, TMediaRefusal::None, ""},
        {"film.mov", "a.mov", mkVideo, TMediaRefusal::None, ""},
        {"film.mp4", "c.MOV", mkVideo, TMediaRefusal::None, ""},
        {"film.mkv", "a.mkv", mkVideo, TMediaRefusal::None, ""},
        {"film.avi", "a.avi", mkVideo, TMediaRefusal::None, ""},
        {"words.srt", "a.srt", mkSubtitle, TMediaRefusal::None, ""},
        // Another format of the same kind.
        {"tone.wav", "wave.mp3", mkAudio, TMediaRefusal::FormatNotOfName, "RIFF WAVE"},
        {"tone.ogg", "vorbis.mp3", mkAudio, TMediaRefusal::FormatNotOfName, "Ogg"},
        {"tone.flac", "flac.wav", mkAudio, TMediaRefusal::FormatNotOfName, "FLAC"},
        {"tone.mp3", "mpeg.wav", mkAudio, TMediaRefusal::FormatNotOfName, "MPEG audio"},
        {"tone.mp3", "mpeg.FLAC", mkAudio, TMediaRefusal::FormatNotOfName, "MPEG audio"},
        {"tone.wav", "wave.ogg", mkAudio, TMediaRefusal::FormatNotOfName, "RIFF WAVE"},
        {"card.gif", "gif.jpg", mkImage, TMediaRefusal::FormatNotOfName, "GIF"},
        {"card.png", "png.jpg", mkImage, TMediaRefusal::FormatNotOfName, "PNG"},
        {"card.jpg", "jpeg.png", mkImage, TMediaRefusal::FormatNotOfName, "JPEG"},
        {"card.bmp", "bmp.png", mkImage, TMediaRefusal::FormatNotOfName, "BMP"},
        {"film.mkv", "matroska.mp4", mkVideo, TMediaRefusal::FormatNotOfName, "Matroska"},
        {"film.avi", "avi.mp4", mkVideo, TMediaRefusal::FormatNotOfName, "RIFF AVI"},
        {"film.mp4", "iso.avi", mkVideo, TMediaRefusal::FormatNotOfName, "ISO media"},
        {"film.mov", "iso.mkv", mkVideo, TMediaRefusal::FormatNotOfName, "ISO media"},
        // Another kind, as before.
        {"card.png", "png.mp3", mkAudio, TMediaRefusal::ContentNotOfKind, ""},
        {"tone.wav", "wave.png", mkImage, TMediaRefusal::ContentNotOfKind, ""},
        {"film.avi", "avi.wav", mkAudio, TMediaRefusal::ContentNotOfKind, ""},
        {"tone.mp3", "mpeg.srt", mkSubtitle, TMediaRefusal::ContentNotOfKind, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.offer) + " named " + c.name);
        const WideString file = W(Renamed(dir, c.offer, c.name));
        EXPECT_TRUE(IsMediaOfKind(file, c.kind));
        const TMediaCheck check = CheckMediaFile(file, c.kind);
        EXPECT_EQ(int(check.Why), int(c.why));
        const std::string detail = MediaRefusalDetail(check).ToUtf8();
        if (*c.holds)
            EXPECT_TRUE(detail.ends_with(std::string(" ") + c.holds + ")")) << detail;
        else
            EXPECT_EQ(detail, "");
    }
}

// Real files that a decoder plays as the format their extensions name are
// taken: MP3 after two ID3v2 tags in a row, after a tag padded beyond its
// size, after bytes a recorder left (zeros, junk); WAV as RF64; QuickTime
// that starts with "skip", "free", "wide" or a preview ("pnot" and its
// "PICT") instead of "ftyp". GStreamer's decoding of each whole file, by
// the element of that format, is the oracle. Named after another format of
// their kind, they are refused with what they hold.
TEST(MediaFileCheck, EveryFileADecoderPlaysAsItsNamedFormatIsTaken)
{
    using namespace taggedmedia;
    DefaultFilters filters;
    TempDir dir;
    const std::string mp3 = Offered().Bytes("tone.mp3");
    const std::string wav = Offered().Bytes("tone.wav");
    // A film with sound, whose sound the oracle decodes.
    const std::string movPath = dir.file("film with sound.mov");
    ASSERT_TRUE(testmedia::MakeMovie(movPath, {"film.mov", "x264enc", "avenc_aac", "qtmux"}, 1000, 0x3060C0));
    const std::string mov = TempDir::read(movPath);
    ASSERT_FALSE(QuickTimeStartingWith(mov, "skip").empty()) << "qtmux no longer starts with ftyp and free";
    const struct {
        const char *name;
        std::string bytes;
        TMediaKind kind;
        const char *element;  // GStreamer's reader of the named format
        const char *other;    // a name of another format of the kind
        const char *holds;    // what a refusal under that name says
    } cases[] = {
        {"two tags.mp3", ID3v2(false) + ID3v2(true) + mp3, mkAudio, "mpegaudioparse", "a.wav", "MPEG audio"},
        {"padded tag.mp3", ID3v2(false) + std::string(6000, '\0') + mp3, mkAudio, "mpegaudioparse", "a.ogg",
         "MPEG audio"},
        {"zeros first.mp3", std::string(6000, '\0') + mp3, mkAudio, "mpegaudioparse", "a.flac", "MPEG audio"},
        {"junk first.mp3", Junk(6000) + mp3, mkAudio, "mpegaudioparse", "a.wav", "MPEG audio"},
        {"ff first.mp3", std::string(3, '\xFF') + mp3, mkAudio, "mpegaudioparse", "a.wav", "MPEG audio"},
        {"broadcast.wav", RF64(wav), mkAudio, "wavparse", "a.mp3", "RIFF WAVE"},
        {"skip first.mov", QuickTimeStartingWith(mov, "skip"), mkVideo, "qtdemux", "a.mkv", "ISO media"},
        {"free first.mov", QuickTimeStartingWith(mov, "free"), mkVideo, "qtdemux", "a.avi", "ISO media"},
        {"wide first.mov", QuickTimeStartingWith(mov, "wide"), mkVideo, "qtdemux", "a.mkv", "ISO media"},
        {"preview first.mov", QuickTimeStartingWith(mov, "pnot"), mkVideo, "qtdemux", "a.mkv", "ISO media"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        const testmedia::TDecoded decoded = testmedia::DecodeWhole(path);
        ASSERT_TRUE(decoded.Played && decoded.Chose(c.element) && decoded.Samples > 0);
        EXPECT_EQ(int(CheckMediaFile(W(path), c.kind).Why), int(TMediaRefusal::None));
        const TMediaCheck other = CheckMediaFile(W(dir.write(c.other, c.bytes)), c.kind);
        EXPECT_EQ(int(other.Why), int(TMediaRefusal::FormatNotOfName));
        EXPECT_EQ(MediaRefusalDetail(other).ToUtf8(), std::string(" (MediaFileHolds ") + c.holds + ")");
    }
}

// The refusal's message says what the check found the file to hold: the
// file is not read again, so what it holds by then plays no part.
TEST(MediaFileCheck, TheRefusalSaysWhatTheCheckFound)
{
    DefaultFilters filters;
    TempDir dir;
    const std::string path = Renamed(dir, "tone.wav", "Choir.mp3");
    const TMediaCheck check = CheckMediaFile(W(path), mkAudio);
    ASSERT_EQ(int(check.Why), int(TMediaRefusal::FormatNotOfName));
    EXPECT_EQ(int(check.Holds.Format), int(TMediaFormat::Wave));
    for (const char *now : {"card.gif", ""}) {
        if (*now)
            Renamed(dir, now, "Choir.mp3");
        else
            ASSERT_EQ(std::remove(path.c_str()), 0);
        EXPECT_EQ(MediaRefusalDetail(check).ToUtf8(), " (MediaFileHolds RIFF WAVE)") << now;
    }
}

// Dropped on the grid, files of another format than their names say are
// not attached; one message lists them, each with what it holds, apart
// from the files that were not found.
TEST_F(MediaFileDrops, FilesOfAnotherFormatAreNamedWithWhatTheyHold)
{
    const std::string wave = Renamed(dir, "tone.wav", "Choir.mp3");
    const std::string gif = Renamed(dir, "card.gif", "Nave.jpg");
    const std::string song = Renamed(dir, "tone.mp3", "Song.mp3");
    const std::string gone = dir.file("Gone.mp3");
    Drop({wave, song, gone}, 1);
    TCalyraProjectPOI *poi = sync.GetPOI(0, 0);
    ASSERT_NE(poi, nullptr);
    EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), song);
    EXPECT_EQ(sync.GetPOI(0, 1), nullptr);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(),
              "MediaFilesNotFound\r\n\r\n'" + gone + "'\r\n\r\nMediaFilesFormatNotOfName\r\n\r\n'" + wave +
                  "' (MediaFileHolds RIFF WAVE)");
    shell.boxes.clear();
    Drop({gif}, 1);
    EXPECT_FALSE(poi->HasImage());
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "MediaFilesFormatNotOfName\r\n\r\n'" + gif + "' (MediaFileHolds GIF)");
}

// Typed into the audio row, a WAV named ".mp3" is refused with what it
// holds, and the point keeps its file; a WAV named ".wav" is taken.
TEST_F(MediaFileDrops, AFileTypedIntoTheAudioRowIsRefusedWithWhatItHolds)
{
    const std::string song = Renamed(dir, "tone.mp3", "Song.mp3");
    TCalyraProjectPOI *poi = AddPOI(0, 0, song);
    ASSERT_NE(poi, nullptr);
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    Settle();
    UserClick(Tracks(), 0, 1);
    ASSERT_TRUE(Editor()->GetVisible());
    auto type = [&](const std::string &File) {
        ClickLabel(prAudioFile);
        ASSERT_EQ(Editor()->GetSelectedIndex(), prAudioFile);
        userinput::Click(Editor()->TextBox());
        Settle();
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        windowkeys::Type(QString::fromStdString(File));
        windowkeys::Key(Qt::Key_Return);
        Settle();
    };
    const std::string wave = Renamed(dir, "tone.wav", "Choir.mp3");
    type(wave);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "MediaFileFormatNotOfName '" + wave + "' (MediaFileHolds RIFF WAVE).");
    EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), song);
    shell.boxes.clear();
    const std::string named = Renamed(dir, "tone.wav", "Choir.wav");
    type(named);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), named);
}

// Pasted on the grid, the path of a file of another format than its name
// says attaches nothing and is named with what it holds.
TEST_F(MediaFileDrops, APastedPathOfAnotherFormatIsNamedWithWhatItHolds)
{
    TMemoryClipboard clipboard;
    IClipboardBackend *was = SetClipboardBackend(&clipboard);
    TCalyraProjectPOI *poi = AddPOI(0, 0, Renamed(dir, "tone.mp3", "Song.mp3"));
    ASSERT_NE(poi, nullptr);
    const std::string gif = Renamed(dir, "card.gif", "Nave.png");
    const std::string flac = Renamed(dir, "tone.flac", "Hymn.wav");
    const struct {
        std::string file;
        int row;
        const char *holds;
    } cases[] = {{gif, 1, "GIF"}, {flac, 2, "FLAC"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        shell.boxes.clear();
        clipboard.SetText(W(c.file));
        UserClick(Tracks(), 0, c.row);
        UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Text.ToUtf8(),
                  "MediaFilesFormatNotOfName\r\n\r\n'" + c.file + "' (MediaFileHolds " + c.holds + ")");
    }
    EXPECT_FALSE(poi->HasImage());
    EXPECT_EQ(sync.GetPOI(0, 1), nullptr);
    SetClipboardBackend(was);
}

// The audio rows of the property editor show the format and the duration of
// WAV, FLAC and Ogg sound, and a selection of several adds their durations
// up instead of counting them as nothing.
TEST_F(MediaFileDrops, TheAudioRowsShowWaveFlacAndOggSound)
{
    const struct {
        const char *offer;
        const char *info;
    } cases[] = {
        {"tone.wav", "WAV PCM 1411Kbps (CBR) 44100Hz 16-bit stereo"},
        {"tone.flac", "FLAC "},
        {"tone.ogg", "Ogg Vorbis "},
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(AddPOI(0, i, Offered().Path(cases[i].offer)), nullptr) << cases[i].offer;
    form->Show();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].offer);
        UserClick(Tracks(), 0, i + 1);
        ASSERT_TRUE(Editor()->GetVisible());
        EXPECT_EQ(Value(prAudioDuration).ToUtf8(), "00:00'04\"700");
        EXPECT_TRUE(Value(prAudioInfo).ToUtf8().starts_with(cases[i].info)) << Value(prAudioInfo).ToUtf8();
    }
    Select(0, 1, 0, 3);
    Settle();
    EXPECT_EQ(Value(prAudioDuration).ToUtf8(), "00:00'14\"100");
    Editor()->SetSelectedIndex(prAudioInfo);
    Settle();
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poitab-wave-flac-ogg.png"));
}

// A duration that cannot be read (Ogg Speex, which GStreamer plays all the
// same; a file that is gone) shows as unknown, in the property editor and on
// the cells' second line, and a sum over a selection leaves each out and
// says how many, in the English pack's words; a FLAC whose header counts no
// samples, as an encoder writing to a pipe leaves it, lasts as long as its
// frames and is added. The picture is kept in the build's screenshot folder.
TEST_F(MediaFileDrops, ADurationThatCannotBeReadIsUnknownAndTheSumSaysItLeavesItOut)
{
    testsupport::EnglishPack english(u"CalyraManager",
                                     WideString::FromUtf8(std::string(CALYRA_SOURCE_DIR) + "/resources/Language Packs"));
    english.engine.TranslateComponent(frame);
    frame->UpdateTranslation();
    const std::string wav = Renamed(dir, "tone.wav", "Hall.wav");
    const std::string speex = dir.file("Stairs.ogg");
    ASSERT_TRUE(testmedia::MakeWithFfmpeg(speex, {"-f", "lavfi", "-i", "sine=duration=3:sample_rate=16000", "-c:a",
                                                  "libspeex"}))
        << "ffmpeg (scripts/install-deps)";
    const testmedia::TDecoded played = testmedia::DecodeWhole(speex);
    ASSERT_TRUE(played.Played && played.Chose("speexdec") && played.Milliseconds() > 2900);
    // STREAMINFO's sample count (the low 4 bits of byte 21 and bytes 22 to
    // 25) written as 0.
    std::string flac = Offered().Bytes("tone.flac");
    ASSERT_EQ(flac.compare(0, 4, "fLaC"), 0);
    flac[21] = char(uint8_t(flac[21]) & 0xF0);
    flac.replace(22, 4, std::string(4, '\0'));
    const std::string uncounted = dir.write("Cloister.flac", flac);
    TCalyraProjectPOI *pois[4] = {AddPOI(0, 0, wav), AddPOI(0, 1, speex), AddPOI(0, 2, dir.file("Gone.mp3")),
                                  AddPOI(0, 3, uncounted)};
    for (TCalyraProjectPOI *poi : pois)
        ASSERT_NE(poi, nullptr);
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    Settle();

    const std::string hall = "00:00'04\"700";
    const struct {
        int row, extend;  // the row clicked, and the rows added with Shift+Down
        std::string shown;
    } cases[] = {
        {1, 0, hall},
        {2, 0, "unknown"},
        {3, 0, "unknown"},
        {2, 1, "unknown"},
        {1, 1, hall + " (1 duration unknown, not added)"},
        {1, 2, hall + " (2 durations unknown, not added)"},
        {4, 0, hall},
        {1, 3, "00:00'09\"400 (2 durations unknown, not added)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        UserClick(Tracks(), 0, c.row);
        for (int i = 0; i < c.extend; ++i)
            UserKey(Tracks(), Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_TRUE(Editor()->GetVisible());
        EXPECT_EQ(Value(prAudioDuration).ToUtf8(), c.shown);
    }
    // Each cell's second line, with the duration row chosen.
    const char *lines[4] = {"00:00'04\"700", "unknown", "unknown", "00:00'04\"700"};
    for (int i = 0; i < 4; ++i) {
        WideString text;
        bool missing = false, isPath = false;
        frame->GetPOIPropertyTexts(nullptr, pois[i], prAudioDuration, text, missing, isPath);
        EXPECT_EQ(text.ToUtf8(), lines[i]) << i;
    }
    ClickLabel(prAudioDuration);
    Settle();
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poitab-unknown-duration.png"));
}
