// The custom start-up media editor.
#include "settings/framesettingslogo.h"
#include "settingsfixture.h"

#include "platform/vcl/dialogs.h"
#include "platform/vcl/treeview.h"
#include "settings/frameeditsettings.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/mediaplayer/testmedia.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace {

QLineEdit *Line(TTntEdit *Edit) { return userinput::Inner<QLineEdit>(Edit); }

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
    // Files that hold what each medium is, as far as their first bytes tell.
    WideString Wav(const std::string &name)
    {
        return WideString::FromUtf8(dir.write(name, std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(64, '\0')));
    }
    WideString Avi(const std::string &name)
    {
        return WideString::FromUtf8(dir.write(name, std::string("RIFF\x24\0\0\0AVI LIST", 16) + std::string(64, '\0')));
    }
    WideString Folder(const std::string &name)
    {
        QDir().mkpath(QString::fromStdString(dir.file(name)));
        return WideString::FromUtf8(dir.file(name));
    }
    WideString Srt(const std::string &name)
    {
        return WideString::FromUtf8(dir.write(name, "1\r\n00:00:01,000 --> 00:00:03,000\r\nWelcome\r\n"));
    }
    // The medium files by edit: jingle, video, logo, subtitle.
    WideString MediumFile(int Edit, const std::string &Name)
    {
        switch (Edit) {
        case 0: return Wav(Name + ".wav");
        case 1: return Avi(Name + ".avi");
        case 2: return Png(Name + ".png", 96, 128);
        default: return Srt(Name + ".srt");
        }
    }
    // The message that refuses File for the reason Key.
    static WideString Refusal(const char *Key, const WideString &File)
    {
        return WideString(u"[Warnings::") + WideString::FromUtf8(Key) + u"] '" + File + u"'.";
    }
};

TEST_F(LogoEditor, AddReplaceRemoveKeepPathsAndFlagsInStep)
{
    TFrameSettingsEditorLogo *e = Make();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->IsDefault());
    EXPECT_TRUE(events.empty());
    const WideString logo = Png("logo.png", 40, 40), other = Png("other.png", 40, 40);
    e->TntEditImage->SetText(logo);
    EXPECT_EQ(Settings()->LogoFile, logo);
    EXPECT_EQ(Rec().CustomLogo, 1);
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_EQ(Count("state"), 1);
    e->TntEditImage->SetText(other);  // replaced: no settings notification
    EXPECT_EQ(Settings()->LogoFile, other);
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

// A chosen file the other media do not allow is refused, and a message
// says why; a file of the medium's kind that they allow is taken.
TEST_F(LogoEditor, WhichButtonsTakeAFileForEachSetOfMedia)
{
    enum { Jingle, Video, Logo, Subtitle };
    struct Case {
        int present;    // the medium already set
        bool takes[4];  // by button: jingle, video, logo, subtitle
        const char *why[4];
    };
    const Case cases[] = {
        {Video, {false, true, false, false}, {"CustomMediumBesideVideo", "", "CustomMediumBesideVideo", "CustomMediumBesideVideo"}},
        {Logo, {true, false, true, false}, {"", "CustomVideoGoesAlone", "", "CustomLogoOrSubtitle"}},
        {Subtitle, {true, false, false, true}, {"", "CustomVideoGoesAlone", "CustomLogoOrSubtitle", ""}},
        {Jingle, {true, false, true, true}, {"", "CustomVideoGoesAlone", "", ""}},
    };
    for (const Case &c : cases) {
        for (int b = 0; b < 4; ++b) {
            SCOPED_TRACE("present " + std::to_string(c.present) + " button " + std::to_string(b));
            TFrameSettingsEditorLogo *e = Make();
            ASSERT_TRUE(e);
            TTntEdit *edits[4] = {e->TntEditAudio, e->TntEditVideo, e->TntEditImage, e->TntEditSubtitle};
            TTntButton *buttons[4] = {e->TntButtonBrowseAudio, e->TntButtonBrowseVideo, e->TntButtonBrowseImage,
                                      e->TntButtonBrowseSubtitle};
            edits[c.present]->SetText(MediumFile(c.present, "present"));
            const WideString file = MediumFile(b, "chosen");
            shell.boxes.clear();
            dialogs.ChooseFile(file);
            buttons[b]->Click();
            EXPECT_EQ(edits[b]->GetText() == file, c.takes[b]);
            if (b != c.present) {
                ASSERT_EQ(shell.boxes.size(), c.takes[b] ? 0u : 1u);
                if (!c.takes[b]) {
                    EXPECT_EQ(shell.boxes[0].Text, Refusal(c.why[b], file));
                    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"SettingsLogo"));
                    EXPECT_EQ(shell.boxes[0].Flags, 48);
                }
            }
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
        {Png("tall.png", 96, 129), true},
        // A JPEG whose frame header is cut off: a picture all the same.
        {WideString::FromUtf8(dir.write("cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + std::string(20, '\0'))), true},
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

// The editor in a window, its fields typed into and files dropped on them
// as a person does.
class LogoEditorShown : public LogoEditor {
protected:
    TForm window{nullptr};
    TFrameSettingsEditorLogo *e = nullptr;
    void SetUp() override
    {
        window.SetBounds(0, 0, 500, 300);
        e = Make();
        ASSERT_TRUE(e);
        e->SetParent(&window);
        e->SetBounds(0, 0, 500, 300);
        window.Show();
        QApplication::setActiveWindow(window.Widget());
    }
    // Clicks into the field, empties it and types Text key by key.
    void Type(TTntEdit *Edit, const WideString &Text)
    {
        userinput::Click(Edit);
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        windowkeys::Key(Qt::Key_Backspace);
        for (char c : Text.ToUtf8())
            windowkeys::Character(c);
    }
    // Drops File on the field as a file manager does: its address both as a
    // URL and as text.
    void Drop(TTntEdit *Edit, const WideString &File)
    {
        QLineEdit *line = Line(Edit);
        QMimeData mime;
        const QUrl url = QUrl::fromLocalFile(QString::fromStdU16String(File.str()));
        mime.setUrls({url});
        mime.setText(url.toString());
        const QPoint at(10, line->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &drop);
        ProcessMessages();
    }
};

// A path typed into a field gets the checks a chosen file gets, once the
// typing ends (Return, or Tab to the next control): a refusal says why and
// the field shows what the project holds again; a logo too large for the
// screen is taken with the warning. Nothing refused is ever stored, not even
// while it is typed.
TEST_F(LogoEditorShown, ATypedPathGetsTheChecksAChosenOneGets)
{
    const WideString logo = Png("logo.png", 60, 60);
    const WideString big = Png("big.png", 200, 300);
    const WideString subtitle = Srt("intro.srt");
    const WideString fake = WideString::FromUtf8(dir.write("fakejingle.mp3", "This is a text, no sound.\n"));
    const WideString jingle = Wav("jingle.wav");
    const WideString missing = WideString::FromUtf8(dir.file("nothing-here.png"));
    struct Case {
        const char *name;
        TTntEdit *edit;
        WideString typed;
        bool returnKey;      // else Tab
        const char *why;     // refused, or "" for taken
        bool sizeWarning;
    } cases[] = {
        {"subtitle beside the logo", e->TntEditSubtitle, subtitle, true, "CustomLogoOrSubtitle", false},
        {"text file as the jingle", e->TntEditAudio, fake, false, "CustomJingleNotAudio", false},
        {"a file that is not there", e->TntEditImage, missing, true, "CustomMediumNotFound", false},
        {"a sound named as no sound", e->TntEditAudio, Wav("jingle.snd"), false, "CustomJingleNotAudio", false},
        {"a folder named as a picture", e->TntEditImage, Folder("folder.png"), true, "CustomMediumNotFound", false},
        {"a picture larger than the screen", e->TntEditImage, big, false, "", true},
        {"a jingle", e->TntEditAudio, jingle, true, "", false},
        {"a video beside the jingle and logo", e->TntEditVideo, Avi("intro.avi"), true, "CustomVideoGoesAlone", false},
    };
    // The logo is set first, typed too.
    Type(e->TntEditImage, logo);
    windowkeys::Key(Qt::Key_Return);
    ASSERT_EQ(Settings()->LogoFile, logo);
    ASSERT_TRUE(shell.boxes.empty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WideString *paths[] = {&Settings()->JingleFile, &Settings()->VideoFile, &Settings()->LogoFile,
                               &Settings()->SubtitleFile};
        TTntEdit *edits[] = {e->TntEditAudio, e->TntEditVideo, e->TntEditImage, e->TntEditSubtitle};
        const int i = int(std::find(std::begin(edits), std::end(edits), c.edit) - std::begin(edits));
        const WideString before = *paths[i];
        shell.boxes.clear();
        Type(c.edit, c.typed);
        if (*c.why) {
            EXPECT_NE(*paths[i], c.typed) << "stored while typed";
        }
        windowkeys::Key(c.returnKey ? Qt::Key_Return : Qt::Key_Tab);
        ProcessMessages();
        if (*c.why) {
            ASSERT_EQ(shell.boxes.size(), 1u);
            EXPECT_EQ(shell.boxes[0].Text, Refusal(c.why, c.typed));
            EXPECT_EQ(shell.boxes[0].Flags, 48);
            EXPECT_EQ(*paths[i], before);
            EXPECT_EQ(c.edit->GetText(), before);
        } else {
            ASSERT_EQ(shell.boxes.size(), c.sizeWarning ? 1u : 0u);
            if (c.sizeWarning) {
                EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::FrameSettingsLogoWrongFormat]"));
            }
            EXPECT_EQ(*paths[i], c.typed);
        }
    }
    EXPECT_EQ(Rec().CustomSubtitle, 0);
    EXPECT_EQ(Rec().CustomVideo, 0);
    EXPECT_EQ(Rec().CustomJingle, 1);
    EXPECT_EQ(Rec().CustomLogo, 1);
    EXPECT_EQ(Settings()->LogoFile, big);
    // The refusal of a typed path, for a look.
    Type(e->TntEditSubtitle, subtitle);
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(window.Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/settings-logo-typed.png"));
}

// A file dropped on a field is that medium's file, checked as a chosen one:
// never the text of its address.
TEST_F(LogoEditorShown, ADroppedFileGetsTheSameCheck)
{
    const WideString fake = WideString::FromUtf8(dir.write("fakejingle.mp3", "This is a text, no sound.\n"));
    const WideString jingle = Wav("jingle.wav");
    Drop(e->TntEditAudio, fake);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, Refusal("CustomJingleNotAudio", fake));
    EXPECT_EQ(e->TntEditAudio->GetText(), WideString());
    EXPECT_EQ(Settings()->JingleFile, WideString());
    EXPECT_EQ(Rec().CustomJingle, 0);
    shell.boxes.clear();
    Drop(e->TntEditAudio, jingle);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(e->TntEditAudio->GetText(), jingle);
    EXPECT_EQ(Settings()->JingleFile, jingle);
    EXPECT_EQ(Rec().CustomJingle, 1);
    // A picture dropped on the video's field is no video; with the jingle
    // set no video goes at all, which is said first.
    const WideString logo = Png("drop.png", 50, 50);
    Drop(e->TntEditVideo, logo);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, Refusal("CustomVideoGoesAlone", logo));
    EXPECT_EQ(Settings()->VideoFile, WideString());
    e->TntEditAudio->SetText(WideString());
    shell.boxes.clear();
    Drop(e->TntEditVideo, logo);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, Refusal("CustomVideoNotVideo", logo));
    EXPECT_EQ(Settings()->VideoFile, WideString());
}

// A start-up medium passes the check of the points' files: a real WAV
// named ".mp3" dropped as the jingle is refused with what it holds, and a
// real Matroska film named ".mp4" as the video; under their own names they
// are taken.
TEST_F(LogoEditorShown, AFileOfAnotherFormatThanItsNameIsRefusedWithWhatItHolds)
{
    const std::string wav = dir.file("made.wav"), mkv = dir.file("made.mkv");
    ASSERT_TRUE(testmedia::MakeWav(wav, 500));
    ASSERT_TRUE(testmedia::MakeMovie(mkv, {"H.264 in Matroska", "x264enc", nullptr, "matroskamux"}, 500, 0x204080));
    const struct {
        TTntEdit *edit;
        WideString *stored;
        std::string made;
        const char *wrongName;
        const char *holds;
        const char *rightName;
    } cases[] = {
        {e->TntEditAudio, &Settings()->JingleFile, wav, "jingle.mp3", "RIFF WAVE", "jingle.wav"},
        {e->TntEditVideo, &Settings()->VideoFile, mkv, "intro.mp4", "Matroska", "intro.mkv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wrongName);
        const WideString wrong = WideString::FromUtf8(dir.write(c.wrongName, TempDir::read(c.made)));
        shell.boxes.clear();
        Drop(c.edit, wrong);
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::MediaFileFormatNotOfName] '") + wrong +
                                           u"' ([Warnings::MediaFileHolds] " + WideString::FromUtf8(c.holds) + u").");
        EXPECT_EQ(*c.stored, WideString());
        const WideString right = WideString::FromUtf8(dir.write(c.rightName, TempDir::read(c.made)));
        shell.boxes.clear();
        Drop(c.edit, right);
        EXPECT_TRUE(shell.boxes.empty());
        EXPECT_EQ(*c.stored, right);
        // Taken away again: the video goes alone.
        c.edit->SetText(WideString());
        ProcessMessages();
        EXPECT_EQ(*c.stored, WideString());
    }
}

// The settings tab rebuilt (F5, a project opened) while a path is being
// typed: the editor goes with the typing, which changes nothing and asks
// nothing; the new editor shows what the project holds.
TEST_F(LogoEditor, ARebuildWhileAPathIsTypedDropsTheTyping)
{
    const WideString logo = Png("kept.png", 40, 40);
    Settings()->LogoFile = logo;
    Rec().CustomLogo = 1;
    SettingsTabWindow tab;
    ASSERT_NE(tab.tree, nullptr);
    TFrameEditSettings *frame = tab.frame;
    tab.Click("Display");
    tab.Click("Custom Logo");
    auto *e = dynamic_cast<TFrameSettingsEditorLogo *>(frame->GetCurrentEditor());
    ASSERT_NE(e, nullptr);
    userinput::Click(e->TntEditImage);
    windowkeys::Key(Qt::Key_End);
    for (char c : std::string(".bak"))
        windowkeys::Character(c);
    ASSERT_EQ(QApplication::focusWidget(), Line(e->TntEditImage));
    frame->SetProduct(5);
    ProcessMessages();
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(Settings()->LogoFile, logo);
    EXPECT_EQ(Rec().CustomLogo, 1);
    auto *again = dynamic_cast<TFrameSettingsEditorLogo *>(frame->GetCurrentEditor());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->TntEditImage->GetText(), logo);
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
