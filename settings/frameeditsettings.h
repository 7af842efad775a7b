// The settings tab: the category tree of the device settings and the editor of the chosen item.
#pragma once

#include "platform/vcl/forms.h"

#include <cstdint>

class TFrameEditSettings : public TFrame {
public:
    explicit TFrameEditSettings(TComponent *Owner);
    ~TFrameEditSettings() override;
    AnsiString ClassName() const override { return "TFrameEditSettings"; }

    // Rebuilds the editor of the tree's selected item from the project.
    void TntTreeViewChange(TObject *Sender);
    // Translates the current editor again.
    void RefreshCurrentEditor();
};

// The main window's frame; null while none exists.
extern TFrameEditSettings *FrameEditSettings;
