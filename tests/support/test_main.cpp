// The main of every test program. GUI tests need an application object;
// listing the tests (CTest's discovery) runs without one, since no display
// may be there at that time.
#include "platform/gstreamer/gstreamer.h"
#include "platform/process/runtimefolder.h"
#include "tests/support/holdclock.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            listing = true;

    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!listing) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (!std::getenv("QT_FONT_DPI"))
            setenv("QT_FONT_DPI", "96", 0);
        // Sound plays into no device, in real time, unless a test chooses
        // a sink itself: the automatic sink would ask every sound server in
        // turn, and JACK's client waits for ever on a lock in /dev/shm that
        // a process killed inside it left (tests kill children on purpose).
        setenv("CALYRA_AUDIO_SINK", "fakesink sync=true", 0);
        runtimefolder::EnsureRuntimeFolder();
        app = std::make_unique<QApplication>(argc, argv);
        // A question whose answer cannot be undone takes answers at once:
        // the tests of that wait give its time themselves.
        testsupport::EndQuestionHoldsAtOnce();
        // As the program does: GStreamer once, here, before any test runs.
        gstreamer::InitGStreamer();
    }
    return RUN_ALL_TESTS();
}
