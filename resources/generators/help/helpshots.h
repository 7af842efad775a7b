// Pictures of the program's real windows for the manual: the main window on
// each tab with the demo project open, its menu, the dialogs and a message
// box, drawn offscreen in English.
#pragma once

#include "helpdemo.h"

#include <QImage>
#include <QString>

#include <map>
#include <string>
#include <vector>

// Picture name (as the manual's text names it) -> picture.
using THelpPictures = std::map<QString, QImage>;

// Builds the main window over the demo project (the program folder and the
// preferences folder are already set) and takes every picture; Shown gets the
// folders that the explorer pane of the picture "points" shows, top to
// bottom. False, with the reason on standard error, when the project cannot
// be opened.
bool TakeHelpPictures(const THelpDemo &Demo, const std::string &WorkFolder, THelpPictures &Pictures,
                      std::vector<std::string> &Shown);
