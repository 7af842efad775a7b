// Cut, copy, paste and the button-number column's Insert as the user does
// them: clicks on the grids' cells, the editing keys and the application's
// own clipboard. What a paste cannot place is refused or named; a move
// brings back the whole point of interest; an Insert keeps every number with
// its point and pushes nothing past the last row.
#include "poitabfixture.h"

#include "model/nativerecords.h"
#include "model/projectpoi.h"
#include "platform/clipboard/clipboard.h"
#include "platform/vcl/menus.h"
#include "platform/win/keystate.h"
#include "services/messagebox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>

#include <cstring>

namespace {

std::string U8(const WideString &s)
{
    return s.ToUtf8();
}

std::string U8(const AnsiString &s)
{
    return s.str();
}

class POIMoves : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        previous = SetClipboardBackend(nullptr);
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        SetClipboardBackend(previous);
        POITab::TearDown();
    }

    // Scrolls the grids (they follow each other) so that Row is on screen.
    void Reveal(int Row)
    {
        Tracks()->SetTopRow(std::max(1, Row - 2));
        Settle();
    }
    // A press on one cell, the pointer moved with the button held to
    // another and released there: the block between them is selected.
    void DragSelect(TCalyraManagerGrid *g, int c1, int r1, int c2, int r2)
    {
        Reveal(r1);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        Centre(g, c1, r1, x1, y1);
        Centre(g, c2, r2, x2, y2);
        QWidget *w = g->Widget();
        auto send = [&](QEvent::Type type, int x, int y, Qt::MouseButtons held) {
            const QPointF p(x, y);
            QMouseEvent e(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &e);
        };
        send(QEvent::MouseButtonPress, x1, y1, Qt::LeftButton);
        send(QEvent::MouseMove, x2, y2, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, x2, y2, Qt::NoButton);
        Settle();
    }
    void ClickCell(int c, int r)
    {
        Reveal(r);
        UserClick(Tracks(), c, r);
    }
    void ClickNumber(int r)
    {
        Reveal(r);
        UserClick(Numbers(), 1, r);
    }
    void ClickRowNumber(int r)
    {
        Reveal(r);
        UserClick(Numbers(), 0, r);
    }
    // Route 0 holds "/m/r0_<slot>.mp3" in each of Slots, numbered slot + 1.
    void NumberedPoints(std::initializer_list<int> Slots)
    {
        for (int s : Slots) {
            AddPOI(0, s, "/m/r0_" + std::to_string(s) + ".mp3");
            sync.SetButtonNumber(s, AnsiString(std::to_string(s + 1)));
        }
    }
    std::string Clipboard() const { return QGuiApplication::clipboard()->text().toStdString(); }
    std::string File(int route, int slot)
    {
        TCalyraProjectPOI *p = sync.GetPOI(route, slot);
        return p ? U8(p->GetAudio()->GetFileName()) : std::string("-");
    }
    int Boxes(const std::string &Key) const
    {
        int n = 0;
        for (const auto &b : shell.boxes)
            n += U8(b.Text).starts_with(Key);
        return n;
    }

    IClipboardBackend *previous = nullptr;
};

// Everything the user can give a POI, set apart from its defaults.
void Dress(TCalyraProjectPOI *p, int n)
{
    p->SetTitle(WideString::FromUtf8("Typed title " + std::to_string(n)));
    p->SetLoop(3);
    p->SetPoiVolume(40 + n);
    p->SetInfoPOI(0, PackButtonNumber("12"));
    p->SetInfoPOI(2, PackButtonNumber("a4"));
    p->SetIntroJinglePOI(PackButtonNumber("7"));
    p->SetEndingJinglePOI(PackButtonNumber("8"));
    p->SetChainingType(pctAutomatic);
    p->SetChainingPOICode(PackButtonNumber("99"));
    p->SetSyncCodeMax(PackButtonNumber("5"));
    p->SetSMPTEOffset(-250);
    p->SetNoPause(true);
    p->SetNoSeek(true);
    p->SetVolumeKeysOnly(true);
    p->SetRemoteControlDevice(prcdBoth);
    p->SetRemoteControlMode(prcmTrigger);
    p->SetCycleRemoteSync(true);
    p->SetSuspendTeledetection(true);
    p->SetSubset(4);
    p->SetHiddenFromUser(true);
    p->SetIncludeInTransfer(false);
}

// Two POIs hold the same thing: options, title, flags and the four media.
// Read back from a file, "play once" may be stored with another loop count.
void ExpectSame(TCalyraProjectPOI *a, TCalyraProjectPOI *b, bool Reread = false)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(U8(a->GetTitle()), U8(b->GetTitle()));
    EXPECT_EQ(a->GetIncludeInTransfer(), b->GetIncludeInTransfer());
    EXPECT_EQ(U8(a->GetAudio()->GetFileName()), U8(b->GetAudio()->GetFileName()));
    EXPECT_EQ(U8(a->GetImage()->GetFileName()), U8(b->GetImage()->GetFileName()));
    EXPECT_EQ(U8(a->GetSubtitle()->GetFileName()), U8(b->GetSubtitle()->GetFileName()));
    EXPECT_EQ(U8(a->GetVideo()->GetFileName()), U8(b->GetVideo()->GetFileName()));
    EXPECT_EQ(a->GetLoop(), b->GetLoop());
    TPointOfInterestRecord x = *a->GetNativePOI()->Record, y = *b->GetNativePOI()->Record;
    if (Reread)
        x.LoopCount = y.LoopCount;
    const auto *bx = reinterpret_cast<const uint8_t *>(&x);
    const auto *by = reinterpret_cast<const uint8_t *>(&y);
    for (size_t i = 0; i < sizeof(TPointOfInterestRecord); ++i)
        EXPECT_EQ(int(bx[i]), int(by[i])) << "the playback options differ at byte " << i;
}

} // namespace

// ---- an empty field erases nothing ----

TEST_F(POIMoves, AnEmptyCellOfTheCopiedRowLeavesTheTargetsTitle)
{
    AddRoutes(2);
    const std::string hall = Media("Hall.mp3");
    AddPOI(0, 0, hall);
    AddPOI(0, 4, "/m/Old.mp3");
    AddPOI(1, 4, "/m/Crypt.mp3")->SetTitle(u"The crypt");
    // Row 1 (route 1 empty there) onto row 5, the whole rows selected by
    // their numbers.
    ClickRowNumber(1);
    UserKey(Tracks(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(Clipboard(), "\t" + hall + "\t");
    ClickRowNumber(5);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(File(0, 4), hall);
    ASSERT_NE(sync.GetPOI(1, 4), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(1, 4)->GetTitle()), "The crypt");
    EXPECT_EQ(File(1, 4), "/m/Crypt.mp3");
    // A typed text with empty fields between its titles does the same.
    QGuiApplication::clipboard()->setText("\tNew title");
    ClickCell(0, 5);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(U8(sync.GetPOI(0, 4)->GetTitle()), "Hall");
    EXPECT_EQ(U8(sync.GetPOI(1, 4)->GetTitle()), "New title");
}

// ---- a paste that does not fit is refused whole ----

TEST_F(POIMoves, ACutPastedPastTheLastRowIsRefusedAndStaysOnTheClipboard)
{
    AddRoutes(1);
    for (int s : {0, 1, 2})
        AddPOI(0, s, "/m/p" + std::to_string(s) + ".mp3");
    AddPOI(0, 2046, "/m/kept.mp3");
    DragSelect(Tracks(), 0, 1, 0, 3);
    UserKey(Tracks(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(project->GetPOICount(), 1);
    // Row 2047 has room for two of the three.
    ClickCell(0, 2047);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Boxes("CannotPaste"), 1);
    EXPECT_EQ(U8(shell.boxes.back().CaptionKey), "POIs");
    EXPECT_EQ(shell.boxes.back().Flags, 48);
    EXPECT_EQ(File(0, 2046), "/m/kept.mp3");
    EXPECT_EQ(File(0, 2047), "-");
    EXPECT_EQ(Clipboard(), "/m/p0.mp3\r\n/m/p1.mp3\r\n/m/p2.mp3");
    // The same text fits higher up: all three arrive.
    ClickCell(0, 11);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(File(0, 10), "/m/p0.mp3");
    EXPECT_EQ(File(0, 11), "/m/p1.mp3");
    EXPECT_EQ(File(0, 12), "/m/p2.mp3");
    EXPECT_EQ(Boxes("CannotPaste"), 1);
}

struct FitCase {
    const char *name;
    const char16_t *text;
    int column, row;     // the cell clicked
    bool numbers;        // the row selected by its number (numbers and tracks)
    bool refused;
};

class POIPasteFit : public POIMoves, public ::testing::WithParamInterface<FitCase> {};

// Every field that holds something must land: past the last row, right of
// the last route, or a file while only a number is selected, the paste is
// refused whole. Empty fields that fall outside lose nothing.
TEST_P(POIPasteFit, AFieldThatWouldFallOutsideRefusesThePaste)
{
    const FitCase k = GetParam();
    AddRoutes(2);
    // The files named are there.
    QString text = QString::fromStdU16String(k.text);
    text.replace("/m/a.mp3", QString::fromStdString(Media("a.mp3")));
    text.replace("/m/b.mp3", QString::fromStdString(Media("b.mp3")));
    QGuiApplication::clipboard()->setText(text);
    if (k.numbers)
        ClickRowNumber(k.row);
    else if (k.column < 0)
        ClickNumber(k.row);
    else
        ClickCell(k.column, k.row);
    UserKey(k.column < 0 ? Numbers() : Tracks(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Boxes("CannotPaste"), k.refused ? 1 : 0);
    const bool nothing =
        project->GetPOICount() == 0 && project->GetLastButtonNumberIndex() == 0 && project->GetButtonNumber(0).IsEmpty();
    EXPECT_EQ(nothing, k.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, POIPasteFit,
    ::testing::Values(FitCase{"LastRowFits", u"/m/a.mp3", 0, 2048, false, false},
                      FitCase{"PastTheLastRow", u"/m/a.mp3\n/m/b.mp3", 1, 2048, false, true},
                      FitCase{"AnEmptyLineBelowTheLastRow", u"/m/a.mp3\n", 1, 2048, false, false},
                      FitCase{"RightOfTheLastRoute", u"/m/a.mp3\t/m/b.mp3", 1, 4, false, true},
                      FitCase{"EmptyFieldsRightOfTheLastRoute", u"/m/a.mp3\t\t", 1, 4, false, false},
                      FitCase{"ANumberPastTheLastRow", u"1\t/m/a.mp3\n2", 0, 2048, true, true},
                      FitCase{"AFileWhileOnlyANumberIsSelected", u"5\t/m/a.mp3", -1, 3, false, true},
                      FitCase{"ANumberAloneOnANumber", u"5", -1, 3, false, false}),
    [](const auto &i) { return std::string(i.param.name); });

// ---- a move loses nothing ----

TEST_F(POIMoves, CutAndPasteBringBackTheWholePoints)
{
    AddRoutes(2);
    TCalyraProjectPOI *a = AddPOI(0, 0, "/m/Hall.mp3");
    a->GetImage()->SetFileName(u"/m/Hall.jpg");
    Dress(a, 1);
    TCalyraProjectPOI *b = AddPOI(0, 1, "/m/Crypt.mp3");
    b->GetSubtitle()->SetFileName(u"/m/Crypt.srt");
    Dress(b, 2);
    b->SetLoop(0);
    TCalyraProjectPOI *c = AddPOI(1, 0, "");
    c->GetVideo()->SetFileName(u"/m/Film.avi");
    Dress(c, 3);
    sync.SetButtonNumber(0, "101");
    sync.SetButtonNumber(1, "102");
    // What they hold, kept in a route of its own for the comparison.
    ASSERT_EQ(sync.AddRoute(u"Kept"), 2);
    for (auto [from, slot] : {std::pair{a, 0}, std::pair{b, 1}, std::pair{c, 2}}) {
        TCalyraProjectPOI *k = AddPOI(2, 100 + slot, "");
        *k->GetNativePOI()->Record = *from->GetNativePOI()->Record;
        k->SetTitle(from->GetTitle());
        k->SetIncludeInTransfer(from->GetIncludeInTransfer());
        k->GetAudio()->SetFileName(from->GetAudio()->GetFileName());
        k->GetImage()->SetFileName(from->GetImage()->GetFileName());
        k->GetSubtitle()->SetFileName(from->GetSubtitle()->GetFileName());
        k->GetVideo()->SetFileName(from->GetVideo()->GetFileName());
    }

    // Rows 1 and 2 with their numbers, routes 0 and 1.
    DragSelect(Tracks(), 0, 1, 1, 2);
    UserKey(Tracks(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(sync.GetPOI(0, 0), nullptr);
    ClickCell(0, 21);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    ExpectSame(sync.GetPOI(0, 20), sync.GetPOI(2, 100));
    ExpectSame(sync.GetPOI(0, 21), sync.GetPOI(2, 101));
    ExpectSame(sync.GetPOI(1, 20), sync.GetPOI(2, 102));
    EXPECT_EQ(sync.GetPOI(1, 21), nullptr);
    EXPECT_TRUE(shell.boxes.empty());

    // Moved again, with their numbers, they stay whole, and the file keeps
    // what was pasted.
    sync.SetButtonNumber(20, "120");
    ClickRowNumber(21);
    UserKey(Tracks(), Qt::Key_X, Qt::ControlModifier);
    ClickRowNumber(41);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(U8(sync.GetButtonNumber(20)), "");
    EXPECT_EQ(U8(sync.GetButtonNumber(40)), "120");
    ExpectSame(sync.GetPOI(0, 40), sync.GetPOI(2, 100));
    ExpectSame(sync.GetPOI(1, 40), sync.GetPOI(2, 102));
    EXPECT_EQ(sync.GetPOI(0, 20), nullptr);
    EXPECT_TRUE(shell.boxes.empty());
    const std::string path = dir.file("moved.calyra");
    project->SetFileName(WideString::FromUtf8(path));
    ASSERT_TRUE(project->Save());
    TCalyraProjectFile reread(nullptr);
    reread.SetFileName(WideString::FromUtf8(path));
    ProjectFile = &reread;
    const bool loaded = reread.Load();
    ProjectFile = project.get();
    ASSERT_TRUE(loaded);
    for (auto [route, slot, kept] : {std::tuple{0, 21, 101}, std::tuple{0, 40, 100}, std::tuple{1, 40, 102}}) {
        SCOPED_TRACE(std::to_string(route) + "/" + std::to_string(slot));
        ExpectSame(reread.GetRoute(route)->GetPOI(slot), sync.GetPOI(2, kept), true);
    }
}

// A copy leaves its points where they are: its paste, like text from
// elsewhere, brings their files only.
TEST_F(POIMoves, ACopyAndTextFromElsewherePasteFilesOnly)
{
    AddRoutes(1);
    const std::string hall = Media("Hall.mp3");
    Dress(AddPOI(0, 0, hall), 1);
    ClickCell(0, 1);
    UserKey(Tracks(), Qt::Key_C, Qt::ControlModifier);
    ClickCell(0, 3);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(sync.GetPOI(0, 2), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 2)->GetTitle()), "Hall");
    EXPECT_EQ(sync.GetPOI(0, 2)->GetLoop(), 0);
    // The text of a cut typed elsewhere, with a line break after it, is not
    // the cut's own: only the file travels.
    ClickCell(0, 1);
    UserKey(Tracks(), Qt::Key_X, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QString::fromStdString(hall + "\n"));
    ClickCell(0, 5);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(sync.GetPOI(0, 4), nullptr);
    EXPECT_EQ(U8(sync.GetPOI(0, 4)->GetTitle()), "Hall");
    EXPECT_EQ(sync.GetPOI(0, 4)->GetLoop(), 0);
}

// ---- what a cell shows is what its POI holds ----

struct TitleCase {
    const char *name;
    const char *before;   // the name of the POI's audio file
    const char *title;    // its title
    const char *pasted;   // the name of the file pasted
    const char *after;    // its title after the paste
};

class POIPastedTitle : public POIMoves, public ::testing::WithParamInterface<TitleCase> {};

// A title made from the file it named follows the new file; a title the
// user typed stays.
TEST_P(POIPastedTitle, ATitleMadeFromTheFileFollowsIt)
{
    const TitleCase k = GetParam();
    AddRoutes(1);
    TCalyraProjectPOI *p = AddPOI(0, 0, Media(k.before));
    p->SetTitle(WideString::FromUtf8(k.title));
    const std::string pasted = Media(k.pasted);
    QGuiApplication::clipboard()->setText(QString::fromStdString(pasted));
    ClickCell(0, 1);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(U8(p->GetAudio()->GetFileName()), pasted);
    EXPECT_EQ(U8(p->GetTitle()), k.after);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, POIPastedTitle,
    ::testing::Values(
        TitleCase{"MadeFromTheFile", "Track_006_en.mp3", "Track_006_en", "Track_002_en.mp3", "Track_002_en"},
        TitleCase{"Empty", "Track_006_en.mp3", "", "Track_002_en.mp3", "Track_002_en"},
        TitleCase{"Typed", "Track_006_en.mp3", "The chapel", "Track_002_en.mp3", "The chapel"},
        TitleCase{"TaggedTemplate", "Track_006_en.mp3", "<Audio_Name/>", "Track_002_en.mp3", "<Audio_Name/>"}),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(POIMoves, AFileThePointCannotHoldIsNamedAndNotAttached)
{
    AddRoutes(1);
    TCalyraProjectPOI *film = AddPOI(0, 0, "");
    film->GetVideo()->SetFileName(u"/m/Film_7.avi");
    film->SetTitle(u"Film_7");
    sync.SetButtonNumber(0, "1");
    // Audio onto the film, a picture and a subtitle into empty cells, a
    // picture beside the film.
    const std::string talk = Media("Talk_3.mp3"), cover = Media("Cover.jpg"), guide = Media("Guide.srt");
    const std::string still = Media("Still.png");
    QGuiApplication::clipboard()->setText(QString::fromStdString(talk + "\n" + cover + "\n" + guide));
    ClickCell(0, 1);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QString::fromStdString(still));
    ClickCell(0, 1);
    UserKey(Tracks(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(film->HasAudio());
    EXPECT_FALSE(film->HasImage());
    EXPECT_EQ(U8(film->GetVideo()->GetFileName()), "/m/Film_7.avi");
    EXPECT_EQ(project->GetPOICount(), 1);
    ASSERT_EQ(Boxes("FilesNotPlaced"), 2);
    const std::string first = U8(shell.boxes[0].Text);
    for (const std::string &name : {talk, cover, guide})
        EXPECT_NE(first.find("'" + name + "'"), std::string::npos) << first;
    EXPECT_NE(U8(shell.boxes[1].Text).find("'" + still + "'"), std::string::npos);
    EXPECT_EQ(U8(shell.boxes[0].CaptionKey), "POIs");
    // The row is numbered from what its cell shows.
    SetPopupMenuBackend([this](TPopupMenu *Menu, int, int) -> TMenuItem * {
        return Menu == frame->TntPopupMenuNumbers ? frame->PopupNumbersGuessFromFilenames : nullptr;
    });
    UserClick(Numbers(), 1, 1, Qt::RightButton);
    SetPopupMenuBackend({});
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), "7");
}

// ---- Insert in the button-number column ----

TEST_F(POIMoves, InsertedNumberRowsKeepEveryNumberWithItsPoint)
{
    AddRoutes(2);
    NumberedPoints({0, 1, 2, 3, 4});
    AddPOI(1, 3, "/m/r1_3.mp3");
    ClickNumber(2);
    UserKey(Numbers(), Qt::Key_Insert);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), "1");
    EXPECT_EQ(U8(sync.GetButtonNumber(1)), "");
    EXPECT_EQ(File(0, 1), "-");
    for (int s = 1; s < 5; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(U8(sync.GetButtonNumber(s + 1)), std::to_string(s + 1));
        EXPECT_EQ(File(0, s + 1), "/m/r0_" + std::to_string(s) + ".mp3");
    }
    EXPECT_EQ(File(1, 4), "/m/r1_3.mp3");
}

TEST_F(POIMoves, AnInsertThatWouldPushANumberPastTheLastRowIsRefused)
{
    AddRoutes(1);
    AddPOI(0, 2040, "/m/a.mp3");
    sync.SetButtonNumber(2040, "2041");
    sync.SetButtonNumber(2046, "2047");
    sync.SetButtonNumber(2047, "2048");
    ClickNumber(2041);
    UserKey(Numbers(), Qt::Key_Insert);
    ASSERT_EQ(Boxes("CannotInsertNumbers"), 1);
    EXPECT_EQ(shell.boxes[0].Flags, 48);
    EXPECT_EQ(U8(sync.GetButtonNumber(2040)), "2041");
    EXPECT_EQ(U8(sync.GetButtonNumber(2047)), "2048");
    EXPECT_EQ(File(0, 2040), "/m/a.mp3");
    EXPECT_FALSE(project->IsModified() && U8(sync.GetButtonNumber(2041)) != "");
    // With the last row free, the rows move down whole.
    sync.SetButtonNumber(2047, "");
    ClickNumber(2041);
    UserKey(Numbers(), Qt::Key_Insert);
    EXPECT_EQ(Boxes("CannotInsertNumbers"), 1);
    EXPECT_EQ(U8(sync.GetButtonNumber(2041)), "2041");
    EXPECT_EQ(File(0, 2041), "/m/a.mp3");
    EXPECT_EQ(U8(sync.GetButtonNumber(2047)), "2047");
}

// ---- Remove in the button-number column ----

// Removing a number row takes the whole row away: the points of every route
// below move up with their numbers.
TEST_F(POIMoves, RemovedNumberRowsKeepEveryNumberWithItsPoint)
{
    AddRoutes(2);
    NumberedPoints({0, 2, 3, 4});
    AddPOI(1, 3, "/m/r1_3.mp3");
    sync.SetButtonNumber(1, "77");  // a number on a row without points
    ClickNumber(2);
    shell.answers = {IDYES};
    UserKey(Numbers(), Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(U8(shell.boxes[0].Text), "DeleteSelectionConfirmation");
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), "1");
    EXPECT_EQ(File(0, 0), "/m/r0_0.mp3");
    for (int s : {2, 3, 4}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(U8(sync.GetButtonNumber(s - 1)), std::to_string(s + 1));
        EXPECT_EQ(File(0, s - 1), "/m/r0_" + std::to_string(s) + ".mp3");
    }
    EXPECT_EQ(File(1, 2), "/m/r1_3.mp3");
    EXPECT_EQ(U8(sync.GetButtonNumber(4)), "");
    EXPECT_EQ(project->GetPOICount(), 5);
}

// The points of the removed number rows go with the rows, after a question
// that says so; answered No, nothing changes. A cut that closes the gap
// (Shift held) asks it too.
TEST_F(POIMoves, RemovingNumberRowsSaysThatTheirPointsGoWithThem)
{
    AddRoutes(2);
    NumberedPoints({0, 1, 2, 3, 4});
    AddPOI(1, 1, "/m/r1_1.mp3");
    AddPOI(1, 4, "/m/r1_4.mp3");
    ClickNumber(2);
    shell.answers = {IDNO};
    UserKey(Numbers(), Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(U8(shell.boxes[0].Text), "RemoveRowsWithPOIs");
    EXPECT_EQ(shell.boxes[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER);
    EXPECT_EQ(U8(shell.boxes[0].CaptionKey), "POIs");
    for (int s = 0; s < 5; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(U8(sync.GetButtonNumber(s)), std::to_string(s + 1));
        EXPECT_EQ(File(0, s), "/m/r0_" + std::to_string(s) + ".mp3");
    }
    EXPECT_EQ(File(1, 1), "/m/r1_1.mp3");

    // Rows 2 and 3 by the keyboard, then Remove answered Yes.
    ClickNumber(2);
    UserKey(Numbers(), Qt::Key_Down, Qt::ShiftModifier);
    shell.answers = {IDYES};
    UserKey(Numbers(), Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(U8(shell.boxes[1].Text), "RemoveRowsWithPOIs");
    EXPECT_EQ(project->GetPOICount(), 4);
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), "1");
    EXPECT_EQ(File(0, 0), "/m/r0_0.mp3");
    for (int s : {3, 4}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(U8(sync.GetButtonNumber(s - 2)), std::to_string(s + 1));
        EXPECT_EQ(File(0, s - 2), "/m/r0_" + std::to_string(s) + ".mp3");
    }
    EXPECT_EQ(File(1, 1), "-");
    EXPECT_EQ(File(1, 2), "/m/r1_4.mp3");

    // Cut chosen in the menu with Shift held: the question, and No keeps
    // the row.
    ClickNumber(1);
    shell.answers = {IDNO};
    SetKeyStateBackend([](int vk) { return vk == VKS_SHIFT || vk == VKS_LSHIFT; });
    frame->PopupNumbersCut->Click();
    SetKeyStateBackend({});
    ASSERT_EQ(shell.boxes.size(), 3u);
    EXPECT_EQ(U8(shell.boxes[2].Text), "RemoveRowsWithPOIs");
    EXPECT_EQ(File(0, 0), "/m/r0_0.mp3");
    EXPECT_EQ(U8(sync.GetButtonNumber(0)), "1");
}
