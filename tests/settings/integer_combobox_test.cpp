// The button-number editor and the list editor.
#include "settings/framesettingscombobox.h"
#include "settings/framesettingsinteger.h"
#include "settingsfixture.h"

#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/stdctrls.h"

namespace {

class ListEditors : public SettingsFixture {
protected:
    TComponent owner{nullptr};
    template <class T>
    T *Make(const char *Item)
    {
        TFrameSettingsEditor *frame = Settings()->CreateItemEditor(&owner, RowOf(Item), false);
        T *editor = dynamic_cast<T *>(frame);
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

    struct Step {
        const char16_t *text;
        uint32_t code;
    };
    const Step steps[] = {
        {u"1", PackButtonNumber("1")},   {u"12", PackButtonNumber("12")}, {u"12f", 0},
        {u"12", PackButtonNumber("12")}, {u"1A", PackButtonNumber("1a")}, {u"123456789", 0},
        {u"12345678", PackButtonNumber("12345678")}, {u"", 0},
    };
    for (const Step &s : steps) {
        events.clear();
        e->TntEditValue->SetText(s.text);
        EXPECT_EQ(uint32_t(Rec().AutoPlayPOICode), s.code) << WideString(s.text).ToUtf8();
        // Both notifications follow every change of the text.
        EXPECT_GE(Count("settings"), 1) << WideString(s.text).ToUtf8();
    }
    EXPECT_TRUE(project->IsModified());
    EXPECT_EQ(Count("state"), 0);  // already modified by the first keystroke
    EXPECT_EQ(uint32_t(Rec().MainStreamCode), 0u);
}

TEST_F(IntegerEditor, LoadsLowerCaseAndDefaultsToEmpty)
{
    Rec().MainStreamCode = PackButtonNumber("1C");
    TFrameSettingsEditorInteger *e = Make<TFrameSettingsEditorInteger>("Main-stream");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->TntEditValue->GetText(), WideString(u"1c"));
    EXPECT_FALSE(project->IsModified());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(e->IsDefault());
    EXPECT_FALSE(TFrameSettingsEditorInteger::IsDefaultValue(u"Main-stream", project->GetTableOfContents()));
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
        EXPECT_EQ(e->TntComboBoxValue->GetItemIndex(), 0) << c.item;
        EXPECT_EQ(e->EditOffset->GetVisible(), c.offset) << c.item;
        EXPECT_EQ(e->TntLabelOffset->GetVisible(), c.offset) << c.item;
        EXPECT_TRUE(e->IsDefault()) << c.item;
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
    const Case cases[] = {
        {"Group", 16, 0},      {"Group", 15, 15},      {"Group", -1, -1},
        {"OutOfChargerPowerStateMode", 2, 0},          {"TriggerType", 1, 1},
        {"SMPTE", 3, 3},       {"SMPTE", 4, 0},        {"SMPTE", 200, 0},
    };
    for (const Case &c : cases) {
        TTableOfContentsRecord &r = Rec();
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
    EXPECT_FALSE(project->IsModified());
    EXPECT_TRUE(events.empty());
}

TEST_F(ComboBoxEditor, ChoosingAnEntryStoresItNotifyingAtTheDefaultOnly)
{
    TFrameSettingsEditorComboBox *e = Make<TFrameSettingsEditorComboBox>("Group");
    ASSERT_TRUE(e);
    auto choose = [&](int i) {
        e->TntComboBoxValue->SetItemIndex(i);
        e->TntComboBoxValueChange(e->TntComboBoxValue);
    };
    choose(3);
    EXPECT_EQ(int(Rec().RemoteControlChannel), 3);
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_EQ(Count("state"), 1);
    choose(7);
    EXPECT_EQ(int(Rec().RemoteControlChannel), 7);
    EXPECT_EQ(Count("settings"), 1);
    choose(7);
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_FALSE(e->IsDefault());
    choose(0);
    EXPECT_EQ(Count("settings"), 2);
    EXPECT_TRUE(e->IsDefault());
}

TEST_F(ComboBoxEditor, OffsetRules)
{
    Rec().GlobalSMPTEOffset = int16_t(-5);
    TFrameSettingsEditorComboBox *e = Make<TFrameSettingsEditorComboBox>("SMPTE");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->EditOffset->GetText(), WideString(u"-5"));
    EXPECT_EQ(e->EditOffset->GetMaxLength(), 6);
    EXPECT_FALSE(project->IsModified());
    struct Case {
        const char16_t *typed;
        const char16_t *shown;
        int stored;
    };
    const Case cases[] = {
        {u"40000", u"0", 0},       {u"-32768", u"-32768", -32768}, {u"32767", u"32767", 32767},
        {u"32768", u"0", 0},       {u"abc", u"0", 0},              {u"12", u"12", 12},
        {u"-32769", u"0", 0},
    };
    for (const Case &c : cases) {
        e->EditOffset->SetText(c.typed);
        EXPECT_EQ(e->EditOffset->GetText(), WideString(c.shown)) << WideString(c.typed).ToUtf8();
        EXPECT_EQ(int(int16_t(Rec().GlobalSMPTEOffset)), c.stored) << WideString(c.typed).ToUtf8();
    }
    EXPECT_TRUE(project->IsModified());
    EXPECT_TRUE(e->IsDefault());
    e->TntComboBoxValue->SetItemIndex(3);
    e->TntComboBoxValueChange(e->TntComboBoxValue);
    EXPECT_EQ(int(Rec().SMPTEMode), 3);
    EXPECT_FALSE(e->IsDefault());
    EXPECT_TRUE(e->SetToDefault());
    EXPECT_EQ(int(Rec().SMPTEMode), 0);
    EXPECT_EQ(int(int16_t(Rec().GlobalSMPTEOffset)), 0);
    EXPECT_EQ(e->EditOffset->GetText(), WideString(u"0"));
    EXPECT_TRUE(e->IsDefault());
    EXPECT_TRUE(TFrameSettingsEditorComboBox::IsDefaultValue(u"SMPTE", project->GetTableOfContents()));
}

TEST_F(ComboBoxEditor, SetToDefaultOfAnotherListLeavesTheOffset)
{
    Rec().GlobalSMPTEOffset = int16_t(250);
    Rec().RemoteControlType = 1;
    TFrameSettingsEditorComboBox *e = Make<TFrameSettingsEditorComboBox>("TriggerType");
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->IsDefault());
    EXPECT_TRUE(e->SetToDefault());
    EXPECT_EQ(int(Rec().RemoteControlType), 0);
    EXPECT_EQ(int(int16_t(Rec().GlobalSMPTEOffset)), 250);
    EXPECT_EQ(Count("settings"), 1);
    EXPECT_TRUE(e->IsDefault());
}

}  // namespace
