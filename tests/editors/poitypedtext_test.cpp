// What a user types into the grids of the points-of-interest tab is text:
// every printable ASCII character, typed as on a US keyboard onto a
// selected cell that is not being edited, leaves the project as it was,
// asks nothing and keeps the selection; only the characters that start a
// button number (the digits, "a" to "e" in either case, and the keypad's
// digits) open the number editor, holding that character (a letter in
// lower case, as numbers are stored). The grids' own keys (Delete, Insert,
// the arrows) keep their commands. The same in the property editor: a
// character typed with its "..." button or its text field holding the
// keyboard never moves to another row.
#include "tests/editors/poitabfixture.h"
#include "editors/poiproperties.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <string_view>

namespace {

enum class Grid { Numbers, Tracks };

class POITypedText : public POITab, public ::testing::WithParamInterface<Grid> {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        Fill();
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        Settle();
        shell.progress.clear();
    }

    // English, German and Greek routes, five POIs each, numbered 1 to 5.
    void Fill()
    {
        for (const char16_t *label : {u"English", u"Deutsch", u"Greek"})
            sync.AddRoute(label);
        for (int route = 0; route < 3; ++route)
            for (int slot = 0; slot < 5; ++slot) {
                std::string name("r");
                name += std::to_string(route);
                name += 's';
                name += std::to_string(slot);
                TCalyraProjectPOI *poi = AddPOI(route, slot, MakeFile(name + ".mp3", 10));
                ASSERT_NE(poi, nullptr);
                poi->SetTitle(WideString::FromUtf8(name));
            }
        for (int slot = 0; slot < 5; ++slot)
            sync.SetButtonNumber(slot, AnsiString(std::to_string(slot + 1)));
    }
    // The project as it was made, after a character changed it.
    void Refill()
    {
        project->New();
        sync.Clear();
        Fill();
        Settle();
    }

    TCalyraManagerGrid *Target() const { return GetParam() == Grid::Numbers ? Numbers() : Tracks(); }
    // The cell a person clicks: the button number of row 3, or the German
    // POI of row 3.
    void ClickTheCell()
    {
        // Scrolled to the top first, as the user scrolls.
        Numbers()->SetTopRow(1);
        Tracks()->SetTopRow(1);
        Settle();
        if (GetParam() == Grid::Numbers)
            UserClick(Numbers(), 1, 3);
        else
            UserClick(Tracks(), 1, 3);
    }

    // Everything the grids show of the project: every route's POIs with
    // their titles and files, and the button numbers.
    std::string Snapshot() const
    {
        std::string s = std::to_string(project->GetPOICount()) + "\n";
        for (int slot = 0; slot < 8; ++slot) {
            s += project->GetButtonNumber(slot).str() + ":";
            for (int route = 0; route < 3; ++route) {
                const TCalyraProjectPOI *poi = sync.GetPOI(route, slot);
                s += poi ? poi->GetTitle().ToUtf8() + "=" + poi->GetAudio()->GetFileName().ToUtf8() : std::string("-");
                s += "|";
            }
            s += "\n";
        }
        return s;
    }

    QLineEdit *NumberEditor() const { return Numbers()->Widget()->findChild<QLineEdit *>(); }

    // Closes a number editor that a character opened, as a person does:
    // Esc drops the typed text, and a click on the next row and back on the
    // cell switches the editing off.
    void LeaveTheEditor()
    {
        if (!Numbers()->GetEditorMode())
            return;
        windowkeys::Key(Qt::Key_Escape);
        Settle();
        UserClick(Numbers(), 1, 4);
        ClickTheCell();
    }
};

std::string Grids(const ::testing::TestParamInfo<Grid> &info)
{
    return info.param == Grid::Numbers ? "NumbersGrid" : "TracksGrid";
}

bool StartsANumber(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'e') || (c >= 'A' && c <= 'E');
}

TEST_P(POITypedText, EveryCharacterIsTextOnly)
{
    ClickTheCell();
    ASSERT_EQ(QApplication::focusWidget(), Target()->Widget());
    const TGridRect numbers = Numbers()->GetSelection(), tracks = Tracks()->GetSelection();
    ASSERT_EQ(Target()->GetSelection(), (TGridRect{1, 3, 1, 3}));
    const std::string before = Snapshot();
    const int states = Count("state");

    // Every printable character, and the keypad's keys that type one.
    struct Typed {
        char c;
        bool keypad;
    };
    std::vector<Typed> typed;
    for (char c : std::string("-+*/.07"))
        typed.push_back({c, true});
    for (char c = 0x20; c < 0x7F; ++c)
        typed.push_back({c, false});

    for (const Typed &t : typed) {
        SCOPED_TRACE(std::string(t.keypad ? "keypad '" : "typed '") + t.c + "'");
        // Each character is judged alone: on the project as it was made
        // and the cell chosen again when an earlier one changed them.
        if (Snapshot() != before)
            Refill();
        if (Target()->GetSelection() != TGridRect{1, 3, 1, 3} || QApplication::focusWidget() != Target()->Widget())
            ClickTheCell();
        ASSERT_EQ(Snapshot(), before);
        const int statesNow = Count("state");
        shell.progress.clear();
        if (t.keypad)
            windowkeys::Key(QTest::asciiToKey(t.c), Qt::KeypadModifier, QString(QChar::fromLatin1(t.c)));
        else
            windowkeys::Character(t.c);
        Settle();
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Count("state"), statesNow);
        EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
        EXPECT_TRUE(shell.progress.empty());
        EXPECT_EQ(Numbers()->GetSelection(), numbers);
        EXPECT_EQ(Tracks()->GetSelection(), tracks);
        // A character of a button number opens the number editor with it,
        // a letter in lower case, as numbers are stored.
        const bool opens = GetParam() == Grid::Numbers && StartsANumber(t.c);
        EXPECT_EQ(Numbers()->GetEditorMode(), opens);
        if (opens && NumberEditor()) {
            EXPECT_EQ(NumberEditor()->text(), QString(QChar::fromLatin1(t.c)).toLower());
        }
        LeaveTheEditor();
        shell.boxes.clear();
    }
    EXPECT_EQ(Count("state"), states);
}

// What the user met: a title typed onto a German cell, a name onto an
// English one. The grid as it looks afterwards is kept in the build's
// screenshot folder.
TEST_P(POITypedText, TypedWordsChangeNothing)
{
    ClickTheCell();
    const std::string before = Snapshot();
    for (const char c : std::string("Saal - Nord. St. Mary's (1) [x] {y} \"z\"!"))
        windowkeys::Character(c);
    Settle();
    LeaveTheEditor();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(Target()->GetSelection(), (TGridRect{1, 3, 1, 3}));
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    const QString name = GetParam() == Grid::Numbers ? "numbers" : "tracks";
    EXPECT_TRUE(form->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poitab-typed-" + name + ".png"));
}

// The grids' own keys keep their commands.
TEST_P(POITypedText, TheGridsKeysKeepTheirCommands)
{
    const bool numbers = GetParam() == Grid::Numbers;
    struct KeyCase {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The selection of the grid afterwards.
        TGridRect selection;
    };
    const KeyCase moves[] = {
        {"Down", Qt::Key_Down, Qt::NoModifier, {1, 4, 1, 4}},
        {"Up", Qt::Key_Up, Qt::NoModifier, {1, 2, 1, 2}},
        {"ShiftDown", Qt::Key_Down, Qt::ShiftModifier, {1, 3, 1, 4}},
        {"CtrlHome", Qt::Key_Home, Qt::ControlModifier, {1, 1, 1, 1}},
        // The numbers grid has one column to move in.
        {"Right", Qt::Key_Right, Qt::NoModifier, numbers ? TGridRect{1, 3, 1, 3} : TGridRect{2, 3, 2, 3}},
        {"Left", Qt::Key_Left, Qt::NoModifier, numbers ? TGridRect{1, 3, 1, 3} : TGridRect{0, 3, 0, 3}},
    };
    for (const KeyCase &k : moves) {
        SCOPED_TRACE(k.name);
        ClickTheCell();
        ASSERT_EQ(Target()->GetSelection(), (TGridRect{1, 3, 1, 3}));
        windowkeys::Key(k.key, k.modifiers);
        Settle();
        EXPECT_EQ(Target()->GetSelection(), k.selection);
    }

    // Delete asks first; No keeps everything.
    ClickTheCell();
    const std::string before = Snapshot();
    shell.answers = {IDNO};
    windowkeys::Key(Qt::Key_Delete);
    Settle();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "DeleteSelectionConfirmation");
    EXPECT_EQ(Snapshot(), before);

    // Insert moves the row down: the number, or the German POI.
    windowkeys::Key(Qt::Key_Insert);
    Settle();
    if (numbers) {
        EXPECT_EQ(project->GetButtonNumber(2).str(), "");
        EXPECT_EQ(project->GetButtonNumber(3).str(), "3");
    } else {
        EXPECT_EQ(sync.GetPOI(1, 2), nullptr);
        ASSERT_NE(sync.GetPOI(1, 3), nullptr);
        EXPECT_EQ(sync.GetPOI(1, 3)->GetTitle().ToUtf8(), "r1s2");
        EXPECT_EQ(sync.GetPOI(0, 2)->GetTitle().ToUtf8(), "r0s2");
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, POITypedText, ::testing::Values(Grid::Numbers, Grid::Tracks), Grids);

class POITypedIntoTheEditor : public POITab {
protected:
    DialogDoubles dialogs;

    void SetUp() override
    {
        POITab::SetUp();
        sync.AddRoute(u"English");
        TCalyraProjectPOI *poi = AddPOI(0, 0, MakeFile("tower.mp3", 10));
        ASSERT_NE(poi, nullptr);
        poi->SetTitle(u"Tower");
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        Settle();
        UserClick(Tracks(), 0, 1);
        ASSERT_TRUE(Editor()->GetVisible());
    }
};

// With the "..." button of the audio row holding the keyboard (the user
// clicked it and cancelled the file chooser), no typed character moves the
// editor to another row or changes the POI; Space presses the button.
TEST_F(POITypedIntoTheEditor, CharactersOnTheFileButtonStayOnTheRow)
{
    ClickLabel(prAudioFile);
    ASSERT_EQ(Editor()->GetSelectedIndex(), prAudioFile);
    TTntButton *button = Editor()->Button();
    ASSERT_TRUE(button->IsShowing());
    userinput::Click(button);
    Settle();
    ASSERT_EQ(dialogs.choosers.size(), 1u);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(focus == button->Widget() || button->Widget()->isAncestorOf(focus))
        << focus->metaObject()->className();
    const TCalyraProjectPOI *poi = sync.GetPOI(0, 0);
    const std::string file = poi->GetAudio()->GetFileName().ToUtf8();
    for (char c = 0x20; c < 0x7F; ++c) {
        SCOPED_TRACE(std::string("typed '") + c + "'");
        // Judged alone: the button given the keyboard again when an earlier
        // character moved away.
        if (Editor()->GetSelectedIndex() != prAudioFile || QApplication::focusWidget() != focus) {
            ClickLabel(prAudioFile);
            userinput::Click(button);
            Settle();
        }
        dialogs.choosers.clear();
        windowkeys::Character(c);
        Settle();
        EXPECT_EQ(Editor()->GetSelectedIndex(), prAudioFile);
        EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), file);
        EXPECT_EQ(poi->GetTitle().ToUtf8(), "Tower");
        EXPECT_TRUE(shell.boxes.empty());
        // Space is the button's own key: it opens the chooser again.
        EXPECT_EQ(dialogs.choosers.size(), c == ' ' ? 1u : 0u);
        EXPECT_EQ(QApplication::focusWidget(), focus);
    }
}

// A file field is not emptied from the keyboard: Ctrl+A selects its text,
// Del empties the box while the typing goes on (the POI keeps its file), and
// when Return ends it the file comes back, as the POI keeps it (the grid's
// menu takes a reference away: Remove reference). The keys reach the box,
// not the grid: no point is selected or deleted.
TEST_F(POITypedIntoTheEditor, AFileFieldEmptiedByKeysGetsItsFileBack)
{
    ClickLabel(prAudioFile);
    userinput::Click(Editor()->TextBox());
    Settle();
    const std::string file = sync.GetPOI(0, 0)->GetAudio()->GetFileName().ToUtf8();
    QLineEdit *box = userinput::Inner<QLineEdit>(Editor()->TextBox());
    if (!box)
        box = qobject_cast<QLineEdit *>(Editor()->TextBox()->Widget());
    ASSERT_NE(box, nullptr);
    windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(box->selectedText().toStdString(), file);
    windowkeys::Key(Qt::Key_Delete);
    Settle();
    EXPECT_EQ(box->text().toStdString(), "");
    EXPECT_EQ(sync.GetPOI(0, 0)->GetAudio()->GetFileName().ToUtf8(), file);
    windowkeys::Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(sync.GetPOI(0, 0)->GetAudio()->GetFileName().ToUtf8(), file);
    EXPECT_EQ(box->text().toStdString(), file);
    EXPECT_EQ(Value(prAudioFile).ToUtf8(), file);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(project->GetPOICount(), 1);
    const TGridRect t = Tracks()->GetSelection();
    EXPECT_EQ((std::vector<int>{t.Left, t.Top, t.Right, t.Bottom}), (std::vector<int>{0, 1, 0, 1}));
}

// In the title field every character is typed into the title, and the
// editor stays on its row.
TEST_F(POITypedIntoTheEditor, CharactersInTheTextFieldAreTyped)
{
    ClickLabel(prTitle);
    ASSERT_EQ(Editor()->GetSelectedIndex(), prTitle);
    userinput::Click(Editor()->TextBox());
    Settle();
    windowkeys::Key(Qt::Key_End);
    std::string title = "Tower";
    for (char c = 0x20; c < 0x7F; ++c) {
        SCOPED_TRACE(std::string("typed '") + c + "'");
        windowkeys::Character(c);
        Settle();
        title += c;
        EXPECT_EQ(Editor()->GetSelectedIndex(), prTitle);
        EXPECT_EQ(sync.GetPOI(0, 0)->GetTitle().ToUtf8(), title);
    }
    EXPECT_TRUE(shell.boxes.empty());
}

// ---- the file rows give a point only what its cell shows ----

// What the point of row 3 holds.
enum class Holds { Film, AudioAndSubtitle, Audio, PictureOnly };

struct FileRowCase {
    const char *name;
    Holds holds;
    int row;             // prAudioFile or prImageFile
    const char *chosen;  // the file chosen with the "..." button
    bool taken;
};

class POIFileRows : public POITypedIntoTheEditor, public ::testing::WithParamInterface<FileRowCase> {
protected:
    // The point of row 3 of route 0, holding what the case says.
    TCalyraProjectPOI *MakePoint(Holds What)
    {
        TCalyraProjectPOI *poi = AddPOI(0, 2, "");
        switch (What) {
        case Holds::Film:
            poi->GetVideo()->SetFileName(u"/m/Film_7.avi");
            break;
        case Holds::AudioAndSubtitle:
            poi->GetAudio()->SetFileName(u"/m/Talk_2.mp3");
            poi->GetSubtitle()->SetFileName(u"/m/Talk_2.srt");
            break;
        case Holds::Audio:
            poi->GetAudio()->SetFileName(u"/m/Talk_2.mp3");
            break;
        case Holds::PictureOnly:
            poi->GetImage()->SetFileName(u"/m/Still.png");
            break;
        }
        poi->SetTitle(u"Kept title");
        Settle();
        return poi;
    }
    int Boxes(const char *Key) const
    {
        int n = 0;
        for (const auto &b : shell.boxes)
            n += b.Text.ToUtf8().starts_with(Key);
        return n;
    }
    // Clicks the label of property Row and chooses File with its "..." button.
    void ChooseWithTheButton(int Row, const std::string &File)
    {
        ClickLabel(Row);
        EXPECT_EQ(Editor()->GetSelectedIndex(), Row);
        dialogs.ChooseFile(WideString::FromUtf8(File));
        userinput::Click(Editor()->Button());
        Settle();
    }
};

// The "..." button of the audio or picture row follows the rule of drops
// and pastes: audio never joins a film, a picture only a point with audio
// and no subtitle. A refused file is named and the point keeps what it held.
TEST_P(POIFileRows, TheButtonAttachesOnlyWhatThePointCanShow)
{
    const FileRowCase k = GetParam();
    TCalyraProjectPOI *poi = MakePoint(k.holds);
    // The chooser takes only files that exist; a picture of the screen's
    // size brings no warning of its own.
    const std::string chosen =
        k.row == prImageFile
            ? dir.write(k.chosen, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x60\0\0\0\x80", 24) +
                                      std::string(16, '\0'))
            : Media(k.chosen);
    const std::string before = (k.row == prAudioFile ? poi->GetAudio() : poi->GetImage())->GetFileName().ToUtf8();
    UserClick(Tracks(), 0, 3);
    ChooseWithTheButton(k.row, chosen);
    ASSERT_EQ(dialogs.choosers.size(), 1u);
    const std::string now = (k.row == prAudioFile ? poi->GetAudio() : poi->GetImage())->GetFileName().ToUtf8();
    EXPECT_EQ(now, k.taken ? chosen : before);
    EXPECT_EQ(Boxes("FilesNotPlaced"), k.taken ? 0 : 1);
    ASSERT_EQ(shell.boxes.size(), k.taken ? 0u : 1u);
    if (!k.taken) {
        EXPECT_NE(shell.boxes[0].Text.ToUtf8().find("'" + chosen + "'"), std::string::npos);
        EXPECT_EQ(Value(k.row).ToUtf8(), before);
    }
    EXPECT_EQ(poi->GetTitle().ToUtf8(), "Kept title");
    EXPECT_EQ(poi->HasVideo(), k.holds == Holds::Film);
}

INSTANTIATE_TEST_SUITE_P(
    Points, POIFileRows,
    ::testing::Values(FileRowCase{"AudioOnAFilm", Holds::Film, prAudioFile, "Talk_3.mp3", false},
                      FileRowCase{"PictureOnAFilm", Holds::Film, prImageFile, "cover.png", false},
                      FileRowCase{"PictureBesideASubtitle", Holds::AudioAndSubtitle, prImageFile, "cover.png", false},
                      FileRowCase{"PictureBesideAudio", Holds::Audio, prImageFile, "cover.png", true},
                      FileRowCase{"AudioBesideAPicture", Holds::PictureOnly, prAudioFile, "Talk_3.mp3", true}),
    [](const auto &i) { return std::string(i.param.name); });

// Typed into the audio row of a film, the path of a sound is refused when
// the typing ends, and the film keeps only its video.
TEST_F(POIFileRows, AudioTypedOntoAFilmIsRefused)
{
    TCalyraProjectPOI *film = MakePoint(Holds::Film);
    const std::string sound = Media("Talk_3.mp3");
    UserClick(Tracks(), 0, 3);
    ClickLabel(prAudioFile);
    userinput::Click(Editor()->TextBox());
    Settle();
    windowkeys::Type(QString::fromStdString(sound));
    Settle();
    EXPECT_FALSE(film->HasAudio());
    EXPECT_EQ(Boxes("FilesNotPlaced"), 0);
    windowkeys::Key(Qt::Key_Return);
    Settle();
    EXPECT_FALSE(film->HasAudio());
    EXPECT_EQ(Boxes("FilesNotPlaced"), 1);
    EXPECT_EQ(Value(prAudioFile).ToUtf8(), "");
    EXPECT_EQ(Editor()->TextBox()->GetText().ToUtf8(), "");
}

// One value for the selected points: when one of them cannot take the file,
// none does.
TEST_F(POIFileRows, ASelectionWithAFilmTakesNoAudio)
{
    TCalyraProjectPOI *film = MakePoint(Holds::Film);
    TCalyraProjectPOI *tower = sync.GetPOI(0, 0);
    const std::string towerFile = tower->GetAudio()->GetFileName().ToUtf8();
    Select(0, 1, 0, 3);
    Settle();
    ChooseWithTheButton(prAudioFile, Media("Talk_3.mp3"));
    EXPECT_EQ(Boxes("FilesNotPlaced"), 1);
    EXPECT_FALSE(film->HasAudio());
    EXPECT_EQ(tower->GetAudio()->GetFileName().ToUtf8(), towerFile);
}

// ---- a file row takes only a file of its kind ----

enum class Given { Typed, Pasted, Chosen };

class POIFileKinds : public POIFileRows {
protected:
    // Gives File to Row of the selected point as the user does: typed over
    // the field's text and Return, pasted over it and Return, or chosen with
    // the "..." button.
    void Give(int Row, const std::string &File, Given How)
    {
        ClickLabel(Row);
        ASSERT_EQ(Editor()->GetSelectedIndex(), Row);
        if (How == Given::Chosen) {
            dialogs.ChooseFile(WideString::FromUtf8(File));
            userinput::Click(Editor()->Button());
            Settle();
            ASSERT_EQ(dialogs.choosers.size(), 1u);
            dialogs.choosers.clear();
            return;
        }
        userinput::Click(Editor()->TextBox());
        Settle();
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        if (How == Given::Typed) {
            windowkeys::Type(QString::fromStdString(File));
        } else {
            QGuiApplication::clipboard()->setText(QString::fromStdString(File));
            windowkeys::Key(Qt::Key_V, Qt::ControlModifier);
        }
        Settle();
        EXPECT_EQ(Editor()->TextBox()->GetText().ToUtf8(), File);
        windowkeys::Key(Qt::Key_Return);
        Settle();
    }
};

// Typed, pasted or chosen with "All files", a file that is not there, is a
// folder, or holds another kind of media than the row's (by its name or its
// contents) is refused: one message names the file and says why, and the
// point keeps its files and title, nothing counts as changed.
TEST_F(POIFileKinds, ARowRefusesAFileThatIsNotOfItsKind)
{
    TCalyraProjectPOI *poi = MakePoint(Holds::Audio);
    const std::string sound = Media("Talk_2.mp3"), still = Media("Still.png");
    poi->GetAudio()->SetFileName(WideString::FromUtf8(sound));
    poi->GetImage()->SetFileName(WideString::FromUtf8(still));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("x.mp3"))));
    const struct {
        const char *name;
        int row;
        std::string file;
        const char *why;  // the message's key
    } cases[] = {
        {"a JPEG picture as audio", prAudioFile, Media("view.jpg"), "AudioFileNotAudio"},
        {"text named .mp3", prAudioFile, dir.write("notes.mp3", "Some words.\n"), "AudioFileNotAudio"},
        {"a video as audio", prAudioFile, Media("Film_7.avi"), "AudioFileNotAudio"},
        {"a picture named .mp3", prAudioFile, dir.write("cover.mp3", mediabytes::Png(50, 60)), "AudioFileNotAudio"},
        {"a path that is not there", prAudioFile, dir.file("Gone.mp3"), "MediaFileNotFound"},
        {"a folder named x.mp3", prAudioFile, dir.file("x.mp3"), "MediaFileNotFound"},
        {"an MP3 as picture", prImageFile, Media("Talk_4.mp3"), "ImageFileNotPicture"},
        {"text named .jpg", prImageFile, dir.write("notes.jpg", "Some words.\n"), "ImageFileNotPicture"},
        {"a picture that is not there", prImageFile, dir.file("Gone.png"), "MediaFileNotFound"},
    };
    UserClick(Tracks(), 0, 3);
    for (Given how : {Given::Typed, Given::Pasted, Given::Chosen}) {
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(k.name) + (how == Given::Typed    ? ", typed"
                                                : how == Given::Pasted ? ", pasted"
                                                                       : ", chosen"));
            // The chooser itself lets no one choose a name that is not there.
            if (how == Given::Chosen && std::string_view(k.why) == "MediaFileNotFound")
                continue;
            shell.boxes.clear();
            events.clear();
            Give(k.row, k.file, how);
            ASSERT_EQ(shell.boxes.size(), 1u);
            const std::string text = shell.boxes[0].Text.ToUtf8();
            EXPECT_TRUE(text.starts_with(k.why)) << text;
            EXPECT_NE(text.find("'" + k.file + "'"), std::string::npos) << text;
            EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), sound);
            EXPECT_EQ(poi->GetImage()->GetFileName().ToUtf8(), still);
            EXPECT_EQ(poi->GetTitle().ToUtf8(), "Kept title");
            EXPECT_EQ(Value(k.row).ToUtf8(), k.row == prAudioFile ? sound : still);
            EXPECT_EQ(Editor()->TextBox()->GetText().ToUtf8(), k.row == prAudioFile ? sound : still);
            EXPECT_FALSE(Editor()->IsEditing());
            EXPECT_TRUE(events.empty());
        }
    }
}

// A file of the row's kind is taken however it comes: sound in the audio
// row (WAV as MP3), a picture in the picture row.
TEST_F(POIFileKinds, ARowTakesAFileOfItsKind)
{
    TCalyraProjectPOI *poi = MakePoint(Holds::Audio);
    UserClick(Tracks(), 0, 3);
    int n = 0;
    for (Given how : {Given::Typed, Given::Pasted, Given::Chosen}) {
        SCOPED_TRACE(int(how));
        const std::string tag = std::to_string(n++);
        const std::string sound = Media("Choir" + tag + ".wav"), still = Media("Nave" + tag + ".png");
        shell.boxes.clear();
        events.clear();
        Give(prAudioFile, sound, how);
        Give(prImageFile, still, how);
        EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), sound);
        EXPECT_EQ(poi->GetImage()->GetFileName().ToUtf8(), still);
        EXPECT_TRUE(shell.boxes.empty());
        EXPECT_EQ(Count("state"), 2);
    }
}

// A picture is taken as a drop takes it: typed, pasted or chosen, one the
// player's screen (96 x 128) cannot show whole is attached with one
// warning, a small one with none.
TEST_F(POIFileKinds, APictureTooLargeForThePlayerIsTakenWithTheDropsWarning)
{
    TCalyraProjectPOI *poi = MakePoint(Holds::Audio);
    UserClick(Tracks(), 0, 3);
    int n = 0;
    for (Given how : {Given::Typed, Given::Pasted, Given::Chosen}) {
        SCOPED_TRACE(int(how));
        const std::string tag = std::to_string(n++);
        const std::string wide = dir.write("Wide" + tag + ".png", mediabytes::Png(200, 100));
        const std::string small = dir.write("Small" + tag + ".png", mediabytes::Png(96, 128));
        shell.boxes.clear();
        Give(prImageFile, wide, how);
        EXPECT_EQ(poi->GetImage()->GetFileName().ToUtf8(), wide);
        EXPECT_EQ(Boxes("FrameSettingsLogoWrongFormat"), 1);
        EXPECT_EQ(shell.boxes.size(), 1u);
        shell.boxes.clear();
        Give(prImageFile, small, how);
        EXPECT_EQ(poi->GetImage()->GetFileName().ToUtf8(), small);
        EXPECT_TRUE(shell.boxes.empty());
    }
}

// A new audio file chosen for a point whose title is the old file's name
// gives the point the new name, as a paste does; a typed title stays.
TEST_F(POIFileRows, ATitleMadeFromTheFileFollowsTheChosenFile)
{
    TCalyraProjectPOI *poi = MakePoint(Holds::Audio);
    poi->GetAudio()->SetFileName(u"/m/Track_006_en.mp3");
    poi->SetTitle(u"Track_006_en");
    UserClick(Tracks(), 0, 3);
    const std::string next = Media("Track_002_en.mp3");
    ChooseWithTheButton(prAudioFile, next);
    EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), next);
    EXPECT_EQ(poi->GetTitle().ToUtf8(), "Track_002_en");
    // The tower's title was typed.
    UserClick(Tracks(), 0, 1);
    const std::string other = Media("Track_009_en.mp3");
    ChooseWithTheButton(prAudioFile, other);
    EXPECT_EQ(sync.GetPOI(0, 0)->GetAudio()->GetFileName().ToUtf8(), other);
    EXPECT_EQ(sync.GetPOI(0, 0)->GetTitle().ToUtf8(), "Tower");
    EXPECT_TRUE(shell.boxes.empty());
}

} // namespace
