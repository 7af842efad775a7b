// The settings tree of the main window keeps what the user opened and chose
// when its tab is left and shown again, by the tab strip and by a setting's
// link on the Summary.
#include "components/calyramanagertab.h"
#include "editors/frameprojectsummary.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrasettings.h"
#include "model/framesettingsbase.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "platform/registry/registry.h"
#include "platform/vcl/htmllabel.h"
#include "platform/vcl/treeview.h"
#include "settings/frameeditsettings.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTreeWidget>

#include <string>

namespace {

// Each test gets its own registry folder and a shown, active main form, with the translation
// engine swapped for the shell doubles' echoing one. TearDown restores the engine before deleting
// the form, then clears the registry folder.
class SettingsTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is set before the form is built, so whatever the form reads or writes in the
        // registry stays in this test's temporary folder.
        registry::SetFolder(m_config.path());
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        // The engine in place before the swap, kept so TearDown can put it back.
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        TranslateApplication(form, form);
        form->Show();
        // Making the form the active window and processing messages lets later key presses reach
        // it.
        QApplication::setActiveWindow(form->Widget());
        ProcessMessages();
        tree = userinput::Inner<QTreeWidget>(FrameEditSettings->TntTreeView);
        // A fatal failure in SetUp keeps the test body from running, so no test touches a null
        // tree.
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override
    {
        TranslationEngine = m_formEngine;
        delete form;
        registry::SetFolder(std::string());
    }
    QTreeWidgetItem *Node(const char *Name) const
    {
        return userinput::FindItem(tree, QString::fromUtf8(Name));
    }
    // Processing messages after the switch lets the tab's handlers run before anything is checked.
    void ShowTab(int Index)
    {
        form->CalyraManagerMainTab->SetActiveTab(Index);
        ProcessMessages();
    }
    std::string Shown() const
    {
        // An empty string when no editor is current, so comparisons fail instead of crashing.
        TFrameSettingsEditor *e = FrameEditSettings->GetCurrentEditor();
        return e ? e->GetItemName().ToUtf8() : std::string();
    }

    TempDir m_config;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
    QTreeWidget *tree = nullptr;
};

TEST_F(SettingsTree, KeepsItsOpenCategoriesAndItsChoiceWhenItsTabIsShownAgain)
{
    ShowTab(3);
    userinput::ClickItem(tree, Node("Audio"));
    userinput::ClickItem(tree, Node("Volume"));
    userinput::ClickItem(tree, Node("Remote Sensing"));
    userinput::ClickItem(tree, Node("SMPTE"));
    ASSERT_TRUE(Node("Audio")->isExpanded());
    ASSERT_TRUE(Node("Remote Sensing")->isExpanded());
    ASSERT_EQ(Shown(), "SMPTE");

    // -1 is not a tab: it stands for the F5 refresh, so the tree must survive a rebuild as well as
    // each other tab.
    for (int other : {0, 1, 2, 4, -1}) {
        SCOPED_TRACE("back from tab " + std::to_string(other));
        if (other < 0) {
            // F5 looks at every medium again and rebuilds the views.
            windowkeys::Key(Qt::Key_F5);
            ProcessMessages();
        } else {
            ShowTab(other);
        }
        ShowTab(3);
        EXPECT_TRUE(Node("Audio")->isExpanded());
        EXPECT_TRUE(Node("Remote Sensing")->isExpanded());
        EXPECT_EQ(tree->currentItem(), Node("SMPTE"));
        EXPECT_EQ(Shown(), "SMPTE");
    }

    // Through the Summary's link to a setting that differs from its default.
    ProjectFile->GetTableOfContents()->Record->DefaultVolume = 40;
    // Telling the synchronizer makes the Summary list Volume among settings that differ from their
    // default.
    ProjectSynchronizer->DoSettingsHaveChanged();
    ShowTab(0);
    int volume = -1;
    // The link is "P" plus Volume's index among all settings items; an index of 7 gives "P7". If
    // two items shared the name, the last one would win.
    for (int i = 0; i < TCalyraSettings::GetItemCount(); ++i)
        if (std::string(TCalyraSettings::GetItem(i)->Name) == "Volume")
            volume = i;
    ASSERT_GE(volume, 0);
    std::string link = "P";
    link += std::to_string(volume);
    // Checking that the link is in the Summary's HTML first makes a missing link fail here, not as
    // a silent no-op click.
    ASSERT_NE(FrameProjectSummary->DIHtmlLabelNonStandard->GetHtml().str().find(link), std::string::npos);
    FrameProjectSummary->DIHtmlLabelNonStandard->ClickLink(WideString::FromUtf8(link));
    ProcessMessages();
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 3);
    EXPECT_EQ(Shown(), "Volume");
    EXPECT_TRUE(Node("Audio")->isExpanded());
    EXPECT_TRUE(Node("Remote Sensing")->isExpanded());

    // The user closes the category; the link shows the setting in it open.
    userinput::ClickItem(tree, Node("Audio"));
    windowkeys::Key(Qt::Key_Left);
    ProcessMessages();
    ASSERT_FALSE(Node("Audio")->isExpanded());
    ShowTab(0);
    FrameProjectSummary->DIHtmlLabelNonStandard->ClickLink(WideString::FromUtf8(link));
    ProcessMessages();
    EXPECT_EQ(Shown(), "Volume");
    EXPECT_TRUE(Node("Audio")->isExpanded());
    EXPECT_EQ(tree->currentItem(), Node("Volume"));
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/settings-tree-after-link.png"));
}

}  // namespace
