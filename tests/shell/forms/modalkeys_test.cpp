// Escape and Return in every modal window of the program - its dialogs, the
// message-pack editor, its message box, and the platform's input box, plain
// boxes and choosers - typed as the window system delivers them (to the
// window with the keyboard) while a chosen control has the keyboard: Escape
// closes each as its Cancel or Close button does; Return confirms one that
// has an OK action (unless the keyboard is on another button, which Return
// then presses), and does nothing in one that has none.
#include "programwindows.h"

#include "components/calyramanagerbutton.h"
#include "components/calyravalueeditor.h"
#include "dialogs/chooseproductform.h"
#include "dialogs/messageboxform.h"
#include "editors/editrouteform.h"
#include "editors/frameeditroutes.h"
#include "editors/messageeditorform.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/controls_qt.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/volumes/foldervolumes.h"
#include "platform/win/msgbox.h"
#include "services/translationengine.h"
#include "shell/appforms/onlineupdateform.h"
#include "shell/appforms/selectlanguageform.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"
#include "transfer/formselectflashcard.h"
#include "transfer/framedownload.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

using namespace programwindows;

namespace {

// The result of a form that the key left open.
constexpr int kStillOpen = 99;

// Where the keyboard is when the key is typed: on the form itself, on one
// of its controls, or where the form puts it when it opens.
using FocusOf = std::function<TWinControl *(TForm *)>;
const FocusOf kAsOpened = [](TForm *) -> TWinControl * { return nullptr; };

struct Case {
    std::string focus;
    FocusOf focusOf;
    Qt::Key key;
    int result;  // the form's result; kStillOpen when the key leaves it open
};

class ModalForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        windows = std::make_unique<ProgramWindows>();
        // The card dialog lists one readable card.
        std::filesystem::create_directories(dir.file("cards"));
        cards = std::make_shared<TFolderVolumeBackend>(dir.file("cards"));
        volumes::SetBackend(cards);
        cards->AddCard({"GUIDE", true, u"GUIDE", uint64_t(1) << 30, u"vfat", 0, false});
    }
    void TearDown() override
    {
        volumes::SetBackend(nullptr);
        windows.reset();
    }

    // Runs Open (which shows a form modally the way the program does and
    // returns its result); once the form is the active window, the
    // keyboard is put where Focus says and Key is typed. A form the key
    // left open is closed with kStillOpen after a while.
    int Type(const std::function<int()> &Open, const FocusOf &Focus, Qt::Key Key, bool &Typed)
    {
        Typed = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The platform's own boxes (input box, plain boxes) are Qt's.
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                poll.stop();
                QApplication::setActiveWindow(box);
                ProgramWindows::Settle();
                windowkeys::Key(Key);
                Typed = true;
                QTimer::singleShot(800, box, [box] { box->done(kStillOpen); });
                return;
            }
            auto *w = dynamic_cast<CalyraWidget *>(QApplication::activeModalWidget());
            TForm *form = w ? dynamic_cast<TForm *>(w->control()) : nullptr;
            if (!form || !IsModal(form))
                return;
            poll.stop();
            QApplication::setActiveWindow(form->Widget());
            ProgramWindows::Settle();
            if (TWinControl *c = Focus(form))
                c->SetFocus();
            ProgramWindows::Settle();
            windowkeys::Key(Key);
            Typed = true;
            QTimer::singleShot(800, form->Widget(), [form] {
                if (IsModal(form))
                    EndModal(form, kStillOpen);
            });
        });
        poll.start();
        return Open();
    }

    TempDir dir;
    std::unique_ptr<ProgramWindows> windows;
    std::shared_ptr<TFolderVolumeBackend> cards;
};

template <typename F>
F *As(TForm *Form)
{
    auto *f = dynamic_cast<F *>(Form);
    EXPECT_NE(f, nullptr);
    return f;
}

TEST_F(ModalForms, EscapeCancelsAndReturnConfirmsEveryModalForm)
{
    TCalyraManagerMainForm *main = windows->Main();
    auto translated = [](TForm *Form) {
        if (TranslationEngine)
            TranslationEngine->TranslateComponent(Form);
    };

    // Each form as the program opens it; the runner shows it modally and
    // returns the result the program reads.
    struct Form {
        std::string name;
        std::function<int()> open;
        std::vector<Case> cases;
    };
    const auto routeName = [](TForm *f) -> TWinControl * { return As<TEditRouteForm>(f)->TntEditRouteName; };
    const auto routeKey = [](TForm *f) -> TWinControl * { return As<TEditRouteForm>(f)->ComboBoxButtonYellow; };
    const auto routeOk = [](TForm *f) -> TWinControl * { return As<TEditRouteForm>(f)->CalyraManagerButtonOk; };
    const auto routeCancel = [](TForm *f) -> TWinControl * { return As<TEditRouteForm>(f)->CalyraManagerButtonCancel; };
    const auto routeClose = [](TForm *f) -> TWinControl * { return As<TEditRouteForm>(f)->CalyraManagerButtonClose; };
    const auto routePacks = [](TForm *f) -> TWinControl * { return As<TEditRouteForm>(f)->TntButtonEditMessages; };
    const auto messageText = [](TForm *f) -> TWinControl * {
        TCalyraValueEditor *ed = As<TMessageEditorForm>(f)->CalyraValueEditor;
        // A click on the first row's label opens its text field.
        userinput::Click(ed, QPoint(20, ed->GetRowHeight() / 2));
        return ed->TextBox();
    };
    // A message being edited: typed into after the click.
    const auto messageTyped = [](TForm *f) -> TWinControl * {
        TCalyraValueEditor *ed = As<TMessageEditorForm>(f)->CalyraValueEditor;
        userinput::Click(ed, QPoint(20, ed->GetRowHeight() / 2));
        userinput::Type(ed->TextBox(), QStringLiteral("x"));
        return ed->TextBox();
    };
    const auto messageOk = [](TForm *f) -> TWinControl * { return As<TMessageEditorForm>(f)->TntButtonOk; };
    const auto messageCancel = [](TForm *f) -> TWinControl * { return As<TMessageEditorForm>(f)->TntButtonCancel; };
    const auto languageList = [](TForm *f) -> TWinControl * {
        return As<TSelectLanguageForm>(f)->TntListBoxAvailableLanguages;
    };
    const auto languageOk = [](TForm *f) -> TWinControl * { return As<TSelectLanguageForm>(f)->CalyraManagerButtonOk; };
    const auto languageClose = [](TForm *f) -> TWinControl * {
        return As<TSelectLanguageForm>(f)->CalyraManagerButtonClose;
    };
    const auto itself = [](TForm *f) -> TWinControl * { return f; };
    const auto updateClose = [](TForm *f) -> TWinControl * { return As<TOnlineUpdateForm>(f)->CalyraManagerButtonClose; };
    const auto productCancel = [](TForm *f) -> TWinControl * {
        return As<TChooseProductForm>(f)->CalyraManagerButtonCancel;
    };
    const auto cardList = [](TForm *f) -> TWinControl * { return As<TSelectFlashCardForm>(f)->ListViewSelectDrive; };
    const auto cardClose = [](TForm *f) -> TWinControl * { return As<TSelectFlashCardForm>(f)->CalyraManagerButtonClose; };

    auto routeDialog = [&] {
        TEditRouteForm form(FrameEditRoutes);
        form.SetProduct(5);
        translated(&form);
        form.TntLabelAddRoute->SetVisible(true);
        form.TntEditRouteName->SetText(u"Nord");
        return ShowModal(&form);
    };
    auto messageEditor = [&](bool ReadOnly) {
        return [&, ReadOnly] {
            TMessageEditorForm editor(main);
            editor.SetProduct(5);
            editor.SetPackName(u"Museum");
            editor.CalyraValueEditor->GetValues()->Put(0, u"Welcome");
            editor.TntButtonOk->SetVisible(!ReadOnly);
            editor.UpdateCaption();
            return ShowModal(&editor);
        };
    };
    auto languageDialog = [&] {
        TSelectLanguageForm form(main);
        translated(&form);
        return ShowModal(&form);
    };
    auto updateDialog = [&] {
        TOnlineUpdateForm form(main);
        translated(&form);
        return ShowModal(&form);
    };
    auto productDialog = [&] {
        TChooseProductForm form(main);
        translated(&form);
        form.SelectedProduct = 5;
        form.UpdateSelection();
        return ShowModal(&form);
    };
    auto cardDialog = [&] {
        TSelectFlashCardForm form(FrameDownload);
        translated(&form);
        form.RefreshDriveList(&form);
        return ShowModal(&form);
    };
    auto messageBox = [&](int Flags) {
        return [&, Flags] { return ShowMessageBoxForm(main, u"A question for the keyboard.", u"Routes", Flags); };
    };

    std::vector<Form> forms = {
        {"route dialog",
         routeDialog,
         {{"name", routeName, Qt::Key_Escape, mrCancel},
          {"name", routeName, Qt::Key_Return, mrOk},
          {"key combo", routeKey, Qt::Key_Return, mrOk},
          {"OK", routeOk, Qt::Key_Escape, mrCancel},
          {"OK", routeOk, Qt::Key_Return, mrOk},
          {"Cancel", routeCancel, Qt::Key_Return, mrCancel},
          {"Close", routeClose, Qt::Key_Return, mrCancel},
          // The pack button opens its menu and leaves the dialog open.
          {"pack menu button", routePacks, Qt::Key_Return, kStillOpen}}},
        {"message-pack editor",
         messageEditor(false),
         {{"text field", messageText, Qt::Key_Escape, mrCancel},
          {"text field", messageText, Qt::Key_Return, mrOk},
          // The keys end the message's edit, not the editor.
          {"message being edited", messageTyped, Qt::Key_Escape, kStillOpen},
          {"message being edited", messageTyped, Qt::Key_Return, kStillOpen},
          {"OK", messageOk, Qt::Key_Escape, mrCancel},
          {"OK", messageOk, Qt::Key_Return, mrOk},
          {"Cancel", messageCancel, Qt::Key_Escape, mrCancel},
          {"Cancel", messageCancel, Qt::Key_Return, mrCancel},
          {"as opened", kAsOpened, Qt::Key_Escape, mrCancel},
          {"as opened", kAsOpened, Qt::Key_Return, mrOk}}},
        // Read-only: its one button closes it, also with Return.
        {"message-pack editor, read-only",
         messageEditor(true),
         {{"text field", messageText, Qt::Key_Escape, mrCancel},
          {"text field", messageText, Qt::Key_Return, mrCancel},
          {"Close", messageCancel, Qt::Key_Escape, mrCancel},
          {"Close", messageCancel, Qt::Key_Return, mrCancel}}},
        {"language dialog",
         languageDialog,
         {{"list", languageList, Qt::Key_Escape, mrCancel},
          {"list", languageList, Qt::Key_Return, mrOk},
          {"OK", languageOk, Qt::Key_Escape, mrCancel},
          {"OK", languageOk, Qt::Key_Return, mrOk},
          {"Close", languageClose, Qt::Key_Return, mrCancel},
          {"the form", itself, Qt::Key_Return, mrOk}}},
        // No OK action: Return presses only a button that has the keyboard.
        {"online-update dialog",
         updateDialog,
         {{"the form", itself, Qt::Key_Escape, mrCancel},
          {"the form", itself, Qt::Key_Return, kStillOpen},
          {"Close", updateClose, Qt::Key_Escape, mrCancel},
          {"Close", updateClose, Qt::Key_Return, mrCancel}}},
        {"product dialog",
         productDialog,
         {{"the form", itself, Qt::Key_Escape, mrCancel},
          {"the form", itself, Qt::Key_Return, mrOk},
          {"Cancel", productCancel, Qt::Key_Return, mrCancel}}},
        {"card dialog",
         cardDialog,
         {{"list", cardList, Qt::Key_Escape, mrCancel},
          {"list", cardList, Qt::Key_Return, mrOk},
          {"the form", itself, Qt::Key_Return, mrOk},
          {"Close", cardClose, Qt::Key_Return, mrCancel}}},
        // The message box answers with the identifier of the button.
        {"message box OK/Cancel",
         messageBox(MB_OKCANCEL | MB_ICONQUESTION),
         {{"as opened", kAsOpened, Qt::Key_Escape, IDCANCEL}, {"as opened", kAsOpened, Qt::Key_Return, IDOK}}},
        {"message box Yes/No, No the default",
         messageBox(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2),
         {{"as opened", kAsOpened, Qt::Key_Escape, IDNO}, {"as opened", kAsOpened, Qt::Key_Return, IDNO}}},
        {"message box Yes/No/Cancel",
         messageBox(MB_YESNOCANCEL | MB_ICONWARNING),
         {{"as opened", kAsOpened, Qt::Key_Escape, IDCANCEL}, {"as opened", kAsOpened, Qt::Key_Return, IDYES}}},
        // A default button that is not shown leaves the keyboard where the
        // window puts it, on the first button.
        {"message box OK/Cancel, a third button the default",
         messageBox(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3),
         {{"as opened", kAsOpened, Qt::Key_Escape, IDCANCEL}, {"as opened", kAsOpened, Qt::Key_Return, IDOK}}},
        {"message box OK",
         messageBox(MB_OK),
         {{"as opened", kAsOpened, Qt::Key_Escape, IDOK}, {"as opened", kAsOpened, Qt::Key_Return, IDOK}}},
    };

    // The input box and the system's plain boxes, as the program shows them.
    auto inputBox = [] {
        WideString value = u"Museum";
        return WideInputQuery(u"Add a new pack", u"Name of the pack", value) ? mrOk : mrCancel;
    };
    auto plainBox = [main](int Flags) {
        return [main, Flags] { return MessageBoxW(main->GetHandle(), u"Stop the program?", u"Calyra", Flags); };
    };
    forms.push_back({"input box",
                     inputBox,
                     {{"as opened", kAsOpened, Qt::Key_Escape, mrCancel}, {"as opened", kAsOpened, Qt::Key_Return, mrOk}}});
    forms.push_back({"plain box Yes/No",
                     plainBox(MB_YESNO | MB_ICONQUESTION),
                     {{"as opened", kAsOpened, Qt::Key_Escape, IDNO}, {"as opened", kAsOpened, Qt::Key_Return, IDYES}}});
    forms.push_back({"plain box OK",
                     plainBox(MB_OK),
                     {{"as opened", kAsOpened, Qt::Key_Escape, IDOK}, {"as opened", kAsOpened, Qt::Key_Return, IDOK}}});
    // The file and folder choosers, started where a file is waiting.
    dir.write("packs/Museum.lng", std::string(512, '\0'));
    auto chooser = [this](int Kind) {
        return [this, Kind] {
            WideString folder = WideString::FromUtf8(dir.file("packs"));
            if (Kind == 2)
                return WideSelectDirectory(u"Folder", WideString(), folder) ? mrOk : mrCancel;
            std::unique_ptr<TTntOpenDialog> d(Kind == 0 ? new TTntOpenDialog(nullptr) : new TTntSaveDialog(nullptr));
            d->Filter = u"Message Packs (*.LNG)|*.LNG";
            d->InitialDir = folder;
            d->FileName = Kind == 0 ? WideString(u"Museum.lng") : WideString(u"Copy.lng");
            d->Options |= ofFileMustExist * (Kind == 0);
            return d->Execute() ? mrOk : mrCancel;
        };
    };
    forms.push_back({"open chooser",
                     chooser(0),
                     {{"as opened", kAsOpened, Qt::Key_Escape, mrCancel}, {"as opened", kAsOpened, Qt::Key_Return, mrOk}}});
    forms.push_back({"save chooser",
                     chooser(1),
                     {{"as opened", kAsOpened, Qt::Key_Escape, mrCancel}, {"as opened", kAsOpened, Qt::Key_Return, mrOk}}});
    forms.push_back({"folder chooser",
                     chooser(2),
                     {{"as opened", kAsOpened, Qt::Key_Escape, mrCancel}, {"as opened", kAsOpened, Qt::Key_Return, mrOk}}});
    // A menu opened by a key is counted and closed at once.
    int menus = 0;
    SetPopupMenuBackend([&menus](TPopupMenu *, int, int) -> TMenuItem * {
        ++menus;
        return nullptr;
    });
    const auto previousPlain = SetPlainMessageBoxBackend({});
    const auto previousInput = SetInputQueryBackend({});
    const auto previousChooser = SetChooserBackend({});
    InstallQtDialogs();

    const WideString language = TranslationEngine->GetCurrentLanguage();
    for (const Form &f : forms)
        for (const Case &c : f.cases) {
            SCOPED_TRACE(f.name + ", keyboard on " + c.focus + ", " + (c.key == Qt::Key_Escape ? "Escape" : "Return"));
            bool typed = false;
            EXPECT_EQ(Type(f.open, c.focusOf, c.key, typed), c.result);
            EXPECT_TRUE(typed);
        }
    SetPlainMessageBoxBackend(previousPlain);
    SetInputQueryBackend(previousInput);
    SetChooserBackend(previousChooser);
    SetPopupMenuBackend({});
    EXPECT_EQ(menus, 1);
    // The language dialog's Escape kept the language.
    EXPECT_EQ(TranslationEngine->GetCurrentLanguage(), language);
}

} // namespace
