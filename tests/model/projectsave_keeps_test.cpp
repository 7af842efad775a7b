// A project saved after it was opened keeps every value its file gave: the
// values that only hand-made or older files hold, the route's fourth
// information key (the route dialog's fourth key combo) and the settings an
// old document's conversion fills in as well.
#include "model/calyrasettings.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace xmltest;

namespace {

class ProjectSaveKeeps : public ProgramFolderTest {};

struct Kept {
    const char *what;
    std::function<int64_t(const TCalyraProjectFile &)> get;
    int64_t expected;
};

const TTableOfContentsRecord &Settings(const TCalyraProjectFile &p)
{
    return *p.GetSettings()->Contents->Record;
}

const TPointOfInterestRecord &POI(const TCalyraProjectFile &p)
{
    return *p.GetRoute(0)->GetPOI(0)->GetNativePOI()->Record;
}

// Opens File, checks every value, saves it and opens it again.
void ExpectKeptOverSave(std::string File, const std::vector<Kept> &Values, ShellDoubles &Shell)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as opened" : "saved and opened again");
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(File));
        Shell.answers = {IDOK};
        ASSERT_TRUE(p.Load());
        ASSERT_NE(p.GetRoute(0), nullptr);
        ASSERT_NE(p.GetRoute(0)->GetPOI(0), nullptr);
        for (const Kept &k : Values)
            EXPECT_EQ(k.get(p), k.expected) << k.what;
        EXPECT_TRUE(p.Save());
        // The next round opens what was saved, under its new name if the
        // conversion gave it one.
        File = p.GetFileName().ToUtf8();
    }
}

} // namespace

TEST_F(ProjectSaveKeeps, ValuesOnlyAHandMadeFileHolds)
{
    const std::string file = project.write(
        "hand.calyra",
        Utf16Bytes(Lines({u"<CALYRA_PROJECT>", u"<VER>5.0.0.8</VER>", u"<Product>5</Product>", u"<Settings>",
                          u"<UseStandby>Enabled</UseStandby>",
                          u"<BacklightDurationAudioOnly>5000</BacklightDurationAudioOnly>",
                          u"<BacklightDurationAudioVideo>Never</BacklightDurationAudioVideo>",
                          u"<KeyboardBeepMode>DTMF</KeyboardBeepMode>", u"</Settings>", u"<Route>", u"<Index>0</Index>",
                          u"<Label>Tour</Label>", u"<InfoPOI_3>33</InfoPOI_3>", u"<POI>", u"<Index>0</Index>",
                          u"<Code>100</Code>", u"<WaitForInfraredSync>Enabled</WaitForInfraredSync>",
                          u"<WaitForRadioSync>Enabled</WaitForRadioSync>", u"</POI>", u"</Route>",
                          u"</CALYRA_PROJECT>"})));
    ExpectKeptOverSave(
        file,
        {
            {"UseStandby", [](auto &p) { return int64_t(Settings(p).UseStandby); }, 1},
            {"BacklightDurationAudioOnly", [](auto &p) { return int64_t(Settings(p).BacklightDurationAudioOnly); }, 5000},
            {"BacklightDurationAudioVideo", [](auto &p) { return int64_t(Settings(p).BacklightDurationAudioVideo); }, -2},
            {"KeyboardBeepMode", [](auto &p) { return int64_t(Settings(p).KeyboardBeepMode); }, 3},
            {"the route's fourth key", [](auto &p) { return int64_t(p.GetRoute(0)->GetInfoPOI(3)); },
             int64_t(PackButtonNumber("33"))},
            {"WaitForInfraredSync", [](auto &p) { return int64_t(POI(p).WaitForInfraredSync); }, 1},
            {"WaitForRadioSync", [](auto &p) { return int64_t(POI(p).WaitForRadioSync); }, 1},
        },
        shell);
    // The players' configuration stays as it was: three keys, none of these.
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(file));
    ASSERT_TRUE(p.Load());
    WideString error;
    ASSERT_TRUE(p.ExportDeviceConfiguration(WideString(project.path()), error));
    const std::u16string device = FromUtf16Bytes(TempDir::read(project.file("calyra.xml")));
    EXPECT_NE(device.find(u"<Route>"), std::u16string::npos);
    for (const char16_t *name : {u"InfoPOI_3", u"WaitFor", u"UseStandby", u"BacklightDurationAudio", u"KeyboardBeepMode"})
        EXPECT_EQ(device.find(name), std::u16string::npos) << WideString(name).ToUtf8();
}

// The route dialog sets four keys; the project keeps all four.
TEST_F(ProjectSaveKeeps, TheRoutesFourKeys)
{
    const std::string file = project.file("keys.calyra");
    {
        TCalyraProjectFile p(nullptr);
        auto *route = new TCalyraProjectRoute(&p, u"Tour");
        ASSERT_TRUE(p.SetRoute(0, route));
        ASSERT_TRUE(route->SetPOI(0, new TCalyraProjectPOI(route, u"/m/a.mp3")));
        for (int k = 0; k < 4; ++k)
            route->SetInfoPOI(k, PackButtonNumber(AnsiString(std::to_string(11 * (k + 1)))));
        p.SetFileName(WideString(file));
        ASSERT_TRUE(p.Save());
    }
    std::vector<Kept> keys;
    for (int k = 0; k < 4; ++k)
        keys.push_back({"key", [k](auto &p) { return int64_t(p.GetRoute(0)->GetInfoPOI(k)); },
                        int64_t(PackButtonNumber(AnsiString(std::to_string(11 * (k + 1)))))});
    ExpectKeptOverSave(file, keys, shell);
}

// An old document's back light lasts as long while audio plays; the
// converted project keeps both.
TEST_F(ProjectSaveKeeps, WhatTheConversionOfAnOldDocumentFillsIn)
{
    const std::string file = project.write(
        "old.calyra",
        Utf16Bytes(Lines({u"<CALYRA_PROJECT>", u"<VER>4.2.0.0</VER>", u"<CFG>", u"<BackLight>5000</BackLight>", u"</CFG>",
                          u"<LNG>", u"<IDX>0</IDX>", u"<NAM>Old</NAM>", u"<CMN>", u"<IDX>0</IDX>", u"<NAM>a.mp3</NAM>",
                          u"<ABS>C:\\old</ABS>", u"</CMN>", u"</LNG>", u"</CALYRA_PROJECT>"})));
    ExpectKeptOverSave(
        file,
        {
            {"BacklightDurationIdle", [](auto &p) { return int64_t(Settings(p).BacklightDurationIdle); }, 5000},
            {"BacklightDurationAudioOnly", [](auto &p) { return int64_t(Settings(p).BacklightDurationAudioOnly); }, 5000},
        },
        shell);
}
