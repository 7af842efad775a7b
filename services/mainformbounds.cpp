// The main window's bounds for the preferences.
#include "persistentparameters.h"

#include "../platform/vcl/controls.h"

bool GetMainFormBounds(TControl *Form, int &Left, int &Top, int &Width, int &Height)
{
    if (!Form)
        return false;
    Left = Form->GetLeft();
    Top = Form->GetTop();
    Width = Form->GetWidth();
    Height = Form->GetHeight();
    return true;
}
