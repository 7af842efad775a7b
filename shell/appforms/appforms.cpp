/*
 * Connects the application's forms to the SecondaryForms hub. The dialog makers are lambdas that
 * build their form only when called. The splash and about box are made up front and registered,
 * and they are unregistered before deletion so the hub never holds a freed form.
 */
#include "appforms.h"

#include "formabout.h"
#include "formsplash.h"
#include "onlineupdateform.h"
#include "selectlanguageform.h"
#include "shell/mainform/secondaryforms.h"

void InstallDialogMakers(bool Unattended)
{
    SecondaryForms().MakeLanguageDialog = [Unattended](TComponent *Owner) -> TForm * {
        // Unattended runs get null instead of a dialog, so no language question appears.
        if (Unattended)
            return nullptr;
        SelectLanguageForm = new TSelectLanguageForm(Owner);
        return SelectLanguageForm;
    };
    SecondaryForms().MakeOnlineUpdateDialog = [](TComponent *Owner) -> TForm * {
        OnlineUpdateForm = new TOnlineUpdateForm(Owner);
        return OnlineUpdateForm;
    };
}

void CreateApplicationForms()
{
    FormSplash = new TFormSplash(nullptr);
    FormAbout = new TFormAbout(nullptr);
    SecondaryForms().Splash = FormSplash;
    SecondaryForms().About = FormAbout;
    SecondaryForms().RestartAboutCredits = [] {
        if (FormAbout)
            FormAbout->RestartCredits();
    };
}

void FreeApplicationForms()
{
    SecondaryForms().Splash = nullptr;
    SecondaryForms().About = nullptr;
    SecondaryForms().RestartAboutCredits = nullptr;
    delete FormAbout;
    delete FormSplash;
}
