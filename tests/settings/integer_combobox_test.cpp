// The button-number editor and the list editor.
#include "settings/framesettingscombobox.h"
#include "settings/framesettingsinteger.h"
#include "settingsfixture.h"

#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/beep.h"
#include "platform/win/msgbox.h"
#include "settings/frameeditsettings.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Fixture shared by the integer and list editor tests; editors made here are owned by owner.
class ListEditors : public SettingsFixture {
protected:
    TComponent owner{nullptr};
    template <class T>
    T *Make(const char *Item)
    {
        // The editor for the item's row is created and then cast to the editor type the test
        // expects.
        TFrameSettingsEditor *frame = Settings()->CreateItemEditor(&owner, RowOf(Item), false);
        T *editor = dynamic_cast<T *>(frame);
        // EXPECT_NE only records a failed cast and still returns null, so every caller follows
        // with ASSERT_TRUE.
        EXPECT_NE(editor, nullptr) << Item;
        return editor;
    }
};

using IntegerEditor = ListEditors;
using ComboBoxEditor = ListEditors;

TEST_F(IntegerEditor, EveryKeystrokeStoresThePackedCodeAndMarksTheProject)
{
    TFrameSettingsEditorInteger *e = Make<TFrameSettingsEditorInteger>("Auto-play");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->TntEditValue->GetText(), WideString());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(project->IsModified());

    // A text a number cannot hold keeps what a number can: "12f" is "12".
    struct Step {
        const char16_t *text;
        const char16_t *shown;
        uint32_t code;
    };
    // Each step sets the whole text. shown is what the field keeps and code is the packed form of
    // shown. "123456789" keeps "12345678", eight characters. "1A" packs like "1a". An empty text
    // stores 0.
    const Step steps[] = {
        {u"1", u"1", PackButtonNumber("1")},
        {u"12", u"12", PackButtonNumber("12")},
        {u"12f", u"12", PackButtonNumber("12")},
        {u"1A", u"1A", PackButtonNumber("1a")},
        {u"123456789", u"12345678", PackButtonNumber("12345678")},
        {u"9", u"9", PackButtonNumber("9")},
        {u"", u"", 0},
    };
    for (const Step &s : steps) {
        // Events are cleared on each step so that Count("settings") counts only the notifications
        // of that step.
        events.clear();
        e->TntEditValue->SetText(s.text);
        EXPECT_EQ(e->TntEditValue->GetText(), WideString(s.shown)) << WideString(s.text).ToUtf8();
        EXPECT_EQ(uint32_t(Rec().AutoPlayPOICode), s.code) << WideString(s.text).ToUtf8();
        // Both notifications follow every change of the text.
        EXPECT_GE(Count("settings"), 1) << WideString(s.text).ToUtf8();
    }
    EXPECT_TRUE(project->IsModified());
    EXPECT_EQ(Count("state"), 0);  // already modified by the first keystroke
    // Editing Auto-play's field writes only AutoPlayPOICode; the Main-stream field stays 0.
    EXPECT_EQ(uint32_t(Rec().MainStreamCode), 0u);
}

// Typed with real keys into the settings tab's field of the item: a
// character a button number cannot hold is refused alone with the error
// beep, and what was typed before it stays, stored. "<" stands for Home and
// ">" for Right: the caret moves, nothing is typed.
TEST_F(IntegerEditor, ACharacterTheNumberCannotHoldIsRefusedAlone)
{
    // refused is the number of beeps expected. "12.x!" refuses '.', 'x' and '!'. "1278<>>x34" is
    // traced as follows: Home and two Rights put the caret after "12", 'x' is refused, and "34"
    // goes in there, giving "123478". In "12345678<9" the ninth digit is refused even at the
    // front.
    const struct {
        const char *typed;
        const char *shown;
        int refused;
    } typings[] = {
        {"105f", "105", 1},          {"105.", "105", 1},      {"105-", "105", 1},
        {"105(", "105", 1},          {"105 ", "105", 1},      {"12.x!", "12", 3},
        {"1A", "1A", 0},             {"e0", "e0", 0},         {"123456789", "12345678", 1},
        {"12345678<9", "12345678", 1}, {"1278<>>x34", "123478", 1},
        // A refused character typed over a selection leaves what was selected.
        {"123<>{x", "123", 1},       {"123<}.", "123", 1},
    };
    std::vector<UINT> beeps;
    // Each beep's type is recorded instead of sounded. The backend is reset to nullptr at the end
    // of the test.
    SetBeepBackend([&](UINT t) { beeps.push_back(t); });
    SettingsTabWindow tab;
    ASSERT_NE(tab.tree, nullptr);
    TFrameEditSettings *frame = tab.frame;
    tab.Click("Playback");
    for (const char *item : {"Auto-play", "Main-stream"}) {
        tab.Click(item);
        // The click's queued messages are handled first, so GetCurrentEditor returns the clicked
        // item's editor.
        ProcessMessages();
        auto *e = dynamic_cast<TFrameSettingsEditorInteger *>(frame->GetCurrentEditor());
        ASSERT_NE(e, nullptr) << item;
        // Keys are sent to the QLineEdit inside the wrapper control, so focus is checked against
        // it.
        QLineEdit *edit = userinput::Inner<QLineEdit>(e->TntEditValue);
        ASSERT_NE(edit, nullptr);
        // Reads the record field that belongs to the item under test.
        auto stored = [&] {
            return std::string(item) == "Auto-play" ? uint32_t(Rec().AutoPlayPOICode) : uint32_t(Rec().MainStreamCode);
        };
        for (const auto &t : typings) {
            SCOPED_TRACE(std::string(item) + " typed " + t.typed);
            // Every typing starts from an empty, focused field: click, Ctrl+A, then Backspace.
            userinput::Click(e->TntEditValue);
            ASSERT_EQ(QApplication::focusWidget(), edit);
            windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
            windowkeys::Key(Qt::Key_Backspace);
            ASSERT_EQ(edit->text(), QString());
            beeps.clear();
            windowkeys::TypeWithCaretKeys(t.typed);
            EXPECT_EQ(edit->text().toStdString(), t.shown);
            // The record must hold the packed form of what is shown, so no refused character ever
            // reaches it.
            EXPECT_EQ(stored(), PackButtonNumber(AnsiString(t.shown)));
            // Each refusal is one beep with MB_ICONHAND; a typing with no refusal beeps not at
            // all.
            EXPECT_EQ(beeps, std::vector<UINT>(size_t(t.refused), MB_ICONHAND));
        }
        if (std::string(item) == "Auto-play") {
            userinput::Click(e->TntEditValue);
            windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
            windowkeys::Key(Qt::Key_Backspace);
            // "105f.-" leaves "105", and the picture is taken after the three refused characters.
            for (char c : std::string("105f.-"))
                windowkeys::Character(c);
            // mkpath creates the screenshot directory if it is absent.
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            EXPECT_TRUE(tab.window.Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/settings-autoplay-refused.png"));
        }
    }
    SetBeepBackend(nullptr);
}

TEST_F(IntegerEditor, LoadsLowerCaseAndDefaultsToEmpty)
{
    // The record is set before the editor is made, so the editor loads it. Loading shows "1c" in
    // lower case and neither marks the project nor notifies.
    Rec().MainStreamCode = PackButtonNumber("1C");
    TFrameSettingsEditorInteger *e = Make<TFrameSettingsEditorInteger>("Main-stream");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->TntEditValue->GetText(), WideString(u"1c"));
    EXPECT_FALSE(project->IsModified());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(e->IsDefault());
    // The static IsDefaultValue judges the item from the table of contents by name, without an
    // editor.
    EXPECT_FALSE(TFrameSettingsEditorInteger::IsDefaultValue(u"Main-stream", project->GetTableOfContents()));
    // SetToDefault empties the field and stores 0. The editor then reports itself default, and the
    // project is marked.
    EXPECT_TRUE(e->SetToDefault());
    EXPECT_EQ(e->TntEditValue->GetText(), WideString());
    EXPECT_EQ(uint32_t(Rec().MainStreamCode), 0u);
    EXPECT_TRUE(e->IsDefault());
    EXPECT_TRUE(TFrameSettingsEditorInteger::IsDefaultValue(u"Main-stream", project->GetTableOfContents()));
    EXPECT_TRUE(project->IsModified());
    EXPECT_TRUE(e->CanSetToDefault());
    EXPECT_FALSE(e->CanSendToDevice());
}

TEST_F(IntegerEditor, TheSameCodeStillMarksTheProject)
{
    Rec().AutoPlayPOICode = PackButtonNumber("1a");
    TFrameSettingsEditorInteger *e = Make<TFrameSettingsEditorInteger>("Auto-play");
    ASSERT_TRUE(e);
    // The packed code is unchanged, yet one "settings" and one "state" notification still follow,
    // and the project is marked.
    e->TntEditValue->SetText(u"1A");  // another text, the same code
    EXPECT_EQ(uint32_t(Rec().AutoPlayPOICode), PackButtonNumber("1a"));
    EXPECT_TRUE(project->IsModified());
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_EQ(Count("state"), 1);
}

TEST_F(ComboBoxEditor, ListsOfTheFourItems)
{
    struct Case {
        const char *item;
        int count;
        const char16_t *first, *last;
        bool offset;
    };
    // Each case gives the entry count and the first and last captions. offset says whether the
    // offset field and its label show, which is so only for SMPTE.
    const Case cases[] = {
        {"Group", 16, u"[FrameSettingsEditorComboBox::NoGroup]", u"[FrameSettingsEditorComboBox::Group]15", false},
        {"OutOfChargerPowerStateMode", 2, u"[FrameSettingsEditorComboBox::OutOfChargerStateOff]",
         u"[FrameSettingsEditorComboBox::OutOfChargerStateOn]", false},
        {"TriggerType", 2, u"[FrameSettingsEditorComboBox::V5]", u"[FrameSettingsEditorComboBox::V4]", false},
        {"SMPTE", 4, u"[FrameSettingsEditorComboBox::PAL]", u"[FrameSettingsEditorComboBox::128ms]", true},
    };
    for (const Case &c : cases) {
        TFrameSettingsEditorComboBox *e = Make<TFrameSettingsEditorComboBox>(c.item);
        ASSERT_TRUE(e);
        TTntStringList *items = e->TntComboBoxValue->GetItems();
        ASSERT_EQ(items->Count(), c.count) << c.item;
        EXPECT_EQ(items->Get(0), WideString(c.first)) << c.item;
        EXPECT_EQ(items->Get(c.count - 1), WideString(c.last)) << c.item;
        // With the record as the fixture leaves it, each list selects its first entry and
        // IsDefault holds.
        EXPECT_EQ(e->TntComboBoxValue->GetItemIndex(), 0) << c.item;
        EXPECT_EQ(e->EditOffset->GetVisible(), c.offset) << c.item;
        EXPECT_EQ(e->TntLabelOffset->GetVisible(), c.offset) << c.item;
        EXPECT_TRUE(e->IsDefault()) << c.item;
        // Each editor is deleted before the next one is made.
        delete e;
    }
    EXPECT_FALSE(project->IsModified());
}

TEST_F(ComboBoxEditor, OutOfListValuesAreResetSilentlyOnLoad)
{
    struct Case {
        const char *item;
        int stored;
        int kept;  // what the record holds after loading
    };
    // stored is written to the record before loading, and kept is what must remain. A value past
    // the list goes to 0 (Group 16, SMPTE 4 and 200). Group -1 stays -1, and so does the list's
    // index.
    const Case cases[] = {
        {"Group", 16, 0},      {"Group", 15, 15},      {"Group", -1, -1},
        {"OutOfChargerPowerStateMode", 2, 0},          {"TriggerType", 1, 1},
        {"SMPTE", 3, 3},       {"SMPTE", 4, 0},        {"SMPTE", 200, 0},
    };
    for (const Case &c : cases) {
        TTableOfContentsRecord &r = Rec();
        // Writes stored into the record field that the item's editor loads.
        if (std::string(c.item) == "Group")
            r.RemoteControlChannel = c.stored;
        else if (std::string(c.item) == "OutOfChargerPowerStateMode")
            r.OutOfChargerState = c.stored;
        else if (std::string(c.item) == "TriggerType")
            r.RemoteControlType = c.stored;
        else
            r.SMPTEMode = uint8_t(c.stored);
        TFrameSettingsEditorComboBox *e = Make<TFrameSettingsEditorComboBox>(c.item);
        ASSERT_TRUE(e);
        int now = std::string(c.item) == "Group"                        ? int(r.RemoteControlChannel)
                  : std::string(c.item) == "OutOfChargerPowerStateMode" ? int(r.OutOfChargerState)
                  : std::string(c.item) == "TriggerType"                ? int(r.RemoteControlType)
                                                                        : int(r.SMPTEMode);
        EXPECT_EQ(now, c.kept) << c.item << " " << c.stored;
        EXPECT_EQ(e->TntComboBoxValue->GetItemIndex(), c.kept) << c.item << " " << c.stored;
        delete e;
    }
    // Resetting an out-of-list value neither marks the project nor sends any event.
    EXPECT_FALSE(project->IsModified());
    EXPECT_TRUE(events.empty());
}

TEST_F(ComboBoxEditor, ChoosingAnEntryStoresItNotifyingAtTheDefaultOnly)
{
    TFrameSettingsEditorComboBox *e = Make<TFrameSettingsEditorComboBox>("Group");
    ASSERT_TRUE(e);
    // Sets the index, then calls the change handler as a user's choice does.
    auto choose = [&](int i) {
        e->TntComboBoxValue->SetItemIndex(i);
        e->TntComboBoxValueChange(e->TntComboBoxValue);
    };
    choose(3);
    EXPECT_EQ(int(Rec().RemoteControlChannel), 3);
    // Leaving the default entry 0 gives one "settings" and one "state" notification.
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_EQ(Count("state"), 1);
    choose(7);
    EXPECT_EQ(int(Rec().RemoteControlChannel), 7);
    // 3 to 7 stays off the default, so no further "settings" notification comes; choosing 7 again
    // gives none either.
    EXPECT_EQ(Count("settings"), 1);
    choose(7);
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_FALSE(e->IsDefault());
    choose(0);
    // Coming back to entry 0 notifies again, so "settings" fires only on entering or leaving the
    // default.
    EXPECT_EQ(Count("settings"), 2);
    EXPECT_TRUE(e->IsDefault());
}

TEST_F(ComboBoxEditor, OffsetRules)
{
    // The offset is signed 16-bit, so -5 loads as the text "-5".
    Rec().GlobalSMPTEOffset = int16_t(-5);
    TFrameSettingsEditorComboBox *e = Make<TFrameSettingsEditorComboBox>("SMPTE");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->EditOffset->GetText(), WideString(u"-5"));
    EXPECT_FALSE(project->IsModified());
    struct Case {
        const char16_t *typed;
        const char16_t *shown;
        int stored;
    };
    // A text set whole is an edit of the one before, as a paste over it is
    // (the caret stands at its end): what the offset can hold of it is kept;
    // one that leaves nothing the offset can hold is refused whole.
    const Case cases[] = {
        {u"40000", u"4000", 4000},     {u"-32768", u"-32768", -32768}, {u"32767", u"32767", 32767},
        {u"32768", u"32767", 32767},   {u"abc", u"32767", 32767},      {u"12", u"12", 12},
        {u"-32769", u"-3276", -3276},  {u"0", u"0", 0},
    };
    for (const Case &c : cases) {
        e->EditOffset->SetText(c.typed);
        EXPECT_EQ(e->EditOffset->GetText(), WideString(c.shown)) << WideString(c.typed).ToUtf8();
        // The field is read back through int16_t so that negative offsets compare correctly.
        EXPECT_EQ(int(int16_t(Rec().GlobalSMPTEOffset)), c.stored) << WideString(c.typed).ToUtf8();
    }
    EXPECT_TRUE(project->IsModified());
    // The offset edits marked the project; with mode 0 and the offset last set to 0, the editor is
    // still default.
    EXPECT_TRUE(e->IsDefault());
    e->TntComboBoxValue->SetItemIndex(3);
    e->TntComboBoxValueChange(e->TntComboBoxValue);
    EXPECT_EQ(int(Rec().SMPTEMode), 3);
    EXPECT_FALSE(e->IsDefault());
    // SetToDefault resets both the mode and the offset to 0, and the field shows "0".
    EXPECT_TRUE(e->SetToDefault());
    EXPECT_EQ(int(Rec().SMPTEMode), 0);
    EXPECT_EQ(int(int16_t(Rec().GlobalSMPTEOffset)), 0);
    EXPECT_EQ(e->EditOffset->GetText(), WideString(u"0"));
    EXPECT_TRUE(e->IsDefault());
    EXPECT_TRUE(TFrameSettingsEditorComboBox::IsDefaultValue(u"SMPTE", project->GetTableOfContents()));
}

// Typed with real keys into the settings tab's offset field: a negative
// offset can be typed key by key; a character the offset cannot hold, or one
// that takes it out of -32768..32767, is refused alone with the error beep,
// and what was typed before it stays, stored. "<" stands for Home and ">"
// for Right: the caret moves, nothing is typed.
TEST_F(ComboBoxEditor, TheOffsetTakesEveryNumberItHoldsKeyByKey)
{
    // stored is the record's offset and refused the number of beeps. "25<-" puts '-' in front
    // through Home and is taken; "25-" refuses it at the end. "3000<4" would make 43000, so it is
    // refused. "1000<~" deletes the leading 1, keeping "000", which stores 0.
    const struct {
        const char *typed;
        const char *shown;
        int stored;
        int refused;
    } typings[] = {
        {"1500", "1500", 1500, 0},     {"1500.", "1500", 1500, 1},    {"-", "-", 0, 0},
        {"-25", "-25", -25, 0},        {"25<-", "-25", -25, 0},       {"25-", "25", 25, 1},
        {"40000", "4000", 4000, 1},    {"-32768", "-32768", -32768, 0}, {"32767", "32767", 32767, 0},
        {"-327689", "-32768", -32768, 1}, {"1a2", "12", 12, 1},       {"abc", "", 0, 3},
        {"12<9", "912", 912, 0},       {"3000<4", "3000", 3000, 1},   {"1 000", "1000", 1000, 1},
        // A refused character in the middle keeps the caret where it was.
        {"12<>x3", "132", 132, 1},
        // An edit the offset cannot hold is refused whole: what was selected
        // ("{" Shift+Right, "}" Shift+End) or deleted ("~" Delete, "^"
        // Backspace) stays.
        {"1500<}x", "1500", 1500, 1}, {"32000<>{9", "32000", 32000, 1}, {"-32768<~", "-32768", -32768, 1},
        {"-32768<>^", "-32768", -32768, 1}, {"1000<~", "000", 0, 0},   {"1500<}7", "7", 7, 0},
    };
    std::vector<UINT> beeps;
    SetBeepBackend([&](UINT t) { beeps.push_back(t); });
    SettingsTabWindow tab;
    ASSERT_NE(tab.tree, nullptr);
    TFrameEditSettings *frame = tab.frame;
    tab.Click("Remote Sensing");
    tab.Click("SMPTE");
    ProcessMessages();
    auto *e = dynamic_cast<TFrameSettingsEditorComboBox *>(frame->GetCurrentEditor());
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->EditOffset->IsShowing());
    QLineEdit *edit = userinput::Inner<QLineEdit>(e->EditOffset);
    ASSERT_NE(edit, nullptr);
    for (const auto &t : typings) {
        SCOPED_TRACE(std::string("typed ") + t.typed);
        userinput::Click(e->EditOffset);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        windowkeys::Key(Qt::Key_Backspace);
        ASSERT_EQ(edit->text(), QString());
        // A field emptied by Backspace stores an offset of 0.
        EXPECT_EQ(int(int16_t(Rec().GlobalSMPTEOffset)), 0);
        beeps.clear();
        windowkeys::TypeWithCaretKeys(t.typed);
        EXPECT_EQ(edit->text().toStdString(), t.shown);
        EXPECT_EQ(int(int16_t(Rec().GlobalSMPTEOffset)), t.stored);
        EXPECT_EQ(beeps, std::vector<UINT>(size_t(t.refused), MB_ICONHAND));
    }
    EXPECT_TRUE(project->IsModified());
    userinput::Click(e->EditOffset);
    windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
    // The final '.' is refused, leaving -1500 for the screenshot.
    windowkeys::TypeWithCaretKeys("-1500.");
    EXPECT_EQ(int(int16_t(Rec().GlobalSMPTEOffset)), -1500);
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(tab.window.Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/settings-smpte-offset-typed.png"));
    SetBeepBackend(nullptr);
}

TEST_F(ComboBoxEditor, SetToDefaultOfAnotherListLeavesTheOffset)
{
    Rec().GlobalSMPTEOffset = int16_t(250);
    Rec().RemoteControlType = 1;
    TFrameSettingsEditorComboBox *e = Make<TFrameSettingsEditorComboBox>("TriggerType");
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->IsDefault());
    // Resetting TriggerType writes only RemoteControlType. The SMPTE offset of 250 stays, and one
    // "settings" notification follows.
    EXPECT_TRUE(e->SetToDefault());
    EXPECT_EQ(int(Rec().RemoteControlType), 0);
    EXPECT_EQ(int(int16_t(Rec().GlobalSMPTEOffset)), 250);
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_TRUE(e->IsDefault());
}

}  // namespace
