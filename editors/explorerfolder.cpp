/*
 * Works out the folder that file choosers start in. It tries the path the explorer combo shows,
 * then the stored ExplorerPath preference, then the user's home folder.
 */
#include "explorerfolder.h"

#include "frameeditpois.h"
#include "../platform/shellviews/shellviews.h"

#include "../platform/files/hostpath.h"
#include "../services/persistentparameters.h"

#include <QDir>
#include <QFileInfo>

WideString GetExplorerFolder()
{
    // The folder the explorer shows, once it shows one.
    if (FrameEditPOIs && !FrameEditPOIs->VirtualExplorerCombobox->GetPath().IsEmpty())
        return FrameEditPOIs->VirtualExplorerCombobox->GetPath();
    if (PersistentParameters && !PersistentParameters->ExplorerPath.IsEmpty()) {
        const std::string folder = hostpath::ToHost(PersistentParameters->ExplorerPath);
        // The stored path is turned into host form first. A stored folder that no longer exists
        // falls through to the home folder.
        if (QFileInfo(QString::fromStdString(folder)).isDir())
            return WideString::FromUtf8(folder);
    }
    return WideString::FromUtf8(QDir::homePath().toStdString());
}
