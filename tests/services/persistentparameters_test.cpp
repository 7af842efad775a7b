/*
 * Tests the preferences object against a registry kept as files in a temporary folder. The tests
 * cover its constructor values, the registry defaults read on first start, save and load round
 * trips, the stored value types, and the point where a read stops on a value of the wrong type.
 * They also check that a save writes and flushes its store once before that store replaces the old
 * one. SetUp points the registry at the test's own folder and fixes LANG, so the language default
 * is the same on every run. The last test wraps the files that TSafeFileWriter opens, to count
 * opens and flushes and to make a flush fail.
 */
#include "platform/files/safefile.h"
#include "platform/registry/registry.h"
#include "platform/vcl/controls.h"
#include "services/persistentparameters.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace {
// kKey is the sub key handed to the constructor; kFullKey is where the values are expected to
// land, with the prefix that the object puts in front of SubKey.
const char *const kKey = "Calyra Manager 5.0\\Main Application";
const char *const kFullKey = "Software\\Zerlin Zavirevi\\Calyra Manager 5.0\\Main Application";

struct PrefsTest : ::testing::Test {
    TempDir dir;
    void SetUp() override
    {
        // Each test gets its own store, so no values carry over from one test to the next.
        registry::SetFolder(dir.path());
        // The language default follows LANG; LC_ALL and LC_MESSAGES are unset because either would
        // take precedence over LANG.
        setenv("LANG", "de_AT.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
    }
    void TearDown() override { registry::SetFolder(""); }

    // Writes one value of the given kind below the preferences' key.
    void put(const char *section, const char *name, const char *text)
    {
        TRegistry reg;
        // Opening with create set to true makes the section key when it is missing; a failing
        // ASSERT here leaves only this helper, not the test.
        ASSERT_TRUE(reg.OpenKey(std::string(kFullKey) + "\\" + section, true));
        reg.WriteString(name, text);
    }
    void putNumber(const char *section, const char *name, int n)
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(std::string(kFullKey) + "\\" + section, true));
        reg.WriteInteger(name, n);
    }
    void putBinary(const char *section, const char *name)
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(std::string(kFullKey) + "\\" + section, true));
        // A one-byte binary value is a type that none of the object's reads accept, so reaching it
        // makes the read fail.
        reg.WriteBinaryData(name, {1});
    }
};
} // namespace

// These are the values before any Load; the splitter orientations alternate, true in the even
// slots 0 and 2.
TEST_F(PrefsTest, ConstructorValues)
{
    TPersistentParameters p(nullptr, kKey);
    EXPECT_EQ(p.SubKey, kKey);
    EXPECT_TRUE(p.ShowSplashScreen);
    EXPECT_TRUE(p.BlendWindows);
    EXPECT_FALSE(p.Maximized);
    EXPECT_TRUE(p.FirstLaunch);
    // This is the value the constructor derives from the de_AT.UTF-8 locale set in SetUp.
    EXPECT_EQ(p.Language, "0x0C07");
    EXPECT_EQ(p.SubtitleFilesFilter, "Srt Files (.srt)|*.srt|All Files (*.*)|*.*");
    EXPECT_TRUE(p.IsWindowsXPOrLater);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(p.SplitterSwapped[i]);
        EXPECT_EQ(p.SplitterPosition[i], -1);
        EXPECT_EQ(p.SplitterOrientation[i], i % 2 == 0);
    }
}

// A locale the object does not know gives a fixed fallback, not the value derived for de_AT.
TEST_F(PrefsTest, UnknownUserLanguageStartsAsBelgianFrench)
{
    setenv("LANG", "xx_YY", 1);
    TPersistentParameters p(nullptr, kKey);
    EXPECT_EQ(p.Language, "0x080C");
}

TEST_F(PrefsTest, FirstStartReadsTheRegistryDefaults)
{
    // Load on an empty store succeeds and takes the registry defaults, which differ from the
    // constructor values for Maximized (false) and Port (empty).
    TPersistentParameters p(nullptr, kKey);
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(p.Maximized);  // absent reads as maximised
    EXPECT_TRUE(p.FirstLaunch);
    EXPECT_EQ(p.Port, "COM1");
    EXPECT_EQ(p.Language, "0x0C07");
    EXPECT_EQ(p.SplitterPosition[0], -1);
    EXPECT_EQ(p.SplitterPosition[3], -1);
    EXPECT_TRUE(p.SplitterOrientation[0]);
    EXPECT_FALSE(p.SplitterOrientation[1]);
}

TEST_F(PrefsTest, SaveAndLoadRoundTrip)
{
    {
        TPersistentParameters p(nullptr, kKey);
        p.ShowSplashScreen = false;
        p.ShowWizardAtStartUp = true;
        p.PlaySoundMessages = true;
        p.BlendWindows = false;
        p.Transparency = true;
        p.Maximized = true;
        p.NormalSizeLeft = 10;
        p.NormalSizeTop = -20;
        p.NormalSizeWidth = 800;
        p.NormalSizeHeight = 600;
        p.EnableWatchdog = true;
        p.EnableDeviceThreadLog = true;
        p.AutoCorrectDictionary = true;
        p.Port = "COM3";
        p.Language = "0x040C";
        p.AutoOpenLastProject = true;
        p.DefaultProject = "/home/x/a.calyra";
        p.ExplorerPath = "/home/x/Música";
        p.AudioFilesFilter = "Audio|*.mp3";
        p.ImageFilesFilter = "Img|*.png";
        p.SubtitleFilesFilter = "Sub|*.srt";
        p.VideoFilesFilter = "Vid|*.mp4";
        p.KeepFullFileNames = true;
        p.LastActiveTab = 3;
        p.RememberActiveTab = true;
        p.AutoPlayback = true;
        for (int i = 0; i < 4; ++i) {
            p.SplitterSwapped[i] = i == 2;
            p.SplitterPosition[i] = 100 + i;
            p.SplitterOrientation[i] = i == 1;
        }
        // The scope ends p before q is made, so q can see only what reached the store.
        ASSERT_TRUE(p.Save());
    }
    TPersistentParameters q(nullptr, kKey);
    ASSERT_TRUE(q.Load());
    EXPECT_FALSE(q.ShowSplashScreen);
    EXPECT_TRUE(q.ShowWizardAtStartUp);
    EXPECT_TRUE(q.PlaySoundMessages);
    EXPECT_FALSE(q.BlendWindows);
    EXPECT_TRUE(q.Transparency);
    EXPECT_TRUE(q.Maximized);
    EXPECT_EQ(q.NormalSizeLeft, 10);
    EXPECT_EQ(q.NormalSizeTop, -20);
    EXPECT_EQ(q.NormalSizeWidth, 800);
    EXPECT_EQ(q.NormalSizeHeight, 600);
    EXPECT_TRUE(q.EnableWatchdog);
    EXPECT_TRUE(q.EnableDeviceThreadLog);
    EXPECT_TRUE(q.AutoCorrectDictionary);
    EXPECT_EQ(q.Port, "COM3");
    EXPECT_EQ(q.Language, "0x040C");
    // Saving always ends the first launch and never stores a default project.
    EXPECT_FALSE(q.FirstLaunch);
    EXPECT_FALSE(q.AutoOpenLastProject);
    EXPECT_EQ(q.DefaultProject, "");
    EXPECT_EQ(q.ExplorerPath, "/home/x/Música");
    EXPECT_EQ(q.AudioFilesFilter, "Audio|*.mp3");
    EXPECT_EQ(q.ImageFilesFilter, "Img|*.png");
    EXPECT_EQ(q.SubtitleFilesFilter, "Sub|*.srt");
    EXPECT_EQ(q.VideoFilesFilter, "Vid|*.mp4");
    EXPECT_TRUE(q.KeepFullFileNames);
    EXPECT_EQ(q.LastActiveTab, 3);
    EXPECT_TRUE(q.RememberActiveTab);
    EXPECT_TRUE(q.AutoPlayback);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.SplitterSwapped[i], i == 2) << i;
        EXPECT_EQ(q.SplitterPosition[i], 100 + i) << i;
        EXPECT_EQ(q.SplitterOrientation[i], i == 1) << i;
    }

    // The stored types: booleans as the strings "0"/"1", integers as numbers.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(std::string(kFullKey) + "\\Options", false));
    EXPECT_EQ(reg.GetDataType("FirstLaunch"), rdString);
    EXPECT_EQ(reg.ReadString("FirstLaunch"), "0");
    // The leading backslash names the key from the root; without it, the path would be read
    // relative to the Options key opened just before.
    ASSERT_TRUE(reg.OpenKey(std::string("\\") + kFullKey + "\\Metrics", false));
    EXPECT_EQ(reg.GetDataType("SplitterPosition0"), rdInteger);
    // Maximized sits under Metrics beside the integers, but as a boolean it is stored as a string.
    EXPECT_EQ(reg.GetDataType("Maximized"), rdString);
}

TEST_F(PrefsTest, BooleansStoredAsTextReadAsNumbers)
{
    put("Options", "ShowSplashScreen", "2");       // not 0: true
    put("Options", "ShowWizardAtStartUp", "yes");  // no number: the default
    put("Effects", "BlendWindows", "0");
    putNumber("Effects", "Transparency", 1);       // a number reads as well
    put("Metrics", "NormalSizeLeft", "33");
    TPersistentParameters p(nullptr, kKey);
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(p.ShowSplashScreen);
    EXPECT_FALSE(p.ShowWizardAtStartUp);
    EXPECT_FALSE(p.BlendWindows);
    EXPECT_TRUE(p.Transparency);
    EXPECT_EQ(p.NormalSizeLeft, 33);
}

// Load reads the sections in a fixed order and stops at the first value whose stored type does not
// fit. Values read before that point are set; values after it keep their constructor values.
TEST_F(PrefsTest, AValueOfAnUnexpectedTypeEndsTheRead)
{
    put("Options", "ShowSplashScreen", "0");
    put("System", "EnableWatchdog", "1");
    putNumber("Communication", "Port", 3);  // a number where text is read
    put("Options", "Language", "0x040C");
    put("Options", "FirstLaunch", "0");
    put("Editors", "RememberActiveTab", "1");
    TPersistentParameters p(nullptr, kKey);
    EXPECT_FALSE(p.Load());
    // Read before the bad value:
    EXPECT_FALSE(p.ShowSplashScreen);
    EXPECT_TRUE(p.EnableWatchdog);
    // Maximized is absent and read before Port, so it takes its registry default (true) and not
    // its constructor value (false).
    EXPECT_TRUE(p.Maximized);
    // Not reached: constructor values.
    EXPECT_EQ(p.Port, "");
    EXPECT_EQ(p.Language, "0x0C07");
    EXPECT_TRUE(p.FirstLaunch);
    EXPECT_FALSE(p.RememberActiveTab);
}

// The splitter slots are read from 3 down to 0. Within a slot, position and swapped come before
// orientation, so the failure in slot 2 leaves slots 1 and 0 unread.
TEST_F(PrefsTest, SplitterSlotsAreReadFromThreeDownToZero)
{
    for (int i = 0; i < 4; ++i) {
        putNumber("Metrics", ("SplitterPosition" + std::to_string(i)).c_str(), 50 + i);
        put("Metrics", ("SplitterSwapped" + std::to_string(i)).c_str(), "1");
    }
    putBinary("Metrics", "SplitterOrientation2");  // raises in slot 2
    TPersistentParameters p(nullptr, kKey);
    EXPECT_FALSE(p.Load());
    EXPECT_EQ(p.SplitterPosition[3], 53);
    EXPECT_TRUE(p.SplitterSwapped[3]);
    EXPECT_TRUE(p.SplitterSwapped[2]);
    EXPECT_EQ(p.SplitterPosition[2], 52);
    // Slot 2 is even, so its constructor orientation is true; the failed read leaves that value in
    // place.
    EXPECT_TRUE(p.SplitterOrientation[2]);  // constructor value kept
    EXPECT_EQ(p.SplitterPosition[1], -1);
    EXPECT_FALSE(p.SplitterSwapped[1]);
    EXPECT_EQ(p.SplitterPosition[0], -1);
}

// Both calls report failure on a null object instead of reading or writing anything.
TEST_F(PrefsTest, NullIniObjects)
{
    TPersistentParameters p(nullptr, kKey);
    EXPECT_FALSE(p.WriteTo(nullptr));
    EXPECT_FALSE(p.ReadFrom(nullptr));
}

TEST_F(PrefsTest, SavingTakesTheWindowBoundsUnlessMaximised)
{
    TControl window(nullptr);
    window.SetBounds(10, 20, 640, 480);
    {
        TPersistentParameters p(&window, kKey);
        EXPECT_EQ(p.NormalSizeWidth, 640);  // the design bounds seed them
        window.SetBounds(30, 40, 800, 600);
        ASSERT_TRUE(p.Save());
    }
    {
        TPersistentParameters p(&window, kKey);
        ASSERT_TRUE(p.Load());
        EXPECT_EQ(p.NormalSizeLeft, 30);
        EXPECT_EQ(p.NormalSizeHeight, 600);
        // Maximised: the stored bounds stay those from before.
        p.Maximized = true;
        window.SetBounds(0, 0, 1920, 1080);
        ASSERT_TRUE(p.Save());
    }
    // Left 30 and width 800 come from the first save; the 1920x1080 bounds set while maximised
    // were not stored.
    TPersistentParameters p(&window, kKey);
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.NormalSizeLeft, 30);
    EXPECT_EQ(p.NormalSizeWidth, 800);
}

namespace {

// Passes everything on to the store's file, counting the flushes to disk;
// the flush can be made to fail, as on a disk that fails.
class FlushCounter : public TStream {
public:
    // Inner is not owned and is never deleted here; Flushes is a reference, so the counter it
    // names must outlive this stream.
    FlushCounter(TStream *Inner, int &Flushes, bool Fail) : m_inner(Inner), m_flushes(Flushes), m_fail(Fail) {}
    int64_t Read(void *b, int64_t n) override { return m_inner->Read(b, n); }
    int64_t Write(const void *b, int64_t n) override { return m_inner->Write(b, n); }
    int64_t Seek(int64_t o, TSeekOrigin w) override { return m_inner->Seek(o, w); }
    bool FlushToDisk() override
    {
        ++m_flushes;
        // The count goes up before the outcome is decided. When Fail is set, the &&
        // short-circuits, so the inner file is never flushed and the flush reports failure.
        return !m_fail && m_inner->FlushToDisk();
    }

private:
    TStream *m_inner;
    int &m_flushes;
    bool m_fail;
};

} // namespace

// A save writes the store once, with every value, and flushes it to disk
// before it takes the store's name; where that fails the store stays as it
// was, with nothing beside it, and the save says so.
TEST_F(PrefsTest, ASaveWritesTheStoreOnceFlushedToDisk)
{
    const struct {
        const char *name;
        bool failFlush;
    } cases[] = {{"a disk that takes it", false}, {"a disk that fails the flush", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        // A fresh folder for each case keeps the store of one case from showing up in the next.
        registry::SetFolder(folder.path());
        {
            // This first save makes a store holding 0x0407; a failed save must leave it byte for
            // byte.
            TPersistentParameters before(nullptr, kKey);
            before.Language = "0x0407";
            ASSERT_TRUE(before.Save());
        }
        const std::string store = folder.file("HKEY_CURRENT_USER.reg");
        const std::string old = TempDir::read(store);
        int opened = 0, flushed = 0;
        // The filter wraps every file that the writer opens; the returned pointer owns only the
        // wrapper, not File.
        TSafeFileWriter::SetStreamFilter([&](TStream *File) {
            ++opened;
            return std::make_unique<FlushCounter>(File, flushed, c.failFlush);
        });
        TPersistentParameters p(nullptr, kKey);
        p.Language = "0x0C0A";
        const bool saved = p.Save();
        // The filter is cleared before the checks, so the Save and Load below it are not counted.
        TSafeFileWriter::SetStreamFilter(nullptr);
        EXPECT_EQ(saved, !c.failFlush);
        // One open and one flush show that the whole store was written in a single pass, with
        // every value.
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(flushed, 1);
        // Only the store file remains in the folder, whether the save succeeded or failed.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
        TPersistentParameters q(nullptr, kKey);
        ASSERT_TRUE(q.Load());
        // With a failed flush, the store still holds the value from the earlier save.
        EXPECT_EQ(q.Language.str(), c.failFlush ? "0x0407" : "0x0C0A");
        if (c.failFlush) {
            EXPECT_EQ(TempDir::read(store), old);
        }
    }
}
