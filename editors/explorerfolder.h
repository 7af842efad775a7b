// The folder the explorer pane of the points-of-interest tab shows; file
// choosers that have no folder of their own start there.
#pragma once

#include "../platform/vcl/ustring.h"

// The explorer's folder: the folder of the tab's folder combo box once it
// shows one; before that the preference ExplorerPath when it names an
// existing folder, else the user's home folder.
WideString GetExplorerFolder();
