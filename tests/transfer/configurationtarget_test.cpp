// The device configuration is written below the transfer's target the way
// the media are: a link that takes the place of the app folder, or of the
// target itself, after the last medium and before the configuration is
// never written through, and the transfer fails. Every wait has a limit.
#include "transfer/framedownload.h"

#include "platform/files/copyfile.h"
#include "platform/files/safefile.h"
#include "transferfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

class ConfigurationTarget : public FrameTest {
protected:
    void TearDown() override
    {
        SetMediumHook(nullptr);
        TSafeFileWriter::SetStreamFilter(nullptr);
        FrameTest::TearDown();
    }
    // Every file below Root whose name is one of the configuration's files
    // or their temporary files.
    static std::vector<std::string> configurationFiles(const std::string &Root)
    {
        std::vector<std::string> out;
        if (!fs::exists(Root))
            return out;
        for (const auto &e : fs::recursive_directory_iterator(Root))
            if (e.path().filename().string().find("calyra") != std::string::npos)
                out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

TEST_F(ConfigurationTarget, ALinkTakingThePlaceOfTheAppFolderOrTheTargetIsNeverWrittenThrough)
{
    enum TWhen { BeforeTheConfiguration, WhileItIsWritten };
    struct Case {
        const char *name;
        bool settingsOnly;
        TWhen when;
        // Replaces part of the target Out by a link to Elsewhere.
        std::function<void(const std::string &Out, const std::string &Elsewhere)> replace;
        // The message's start, given Out.
        std::function<std::u16string(const std::string &Out)> message;
    };
    const auto appByLink = [](const std::string &out, const std::string &elsewhere) {
        fs::rename(out + "/app", out + "-app");
        fs::create_directory_symlink(elsewhere + "/app", out + "/app");
    };
    const auto rootByLink = [](const std::string &out, const std::string &elsewhere) {
        fs::rename(out, out + "-moved");
        fs::create_directory_symlink(elsewhere, out);
    };
    // The file that could not be opened below the link is named.
    const auto appRefused = [](const char *File) {
        return [File](const std::string &out) {
            return u"[Errors::FileTransferError] '" + W(out + "/app/" + File).str() +
                   u"'.\r\n\r\nAccess is denied.\r\n";
        };
    };
    const auto rootChanged = [](const std::string &out) {
        return u"[Errors::TargetFolderError] '" + W(out).str() +
               u"'.\r\n\r\nThe system cannot find the path specified.\r\n";
    };
    const Case cases[] = {
        {"the app folder, after the last medium", false, BeforeTheConfiguration, appByLink, appRefused("calyra.xml")},
        {"the app folder, in a settings transfer", true, BeforeTheConfiguration, appByLink, appRefused("calyra.xml")},
        {"the target, after the last medium", false, BeforeTheConfiguration, rootByLink, rootChanged},
        {"the app folder, while the configuration is written", false, WhileItIsWritten, appByLink,
         appRefused("calyra_bak.xml")},
        {"the target, while the configuration is written", false, WhileItIsWritten, rootByLink, rootChanged},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFile->Clear();
        ProjectFile->SetButtonNumber(0, "1");
        auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
        ProjectFile->SetRoute(0, route);
        fixture.poi(route, 0, fixture.media(dir, "a.mp3", 3000));
        const std::string out = dir.file("out" + std::to_string(++n));
        const std::string elsewhere = dir.file("elsewhere" + std::to_string(n));
        fs::create_directories(out);
        fs::create_directories(elsewhere + "/app");
        dir.write("elsewhere" + std::to_string(n) + "/app/victim", "not the card's");

        // The first flush of the target comes after the last medium and just
        // before the configuration; the first file the configuration opens
        // is calyra.xml, the backup follows.
        std::atomic<int> flushes {0};
        SetMediumHook([&](const std::atomic<uint32_t> *Cancel) {
            if (!Cancel && flushes++ == 0 && c.when == BeforeTheConfiguration)
                c.replace(out, elsewhere);
            return 0;
        });
        int opened = 0;
        TSafeFileWriter::SetStreamFilter([&](TStream *) -> std::unique_ptr<TStream> {
            if (opened++ == 0 && c.when == WhileItIsWritten)
                c.replace(out, elsewhere);
            return nullptr;
        });
        shell.boxes.clear();
        parentMessages.clear();
        ASSERT_TRUE(c.settingsOnly ? frame->StartSettingsTransfer(frame, W(out), false)
                                   : frame->StartTransfer(frame, W(out), false));
        const bool ended = runToEnd(10000);
        if (!ended)
            frame->EndTransfer(nullptr);
        ASSERT_TRUE(ended) << "the transfer did not end in time";
        SetMediumHook(nullptr);
        TSafeFileWriter::SetStreamFilter(nullptr);
        EXPECT_GE(flushes.load(), 1);

        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Text.str(), c.message(out));
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"TransferError"));
        EXPECT_EQ(parentMessages, (std::vector<UINT> {WM_TRANSFER_STARTED, WM_TRANSFER_FINISHED}));
        // Nothing was written where the link leads, nor left where the
        // target or its app folder was.
        std::vector<std::string> names;
        for (const auto &e : fs::recursive_directory_iterator(elsewhere))
            names.push_back(fs::relative(e.path(), elsewhere).string());
        EXPECT_EQ(names, (std::vector<std::string> {"app", "app/victim"}));
        EXPECT_EQ(TempDir::read(elsewhere + "/app/victim"), "not the card's");
        EXPECT_TRUE(configurationFiles(out + "-app").empty());
        EXPECT_TRUE(configurationFiles(out + "-moved").empty());
        if (!c.settingsOnly) {
            EXPECT_TRUE(fs::exists(out + (fs::exists(out + "-app") ? "-app" : "-moved/app") + "/R/audio/a.mp3"));
        }
    }

    // A transfer into a target left alone writes both files.
    const std::string good = dir.file("good");
    fs::create_directories(good);
    shell.boxes.clear();
    ASSERT_TRUE(frame->StartTransfer(frame, W(good), false));
    ASSERT_TRUE(runToEnd(10000));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Info::CFTransferSuccess]"));
    EXPECT_EQ(configurationFiles(good), (std::vector<std::string> {good + "/app/calyra.xml", good + "/app/calyra_bak.xml"}));
    EXPECT_EQ(TempDir::read(good + "/app/calyra.xml"), TempDir::read(good + "/app/calyra_bak.xml"));
}
