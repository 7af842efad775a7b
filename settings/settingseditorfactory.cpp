/*
 * Maps each editor kind to a new frame of the matching class, owned by Owner.
 * InstallSettingsEditorFactory registers this mapping with the device settings through
 * SetSettingsEditorFactory.
 */
#include "settingseditorfactory.h"

#include "framesettingsboolean.h"
#include "framesettingscombobox.h"
#include "framesettingsinteger.h"
#include "framesettingskeyboard.h"
#include "framesettingslogo.h"
#include "framesettingssubcategory.h"
#include "framesettingstrackbar.h"

TFrameSettingsEditor *CreateSettingsEditorFrame(TSettingsEditorKind EditorClass, TComponent *Owner)
{
    switch (EditorClass) {
    case sekSelectSubCategory:
        return new TFrameSettingsEditorSelectSubCategory(Owner);
    case sekTrackBar:
        return new TFrameSettingsEditorTrackBar(Owner);
    case sekBoolean:
        return new TFrameSettingsEditorBoolean(Owner);
    case sekLogo:
        return new TFrameSettingsEditorLogo(Owner);
    case sekInteger:
        return new TFrameSettingsEditorInteger(Owner);
    case sekComboBox:
        return new TFrameSettingsEditorComboBox(Owner);
    case sekKeyboard:
        return new TFrameSettingsEditorKeyboard(Owner);
    }
    // Reached only for a value outside the listed kinds; the caller then gets null and must handle
    // having no frame.
    return nullptr;
}

void InstallSettingsEditorFactory()
{
    SetSettingsEditorFactory(CreateSettingsEditorFrame);
}
