// Qt side of the explorer views, for the platform layer and its tests.
#pragma once

class QMimeData;
class TShellFileList;

// The drag data of the list's selected files: their local file URLs, as a
// file manager offers them; null when nothing is selected. The caller owns it.
QMimeData *ShellFileListDragData(const TShellFileList *List);
