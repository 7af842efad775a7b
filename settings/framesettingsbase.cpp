// The out-of-line members of the setting-editor base. The class is declared
// in the model (model/framesettingsbase.h), where the device settings reach
// the editors through it; these members need the project's synchronizer,
// which lies above the model.
#include "../model/framesettingsbase.h"

#include "../editors/projectsynchronizer.h"
#include "../model/calyrasettings.h"
#include "../model/nativerecords.h"
#include "../model/projectfile.h"

void TFrameSettingsEditor::SetProduct(int AProduct)
{
    if (AProduct < 1 || AProduct > 5)
        return;
    FProduct = AProduct;
    ProductChanged();
}

void TFrameSettingsEditor::SetProjectModified()
{
    if (FLoading || !ProjectFile || ProjectFile->IsModified())
        return;
    ProjectFile->SetModified();
    if (ProjectSynchronizer)
        ProjectSynchronizer->DoProjectStateHasChanged();
}

void TFrameSettingsEditor::NotifySettingsChanged()
{
    if (FLoading)
        return;
    if (ProjectSynchronizer)
        ProjectSynchronizer->DoSettingsHaveChanged();
}

TTableOfContentsRecord *TFrameSettingsEditor::Record() const
{
    if (!FSettings || !FSettings->Contents)
        return nullptr;
    return FSettings->Contents->Record;
}
