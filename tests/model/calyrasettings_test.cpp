/*
 * Checks the settings table, how each row decides whether it is at its default, and how editor
 * frames are built for rows. The table check compares every row's name, level and editor kind, and
 * expects out-of-range indices to give null. SettingsFixture attaches a freshly built record to a
 * TCalyraSettings. Tests that need every row at its default first set Product to 5 and copy the
 * product key map, so that only the one field changed afterwards can move a row. The editor tests
 * swap the global factory, the translation engine and the log pointer in SetUp and restore them in
 * TearDown, because the recording editor writes to the log from its constructor.
 */
#include "model/calyrasettings.h"
#include "model/framesettingsbase.h"
#include "model/nativerecords.h"
#include "model/settingsdefaults/settingsdefaults.h"
#include "services/translationengine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// A project's pair: the record holder and the settings attached to it.
struct SettingsFixture {
    // Declared before settings, so it is destroyed after settings and the pointer stored below
    // never outlives the record it names.
    TTableOfContents contents{0, WideString()};
    TCalyraSettings settings;
    // Contents points at this object's own member, so a copied or moved fixture would still point
    // at the original's record; fixtures are only used in place.
    SettingsFixture() { settings.Contents = &contents; }

    // The rows that answer false, by index.
    std::set<int> NonDefaultRows()
    {
        // A set, so the comparisons in the tests do not depend on the order in which rows are
        // found.
        std::set<int> rows;
        for (int i = 0; i < TCalyraSettings::GetItemCount(); ++i) {
            // A fresh name each pass; IsItemDefault fills it for every in-range row, and the loop
            // throws it away.
            WideString name;
            if (!settings.IsItemDefault(i, name))
                rows.insert(i);
        }
        return rows;
    }
};

} // namespace

// Level 0 is the root, level 1 a category opened with sekSelectSubCategory, and level 2 a row with
// its own editor.
TEST(SettingsItemsTest, TableRows)
{
    struct Row {
        const char *name;
        int level;
        TSettingsEditorKind kind;
    };
    const Row expected[] = {
        {"General", 0, sekSelectSubCategory},
        {"Audio", 1, sekSelectSubCategory},
        {"Volume", 2, sekTrackBar},
        {"Loud-speaker", 2, sekBoolean},
        {"Headphones", 2, sekBoolean},
        {"Display", 1, sekSelectSubCategory},
        {"Custom Logo", 2, sekLogo},
        {"Contrast", 2, sekTrackBar},
        {"Monochrome", 2, sekBoolean},
        {"Scrolling speed", 2, sekTrackBar},
        {"Energy", 1, sekSelectSubCategory},
        {"Backlight", 2, sekTrackBar},
        {"Auto Shut Off", 2, sekTrackBar},
        {"OutOfChargerPowerStateMode", 2, sekComboBox},
        {"Keyboard", 1, sekSelectSubCategory},
        {"Keys mapping", 2, sekKeyboard},
        {"Locking", 2, sekBoolean},
        {"PreventPowerOff", 2, sekBoolean},
        {"Playback", 1, sekSelectSubCategory},
        {"Auto-play", 2, sekInteger},
        {"Continue", 2, sekBoolean},
        {"Repeat", 2, sekBoolean},
        {"Main-stream", 2, sekInteger},
        {"Remote Sensing", 1, sekSelectSubCategory},
        {"Remote Sensing parameters", 2, sekBoolean},
        {"Anti-Theft", 2, sekTrackBar},
        {"TriggerType", 2, sekComboBox},
        {"SMPTE", 2, sekComboBox},
        {"Group", 2, sekComboBox},
    };
    // Both counts are asserted, so a row added to the table without a matching entry here fails at
    // once instead of reading past expected.
    ASSERT_EQ(TCalyraSettings::GetItemCount(), 29);
    ASSERT_EQ(std::size(expected), 29u);
    for (int i = 0; i < 29; ++i) {
        SCOPED_TRACE(i);
        const TSettingsItem *item = TCalyraSettings::GetItem(i);
        ASSERT_NE(item, nullptr);
        // GetItem hands back the address of entry i in SettingsItems itself, not a copy of it.
        EXPECT_EQ(item, &SettingsItems[i]);
        EXPECT_STREQ(item->Name, expected[i].name);
        EXPECT_EQ(item->Level, expected[i].level);
        EXPECT_EQ(item->EditorClass, expected[i].kind);
    }
    // Indices on either side of the table give null rather than being clamped to the nearest row.
    for (int i : {-1, 29, 1000, -1000})
        EXPECT_EQ(TCalyraSettings::GetItem(i), nullptr) << i;
}

TEST(CalyraSettingsTest, ConstructionLeavesNoRecordAndEmptyPaths)
{
    TCalyraSettings settings;
    EXPECT_EQ(settings.Contents, nullptr);
    EXPECT_TRUE(settings.LogoFile.IsEmpty());
    EXPECT_TRUE(settings.VideoFile.IsEmpty());
    EXPECT_TRUE(settings.SubtitleFile.IsEmpty());
    EXPECT_TRUE(settings.JingleFile.IsEmpty());
    // Reset must not touch the record through a null Contents; the paths, already empty, stay
    // empty.
    settings.Reset();  // without a record only the paths are touched
    EXPECT_EQ(settings.Contents, nullptr);
}

TEST(CalyraSettingsTest, ResetKeepsContentsAndRestoresDefaults)
{
    SettingsFixture f;
    TTableOfContents reference(0, WideString());
    // Every byte of the record is overwritten with a non-zero fill, so any byte Reset leaves alone
    // differs from the freshly built reference.
    std::memset(static_cast<void *>(f.contents.Record), 0x33, sizeof(TTableOfContentsRecord));
    f.settings.LogoFile = WideString(u"/home/a/logo.png");
    f.settings.VideoFile = WideString(u"/home/a/v.avi");
    f.settings.SubtitleFile = WideString(u"/home/a/s.srt");
    f.settings.JingleFile = WideString(u"/home/a/j.mp3");
    f.settings.Reset();
    // Reset rewrites the record Contents points at but keeps the pointer itself.
    EXPECT_EQ(f.settings.Contents, &f.contents);
    // The comparison is byte for byte, padding included, so it holds only if Reset leaves every
    // byte as a newly constructed record has it.
    EXPECT_EQ(std::memcmp(f.contents.Record, reference.Record, sizeof(TTableOfContentsRecord)), 0);
    EXPECT_TRUE(f.settings.LogoFile.IsEmpty());
    EXPECT_TRUE(f.settings.VideoFile.IsEmpty());
    EXPECT_TRUE(f.settings.SubtitleFile.IsEmpty());
    EXPECT_TRUE(f.settings.JingleFile.IsEmpty());
}

TEST(CalyraSettingsTest, FreshRecordIsDefaultExceptTheKeyMapOfProductZero)
{
    SettingsFixture f;
    // Row 15 is "Keys mapping": a fresh record's product is not 5, and the key-map test answers
    // default only for product 5.
    EXPECT_EQ(f.NonDefaultRows(), std::set<int>({15}));
    for (int i = 0; i < 29; ++i) {
        // The name is preset, so the check below shows that the row name is written whether the
        // row is default or not.
        WideString name(u"unchanged");
        f.settings.IsItemDefault(i, name);
        EXPECT_EQ(name, WideString(SettingsItems[i].Name)) << i;
    }
    // The product-5 map makes every row default.
    f.contents.Record->Product = 5;
    // 27 is the number of key-map slots compared; with product 5 and the product map, row 15 joins
    // the others at default.
    std::memcpy(f.contents.Record->KeyMap, TTableOfContents::ProductKeyMap, 27);
    EXPECT_TRUE(f.NonDefaultRows().empty());
}

TEST(CalyraSettingsTest, IndexOutsideTheTableIsDefaultAndLeavesTheName)
{
    SettingsFixture f;
    // One field is moved off its default so the same fixture can show, at the end, that an
    // in-range index is still looked up.
    f.contents.Record->DefaultVolume = 30;
    for (int i : {-1, 29, 255}) {
        WideString name(u"unchanged");
        // Outside the table the answer is true and the name is left as it was.
        EXPECT_TRUE(f.settings.IsItemDefault(i, name)) << i;
        EXPECT_EQ(name, WideString(u"unchanged"));
    }
    WideString name;
    EXPECT_FALSE(f.settings.IsItemDefault(2, name));
    EXPECT_EQ(name, WideString(u"Volume"));
}

// Each change of one field leaves exactly the rows that own the field off
// their defaults; fields no item edits leave every row default.
TEST(CalyraSettingsTest, EachFieldChangeReachesExactlyItsItem)
{
    using R = TTableOfContentsRecord;
    // what labels the failure trace, change alters one field of the record, and rows holds the
    // rows expected to leave their default.
    struct Case {
        const char *what;
        std::function<void(R &)> change;
        std::set<int> rows;
    };
    // Several fields can feed one row: the four Custom* flags all move row 6, JackDetection moves
    // row 4 together with MuteHeadphones, and RemoteSendingRF, RemoteSendingIR and FadeOutDuration
    // all move row 24. MuteLoudspeaker at 2 moves row 3 just as 1 does, so the test compares
    // against the reset value rather than against 1. Product feeds only row 15, through the
    // key-map test. The cases with empty sets are fields and key-map slots that no row's check
    // reads.
    const std::vector<Case> cases = {
        {"DefaultVolume", [](R &r) { r.DefaultVolume = 30; }, {2}},
        {"MuteLoudspeaker", [](R &r) { r.MuteLoudspeaker = 1; }, {3}},
        {"MuteLoudspeaker any non-zero", [](R &r) { r.MuteLoudspeaker = 2; }, {3}},
        {"MuteHeadphones", [](R &r) { r.MuteHeadphones = 1; }, {4}},
        {"JackDetection", [](R &r) { r.JackDetection = 51; }, {4}},
        {"CustomLogo", [](R &r) { r.CustomLogo = 1; }, {6}},
        {"CustomVideo", [](R &r) { r.CustomVideo = 1; }, {6}},
        {"CustomSubtitle", [](R &r) { r.CustomSubtitle = 1; }, {6}},
        {"CustomJingle", [](R &r) { r.CustomJingle = 1; }, {6}},
        {"ContrastLevel", [](R &r) { r.ContrastLevel = 49; }, {7}},
        {"DisplayMonochrome", [](R &r) { r.DisplayMonochrome = 1; }, {8}},
        {"TitleScrollSpeed", [](R &r) { r.TitleScrollSpeed = 13; }, {9}},
        {"BacklightDurationIdle", [](R &r) { r.BacklightDurationIdle = -1; }, {11}},
        {"AutoShutOffDelay", [](R &r) { r.AutoShutOffDelay = 1; }, {12}},
        {"OutOfChargerState", [](R &r) { r.OutOfChargerState = 1; }, {13}},
        {"KeyMap slot 0", [](R &r) { r.KeyMap[0] = '0'; }, {15}},
        {"KeyMap slot 18", [](R &r) { r.KeyMap[18] = 0; }, {15}},
        {"KeyMap slot 26", [](R &r) { r.KeyMap[26] = '~'; }, {15}},
        {"Product 4", [](R &r) { r.Product = 4; }, {15}},
        {"Product 0", [](R &r) { r.Product = 0; }, {15}},
        {"KeyboardLock", [](R &r) { r.KeyboardLock = 1; }, {16}},
        {"PreventPowerOff", [](R &r) { r.PreventPowerOff = 1; }, {17}},
        {"AutoPlayPOICode", [](R &r) { r.AutoPlayPOICode = PackButtonNumber("12"); }, {19}},
        {"ContinuePlay", [](R &r) { r.ContinuePlay = 1; }, {20}},
        {"RepeatPlay", [](R &r) { r.RepeatPlay = 1; }, {21}},
        {"MainStreamCode", [](R &r) { r.MainStreamCode = 1; }, {22}},
        {"RemoteSendingRF", [](R &r) { r.RemoteSendingRF = 1; }, {24}},
        {"RemoteSendingIR", [](R &r) { r.RemoteSendingIR = 1; }, {24}},
        {"FadeOutDuration", [](R &r) { r.FadeOutDuration = 1400; }, {24}},
        {"Anti_Theft_Duration", [](R &r) { r.Anti_Theft_Duration = 60; }, {25}},
        {"AntitheftDevice", [](R &r) { r.AntitheftDevice = 2; }, {25}},
        {"RemoteControlType", [](R &r) { r.RemoteControlType = 1; }, {26}},
        {"SMPTEMode", [](R &r) { r.SMPTEMode = 1; }, {27}},
        {"GlobalSMPTEOffset", [](R &r) { r.GlobalSMPTEOffset = -1; }, {27}},
        {"RemoteControlChannel", [](R &r) { r.RemoteControlChannel = 3; }, {28}},
        // Fields that no item's default depends on.
        {"KeyMap disabled slot 12", [](R &r) { r.KeyMap[12] = 'Y'; }, {}},
        {"KeyMap disabled slot 20", [](R &r) { r.KeyMap[20] = 'N'; }, {}},
        {"StartUpRoute", [](R &r) { r.StartUpRoute = 3; }, {}},
        {"RouteSelectionMode", [](R &r) { r.RouteSelectionMode = 2; }, {}},
        {"BacklightDurationAudioOnly", [](R &r) { r.BacklightDurationAudioOnly = 1000; }, {}},
        {"BacklightDurationAudioVideo", [](R &r) { r.BacklightDurationAudioVideo = 1000; }, {}},
        {"RemoteSendingType", [](R &r) { r.RemoteSendingType = 3; }, {}},
        {"KeyboardBeepMode", [](R &r) { r.KeyboardBeepMode = 2; }, {}},
        {"MustRememberRoute", [](R &r) { r.MustRememberRoute = 0; }, {}},
        {"UseStandby", [](R &r) { r.UseStandby = 1; }, {}},
        {"AntiTheftRF", [](R &r) { r.AntiTheftRF = 1; }, {}},
        {"AntiTheftIR", [](R &r) { r.AntiTheftIR = 1; }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture per case, so the change made by one case cannot leak into the next.
        SettingsFixture f;
        // This baseline makes every row default (see the fresh-record test), so any row found
        // below was moved by c.change alone.
        f.contents.Record->Product = 5;
        std::memcpy(f.contents.Record->KeyMap, TTableOfContents::ProductKeyMap, 27);
        c.change(*f.contents.Record);
        EXPECT_EQ(f.NonDefaultRows(), c.rows);
        // A row that answers false still gets its table name, as the editor needs it for display.
        for (int row : c.rows) {
            WideString name;
            f.settings.IsItemDefault(row, name);
            EXPECT_EQ(name, WideString(SettingsItems[row].Name));
        }
    }
}

TEST(SettingsDefaultsTest, UnknownNamesAndMissingRecordCountAsDefault)
{
    TTableOfContents contents(0, WideString());
    // Every field off its default.
    std::memset(static_cast<void *>(contents.Record), 0x7F, sizeof(TTableOfContentsRecord));
    // Names are matched exactly: "volume" and "Volume " match nothing. An unknown name, or a
    // category name such as "General", answers default even though every field has been moved off
    // its default.
    for (const char16_t *name : {u"", u"General", u"volume", u"Volume ", u"Unknown"}) {
        SCOPED_TRACE(WideString(name).ToUtf8());
        EXPECT_TRUE(IsTrackBarItemDefault(name, &contents));
        EXPECT_TRUE(IsBooleanItemDefault(name, &contents));
        EXPECT_TRUE(IsIntegerItemDefault(name, &contents));
        EXPECT_TRUE(IsComboBoxItemDefault(name, &contents));
    }
    // The logo and keypad tests do not look at the name.
    EXPECT_FALSE(IsLogoItemDefault(u"Unknown", &contents));
    EXPECT_FALSE(IsKeyboardItemDefault(u"Unknown", &contents));

    // With no record, every test answers default for every name, including the logo and keypad
    // tests that ignore the name.
    for (const char16_t *name : {u"Volume", u"Loud-speaker", u"Auto-play", u"Group", u"Custom Logo", u"Keys mapping"}) {
        EXPECT_TRUE(IsTrackBarItemDefault(name, nullptr));
        EXPECT_TRUE(IsBooleanItemDefault(name, nullptr));
        EXPECT_TRUE(IsIntegerItemDefault(name, nullptr));
        EXPECT_TRUE(IsComboBoxItemDefault(name, nullptr));
        EXPECT_TRUE(IsLogoItemDefault(name, nullptr));
        EXPECT_TRUE(IsKeyboardItemDefault(name, nullptr));
    }
    // Without a record every row counts as default.
    TCalyraSettings detached;
    // IsItemDefault with Contents null falls into the same case, for each of the 29 rows.
    for (int i = 0; i < 29; ++i) {
        WideString name;
        EXPECT_TRUE(detached.IsItemDefault(i, name)) << i;
    }
}

// These names are known to the per-kind tests although no table row carries them. Each reads its
// own field: setting AntiTheftRF leaves the IR answer at default until AntiTheftIR is set too.
TEST(SettingsDefaultsTest, TestsForNamesOutsideTheTable)
{
    TTableOfContents contents(0, WideString());
    EXPECT_TRUE(IsBooleanItemDefault(u"Anti-Theft RF", &contents));
    EXPECT_TRUE(IsBooleanItemDefault(u"Anti-Theft IR", &contents));
    EXPECT_TRUE(IsComboBoxItemDefault(u"Anti-Theft", &contents));
    contents.Record->AntiTheftRF = 1;
    EXPECT_FALSE(IsBooleanItemDefault(u"Anti-Theft RF", &contents));
    EXPECT_TRUE(IsBooleanItemDefault(u"Anti-Theft IR", &contents));
    contents.Record->AntiTheftIR = 1;
    EXPECT_FALSE(IsBooleanItemDefault(u"Anti-Theft IR", &contents));
    contents.Record->AntitheftDevice = 1;
    EXPECT_FALSE(IsComboBoxItemDefault(u"Anti-Theft", &contents));
    // A fade-out delay of its own is no item: the slider editor does not know it.
    EXPECT_TRUE(IsTrackBarItemDefault(u"Remote Sensing FadeOut Delay", &contents));
}

TEST(SettingsDefaultsTest, KeyMapCountsAsDefaultOnlyForProductFive)
{
    TTableOfContents contents(0, WideString());
    TTableOfContentsRecord &r = *contents.Record;
    // The reset map matches the product map wherever the product map is
    // enabled; its extra codes in the disabled slots are not compared.
    for (int product = 0; product <= 6; ++product) {
        r.Product = uint8_t(product);
        EXPECT_EQ(IsKeyboardItemDefault(u"Keys mapping", &contents), product == 5) << product;
    }
    r.Product = 5;
    std::memcpy(r.KeyMap, TTableOfContents::ProductKeyMap, 27);
    EXPECT_TRUE(IsKeyboardItemDefault(u"Keys mapping", &contents));
    // One slot at a time is set to '@' and then restored. The answer changes only where
    // ProductKeyMap holds a non-zero code, because zero marks a slot that is not compared.
    for (int slot = 0; slot < 27; ++slot) {
        SCOPED_TRACE(slot);
        const char saved = r.KeyMap[slot];
        r.KeyMap[slot] = '@';
        const bool compared = TTableOfContents::ProductKeyMap[slot] != 0;
        EXPECT_EQ(IsKeyboardItemDefault(u"Keys mapping", &contents), !compared);
        r.KeyMap[slot] = saved;
    }
    // A product outside the known ones is never default, even with a key map that matches.
    r.Product = 255;
    EXPECT_FALSE(IsKeyboardItemDefault(u"Keys mapping", &contents));
}

// ---- editor creation ----

namespace {

// A global, because the factories are plain function pointers with no context of their own. The
// constructor and LoadSettings write to it without checking, so frames may only be built between
// SetUp and TearDown; the destructor tolerates null.
std::vector<std::string> *s_log = nullptr;

class RecordingEditor : public TFrameSettingsEditor {
public:
    // The kind is logged as its number: the tests see sekTrackBar as "create 1", and the factory
    // is asked for 6 for row 15, "Keys mapping".
    RecordingEditor(TComponent *Owner, TSettingsEditorKind AKind) : TFrameSettingsEditor(Owner), Kind(AKind)
    {
        s_log->push_back("create " + std::to_string(int(Kind)));
    }
    ~RecordingEditor() override
    {
        if (s_log)
            s_log->push_back("destroy");
    }
    void LoadSettings() override
    {
        // Logging FItemName and FSettings here shows whether CreateItemEditor set both before it
        // called LoadSettings.
        s_log->push_back("load " + FItemName.ToUtf8() + (FSettings ? " with settings" : " without settings"));
    }
    TSettingsEditorKind Kind;
};

// Has the TSettingsEditorFactory shape, kind first and owner second. The owner is passed to the
// frame so the owner can free it.
TFrameSettingsEditor *RecordingFactory(TSettingsEditorKind Kind, TComponent *Owner)
{
    return new RecordingEditor(Owner, Kind);
}

// Records the request and makes no frame, so the tests can check that CreateItemEditor then stops
// without loading or translating.
TFrameSettingsEditor *NoFrameFactory(TSettingsEditorKind Kind, TComponent *)
{
    s_log->push_back("asked " + std::to_string(int(Kind)));
    return nullptr;
}

class RecordingEngine : public TTranslationEngine {
public:
    // A null Control means the whole root is translated; LastRoot lets a test check which
    // component was passed.
    void TranslateComponent(TComponent *Root, TControl *Control) override
    {
        s_log->push_back(std::string("translate ") + (Control ? "control" : "root"));
        LastRoot = Root;
    }
    TComponent *LastRoot = nullptr;
};

class EditorCreationTest : public ::testing::Test {
protected:
    // The log is hooked up before the factory is installed, and TearDown undoes the steps in
    // reverse, so every frame built in a test body can log.
    void SetUp() override
    {
        s_log = &log;
        previousEngine = TranslationEngine;
        TranslationEngine = &engine;
        previousFactory = SetSettingsEditorFactory(RecordingFactory);
    }
    void TearDown() override
    {
        SetSettingsEditorFactory(previousFactory);
        TranslationEngine = previousEngine;
        s_log = nullptr;
    }
    std::vector<std::string> log;
    RecordingEngine engine;
    TTranslationEngine *previousEngine = nullptr;
    TSettingsEditorFactory previousFactory = nullptr;
    // Built with the fixture object, before SetUp runs, so each test gets a fresh record and
    // settings.
    SettingsFixture f;
};

} // namespace

TEST_F(EditorCreationTest, FrameKnowsItemAndSettingsBeforeLoadingAndIsTranslatedAfter)
{
    TComponent owner(nullptr);
    // Row 2 is "Volume"; true asks for a translation pass after loading.
    TFrameSettingsEditor *frame = f.settings.CreateItemEditor(&owner, 2, true);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(static_cast<RecordingEditor *>(frame)->Kind, sekTrackBar);
    EXPECT_EQ(frame->GetItemName(), WideString(u"Volume"));
    EXPECT_EQ(frame->FSettings, &f.settings);
    EXPECT_EQ(frame->GetOwner(), &owner);
    // The frame itself is the root handed to the engine.
    EXPECT_EQ(engine.LastRoot, frame);
    // The order is fixed: create, then load with the name and settings already set, then
    // translate.
    EXPECT_EQ(log, (std::vector<std::string>{"create 1", "load Volume with settings", "translate root"}));
}

TEST_F(EditorCreationTest, EveryRowGetsItsKindAndUntranslatedFramesStayUntranslated)
{
    TComponent owner(nullptr);
    for (int i = 0; i < 29; ++i) {
        log.clear();
        // false skips translation, so exactly two entries are expected: create and load.
        TFrameSettingsEditor *frame = f.settings.CreateItemEditor(&owner, i, false);
        ASSERT_NE(frame, nullptr) << i;
        EXPECT_EQ(static_cast<RecordingEditor *>(frame)->Kind, SettingsItems[i].EditorClass) << i;
        EXPECT_EQ(frame->GetItemName(), WideString(SettingsItems[i].Name));
        EXPECT_EQ(log.size(), 2u) << "no translation pass";
        // Deleting the frame takes it off the owner's component list, which is why the owner ends
        // empty after the loop.
        delete frame;
    }
    EXPECT_EQ(owner.GetComponentCount(), 0);
}

TEST_F(EditorCreationTest, OwnerFreesTheFrame)
{
    {
        TComponent owner(nullptr);
        // Creating the frame alone registers it with its owner; nothing else here holds it.
        ASSERT_NE(f.settings.CreateItemEditor(&owner, 0, false), nullptr);
        EXPECT_EQ(owner.GetComponentCount(), 1);
    }
    // The owner's destructor freed the frame; the log was still hooked up because TearDown had not
    // run yet.
    EXPECT_EQ(log.back(), "destroy");
}

TEST_F(EditorCreationTest, IndexOutsideTheTableMakesNothing)
{
    TComponent owner(nullptr);
    // Both calls are refused before the factory is asked, so nothing is logged and nothing is
    // attached to the owner.
    for (int i : {-1, 29})
        EXPECT_EQ(f.settings.CreateItemEditor(&owner, i, true), nullptr) << i;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(owner.GetComponentCount(), 0);
}

TEST_F(EditorCreationTest, NoFrameFromTheFactoryGivesNullAndNothingElse)
{
    TComponent owner(nullptr);
    SetSettingsEditorFactory(NoFrameFactory);
    // The factory was asked for kind 6, returned nothing, and neither load nor translation
    // follows.
    EXPECT_EQ(f.settings.CreateItemEditor(&owner, 15, true), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"asked 6"}));

    // With no factory installed at all, every row answers null.
    SetSettingsEditorFactory(nullptr);
    log.clear();
    // A null factory is checked for rather than called: every row gives null and nothing is
    // logged.
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(f.settings.CreateItemEditor(&owner, i, true), nullptr) << i;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(owner.GetComponentCount(), 0);
}
