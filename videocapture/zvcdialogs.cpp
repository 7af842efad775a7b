// The camera's settings and format dialogs, with the preview taken down and
// built again around them when asked.
#include "zerlinvideocapturelib.h"
#include "zvcstate.h"

#include "platform/capture/capturedialogs.h"
#include "platform/win/windowwidget.h"

namespace zvc {

namespace {

enum class TDialog { Settings, Format };

// Where the dialog opens in the owner.
constexpr int kDialogX = 30;
constexpr int kDialogY = 30;

bool OpenDialog(TDialog Which, bool Rebuild)
{
    TCaptureState &s = State();
    if (!IsOpen() || !s.graph->HasPreview())
        return false;
    TCaptureGraph &graph = *s.graph;
    if (Rebuild) {
        if (!graph.Stop()) {
            TraceFailure(0x80004005u, __LINE__, "m_pMediaControl->Stop()");
            return false;
        }
        graph.SetPreviewOwner(nullptr);
        graph.SetPreviewVisible(false);
        s.visible = false;
        InvalidateRect(s.owner, nullptr, true);
        graph.TearDownPreview();
    }
    if (Which == TDialog::Settings) {
        // A camera without settings has no page to show: nothing to do.
        if (TCameraControls *controls = graph.CameraControls()) {
            const std::vector<TCameraControlInfo> pages = controls->List();
            if (!pages.empty())
                CaptureDialogs().ShowSettings(s.owner, kDialogX, kDialogY, *controls, pages);
        }
    } else if (!graph.GetStreamCaps().empty()) {
        const int chosen =
            CaptureDialogs().ShowFormat(s.owner, kDialogX, kDialogY, graph.GetStreamCaps(), graph.GetFormat());
        if (chosen >= 0 && !graph.SetFormat(chosen, kFrameDuration)) {
            TraceFailure(0x80004005u, __LINE__, "hr");
            if (Rebuild)
                BuildPreviewGraph();
            return false;
        }
    }
    if (!Rebuild)
        return true;  // the preview was left as it is, and so is its flag
    s.visible = true;
    return BuildPreviewGraph();
}

} // namespace

} // namespace zvc

bool ZVCOpenVideoSettingsDialog(HWND /*Parent*/, bool Rebuild)
{
    return zvc::OpenDialog(zvc::TDialog::Settings, Rebuild);
}

bool ZVCOpenVideoFormatDialog(HWND /*Parent*/, bool Rebuild)
{
    return zvc::OpenDialog(zvc::TDialog::Format, Rebuild);
}
