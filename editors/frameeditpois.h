// The points-of-interest tab: the button-number and tracks grids, the explorer pane and the media preview.
#pragma once

#include "platform/vcl/forms.h"

#include <cstdint>

class TCalyraManagerGrid;

class TFrameEditPOIs : public TFrame {
public:
    explicit TFrameEditPOIs(TComponent *Owner);
    ~TFrameEditPOIs() override;
    AnsiString ClassName() const override { return "TFrameEditPOIs"; }

    // Column 1 holds the button number of each row (row r + 1 = row r of
    // the project); column 0 is fixed.
    TCalyraManagerGrid *CalyraManagerGridNumbers;
    // Column c is route slot c, row r + 1 POI slot r; row 0 holds the
    // routes' labels.
    TCalyraManagerGrid *CalyraManagerGridTracks;

    // Activates the tab's shell views that are not active yet.
    void ActivateExplorer();
    // Re-reads the texts that the translation of controls by name does not reach.
    void UpdateTranslation();
};

// The main window's frame; null while none exists.
extern TFrameEditPOIs *FrameEditPOIs;
