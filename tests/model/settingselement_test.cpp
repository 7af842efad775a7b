/*
 * Checks how the settings object reads and writes its Settings element. A small holder ties the
 * object to a fresh table-of-contents record. Save writes the element inside a root element and
 * returns the text. Load finds the element in a document, reads it, and returns the name of the
 * element after it. Tests compare whole written documents, read rich records back byte for byte,
 * and feed single elements to see which values are taken. They also cover keypad maps by product,
 * custom start-up media and their folders, failing streams, and the older CFG layout.
 */
#include "model/calyrasettings.h"
#include "model/nativerecords.h"
#include "model/zerlinxmlparser.h"
#include "model/zerlinxmlwriter.h"
#include "tests/support/tempdir.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace xmltest;

namespace {

// The settings keep only a pointer to toc, so a holder must not be copied or moved while s is in
// use; the tests below allocate it on the heap when they return it.
struct Settings {
    TTableOfContents toc{0, WideString()};
    TCalyraSettings s;
    Settings() { s.Contents = &toc; }
    // Gives the record that the settings read and write, reached through the table of contents'
    // Record pointer.
    TTableOfContentsRecord &r() { return *toc.Record; }
};

std::u16string Save(TCalyraSettings &s, const WideString &base = u"/p/")
{
    TMemoryStream out;
    {
        TZerlinXMLWriter w;
        w.Attach(&out);
        w.OpenElement(u"CALYRA_PROJECT");
        EXPECT_TRUE(s.SaveToXML(&w, base));
    }
    // substr(1) drops the first code unit the writer puts before the document, so expected texts
    // start at the root tag.
    return FromUtf16Bytes(out.Data()).substr(1);
}

// Reads the Settings element of Document into s; returns the item after it.
std::u16string Load(TCalyraSettings &s, const std::u16string &document, const WideString &base = u"/p/")
{
    TMemoryStream in;
    in.Data() = Utf16Bytes(document);
    TZerlinXMLParser p;
    // A return of 0 from Open and from Find is checked as success; LoadFromXML then reads from the
    // found Settings element.
    EXPECT_EQ(p.Open(&in), 0);
    WideString v;
    EXPECT_EQ(p.Find(u"/CALYRA_PROJECT/Settings", v, true), 0);
    EXPECT_TRUE(s.LoadFromXML(&p, base));
    WideString n, pa;
    // The item that Next yields shows where reading stopped: tests expect "After", so the read
    // consumed Settings without taking its sibling.
    p.Next(n, pa, v);
    return n.str();
}

// Indents each child with two tabs and ends it with CRLF, then adds an After sibling for Load to
// report.
std::u16string SettingsDocument(std::initializer_list<std::u16string_view> children)
{
    std::u16string s = Lines({u"<CALYRA_PROJECT>", u"\t<Settings>"});
    for (auto c : children) {
        s += u"\t\t";
        s += c;
        s += u"\r\n";
    }
    s += u"\t</Settings>\r\n\t<After>1</After>\r\n</CALYRA_PROJECT>\r\n";
    return s;
}

} // namespace

TEST(SettingsElement, AResetRecordIsWrittenWithEveryKey)
{
    // The element order is fixed, with defaults such as volume 25, idle backlight 3000 and fade
    // out 1500; Keyboard has no children because the reset Product lies outside 1 to 5.
    Settings st;
    const std::u16string expected = Lines({
        u"<CALYRA_PROJECT>",
        u"\t<Settings>",
        u"\t\t<AntitheftDevice>None</AntitheftDevice>",
        u"\t\t<RemoteSendingRF>Disabled</RemoteSendingRF>",
        u"\t\t<RemoteSendingIR>Disabled</RemoteSendingIR>",
        u"\t\t<Anti_Theft_Duration>0</Anti_Theft_Duration>",
        u"\t\t<AutoShutOffDelay>0</AutoShutOffDelay>",
        u"\t\t<DefaultVolume>25</DefaultVolume>",
        u"\t\t<MustRememberRoute>Enabled</MustRememberRoute>",
        u"\t\t<StartUpRoute>0</StartUpRoute>",
        u"\t\t<RouteSelectionMode>0</RouteSelectionMode>",
        u"\t\t<RemoteControlChannel>0</RemoteControlChannel>",
        u"\t\t<RemoteControlType>V5</RemoteControlType>",
        u"\t\t<RemoteSendingType>None</RemoteSendingType>",
        u"\t\t<OutOfChargerState>OFF</OutOfChargerState>",
        u"\t\t<PreventPowerOff>Disabled</PreventPowerOff>",
        u"\t\t<AutoPlayPOICode>Disabled</AutoPlayPOICode>",
        u"\t\t<MainStreamCode>Disabled</MainStreamCode>",
        u"\t\t<RepeatPlay>Disabled</RepeatPlay>",
        u"\t\t<ContinuePlay>Disabled</ContinuePlay>",
        u"\t\t<SMPTEMode>PALSECAM</SMPTEMode>",
        u"\t\t<GlobalSMPTEOffset>0</GlobalSMPTEOffset>",
        u"\t\t<MuteLoudspeaker>Unmute</MuteLoudspeaker>",
        u"\t\t<MuteHeadphones>Unmute</MuteHeadphones>",
        u"\t\t<JackDetection>Enabled</JackDetection>",
        u"\t\t<BacklightDurationIdle>3000</BacklightDurationIdle>",
        u"\t\t<ContrastLevel>50</ContrastLevel>",
        u"\t\t<FadeOutDuration>1500</FadeOutDuration>",
        u"\t\t<Keyboard>",
        u"\t\t</Keyboard>",
        u"\t\t<TitleScrollSpeed>12</TitleScrollSpeed>",
        u"\t\t<KeyboardLock>Disabled</KeyboardLock>",
        u"\t\t<DisplayMonochrome>Disabled</DisplayMonochrome>",
        u"\t\t<CustomJingle>",
        u"\t\t\t<Name></Name>",
        u"\t\t\t<Relative></Relative>",
        u"\t\t\t<Absolute></Absolute>",
        u"\t\t</CustomJingle>",
        u"\t\t<CustomLogo>",
        u"\t\t\t<Name></Name>",
        u"\t\t\t<Relative></Relative>",
        u"\t\t\t<Absolute></Absolute>",
        u"\t\t</CustomLogo>",
        u"\t\t<CustomVideo>",
        u"\t\t\t<Name></Name>",
        u"\t\t\t<Relative></Relative>",
        u"\t\t\t<Absolute></Absolute>",
        u"\t\t</CustomVideo>",
        u"\t\t<CustomSubtitle>",
        u"\t\t\t<Name></Name>",
        u"\t\t\t<Relative></Relative>",
        u"\t\t\t<Absolute></Absolute>",
        u"\t\t</CustomSubtitle>",
        u"\t</Settings>",
        u"</CALYRA_PROJECT>",
    });
    EXPECT_EQ(Save(st.s), expected);
}

TEST(SettingsElement, KeypadOfAProductAndValuesOffTheirLists)
{
    Settings st;
    // Product 5 gets a full keypad: KeyMap[10] is written as Cancel, with 0 as Disabled, and
    // KeyMap[0] as Key0 in brackets.
    st.r().Product = 5;
    st.r().KeyMap[10] = 0;
    st.r().KeyMap[0] = 'Z';
    st.r().AntitheftDevice = 7;  // outside its list: no element
    st.r().MustRememberRoute = 0;
    st.r().StartUpRoute = 4;
    // -2 is written as Never, and the signed offset and the packed code "01a" are written back as
    // text.
    st.r().BacklightDurationIdle = -2;
    st.r().GlobalSMPTEOffset = -25536;
    st.r().AutoPlayPOICode = PackButtonNumber("01a");
    const std::u16string text = Save(st.s);
    EXPECT_EQ(text.find(u"AntitheftDevice"), std::u16string::npos);
    for (const char16_t *line : {u"\t\t\t<Key0>[Z]</Key0>\r\n", u"\t\t\t<Cancel>Disabled</Cancel>\r\n",
                                 u"\t\t\t<KeyMinus>[-]</KeyMinus>\r\n", u"\t\t<StartUpRoute>4</StartUpRoute>\r\n",
                                 u"\t\t<MustRememberRoute>Disabled</MustRememberRoute>\r\n",
                                 u"\t\t<BacklightDurationIdle>Never</BacklightDurationIdle>\r\n",
                                 u"\t\t<GlobalSMPTEOffset>-25536</GlobalSMPTEOffset>\r\n",
                                 u"\t\t<AutoPlayPOICode>01a</AutoPlayPOICode>\r\n"})
        EXPECT_NE(text.find(line), std::u16string::npos) << std::string(line, line + 20);
    // Counts lines indented three tabs: 15 keypad keys for product 5, plus 3 children in each of
    // the 4 media blocks.
    size_t keys = 0;
    for (size_t at = text.find(u"\t\t\t<"); at != std::u16string::npos; at = text.find(u"\t\t\t<", at + 1))
        ++keys;
    EXPECT_EQ(keys, 15u + 12u);  // the keypad and the media blocks' children
}

TEST(SettingsElement, ARichRecordReadsBackFieldByField)
{
    TempDir dir;
    const std::string logo = dir.write("media/logo.png", "x");
    // Every field gets a non-default value, so a dropped or mis-mapped element shows up as a byte
    // difference.
    Settings a;
    TTableOfContentsRecord &r = a.r();
    r.Product = 3;
    r.AntitheftDevice = 3;
    r.RemoteSendingRF = 1;
    r.Anti_Theft_Duration = 200;
    r.AutoShutOffDelay = 30;
    r.DefaultVolume = 80;
    r.MustRememberRoute = 0;
    r.StartUpRoute = 2;
    // The copy is set to match because reading fills both when MustRememberRoute is 0.
    r.StartUpRouteCopy = 2;
    r.RouteSelectionMode = 5;
    r.RemoteControlChannel = 9;
    r.RemoteControlType = 1;
    r.RemoteSendingType = 3;
    r.OutOfChargerState = 1;
    r.PreventPowerOff = 1;
    r.AutoPlayPOICode = PackButtonNumber("12");
    r.MainStreamCode = PackButtonNumber("e0");
    r.RepeatPlay = 1;
    r.ContinuePlay = 1;
    r.SMPTEMode = 3;
    r.GlobalSMPTEOffset = -300;
    r.MuteLoudspeaker = 1;
    r.JackDetection = 51;
    r.BacklightDurationIdle = -1;
    r.ContrastLevel = 100;
    r.FadeOutDuration = 3000;
    r.TitleScrollSpeed = 64;
    r.KeyboardLock = 1;
    r.DisplayMonochrome = 1;
    r.KeyMap[3] = 0;
    r.KeyMap[17] = '~';
    a.s.LogoFile = WideString(logo);
    r.CustomLogo = 1;
    const std::u16string doc = Save(a.s);

    Settings b;
    b.r().Product = 3;  // the document's Product is read before Settings
    Load(b.s, doc);
    // memcmp compares the whole record, padding included, so the record read must match byte for
    // byte.
    EXPECT_EQ(std::memcmp(a.toc.Record, b.toc.Record, sizeof(TTableOfContentsRecord)), 0);
    EXPECT_EQ(b.s.LogoFile.str(), a.s.LogoFile.str());
    EXPECT_TRUE(b.s.VideoFile.IsEmpty());
}

TEST(SettingsElement, ReadingTakesOnlyAcceptedValues)
{
    // Each case reads one element into a fresh record, and a refused value leaves the reset
    // default. Volume 101 keeps 25, title speed 0 keeps 12, idle backlight 0 keeps 3000, and
    // anti-theft 3601 keeps 0 while 3600 is taken. Names match exactly and per element: "rf" is
    // refused, and "RF+IR" is taken by AntitheftDevice (3) but not by RemoteSendingType.
    // GlobalSMPTEOffset takes 65535 as -1 and 40000 as 40000 - 65536 = -25536, and refuses -65537.
    struct Case {
        std::u16string element;
        std::function<int(TTableOfContentsRecord &)> field;
        int expected;
    } cases[] = {
        {u"<AntitheftDevice>rf</AntitheftDevice>", [](auto &r) { return int(r.AntitheftDevice); }, 0},
        {u"<AntitheftDevice>RF+IR</AntitheftDevice>", [](auto &r) { return int(r.AntitheftDevice); }, 3},
        {u"<RemoteSendingType>RF+IR</RemoteSendingType>", [](auto &r) { return int(r.RemoteSendingType); }, 0},
        {u"<RemoteSendingType>Infrared</RemoteSendingType>", [](auto &r) { return int(r.RemoteSendingType); }, 2},
        {u"<DefaultVolume>101</DefaultVolume>", [](auto &r) { return int(r.DefaultVolume); }, 25},
        {u"<TitleScrollSpeed>0</TitleScrollSpeed>", [](auto &r) { return int(r.TitleScrollSpeed); }, 12},
        {u"<ContrastLevel>100</ContrastLevel>", [](auto &r) { return int(r.ContrastLevel); }, 100},
        {u"<BacklightDurationIdle>0</BacklightDurationIdle>", [](auto &r) { return int(r.BacklightDurationIdle); }, 3000},
        {u"<BacklightDurationIdle>Never</BacklightDurationIdle>", [](auto &r) { return int(r.BacklightDurationIdle); }, -2},
        {u"<BacklightDurationAudioOnly>Always</BacklightDurationAudioOnly>", [](auto &r) { return int(r.BacklightDurationAudioOnly); }, -1},
        {u"<GlobalSMPTEOffset>-65537</GlobalSMPTEOffset>", [](auto &r) { return int(r.GlobalSMPTEOffset); }, 0},
        {u"<GlobalSMPTEOffset>65535</GlobalSMPTEOffset>", [](auto &r) { return int(r.GlobalSMPTEOffset); }, -1},
        {u"<GlobalSMPTEOffset>40000</GlobalSMPTEOffset>", [](auto &r) { return int(r.GlobalSMPTEOffset); }, -25536},
        {u"<Anti_Theft_Duration>3600</Anti_Theft_Duration>", [](auto &r) { return int(r.Anti_Theft_Duration); }, 3600},
        {u"<Anti_Theft_Duration>3601</Anti_Theft_Duration>", [](auto &r) { return int(r.Anti_Theft_Duration); }, 0},
        {u"<AutoShutOffDelay>256</AutoShutOffDelay>", [](auto &r) { return int(r.AutoShutOffDelay); }, 0},
        {u"<JackDetection>Disabled</JackDetection>", [](auto &r) { return int(r.JackDetection); }, 51},
        {u"<MuteHeadphones>Mute</MuteHeadphones>", [](auto &r) { return int(r.MuteHeadphones); }, 1},
        {u"<KeyboardBeepMode>Sweep</KeyboardBeepMode>", [](auto &r) { return int(r.KeyboardBeepMode); }, 2},
        {u"<KeyboardBeepMode>9</KeyboardBeepMode>", [](auto &r) { return int(r.KeyboardBeepMode); }, 9},
        {u"<UseStandby>Enabled</UseStandby>", [](auto &r) { return int(r.UseStandby); }, 1},
        {u"<RouteSelectionMode>-1</RouteSelectionMode>", [](auto &r) { return int(r.RouteSelectionMode); }, 0},
        {u"<MainStreamCode>1x</MainStreamCode>", [](auto &r) { return int(r.MainStreamCode); }, 0},
        {u"<MainStreamCode>12</MainStreamCode>", [](auto &r) { return int(r.MainStreamCode); }, 35},
        {u"<Unknown>1</Unknown>", [](auto &r) { return int(r.DefaultVolume); }, 25},
    };
    // Load must still report After, so neither a refused value nor an unknown element ends the
    // read early; KeyboardBeepMode takes the number 9 as well as names.
    for (const auto &c : cases) {
        Settings st;
        EXPECT_EQ(Load(st.s, SettingsDocument({c.element})), u"After");
        EXPECT_EQ(c.field(st.r()), c.expected) << std::string(c.element.begin(), c.element.end());
    }
}

TEST(SettingsElement, StartUpRouteDependsOnTheFlagReadBeforeIt)
{
    Settings a;
    // MustRememberRoute is read first: when it is disabled, StartUpRoute 3 goes into both
    // StartUpRoute and StartUpRouteCopy.
    Load(a.s, SettingsDocument({u"<MustRememberRoute>Disabled</MustRememberRoute>", u"<StartUpRoute>3</StartUpRoute>"}));
    EXPECT_EQ(a.r().MustRememberRoute, 0);
    EXPECT_EQ(int(a.r().StartUpRoute), 3);
    EXPECT_EQ(int(a.r().StartUpRouteCopy), 3);
    Settings b;
    // When it is enabled, the same StartUpRoute element is not taken and the value stays 0.
    Load(b.s, SettingsDocument({u"<MustRememberRoute>Enabled</MustRememberRoute>", u"<StartUpRoute>3</StartUpRoute>"}));
    EXPECT_EQ(b.r().MustRememberRoute, 1);
    EXPECT_EQ(int(b.r().StartUpRoute), 0);
}

TEST(SettingsElement, KeypadChildren)
{
    // Sets Product before reading because the keypad read depends on it, and follows Keyboard with
    // TitleScrollSpeed 20 to show that reading continues past the keypad.
    auto keyboard = [](std::initializer_list<std::u16string_view> keys, int product) {
        auto st = std::make_unique<Settings>();
        st->r().Product = uint8_t(product);
        std::u16string doc = Lines({u"<CALYRA_PROJECT>", u"\t<Settings>", u"\t\t<Keyboard>"});
        for (auto k : keys)
            doc += u"\t\t\t" + std::u16string(k) + u"\r\n";
        doc += u"\t\t</Keyboard>\r\n\t\t<TitleScrollSpeed>20</TitleScrollSpeed>\r\n\t</Settings>\r\n</CALYRA_PROJECT>\r\n";
        Load(st->s, doc);
        return st;
    };
    // A key is found by "KeyN" or by a bare "N"; a character counts only inside brackets, and both
    // "Disabled" and a bare 7 give 0.
    EXPECT_EQ(keyboard({u"<Key5>[7]</Key5>"}, 5)->r().KeyMap[5], '7');
    EXPECT_EQ(keyboard({u"<5>[7]</5>"}, 5)->r().KeyMap[5], '7');
    EXPECT_EQ(keyboard({u"<Key5>Disabled</Key5>"}, 5)->r().KeyMap[5], 0);
    EXPECT_EQ(keyboard({u"<Key5>7</Key5>"}, 5)->r().KeyMap[5], 0);
    // For product 1, KeyPlus maps to index 17.
    EXPECT_EQ(keyboard({u"<KeyPlus>[~]</KeyPlus>"}, 1)->r().KeyMap[17], '~');
    // The map of a product the program does not know is read too; the
    // project form writes it back, the device form carries none.
    for (const int product : {0, 6, 255}) {
        auto unknown = keyboard({u"<Key5>[7]</Key5>"}, product);
        EXPECT_EQ(unknown->r().KeyMap[5], '7');
        EXPECT_TRUE(unknown->s.KeyMapOfUnknownProduct);
        EXPECT_NE(Save(unknown->s).find(u"\t\t\t<Key5>[7]</Key5>\r\n"), std::u16string::npos);
        TMemoryStream device;
        {
            TZerlinXMLWriter w;
            WideString error;
            w.Attach(&device);
            EXPECT_TRUE(unknown->s.ExportToXML(&w, u"/p/", error));
        }
        EXPECT_EQ(FromUtf16Bytes(device.Data()).find(u"Key5"), std::u16string::npos);
        unknown->s.Reset();
        EXPECT_FALSE(unknown->s.KeyMapOfUnknownProduct);
    }
    EXPECT_FALSE(keyboard({u"<Key5>[7]</Key5>"}, 5)->s.KeyMapOfUnknownProduct);
    // Key12 is not taken for product 5, so KeyMap[12] keeps 'Y'.
    EXPECT_EQ(keyboard({u"<Key12>[7]</Key12>"}, 5)->r().KeyMap[12], 'Y');
    EXPECT_EQ(int(keyboard({u"<Key5>[7]</Key5>"}, 5)->r().TitleScrollSpeed), 20);
}

// A keypad written empty (product outside 1 to 5) is reported once; the
// element after it is still read.
TEST(SettingsElement, TheElementAfterAnEmptyKeypadIsStillRead)
{
    Settings a;
    // 40 and 1 differ from the reset values 12 and 0, so a skipped element would show.
    a.r().TitleScrollSpeed = 40;
    a.r().KeyboardLock = 1;
    const std::u16string doc = Save(a.s);
    Settings b;
    Load(b.s, doc);
    EXPECT_EQ(int(b.r().TitleScrollSpeed), 40);
    EXPECT_EQ(b.r().KeyboardLock, 1);
}

TEST(SettingsElement, CustomMedia)
{
    TempDir dir;
    // The base ends in "/" because a card's relative folder is looked up below it.
    const WideString base = WideString(dir.path() + "/");
    {   // Relative names a missing file: Absolute + Name, flag set even so.
        Settings st;
        Load(st.s,
             SettingsDocument({u"<CustomLogo>", u"\t<Name>logo.png</Name>", u"\t<Relative>./_INTRO_/</Relative>",
                               u"\t<Absolute>/elsewhere/</Absolute>", u"</CustomLogo>"}),
             base);
        EXPECT_EQ(st.s.LogoFile.str(), u"/elsewhere/logo.png");
        EXPECT_EQ(st.r().CustomLogo, 1);
    }
    {   // A card's "./_INTRO_/" is found below the configuration's folder.
        dir.write("_INTRO_/logo.png", "x");
        Settings st;
        Load(st.s,
             SettingsDocument({u"<CustomLogo>", u"\t<Name>logo.png</Name>", u"\t<Relative>./_INTRO_/</Relative>",
                               u"\t<Absolute>/elsewhere/</Absolute>", u"</CustomLogo>"}),
             base);
        // Once base/_INTRO_/logo.png exists, the relative form wins over Absolute.
        EXPECT_EQ(st.s.LogoFile.str(), WideString(dir.path() + "/_INTRO_/logo.png").str());
    }
    {   // ... but not above it.
        dir.write("secret.png", "x");
        Settings st;
        Load(st.s,
             SettingsDocument({u"<CustomLogo>", u"\t<Name>secret.png</Name>", u"\t<Relative>./_INTRO_/../</Relative>",
                               u"\t<Absolute>/elsewhere/</Absolute>", u"</CustomLogo>"}),
             base);
        // "../" out of _INTRO_ would reach base/secret.png, which exists, yet Absolute is used, so
        // Relative never resolves above the base.
        EXPECT_EQ(st.s.LogoFile.str(), u"/elsewhere/secret.png");
    }
    {   // The logo excludes a later video; an empty Name changes nothing.
        Settings st;
        Load(st.s,
             SettingsDocument({u"<CustomJingle>", u"\t<Name></Name>", u"\t<Absolute>/a/</Absolute>", u"</CustomJingle>",
                               u"<CustomLogo>", u"\t<Name>l.png</Name>", u"\t<Absolute>/a/</Absolute>", u"</CustomLogo>",
                               u"<CustomVideo>", u"\t<Name>v.avi</Name>", u"\t<Absolute>/a/</Absolute>", u"</CustomVideo>"}));
        // The logo comes before the video in this document, so the video and its flag are dropped;
        // the jingle with an empty Name sets neither path nor flag.
        EXPECT_EQ(st.s.LogoFile.str(), u"/a/l.png");
        EXPECT_TRUE(st.s.VideoFile.IsEmpty());
        EXPECT_TRUE(st.s.JingleFile.IsEmpty());
        EXPECT_EQ(st.r().CustomVideo, 0);
        EXPECT_EQ(st.r().CustomJingle, 0);
    }
    {   // Writing: name, "./_INTRO_/" and the folder.
        Settings st;
        st.s.LogoFile = u"C:\\media\\logo.png";
        const std::u16string text = Save(st.s);
        EXPECT_NE(text.find(u"\t\t<CustomLogo>\r\n\t\t\t<Name>logo.png</Name>\r\n\t\t\t<Relative>./_INTRO_/</Relative>\r\n"
                            u"\t\t\t<Absolute>C:\\media\\</Absolute>\r\n\t\t</CustomLogo>\r\n"),
                  std::u16string::npos);
    }
}

TEST(SettingsElement, WithoutRecordOrStreamNothingIsDone)
{
    // No Contents is set, so each call returns false, and ExportToXML leaves the error text as it
    // was given.
    TCalyraSettings s;
    TMemoryStream out;  // outlives the writer, which writes on detach
    TZerlinXMLWriter w;
    w.Attach(&out);
    WideString err = u"keep";
    EXPECT_FALSE(s.SaveToXML(&w, u""));
    EXPECT_FALSE(s.ExportToXML(&w, u"", err));
    EXPECT_EQ(err.str(), u"keep");
    TZerlinXMLParser p;
    EXPECT_FALSE(s.LoadFromXML(&p, u""));
    EXPECT_FALSE(s.LoadFromLegacyXML(&p, u""));
    // Failing streams built with k = 2, 5, ..., 53 break the write at different points; SaveToXML
    // must report false for each of them.
    for (int k = 2; k < 56; k += 3) {
        Settings st;
        FailingStream bad(k);
        TZerlinXMLWriter fw(0);
        fw.Attach(&bad);
        EXPECT_FALSE(st.s.SaveToXML(&fw, u"")) << k;
    }
}

TEST(SettingsElement, LegacyConfiguration)
{
    TempDir dir;
    dir.write("snd/j.mp3", "x");
    auto legacy = [&](std::initializer_list<std::u16string_view> children) {
        auto st = std::make_unique<Settings>();
        std::u16string doc = Lines({u"<CALYRA_PROJECT>", u"\t<VER>4.2.0.0</VER>", u"\t<CFG>"});
        for (auto c : children)
            doc += u"\t\t" + std::u16string(c) + u"\r\n";
        doc += u"\t</CFG>\r\n</CALYRA_PROJECT>\r\n";
        TMemoryStream in;
        in.Data() = Utf16Bytes(doc);
        TZerlinXMLParser p;
        EXPECT_EQ(p.Open(&in), 0);
        WideString v;
        EXPECT_EQ(p.Find(u"/CALYRA_PROJECT/CFG", v, true), 0);
        EXPECT_TRUE(st->s.LoadFromLegacyXML(&p, WideString(dir.path() + "/")));
        return st;
    };
    // Volume 15 is taken, while 21 is refused and leaves 25.
    EXPECT_EQ(int(legacy({u"<Volume>15</Volume>"})->r().DefaultVolume), 15);
    EXPECT_EQ(int(legacy({u"<Volume>21</Volume>"})->r().DefaultVolume), 25);
    // One BackLight fills both the idle and audio-only durations; 0 is refused and keeps 3000.
    auto bl = legacy({u"<BackLight>5000</BackLight>"});
    EXPECT_EQ(int(bl->r().BacklightDurationIdle), 5000);
    EXPECT_EQ(int(bl->r().BacklightDurationAudioOnly), 5000);
    EXPECT_EQ(int(legacy({u"<BackLight>0</BackLight>"})->r().BacklightDurationIdle), 3000);
    // The legacy names map to different fields: Anti-Theft sets RemoteSendingType,
    // AutoShutOffDelay sets Anti_Theft_Duration, AutoShutDown sets AutoShutOffDelay, and
    // LoudSpeaker Disabled sets MuteLoudspeaker to 1.
    EXPECT_EQ(int(legacy({u"<Anti-Theft>Infrared</Anti-Theft>"})->r().RemoteSendingType), 1);
    EXPECT_EQ(legacy({u"<LoudSpeaker>Disabled</LoudSpeaker>"})->r().MuteLoudspeaker, 1);
    EXPECT_EQ(int(legacy({u"<AutoShutOffDelay>9</AutoShutOffDelay>"})->r().Anti_Theft_Duration), 9);
    EXPECT_EQ(int(legacy({u"<AutoShutDown>8</AutoShutDown>"})->r().AutoShutOffDelay), 8);
    // Cancel maps to index 10, Key0 given [y] still reads 'Z', and Contrast after the Keyboard
    // block is still read.
    auto kb = legacy({u"<Keyboard>", u"\t<Cancel>[x]</Cancel>", u"\t<Key0>[y]</Key0>", u"</Keyboard>",
                      u"<Contrast>70</Contrast>"});
    EXPECT_EQ(kb->r().KeyMap[10], 'x');
    EXPECT_EQ(kb->r().KeyMap[0], 'Z');
    EXPECT_EQ(int(kb->r().ContrastLevel), 70);
    // REL ".\snd" joined to the base finds the written snd/j.mp3; the video with an empty ABS
    // becomes "\v.avi", and the logo with an empty NAM sets nothing.
    auto media = legacy({u"<CustomLogojingle>", u"\t<NAM>j.mp3</NAM>", u"\t<REL>.\\snd</REL>", u"\t<ABS>C:\\x</ABS>",
                         u"</CustomLogojingle>", u"<CustomLogoVideo>", u"\t<NAM>v.avi</NAM>", u"\t<ABS></ABS>",
                         u"</CustomLogoVideo>", u"<CustomLogoLogo>", u"\t<NAM></NAM>", u"</CustomLogoLogo>"});
    EXPECT_EQ(media->s.JingleFile.str(), WideString(dir.path() + "/snd/j.mp3").str());
    EXPECT_EQ(media->r().CustomJingle, 1);
    EXPECT_EQ(media->s.VideoFile.str(), u"\\v.avi");
    EXPECT_EQ(media->r().CustomVideo, 1);
    EXPECT_EQ(media->r().CustomLogo, 0);
}
