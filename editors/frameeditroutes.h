// The routes tab: the project's routes, their options and the start-up route.
#pragma once

#include "platform/vcl/forms.h"

#include <cstdint>

class TTntListView;

class TFrameEditRoutes : public TFrame {
public:
    explicit TFrameEditRoutes(TComponent *Owner);
    ~TFrameEditRoutes() override;
    AnsiString ClassName() const override { return "TFrameEditRoutes"; }

    // The route list: row i shows route slot i; the project synchronizer
    // writes its rows.
    TTntListView *TntListViewRoutes;

    // Fills the start-up route selection modes of the tab's combo box.
    void FillRouteSelectionModes();
    // Sets the column widths of the routes list to its width.
    void TntListViewRoutesResize(TObject *Sender);
    void RouteCountHasChanged(TObject *Sender, int ACount);
    void POICountHasChanged(TObject *Sender, int ACount);
    void ProjectSizeHasChanged(TObject *Sender, int64_t ASize, int AMissingFiles);
};

// The main window's frame; null while none exists.
extern TFrameEditRoutes *FrameEditRoutes;
