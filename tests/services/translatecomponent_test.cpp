#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "services/translationengine.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

namespace {

// Controls that answer with the class names the engine tells apart.
template <typename Base>
struct Named : Base {
    Named(TComponent *owner, TWinControl *parent, const char *cls, const char *name, const char *caption = "")
        : Base(owner), cls(cls)
    {
        this->SetName(WideString(name));
        this->SetParent(parent);
        this->SetCaption(WideString(caption));
    }
    AnsiString ClassName() const override { return AnsiString(cls); }
    const char *cls;
};

struct MainForm : TForm {
    MainForm() : TForm(nullptr) { SetName(WideString("CalyraManagerMainForm")); }
    AnsiString ClassName() const override { return "TCalyraManagerMainForm"; }
};

WideString W(const char *s) { return WideString(s); }

} // namespace

TEST(TranslateComponentTest, ControlsAreTranslatedByNameAndParentChain)
{
    TempDir dir;
    dir.write("0x0809.txt",
              "Dialog=Window title\n"
              "Dialog::Panel1::Label1=Hello||there\n"
              "Dialog::Panel1::Label1->Hint=not for a Unicode label\n"
              "Dialog::Button1=Ok\n"
              "Dialog::Button1->Hint=Press me\n"
              "Dialog::Html1=Grüße\n"
              "Dialog::Edit1=never\n"
              "Dialog::Combo1=never\n"
              "Dialog::Panel1::Plain1=Plain\n"
              "Dialog::Panel1::Plain1->Hint=Plain hint\n"
              "Dialog::Panel1::List1::Column[0]=Name\n");
    TTranslationEngine engine(W("Calyra Manager"), WideString::FromUtf8(dir.path()), W("0x0809"));

    TForm form(nullptr);
    form.SetName(W("Dialog"));
    auto *panel = new Named<TCustomControl>(&form, &form, "TPanel", "Panel1");
    auto *label = new Named<TGraphicControl>(&form, panel, "TTntLabel", "Label1", "designed");
    label->SetShowHint(true);
    auto *button = new Named<TCustomControl>(&form, &form, "TCalyraManagerButton", "Button1", "designed");
    button->SetShowHint(true);
    auto *html = new Named<TGraphicControl>(&form, &form, "TDIHtmlLabel", "Html1");
    auto *edit = new Named<TWinControl>(&form, &form, "TTntEdit", "Edit1", "typed");
    auto *combo = new Named<TWinControl>(&form, &form, "TTntComboBoxEx", "Combo1", "chosen");
    auto *plain = new Named<TGraphicControl>(&form, panel, "TLabel", "Plain1", "designed");
    plain->SetShowHint(true);
    auto *missing = new Named<TGraphicControl>(&form, panel, "TTntLabel", "Missing1", "designed");
    auto *picture = new Named<TGraphicControl>(&form, panel, "TImage", "Image1", "x");
    auto *list = new TTntListView(&form);
    list->SetName(W("List1"));
    list->SetParent(panel);
    list->GetColumns()->Add()->SetCaption(W("designed"));
    list->GetColumns()->Add()->SetCaption(W("designed"));

    EXPECT_EQ(TTranslationEngine::GetSectionPath(label).ToUtf8(), "Dialog::Panel1");
    EXPECT_EQ(TTranslationEngine::GetSectionPath(&form).ToUtf8(), "");

    engine.TranslateComponent(&form);
    EXPECT_EQ(form.GetCaption().ToUtf8(), "Window title");
    EXPECT_EQ(label->GetCaption().ToUtf8(), "Hello\r\nthere");
    EXPECT_EQ(label->GetHint().ToUtf8(), "");  // Unicode labels take no hint
    EXPECT_EQ(button->GetCaption().ToUtf8(), "Ok");
    EXPECT_EQ(button->GetHint().ToUtf8(), "Press me");
    EXPECT_EQ(html->GetCaption().ToUtf8(), "Gr&#252;&#223;e");
    EXPECT_EQ(edit->GetCaption().ToUtf8(), "typed");
    EXPECT_EQ(combo->GetCaption().ToUtf8(), "chosen");
    EXPECT_EQ(plain->GetCaption().ToUtf8(), "Plain");
    EXPECT_EQ(plain->GetHint().ToUtf8(), "Plain hint");
    // A key the pack lacks empties the caption it addresses.
    EXPECT_EQ(missing->GetCaption().ToUtf8(), "");
    EXPECT_EQ(picture->GetCaption().ToUtf8(), "x");
    EXPECT_EQ(list->GetColumns()->GetItem(0)->GetCaption().ToUtf8(), "Name");
    EXPECT_EQ(list->GetColumns()->GetItem(1)->GetCaption().ToUtf8(), "");

    // Without a pack the designed captions stay.
    TTranslationEngine none(W("Calyra Manager"), WideString::FromUtf8(dir.file("none")), W("0x0809"));
    missing->SetCaption(W("designed"));
    none.TranslateComponent(&form, panel);
    EXPECT_EQ(missing->GetCaption().ToUtf8(), "designed");
    // List-view columns take their keys then.
    EXPECT_EQ(list->GetColumns()->GetItem(1)->GetCaption().ToUtf8(), "Column[1]");
    none.TranslateComponent(nullptr, panel);  // no root: nothing
}

TEST(TranslateComponentTest, TheMainWindowCaptionIsNeitherTranslatedNorRecorded)
{
    TempDir dir;
    dir.write("0x0809.txt", "CalyraManagerMainForm=Calyra Manager\n");
    TTranslationEngine engine(W("Calyra Manager"), WideString::FromUtf8(dir.path()), W("0x0809"));
    MainForm form;
    auto *label = new Named<TGraphicControl>(&form, &form, "TTntLabel", "Status", "x");
    engine.TranslateComponent(&form);
    EXPECT_EQ(form.GetCaption().ToUtf8(), "");

    dir.write("0x0809.txt", "Other=1\n");
    engine.SelectLanguage(W("0x0809"));
    engine.SetRecordMissing(true);
    engine.TranslateComponent(&form);
    EXPECT_EQ(form.GetCaption().ToUtf8(), "");
    EXPECT_EQ(label->GetCaption().ToUtf8(), "***MISSING***Status");
    const auto lines = languagepack::Decode(TempDir::read(dir.file("0x0809.txt")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].ToUtf8(), "CalyraManagerMainForm::Status=***MISSING***Status");
    EXPECT_EQ(lines[1].ToUtf8(), "Other=1");
}

TEST(TranslateComponentTest, LabelsOfDerivedClassesFollowTheirBaseClass)
{
    struct ShadowLabel : TLabel {
        using TLabel::TLabel;
        AnsiString ClassName() const override { return "TShadowLabel"; }
    };
    TempDir dir;
    dir.write("0x0809.txt",
              "Form::Plain=Plain text\n"
              "Form::Plain->Hint=Plain hint\n"
              "Form::Unicode=Unicode text\n"
              "Form::Unicode->Hint=never\n");
    TTranslationEngine engine(W("Calyra Manager"), WideString::FromUtf8(dir.path()), W("0x0809"));
    TForm form(nullptr);
    form.SetName(W("Form"));
    auto *plain = new ShadowLabel(&form);
    auto *unicode = new TTntLabel(&form);
    for (auto [label, name] : {std::pair<TLabel *, const char *>{plain, "Plain"}, {unicode, "Unicode"}}) {
        label->SetName(W(name));
        label->SetParent(&form);
        label->SetShowHint(true);
        label->SetHint(W("designed"));
    }
    engine.TranslateComponent(&form);
    EXPECT_EQ(plain->GetCaption().ToUtf8(), "Plain text");
    EXPECT_EQ(plain->GetHint().ToUtf8(), "Plain hint");
    EXPECT_EQ(unicode->GetCaption().ToUtf8(), "Unicode text");
    EXPECT_EQ(unicode->GetHint().ToUtf8(), "designed");
}

TEST(TranslateComponentTest, TheClassLibrarysControlsTakeTheirCaptions)
{
    TempDir dir;
    dir.write("0x0809.txt",
              "Editor::GroupBox1=Message labels\n"
              "Editor::GroupBox1::CheckBox1=Auto play\n"
              "Editor::Panel1=Panel text\n"
              "Editor::Play1=Play\n"
              "Editor::Static1=Total\n");
    TTranslationEngine engine(W("Calyra Manager"), WideString::FromUtf8(dir.path()), W("0x0809"));
    TForm form(nullptr);
    form.SetName(W("Editor"));
    auto named = [&](TControl *c, TWinControl *parent, const char *name) {
        c->SetName(W(name));
        c->SetParent(parent);
        return c;
    };
    auto *group = new TTntGroupBox(&form);
    named(group, &form, "GroupBox1");
    auto *check = new TTntCheckBox(&form);
    named(check, group, "CheckBox1");
    auto *panel = new TPanel(&form);
    named(panel, &form, "Panel1");
    auto *play = new TBitBtn(&form);
    named(play, &form, "Play1");
    auto *total = new TTntStaticText(&form);
    named(total, &form, "Static1");
    engine.TranslateComponent(&form);
    EXPECT_EQ(group->GetCaption().ToUtf8(), "Message labels");
    EXPECT_EQ(check->GetCaption().ToUtf8(), "Auto play");
    EXPECT_EQ(check->Widget()->findChild<QCheckBox *>()->text(), QStringLiteral("Auto play"));
    EXPECT_EQ(panel->GetCaption().ToUtf8(), "Panel text");
    EXPECT_EQ(play->Widget()->findChild<QPushButton *>()->text(), QStringLiteral("Play"));
    EXPECT_EQ(total->GetCaption().ToUtf8(), "Total");
}
