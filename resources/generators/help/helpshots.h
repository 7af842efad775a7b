// Pictures of the program's real windows for the manual: the main window on
// each tab with the demo project open, its menu, the dialogs and a message
// box, drawn offscreen in English.
#pragma once

#include "helpdemo.h"

#include <QImage>
#include <QString>

#include <map>

// Picture name (as the manual's text names it) -> picture.
using THelpPictures = std::map<QString, QImage>;

// Builds the main window over the demo project (the program folder and the
// preferences folder are already set) and takes every picture. False, with
// the reason on standard error, when the project cannot be opened.
bool TakeHelpPictures(const THelpDemo &Demo, const std::string &WorkFolder, THelpPictures &Pictures);
