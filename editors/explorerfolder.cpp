#include "explorerfolder.h"

#include "../platform/files/hostpath.h"
#include "../shell/core/persistentparameters.h"

#include <QDir>
#include <QFileInfo>

WideString GetExplorerFolder()
{
    if (PersistentParameters && !PersistentParameters->ExplorerPath.IsEmpty()) {
        const std::string folder = hostpath::ToHost(PersistentParameters->ExplorerPath);
        if (QFileInfo(QString::fromStdString(folder)).isDir())
            return WideString::FromUtf8(folder);
    }
    return WideString::FromUtf8(QDir::homePath().toStdString());
}
