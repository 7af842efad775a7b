// The summary tab: the project's name, counters, sizes and non-default settings.
#pragma once

#include "platform/vcl/forms.h"

#include <cstdint>

class TFrameProjectSummary : public TFrame {
public:
    explicit TFrameProjectSummary(TComponent *Owner);
    ~TFrameProjectSummary() override;
    AnsiString ClassName() const override { return "TFrameProjectSummary"; }

    // The project's name as the summary shows it (between double quotes).
    void SetProjectName(const WideString &Name);
    const WideString &GetProjectName() const { return m_projectName; }
    void RouteCountHasChanged(TObject *Sender, int ACount);
    void POICountHasChanged(TObject *Sender, int ACount);
    void ProjectSizeHasChanged(TObject *Sender, int64_t ASize, int AMissingFiles);
    void SettingsHaveChanged(TObject *Sender);
    void ProductHasChanged(TObject *Sender);

private:
    WideString m_projectName;
};

// The main window's frame; null while none exists.
extern TFrameProjectSummary *FrameProjectSummary;
