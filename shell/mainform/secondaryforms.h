// The application's other windows as the main window reaches them: the
// about box and the splash form (which the Transparent button and the
// re-translation reach), and the makers of the language and online-update
// dialogs that the Tools menu opens. Whoever builds those windows fills
// these in; an empty entry is skipped.
#pragma once

#include "platform/vcl/forms.h"

#include <functional>

struct TSecondaryForms {
    TForm *About = nullptr;
    TForm *Splash = nullptr;
    // Restarts the about box's credits from the top before it is shown.
    std::function<void()> RestartAboutCredits;
    // Make the dialog with Owner as its owner; the caller translates, shows
    // modally and frees it.
    std::function<TForm *(TComponent *Owner)> MakeLanguageDialog;
    std::function<TForm *(TComponent *Owner)> MakeOnlineUpdateDialog;
};

TSecondaryForms &SecondaryForms();
