// The main window's project-file commands that ask for a file: Open, Save as
// and the Save as at the end of an import.
#include "calyramanagermainform.h"

#include "model/projectfile.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/dialogs.h"
#include "services/translationengine.h"

#include <QWidget>

namespace {

// The project's name is a path of this system: its folder ends at the last
// "/", and a "\\" is part of a name.
WideString FolderOf(const WideString &Path)
{
    const std::u16string &s = Path.str();
    size_t slash = s.rfind(u'/');
    return slash == std::u16string::npos ? WideString() : WideString(s.substr(0, slash));
}

WideString NameOf(const WideString &Path) { return hostpath::LocalName(Path); }

} // namespace

void TCalyraManagerMainForm::ActionFileOpenExecute(TObject *)
{
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose)
        return;
    TTntOpenDialog *dialog = TntOpenDialogMain;
    dialog->Title = TranslateText(u"CalyraManagerMainForm", u"OpenDialogFormOpen");
    const WideString current = ProjectFile->GetFileName();
    if (!current.IsEmpty() && hostpath::IsRegularFile(hostpath::Local(current))) {
        dialog->InitialDir = FolderOf(current);
        dialog->FileName = NameOf(current);
    }
    dialog->Filter = u"Calyra Manager Files | *.calyra";
    // A file that fails is named, as a failed drop or start is; either way
    // the title shows what the window now holds.
    if (dialog->Execute())
        OpenProjectOrReport(dialog->FileName, u"FileError", 0);
    if (GetVisible())
        Widget()->activateWindow();
}

void TCalyraManagerMainForm::ActionFileSaveAsExecute(TObject *)
{
    // The dialog offers, asks about and answers the name that is written:
    // a device configuration's "calyra.xml" is offered as "calyra.calyra".
    TTntSaveDialog *dialog = TntSaveDialogMain;
    const WideString current = ProjectFile->GetFileName();
    if (!current.IsEmpty()) {
        dialog->InitialDir = FolderOf(current);
        dialog->FileName = NameOf(ProjectPathFor(current));
    }
    if (!dialog->Execute())
        return;
    SaveProjectAs(dialog->FileName);
    RefreshProjectTitle(this);
}

void TCalyraManagerMainForm::ActionFileSaveAsFromImportExecute(TObject *Sender)
{
    // The imported project is the card's configuration: saved as any
    // project read from a device configuration is.
    ActionFileSaveAsExecute(Sender);
}
