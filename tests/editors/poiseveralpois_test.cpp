// The property editor with several POIs chosen whose values differ: the row
// shows the sign of differing values, "(...)", which is no value. Typed over,
// it gives way to what is typed; a key the row refuses changes no POI; what
// is typed reaches the chosen POIs once, when the typing ends (Return, or the
// keyboard leaving the field), and Escape before that leaves every POI with
// its own value. A file row waits for the end of the typing for one POI too:
// a path half typed is no file.
#include "tests/editors/poitabfixture.h"
#include "tests/support/windowkeys.h"

#include "components/droptargets.h"
#include "editors/poiproperties.h"
#include "model/nativerecords.h"
#include "platform/win/beep.h"
#include "platform/win/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

namespace {

// A row of the editor, how two POIs come to differ in it and what a POI
// holds in it, as text.
struct RowCase {
    const char *name;
    int row;
    std::function<void(TCalyraProjectPOI *, int)> set;  // the POI's own value (0 or 1)
    std::function<std::string(const TCalyraProjectPOI *)> held;
};

std::string Link(uint32_t Code) { return UnpackButtonNumber(Code).c_str(); }

const RowCase kRows[] = {
    {"Title", prTitle, [](TCalyraProjectPOI *p, int i) { p->SetTitle(i ? u"Bell" : u"Arch"); },
     [](const TCalyraProjectPOI *p) { return p->GetTitle().ToUtf8(); }},
    {"Info1", prInfo1, [](TCalyraProjectPOI *p, int i) { p->SetInfoPOI(0, PackButtonNumber(i ? "3" : "2")); },
     [](const TCalyraProjectPOI *p) { return Link(p->GetInfoPOI(0)); }},
    {"IntroJingle", prIntroJingle,
     [](TCalyraProjectPOI *p, int i) { p->SetIntroJinglePOI(PackButtonNumber(i ? "12" : "1a")); },
     [](const TCalyraProjectPOI *p) { return Link(p->GetIntroJinglePOI()); }},
    {"ChainingPOI", prChainingPOI,
     [](TCalyraProjectPOI *p, int i) { p->SetChainingPOICode(PackButtonNumber(i ? "7" : "")); },
     [](const TCalyraProjectPOI *p) { return Link(p->GetChainingPOICode()); }},
    {"SyncCodeMax", prSyncCodeMax, [](TCalyraProjectPOI *p, int i) { p->SetSyncCodeMax(PackButtonNumber(i ? "e" : "4")); },
     [](const TCalyraProjectPOI *p) { return Link(p->GetSyncCodeMax()); }},
    {"SMPTEOffset", prSMPTEOffset, [](TCalyraProjectPOI *p, int i) { p->SetSMPTEOffset(i ? -12 : 40); },
     [](const TCalyraProjectPOI *p) { return std::to_string(p->GetSMPTEOffset()); }},
    {"Volume", prVolume, [](TCalyraProjectPOI *p, int i) { p->SetPoiVolume(i ? 5 : 37); },
     [](const TCalyraProjectPOI *p) { return std::to_string(p->GetPoiVolume()); }},
    {"Loop", prLoop, [](TCalyraProjectPOI *p, int i) { p->SetLoop(i ? 4 : 1); },
     [](const TCalyraProjectPOI *p) { return std::to_string(p->GetLoop()); }},
};

class POISeveralPOIs : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        AddRoutes(1);
        // Two POIs to choose together and a third to choose after them.
        const char *names[] = {"Arch", "Bell", "Crypt"};
        for (int i = 0; i < 3; ++i) {
            TCalyraProjectPOI *poi = AddPOI(0, i, MakeFile(std::string(names[i]) + ".mp3", 10));
            ASSERT_NE(poi, nullptr);
            poi->SetTitle(WideString::FromUtf8(names[i]));
        }
        SetBeepBackend([this](UINT t) { beeps.push_back(t); });
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        Settle();
    }
    void TearDown() override
    {
        SetBeepBackend(nullptr);
        POITab::TearDown();
    }

    TCalyraProjectPOI *A() { return sync.GetPOI(0, 0); }
    TCalyraProjectPOI *B() { return sync.GetPOI(0, 1); }
    TCalyraProjectPOI *C() { return sync.GetPOI(0, 2); }

    // The line edit that shows the selected row's value.
    QLineEdit *FieldEdit() const
    {
        TCalyraValueEditor *ed = Editor();
        if (ed->ComboBox()->GetVisible()) {
            auto *combo = userinput::Inner<QComboBox>(ed->ComboBox());
            return combo ? combo->lineEdit() : nullptr;
        }
        return userinput::Inner<QLineEdit>(ed->TextBox());
    }
    TWinControl *Field() const
    {
        TCalyraValueEditor *ed = Editor();
        return ed->ComboBox()->GetVisible() ? static_cast<TWinControl *>(ed->ComboBox()) : ed->TextBox();
    }
    // The first two POIs chosen as the user does (a click, Shift+Down), and
    // the keyboard given to the field of Row with a click into it.
    void ChooseBothAndTypeInto(int Row)
    {
        UserClick(Tracks(), 0, 1);
        UserKey(Tracks(), Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(Tracks()->GetSelection(), (TGridRect{0, 1, 0, 2}));
        ClickLabel(Row);
        ASSERT_EQ(Editor()->GetSelectedIndex(), Row);
        userinput::Click(Field());
        Settle();
    }
    std::vector<UINT> beeps;
};

// A character none of the number rows can hold, typed after the sign of
// differing values: the error beep, the sign shown again, no POI changed -
// also by the Return and the click on another POI after it.
TEST_F(POISeveralPOIs, ARefusedKeyChangesNoPOI)
{
    for (const RowCase &r : kRows) {
        if (r.row == prTitle)
            continue;
        SCOPED_TRACE(r.name);
        r.set(A(), 0);
        r.set(B(), 1);
        const std::string a = r.held(A()), b = r.held(B());
        ChooseBothAndTypeInto(r.row);
        ASSERT_EQ(Value(r.row).ToUtf8(), "(...)");
        QLineEdit *edit = FieldEdit();
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->text().toStdString(), "(...)");
        beeps.clear();
        events.clear();
        windowkeys::Key(Qt::Key_End);
        windowkeys::Character('q');
        Settle();
        EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
        EXPECT_EQ(edit->text().toStdString(), "(...)");
        EXPECT_EQ(r.held(A()), a);
        EXPECT_EQ(r.held(B()), b);
        windowkeys::Key(Qt::Key_Return);
        Settle();
        EXPECT_EQ(r.held(A()), a);
        EXPECT_EQ(r.held(B()), b);
        UserClick(Tracks(), 0, 3);
        EXPECT_EQ(r.held(A()), a);
        EXPECT_EQ(r.held(B()), b);
        EXPECT_EQ(Count("state"), 0);
    }
}

// What is typed after the sign (End, then the keys) is the value: every
// chosen POI gets it when Return ends the typing, at once - not before.
TEST_F(POISeveralPOIs, TypingOverTheSignGivesEveryPOIWhatWasTypedWhenReturnEndsIt)
{
    const struct {
        int row;
        const char *typed, *shown, *held;
    } cases[] = {
        {prTitle, "Hall", "Hall", "Hall"},       {prInfo1, "5", "5", "5"},
        {prIntroJingle, "2b", "2b", "2b"},       {prSMPTEOffset, "-7", "-7", "-7"},
        {prVolume, "8", "8 %", "8"},             {prLoop, "x5", "x5", "5"},
    };
    for (const auto &k : cases) {
        const RowCase &r = *std::find_if(std::begin(kRows), std::end(kRows), [&](const RowCase &c) { return c.row == k.row; });
        SCOPED_TRACE(r.name);
        r.set(A(), 0);
        r.set(B(), 1);
        r.set(C(), 0);
        const std::string a = r.held(A()), b = r.held(B()), c = r.held(C());
        ChooseBothAndTypeInto(r.row);
        events.clear();
        beeps.clear();
        windowkeys::Key(Qt::Key_End);
        windowkeys::TypeWithCaretKeys(k.typed, [this] { Settle(); });
        EXPECT_EQ(FieldEdit()->text().toStdString(), k.shown);
        EXPECT_TRUE(beeps.empty());
        // While the typing goes on, each POI keeps its own value.
        EXPECT_EQ(r.held(A()), a);
        EXPECT_EQ(r.held(B()), b);
        EXPECT_EQ(Count("state"), 0);
        windowkeys::Key(Qt::Key_Return);
        Settle();
        EXPECT_EQ(r.held(A()), k.held);
        EXPECT_EQ(r.held(B()), k.held);
        EXPECT_EQ(r.held(C()), c);
        EXPECT_EQ(Value(r.row).ToUtf8(), k.shown);
        EXPECT_EQ(Count("state"), 1);
        EXPECT_FALSE(Editor()->IsEditing());
    }
}

// Escape before the typing ended leaves every POI with its own value: a
// path typed into the audio row of two POIs, a title typed over theirs.
TEST_F(POISeveralPOIs, EscapeLeavesEveryPOIWithItsOwnValue)
{
    const std::string file = MakeFile("Dome.mp3", 10);
    const struct {
        int row;
        std::string typed;
    } cases[] = {{prAudioFile, file}, {prTitle, "Dome"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.row);
        const std::string fileA = A()->GetAudio()->GetFileName().ToUtf8(),
                          fileB = B()->GetAudio()->GetFileName().ToUtf8();
        ChooseBothAndTypeInto(k.row);
        ASSERT_EQ(FieldEdit()->text().toStdString(), "(...)");
        events.clear();
        windowkeys::Key(Qt::Key_End);
        windowkeys::TypeWithCaretKeys(k.typed.c_str());
        Settle();
        EXPECT_EQ(FieldEdit()->text().toStdString(), k.typed);
        EXPECT_EQ(A()->GetAudio()->GetFileName().ToUtf8(), fileA);
        EXPECT_EQ(B()->GetAudio()->GetFileName().ToUtf8(), fileB);
        EXPECT_EQ(A()->GetTitle().ToUtf8(), "Arch");
        EXPECT_EQ(B()->GetTitle().ToUtf8(), "Bell");
        windowkeys::Key(Qt::Key_Escape);
        Settle();
        EXPECT_EQ(A()->GetAudio()->GetFileName().ToUtf8(), fileA);
        EXPECT_EQ(B()->GetAudio()->GetFileName().ToUtf8(), fileB);
        EXPECT_EQ(A()->GetTitle().ToUtf8(), "Arch");
        EXPECT_EQ(B()->GetTitle().ToUtf8(), "Bell");
        EXPECT_EQ(FieldEdit()->text().toStdString(), "(...)");
        EXPECT_FALSE(Editor()->IsEditing());
        EXPECT_EQ(Count("state"), 0);
        EXPECT_TRUE(shell.boxes.empty());
        // The chosen POIs again, the typing ended: nothing changes either.
        UserClick(Tracks(), 0, 3);
        EXPECT_EQ(A()->GetTitle().ToUtf8(), "Arch");
        EXPECT_EQ(B()->GetAudio()->GetFileName().ToUtf8(), fileB);
    }
}

// The keyboard leaving the field ends the typing: what was typed goes to the
// POIs it was typed for, not to the POI chosen next; a drop onto one of them
// during the typing keeps what the drop gave it.
TEST_F(POISeveralPOIs, TheTypingGoesToThePOIsItWasTypedFor)
{
    // Another POI chosen with a click.
    ChooseBothAndTypeInto(prTitle);
    events.clear();
    windowkeys::Key(Qt::Key_End);
    windowkeys::Type(QStringLiteral("Nave"));
    Settle();
    EXPECT_EQ(A()->GetTitle().ToUtf8(), "Arch");
    UserClick(Tracks(), 0, 3);
    EXPECT_EQ(A()->GetTitle().ToUtf8(), "Nave");
    EXPECT_EQ(B()->GetTitle().ToUtf8(), "Nave");
    EXPECT_EQ(C()->GetTitle().ToUtf8(), "Crypt");
    EXPECT_EQ(Value(prTitle).ToUtf8(), "Crypt");
    EXPECT_EQ(Count("state"), 1);

    // A file dropped from another program onto the first POI while the
    // keyboard stays in the field: the grid changes under the typing.
    A()->SetTitle(u"Arch");
    B()->SetTitle(u"Bell");
    ChooseBothAndTypeInto(prTitle);
    windowkeys::Key(Qt::Key_End);
    windowkeys::Type(QStringLiteral("Tower"));
    Settle();
    QWidget *focus = QApplication::focusWidget();
    const std::string dropped = Media("Organ.mp3");
    TFileListDataObject data({WideString::FromUtf8(dropped)});
    int x = 0, y = 0;
    Centre(Tracks(), 0, 1, x, y);
    DWORD effect = 0;
    frame->FileDropTarget->DragEnter(&data, MK_LBUTTON, POINTL{x, y}, &effect);
    frame->FileDropTarget->DragOver(MK_LBUTTON, POINTL{x, y}, &effect);
    frame->FileDropTarget->Drop(&data, 0, POINTL{x, y}, &effect);
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), focus);
    EXPECT_EQ(A()->GetAudio()->GetFileName().ToUtf8(), dropped);
    EXPECT_EQ(A()->GetTitle().ToUtf8(), "Organ");
    EXPECT_EQ(B()->GetTitle().ToUtf8(), "Tower");
    EXPECT_EQ(C()->GetTitle().ToUtf8(), "Crypt");
}

// One POI: its file row takes a typed path when the typing ends, not key by
// key: the POI and the title made from its file keep theirs meanwhile.
TEST_F(POISeveralPOIs, AFileRowTakesATypedPathWhenTheTypingEnds)
{
    const std::string file = Media("Choir.mp3");
    const std::string before = A()->GetAudio()->GetFileName().ToUtf8();
    // The title was made from the file ("Arch.mp3"): it follows a new file.
    UserClick(Tracks(), 0, 1);
    ClickLabel(prAudioFile);
    userinput::Click(Field());
    Settle();
    windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
    events.clear();
    windowkeys::TypeWithCaretKeys(file.c_str(), [&] {
        Settle();
        EXPECT_EQ(A()->GetAudio()->GetFileName().ToUtf8(), before);
        EXPECT_EQ(A()->GetTitle().ToUtf8(), "Arch");
    });
    EXPECT_EQ(FieldEdit()->text().toStdString(), file);
    EXPECT_EQ(Count("state"), 0);
    windowkeys::Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(A()->GetAudio()->GetFileName().ToUtf8(), file);
    EXPECT_EQ(A()->GetTitle().ToUtf8(), "Choir");
    EXPECT_EQ(Count("state"), 1);
    EXPECT_TRUE(shell.boxes.empty());
}

} // namespace
