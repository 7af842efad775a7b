#include "frameeditsettings.h"

TFrameEditSettings *FrameEditSettings = nullptr;

TFrameEditSettings::TFrameEditSettings(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameEditSettings");
}

TFrameEditSettings::~TFrameEditSettings() = default;

void TFrameEditSettings::TntTreeViewChange(TObject *) {}

void TFrameEditSettings::RefreshCurrentEditor() {}
