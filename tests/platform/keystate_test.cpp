// The key-state seam: scripted answers in the Windows form, and the default
// without a display.
#include "platform/win/keystate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

TEST(KeyState, ScriptedKeysReportTheHighBit)
{
    // The set is captured by reference, so clearing it later changes the answers without
    // installing another backend.
    std::set<int> held {VKS_LCONTROL};
    SetKeyStateBackend([&](int vk) { return held.count(vk) > 0; });
    // A held key sets the high bit, which makes the returned short negative.
    EXPECT_LT(GetAsyncKeyState(VKS_LCONTROL), 0);
    EXPECT_EQ(GetAsyncKeyState(VKS_RCONTROL), 0);
    held.clear();
    EXPECT_EQ(GetAsyncKeyState(VKS_LCONTROL), 0);
    // An empty function puts the default back for the tests that follow.
    SetKeyStateBackend({});
}

TEST(KeyState, WithoutADisplayNoKeyIsHeld)
{
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY"))
        GTEST_SKIP() << "a display is present";
    for (int vk : {int(VKS_SHIFT), int(VKS_CONTROL), int(VKS_MENU), int(VKS_LCONTROL), int(VKS_RMENU), 0x41})
        EXPECT_EQ(GetAsyncKeyState(vk), 0) << vk;
}
