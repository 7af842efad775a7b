#include "settingseditorfactory.h"

#include "framesettingssubcategory.h"

TFrameSettingsEditor *CreateSettingsEditorFrame(TSettingsEditorKind EditorClass, TComponent *Owner)
{
    switch (EditorClass) {
    case sekSelectSubCategory:
        return new TFrameSettingsEditorSelectSubCategory(Owner);
    case sekTrackBar:
    case sekBoolean:
    case sekLogo:
    case sekInteger:
    case sekComboBox:
    case sekKeyboard:
        break;
    }
    return nullptr;
}

void InstallSettingsEditorFactory()
{
    SetSettingsEditorFactory(CreateSettingsEditorFrame);
}
