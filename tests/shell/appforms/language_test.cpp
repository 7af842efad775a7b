// The language dialog: which line it selects, what a click translates, and
// the language command around it (Close goes back, OK keeps, a first launch
// opens it while the main window is built).
#include "appformsfixture.h"

#include "components/calyramanagerbutton.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/actnlist.h"
#include "shell/appforms/selectlanguageform.h"
#include "tests/support/userinput.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using namespace appforms_test;

namespace {

// Packs of three languages; each names the owner's label and the title.
void WriteThreePacks(const TempDir &Dir)
{
    // Each pack translates the owner's label and the dialog's title, so a test can tell from
    // either which pack was applied.
    WritePack(Dir, "0x0809", "Owner::LabelA=Hello\r\nSelectLanguageForm::TntLabelTitle=Language\r\n");
    WritePack(Dir, "0x040C", "Owner::LabelA=Bonjour\r\nSelectLanguageForm::TntLabelTitle=Langue\r\n");
    WritePack(Dir, "0x0407", "Owner::LabelA=Hallo\r\nSelectLanguageForm::TntLabelTitle=Sprache\r\n");
}

// A click of the user's mouse on line Index of the shown dialog's list; -1
// clicks below the last line.
void ClickLine(TSelectLanguageForm *Form, int Index)
{
    QListWidget *list = userinput::Inner<QListWidget>(Form->TntListBoxAvailableLanguages);
    ASSERT_NE(list, nullptr);
    if (Index >= 0) {
        userinput::ClickRow(list, Index);
        return;
    }
    // Three pixels above the bottom of the viewport, below the last of the few lines the tests
    // use.
    const QPoint below(list->viewport()->width() / 2, list->viewport()->height() - 3);
    // Guards the click-below case: if a line reached this point the click would select it.
    ASSERT_FALSE(list->indexAt(below).isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, below);
}

class LanguageDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global engine is saved so TearDown can put it back whatever the test installed.
        m_previous = TranslationEngine;
        owner = new TForm(nullptr);
        // The names Owner and LabelA match the Owner::LabelA keys of the packs, so translating the
        // owner changes the label.
        owner->SetName(u"Owner");
        label = new TTntLabel(owner);
        label->SetName(u"LabelA");
        label->SetParent(owner);
    }
    void TearDown() override
    {
        // Deleting the owner also deletes the label, which it owns.
        delete owner;
        TranslationEngine = m_previous;
    }
    void Engine(const WideString &Language)
    {
        // Replacing engine destroys the one before; the global is repointed at once so it never
        // refers to the destroyed engine.
        engine = std::make_unique<TTranslationEngine>(u"Calyra Manager", WideString::FromUtf8(dir.file("packs")),
                                                      Language);
        TranslationEngine = engine.get();
    }

    TempDir dir;
    std::unique_ptr<TTranslationEngine> engine;
    TForm *owner = nullptr;
    TTntLabel *label = nullptr;
    TTranslationEngine *m_previous = nullptr;
};

} // namespace

TEST_F(LanguageDialog, ListsEveryPackAndSelectsTheCurrentLanguage)
{
    WriteThreePacks(dir);
    Engine(u"0x040C");
    TSelectLanguageForm form(owner);
    TTntStringList *items = form.TntListBoxAvailableLanguages->GetItems();
    ASSERT_EQ(items->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items->Get(i), engine->GetLanguageDisplayName(i));
    // Sorted: 0x0407, 0x040C, 0x0809.
    EXPECT_EQ(form.TntListBoxAvailableLanguages->GetItemIndex(), 1);
    EXPECT_EQ(form.GetClientWidth(), 500);
    EXPECT_EQ(form.GetClientHeight(), 319);
}

TEST_F(LanguageDialog, SelectsNothingWithoutAnExactMatch)
{
    struct Case {
        const char *name;
        std::vector<std::string> packs;
        const char16_t *language;
    } cases[] = {
        // The file's spelling differs from the current identifier's.
        {"case", {"0x040c", "0x0407"}, u"0x040C"},
        // The fallback has no file.
        {"fallback", {"0x040C", "0x0407"}, u"0x0809"},
        {"empty", {}, u"0x0809"},
    };
    for (const Case &c : cases) {
        TempDir own;
        for (const auto &p : c.packs)
            own.write("packs/" + p + ".txt", "Owner::LabelA=x\r\n");
        // A file not ending in .txt is not listed as a pack, so the count stays equal to the packs
        // written.
        own.write("packs/readme.md", "not a pack");
        // The form is declared after e, so it is destroyed first, while e is still alive.
        TTranslationEngine e(u"Calyra Manager", WideString::FromUtf8(own.file("packs")), c.language);
        TranslationEngine = &e;
        TSelectLanguageForm form(owner);
        EXPECT_EQ(form.TntListBoxAvailableLanguages->Count(), int(c.packs.size())) << c.name;
        EXPECT_EQ(form.TntListBoxAvailableLanguages->GetItemIndex(), -1) << c.name;
    }
}

TEST_F(LanguageDialog, EachClickTranslatesTheDialogAndTheOwner)
{
    WriteThreePacks(dir);
    Engine(u"0x0809");
    TSelectLanguageForm form(owner);
    form.Show();
    const struct {
        int line;
        const char16_t *language, *label, *title;
    } clicks[] = {{0, u"0x0407", u"Hallo", u"Sprache"},
                  {1, u"0x040C", u"Bonjour", u"Langue"},
                  {0, u"0x0407", u"Hallo", u"Sprache"},
                  {2, u"0x0809", u"Hello", u"Language"}};
    for (const auto &c : clicks) {
        // Lines follow the sorted order: 0 is 0x0407, 1 is 0x040C, 2 is 0x0809.
        ClickLine(&form, c.line);
        EXPECT_EQ(engine->GetCurrentLanguage(), WideString(c.language));
        EXPECT_EQ(label->GetCaption(), WideString(c.label));
        EXPECT_EQ(form.TntLabelTitle->GetCaption(), WideString(c.title));
    }
    // A click beside the lines selects nothing but translates again.
    label->SetCaption(u"changed");
    // The current language stays 0x0809, yet the label changed by hand gets Hello back, so
    // translation ran again.
    ClickLine(&form, -1);
    EXPECT_EQ(engine->GetCurrentLanguage(), WideString(u"0x0809"));
    EXPECT_EQ(label->GetCaption(), WideString(u"Hello"));
}

TEST_F(LanguageDialog, OkCloseAndEscapeEndTheDialog)
{
    WriteThreePacks(dir);
    Engine(u"0x0809");
    struct Case {
        const char *name;
        std::function<void(TSelectLanguageForm *)> act;
        int result;
    } cases[] = {
        {"ok", [](TSelectLanguageForm *f) { Press(f->CalyraManagerButtonOk); }, mrOk},
        {"close", [](TSelectLanguageForm *f) { Press(f->CalyraManagerButtonClose); }, mrCancel},
        {"escape on the form",
         [](TSelectLanguageForm *f) {
             // The focus goes to the form, so Escape is sent to the form and not to its list.
             f->SetFocus();
             QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(f->Widget(), &down);
         },
         mrCancel},
    };
    for (const Case &c : cases) {
        TSelectLanguageForm form(owner);
        // The zero-delay timer fires inside ShowModal's event loop, once the dialog is up.
        QTimer::singleShot(0, [&] { c.act(&form); });
        EXPECT_EQ(ShowModal(&form), c.result) << c.name;
    }
}

TEST_F(LanguageDialog, EscapeInTheListEndsTheDialogAsCloseDoes)
{
    WriteThreePacks(dir);
    Engine(u"0x0809");
    TSelectLanguageForm form(owner);
    QTimer::singleShot(0, [&] {
        form.TntListBoxAvailableLanguages->SetFocus();
        // Falls back to the list's own widget when no widget has the focus.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget()
                                                     : form.TntListBoxAvailableLanguages->Widget();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(focus, &down);
        // A dialog that missed the key ends with OK instead.
        QTimer::singleShot(5000, form.Widget(), [&] { Press(form.CalyraManagerButtonOk); });
    });
    EXPECT_EQ(ShowModal(&form), mrCancel);
}

TEST_F(LanguageDialog, TranslatedWithTheEnglishPackKeepsItsCaptions)
{
    // Uses the program's installed language packs, not the test's.
    TTranslationEngine english(u"Calyra Manager", WideString::FromUtf8(hostpath::ProgramFile("Language Packs")),
                               u"0x0809");
    TranslationEngine = &english;
    TSelectLanguageForm form(owner);
    english.TranslateComponent(&form);
    for (TControl *c : std::initializer_list<TControl *>{&form, form.TntLabelTitle, form.CalyraManagerButtonOk})
        EXPECT_FALSE(c->GetCaption().IsEmpty()) << c->GetName().ToUtf8();
    // The Close button is checked by its hint, not its caption.
    EXPECT_FALSE(form.CalyraManagerButtonClose->GetHint().IsEmpty());
    form.Show();
    Screenshot(&form, "language.png");
}

// ---- The language command of the main window ----

class LanguageCommand : public MainWindowTest {
protected:
    void TearDown() override
    {
        // Only when Build made a form is the engine it built with put back, before the base class
        // deletes the form.
        if (form)
            TranslationEngine = m_formEngine;
        MainWindowTest::TearDown();
    }
    void UsePacks()
    {
        WriteThreePacks(packs);
        // Called after Build, so the engine saved is the one the main window set up.
        m_formEngine = TranslationEngine;
        engine = std::make_unique<TTranslationEngine>(u"Calyra Manager", WideString::FromUtf8(packs.file("packs")),
                                                      u"0x0809");
        TranslationEngine = engine.get();
    }
    // Runs the command; During acts on the open dialog.
    void Run(const std::function<void(TSelectLanguageForm *)> &During)
    {
        // Fires inside the modal loop that Execute runs, where SelectLanguageForm is the open
        // dialog.
        QTimer::singleShot(0, [&] {
            ASSERT_NE(SelectLanguageForm, nullptr);
            During(SelectLanguageForm);
        });
        form->ActionToolTranslation->Execute();
    }

    TempDir packs;
    std::unique_ptr<TTranslationEngine> engine;
    TTranslationEngine *m_formEngine = nullptr;
};

TEST_F(LanguageCommand, CloseAfterThreeClicksGoesBackOkKeeps)
{
    Build();
    UsePacks();
    std::vector<WideString> seen;
    Run([&](TSelectLanguageForm *f) {
        for (int line : {0, 1, 0}) {
            ClickLine(f, line);
            seen.push_back(engine->GetCurrentLanguage());
        }
        Press(f->CalyraManagerButtonClose);
    });
    EXPECT_EQ(seen, (std::vector<WideString>{u"0x0407", u"0x040C", u"0x0407"}));
    // Close goes back to the language current when the dialog opened, 0x0809, after three clicks
    // that each changed it.
    EXPECT_EQ(engine->GetCurrentLanguage(), WideString(u"0x0809"));
    // The global is cleared once the dialog has gone.
    EXPECT_EQ(SelectLanguageForm, nullptr);

    Run([&](TSelectLanguageForm *f) {
        ClickLine(f, 1);
        Press(f->CalyraManagerButtonOk);
    });
    // OK keeps the language clicked last.
    EXPECT_EQ(engine->GetCurrentLanguage(), WideString(u"0x040C"));
}

TEST_F(LanguageCommand, APackAddedMeanwhileIsListedNextTime)
{
    Build();
    UsePacks();
    int before = -1, after = -1;
    Run([&](TSelectLanguageForm *f) {
        before = f->TntListBoxAvailableLanguages->Count();
        Press(f->CalyraManagerButtonOk);
    });
    // Written between two runs of the command; the second dialog reads the folder again and lists
    // four packs.
    WritePack(packs, "0x0410", "Owner::LabelA=Ciao\r\n");
    Run([&](TSelectLanguageForm *f) {
        after = f->TntListBoxAvailableLanguages->Count();
        Press(f->CalyraManagerButtonOk);
    });
    EXPECT_EQ(before, 3);
    EXPECT_EQ(after, 4);
}

TEST_F(LanguageCommand, FirstLaunchOpensTheDialogWhileTheWindowIsBuilt)
{
    bool opened = false;
    bool building = false;
    // Set up before Build, because on a first launch the dialog opens modally from within Build.
    WhenReady([] { return SelectLanguageForm && IsModal(SelectLanguageForm); },
              [&] {
                  opened = true;
                  // form is assigned only when the main window's constructor returns, so a null
                  // form here proves the dialog opened during construction.
                  building = form == nullptr;
                  Press(SelectLanguageForm->CalyraManagerButtonOk);
              });
    // Fresh skips writing preferences, so this is a first launch.
    Build({}, true);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(building);
    EXPECT_EQ(SelectLanguageForm, nullptr);
}

// A window that another start opens beside this one (left Ctrl held) reads
// the preferences as they are stored: the first launch's question, once
// answered, is not asked there again, whether it was answered with OK or
// by closing the dialog.
TEST_F(LanguageCommand, TheFirstLaunchsAnswerIsStoredAtOnce)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "ok" : "close");
        // Each round is a first launch: no stored preferences.
        TempDir config;
        // A new empty folder each round makes both rounds first launches.
        registry::SetFolder(config.path());
        WhenReady([] { return SelectLanguageForm && IsModal(SelectLanguageForm); },
                  [ok] {
                      Press(ok ? SelectLanguageForm->CalyraManagerButtonOk
                               : SelectLanguageForm->CalyraManagerButtonClose);
                  });
        Build({}, true);
        ASSERT_NE(form, nullptr);
        TPersistentParameters stored(nullptr, "Calyra Manager 5.0\\Main Application");
        // Read back from the store while the window is still open, so the answer was saved
        // straight after the dialog.
        ASSERT_TRUE(stored.Load());
        EXPECT_FALSE(stored.FirstLaunch);
        EXPECT_EQ(stored.Language.ToWide(), TranslationEngine->GetCurrentLanguage());
        // Cleared here so the next round, and TearDown, do not delete this form again.
        delete form;
        form = nullptr;
        CalyraManagerMainForm = nullptr;
        FreeApplicationForms();
    }
}

TEST_F(LanguageCommand, UnattendedRunsKeepTheLanguageWithoutADialog)
{
    // Dialog makers for unattended runs: the language maker returns no dialog.
    InstallDialogMakers(true);
    ASSERT_TRUE(SecondaryForms().MakeLanguageDialog);
    EXPECT_EQ(SecondaryForms().MakeLanguageDialog(nullptr), nullptr);
    // A first launch (no stored preferences) then builds the window without
    // waiting for anyone.
    int asked = 0, made = 0;
    auto inner = SecondaryForms().MakeLanguageDialog;
    // Wraps the unattended maker to count how often the main window asks for a dialog and how
    // often it gets one.
    SecondaryForms().MakeLanguageDialog = [&](TComponent *Owner) {
        ++asked;
        TForm *f = inner(Owner);
        made += f != nullptr;
        return f;
    };
    // Built without Build, so nothing is stored and the window sees a first launch; it asks once,
    // gets nothing and goes on without waiting.
    form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(made, 0);
}
