// Escape in the dialogs the main window's commands open, typed while the
// keyboard is in their list: the card dialog of File > Import and the
// language dialog close as their Close button closes them.
#include "appformsfixture.h"

#include "model/projectfile.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/controls_qt.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/actnlist.h"
#include "platform/volumes/foldervolumes.h"
#include "shell/appforms/selectlanguageform.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/userinput.h"
#include "transfer/formselectflashcard.h"
#include "transfer/framedownload.h"

#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

using namespace appforms_test;

namespace {

// The form of the modal window in front once it is the active window;
// null before, or when it is none of ours.
TForm *ModalForm()
{
    auto *w = dynamic_cast<CalyraWidget *>(QApplication::activeModalWidget());
    if (!w || QApplication::activeWindow() != w)
        return nullptr;
    return dynamic_cast<TForm *>(w->control());
}

class DialogEscape : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        cards = std::make_shared<TFolderVolumeBackend>(dir.file("cards"));
        std::filesystem::create_directories(dir.file("cards"));
        volumes::SetBackend(cards);
        cards->AddCard({"GUIDE", true, u"GUIDE", uint64_t(1) << 30, u"vfat", 0, false});
        WritePack(dir, "0x0809", "Owner::LabelA=Hello\r\n");
        WritePack(dir, "0x040C", "Owner::LabelA=Bonjour\r\n");
        Build();
        m_formEngine = TranslationEngine;
        engine = std::make_unique<TTranslationEngine>(u"Calyra Manager", WideString::FromUtf8(dir.file("packs")),
                                                      u"0x0809");
        TranslationEngine = engine.get();
        form->Show();
    }
    void TearDown() override
    {
        if (form)
            TranslationEngine = m_formEngine;
        MainWindowTest::TearDown();
        volumes::SetBackend(nullptr);
    }

    TempDir dir;
    // An import would ask for its folder next.
    DialogDoubles dialogs;
    std::shared_ptr<TFolderVolumeBackend> cards;
    std::unique_ptr<TTranslationEngine> engine;
    TTranslationEngine *m_formEngine = nullptr;
};

} // namespace

TEST_F(DialogEscape, EscapeInTheListClosesTheDialogAsCloseDoes)
{
    struct Case {
        const char *name;
        TAction *command;
        // Clicks the first line of the dialog's list, as the user does
        // before changing their mind.
        std::function<void(TForm *)> clickLine;
    } cases[] = {
        {"card dialog", form->ActionFileImport,
         [](TForm *f) {
             auto *dialog = dynamic_cast<TSelectFlashCardForm *>(f);
             ASSERT_NE(dialog, nullptr);
             userinput::ClickRow(userinput::Inner<QTreeWidget>(dialog->ListViewSelectDrive), 0);
         }},
        {"language dialog", form->ActionToolTranslation,
         [](TForm *f) {
             auto *dialog = dynamic_cast<TSelectLanguageForm *>(f);
             ASSERT_NE(dialog, nullptr);
             userinput::ClickRow(userinput::Inner<QListWidget>(dialog->TntListBoxAvailableLanguages), 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TForm *dialog = nullptr;
        bool inTheList = false;
        bool missed = false;
        // Goes with the case: a dialog that missed the key is closed after
        // five seconds, with a result no button gives.
        QObject guard;
        WhenReady([] { return ModalForm() != nullptr; },
                  [&] {
                      dialog = ModalForm();
                      c.clickLine(dialog);
                      QWidget *focus = QApplication::focusWidget();
                      inTheList = focus && focus != dialog->Widget() && dialog->Widget()->isAncestorOf(focus);
                      // Escape as the window system delivers it: to the
                      // window that has the keyboard.
                      if (QWindow *keyboard = QGuiApplication::focusWindow())
                          QTest::keyClick(keyboard, Qt::Key_Escape);
                      QTimer::singleShot(5000, &guard, [&] {
                          missed = IsModal(dialog);
                          EndModal(dialog, 99);
                      });
                  });
        c.command->Execute();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(inTheList);
        // Closed by the key.
        EXPECT_FALSE(missed);
    }
    // Closed as Cancel: no import began, and the language clicked is not
    // kept.
    EXPECT_TRUE(dialogs.choosers.empty());
    EXPECT_FALSE(FrameDownload->IsImportOpen());
    EXPECT_TRUE(ProjectFile->GetFileName().IsEmpty());
    EXPECT_EQ(engine->GetCurrentLanguage(), WideString(u"0x0809"));
}
