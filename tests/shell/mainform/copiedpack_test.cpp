// A project that brings a message pack this computer lacks, opened with
// Ctrl+O: the box that tells of the copy, as the English pack words it,
// shows the two bars of "a line break written as ||" on its line, and lists
// a message of 31 letters and an emoji as its file keeps it, the 31 letters,
// never half of the emoji. Saved as screenshots/copiedpack-box.png.
#include "dialogs/messageboxform.h"
#include "model/calyrautils.h"
#include "model/messagepack.h"
#include "model/projectfile.h"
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
#include <QTest>

#include <filesystem>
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

} // namespace

TEST(CopiedPackBox, ShowsTheBarsItExplainsAndMessagesCutBetweenCharacters)
{
    TempDir dir;
    // A program folder of the test's own, with the build's pictures, sounds,
    // fonts and language packs, and no message pack.
    const std::string program = dir.file("program");
    programfolder::Make(program);
    ScopedEnv here("CALYRA_PROGRAM_DIR", program);
    TempDir config;
    registry::SetFolder(config.path());

    const std::u16string a31(31, u'a');
    const std::string project = dir.write(
        "tour.calyra",
        Utf16Document(u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n<CALYRA_PROJECT>\r\n"
                      u"\t<VER>5.0.0.8</VER>\r\n\t<Route>\r\n\t\t<Index>0</Index>\r\n\t\t<Label>Garden</Label>\r\n"
                      u"\t\t<Messages>Guide</Messages>\r\n\t</Route>\r\n\t<MessagePack>\r\n\t\t<Name>Guide</Name>\r\n"
                      u"\t\t<Messages>" +
                      a31 +
                      u"\U0001F600</Messages>\r\n\t\t<Messages>Press a&#13;&#10;number</Messages>\r\n"
                      u"\t</MessagePack>\r\n</CALYRA_PROJECT>\r\n"));

    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    form->SetBounds(0, 0, 1280, 860);
    form->Show();
    QCoreApplication::processEvents();

    DialogDoubles dialogs;
    dialogs.ChooseFile(WideString::FromUtf8(project));
    InstallShellDialogs();
    std::vector<WideString> texts;
    const int unanswered = testsupport::WatchMessageBoxes(
        [&] { userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier); },
        [&](TMessageBoxForm *box) {
            texts.push_back(box->TntLabelText->GetCaption());
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            box->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/copiedpack-box.png");
            userinput::Click(box->Buttons[0]);
        });
    EXPECT_EQ(unanswered, 0);

    ASSERT_EQ(texts.size(), 1u);
    const std::u16string text = texts[0].str();
    EXPECT_NE(text.find(u"a line break written as ||. These messages"), std::u16string::npos) << texts[0].ToUtf8();
    EXPECT_NE(text.find(u"\r\n1: \"" + a31 + u"\"\r\n2: \"Press a||number\""), std::u16string::npos)
        << texts[0].ToUtf8();
    EXPECT_TRUE(HasWholeCharacters(text));
    TCalyraProjectMessagePack copied(nullptr, u"Guide");
    ASSERT_TRUE(copied.LoadFromFile(u"Guide"));
    EXPECT_EQ(copied.Messages[0].str(), a31);

    delete form;
    registry::SetFolder(std::string());
}
