#include "frameeditroutes.h"

#include "components/calyramanagergrid.h"
#include "platform/vcl/comctrls.h"

TFrameEditRoutes *FrameEditRoutes = nullptr;

TFrameEditRoutes::TFrameEditRoutes(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameEditRoutes");
    SetBounds(0, 0, 1060, 702);

    TntListViewRoutes = new TTntListView(this);
    TntListViewRoutes->SetName(u"TntListViewRoutes");
    TntListViewRoutes->SetParent(this);
    TntListViewRoutes->SetBounds(16, 39, 880, 560);
    TntListViewRoutes->SetAnchors(akLeft | akTop | akRight | akBottom);
    TntListViewRoutes->SetColor(clCream);
    TntListViewRoutes->SetViewStyle(vsReport);
    TntListViewRoutes->SetMultiSelect(true);
    TntListViewRoutes->SetRowSelect(true);
    TntListViewRoutes->SetGridLines(true);
    TntListViewRoutes->SetHideSelection(false);
    TntListViewRoutes->SetColumnClick(false);
    // Sub-items 3 and 4 (the infrared and radio marks) have no column.
    const struct {
        const char16_t *caption;
        int width;
    } columns[] = {{u"Caption", 86}, {u"System messages", 160}, {u"Commentaries", 128}, {u"Memory size", 168}};
    for (const auto &c : columns) {
        TListColumn *column = TntListViewRoutes->GetColumns()->Add();
        column->SetCaption(c.caption);
        column->SetWidth(c.width);
    }
}

TFrameEditRoutes::~TFrameEditRoutes() = default;

void TFrameEditRoutes::FillRouteSelectionModes() {}

void TFrameEditRoutes::TntListViewRoutesResize(TObject *) {}

void TFrameEditRoutes::RouteCountHasChanged(TObject *, int) {}

void TFrameEditRoutes::POICountHasChanged(TObject *, int) {}

void TFrameEditRoutes::ProjectSizeHasChanged(TObject *, int64_t, int) {}
