// A project file changed by hand, or an older program's document, whose
// values the program cannot all take as written, opened with Ctrl+O as a
// person opens it: the project opens, and one box, worded by the English
// pack, lists each such value with its line, its text and what the program
// did with it (the conversion of an old document asks its question first).
// The window then holds the project. Saved as
// screenshots/valuesnottaken-box.png.
#include "dialogs/messageboxform.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/registry/registry.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/messageboxwatch.h"
#include "tests/support/programfolder.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Utf16Document(const std::u16string &Text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : Text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

// The document of Body: the declaration on line 1, the root on line 2, the
// version on line 3, Body from line 4.
std::u16string Document(const std::u16string &Version, const std::u16string &Body)
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n<CALYRA_PROJECT>\r\n<VER>" + Version +
           u"</VER>\r\n" + Body + u"</CALYRA_PROJECT>\r\n";
}

// The keypad elements of the device configuration Path (name and text), as
// Qt's XML reader reads them.
std::map<std::string, std::string> KeypadOf(const std::string &Path)
{
    QFile file(QString::fromStdString(Path));
    if (!file.open(QIODevice::ReadOnly))
        return {{"(unreadable)", Path}};
    QXmlStreamReader xml(&file);
    std::map<std::string, std::string> keys;
    bool inKeyboard = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("Keyboard"))
            inKeyboard = true;
        else if (xml.isEndElement() && xml.name() == QStringLiteral("Keyboard"))
            inKeyboard = false;
        else if (inKeyboard && xml.isStartElement())
            keys[xml.name().toString().toStdString()] = xml.readElementText().toStdString();
    }
    if (xml.hasError())
        return {{"(not XML)", xml.errorString().toStdString()}};
    return keys;
}

} // namespace

TEST(ValuesNotTakenBox, OneBoxAfterTheOpenListsTheValuesNotTakenAsWritten)
{
    TempDir dir;
    // A program folder of the test's own, with the build's pictures, sounds,
    // fonts, language packs and system message pack.
    const std::string program = dir.file("program");
    programfolder::Make(program);
    fs::copy_file(hostpath::ProgramFolder() + "/Messages/English (System).lng",
                  program + "/Messages/English (System).lng");
    ScopedEnv here("CALYRA_PROGRAM_DIR", program);
    TempDir config;
    registry::SetFolder(config.path());

    struct Case {
        const char *what;
        std::string file;
        // The boxes of the open: a conversion asks its question first, and
        // tells of its routes, which name no message pack; the values come
        // last.
        size_t boxes;
        std::vector<std::u16string> lines;
        std::u16string label;  // of the route in slot 0
        char cancelKey;        // the function of the keypad's Cancel key the file gives, 0: none
    } cases[] = {
        {"a hand-edited project",
         dir.write("edited.calyra",
                   Utf16Document(Document(
                       u"5.0.0.8",
                       u"<Product>7</Product>\r\n<Settings>\r\n<TitleScrollSpeed>99</TitleScrollSpeed>\r\n"
                       u"<Keyboard>\r\n<KeyCancel>[x]</KeyCancel>\r\n</Keyboard>\r\n</Settings>\r\n"
                       u"<Map>\r\n<Item>\r\n<Index>2048</Index>\r\n<Code>12</Code>\r\n</Item>\r\n</Map>\r\n"
                       u"<Route>\r\n<Index>0</Index>\r\n<Label>Garden</Label>\r\n<Width>abc</Width>\r\n"
                       u"<Messages>English (System)</Messages>\r\n</Route>\r\n"))),
         1,
         {u"Line 4: \"7\" (Product): a product this program does not know: the project keeps its keypad map, and is "
          u"saved as a project of product 5",
          u"Line 6: \"99\" (TitleScrollSpeed): ignored", u"Line 13: \"2048\" (Index): ignored",
          u"Line 20: \"abc\" (Width): default used: 220"},
         u"Garden", 'x'},
        {"a version 4.2.0.0 document",
         dir.write("museum.calyra",
                   Utf16Document(Document(u"4.2.0.0", u"<CFG>\r\n<TitleSpeed>99</TitleSpeed>\r\n</CFG>\r\n"
                                                      u"<LNG>\r\n<IDX>0</IDX>\r\n<NAM>Hall</NAM>\r\n<WDT>x</WDT>\r\n"
                                                      u"</LNG>\r\n"))),
         3, {u"Line 5: \"99\" (TitleSpeed): ignored", u"Line 10: \"x\" (WDT): default used: 220"}, u"Hall", 0},
    };

    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    form->SetBounds(0, 0, 1280, 860);
    form->Show();
    QCoreApplication::processEvents();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DialogDoubles dialogs;
        dialogs.ChooseFile(WideString::FromUtf8(c.file));
        InstallShellDialogs();
        std::vector<WideString> texts, captions;
        const int unanswered = testsupport::WatchMessageBoxes(
            [&] { userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier); },
            [&](TMessageBoxForm *box) {
                texts.push_back(box->TntLabelText->GetCaption());
                captions.push_back(box->TntLabelCaption->GetCaption());
                if (&c == &cases[0] && texts.size() == c.boxes) {
                    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
                    box->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/valuesnottaken-box.png");
                }
                userinput::Click(box->Buttons[0]);
            });
        EXPECT_EQ(unanswered, 0);
        ASSERT_EQ(texts.size(), c.boxes);
        const std::u16string text = texts.back().str();
        EXPECT_EQ(std::count(captions.begin(), captions.end(), WideString(u"Values not taken as written")), 1);
        EXPECT_EQ(captions.back().str(), u"Values not taken as written");
        EXPECT_EQ(text.rfind(u"The project was opened, but some values of its file could not be taken as they are "
                             u"written",
                             0),
                  0u)
            << texts.back().ToUtf8();
        EXPECT_NE(text.find(u"File: '" + WideString::FromUtf8(c.file).str() + u"'."), std::u16string::npos)
            << texts.back().ToUtf8();
        size_t at = 0;
        for (const std::u16string &line : c.lines) {
            const size_t found = text.find(u"\r\n" + line, at);
            EXPECT_NE(found, std::u16string::npos) << WideString(line).ToUtf8() << "\nin\n" << texts.back().ToUtf8();
            if (found != std::u16string::npos)
                at = found + line.size();
        }
        // The window holds the project the file brought.
        ASSERT_NE(ProjectFile->GetRoute(0), nullptr);
        EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel().str(), c.label);
        EXPECT_EQ(ProjectFile->GetLoadNotes().Count, c.lines.size());
        if (c.cancelKey) {
            EXPECT_EQ(ProjectFile->GetTableOfContents()->Record->KeyMap[10], c.cancelKey);
            // The window holds every project as one of product 5, so the
            // device configuration of a transfer carries that keypad map at
            // once, as the settings tab shows it.
            EXPECT_EQ(int(ProjectFile->GetTableOfContents()->Record->Product), 5);
            const std::string card = dir.file("card");
            fs::create_directories(card);
            WideString error;
            ASSERT_TRUE(ProjectFile->ExportDeviceConfiguration(WideString::FromUtf8(card), error)) << error.ToUtf8();
            EXPECT_EQ(KeypadOf(card + "/calyra.xml")["KeyCancel"], std::string("[") + c.cancelKey + "]");
        }
    }

    delete form;
    registry::SetFolder(std::string());
}
