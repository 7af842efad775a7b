// The property editor's entries as a person makes them, with the keyboard
// and the wheel: an entry that is no value yet when the typing ends is
// completed to the one item it begins or refused with the error beep, and
// never changes a POI; typing into a list row replaces the word it shows; a
// POI's own value is never the sign of differing values; and a choice made
// with the wheel on the field that holds the keyboard is a typed value.
#include "tests/editors/poitabfixture.h"
#include "tests/support/keytally.h"
#include "tests/support/privatex.h"
#include "tests/support/windowkeys.h"

#include "editors/poiproperties.h"
#include "model/nativerecords.h"
#include "platform/win/beep.h"
#include "platform/win/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QWheelEvent>
#include <QXmlStreamReader>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class POIEntries : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        AddRoutes(1);
        const char *names[] = {"Arch", "Bell", "Crypt"};
        for (int i = 0; i < 3; ++i) {
            TCalyraProjectPOI *poi = AddPOI(0, i, MakeFile(std::string(names[i]) + ".mp3", 10));
            ASSERT_NE(poi, nullptr);
            poi->SetTitle(WideString::FromUtf8(names[i]));
        }
        // Both remote devices: every device has its item.
        TTableOfContents *toc = project->GetTableOfContents();
        ASSERT_NE(toc, nullptr);
        toc->Record->RemoteSendingRF = 1;
        toc->Record->RemoteSendingIR = 1;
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

    TCalyraProjectPOI *P(int i) { return sync.GetPOI(0, i); }

    QLineEdit *FieldEdit() const
    {
        TCalyraValueEditor *ed = Editor();
        if (ed->ComboBox()->GetVisible()) {
            auto *combo = userinput::Inner<QComboBox>(ed->ComboBox());
            return combo ? combo->lineEdit() : nullptr;
        }
        return userinput::Inner<QLineEdit>(ed->TextBox());
    }
    std::string Shown() const
    {
        QLineEdit *e = FieldEdit();
        return e ? e->text().toStdString() : std::string("<none>");
    }
    TWinControl *Field() const
    {
        TCalyraValueEditor *ed = Editor();
        return ed->ComboBox()->GetVisible() ? static_cast<TWinControl *>(ed->ComboBox()) : ed->TextBox();
    }
    // The first Count POIs chosen as the user does (a click, Shift+Down),
    // and the keyboard given to the field of Row with a click into it.
    void ChooseAndClickInto(int Count, int Row)
    {
        UserClick(Tracks(), 0, 1);
        for (int i = 1; i < Count; ++i)
            UserKey(Tracks(), Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(Tracks()->GetSelection(), (TGridRect{0, 1, 0, Count}));
        ClickLabel(Row);
        ASSERT_EQ(Editor()->GetSelectedIndex(), Row);
        userinput::Click(Field());
        Settle();
        ASSERT_TRUE(Field()->Focused());
    }
    // Ends the typing as the person does: Return, Tab, or a click on
    // another row's label.
    void End(const std::string &How)
    {
        if (How == "Return")
            windowkeys::Key(Qt::Key_Return);
        else if (How == "Tab")
            windowkeys::Key(Qt::Key_Tab);
        else
            ClickLabel(prTitle);
        Settle();
    }
    // A notch of the wheel (Down: towards the end of the list) over the
    // field's box, sent as the window system sends it.
    void Wheel(bool Down)
    {
        QWidget *w = userinput::Inner<QComboBox>(Editor()->ComboBox());
        ASSERT_NE(w, nullptr);
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, Down ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
        Settle();
    }
    // The project saved, then the texts of every element Name in the file,
    // in the file's order, as Qt's XML reader reads them.
    std::vector<std::string> Saved(const QString &Name)
    {
        const std::string path = dir.file("Tour.calyra");
        project->SetFileName(WideString::FromUtf8(path));
        EXPECT_TRUE(project->Save());
        const std::string bytes = TempDir::read(path);
        std::vector<std::string> found;
        if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) {
            found.push_back("(no UTF-16 file)");
            return found;
        }
        std::u16string text((bytes.size() - 2) / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char16_t(uint8_t(bytes[2 + 2 * i]) | (uint8_t(bytes[3 + 2 * i]) << 8));
        QXmlStreamReader xml(QString::fromStdU16String(text));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == Name)
                found.push_back(xml.readElementText().toStdString());
        }
        if (xml.hasError())
            found.push_back("(error: " + xml.errorString().toStdString() + ")");
        return found;
    }
    std::vector<UINT> beeps;
};

// An offset entry that is no number (a lone minus sign, or nothing) when
// the typing ends is refused with the error beep: no POI changes, and the
// field shows what the POIs hold - for three POIs of different offsets and
// for one, ended by Return, Tab or another row.
TEST_F(POIEntries, AnOffsetThatIsNoNumberIsRefusedWithABeep)
{
    const struct {
        int count;
        const char *typed;  // after Ctrl+A for one POI, after End over the sign
        const char *end;
        const char *shown;
    } cases[] = {
        {3, "-", "Return", "(...)"}, {3, "-", "Tab", "(...)"}, {3, "-", "row", "(...)"},
        {1, "-", "Return", "-100"},  {1, "", "Tab", "-100"},   {1, "-", "row", "-100"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.count) + " '" + k.typed + "' " + k.end);
        const int offsets[] = {-100, 250, 0};
        for (int i = 0; i < 3; ++i)
            P(i)->SetSMPTEOffset(offsets[i]);
        ChooseAndClickInto(k.count, prSMPTEOffset);
        ASSERT_EQ(Shown(), k.count == 1 ? "-100" : "(...)");
        events.clear();
        beeps.clear();
        if (k.count == 1) {
            windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
            windowkeys::Key(Qt::Key_Delete);
        } else {
            windowkeys::Key(Qt::Key_End);
        }
        windowkeys::TypeWithCaretKeys(k.typed, [this] { Settle(); });
        Settle();
        ASSERT_EQ(Shown(), k.typed);
        // Nothing is stored while the entry is no number.
        EXPECT_EQ(P(0)->GetSMPTEOffset(), -100);
        EXPECT_TRUE(beeps.empty());
        if (std::string(k.end) == "row") {
            End(k.end);
            EXPECT_EQ(Value(prSMPTEOffset).ToUtf8(), k.shown);
        } else {
            End(k.end);
            EXPECT_EQ(Editor()->GetSelectedIndex(), prSMPTEOffset);
            EXPECT_EQ(Shown(), k.shown);
        }
        EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(P(i)->GetSMPTEOffset(), offsets[i]) << i;
        EXPECT_EQ(Count("state"), 0);
        EXPECT_FALSE(Editor()->IsEditing());
    }
}

// A list entry that begins one item only is completed to it when the
// typing ends, and stored into every chosen POI once; one that begins
// several items, or none, is refused with the error beep and changes none.
TEST_F(POIEntries, AListEntryIsCompletedToTheOneItemItBeginsOrRefused)
{
    const struct {
        int count;
        const char *typed;
        const char *end;
        int device;  // -1: each POI keeps its own
        const char *shown;
    } cases[] = {
        {3, "inf", "Tab", 2, "Infrared"},   {3, "rf", "Return", 3, "RF + IR"}, {3, "inf", "row", 2, "Infrared"},
        {3, "r", "Return", -1, "(...)"},     {1, "inf", "Return", 2, "Infrared"}, {1, "r", "Tab", -1, "None"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.count) + " '" + k.typed + "' " + k.end);
        const int devices[] = {0, 1, 3};
        for (int i = 0; i < 3; ++i)
            P(i)->SetRemoteControlDevice(devices[i]);
        ChooseAndClickInto(k.count, prRemoteDevice);
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        events.clear();
        beeps.clear();
        windowkeys::TypeWithCaretKeys(k.typed, [this] { Settle(); });
        ASSERT_EQ(Shown(), k.typed);
        EXPECT_TRUE(beeps.empty());
        End(k.end);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(P(i)->GetRemoteControlDevice(), k.device >= 0 && i < k.count ? k.device : devices[i]) << i;
        EXPECT_EQ(beeps, k.device >= 0 ? std::vector<UINT>{} : std::vector<UINT>{MB_ICONHAND});
        EXPECT_EQ(Count("state"), k.device >= 0 ? 1 : 0);
        if (std::string(k.end) == "row") {
            EXPECT_EQ(Value(prRemoteDevice).ToUtf8(), k.shown);
        } else {
            EXPECT_EQ(Shown(), k.shown);
        }
    }
}

// The manual's examples of a completed entry, on a new project (no remote
// sensing on): "aut" becomes "Automatic" in the chaining mode; the remote
// device and mode lists hold "None" alone, so the letters of "inf" and "tr"
// that begin no item are refused with the beep and the point keeps "None",
// until infrared sensing is turned on: "inf" then becomes "Infrared".
TEST_F(POIEntries, TheManualsCompletionExamplesHoldOnANewProject)
{
    TTableOfContents *toc = project->GetTableOfContents();
    toc->Record->RemoteSendingRF = 0;
    toc->Record->RemoteSendingIR = 0;
    const struct {
        const char *name;
        bool infrared;
        int row;
        const char *typed;
        std::function<int(TCalyraProjectPOI *)> held;
        int want;  // -1: refused, the point keeps "None"
        const char *shown;
    } cases[] = {
        {"chaining mode", false, prChainingMode, "aut", [](TCalyraProjectPOI *p) { return p->GetChainingType(); }, 2,
         "Automatic"},
        {"remote device, no sensing", false, prRemoteDevice, "inf",
         [](TCalyraProjectPOI *p) { return p->GetRemoteControlDevice(); }, -1, "None"},
        {"remote mode, no sensing", false, prRemoteMode, "tr",
         [](TCalyraProjectPOI *p) { return p->GetRemoteControlMode(); }, -1, "None"},
        {"remote device, infrared on", true, prRemoteDevice, "inf",
         [](TCalyraProjectPOI *p) { return p->GetRemoteControlDevice(); }, 2, "Infrared"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        toc->Record->RemoteSendingIR = k.infrared ? 1 : 0;
        P(0)->SetChainingType(0);
        P(0)->SetRemoteControlDevice(0);
        P(0)->SetRemoteControlMode(0);
        ChooseAndClickInto(1, k.row);
        ASSERT_EQ(Shown(), "None");
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        beeps.clear();
        windowkeys::TypeWithCaretKeys(k.typed, [this] { Settle(); });
        End("Return");
        EXPECT_EQ(Shown(), k.shown);
        EXPECT_EQ(k.held(P(0)), k.want >= 0 ? k.want : 0);
        EXPECT_EQ(beeps.empty(), k.want >= 0);
    }
}

// Typing into a list row that shows one of its words replaces the word, as
// typing over the sign of differing values does, wherever the click put
// the caret: the volume "None" takes "50", a flag's "No" takes "Yes".
TEST_F(POIEntries, TypingIntoAListRowReplacesTheWordItShows)
{
    const struct {
        int row;
        bool caretAtStart;
        const char *typed;
        const char *shown;
        std::function<int(TCalyraProjectPOI *)> held;
        int want;
    } cases[] = {
        {prVolume, false, "50", "50 %", [](TCalyraProjectPOI *p) { return p->GetPoiVolume(); }, 50},
        {prVolume, true, "7", "7 %", [](TCalyraProjectPOI *p) { return p->GetPoiVolume(); }, 7},
        {prNoPause, false, "Yes", "Yes", [](TCalyraProjectPOI *p) { return int(p->GetNoPause()); }, 1},
        {prLoop, true, "x3", "x3", [](TCalyraProjectPOI *p) { return p->GetLoop(); }, 3},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.row) + " " + k.typed);
        P(0)->SetPoiVolume(0);
        P(0)->SetNoPause(false);
        P(0)->SetLoop(0);
        ChooseAndClickInto(1, k.row);
        const std::string word = Shown();
        ASSERT_TRUE(word == "None" || word == "No" || word == "PlayOnce") << word;
        windowkeys::Key(k.caretAtStart ? Qt::Key_Home : Qt::Key_End);
        events.clear();
        beeps.clear();
        windowkeys::TypeWithCaretKeys(k.typed, [this] { Settle(); });
        EXPECT_EQ(Shown(), k.shown);
        EXPECT_TRUE(beeps.empty());
        windowkeys::Key(Qt::Key_Return);
        Settle();
        EXPECT_EQ(k.held(P(0)), k.want);
        EXPECT_EQ(Shown(), k.shown);
        EXPECT_GE(Count("state"), 1);
    }
}

// A POI's own value that reads like the sign of differing values is its
// value: typed after, it keeps what it holds; and two POIs both titled so
// show their common title, not the sign.
TEST_F(POIEntries, AValueThatReadsLikeTheSignIsAValue)
{
    P(0)->SetTitle(u"(...)");
    ChooseAndClickInto(1, prTitle);
    ASSERT_EQ(Shown(), "(...)");
    windowkeys::Key(Qt::Key_End);
    windowkeys::Character('X');
    windowkeys::Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(P(0)->GetTitle().ToUtf8(), "(...)X");
    EXPECT_EQ(Shown(), "(...)X");

    // Escape of a typing over it puts the title back.
    windowkeys::Key(Qt::Key_Home);
    windowkeys::Character('Y');
    Settle();
    EXPECT_EQ(P(0)->GetTitle().ToUtf8(), "Y(...)X");
    windowkeys::Key(Qt::Key_Escape);
    Settle();
    EXPECT_EQ(P(0)->GetTitle().ToUtf8(), "(...)X");

    P(0)->SetTitle(u"(...)");
    P(1)->SetTitle(u"(...)");
    ChooseAndClickInto(2, prTitle);
    windowkeys::Key(Qt::Key_End);
    windowkeys::Character('Z');
    windowkeys::Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(P(0)->GetTitle().ToUtf8(), "(...)Z");
    EXPECT_EQ(P(1)->GetTitle().ToUtf8(), "(...)Z");
}

// The wheel on the field that holds the keyboard chooses as typing does:
// over several POIs nothing is stored while it turns, the last choice goes
// to every POI once when the row is left, and Escape before that leaves
// each POI its own value; for one POI each notch is stored and Escape puts
// the value back.
TEST_F(POIEntries, TheWheelOnTheFieldChoosesAsTypingDoes)
{
    for (const char *end : {"row", "Tab", "Escape"}) {
        SCOPED_TRACE(end);
        const int loops[] = {0, 4, 2};
        for (int i = 0; i < 3; ++i)
            P(i)->SetLoop(loops[i]);
        ChooseAndClickInto(2, prLoop);
        ASSERT_EQ(Shown(), "(...)");
        events.clear();
        Wheel(true);   // the first item: PlayOnce
        Wheel(true);   // LoopForever
        Wheel(true);   // x2
        Wheel(false);  // LoopForever
        EXPECT_EQ(Shown(), "LoopForever");
        EXPECT_EQ(P(0)->GetLoop(), 0);
        EXPECT_EQ(P(1)->GetLoop(), 4);
        EXPECT_EQ(Count("state"), 0);
        EXPECT_TRUE(Editor()->IsEditing());
        const bool escape = std::string(end) == "Escape";
        if (escape) {
            windowkeys::Key(Qt::Key_Escape);
            Settle();
        } else {
            End(end);
        }
        EXPECT_EQ(P(0)->GetLoop(), escape ? 0 : 1);
        EXPECT_EQ(P(1)->GetLoop(), escape ? 4 : 1);
        EXPECT_EQ(P(2)->GetLoop(), 2);
        EXPECT_EQ(Count("state"), escape ? 0 : 1);
        if (escape) {
            EXPECT_EQ(Shown(), "(...)");
        }
    }

    // One POI.
    P(0)->SetLoop(0);
    ChooseAndClickInto(1, prLoop);
    ASSERT_EQ(Shown(), "PlayOnce");
    Wheel(true);
    EXPECT_EQ(P(0)->GetLoop(), 1);
    Wheel(true);
    EXPECT_EQ(P(0)->GetLoop(), 2);
    windowkeys::Key(Qt::Key_Escape);
    Settle();
    EXPECT_EQ(P(0)->GetLoop(), 0);
    EXPECT_EQ(Shown(), "PlayOnce");

    // The empty items that only keep the places of the devices are passed:
    // with radio frequency alone, "Radiofrequency" is the last choice.
    project->GetTableOfContents()->Record->RemoteSendingIR = 0;
    P(0)->SetRemoteControlDevice(0);
    ChooseAndClickInto(1, prRemoteDevice);
    ASSERT_EQ(Shown(), "None");
    beeps.clear();
    Wheel(true);
    Wheel(true);
    EXPECT_EQ(Shown(), "Radiofrequency");
    EXPECT_EQ(P(0)->GetRemoteControlDevice(), 1);
    End("Tab");
    EXPECT_EQ(P(0)->GetRemoteControlDevice(), 1);
    EXPECT_TRUE(beeps.empty());
}

// An entry refused as the typing ends (nothing left in the field, or a list
// entry that begins several items) leaves every chosen POI holding what it
// held when the typing began: for one POI, whose keys were stored one by one
// on the way, as for several, whose typing waited. The field shows that
// value, and the saved file holds it.
TEST_F(POIEntries, ARefusedEntryGivesBackWhatTheTypingBeganWith)
{
    auto erase = [this] {
        windowkeys::Key(Qt::Key_End);
        for (int i = 0; i < 12 && !Shown().empty(); ++i) {
            windowkeys::Key(Qt::Key_Backspace);
            Settle();
        }
    };
    const struct {
        const char *what;
        int row, count;
        std::function<void(TCalyraProjectPOI *)> set;
        std::function<void()> type;
        const char *end;  // "Return", "Tab", or "cell": a click on the next POI
        const char *shown;
        const char *element;
        std::vector<std::string> saved;
    } cases[] = {
        {"volume 80, emptied", prVolume, 1, [](TCalyraProjectPOI *p) { p->SetPoiVolume(80); }, erase, "Tab", "80 %",
         "PoiVolume", {"80"}},
        {"volume 80 of two POIs, emptied", prVolume, 2, [](TCalyraProjectPOI *p) { p->SetPoiVolume(80); }, erase,
         "Tab", "80 %", "PoiVolume", {"80", "80"}},
        {"offset 1500, emptied", prSMPTEOffset, 1, [](TCalyraProjectPOI *p) { p->SetSMPTEOffset(1500); }, erase,
         "Return", "1500", "SMPTEOffset", {"1500"}},
        {"offset 250, 77 typed and erased", prSMPTEOffset, 1, [](TCalyraProjectPOI *p) { p->SetSMPTEOffset(250); },
         [this] {
             windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
             windowkeys::Type(QStringLiteral("77"));
             Settle();
             windowkeys::Key(Qt::Key_Backspace);
             windowkeys::Key(Qt::Key_Backspace);
             Settle();
         },
         "cell", nullptr, "SMPTEOffset", {"250"}},
        {"loop x32, two characters erased", prLoop, 1, [](TCalyraProjectPOI *p) { p->SetLoop(32); },
         [this] {
             windowkeys::Key(Qt::Key_End);
             windowkeys::Key(Qt::Key_Backspace);
             Settle();
             windowkeys::Key(Qt::Key_Backspace);
             Settle();
         },
         "Return", "x32", "LoopCount", {"32"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        for (int i = 0; i < 3; ++i) {
            P(i)->SetPoiVolume(0);
            P(i)->SetSMPTEOffset(0);
            P(i)->SetLoop(0);
        }
        for (int i = 0; i < k.count; ++i)
            k.set(P(i));
        ChooseAndClickInto(k.count, k.row);
        const std::string before = Shown();
        beeps.clear();
        k.type();
        // On the way, one POI holds what each key left.
        EXPECT_NE(Shown(), before);
        const std::string end = k.end;
        if (end == "cell")
            UserClick(Tracks(), 0, 2);
        else
            End(end);
        EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
        EXPECT_FALSE(Editor()->IsEditing());
        if (k.row == prVolume && k.count == 1) {
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            EXPECT_TRUE(Editor()->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poi-volume-given-back.png"));
        }
        if (k.shown) {
            EXPECT_EQ(Editor()->GetSelectedIndex(), k.row);
            EXPECT_EQ(Shown(), k.shown);
            EXPECT_EQ(Value(k.row).ToUtf8(), k.shown);
        }
        EXPECT_EQ(Saved(QString::fromLatin1(k.element)), k.saved);
    }
}

// A POI may hold a value that its list does not offer now: a remote device
// the project no longer sends by (Infrared where it sends by radio alone),
// a remote mode where it sends by none. The field shows that value; a
// choice stored on the way and then taken back (Escape), or an entry
// refused as the typing ends, leaves each chosen POI holding it - for one
// POI, whose choices were stored as they came, as for two. The field shows
// it again, and the saved file holds it.
TEST_F(POIEntries, AValueTheListDoesNotOfferIsGivenBack)
{
    auto wheel = [this] { Wheel(true); };
    auto noneTypedAndErased = [this] {
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        windowkeys::TypeWithCaretKeys("None", [this] { Settle(); });
        Settle();
        for (int i = 0; i < 4; ++i) {
            windowkeys::Key(Qt::Key_Backspace);
            Settle();
        }
    };
    const struct {
        const char *what;
        int row, count;
        std::function<void()> type;
        const char *end;  // "Escape", "Return" or "Tab"
        const char *shown;
        const char *element;
        std::vector<std::string> saved;
    } cases[] = {
        {"Infrared, a notch", prRemoteDevice, 1, wheel, "Escape", "Infrared", "RemoteControlIRDevice", {"Enabled"}},
        {"Infrared, None typed and erased", prRemoteDevice, 1, noneTypedAndErased, "Tab", "Infrared",
         "RemoteControlIRDevice", {"Enabled"}},
        {"Infrared, None typed and erased, Return", prRemoteDevice, 1, noneTypedAndErased, "Return", "Infrared",
         "RemoteControlIRDevice", {"Enabled"}},
        {"Infrared of two POIs, a notch", prRemoteDevice, 2, wheel, "Escape", "Infrared", "RemoteControlIRDevice",
         {"Enabled", "Enabled"}},
        {"Infrared of two POIs, None typed and erased", prRemoteDevice, 2, noneTypedAndErased, "Tab", "Infrared",
         "RemoteControlIRDevice", {"Enabled", "Enabled"}},
        {"manual sync, a notch", prRemoteMode, 1, wheel, "Escape", "ManualSync", "RemoteControlMode", {"1"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // Sent by radio alone; for the mode row, by nothing.
        TTableOfContentsRecord *toc = project->GetTableOfContents()->Record;
        toc->RemoteSendingRF = k.row == prRemoteDevice ? 1 : 0;
        toc->RemoteSendingIR = 0;
        for (int i = 0; i < 3; ++i) {
            P(i)->SetRemoteControlDevice(i < k.count && k.row == prRemoteDevice ? prcdInfrared : prcdNone);
            P(i)->SetRemoteControlMode(i < k.count && k.row == prRemoteMode ? 1 : 0);
        }
        ChooseAndClickInto(k.count, k.row);
        ASSERT_EQ(Shown(), k.shown);
        beeps.clear();
        k.type();
        EXPECT_NE(Shown(), k.shown);
        const std::string end = k.end;
        if (end == "Escape") {
            windowkeys::Key(Qt::Key_Escape);
            Settle();
        } else {
            End(end);
            EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
        }
        EXPECT_FALSE(Editor()->IsEditing());
        EXPECT_EQ(Value(k.row).ToUtf8(), k.shown);
        if (end == "Return" && k.count == 1) {
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            EXPECT_TRUE(Editor()->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poi-device-given-back.png"));
        }
        EXPECT_EQ(Editor()->GetSelectedIndex(), k.row);
        EXPECT_EQ(Shown(), k.shown);
        for (int i = 0; i < k.count; ++i) {
            EXPECT_EQ(P(i)->GetRemoteControlDevice(), k.row == prRemoteDevice ? prcdInfrared : prcdNone) << i;
            EXPECT_EQ(P(i)->GetRemoteControlMode(), k.row == prRemoteMode ? 1 : 0) << i;
        }
        EXPECT_EQ(Saved(QString::fromLatin1(k.element)), k.saved);
    }
}

// A notch of the wheel over the field that holds the keyboard steps from
// the value the field shows, also when that value was typed and not stored
// yet: for two POIs of no volume "90" and a notch give 91 %, over the sign
// of differing volumes "50" and a notch 51 %; for one POI the same.
TEST_F(POIEntries, TheWheelStepsFromTheValueTheFieldShows)
{
    const struct {
        int count;
        int volumes[2];
        const char *typed;
        bool down;
        const char *shown;
        std::vector<std::string> saved;
    } cases[] = {
        {2, {0, 0}, "90", true, "91 %", {"91", "91"}},
        {2, {0, 0}, "90", false, "89 %", {"89", "89"}},
        {2, {30, 60}, "50", true, "51 %", {"51", "51"}},
        {1, {0, 0}, "50", true, "51 %", {"51"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.count) + " POIs, " + k.typed + (k.down ? ", down" : ", up"));
        for (int i = 0; i < 3; ++i)
            P(i)->SetPoiVolume(i < 2 ? k.volumes[i] : 0);
        ChooseAndClickInto(k.count, prVolume);
        windowkeys::Key(Qt::Key_End);
        windowkeys::TypeWithCaretKeys(k.typed, [this] { Settle(); });
        ASSERT_EQ(Shown(), std::string(k.typed) + " %");
        Wheel(k.down);
        EXPECT_EQ(Shown(), k.shown);
        End("Return");
        EXPECT_EQ(Shown(), k.shown);
        const int want = std::stoi(k.shown);
        for (int i = 0; i < k.count; ++i)
            EXPECT_EQ(P(i)->GetPoiVolume(), want) << i;
        EXPECT_EQ(Saved(QStringLiteral("PoiVolume")), k.saved);
    }
}

// ---- Through a real X server ----
//
// The keys and clicks of a person through XTest, on a private X server with
// its key repeat on. The test runs in a child process whose windows are on
// that server and waits on what has arrived, counted as it arrives.

constexpr unsigned long kXTab = 0xff09, kXReturn = 0xff0d, kXDelete = 0xffff, kXDown = 0xff54, kXControlL = 0xffe3,
                        kXShiftL = 0xffe1, kXa = 0x61, kXF12 = 0xffc9;
// A key repeat that begins soon and comes often; a screen the tab fits on.
const std::vector<std::string> kRepeatAndRoom = {"-screen", "0", "1400x900x24", "-ardelay", "150", "-arinterval", "15"};

class POIEntriesOnX : public POIEntries {
protected:
    void SetUp() override
    {
        POIEntries::SetUp();
        input = std::make_unique<XTestInput>(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        ASSERT_TRUE(input->Why().empty()) << input->Why();
        form->Widget()->activateWindow();
        ASSERT_TRUE(testsupport::InputTally::Until(
            [this] { return QGuiApplication::focusWindow() == form->Widget()->windowHandle(); }, 30000));
        tally = std::make_unique<testsupport::InputTally>(form->Widget());
    }
    void TearDown() override
    {
        tally.reset();
        input.reset();
        POIEntries::TearDown();
    }
    // Presses and lets go of a key nothing takes notice of (F12: no
    // modifier, whose release would leave Qt's keyboard state holding it),
    // and waits until its release has arrived: every key and click sent
    // before it has; then the messages they posted are handled.
    void AllArrived()
    {
        const int before = tally->releases;
        ASSERT_TRUE(input->Key(kXF12, true, 1));
        ASSERT_TRUE(input->Key(kXF12, false, 1));
        EXPECT_TRUE(testsupport::InputTally::Until(
            [&] { return tally->releases > before && tally->lastReleasedKey == Qt::Key_F12; }, 30000));
        Settle();
    }
    // Key, with the left Ctrl or Shift held when told.
    void Tap(unsigned long Keysym, unsigned long Modifier = 0)
    {
        if (Modifier)
            input->Key(Modifier, true, 1);
        input->Key(Keysym, true, 1);
        input->Key(Keysym, false, 1);
        if (Modifier)
            input->Key(Modifier, false, 1);
        AllArrived();
    }
    // A click of the left button at Pos of Widget.
    void ClickAt(QWidget *Widget, QPoint Pos)
    {
        const QPoint at = Widget->mapToGlobal(Pos);
        input->MoveTo(at.x(), at.y());
        input->Button(1, true, 1);
        input->Button(1, false, 1);
        AllArrived();
    }
    void ClickCell(int Col, int Row)
    {
        const TRect rc = Tracks()->CellRect(Col, Row);
        ClickAt(Tracks()->Widget(), QPoint((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2));
    }
    // The first Count POIs chosen with a click and Shift+Down, the row's
    // label clicked (scrolled into view first, as the person scrolls) and
    // the keyboard given to the field with a click into it.
    void ChooseWithClicks(int Count, int Row)
    {
        ClickCell(0, 1);
        for (int i = 1; i < Count; ++i)
            Tap(kXDown, kXShiftL);
        ASSERT_EQ(Tracks()->GetSelection(), (TGridRect{0, 1, 0, Count}));
        TCalyraValueEditor *ed = Editor();
        const int rh = ed->GetRowHeight();
        ed->VertScrollBar()->SetPosition(Row * rh);
        Settle();
        ClickAt(ed->Widget(), QPoint(20, Row * rh - ed->VertScrollBar()->GetPosition() + rh / 2));
        ASSERT_EQ(ed->GetSelectedIndex(), Row);
        QWidget *field = userinput::Inner<QComboBox>(ed->ComboBox());
        ASSERT_NE(field, nullptr);
        ClickAt(field, QPoint(field->width() / 3, field->height() / 2));
        ASSERT_TRUE(Field()->Focused());
    }

    std::unique_ptr<XTestInput> input;
    std::unique_ptr<testsupport::InputTally> tally;
};

class POIEntriesOnXChild : public POIEntriesOnX {};

} // namespace

// A project that sends by no remote sensing offers "None" alone in the
// remote device and mode lists; POIs hold another value (Infrared, manual
// sync) from their file. The field emptied (Ctrl+A, Delete) and left with
// Tab, Return or a click on another POI is refused with the error beep: the
// empty entry begins "None" as it begins every item, but it is no entry,
// and a list of one item does not complete it. Each POI keeps its value, for
// one POI as for two, and the saved file holds it.
TEST(POIEntriesOnRealX, AnEmptiedListFieldIsRefusedWhateverTheNumberOfItems)
{
    RunOnPrivateX("POIEntriesOnXChild.DISABLED_AnEmptiedListFieldIsRefused", kRepeatAndRoom);
}

TEST_F(POIEntriesOnXChild, DISABLED_AnEmptiedListFieldIsRefused)
{
    const struct {
        const char *what;
        int row, count;
        const char *end;  // "Tab", "Return", or "click": on the next POI
        const char *held;  // what the field shows of the POIs' value
        const char *element;
        std::vector<std::string> saved;
    } cases[] = {
        {"Infrared, Tab", prRemoteDevice, 1, "Tab", "Infrared", "RemoteControlIRDevice", {"Enabled"}},
        {"Infrared, Return", prRemoteDevice, 1, "Return", "Infrared", "RemoteControlIRDevice", {"Enabled"}},
        {"Infrared, a click on another POI", prRemoteDevice, 1, "click", "Infrared", "RemoteControlIRDevice",
         {"Enabled"}},
        {"Infrared of two POIs, Tab", prRemoteDevice, 2, "Tab", "Infrared", "RemoteControlIRDevice",
         {"Enabled", "Enabled"}},
        {"Infrared of two POIs, a click on another POI", prRemoteDevice, 2, "click", "Infrared",
         "RemoteControlIRDevice", {"Enabled", "Enabled"}},
        {"manual sync, Return", prRemoteMode, 1, "Return", "ManualSync", "RemoteControlMode", {"1"}},
        {"manual sync of two POIs, Tab", prRemoteMode, 2, "Tab", "ManualSync", "RemoteControlMode", {"1", "1"}},
    };
    TTableOfContentsRecord *toc = project->GetTableOfContents()->Record;
    toc->RemoteSendingRF = 0;
    toc->RemoteSendingIR = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        for (int i = 0; i < 3; ++i) {
            P(i)->SetRemoteControlDevice(i < k.count && k.row == prRemoteDevice ? prcdInfrared : prcdNone);
            P(i)->SetRemoteControlMode(i < k.count && k.row == prRemoteMode ? 1 : 0);
        }
        frame->RefreshValueEditor();
        ChooseWithClicks(k.count, k.row);
        auto *combo = userinput::Inner<QComboBox>(Editor()->ComboBox());
        ASSERT_EQ(combo->count(), 1);
        ASSERT_EQ(Shown(), k.held);
        events.clear();
        beeps.clear();
        Tap(kXa, kXControlL);
        Tap(kXDelete);
        ASSERT_EQ(Shown(), "");
        const std::string end = k.end;
        if (end == "Tab")
            Tap(kXTab);
        else if (end == "Return")
            Tap(kXReturn);
        else
            ClickCell(0, 3);
        EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
        EXPECT_FALSE(Editor()->IsEditing());
        EXPECT_EQ(Count("state"), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(P(i)->GetRemoteControlDevice(), i < k.count && k.row == prRemoteDevice ? prcdInfrared : prcdNone)
                << i;
            EXPECT_EQ(P(i)->GetRemoteControlMode(), i < k.count && k.row == prRemoteMode ? 1 : 0) << i;
        }
        // The field shows what the POIs hold, where the keyboard stays on it.
        if (end != "click") {
            EXPECT_EQ(Editor()->GetSelectedIndex(), k.row);
            EXPECT_EQ(Shown(), k.held);
            EXPECT_EQ(Value(k.row).ToUtf8(), k.held);
        }
        EXPECT_EQ(Saved(QString::fromLatin1(k.element)), k.saved);
    }
}
