// Files reaching the points-of-interest tab: drops on the tracks grid
// (limits, roles, warnings, refusals, hand-over, no route, errors), the
// explorer's listing rule, parent button and drag, and the media preview.
#include "poitabfixture.h"

#include "components/calyramediaplayer.h"
#include "components/calyrasplitter.h"
#include "components/droptargets.h"
#include "editors/explorerfolder.h"
#include "model/projectpoi.h"
#include "platform/shellviews/shellviews.h"
#include "platform/shellviews/shellviews_qt.h"
#include "platform/sound/sound.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/stdctrls.h"
#include "services/processbox.h"
#include "tests/mediaplayer/testmedia.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/stubdesktop.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTreeView>
#include <QDir>
#include <QWidget>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <stdexcept>

namespace {

class POIDrops : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        // Each call appends every entry of the list, so paths from two handed-over drags pile up
        // in handedOver until a test clears it.
        frame->OnProjectFileDropped = [this](TObject *, int, int, TShiftState, TTntStringList *l) {
            for (int i = 0; i < l->Count(); ++i)
                handedOver.push_back(l->Get(i).ToUtf8());
        };
        // Every tab the frame asks to show is kept in order, for tests that check where the user
        // is sent.
        frame->OnShowTab = [this](int tab) { shownTabs.push_back(tab); };
    }

    // Client coordinates of a tracks cell's centre.
    POINTL CellPoint(int c, int r)
    {
        int x = 0, y = 0;
        // Centre fills x and y for the cell as the grid is scrolled now, which is why Drag sets
        // the top row before asking for the point.
        Centre(Tracks(), c, r, x, y);
        return POINTL{x, y};
    }
    // A whole drag: enter and over at the cell, then the drop; the results
    // of enter and over.
    std::pair<HRESULT, HRESULT> Drag(const std::vector<std::string> &files, int c, int r, bool drop = true)
    {
        // The tests hold paths as UTF-8; the data object takes them wide.
        std::vector<WideString> names;
        for (const auto &f : files)
            names.push_back(WideString::FromUtf8(f));
        TFileListDataObject data(names);
        // The same effect word goes to enter, over and drop in turn; the tests read only the
        // HRESULTs of enter and over.
        DWORD effect = 0;
        // Rows far down must be on screen for the pointer to reach them.
        if (r > 1)
            Tracks()->SetTopRow(std::max(1, r - 2));
        // Taken after scrolling, so the point is where the row now shows.
        const POINTL p = CellPoint(c, r);
        const HRESULT enter = frame->FileDropTarget->DragEnter(&data, MK_LBUTTON, p, &effect);
        const HRESULT over = frame->FileDropTarget->DragOver(MK_LBUTTON, p, &effect);
        // With drop false the drag stays entered and the highlight left by DragOver stays up for
        // the caller to check; the caller then drops itself.
        if (drop)
            frame->FileDropTarget->Drop(&data, 0, p, &effect);
        return {enter, over};
    }
    std::string Picture(const std::string &name, int w, int h)
    {
        // A plain red picture of the asked size, written under the test folder; its size is what
        // the warning cases turn on.
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::red);
        const std::string path = dir.file(name);
        img.save(QString::fromStdString(path), "PNG");
        return path;
    }
    int Boxes(const char16_t *text) const
    {
        // Counts only boxes whose text is exactly the key, so a message that appends file names to
        // it does not count.
        int n = 0;
        for (const auto &b : shell.boxes)
            n += b.Text == WideString(text);
        return n;
    }

    // Paths given to OnProjectFileDropped, in the order received.
    std::vector<std::string> handedOver;
    // Tab numbers given to OnShowTab, in the order received.
    std::vector<int> shownTabs;
};

std::string U8(const WideString &s)
{
    // Shorthand so wide strings compare with std::string in the checks.
    return s.ToUtf8();
}

} // namespace

TEST_F(POIDrops, ThreeFilesFillTheSlotsFromTheDropRowDown)
{
    // Two routes, so column 1 can take POIs.
    AddRoutes(2);
    // Slot 5, which is grid row 6, already holds a POI with a loop set, to show that an existing
    // POI is reused rather than replaced.
    TCalyraProjectPOI *kept = AddPOI(1, 5, "/old/old.mp3");
    kept->SetLoop(3);
    // Clearing here leaves only the drop's own notifications and progress steps to count.
    events.clear();
    shell.progress.clear();
    const std::string one = Media("one.mp3"), two = Media("two.MP3"), three = Media("three.wav");
    // Grid row 5 is slot 4, so the three files go to slots 4, 5 and 6 in the order given;
    // "two.MP3" counts as audio despite its upper-case extension.
    Drag({one, two, three}, 1, 5);
    ASSERT_NE(sync.GetPOI(1, 4), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(1, 4)->GetTitle()), "one");
    EXPECT_EQ(U8(sync.GetPOI(1, 4)->GetAudio()->GetFileName()), one);
    EXPECT_EQ(sync.GetPOI(1, 5), kept);
    // The existing POI takes the new title and audio but keeps its loop of 3.
    EXPECT_EQ(U8(kept->GetTitle()), "two");
    EXPECT_EQ(U8(kept->GetAudio()->GetFileName()), two);
    EXPECT_EQ(kept->GetLoop(), 3);
    ASSERT_NE(sync.GetPOI(1, 6), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(1, 6)->GetTitle()), "three");
    // Only column 1 is touched; the same slot of column 0 stays empty.
    EXPECT_EQ(sync.GetPOI(0, 4), nullptr);
    EXPECT_TRUE(project->IsModified());
    // One burst: the held notifications fire once at the end.
    EXPECT_EQ(Count("state"), 1);
    EXPECT_EQ(Count("size"), 1);
    // Zero means the update bracket opened for the drop was closed again.
    EXPECT_EQ(sync.GetUpdateCount(), 0);
    // The progress box is gone once the drop is over.
    EXPECT_EQ(ProcessBoxForm, nullptr);
    // The box is created first, shows the AddingFiles step, and is destroyed last; other steps may
    // lie between.
    ASSERT_GE(shell.progress.size(), 3u);
    EXPECT_EQ(shell.progress[0].kind, ProgressEvent::Created);
    EXPECT_EQ(U8(shell.progress[1].text), "AddingFiles");
    EXPECT_EQ(shell.progress.back().kind, ProgressEvent::Destroyed);
    // The drag's highlight is cleared by the drop.
    EXPECT_FALSE(Tracks()->IsCellHighlighted(1, 5));
}

struct LimitCase {
    // The grid row the block is dropped on.
    int row;
    // How many files are dragged; they would fill row to row + files - 1.
    int files;
    // Whether DragOver accepts that block and the drop adds it.
    bool fits;
};

class POIDropLimits : public POIDrops, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(POIDropLimits, TheBlockMustFitTheRows)
{
    AddRoutes(1);
    const LimitCase k = GetParam();
    std::vector<std::string> files;
    for (int i = 0; i < k.files; ++i) {
        std::string name("f");
        name += std::to_string(i);
        name += ".mp3";
        files.push_back(Media(name));
    }
    // Without the drop, the highlight after DragOver can still be checked.
    const auto [enter, over] = Drag(files, 0, k.row, false);
    EXPECT_EQ(enter, S_OK);  // the entry itself is accepted
    // Only DragOver judges the block against the rows; DragEnter accepted it either way.
    EXPECT_EQ(over == S_OK, k.fits);
    EXPECT_EQ(Tracks()->IsCellHighlighted(0, k.row), k.fits);
    if (k.fits) {
        // The block's last row is lit too, e.g. row 2048 for three files dropped at 2046.
        EXPECT_TRUE(Tracks()->IsCellHighlighted(0, k.row + k.files - 1));
    }
    std::vector<WideString> names;
    for (const auto &f : files)
        names.push_back(WideString::FromUtf8(f));
    TFileListDataObject data(names);
    DWORD effect = 0;
    // The drop is sent here by hand; a block that did not fit adds nothing.
    frame->FileDropTarget->Drop(&data, 0, CellPoint(0, k.row), &effect);
    EXPECT_EQ(project->GetPOICount(), k.fits ? k.files : 0);
    // Dropping clears the highlight whether or not the block fitted.
    EXPECT_FALSE(Tracks()->IsCellHighlighted(0, k.row));
}

// The cases put the last row that takes a file at 2048: three files fit from 2046 but not from
// 2047, and at 2048 one file fits but two do not.
INSTANTIATE_TEST_SUITE_P(Rows, POIDropLimits,
                         ::testing::Values(LimitCase{1, 1, true}, LimitCase{2046, 3, true},
                                           LimitCase{2047, 3, false}, LimitCase{2048, 1, true},
                                           LimitCase{2048, 2, false}));

TEST_F(POIDrops, AProjectFileAmongOthersIsRefusedForTheWholeDrag)
{
    AddRoutes(1);
    const std::string a = Media("a.mp3");
    // One project file in the list refuses the drag as a whole; enter and over both report it.
    const auto [enter, over] = Drag({a, "/p/b.calyra"}, 0, 3);
    EXPECT_EQ(enter, kDropRefused);
    EXPECT_EQ(over, kDropRefused);
    EXPECT_FALSE(Tracks()->IsCellHighlighted(0, 3));
    EXPECT_EQ(project->GetPOICount(), 0);
    // A project file mixed with other files is not handed to the main window either.
    EXPECT_TRUE(handedOver.empty());
    // The next drag starts afresh.
    Drag({a}, 0, 3);
    // The refusal left no state behind: the same media file alone is placed.
    EXPECT_EQ(project->GetPOICount(), 1);
}

TEST_F(POIDrops, OneProjectFileIsHandedToTheMainWindow)
{
    AddRoutes(1);
    // An upper-case XML extension still counts as a project file; it goes to the main window and
    // makes no POI.
    Drag({"/p/Tour.XML"}, 0, 2);
    EXPECT_EQ(handedOver, std::vector<std::string>{"/p/Tour.XML"});
    EXPECT_EQ(project->GetPOICount(), 0);
    handedOver.clear();
    // The calyra extension takes the same path.
    Drag({"/p/Tour.calyra"}, 0, 2);
    EXPECT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(project->GetPOICount(), 0);
}

TEST_F(POIDrops, WithoutRoutesTheUserIsSentToTheRoutesTab)
{
    RecordingSoundService sounds;
    // The recording service takes the app's place for the drag only; it is put back before any
    // ASSERT can return, since sounds is local to the test.
    ISoundService *previous = SetSoundService(&sounds);
    // Two columns but no route behind either of them.
    Tracks()->SetColCount(2);
    Drag({Media("a.mp3")}, 0, 2);
    SetSoundService(previous);
    ASSERT_EQ(shell.boxes.size(), 1u);
    // The message keys are checked as the stub shell records them.
    EXPECT_EQ(U8(shell.boxes[0].Text), "NoRouteCreated");
    EXPECT_EQ(U8(shell.boxes[0].CaptionKey), "POIs");
    // The same flags as the tab's other messages in the cases below.
    EXPECT_EQ(shell.boxes[0].Flags, 48);
    // The frame asks for tab 1, and only once.
    EXPECT_EQ(shownTabs, std::vector<int>{1});
    ASSERT_EQ(sounds.Played.size(), 1u);
    // The sound is a click file under a Sounds folder; the streamed path shows which one was
    // played on failure.
    EXPECT_TRUE(U8(sounds.Played[0]).ends_with("Sounds/Click.wav")) << U8(sounds.Played[0]);
    EXPECT_EQ(project->GetPOICount(), 0);
    // The refused drop leaves the project unmodified.
    EXPECT_FALSE(project->IsModified());
}

// What a dropped file does to the POI of its slot, as it is. A file the
// slot's POI cannot take, and one that is not there or holds something else
// than its name says, is named after the drop (under the heading of why) and
// makes no POI.
struct RoleCase {
    // Also used as the test's name by the generator below.
    const char *name;
    const char *audio, *image, *subtitle, *video;  // the POI before; all null: no POI
    const char *file;
    // What each role and the title hold after the drop; "" means empty, and paths are mapped the
    // same way as the inputs.
    const char *expectAudio, *expectImage, *expectSubtitle, *expectVideo, *expectTitle;
    // How many picture-format warnings the drop shows.
    int warnings;
    // Whether the file was attached; when false exactly one message names it under why.
    bool placed;
    const char *why = "FilesNotPlaced";  // the heading that names a file not placed
};

class POIDropRoles : public POIDrops, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(POIDropRoles, FourRoleTestsInOrder)
{
    const RoleCase k = GetParam();
    AddRoutes(1);
    // Maps a case's file name to a real path: named test files are made on the spot with the
    // content their names describe, "/m/" names go through Media, null or empty gives an empty
    // string, and any other name is used as written.
    auto path = [&](const char *f) -> std::string {
        if (!f || !*f)
            return std::string();
        const std::string s(f);
        if (s == "small.png")
            return Picture("small.png", 50, 60);
        if (s == "large.png")
            return Picture("large.png", 120, 100);
        if (s == "cut.jpg")  // a JPEG whose frame header the size reading does not reach
            return dir.write(s, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + std::string(20, '\0'));
        // The next four files hold content of another kind than their extensions say, for the
        // not-what-they-are-named cases.
        if (s == "text.jpg")
            return dir.write(s, "not a picture");
        if (s == "text.mp3")
            return dir.write(s, "This is a text, no sound.\n");
        if (s == "picture.mp3")
            return dir.write(s, mediabytes::Png(40, 40));
        if (s == "sound.png")
            return dir.write(s, mediabytes::Mp3());
        // Only a path: the file is never written.
        if (s == "gone.mp3")
            return dir.file(s);
        if (s == "folder.mp3") {
            // A folder whose name looks like a sound file.
            std::filesystem::create_directories(dir.file(s));
            return dir.file(s);
        }
        if (s.starts_with("/m/"))
            return Media(s.substr(3));
        return s;
    };
    // All four null marks a case with no POI before; "" in a field means a POI exists with that
    // role empty.
    const bool before = k.audio || k.image || k.subtitle || k.video;
    if (before) {
        // The POI goes in slot 0, which is grid row 1 where the file is dropped; its title is set
        // so a kept title reads "before".
        TCalyraProjectPOI *p = AddPOI(0, 0, "");
        p->GetAudio()->SetFileName(WideString::FromUtf8(path(k.audio)));
        p->GetImage()->SetFileName(WideString::FromUtf8(path(k.image)));
        p->GetSubtitle()->SetFileName(WideString::FromUtf8(path(k.subtitle)));
        p->GetVideo()->SetFileName(WideString::FromUtf8(path(k.video)));
        p->SetTitle(u"before");
    }
    const std::string file = path(k.file);
    Drag({file}, 0, 1);
    TCalyraProjectPOI *p = sync.GetPOI(0, 0);
    // A POI is there afterwards exactly when one was before or the file made one.
    ASSERT_EQ(p != nullptr, before || k.placed);
    int named = 0;
    for (const auto &b : shell.boxes)
        if (U8(b.Text).starts_with(k.why)) {
            ++named;
            EXPECT_NE(U8(b.Text).find("'" + file + "'"), std::string::npos) << U8(b.Text);
            EXPECT_EQ(U8(b.CaptionKey), "POIs");
            EXPECT_EQ(b.Flags, 48);
        }
    // A placed file is named nowhere; a file not placed is named exactly once.
    EXPECT_EQ(named, k.placed ? 0 : 1);
    // With no POI there are no roles to check.
    if (!p)
        return;
    // Expected paths go through the same mapping, so a picture made above compares equal to the
    // one attached.
    auto expect = [&](const char *e) { return path(e); };
    EXPECT_EQ(U8(p->GetAudio()->GetFileName()), expect(k.expectAudio));
    EXPECT_EQ(U8(p->GetImage()->GetFileName()), expect(k.expectImage));
    EXPECT_EQ(U8(p->GetSubtitle()->GetFileName()), expect(k.expectSubtitle));
    EXPECT_EQ(U8(p->GetVideo()->GetFileName()), expect(k.expectVideo));
    EXPECT_EQ(U8(p->GetTitle()), k.expectTitle);
    // Warnings are counted apart from the naming messages, since a warned picture is still
    // attached.
    EXPECT_EQ(Boxes(u"FrameSettingsLogoWrongFormat"), k.warnings);
    for (const auto &b : shell.boxes)
        if (b.Text == WideString(u"FrameSettingsLogoWrongFormat")) {
            // The warning of a point's picture is titled as the tab's other messages.
            EXPECT_EQ(U8(b.CaptionKey), "POIs");
            EXPECT_EQ(b.Flags, 48);
        }
}

// Read across: on an empty slot only audio or video makes a POI; on an existing one a picture or
// subtitle joins the audio, while a subtitle beside an image, a picture beside a subtitle,
// anything on a video and a video on audio are named; a missing path or content that contradicts
// the name gets its own heading.
INSTANTIATE_TEST_SUITE_P(
    Files, POIDropRoles,
    ::testing::Values(
        RoleCase{"MP3OnEmpty", nullptr, nullptr, nullptr, nullptr, "/m/Song.mp3", "/m/Song.mp3", "", "", "", "Song", 0,
                 true},
        RoleCase{"PictureOnEmptyMakesNoPOI", nullptr, nullptr, nullptr, nullptr, "small.png", "", "", "", "", "", 0,
                 false},
        RoleCase{"SubtitleOnEmptyMakesNoPOI", nullptr, nullptr, nullptr, nullptr, "/m/a.srt", "", "", "", "", "", 0,
                 false},
        RoleCase{"FileOfNoKindOnEmptyMakesNoPOI", nullptr, nullptr, nullptr, nullptr, "/m/notes.txt", "", "", "", "",
                 "", 0, false},
        RoleCase{"SmallPictureOnAudio", "/m/a.mp3", "", "", "", "small.png", "/m/a.mp3", "small.png", "", "", "before",
                 0, true},
        RoleCase{"LargePictureWarnsAndIsAttached", "/m/a.mp3", "", "", "", "large.png", "/m/a.mp3", "large.png", "", "",
                 "before", 1, true},
        RoleCase{"UnmeasurablePictureWarnsAndIsAttached", "/m/a.mp3", "", "", "", "cut.jpg", "/m/a.mp3", "cut.jpg",
                 "", "", "before", 1, true},
        RoleCase{"TextNamedAsAPictureIsNamed", "/m/a.mp3", "", "", "", "text.jpg", "/m/a.mp3", "", "", "", "before", 0,
                 false, "MediaFilesNotWhatTheyAreNamed"},
        RoleCase{"TextNamedAsSoundOnEmptyMakesNoPOI", nullptr, nullptr, nullptr, nullptr, "text.mp3", "", "", "", "",
                 "", 0, false, "MediaFilesNotWhatTheyAreNamed"},
        RoleCase{"PictureNamedAsSoundIsNamed", "/m/a.mp3", "", "", "", "picture.mp3", "/m/a.mp3", "", "", "",
                 "before", 0, false, "MediaFilesNotWhatTheyAreNamed"},
        RoleCase{"SoundNamedAsAPictureIsNamed", "/m/a.mp3", "", "", "", "sound.png", "/m/a.mp3", "", "", "", "before",
                 0, false, "MediaFilesNotWhatTheyAreNamed"},
        RoleCase{"MissingFileKeepsTheAudio", "/m/a.mp3", "", "", "", "gone.mp3", "/m/a.mp3", "", "", "", "before", 0,
                 false, "MediaFilesNotFound"},
        RoleCase{"FolderNamedAsSoundOnEmptyMakesNoPOI", nullptr, nullptr, nullptr, nullptr, "folder.mp3", "", "", "",
                 "", "", 0, false, "MediaFilesNotFound"},
        RoleCase{"MP3OnVideoIsNamed", "", "", "", "/m/v.avi", "/m/b.mp3", "", "", "", "/m/v.avi", "before", 0, false},
        RoleCase{"VideoOnAudioIsNamed", "/m/a.mp3", "", "", "", "/m/v.avi", "/m/a.mp3", "", "", "", "before", 0, false},
        RoleCase{"VideoOnEmpty", nullptr, nullptr, nullptr, nullptr, "/m/Clip.avi", "", "", "", "/m/Clip.avi", "Clip",
                 0, true},
        RoleCase{"SubtitleOnAudio", "/m/a.mp3", "", "", "", "/m/a.srt", "/m/a.mp3", "", "/m/a.srt", "", "before", 0,
                 true},
        RoleCase{"SubtitleBesideAnImageIsNamed", "/m/a.mp3", "small.png", "", "", "/m/a.srt", "/m/a.mp3", "small.png",
                 "", "", "before", 0, false},
        RoleCase{"PictureBesideASubtitleIsNamed", "/m/a.mp3", "", "/m/a.srt", "", "small.png", "/m/a.mp3", "",
                 "/m/a.srt", "", "before", 0, false},
        RoleCase{"PictureOnVideoIsNamed", "", "", "", "/m/v.avi", "small.png", "", "", "", "/m/v.avi", "before", 0,
                 false},
        RoleCase{"FileOfNoKindIsNamed", "/m/a.mp3", "", "", "", "/m/notes.txt", "/m/a.mp3", "", "", "", "before", 0,
                 false}),
    [](const ::testing::TestParamInfo<RoleCase> &i) { return std::string(i.param.name); });

// Files of every kind dropped together, as the file manager hands them
// over: each lands on its own row where it can, and the others are named;
// the files attached fill the rows one after the other, and no row is left
// with an empty point of interest, nor left empty between them.
TEST_F(POIDrops, FilesOfSeveralKindsArePlacedOrNamedAndMakeNoEmptyPoint)
{
    AddRoutes(1);
    form->Show();
    // Registers the grid for Qt drops, so the events sent below take the same path as a real
    // file-manager drop.
    frame->FileDropTarget->SetDropTarget(Tracks());
    const std::string video = Media("Film.avi");
    const std::string picture = Picture("Cover.png", 50, 60);
    const std::string subtitle = Media("Guide.srt");
    const std::string audio = Media("Talk.mp3");
    // Sends enter, move and drop to the grid widget as Qt events carrying file URLs; the drop
    // carries no button, as it comes on release.
    auto drop = [&](const std::vector<std::string> &files, int c, int r) {
        QList<QUrl> urls;
        for (const auto &f : files)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
        QMimeData mime;
        mime.setUrls(urls);
        const POINTL p = CellPoint(c, r);
        QDragEnterEvent enter(QPoint(p.x, p.y), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tracks()->Widget(), &enter);
        QDragMoveEvent move(QPoint(p.x, p.y), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tracks()->Widget(), &move);
        QDropEvent dropped(QPointF(p.x, p.y), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tracks()->Widget(), &dropped);
    };
    // Dropped at grid row 2, slot 1: the film makes a POI there, the picture and the subtitle
    // cannot start a POI on empty slot 2 and take no row, and the talk lands on slot 2.
    drop({video, picture, subtitle, audio}, 0, 2);
    ASSERT_NE(sync.GetPOI(0, 1), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 1)->GetVideo()->GetFileName()), video);
    ASSERT_NE(sync.GetPOI(0, 2), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 2)->GetAudio()->GetFileName()), audio);
    // Nothing spills past the last file placed.
    EXPECT_EQ(sync.GetPOI(0, 3), nullptr);
    EXPECT_EQ(sync.GetPOI(0, 4), nullptr);
    EXPECT_EQ(project->GetPOICount(), 2);
    // One message names both files not placed and neither of the placed ones.
    ASSERT_EQ(shell.boxes.size(), 1u);
    std::string text = U8(shell.boxes[0].Text);
    EXPECT_TRUE(text.starts_with("FilesNotPlaced")) << text;
    EXPECT_NE(text.find("'" + picture + "'"), std::string::npos) << text;
    EXPECT_NE(text.find("'" + subtitle + "'"), std::string::npos) << text;
    EXPECT_EQ(text.find(video), std::string::npos) << text;
    EXPECT_EQ(text.find(audio), std::string::npos) << text;
    // A film dropped on the talk's row is named and changes nothing; a
    // picture dropped there joins the talk.
    shell.boxes.clear();
    // Grid row 3 is slot 2, the talk's POI.
    drop({video}, 0, 3);
    TCalyraProjectPOI *talk = sync.GetPOI(0, 2);
    EXPECT_FALSE(talk->HasVideo());
    ASSERT_EQ(shell.boxes.size(), 1u);
    text = U8(shell.boxes[0].Text);
    EXPECT_NE(text.find("'" + video + "'"), std::string::npos) << text;
    shell.boxes.clear();
    // A picture on the same row is attached without any message.
    drop({picture}, 0, 3);
    EXPECT_EQ(U8(talk->GetImage()->GetFileName()), picture);
    EXPECT_TRUE(shell.boxes.empty());
    // Neither later drop made a new POI.
    EXPECT_EQ(project->GetPOICount(), 2);
}

// Files the drop cannot attach, for any reason, take no row: the files it
// attaches fill the rows one after the other. One message names the others
// under the heading of why: not there, not what their names say, or not
// for the points of their rows.
TEST_F(POIDrops, FilesThatAreNotAttachedTakeNoRowAndAreNamedByWhy)
{
    AddRoutes(1);
    const std::string first = Media("first.mp3"), second = Media("second.wav");
    const std::string gone = dir.file("gone.mp3");
    const std::string text = dir.write("text.mp3", "This is a text, no sound.\n");
    const std::string notes = Media("notes.txt");
    // A folder named like a sound file; it is reported as not found.
    std::filesystem::create_directories(dir.file("folder.wav"));
    const std::string folder = dir.file("folder.wav");
    events.clear();
    // Dropped at grid row 3: gone is missing, text holds no sound, folder is not a file and notes
    // is of no kind, so first and second take slots 2 and 3 one after the other.
    Drag({gone, first, text, folder, notes, second}, 0, 3);
    ASSERT_NE(sync.GetPOI(0, 2), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 2)->GetAudio()->GetFileName()), first);
    ASSERT_NE(sync.GetPOI(0, 3), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 3)->GetAudio()->GetFileName()), second);
    EXPECT_EQ(project->GetPOICount(), 2);
    ASSERT_EQ(shell.boxes.size(), 1u);
    // The paths are grouped by heading in the order not found, not what their names say, not
    // placed; each heading is followed by a blank line and its paths quoted one per line, groups
    // are parted by a blank line, all with CRLF breaks, and gone and folder keep their drop order.
    EXPECT_EQ(U8(shell.boxes[0].Text), "MediaFilesNotFound\r\n\r\n'" + gone + "'\r\n'" + folder +
                                           "'\r\n\r\nMediaFilesNotWhatTheyAreNamed\r\n\r\n'" + text +
                                           "'\r\n\r\nFilesNotPlaced\r\n\r\n'" + notes + "'");
    EXPECT_EQ(U8(shell.boxes[0].CaptionKey), "POIs");
    EXPECT_EQ(shell.boxes[0].Flags, 48);
    // One state notification for the whole drop.
    EXPECT_EQ(Count("state"), 1);
}

// A row whose point cannot take its file keeps the point as it was and is
// passed: the next file goes to the next row, not onto that point (a sound
// after a refused subtitle does not replace the talk's audio; sounds after
// a film row go below it).
TEST_F(POIDrops, ARowWhosePointRefusesItsFileIsPassed)
{
    AddRoutes(1);
    // Talk sits in slot 2, grid row 3, with an image, so a subtitle dropped there is refused.
    TCalyraProjectPOI *talk = AddPOI(0, 2, Media("talk.mp3"));
    talk->GetImage()->SetFileName(WideString::FromUtf8(Media("still.png")));
    talk->SetTitle(u"Talk");
    // Film sits in slot 5, grid row 6, with only a video.
    TCalyraProjectPOI *film = AddPOI(0, 5, "");
    film->GetVideo()->SetFileName(WideString::FromUtf8(Media("film.avi")));
    film->SetTitle(u"Film");
    const std::string talkAudio = U8(talk->GetAudio()->GetFileName());
    const std::string subtitle = Media("talk.srt"), next = Media("next.mp3");
    const std::string a = Media("a.mp3"), b = Media("b.mp3"), c = Media("c.mp3");

    // The talk refuses the subtitle and its row is passed; next then goes to slot 3 rather than
    // replacing the talk's audio.
    Drag({subtitle, next}, 0, 3);
    EXPECT_EQ(U8(talk->GetAudio()->GetFileName()), talkAudio);
    EXPECT_EQ(talk->GetTitle().ToUtf8(), "Talk");
    EXPECT_FALSE(talk->HasSubtitle());
    ASSERT_NE(sync.GetPOI(0, 3), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 3)->GetAudio()->GetFileName()), next);

    shell.boxes.clear();
    // From grid row 5: a takes slot 4, b meets the film in slot 5 and is refused, so c goes to
    // slot 6.
    Drag({a, b, c}, 0, 5);
    ASSERT_NE(sync.GetPOI(0, 4), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 4)->GetAudio()->GetFileName()), a);
    EXPECT_FALSE(film->HasAudio());
    EXPECT_EQ(film->GetTitle().ToUtf8(), "Film");
    ASSERT_NE(sync.GetPOI(0, 6), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 6)->GetAudio()->GetFileName()), c);
    ASSERT_EQ(shell.boxes.size(), 1u);
    // The one message names b.
    EXPECT_NE(U8(shell.boxes[0].Text).find("'" + b + "'"), std::string::npos);
}

TEST_F(POIDrops, AFileInTwoListsTakesTheRoleItHolds)
{
    // ".mp3" also counts as a picture here: the file is tried as each, and
    // taken as what it holds, the sound.
    prefs->ImageFilesFilter = "Odd|*.mp3";
    AddRoutes(1);
    const std::string x = Media("x.mp3");
    // Grid row 1, slot 0, is empty.
    Drag({x}, 0, 1);
    TCalyraProjectPOI *p = sync.GetPOI(0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(U8(p->GetAudio()->GetFileName()), x);
    // The image role stays empty although the extension is listed for pictures.
    EXPECT_EQ(U8(p->GetImage()->GetFileName()), "");
    // No message: being tried as a picture and failing does not name the file.
    EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(POIDrops, AnExistingPOIMarksTheProjectOnlyWhenItChanged)
{
    AddRoutes(1);
    AddPOI(0, 0, Media("a.mp3"));
    events.clear();
    // A file of no kind leaves the POI unchanged and sends no state notification.
    Drag({Media("notes.txt")}, 0, 1);
    EXPECT_EQ(Count("state"), 0);
    // New audio changes the POI and gives one notification.
    Drag({Media("b.mp3")}, 0, 1);
    EXPECT_EQ(Count("state"), 1);
}

namespace {

// A progress box that fails at its second advance.
class FailingBox : public TProcessBoxForm {
public:
    using TProcessBoxForm::TProcessBoxForm;
    // Counts every advance; the second throws before reaching the base box, the others pass
    // through.
    void SetProgress(int64_t Position, int64_t Max) override
    {
        if (++calls == 2)
            throw std::runtime_error("box failed");
        TProcessBoxForm::SetProgress(Position, Max);
    }
    // Advances seen so far by this box.
    int calls = 0;
};

} // namespace

TEST_F(POIDrops, AnErrorMidwayClosesTheBracketAndKeepsWhatWasDone)
{
    AddRoutes(1);
    events.clear();
    // Every progress box made during the drop is a FailingBox.
    SetProcessBoxFactory([](TComponent *o) -> TProcessBoxForm * { return new FailingBox(o); });
    TTntStringList files;
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
        files.Add(WideString::FromUtf8(Media(name)));
    const POINTL p = CellPoint(0, 1);
    // The list goes to the frame's drop handler directly, not through the drop target, so the
    // exception reaches EXPECT_THROW.
    EXPECT_THROW(frame->FileDropTargetDrop(Tracks(), p.x, p.y, TShiftState(), &files), std::runtime_error);
    // The update bracket is closed and the box gone despite the throw.
    EXPECT_EQ(sync.GetUpdateCount(), 0);
    EXPECT_EQ(ProcessBoxForm, nullptr);
    // What was done before the failure stays: slots 0 and 1 hold POIs, slot 2 none.
    EXPECT_NE(sync.GetPOI(0, 0), nullptr);
    EXPECT_NE(sync.GetPOI(0, 1), nullptr);
    EXPECT_EQ(sync.GetPOI(0, 2), nullptr);
    // The size notification still fires once.
    EXPECT_EQ(Count("size"), 1);
}

// ---- file kinds ----

struct KindCase {
    const char *file;
    // The expected answer of IsMediaOfKind for each kind.
    bool audio, image, subtitle, video;
};

class POIFileKinds : public POIDrops, public ::testing::WithParamInterface<KindCase> {};

TEST_P(POIFileKinds, OneRuleForEveryKind)
{
    // The audio filter ends with an all-files pattern; the cases show it does not make every file
    // audio, as "/a/x" and "(...)" are of no kind.
    prefs->AudioFilesFilter = "MP3 Files (.mp3)|*.mp3|Ogg Files (.ogg)|*.ogg|Wav Files (.wav)|*.wav|All Files (*.*)|*.*";
    const KindCase k = GetParam();
    // Each file is asked about all four kinds, so a case also shows it is none of the others.
    const WideString f = WideString::FromUtf8(k.file);
    EXPECT_EQ(IsMediaOfKind(f, mkAudio), k.audio) << k.file;
    EXPECT_EQ(IsMediaOfKind(f, mkImage), k.image) << k.file;
    EXPECT_EQ(IsMediaOfKind(f, mkSubtitle), k.subtitle) << k.file;
    EXPECT_EQ(IsMediaOfKind(f, mkVideo), k.video) << k.file;
}

// An extension must match a listed one whole, in any case: ".Ogg" is audio, ".og", ".mp" and
// ".mp3x" are not, and only the last path part counts, so "/a.mp3/x" is nothing.
INSTANTIATE_TEST_SUITE_P(Files, POIFileKinds,
                         ::testing::Values(KindCase{"/a/x.mp3", true, false, false, false},
                                           KindCase{"/a/x.Ogg", true, false, false, false},
                                           KindCase{"/a/x.og", false, false, false, false},
                                           KindCase{"/a/x.mp", false, false, false, false},
                                           KindCase{"/a/x.mp3x", false, false, false, false},
                                           KindCase{"/a/x.", false, false, false, false},
                                           KindCase{"/a/x", false, false, false, false},
                                           KindCase{"/a.mp3/x", false, false, false, false},
                                           KindCase{"(...)", false, false, false, false},
                                           KindCase{"/a/x.PNG", false, true, false, false},
                                           KindCase{"/a/x.srt", false, false, true, false},
                                           KindCase{"/a/x.avi", false, false, false, true}));

TEST(POIProjectFiles, CalyraAndXmlInAnyCase)
{
    EXPECT_TRUE(IsProjectFilePath(u"/p/a.calyra"));
    EXPECT_TRUE(IsProjectFilePath(u"/p/a.CALYRA"));
    EXPECT_TRUE(IsProjectFilePath(u"/p/a.Xml"));
    // Only the final extension counts: ".xml.mp3" is no project file, nor is a file inside a
    // folder named like one, nor a bare name without a dot.
    EXPECT_FALSE(IsProjectFilePath(u"/p/a.xml.mp3"));
    EXPECT_FALSE(IsProjectFilePath(u"/p.xml/a"));
    EXPECT_FALSE(IsProjectFilePath(u"/p/calyra"));
}

// ---- explorer ----

struct EnumCase {
    const char *path;
    // Whether the entry is a folder.
    bool folder;
    // Whether the handler should accept the entry into the list.
    bool listed;
};

class POIExplorerEnum : public POIDrops, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(POIExplorerEnum, FilesOfKnownExtensionsOnly)
{
    // No subtitle extensions at all, and a video pattern ".ogx" written without a star.
    prefs->SubtitleFilesFilter = "";
    prefs->VideoFilesFilter = "Special|.ogx";
    const EnumCase k = GetParam();
    // Starts at the opposite of the expected value, so the check proves the handler set it.
    bool accept = !k.listed;
    frame->VirtualExplorerEasyListviewEnumFolder(frame->VirtualExplorerEasyListview, WideString::FromUtf8(k.path),
                                                 k.folder, accept);
    EXPECT_EQ(accept, k.listed) << k.path;
}

// Upper-case extensions are listed, folders are not even with a sound file's name, entries without
// an extension are not, and ".ogx" is listed while ".og" is not.
INSTANTIATE_TEST_SUITE_P(Entries, POIExplorerEnum,
                         ::testing::Values(EnumCase{"/m/a.wav", false, true}, EnumCase{"/m/a.WAV", false, true},
                                           EnumCase{"/m/a.txt", false, false}, EnumCase{"/m/music.mp3", true, false},
                                           EnumCase{"/m/noext", false, false}, EnumCase{"/m/a.mkv", false, true},
                                           EnumCase{"/m/b.ogx", false, true}, EnumCase{"/m/b.og", false, false}));

TEST_F(POIDrops, TheParentButtonIsEnabledExactlyWhenThereIsAParent)
{
    frame->ActivateExplorer();
    // The root has no parent, so the button is disabled.
    frame->VirtualExplorerCombobox->SetPath(u"/");
    EXPECT_FALSE(frame->WideSpeedButtonParentDir->GetEnabled());
    const std::filesystem::path inner = std::filesystem::path(dir.path()) / "inner";
    std::filesystem::create_directories(inner);
    // A folder made inside the test folder has one.
    frame->VirtualExplorerCombobox->SetPath(WideString::FromUtf8(inner.string()));
    EXPECT_TRUE(frame->WideSpeedButtonParentDir->GetEnabled());
    // Clicking goes one level up, and the list follows the combo box.
    frame->WideSpeedButtonParentDir->Click();
    EXPECT_EQ(U8(frame->VirtualExplorerCombobox->GetPath()), std::filesystem::path(dir.path()).string());
    EXPECT_EQ(frame->VirtualExplorerEasyListview->GetPath(), frame->VirtualExplorerCombobox->GetPath());
    // The explorer's folder is what file choosers start in.
    FrameEditPOIs = frame;
    EXPECT_EQ(GetExplorerFolder(), frame->VirtualExplorerCombobox->GetPath());
    // Reset so later tests do not reach this frame through the global.
    FrameEditPOIs = nullptr;
}

TEST_F(POIDrops, ExplorerStartsAtHomeWithoutAStoredFolder)
{
    // A stored folder that does not exist is not used.
    prefs->ExplorerPath = "/no/such/folder";
    frame->ActivateExplorer();
    EXPECT_FALSE(frame->VirtualExplorerCombobox->GetPath().IsEmpty());
    // With HOME unset the expected value is empty, which the check above already fails.
    EXPECT_EQ(frame->VirtualExplorerCombobox->GetPath(), WideString::FromUtf8(getenv("HOME") ? getenv("HOME") : ""));
}

TEST_F(POIDrops, AFileDraggedFromTheListIsDroppedOnTheGrid)
{
    AddRoutes(1);
    const std::string song = Media("song.mp3");
    // Made only to show that the list leaves it out.
    Media("notes.txt");
    form->Show();
    frame->FileDropTarget->SetDropTarget(Tracks());
    // Confirms the grid now takes Qt drops.
    ASSERT_TRUE(frame->FileDropTarget->GetRegistered());
    frame->ActivateExplorer();
    TShellFileList *list = frame->VirtualExplorerEasyListview;
    frame->VirtualExplorerCombobox->SetPath(WideString::FromUtf8(dir.path()));
    // Listing completes while events are pumped; the count and the selection below need it
    // finished.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list->GetListed(); }));
    EXPECT_EQ(list->GetItemCount(), 1);  // the text file is not listed
    ASSERT_TRUE(list->SelectPath(WideString::FromUtf8(song)));
    // The list's drag data for the selected file, owned here.
    std::unique_ptr<QMimeData> mime(ShellFileListDragData(list));
    ASSERT_NE(mime, nullptr);
    POINTL p = CellPoint(0, 2);
    QDragEnterEvent enter(QPoint(p.x, p.y), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // The enter alone lights the cell; no move event is sent.
    QCoreApplication::sendEvent(Tracks()->Widget(), &enter);
    EXPECT_TRUE(Tracks()->IsCellHighlighted(0, 2));
    QDropEvent drop(QPointF(p.x, p.y), Qt::CopyAction, mime.get(), Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Tracks()->Widget(), &drop);
    // Grid row 2 is slot 1.
    ASSERT_NE(sync.GetPOI(0, 1), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 1)->GetAudio()->GetFileName()), song);
}

// A double click on a file of the explorer list opens it with the desktop's
// program for it; where none can be started, or the one started fails, the
// message names the file (once a question or a message shown meanwhile has
// gone).
TEST_F(POIDrops, AFileOfTheListThatNoProgramOpensIsNamed)
{
    testsupport::StubDesktop desktop;
    // The stub desktop knows MP3 files as audio/mpeg; which program opens them is set per case.
    desktop.AddType("audio/mpeg", "*.mp3");
    // The name holds a space, and the program must still be given the whole path on one line.
    const std::string song = dir.write("a song.mp3", "x");
    form->Show();
    frame->ActivateExplorer();
    TShellFileList *list = frame->VirtualExplorerEasyListview;
    frame->VirtualExplorerCombobox->SetPath(WideString::FromUtf8(dir.path()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list->GetListed(); }));
    ASSERT_TRUE(list->SelectPath(WideString::FromUtf8(song)));
    // The double click goes to the tree view inside the list's widget.
    QTreeView *view = list->Widget()->findChild<QTreeView *>();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char *name;
        int status;  // of the program for MP3 files; -1: none
        const char *message;
        const char *caption;
        bool meanwhile = false;  // it ends while a modal window shown since is up
    } cases[] = {
        {"no program", -1, "NoProgramToOpen", "ResourceMissing"},
        {"a program that fails", 2, "ProgramCouldNotOpen", "ResourceError"},
        {"a program that fails while a question is up", 2, "ProgramCouldNotOpen", "ResourceError", true},
        {"a program that opens it", 0, nullptr, nullptr},
    };
    // One file, four cases in turn; a program set by one case stays until the next case sets
    // another, and Forget clears what the stub was given.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Status -1 sets no program, and as the first case that leaves none known for MP3 files.
        if (c.status >= 0)
            desktop.SetProgramFor("audio/mpeg", c.status, c.meanwhile);
        desktop.Forget();
        shell.boxes.clear();
        // A double click on the file's row, as the window system gives it.
        const QPointF at = view->visualRect(view->currentIndex()).center();
        QWidget *port = view->viewport();
        // Press, release, double click, release: the sequence Qt delivers for a double click.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, at, port->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(port, &event);
        }
        if (c.meanwhile) {
            // A modal window is put up while the program ends; no message may appear while it is
            // up.
            EXPECT_FALSE(desktop.LetGoWhileAModalWindowIsUp([&] { return !shell.boxes.empty(); }));
        }
        // Every opener started for the file has ended before the message is checked.
        ASSERT_TRUE(testsupport::OpenersEnded());
        // With a program, it was given the file's path; with none, the stub reports "(none)".
        EXPECT_EQ(desktop.Given(), c.status >= 0 ? song + "\n" : "(none)");
        if (!c.message) {
            // The streamed text is only evaluated when the check fails, so boxes[0] exists then.
            EXPECT_TRUE(shell.boxes.empty()) << U8(shell.boxes[0].Text);
            continue;
        }
        ASSERT_EQ(shell.boxes.size(), 1u);
        // The message key, a space, the path in quotes and a full stop.
        EXPECT_EQ(U8(shell.boxes[0].Text), std::string(c.message) + " '" + song + "'.");
        EXPECT_EQ(U8(shell.boxes[0].CaptionKey), c.caption);
    }
}

TEST_F(POIDrops, LocateSelectsTheFileOnceTheFolderIsListed)
{
    const std::string a = dir.write("a.mp3", "x");
    const std::string b = dir.write("b.mp3", "x");
    frame->ActivateExplorer();
    TShellFileList *list = frame->VirtualExplorerEasyListview;
    frame->VirtualExplorerCombobox->SetPath(WideString::FromUtf8(dir.path()));
    // Asked before the listing is done; the selection is applied once the folder is listed.
    list->LocatePath(WideString::FromUtf8(b));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list->GetListed(); }));
    TTntStringList selected;
    // Exactly the located file is selected, nothing else.
    list->GetSelectedPaths(&selected);
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(U8(selected.Get(0)), b);
    // Once listed, a locate selects at once.
    list->LocatePath(WideString::FromUtf8(a));
    selected.Clear();
    list->GetSelectedPaths(&selected);
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(U8(selected.Get(0)), a);
}

// ---- media preview ----

TEST_F(POIDrops, PlayerNotificationsSetTheButtons)
{
    TBitBtn *play = frame->BitBtnMediaPlayerPlay, *pause = frame->BitBtnMediaPlayerPause,
            *stop = frame->BitBtnMediaPlayerStop;
    // The idle look: Play shown, Pause hidden, Stop disabled.
    EXPECT_TRUE(play->GetVisible());
    EXPECT_FALSE(pause->GetVisible());
    EXPECT_FALSE(stop->GetEnabled());
    // Playing swaps Play for Pause and enables Stop; paused swaps them back but keeps Stop;
    // stopped returns to the idle look.
    frame->CalyraMediaPlayerNotifyPlaying(frame->CalyraMediaPlayer);
    EXPECT_FALSE(play->GetVisible());
    EXPECT_TRUE(pause->GetVisible());
    EXPECT_TRUE(stop->GetEnabled());
    frame->CalyraMediaPlayerNotifyPaused(frame->CalyraMediaPlayer);
    EXPECT_TRUE(play->GetVisible());
    EXPECT_FALSE(pause->GetVisible());
    EXPECT_TRUE(stop->GetEnabled());
    frame->CalyraMediaPlayerNotifyStopped(frame->CalyraMediaPlayer);
    EXPECT_TRUE(play->GetVisible());
    EXPECT_FALSE(pause->GetVisible());
    EXPECT_FALSE(stop->GetEnabled());
}

TEST_F(POIDrops, TheBarsFollowThePlayerWithoutSendingBack)
{
    TTrackBar *position = frame->TrackBarMediaPlayerPosition, *volume = frame->TrackBarMediaPlayerVolume;
    // Duration sets the position bar's maximum.
    frame->CalyraMediaPlayerNotifyDuration(frame->CalyraMediaPlayer, 90000);
    EXPECT_EQ(position->GetMax(), 90000);
    // Position moves the bar and sets the time label in the player's own formatting.
    frame->CalyraMediaPlayerNotifyPosition(frame->CalyraMediaPlayer, 61500);
    EXPECT_EQ(position->GetPosition(), 61500);
    EXPECT_EQ(U8(frame->LabelMediaPlayerTime->GetCaption()),
              TCalyraMediaPlayer::TimeToString(61500).str());
    frame->CalyraMediaPlayerNotifyVolume(frame->CalyraMediaPlayer, 7000);
    // The volume bar runs opposite to the volume: 7000 shows as 10000 - 7000 = 3000.
    EXPECT_EQ(volume->GetPosition(), 3000);
    // None of these updates went back to the player as a seek or a volume change.
    EXPECT_EQ(frame->PlayerSeekCount(), 0);
    EXPECT_EQ(frame->PlayerVolumeCount(), 0);
    // The user's moves reach the player: the top of the volume bar is full volume.
    position->SetPosition(1000);
    // A move of the position bar by the user sends one seek.
    EXPECT_EQ(frame->PlayerSeekCount(), 1);
    volume->SetPosition(0);
    EXPECT_EQ(frame->PlayerVolumeCount(), 1);
    // Bar position 0 sends volume 10000.
    EXPECT_EQ(frame->LastPlayerVolume(), 10000);
    volume->SetPosition(5000);
    // Bar 5000 sends 10000 - 5000 = 5000.
    EXPECT_EQ(frame->LastPlayerVolume(), 5000);
}

namespace {

// A silent PCM WAV of the given length: 8 kHz, mono, 16 bits.
std::string SilentWav(int ms)
{
    // 8 samples per ms at 8 kHz, 2 bytes each: 300 ms gives 2400 samples and 4800 data bytes.
    const uint32_t samples = uint32_t(8 * ms), data = samples * 2;
    std::string w;
    // Numbers are written little-endian, as WAV stores them.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(char(v & 0xFF));
        w.push_back(char(v >> 8));
    };
    w += "RIFF";
    // RIFF size: the 36 header bytes that follow plus the data, 4836 for 300 ms.
    u32(36 + data);
    w += "WAVEfmt ";
    // A 16-byte fmt chunk: PCM format 1, one channel, 8000 Hz, 16000 bytes per second, 2 bytes per
    // frame, 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    w += "data";
    u32(data);
    // All-zero samples: silence.
    w.append(data, '\0');
    return w;
}

class POIPreview : public POIDrops {
protected:
    void SetUp() override
    {
        // Set before the base set-up builds the frame, so its player starts with this setting; the
        // last argument overwrites a value already set.
        setenv("CALYRA_AUDIO_SINK", "fakesink sync=true", 1);
        POIDrops::SetUp();
    }
    // The look that the playing notification gives the buttons.
    bool Playing() { return frame->BitBtnMediaPlayerStop->GetEnabled() && frame->BitBtnMediaPlayerPause->GetVisible(); }
    // The look that the stopped notification gives the buttons.
    bool StoppedLook()
    {
        return !frame->BitBtnMediaPlayerStop->GetEnabled() && frame->BitBtnMediaPlayerPlay->GetVisible() &&
               !frame->BitBtnMediaPlayerPause->GetVisible();
    }
};

} // namespace

TEST_F(POIPreview, OneAudioFileOfTheListPlaysAnyOtherSelectionStops)
{
    const std::string wav = dir.write("tone.wav", SilentWav(5000));
    const std::string jpg = dir.write("cover.jpg", "x");
    // With auto play on, selecting a sound in the list loads and plays it.
    frame->CheckBoxMediaPlayerAutoPlay->SetChecked(true);
    frame->ActivateExplorer();
    TShellFileList *list = frame->VirtualExplorerEasyListview;
    frame->VirtualExplorerCombobox->SetPath(WideString::FromUtf8(dir.path()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list->GetListed(); }));
    ASSERT_TRUE(list->SelectPath(WideString::FromUtf8(wav)));
    EXPECT_EQ(U8(frame->CalyraMediaPlayer->GetFileName()), wav);
    // Play starts through events, so the buttons are pumped until they show it.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Playing(); }, 20000));
    // Selecting a picture stops the player at once, both in the buttons and in the player.
    ASSERT_TRUE(list->SelectPath(WideString::FromUtf8(jpg)));
    EXPECT_TRUE(StoppedLook());
    EXPECT_FALSE(frame->CalyraMediaPlayer->GetPlaying());
}

TEST_F(POIPreview, CheckingAutoPlayPressesPlayAndTheEndStops)
{
    const std::string wav = dir.write("short.wav", SilentWav(300));
    // Loading a file does not start it while auto play is off.
    frame->SetPlayerFile(WideString::FromUtf8(wav));
    EXPECT_FALSE(frame->CalyraMediaPlayer->GetPlaying());
    // Checking the box starts play on the file already loaded.
    frame->CheckBoxMediaPlayerAutoPlay->SetChecked(true);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Playing(); }, 20000));
    // The end of the stream stops the player and shows Play again.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return StoppedLook(); }, 20000));
    EXPECT_FALSE(frame->CalyraMediaPlayer->GetPlaying());
}

TEST_F(POIPreview, AFileChangeWhilePlayingShowsTheStoppedLook)
{
    const std::string a = dir.write("a.wav", SilentWav(5000));
    const std::string b = dir.write("b.wav", SilentWav(5000));
    frame->SetPlayerFile(WideString::FromUtf8(a));
    frame->BitBtnMediaPlayerPlay->Click();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Playing(); }, 20000));
    frame->BitBtnMediaPlayerPause->Click();
    // Pause is waited for in the player itself, not only in the buttons.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return frame->CalyraMediaPlayer->GetPaused(); }, 20000));
    // Changing the file while paused gives the stopped look at once.
    frame->SetPlayerFile(WideString::FromUtf8(b));
    EXPECT_TRUE(StoppedLook());
    // Play acts again, on the new file.
    frame->BitBtnMediaPlayerPlay->Click();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Playing(); }, 20000));
}

// The preview plays sound: a point's audio file, as the program attaches
// it. One whose decoder is not installed says which is missing.
TEST_F(POIPreview, ASoundThatCannotBeDecodedSaysWhichDecoderIsMissing)
{
    AddRoutes(1);
    const std::string song = dir.file("Garden.mp3");
    // A real MP3 of the given length, for the decoder to be missing for.
    ASSERT_TRUE(testmedia::MakeMp3(song, 1000));
    const std::string wav = dir.write("hall.wav", SilentWav(5000));
    // The song lands in slot 0 and the WAV in slot 1.
    Drag({song, wav}, 0, 1);
    ASSERT_NE(sync.GetPOI(0, 0), nullptr);
    ASSERT_EQ(U8(sync.GetPOI(0, 0)->GetAudio()->GetFileName()), song);
    ASSERT_NE(sync.GetPOI(0, 1), nullptr);
    form->Show();
    // Hides the decoders for MPEG-1 audio while hidden lives; the check makes sure there was one
    // to hide.
    testmedia::THiddenDecoders hidden({"audio/mpeg,mpegversion=1"});
    ASSERT_FALSE(hidden.Names().empty());
    TTntLabel *message = frame->LabelMediaPlayerMessage;
    EXPECT_FALSE(message->GetVisible());

    // The song's point, then Play: nothing can play, and the pane says why
    // where the time and the position bar were.
    UserClick(Tracks(), 0, 1);
    ASSERT_EQ(U8(frame->CalyraMediaPlayer->GetFileName()), song);
    userinput::Click(frame->BitBtnMediaPlayerPlay);
    // Play fails at once and leaves the stopped look.
    EXPECT_TRUE(StoppedLook());
    ASSERT_TRUE(message->GetVisible());
    const std::string text = U8(message->GetCaption());
    // rfind from 0 checks that the caption starts with this sentence; the missing decoder is then
    // named as the user knows it, MP3.
    EXPECT_EQ(text.rfind("The file cannot be played: no decoder for its streams is installed. Missing: ", 0), 0u) << text;
    EXPECT_NE(text.find("MP3"), std::string::npos) << text;
    EXPECT_EQ(text.find("Method"), std::string::npos) << text;  // the player's method name is not the user's affair
    EXPECT_FALSE(frame->LabelMediaPlayerTime->GetVisible());
    EXPECT_FALSE(frame->TrackBarMediaPlayerPosition->GetVisible());
    // The whole text fits the place it has.
    const TPoint extent = message->TextExtentAt(message->GetWidth());
    EXPECT_LE(extent.y, message->GetHeight()) << text;
    // A picture of the pane is saved to the screenshot folder.
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    frame->CalyraPaneMediaPlayer->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poi-preview-missing-decoder.png");

    // Another point's file takes the message away; its sound plays.
    UserClick(Tracks(), 0, 2);
    EXPECT_FALSE(message->GetVisible());
    EXPECT_TRUE(frame->LabelMediaPlayerTime->GetVisible());
    EXPECT_TRUE(frame->TrackBarMediaPlayerPosition->GetVisible());
    userinput::Click(frame->BitBtnMediaPlayerPlay);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Playing(); }, 20000));
    EXPECT_FALSE(message->GetVisible());

    // Back on the song, Play says it again.
    UserClick(Tracks(), 0, 1);
    EXPECT_TRUE(StoppedLook());
    userinput::Click(frame->BitBtnMediaPlayerPlay);
    EXPECT_TRUE(message->GetVisible());
    // The same text as the first time.
    EXPECT_EQ(U8(message->GetCaption()), text);
}

TEST_F(POIDrops, ASlotThatTakesNoPOIIsPassedOver)
{
    AddRoutes(1);
    // A column that no route stands behind: no POI can be made there.
    Tracks()->SetColCount(2);
    // Column 1 has no route behind it, so both files are passed over; no bracket stays open and no
    // box is left.
    Drag({Media("a.mp3"), Media("b.mp3")}, 1, 1);
    EXPECT_EQ(project->GetPOICount(), 0);
    EXPECT_EQ(sync.GetUpdateCount(), 0);
    EXPECT_EQ(ProcessBoxForm, nullptr);
}
