// Every window of the program, at the main window's least size, at its
// design size and on a 1280 x 900 screen: no visible control reaches past its parent's client
// area, but for the few that are meant to scroll or be clipped.
#include "programwindows.h"

#include "platform/vcl/extctrls.h"
#include "shell/mainform/calyramanagermainform.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>

using namespace programwindows;

namespace {

// Controls that are meant to reach past their parent, by name.
const struct {
    const char *Name;
    const char *Reason;
} kMayReachOut[] = {
    {"ImageSplashJPEG", "the splash picture is a few pixels larger than the window, which shows its top-left part"},
    {"ImageAboutJPEG", "the about picture covers the whole box and runs past its edges"},
    {"ImageScrolling", "the credits area runs past the about box's bottom-right corner, which cuts it"},
};

bool MayReachOut(const TControl *Control)
{
    // A scroll box scrolls to show what lies beyond its client area.
    if (dynamic_cast<const TTntScrollBox *>(Control->GetParent()))
        return true;
    const std::string name = Control->GetName().ToUtf8();
    for (const auto &a : kMayReachOut)
        if (name == a.Name)
            return true;
    return false;
}

// One line per visible control of Root lying past its parent's client area.
std::vector<std::string> ReachingOut(TWinControl *Root)
{
    std::vector<std::string> found;
    ForEachControl(Root, [&](TControl *c, bool visible) {
        const TWinControl *parent = c->GetParent();
        if (!visible || !parent || MayReachOut(c))
            return;
        const TRect b = c->GetBoundsRect();
        if (b.Left < 0 || b.Top < 0 || b.Right > parent->GetClientWidth() || b.Bottom > parent->GetClientHeight())
            found.push_back(PathOf(c, Root) + " at (" + std::to_string(b.Left) + ", " + std::to_string(b.Top) +
                            ")-(" + std::to_string(b.Right) + ", " + std::to_string(b.Bottom) + ") in " +
                            std::to_string(parent->GetClientWidth()) + " x " +
                            std::to_string(parent->GetClientHeight()));
    });
    return found;
}

class EveryWindow : public ::testing::TestWithParam<std::pair<int, int>> {};

} // namespace

TEST_P(EveryWindow, TheMainWindowsControlsStayInsideTheirParents)
{
    ProgramWindows windows;
    const auto [width, height] = GetParam();
    windows.VisitMainWindow(width, height, [&](const std::string &state) {
        const QSize least = windows.Main()->Widget()->minimumSize();
        EXPECT_GE(windows.Main()->GetWidth(), least.width()) << state;
        EXPECT_GE(windows.Main()->GetHeight(), least.height()) << state;
        if (width == 0) {
            EXPECT_EQ(windows.Main()->GetWidth(), least.width()) << state;
            EXPECT_EQ(windows.Main()->GetHeight(), least.height()) << state;
        }
        for (const std::string &line : ReachingOut(windows.Main()))
            ADD_FAILURE() << state << ": " << line;
    });
}

// The main window's least size (asked for 0 x 0, it takes the nearest size
// it allows), its design size and a 1280 x 900 screen.
INSTANTIATE_TEST_SUITE_P(Sizes, EveryWindow,
                         ::testing::Values(std::pair{0, 0}, std::pair{975, 697}, std::pair{1280, 900}),
                         [](const auto &info) {
                             if (info.param.first == 0)
                                 return std::string("LeastSize");
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST(EveryDialog, ControlsStayInsideTheirParentsAndTheWindowOnTheScreen)
{
    ProgramWindows windows;
    int visited = 0;
    windows.VisitDialogs([&](const std::string &name, TWinControl *window) {
        ++visited;
        for (const std::string &line : ReachingOut(window))
            ADD_FAILURE() << name << ": " << line;
        EXPECT_LE(window->GetWidth(), 1280) << name;
        EXPECT_LE(window->GetHeight(), 900) << name;
    });
    EXPECT_EQ(visited, 19);
}
