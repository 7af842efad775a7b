// Every window reads in English: each form and frame is built as the program
// builds it and translated with the English pack beside the program. A text
// that a control had before a translation pass (caption, hint, list-view
// column) and still lacks afterwards fails, and so does any key that the pack
// does not hold and that is looked up, by a window itself or by a translation
// pass over its controls. Menus are opened so that their items are
// translated and looked at too.
#include "editors/editrouteform.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "editors/messageeditorform.h"
#include "platform/files/hostpath.h"
#include "platform/registry/registry.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/treeview.h"
#include "platform/win/input.h"
#include "platform/win/messages.h"
#include "platform/win/msgbox.h"
#include "settings/frameeditsettings.h"
#include "shell/appforms/appforms.h"
#include "shell/appforms/onlineupdateform.h"
#include "shell/appforms/selectlanguageform.h"
#include "dialogs/chooseproductform.h"
#include "dialogs/messageboxform.h"
#include "dialogs/processboxform.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/calyramanagerpopup.h"
#include "services/mainmessages.h"
#include "shell/mainform/shellseams.h"
#include "tests/support/tempdir.h"
#include "transfer/formselectflashcard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Texts that are empty on purpose after translation, by lookup name (section
// and key as the engine builds them), each with its reason.
const std::map<std::string, const char *> kEmptyOnPurpose = {
    {"CalyraManagerMainForm::CalyraManagerButtonEditMenu", "hidden: the window has no Edit menu"},
    {"CalyraManagerMainForm::CalyraManagerButtonPortMenu", "hidden and disabled: the window has no Port menu"},
};

// One text of a control: its caption, its hint or the caption of a list-view
// column.
struct TextSlot {
    TControl *Control;
    int Column;  // -2 caption, -1 hint, 0.. list-view column
    std::string Name;  // lookup name, with "->Hint" or "::Column[k]"
};

WideString TextOf(const TextSlot &Slot)
{
    if (Slot.Column == -2)
        return Slot.Control->GetCaption();
    if (Slot.Column == -1)
        return Slot.Control->GetHint();
    auto *list = dynamic_cast<TCustomListView *>(Slot.Control);
    TListColumns *columns = list ? list->GetColumns() : nullptr;
    TListColumn *column = columns && Slot.Column < columns->Count() ? columns->GetItem(Slot.Column) : nullptr;
    return column ? column->GetCaption() : WideString();
}

void CollectTexts(TControl *Control, std::vector<TextSlot> &Texts)
{
    const std::string section = TTranslationEngine::GetSectionPath(Control).ToUtf8();
    const std::string name = (section.empty() ? "" : section + "::") + Control->GetName().ToUtf8();
    // The main window's own caption stays empty so that a second start finds it.
    if (Control->ClassName() != "TCalyraManagerMainForm")
        Texts.push_back({Control, -2, name});
    Texts.push_back({Control, -1, name + "->Hint"});
    if (auto *list = dynamic_cast<TCustomListView *>(Control))
        for (int k = 0; list->GetColumns() && k < list->GetColumns()->Count(); ++k)
            Texts.push_back({Control, k, name + "::Column[" + std::to_string(k) + "]"});
    if (auto *win = dynamic_cast<TWinControl *>(Control))
        for (int i = 0; i < win->ControlCount(); ++i)
            if (win->GetControl(i))
                CollectTexts(win->GetControl(i), Texts);
}

std::string EnglishPackPath()
{
    return hostpath::ResolveNoCase(hostpath::ProgramFolder(), "Language Packs/0x0809.txt");
}

std::set<std::string> PackNames()
{
    std::set<std::string> names;
    for (const auto &line : languagepack::Decode(TempDir::read(EnglishPackPath()))) {
        const int eq = line.Pos(u"=");
        if (eq > 0)
            names.insert(line.SubString(1, eq - 1).UpperCase().ToUtf8());
    }
    return names;
}

std::string Upper(const std::string &s) { return WideString::FromUtf8(s).UpperCase().ToUtf8(); }

// The program's engine over the English pack, noting every text that a
// translation pass emptied and every key looked up.
class CheckingEngine : public TTranslationEngine {
public:
    using TTranslationEngine::TTranslationEngine;

    WideString Translate(const WideString &Section, const WideString &Key) override
    {
        if (!Key.IsEmpty())
            Found.Asked.insert(Section.IsEmpty() ? Key.ToUtf8() : Section.ToUtf8() + "::" + Key.ToUtf8());
        return TTranslationEngine::Translate(Section, Key);
    }
    void TranslateComponent(TComponent *Root, TControl *Control = nullptr) override
    {
        TControl *top = Control ? Control : dynamic_cast<TControl *>(Root);
        std::vector<TextSlot> texts;
        std::vector<WideString> before;
        if (m_depth == 0 && top) {
            CollectTexts(top, texts);
            for (const auto &s : texts)
                before.push_back(TextOf(s));
        }
        ++m_depth;
        TTranslationEngine::TranslateComponent(Root, Control);
        --m_depth;
        for (size_t i = 0; i < texts.size(); ++i)
            if (!before[i].IsEmpty() && TextOf(texts[i]).IsEmpty())
                Found.Emptied.push_back({texts[i], before[i].ToUtf8()});
    }

    struct Findings {
        std::set<std::string> Asked;
        std::vector<std::pair<TextSlot, std::string>> Emptied;
    };
    Findings Found;

private:
    int m_depth = 0;
};

class EnglishWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        SetTranslationEngineMaker([this](const WideString &Folder, const AnsiString &Language, bool RecordMissing) {
            // A translator's setting: keys the pack lacks are recorded into
            // a copy of it.
            WideString folder = Folder;
            if (m_recording) {
                m_packCopy = m_translatorPacks.write("0x0809.txt", TempDir::read(EnglishPackPath()));
                folder = WideString::FromUtf8(m_translatorPacks.path());
                RecordMissing = true;
            }
            auto *engine = new CheckingEngine(u"Calyra Manager", folder, Language.ToWide());
            engine->SetRecordMissing(RecordMissing);
            engine->SelectLanguage(Language.ToWide());
            m_engine = engine;
            return engine;
        });
        SetPopupMenuBackend([this](TPopupMenu *Menu, int, int) {
            m_popped.push_back(Menu);
            return nullptr;
        });
        // As the program starts: the main window, the splash and the about
        // box, the floating form of the menus.
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        CreateApplicationForms();
        CalyraManagerFormPopup = new TCalyraManagerFormPopup(nullptr);
        ASSERT_EQ(TranslationEngine, m_engine);
        ASSERT_EQ(m_engine->GetCurrentLanguage(), WideString(u"0x0809"));
        // What the building asked for is the main window's test.
        std::swap(m_built, m_engine->Found);
    }
    void TearDown() override
    {
        delete form;
        CalyraManagerMainForm = nullptr;
        FreeApplicationForms();
        delete CalyraManagerFormPopup;
        CalyraManagerFormPopup = nullptr;
        SetPopupMenuBackend(nullptr);
        SetTranslationEngineMaker({});
        registry::SetFolder(std::string());
    }

    // Fails for each text that a pass emptied and that is still empty now,
    // and for each key asked for that the pack lacks; then starts afresh.
    void ExpectEnglish(const std::string &Where)
    {
        for (const auto &[slot, text] : m_engine->Found.Emptied)
            if (TextOf(slot).IsEmpty() && !kEmptyOnPurpose.count(slot.Name))
                ADD_FAILURE() << Where << ": \"" << text << "\" became empty: " << slot.Name;
        for (const auto &name : m_engine->Found.Asked)
            if (!m_pack.count(Upper(name)))
                ADD_FAILURE() << Where << ": the English pack lacks " << name;
        m_engine->Found.Emptied.clear();
        m_engine->Found.Asked.clear();
    }
    // Every item of a menu that is shown has a caption.
    void ExpectItemTexts(TMenuItem *Item, const std::string &Where)
    {
        for (int i = 0; i < Item->Count(); ++i) {
            TMenuItem *sub = Item->GetItem(i);
            if (!sub->GetVisible() || sub->IsLine())
                continue;
            EXPECT_FALSE(sub->GetCaption().IsEmpty()) << Where << ": menu item " << sub->GetName().ToUtf8();
            ExpectItemTexts(sub, Where);
        }
    }
    void ExpectPoppedMenusInEnglish(const std::string &Where)
    {
        for (TPopupMenu *menu : m_popped)
            ExpectItemTexts(menu->GetItems(), Where + " " + menu->GetName().ToUtf8());
        m_popped.clear();
        ExpectEnglish(Where);
    }
    // A form built and translated as its opener does, checked, then freed.
    void CheckDialog(TForm *Dialog, const std::string &Where)
    {
        TranslationEngine->TranslateComponent(Dialog);
        ExpectEnglish(Where);
        delete Dialog;
    }

    // The walks of the tests below.
    void WalkMainWindow();
    void WalkSettingEditors();
    void WalkMenus();
    void WalkDialogs();

    TempDir m_config;
    // With AutoCorrectDictionary on, the engine works on a copy of the pack
    // in this folder.
    bool m_recording = false;
    TempDir m_translatorPacks;
    std::string m_packCopy;
    CheckingEngine *m_engine = nullptr;
    CheckingEngine::Findings m_built;
    std::set<std::string> m_pack = PackNames();
    std::vector<TPopupMenu *> m_popped;
    TCalyraManagerMainForm *form = nullptr;
};

void Click(TWinControl *Control)
{
    QWidget *w = Control->Widget();
    const QPointF at(w->width() / 2, w->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

void EnglishWindows::WalkMainWindow()
{
    std::swap(m_built, m_engine->Found);
    ExpectEnglish("main window");
    // A change of language translates every window again.
    TranslateApplication(form, form);
    ExpectEnglish("main window after a change of language");
}

void EnglishWindows::WalkSettingEditors()
{
    TTntTreeView *tree = FrameEditSettings->TntTreeView;
    const int count = tree->GetItems()->GetCount();
    ASSERT_GT(count, 20);
    for (int i = 0; i < count; ++i) {
        tree->SetSelected(tree->GetItems()->GetItem(i));
        ExpectEnglish("setting " + tree->GetItems()->GetItem(i)->GetText().ToUtf8());
    }
}

void EnglishWindows::WalkMenus()
{
    for (TPopupMenu *menu : {FrameEditPOIs->TntPopupMenuTracks, FrameEditPOIs->TntPopupMenuNumbers,
                             FrameEditRoutes->TntPopupMenu})
        menu->Popup(0, 0);
    ExpectPoppedMenusInEnglish("tab menus");

    SendMessage(form->GetHandle(), WM_TRAY_ICON_NOTIFY, 0, LPARAM(WM_RBUTTONUP));
    ExpectPoppedMenusInEnglish("tray menu");

    for (TCalyraManagerButton *button : {form->CalyraManagerButtonFileMenu, form->CalyraManagerButtonToolsMenu}) {
        Click(button);
        for (int i = 0; i < CalyraManagerFormPopup->ControlCount(); ++i) {
            if (auto *item = dynamic_cast<TCalyraManagerButton *>(CalyraManagerFormPopup->GetControl(i))) {
                EXPECT_FALSE(item->GetCaption().IsEmpty()) << button->GetName().ToUtf8();
            }
        }
        ExpectEnglish(button->GetName().ToUtf8());
        CalyraManagerFormPopup->Hide();
    }
}

void EnglishWindows::WalkDialogs()
{
    // The splash and the about box are translated when the window first shows.
    form->Show();
    ExpectEnglish("splash and about box");
    CheckDialog(new TSelectLanguageForm(form), "language dialog");
    CheckDialog(new TOnlineUpdateForm(form), "online-update dialog");
    CheckDialog(new TChooseProductForm(form), "product dialog");
    CheckDialog(new TSelectFlashCardForm(form), "card dialog");
    CheckDialog(new TEditRouteForm(form), "route dialog");
    CheckDialog(new TMessageEditorForm(form), "message-pack editor");
    // The progress and message boxes are never translated as a whole: they
    // set their texts themselves.
    {
        TProcessBoxDialog progress(nullptr);
        progress.Show();
        ExpectEnglish("progress box");
    }
    for (int buttons = 0; buttons <= 5; ++buttons) {
        TMessageBoxForm box(form);
        box.Prepare(u"Text", u"Information", buttons | MB_ICONINFORMATION);
        ExpectEnglish("message box " + std::to_string(buttons));
    }
}

TEST_F(EnglishWindows, MainWindowAndItsFrames)
{
    WalkMainWindow();
}

TEST_F(EnglishWindows, EverySettingEditor)
{
    WalkSettingEditors();
}

TEST_F(EnglishWindows, MenusOfTheMainWindowAndItsTabs)
{
    WalkMenus();
}

TEST_F(EnglishWindows, Dialogs)
{
    WalkDialogs();
}

class EnglishWindowsForATranslator : public EnglishWindows {
protected:
    void SetUp() override
    {
        m_recording = true;
        EnglishWindows::SetUp();
    }
};

TEST_F(EnglishWindowsForATranslator, NoWindowAddsAMissingLineToThePack)
{
    WalkMainWindow();
    WalkSettingEditors();
    WalkMenus();
    WalkDialogs();
    ASSERT_FALSE(m_packCopy.empty());
    for (const auto &line : languagepack::Decode(TempDir::read(m_packCopy)))
        EXPECT_EQ(line.Pos(u"***MISSING***"), 0) << line.ToUtf8();
    // Nothing to purge or record: the pack is not rewritten.
    EXPECT_EQ(TempDir::read(m_packCopy), TempDir::read(EnglishPackPath()));
}

} // namespace
