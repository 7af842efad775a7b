// The library's export list: the 21 ZVC functions by their plain names and
// nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

TEST(VideoCaptureExports, ExactlyTheZvcFunctions)
{
    // nm -D --defined-only prints each dynamic symbol the library defines as address, type letter
    // and name.
    const std::string command = std::string("nm -D --defined-only '") + ZERLIN_VIDEO_CAPTURE_LIBRARY + "'";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> functions;
    std::set<std::string> others;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char type = 0;
        char name[400] = {};
        // %*s skips the address; a line that does not yield both a type and a name is ignored, and
        // the field width 399 keeps the name within its buffer.
        if (std::sscanf(line, "%*s %c %399s", &type, name) != 2)
            continue;
        (type == 'T' ? functions : others).insert(name);
    }
    // pclose returns nm's exit status, so a failed nm run fails the test.
    ASSERT_EQ(pclose(pipe), 0);
    const std::set<std::string> expected = {
        "ZVCDisable", "ZVCEnable", "ZVCGetPan", "ZVCGetPreviewPos", "ZVCGetSnapshotDimensions",
        "ZVCGetTilt", "ZVCGetZoom", "ZVCHidePreview", "ZVCInitialize", "ZVCIsEnabled",
        "ZVCIsPreviewVisible", "ZVCOpenVideoFormatDialog", "ZVCOpenVideoSettingsDialog", "ZVCResetPanTiltZoom",
        "ZVCSetPan", "ZVCSetPreviewPos", "ZVCSetTilt", "ZVCSetZoom", "ZVCShowPreview", "ZVCTakeSnapshot",
        "ZVCUninitialize",
    };
    EXPECT_EQ(functions, expected);
    // Nothing else leaves the library: no data, no C++ symbols.
    EXPECT_TRUE(others.empty()) << *others.begin();
    EXPECT_EQ(expected.size(), 21u);
}
