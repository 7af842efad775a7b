// The property editor's audio rows for a variable-rate MP3 made by LAME: the
// duration follows the frame count of its Xing header and the information
// row shows the average rate as VBR. The picture is kept in the build's
// screenshot folder.
#include "poitabfixture.h"

#include "tests/mediaplayer/testmedia.h"

#include <QDir>
#include <QImage>

#include <regex>

TEST_F(POITab, VariableRateFileShowsItsDurationAndAverageRate)
{
    AddRoutes(1);
    const std::string path = dir.file("Tone.mp3");
    ASSERT_TRUE(testmedia::MakeVbrMp3(path, 10060));
    AddPOI(0, 0, path);
    form->Show();
    UserClick(Tracks(), 0, 1);
    ASSERT_TRUE(Editor()->GetVisible());

    // 10.06 s of tone and the encoder's padding; the whole file at the
    // header frame's 48 kbit/s would read about 8 s.
    const std::string duration = Value(prAudioDuration).ToUtf8();
    EXPECT_TRUE(std::regex_match(duration, std::regex("00:00'10\"(0[6-9]|1[0-9])[0-9]"))) << duration;
    const std::string info = Value(prAudioInfo).ToUtf8();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m, std::regex("MPEG 1 Layer III ([0-9]+)Kbps \\(VBR\\) 44100Hz 16-bit stereo")))
        << info;
    // LAME codes a plain tone at this quality in 32 to 48 kbit/s frames.
    EXPECT_GE(std::stoi(m[1]), 32);
    EXPECT_LT(std::stoi(m[1]), 48);

    // The information row scrolled into view, as a click on it would.
    Editor()->SetSelectedIndex(prAudioInfo);
    Settle();
    const QImage shot = form->Widget()->grab().toImage();
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/poitab-vbr.png");
    ASSERT_FALSE(shot.isNull());
}
