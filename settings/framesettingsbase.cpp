#include "framesettingsbase.h"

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
