/*
 * Builds the prompt frame: one label, centred, stretched across the top at the frame's client
 * width.
 */
#include "framesettingssubcategory.h"

#include "../platform/vcl/dialogctrls.h"

TFrameSettingsEditorSelectSubCategory::TFrameSettingsEditorSelectSubCategory(TComponent *Owner)
    : TFrameSettingsEditor(Owner)
{
    SetName(u"FrameSettingsEditorSelectSubCategory");
    TntLabelChooseASubCategory = new TTntLabel(this);
    TntLabelChooseASubCategory->SetName(u"TntLabelChooseASubCategory");
    TntLabelChooseASubCategory->SetParent(this);
    // Across the top of the frame.
    TntLabelChooseASubCategory->SetBounds(0, 0, GetClientWidth(), 121);
    // Left and right anchors make the label widen with the frame, so the centred caption stays in
    // the middle.
    TntLabelChooseASubCategory->SetAnchors(akLeft | akTop | akRight);
    TntLabelChooseASubCategory->Alignment = taCenter;
    TntLabelChooseASubCategory->GetFont()->SetName(u"MS Shell Dlg 2");
    TntLabelChooseASubCategory->GetFont()->SetHeight(-17);
    TntLabelChooseASubCategory->SetCaption(u"Please choose a sub-category");
}
