// The factory that makes the editor frame of each kind of setting item.
// The main window installs it before it creates its frames; tests install
// it themselves.
#pragma once

#include "../model/calyrasettings.h"

// A new frame of kind EditorClass owned by Owner; null for a kind that has
// no frame yet.
TFrameSettingsEditor *CreateSettingsEditorFrame(TSettingsEditorKind EditorClass, TComponent *Owner);

// Installs CreateSettingsEditorFrame as the device settings' factory.
void InstallSettingsEditorFactory();
