#include "frameprojectsummary.h"

TFrameProjectSummary *FrameProjectSummary = nullptr;

TFrameProjectSummary::TFrameProjectSummary(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameProjectSummary");
}

TFrameProjectSummary::~TFrameProjectSummary() = default;

void TFrameProjectSummary::SetProjectName(const WideString &Name)
{
    // The label's text passes through the 8-bit code page of the program.
    m_projectName = WideString(u"\"") + WideString(Name.ToAnsi()) + u"\"";
}

void TFrameProjectSummary::RouteCountHasChanged(TObject *, int) {}

void TFrameProjectSummary::POICountHasChanged(TObject *, int) {}

void TFrameProjectSummary::ProjectSizeHasChanged(TObject *, int64_t, int) {}

void TFrameProjectSummary::SettingsHaveChanged(TObject *) {}

void TFrameProjectSummary::ProductHasChanged(TObject *) {}
