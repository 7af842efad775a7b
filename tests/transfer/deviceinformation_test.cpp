// The device-information panel: its reset values, the format of each value,
// tags it does not know, and a change of language.
#include "transfer/framedeviceinformation.h"

#include "model/calyrautils.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/htmllabel.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The narrow form of the section key is used only as text streamed into a failure message, when
// the tag count check in the English pack test fails.
const char kKey[] = "CalyraManagerMainForm::FrameDeviceInformation::DIHtmlLabelDeviceInfo";
// The UTF-16 form is the key under which the language tests store a caption in shell.engine.Texts;
// after TranslateComponent the label shows whatever text is stored there.
const char16_t kKey16[] = u"CalyraManagerMainForm::FrameDeviceInformation::DIHtmlLabelDeviceInfo";

// A caption with the six tags, each holding "?" until the panel answers.
const char kSixTags[] = "<b>Info</b> <dynamic id=\"DYN_DEVINFO_SERIALNUMBER\">?</dynamic>|"
                        "<dynamic id=\"DYN_DEVINFO_CPUID\">?</dynamic>|"
                        "<dynamic id=\"DYN_DEVINFO_VERSION\">?</dynamic>|"
                        "<dynamic id=\"DYN_DEVINFO_TOTALMEMORYSIZE\">?</dynamic>|"
                        "<dynamic id=\"DYN_DEVINFO_FREEMEMORYSIZE\">?</dynamic>|"
                        "<dynamic id=\"DYN_DEVINFO_PRODUCTTYPE\">?</dynamic>";

// Each test builds a fresh form, with the frame owned by it and placed on it; TearDown deletes
// only the form.
class DeviceInformationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The panel lies on the main window, whose name starts the section.
        form = new TForm(nullptr);
        // The name is set before the frame exists and is the first segment of kKey16, so
        // translating the form finds the texts stored under that key.
        form->SetName(u"CalyraManagerMainForm");
        frame = new TFrameDeviceInformation(form);
        frame->SetParent(form);
    }
    void TearDown() override { delete form; }
    // Reads the current content of one dynamic tag from the label as a std::string, so that it
    // compares directly with the expected literals.
    std::string tag(const char16_t *id) const { return frame->DIHtmlLabelDeviceInfo->GetDynamicTag(id).str(); }
    // Collects the six panel tags in one fixed order: serial number, CPU id, version, total
    // memory, free memory, product type. Every expected vector in these tests follows that order.
    std::vector<std::string> values() const
    {
        std::vector<std::string> v;
        for (const char16_t *id : {u"DYN_DEVINFO_SERIALNUMBER", u"DYN_DEVINFO_CPUID", u"DYN_DEVINFO_VERSION",
                                   u"DYN_DEVINFO_TOTALMEMORYSIZE", u"DYN_DEVINFO_FREEMEMORYSIZE",
                                   u"DYN_DEVINFO_PRODUCTTYPE"})
            v.push_back(tag(id));
        return v;
    }

    // Holds the translation engine double whose Texts the language test fills.
    ShellDoubles shell;
    TForm *form = nullptr;
    TFrameDeviceInformation *frame = nullptr;
};

} // namespace

TEST_F(DeviceInformationTest, DesignAndResetState)
{
    EXPECT_EQ(frame->GetWidth(), 749);
    EXPECT_EQ(frame->GetHeight(), 604);
    EXPECT_EQ(frame->GetColor(), clWhite);
    TDIHtmlLabel *label = frame->DIHtmlLabelDeviceInfo;
    EXPECT_EQ(label->GetHtml(), AnsiString("<B>Device Info</B>"));
    EXPECT_EQ(label->GetFont()->GetName(), WideString(u"MS Shell Dlg 2"));
    EXPECT_EQ(label->GetFont()->GetHeight(), -19);

    // A caption with the tags is filled with the reset values at once.
    label->SetHtml(kSixTags);
    // Setting a caption with tags fills them at once with the reset values, without a call to
    // ResetInformation.
    EXPECT_EQ(values(), (std::vector<std::string> {"E00000", "00000000", "???", "???", "???", "Calyra"}));
    // The shown text drops the markup and puts each tag's value in place of its "?".
    EXPECT_EQ(label->GetShownText(), WideString(u"Info E00000|00000000|???|???|???|Calyra"));
}

TEST_F(DeviceInformationTest, EachValueInItsFormat)
{
    frame->DIHtmlLabelDeviceInfo->SetHtml(kSixTags);
    struct Row {
        int serial, cpu, product;
        const char *firmware;
        int64_t total, free;
        std::vector<std::string> shown;
    };
    // The expected sizes come from FormatByteSize itself, so the rows check which number reaches
    // each tag, not how a size is worded.
    const std::string kb = FormatByteSize(1536).ToUtf8();
    const std::string gb = FormatByteSize(int64_t(2) << 30).ToUtf8();
    const std::string bytes = FormatByteSize(1).ToUtf8();
    const Row rows[] = {
        // Padding to five digits, eight upper-case hex digits.
        {42, 0x1a, 3, "1.2.3", 1536, 1, {"E00042", "0000001A", "1.2.3", kb, bytes, "Calyra Tasko"}},
        // More digits than five stay; the identifier as unsigned.
        {1234567, int(0xDEADBEEF), 4, "", int64_t(2) << 30, 1536, {"E1234567", "DEADBEEF", "", gb, kb, "Calyra Quill"}},
        // A total of 0: the disk cannot be read; a free size of 0: "-".
        {7, 0, 5, "V5", 0, 0, {"E00007", "00000000", "V5", "[Errors::BadDeviceDiskHTML]", "-", "Calyra Quill"}},
        // Unknown sizes and other products.
        {0, 0, 1, "???", -1, -1, {"E00000", "00000000", "???", "???", "???", "Calyra"}},
        {0, 0, 2, "???", -1, -1, {"E00000", "00000000", "???", "???", "???", "Calyra"}},
        {0, 0, 6, "???", -1, -1, {"E00000", "00000000", "???", "???", "???", "Calyra"}},
        {0, 0, -1, "???", -1, -1, {"E00000", "00000000", "???", "???", "???", "Calyra"}},
    };
    for (const Row &r : rows) {
        frame->SetInformation(r.serial, r.cpu, r.product, r.firmware, r.total, r.free);
        EXPECT_EQ(values(), r.shown) << r.serial << " " << r.product;
    }
    // ResetInformation brings back exactly the values shown after SetHtml in the first test.
    frame->ResetInformation();
    EXPECT_EQ(values(), (std::vector<std::string> {"E00000", "00000000", "???", "???", "???", "Calyra"}));
}

TEST_F(DeviceInformationTest, OtherTagsAndTextsWithoutTagsAreLeftAlone)
{
    TDIHtmlLabel *label = frame->DIHtmlLabelDeviceInfo;
    label->SetHtml("<dynamic id=\"DYN_OTHER\">keep</dynamic> <dynamic id=\"dyn_devinfo_cpuid\">x</dynamic> "
                   "<dynamic id=\"DYN_DEVINFO_CPUID\">?</dynamic>");
    // The CPU id 255 becomes "000000FF"; the other values have no tag in this caption.
    frame->SetInformation(1, 255, 3, "f", 10, 10);
    EXPECT_EQ(tag(u"DYN_OTHER"), "keep");
    // Identifiers are compared exactly.
    EXPECT_EQ(tag(u"dyn_devinfo_cpuid"), "x");
    EXPECT_EQ(tag(u"DYN_DEVINFO_CPUID"), "000000FF");
    AnsiString source("untouched");
    // Called directly with an id that is only a prefix of the panel's ids, the tag handler leaves
    // the output string as it was.
    frame->DIHtmlLabelDeviceInfoDynamicTagInit(label, u"DYN_DEVINFO", source);
    EXPECT_EQ(source, AnsiString("untouched"));

    label->SetHtml("<i>No player connected</i>");
    // With no tags in the caption, UpdateInformation leaves the shown HTML the same as its source.
    frame->UpdateInformation(frame);
    EXPECT_EQ(label->GetShownHtml(), AnsiString("<i>No player connected</i>"));
}

TEST_F(DeviceInformationTest, ANewLanguageShowsItsTextWithTheSameValues)
{
    // The values are set before any translation. Each later TranslateComponent brings back "?"
    // tags, and UpdateInformation refills them from the values the frame keeps.
    frame->SetInformation(314, 0xABC, 3, "2.0", 0, 0);
    shell.engine.Texts[kKey16] = u"Serial <dynamic id=\"DYN_DEVINFO_SERIALNUMBER\">?</dynamic>, "
                                 u"model <dynamic id=\"DYN_DEVINFO_PRODUCTTYPE\">?</dynamic>";
    // As the main window does: translate, then hand the values again.
    shell.engine.TranslateComponent(form);
    frame->UpdateInformation(form);
    EXPECT_EQ(frame->DIHtmlLabelDeviceInfo->GetShownText(), WideString(u"Serial E00314, model Calyra Tasko"));

    // Another pack, with a character outside ASCII sent as a reference.
    shell.engine.Texts[kKey16] = u"Num\u00e9ro <dynamic id=\"DYN_DEVINFO_SERIALNUMBER\">?</dynamic> "
                                 u"(<dynamic id=\"DYN_DEVINFO_FREEMEMORYSIZE\">?</dynamic>)";
    shell.engine.TranslateComponent(form);
    frame->UpdateInformation(form);
    // The free size was set to 0, so its tag shows "-"; the non-ASCII character comes back as
    // itself.
    EXPECT_EQ(frame->DIHtmlLabelDeviceInfo->GetShownText(), WideString(u"Num\u00e9ro E00314 (-)"));

    // A pack whose text has no tags shows it as written.
    shell.engine.Texts[kKey16] = u"<b>Nothing to show</b>";
    shell.engine.TranslateComponent(form);
    frame->UpdateInformation(form);
    EXPECT_EQ(frame->DIHtmlLabelDeviceInfo->GetShownHtml(), AnsiString("<b>Nothing to show</b>"));
}

TEST_F(DeviceInformationTest, EnglishPackTextInPlaceAndPicture)
{
    TTranslationEngine english {u"Calyra Manager", WideString::FromUtf8(hostpath::ProgramFile("Language Packs")),
                                u"0x0809"};
    // The global engine is swapped for the English one and restored at the end; only non-fatal
    // EXPECT checks come between, so the restore always runs.
    TTranslationEngine *previous = TranslationEngine;
    TranslationEngine = &english;
    english.TranslateComponent(form);
    frame->UpdateInformation(form);
    TDIHtmlLabel *label = frame->DIHtmlLabelDeviceInfo;
    // The shipped caption must hold all six panel tags.
    EXPECT_EQ(label->GetDynamicTagIds().size(), 6u) << kKey;
    const std::u16string shown = label->GetShownText().str();
    for (const char16_t *v : {u"E00000", u"00000000", u"???", u"Calyra"})
        EXPECT_NE(shown.find(v), std::u16string::npos) << WideString(v).ToUtf8();
    EXPECT_EQ(label->GetShownHtml().str().find("dynamic"), std::string::npos);

    form->SetBounds(0, 0, 749, 604);
    frame->SetBounds(0, 0, 749, 604);
    form->SetVisible(true);
    // Pumping events after the form is shown lets the frame lay out and paint before it is
    // grabbed.
    ProcessMessages();
    const QImage shot = frame->Widget()->grab().toImage();
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/device-information.png");
    EXPECT_EQ(shot.width(), 749);
    TranslationEngine = previous;
}
