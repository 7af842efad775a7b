#include "settingseditorfactory.h"

#include "framesettingsboolean.h"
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
