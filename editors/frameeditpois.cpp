#include "frameeditpois.h"

TFrameEditPOIs *FrameEditPOIs = nullptr;

TFrameEditPOIs::TFrameEditPOIs(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameEditPOIs");
}

TFrameEditPOIs::~TFrameEditPOIs() = default;

void TFrameEditPOIs::ActivateExplorer() {}

void TFrameEditPOIs::UpdateTranslation() {}
