// The application's own forms as the main window reaches them: the makers
// of the language and online-update dialogs, and the splash and about box
// that live as long as the program.
#pragma once

// Lets the main window make the language and online-update dialogs (before
// it is built: a first launch opens the language dialog while it builds).
// Unattended runs (nobody to answer) get no language dialog: the language
// stays as it is.
void InstallDialogMakers(bool Unattended = false);
// Makes the splash (FormSplash) and then the about box (FormAbout), hidden,
// and hands them to the main window.
void CreateApplicationForms();
// Frees them (after the main window) and takes them back from it.
void FreeApplicationForms();
