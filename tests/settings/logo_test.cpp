// The custom start-up media editor.
#include "settings/framesettingslogo.h"
#include "settingsfixture.h"

#include "platform/vcl/dialogs.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/tempdir.h"

#include <QBuffer>
#include <QImage>

namespace {

class LogoEditor : public SettingsFixture {
protected:
    TComponent owner{nullptr};
    DialogDoubles dialogs;
    TempDir dir;
    TFrameSettingsEditorLogo *Make()
    {
        auto *e = dynamic_cast<TFrameSettingsEditorLogo *>(
            Settings()->CreateItemEditor(&owner, RowOf("Custom Logo"), false));
        EXPECT_NE(e, nullptr);
        return e;
    }
    WideString Png(const std::string &name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const std::string path = dir.file(name);
        image.save(QString::fromStdString(path), "PNG");
        return WideString::FromUtf8(path);
    }
    WideString File(const std::string &name) { return WideString::FromUtf8(dir.write(name, std::string(64, 'x'))); }
};

TEST_F(LogoEditor, AddReplaceRemoveKeepPathsAndFlagsInStep)
{
    TFrameSettingsEditorLogo *e = Make();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->IsDefault());
    EXPECT_TRUE(events.empty());
    e->TntEditImage->SetText(u"/a/logo.png");
    EXPECT_EQ(Settings()->LogoFile, WideString(u"/a/logo.png"));
    EXPECT_EQ(Rec().CustomLogo, 1);
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_EQ(Count("state"), 1);
    e->TntEditImage->SetText(u"/a/other.png");  // replaced: no settings notification
    EXPECT_EQ(Settings()->LogoFile, WideString(u"/a/other.png"));
    EXPECT_EQ(Rec().CustomLogo, 1);
    EXPECT_EQ(Count("settings"), 1);
    e->TntEditImage->SetText(u"");  // removed
    EXPECT_EQ(Settings()->LogoFile, WideString());
    EXPECT_EQ(Rec().CustomLogo, 0);
    EXPECT_EQ(Count("settings"), 2);
    EXPECT_TRUE(project->IsModified());
}

TEST_F(LogoEditor, LoadShowsThePathsAndWritesNothing)
{
    Settings()->VideoFile = u"/v.mp4";
    Settings()->JingleFile = u"/j.mp3";
    Rec().CustomVideo = 1;
    Rec().CustomJingle = 1;
    TFrameSettingsEditorLogo *e = Make();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->TntEditVideo->GetText(), WideString(u"/v.mp4"));
    EXPECT_EQ(e->TntEditAudio->GetText(), WideString(u"/j.mp3"));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(project->IsModified());
    EXPECT_FALSE(e->IsDefault());
    EXPECT_FALSE(TFrameSettingsEditorLogo::IsDefaultValue(u"", project->GetTableOfContents()));
    EXPECT_TRUE(e->SetToDefault());
    EXPECT_TRUE(e->IsDefault());
    EXPECT_EQ(Rec().CustomVideo, 0);
    EXPECT_EQ(Rec().CustomJingle, 0);
    EXPECT_EQ(Settings()->VideoFile, WideString());
    EXPECT_EQ(Count("settings"), 2);
    EXPECT_TRUE(TFrameSettingsEditorLogo::IsDefaultValue(u"", project->GetTableOfContents()));
}

TEST_F(LogoEditor, PathsWithoutFlagsCountAsDefault)
{
    Settings()->LogoFile = u"/left/over.png";
    EXPECT_TRUE(TFrameSettingsEditorLogo::IsDefaultValue(u"Custom Logo", project->GetTableOfContents()));
}

TEST_F(LogoEditor, WhichButtonsTakeAFileForEachSetOfMedia)
{
    const WideString file = File("medium.bin");
    enum { Jingle, Video, Logo, Subtitle };
    struct Case {
        int present;    // the medium already set
        bool takes[4];  // by button: jingle, video, logo, subtitle
    };
    const Case cases[] = {
        {Video, {false, true, false, false}},
        {Logo, {true, false, true, false}},
        {Subtitle, {true, false, false, true}},
        {Jingle, {true, false, true, true}},
    };
    for (const Case &c : cases) {
        for (int b = 0; b < 4; ++b) {
            TFrameSettingsEditorLogo *e = Make();
            ASSERT_TRUE(e);
            TTntEdit *edits[4] = {e->TntEditAudio, e->TntEditVideo, e->TntEditImage, e->TntEditSubtitle};
            TTntButton *buttons[4] = {e->TntButtonBrowseAudio, e->TntButtonBrowseVideo, e->TntButtonBrowseImage,
                                      e->TntButtonBrowseSubtitle};
            edits[c.present]->SetText(u"/present.bin");
            dialogs.ChooseFile(file);
            buttons[b]->Click();
            EXPECT_EQ(edits[b]->GetText() == file, c.takes[b])
                << "present " << c.present << " button " << b;
            delete e;
            Settings()->Reset();
        }
    }
    EXPECT_TRUE(dialogs.chooserAnswers.empty());
}

TEST_F(LogoEditor, LogoPicturesAtAndOverTheLimitAreTakenWithAWarning)
{
    struct Case {
        WideString file;
        bool warns;
    };
    const Case cases[] = {
        {Png("fits.png", 96, 128), false}, {Png("wide.png", 97, 128), true},
        {Png("tall.png", 96, 129), true},  {File("tiny.jpg"), true},
    };
    for (const Case &c : cases) {
        TFrameSettingsEditorLogo *e = Make();
        ASSERT_TRUE(e);
        shell.boxes.clear();
        dialogs.ChooseFile(c.file);
        e->TntButtonBrowseImage->Click();
        EXPECT_EQ(e->TntEditImage->GetText(), c.file);
        EXPECT_EQ(Rec().CustomLogo, 1);
        ASSERT_EQ(shell.boxes.size(), c.warns ? 1u : 0u) << c.file.ToUtf8();
        if (c.warns) {
            EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"SettingsLogo"));
            EXPECT_EQ(shell.boxes[0].Flags, 48);
            EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::FrameSettingsLogoWrongFormat]"));
        }
        e->TntEditImage->SetText(u"");
        delete e;
    }
}

TEST_F(LogoEditor, TheDialogStartsAtTheEditsFileOrTheExplorersFolder)
{
    TFrameSettingsEditorLogo *e = Make();
    ASSERT_TRUE(e);
    dialogs.CancelChooser();
    e->TntButtonBrowseVideo->Click();
    ASSERT_EQ(dialogs.choosers.size(), 1u);
    EXPECT_EQ(dialogs.choosers[0].FileName, WideString());
    EXPECT_FALSE(dialogs.choosers[0].InitialDir.IsEmpty());
    ASSERT_EQ(dialogs.choosers[0].Filters.size(), 5u);
    EXPECT_EQ(dialogs.choosers[0].DefaultExt, WideString(u"mp4"));
    EXPECT_TRUE(e->IsDefault());  // cancelled: nothing

    e->TntEditSubtitle->SetText(u"/some/folder/intro.srt");
    dialogs.CancelChooser();
    e->TntButtonBrowseSubtitle->Click();
    ASSERT_EQ(dialogs.choosers.size(), 2u);
    EXPECT_EQ(dialogs.choosers[1].FileName, WideString(u"intro.srt"));
    EXPECT_EQ(dialogs.choosers[1].InitialDir, WideString(u"/some/folder"));
    EXPECT_EQ(dialogs.choosers[1].Filters.size(), 1u);
    EXPECT_TRUE(dialogs.choosers[1].Options & ofFileMustExist);
}

TEST_F(LogoEditor, WithoutSettingsNothingIsStored)
{
    TFrameSettingsEditorLogo e(nullptr);
    e.LoadSettings();
    e.TntEditImage->SetText(u"/x.png");
    e.SetCustomLogoPath(u"/y.png");
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(project->IsModified());
}

}  // namespace
