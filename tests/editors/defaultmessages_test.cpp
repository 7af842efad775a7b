// The system message pack that the build makes: each of its eight messages
// fits the player's screen as the preview lays it out in the device font,
// every line within the 80 pixels of the width and the lines within the
// height of the message's area.
#include "editors/editrouteform.h"
#include "editors/pictureemu.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/stringlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int ScreenWidth = 80;  // the player's screen (product 5)
constexpr int MessageFont = 16;  // the font, character and line spacing of a message
constexpr int Spacing = 1;
// The height of each message's area on the 126-row screen, by message index.
constexpr int AreaHeight[8] = {80, 56, 64, 44, 64, 64, 64, 126};

std::vector<WideString> Lines(WideString Text)
{
    std::vector<WideString> lines;
    for (int at = Text.Pos(u"||"); at > 0; at = Text.Pos(u"||")) {
        lines.push_back(Text.SubString(1, at - 1));
        Text = Text.SubString(at + 2, Text.Length());
    }
    lines.push_back(Text);
    return lines;
}

class DefaultMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        AcquireDeviceFonts();
        ASSERT_TRUE(LoadDeviceFonts(WideString::FromUtf8(hostpath::ResolveNoCase(hostpath::ProgramFolder(), "Fonts"))));
        ASSERT_GT(GetDeviceFontCount(), 0);
    }
    void TearDown() override { ReleaseDeviceFonts(); }
};

TEST_F(DefaultMessages, EveryMessageFitsTheScreenInTheDeviceFont)
{
    TTntStringList pack;
    ASSERT_TRUE(TEditRouteForm::LoadMessagePack(TEditRouteForm::DefaultPackName, &pack));
    ASSERT_EQ(pack.Count(), 8);
    for (int k = 0; k < 8; ++k) {
        const WideString message = pack.Get(k);
        SCOPED_TRACE("message " + std::to_string(k + 1) + ": " + message.ToUtf8());
        EXPECT_FALSE(message.IsEmpty());
        const auto lines = Lines(message);
        ASSERT_LE(lines.size(), 4u);
        const int height = int(lines.size()) * MessageFont + (int(lines.size()) - 1) * Spacing;
        EXPECT_LE(height, AreaHeight[k]);
        for (const WideString &line : lines)
            EXPECT_LE(GetTextWidth(line, MessageFont, Spacing), ScreenWidth) << line.ToUtf8();
    }
}

} // namespace
