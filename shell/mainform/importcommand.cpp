// The main window's Import command: a card's project is opened from the
// card's configuration, checked, and copied into a folder that the person
// chooses; the transfer tab does the copy and the end of the import.
#include "calyramanagermainform.h"

#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/volumes/volumes.h"
#include "services/messagebox.h"
#include "services/translationengine.h"
#include "transfer/formselectflashcard.h"
#include "transfer/framedownload.h"

#include <QWidget>

#include <memory>

void TCalyraManagerMainForm::ActionFileImportExecute(TObject *)
{
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose || !FrameDownload)
        return;

    // The card. The dialog goes on every way out.
    WideString root;
    if (!ChooseFlashCard(this, root))
        return;
    if (root.IsEmpty() || root.str().back() != u'/')
        root = root + u"/";
    const WideString app = root + u"app/";
    const WideString configuration = app + u"calyra.xml";

    // The card's configuration becomes the project. A card without one, or
    // with one that cannot be read (the reading may have said why), has
    // nothing to import: the project is left empty.
    if (!OpenProject(configuration.ToAnsi())) {
        ShowMessageBox(this, TranslateText(u"Errors", u"FileOpenError") + u" '" + configuration + u"'.", u"Import",
                       MB_ICONERROR);
        ProjectFile->New();
        if (ProjectSynchronizer)
            ProjectSynchronizer->Clear();
        RefreshProjectTitle(this);
        return;
    }
    if (!FrameDownload->CheckProject(this))
        return;

    // Where the copy goes: any folder but a partition root.
    WideString folder = WideString(app.str().substr(0, app.str().size() - 1));
    if (!WideSelectDirectory(u"Select output directory", WideString(), folder))
        return;
    if (volumes::IsPartitionRoot(folder.ToUtf8())) {
        ShowMessage(u"Cannot select a partition root as output directory");
        return;
    }
    FrameDownload->StartImport(this, folder, root);
    RefreshProjectTitle(this);
    if (GetVisible())
        Widget()->activateWindow();
}
