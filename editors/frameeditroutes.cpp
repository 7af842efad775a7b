#include "frameeditroutes.h"

TFrameEditRoutes *FrameEditRoutes = nullptr;

TFrameEditRoutes::TFrameEditRoutes(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameEditRoutes");
}

TFrameEditRoutes::~TFrameEditRoutes() = default;

void TFrameEditRoutes::FillRouteSelectionModes() {}

void TFrameEditRoutes::TntListViewRoutesResize(TObject *) {}

void TFrameEditRoutes::RouteCountHasChanged(TObject *, int) {}

void TFrameEditRoutes::POICountHasChanged(TObject *, int) {}

void TFrameEditRoutes::ProjectSizeHasChanged(TObject *, int64_t, int) {}
