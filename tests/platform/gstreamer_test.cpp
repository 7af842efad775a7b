// GStreamer is initialised in one place, once, on the main thread (the test
// main does it as the program does), and no library is ever unloaded.
#include "platform/gstreamer/gstreamer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

// InitGStreamer is expected to succeed on the main thread and then also on a worker, where
// OnMainThread must report false.
TEST(GStreamerInit, ReadyOnTheMainThreadAndForWorkersAfterwards)
{
    EXPECT_TRUE(gstreamer::OnMainThread());
    EXPECT_TRUE(gstreamer::InitGStreamer());
    bool onMain = true, ready = false;
    std::thread worker([&] {
        onMain = gstreamer::OnMainThread();
        ready = gstreamer::InitGStreamer();
    });
    worker.join();
    EXPECT_FALSE(onMain);
    EXPECT_TRUE(ready);
}

TEST(GStreamerInit, OnlyOnePlaceInitialisesAndNothingIsUnloaded)
{
    // This matches calls to gst_init, gst_init_check and gst_deinit. The second pattern matches
    // dlclose, g_module_close and .unload() calls.
    const std::regex init(R"(\bgst_(init|init_check|deinit)\s*\()");
    const std::regex unload(R"(\b(dlclose|g_module_close)\s*\(|\.unload\s*\(\s*\))");
    int initPlaces = 0;
    const fs::path root(CALYRA_SOURCE_DIR);
    for (const char *top : {"app", "bench", "components", "dialogs", "editors", "mediaplayer", "model", "platform",
                            "resources", "services", "settings", "shell", "tests", "transfer", "videocapture"}) {
        std::error_code ec;
        // Folders that other test programs make and remove meanwhile are
        // skipped, not fatal.
        for (auto it = fs::recursive_directory_iterator(root / top, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if (!it->is_regular_file(ec) || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(it->path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            const std::string rel = fs::relative(it->path(), root).string();
            // This file is skipped because its own pattern strings would match both searches.
            if (rel == "tests/platform/gstreamer_test.cpp")
                continue;
            if (std::regex_search(s, init)) {
                // The counter counts files, not calls, so the single allowed file may call init
                // more than once.
                ++initPlaces;
                EXPECT_EQ(rel, "platform/gstreamer/gstreamer.cpp") << "GStreamer initialised in " << rel;
            }
            EXPECT_FALSE(std::regex_search(s, unload)) << "a library is unloaded in " << rel;
        }
    }
    EXPECT_EQ(initPlaces, 1);
}
