// A start whose preferences have no folder of this account to go to (their
// folder is open to other accounts, or belongs to one): the window says so
// at the start, naming the folder, and keeps them in memory; at its end
// nothing is written there.
#include "platform/registry/registry.h"
#include "services/persistentparameters.h"
#include "services/translationengine.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(PreferencesFolderAtStart, AFolderOthersMayChangeIsNamedAndLeftAlone)
{
    struct Case {
        const char *name;
        mode_t mode;
        uid_t owner;  // of the configuration folder
        const char16_t *why;
    } cases[] = {
        {"a configuration folder everyone may write into", 0777, ::geteuid(),
         u"PreferencesFolderOpenToOthers"},
        {"a configuration folder of another account", 0755, 65534, u"PreferencesFolderOfOtherAccount"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != ::geteuid() && ::geteuid() != 0) {
            std::printf("[   NOTE   ] %s: not tried, only root can give a folder to another account\n", c.name);
            continue;
        }
        TempDir dir;
        const std::string config = dir.file("config");
        fs::create_directories(config);
        ASSERT_EQ(::chmod(config.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(config.c_str(), c.owner, gid_t(-1)), 0);
        ScopedEnv xdg("XDG_CONFIG_HOME", config);
        registry::SetFolder(std::string());
        ShellDoubles shell;
        auto *form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        // In the words of the window's own language pack.
        ASSERT_FALSE(shell.boxes.empty());
        EXPECT_EQ(shell.boxes[0].Text, TranslateText(u"Errors", u"PreferencesNotKept") + u"\r\n\r\n" +
                                           TranslateText(u"Errors", c.why) + u" '" + WideString::FromUtf8(config) +
                                           u"'.");
        EXPECT_NE(TranslateText(u"Errors", c.why), WideString(c.why));
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"ResourceError"));
        // Kept in memory meanwhile; nothing stored at the end.
        PersistentParameters->RememberActiveTab = true;
        delete form;
        CalyraManagerMainForm = nullptr;
        EXPECT_TRUE(fs::is_empty(config));
    }
}
