// The main window's Import command: a card's project is opened from the
// card's configuration, checked, and copied into a folder that the person
// chooses; the transfer tab does the copy and the end of the import.
#include "calyramanagermainform.h"

#include "model/calyrautils.h"
#include "model/projectfile.h"
#include "platform/files/copyfile.h"
#include "platform/files/hostpath.h"
#include "platform/files/targetroot.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/streams.h"
#include "platform/volumes/volumes.h"
#include "platform/win/syserror.h"
#include "services/messagebox.h"
#include "services/translationengine.h"
#include "transfer/formselectflashcard.h"
#include "transfer/framedownload.h"

#include <QDir>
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

    // The card's configuration becomes the project, read from the card
    // alone: reached from the card's root through no link, so that no file
    // elsewhere is taken for it. A card without one, or with one that cannot
    // be read, has nothing to import: the person is told why, and the open
    // project stays as it was, with its name and its unsaved changes.
    uint32_t code = ERROR_SUCCESS;
    std::unique_ptr<TFileStream> stream;
    std::shared_ptr<TTargetRoot> card = TTargetRoot::Open(hostpath::Local(root), code);
    if (card) {
        const int fd = OpenFileBeneath(card->GetFd(), "app/calyra.xml", code);
        if (fd >= 0)
            stream = std::make_unique<TFileStream>(TFileStream::THandle {fd}, configuration);
    }
    if (!stream) {
        // A file that is there but may not be read (a link, a pipe) is
        // told with the system's reason.
        TLoadFailure failure;
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            failure.Reason = GetSystemErrorText(int(code));
        ProjectOpenFailed(configuration, failure, u"Import", MB_ICONERROR);
        return;
    }
    if (!OpenProjectOrReport(configuration, u"Import", MB_ICONERROR, stream.get()))
        return;
    if (!FrameDownload->CheckProject(this, root))
        return;

    // Where the copy goes: any folder but a partition root or one on the
    // card (the start refuses those). The chooser starts in the person's
    // home folder, never on the card.
    WideString folder = WideString::FromUtf8(QDir::homePath().toStdString());
    if (const std::shared_ptr<TTargetRoot> home = TTargetRoot::Open(folder.ToUtf8(), code);
        !home || card->Holds(*home))
        folder = WideString();
    // Nothing on the card stays open while the person chooses.
    stream.reset();
    card.reset();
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
