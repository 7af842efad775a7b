// The main window's bounds for the preferences.
#include "persistentparameters.h"

bool GetMainFormBounds(TControl *Form, int &, int &, int &, int &)
{
    (void)Form;
    return false;
}
