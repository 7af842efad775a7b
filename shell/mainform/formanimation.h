// Showing and hiding the program's secondary forms with a fade, and the
// alpha blending of its windows.
#pragma once

#include "platform/vcl/forms.h"

// Shows Form: a form other than the main window fades in over 200 ms when
// the preference Transparency is off and BlendWindows is on; otherwise it
// is shown at once with alpha blending as Transparency says. Null: nothing.
void ShowFormAnimated(TForm *Form);
// Hides Form, fading out over 200 ms under the same rule (the form reports
// hidden once the fade has ended). Null: nothing.
void HideFormAnimated(TForm *Form);
// True while Form fades in or out.
bool IsFormAnimating(const TForm *Form);
