#include "frameeditpois.h"

#include "components/calyramanagergrid.h"

TFrameEditPOIs *FrameEditPOIs = nullptr;

TFrameEditPOIs::TFrameEditPOIs(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameEditPOIs");
    SetBounds(0, 0, 1060, 702);

    // 2048 POI rows under one header row in both grids.
    CalyraManagerGridNumbers = new TCalyraManagerGrid(this);
    CalyraManagerGridNumbers->SetName(u"CalyraManagerGridNumbers");
    CalyraManagerGridNumbers->SetParent(this);
    CalyraManagerGridNumbers->SetColCount(2);
    CalyraManagerGridNumbers->SetRowCount(2049);
    CalyraManagerGridNumbers->SetFixedCols(1);
    CalyraManagerGridNumbers->SetFixedRows(1);
    CalyraManagerGridNumbers->SetBounds(0, 0, 120, 702);
    CalyraManagerGridNumbers->SetAnchors(akLeft | akTop | akBottom);

    CalyraManagerGridTracks = new TCalyraManagerGrid(this);
    CalyraManagerGridTracks->SetName(u"CalyraManagerGridTracks");
    CalyraManagerGridTracks->SetParent(this);
    CalyraManagerGridTracks->SetColCount(1);
    CalyraManagerGridTracks->SetRowCount(2049);
    CalyraManagerGridTracks->SetFixedCols(0);
    CalyraManagerGridTracks->SetFixedRows(1);
    CalyraManagerGridTracks->SetBounds(120, 0, 940, 702);
    CalyraManagerGridTracks->SetAnchors(akLeft | akTop | akRight | akBottom);
}

TFrameEditPOIs::~TFrameEditPOIs() = default;

void TFrameEditPOIs::ActivateExplorer() {}

void TFrameEditPOIs::UpdateTranslation() {}
