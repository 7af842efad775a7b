/*
 * Builds the program's windows in a test's own preferences folder, steps them through the states
 * and dialogs a user can reach, and walks their control trees. The constructor sets global state
 * (registry folder, version source, saved parameters, the main form and popup globals), and the
 * destructor undoes it in reverse. Each visit method changes one state at a time, calls Settle so
 * queued work lands, then hands the window to Visit. PathOf and ForEachControl read any control
 * tree that a visit yields.
 */
#include "programwindows.h"

#include "editors/editrouteform.h"
#include "editors/frameeditpois.h"
#include "editors/messageeditorform.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/registry/registry.h"
#include "settings/frameeditsettings.h"
#include "services/persistentparameters.h"
#include "services/translationengine.h"
#include "shell/appforms/appforms.h"
#include "shell/appforms/formabout.h"
#include "shell/appforms/formsplash.h"
#include "shell/appforms/onlineupdateform.h"
#include "shell/appforms/productversion.h"
#include "shell/appforms/selectlanguageform.h"
#include "dialogs/chooseproductform.h"
#include "dialogs/messageboxform.h"
#include "dialogs/processboxform.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/calyramanagerpopup.h"
#include "components/calyramanagertab.h"
#include "editors/frameeditroutes.h"
#include "transfer/formselectflashcard.h"
#include "transfer/framedeviceinformation.h"
#include "transfer/framedownload.h"

#include <QCoreApplication>

namespace programwindows {

ProgramWindows::ProgramWindows()
{
    // Pointing the registry at the temporary folder comes before anything that reads or saves
    // preferences.
    registry::SetFolder(m_config.path());
    SetProductVersionSource([] { return WideString(u"5.0.0.9"); });
    {
        // The parameters are saved before any form is built, so the windows built next read a
        // launch that is neither the first nor shows a splash.
        TPersistentParameters p(nullptr, "Calyra Manager 5.0\\Main Application");
        p.Load();
        p.FirstLaunch = false;
        p.ShowSplashScreen = false;
        p.Save();
    }
    InstallDialogMakers(true);
    m_main = new TCalyraManagerMainForm(nullptr);
    // The global is set before CreateApplicationForms and the popup are made.
    CalyraManagerMainForm = m_main;
    CreateApplicationForms();
    CalyraManagerFormPopup = new TCalyraManagerFormPopup(nullptr);
    m_main->Show();
    // Lets the first show and its posted messages finish, so the first visit sees a settled
    // window.
    Settle();
}

ProgramWindows::~ProgramWindows()
{
    // The order reverses construction, and each global is cleared after its delete so none is left
    // dangling for the next test.
    delete CalyraManagerFormPopup;
    CalyraManagerFormPopup = nullptr;
    delete m_main;
    CalyraManagerMainForm = nullptr;
    FreeApplicationForms();
    // Resetting the version source and registry folder keeps this instance's state out of later
    // tests.
    SetProductVersionSource({});
    registry::SetFolder(std::string());
}

void ProgramWindows::Settle()
{
    // Ten rounds of both queues, each Qt pass up to 10 ms, let work that posts further work be
    // served a few times over.
    for (int i = 0; i < 10; ++i) {
        ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void ProgramWindows::ShowTab(int Width, int Height, int Index)
{
    m_main->SetBounds(0, 0, Width, Height);
    m_main->CalyraManagerMainTab->SetActiveTab(Index);
    Settle();
}

void ProgramWindows::VisitMainWindow(int Width, int Height, const std::function<void(const std::string &)> &Visit)
{
    const std::string size = std::to_string(Width) + "x" + std::to_string(Height);
    // Tabs 0 to 4 are visited, named like "975x697 tab 3".
    for (int tab = 0; tab < 5; ++tab) {
        ShowTab(Width, Height, tab);
        Visit(size + " tab " + std::to_string(tab));
    }

    // Each setting item's editor.
    ShowTab(Width, Height, 3);
    // Calling the tree's change handler for each node in turn shows each item's editor, as a
    // selection by the user would.
    TTntTreeView *tree = FrameEditSettings->TntTreeView;
    for (int i = 0; i < tree->GetItems()->GetCount(); ++i) {
        TTreeNode *node = tree->GetItems()->GetItem(i);
        FrameEditSettings->TntTreeViewChange(tree, node);
        Settle();
        Visit(size + " setting " + node->GetText().ToUtf8());
    }

    // The transfer tab while a transfer runs: its first command waits in
    // the message queue, which is not served before the transfer ends.
    ShowTab(Width, Height, 4);
    // A route with a button number and one POI is added only when the project has no usable first
    // route, so the transfer has something to send.
    if (ProjectFile->GetRouteCount() == 0 || !ProjectFile->GetRoute(0)) {
        ProjectSynchronizer->AddRoute(u"Tour");
        ProjectSynchronizer->SetButtonNumber(0, "1");
        ProjectSynchronizer->AddPOI(0, 0, WideString::FromUtf8(m_data.write("Entrance hall.mp3", "ID3")));
    }
    // EndTransfer is called only when StartTransfer reported success; otherwise the state is
    // visited under a different name.
    if (FrameDownload->StartTransfer(FrameDownload, WideString::FromUtf8(m_data.file("out")), true)) {
        Visit(size + " transfer running");
        FrameDownload->EndTransfer();
    } else {
        Visit(size + " transfer did not start");
    }

    // No tab leads to the device-information frame; it lies where the
    // others do.
    m_main->CalyraManagerMainTabTabActivated(m_main->CalyraManagerMainTab, 5);
    Settle();
    Visit(size + " device information");
    ShowTab(Width, Height, 0);
}

void ProgramWindows::VisitDialogs(const std::function<void(const std::string &, TWinControl *)> &Visit)
{
    auto translated = [](TForm *Form) {
        TranslationEngine->TranslateComponent(Form);
        return Form;
    };
    Visit("splash", translated(FormSplash));
    Visit("about", translated(FormAbout));

    // Both menu buttons fill the one shared popup, so it is visited twice with different contents
    // and hidden once afterwards.
    m_main->CalyraManagerButtonFileMenuClick(m_main->CalyraManagerButtonFileMenu);
    Settle();
    Visit("file menu", CalyraManagerFormPopup);
    m_main->CalyraManagerButtonToolsMenuClick(m_main->CalyraManagerButtonToolsMenu);
    Settle();
    Visit("tools menu", CalyraManagerFormPopup);
    CalyraManagerFormPopup->Hide();

    for (bool modify : {false, true}) {
        // The route dialog is owned by the routes frame when it exists, else by the main window;
        // being local, it is destroyed at the end of each pass.
        TEditRouteForm route(FrameEditRoutes ? static_cast<TComponent *>(FrameEditRoutes) : m_main);
        translated(&route);
        (modify ? route.TntLabelModifyRoute : route.TntLabelAddRoute)->SetVisible(true);
        Visit(modify ? "route dialog (modify)" : "route dialog (add)", &route);
    }
    {
        TMessageEditorForm editor(m_main);
        Visit("message-pack editor", &editor);
    }
    {
        TSelectLanguageForm language(m_main);
        Visit("language dialog", translated(&language));
    }
    {
        TOnlineUpdateForm update(m_main);
        Visit("online-update dialog", translated(&update));
    }
    {
        TChooseProductForm product(m_main);
        Visit("product dialog", translated(&product));
    }
    {
        TSelectFlashCardForm card(FrameDownload);
        Visit("card dialog", translated(&card));
    }
    // Each kind of message box, and the transfer's boxes with their extra
    // line and status bar.
    const struct {
        int Flags;
        const char16_t *CaptionKey;
    } boxes[] = {{MB_OK, u"Routes"},
                 {MB_OK | MB_ICONERROR, u"TransferError"},
                 {MB_OKCANCEL | MB_ICONQUESTION, u"Routes"},
                 {MB_YESNOCANCEL | MB_ICONWARNING, u"Transfer"},
                 {MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, u"Transfer"},
                 {MB_OK | MB_ICONINFORMATION, u"Transfer"},
                 {MB_ABORTRETRYIGNORE | MB_ICONERROR, u"Transfer"}};
    // Each combination gets a fresh box, named by its numeric flags.
    for (const auto &b : boxes) {
        TMessageBoxForm box(m_main);
        box.Prepare(u"A message long enough to need a second and a third line in the box, as the longer ones do.",
                    b.CaptionKey, b.Flags);
        Visit("message box " + std::to_string(b.Flags), &box);
    }
    {
        // The box is shown before its caption is set, and Visit receives its inner window.
        TProcessBoxDialog progress(m_main);
        progress.Show();
        progress.SetCaption(u"Adding files");
        Visit("progress box", progress.Window());
    }
}

std::string PathOf(const TControl *Control, const TControl *Top)
{
    std::vector<std::string> names;
    // Names are gathered from Control up its parents, stopping before Top or at the root, then
    // reversed. For example, a button B in panel P under Top gives "/P(class)/B(class)"; Control
    // equal to Top gives "/".
    for (const TControl *c = Control; c && c != Top; c = c->GetParent())
        names.push_back(c->GetName().ToUtf8() + "(" + c->ClassName().c_str() + ")");
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += '/';
        path += *it;
    }
    return path.empty() ? std::string(1, '/') : path;
}

namespace {

void Walk(TWinControl *Parent, bool Visible, const std::function<void(TControl *, bool)> &Visit)
{
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl *c = Parent->GetControl(i);
        // A control counts as visible only if it and every parent up to the root are visible.
        const bool visible = Visible && c->GetVisible();
        Visit(c, visible);
        // Controls that are not windowed are visited but have no children to descend into.
        if (auto *w = dynamic_cast<TWinControl *>(c))
            Walk(w, visible, Visit);
    }
}

} // namespace

void ForEachControl(TWinControl *Root, const std::function<void(TControl *, bool)> &Visit)
{
    Walk(Root, true, Visit);
}

} // namespace programwindows
