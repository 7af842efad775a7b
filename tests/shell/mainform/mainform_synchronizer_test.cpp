// The main window's project synchronizer: given the project, the routes list
// and both grids, its notifications reaching the status bar, the views
// emptied and refilled around opening a project, freed with the window.
#include "components/calyramanagergrid.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "editors/frameprojectsummary.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/registry/registry.h"
#include "platform/sound/sound.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/htmllabel.h"
#include "platform/vcl/treeview.h"
#include "settings/frameeditsettings.h"
#include "dialogs/chooseproductform.h"
#include "shell/mainform/calyramanagermainform.h"
#include "model/calyrasettings.h"
#include "model/framesettingsbase.h"
#include "model/nativerecords.h"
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

class MainFormSynchronizer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Preferences of the tests' own, never those of other tests running beside.
        registry::SetFolder(m_config.path());
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
    }
    void TearDown() override
    {
        if (form) {
            TranslationEngine = m_formEngine;
            delete form;
        }
        registry::SetFolder(std::string());
    }

    TempDir m_config;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
};

}  // namespace

TEST_F(MainFormSynchronizer, IsGivenTheProjectTheRoutesListAndBothGrids)
{
    ASSERT_NE(ProjectSynchronizer, nullptr);
    EXPECT_EQ(ProjectSynchronizer->GetProject(), ProjectFile);
    EXPECT_EQ(ProjectSynchronizer->GetListView(), FrameEditRoutes->TntListViewRoutes);
    EXPECT_EQ(ProjectSynchronizer->GetGridNumbers(), FrameEditPOIs->CalyraManagerGridNumbers);
    EXPECT_EQ(ProjectSynchronizer->GetGridTracks(), FrameEditPOIs->CalyraManagerGridTracks);
    EXPECT_FALSE(ProjectSynchronizer->OnActionComplete);
    EXPECT_EQ(FrameEditPOIs->CalyraManagerGridTracks->GetRowCount(), 2049);
    EXPECT_EQ(FrameEditPOIs->CalyraManagerGridNumbers->GetRowCount(), 2049);
    // The views were rebuilt by the translation at the end of construction.
    EXPECT_FALSE(FrameEditPOIs->CalyraManagerGridNumbers->GetCells(1, 0).IsEmpty());
    EXPECT_EQ(FrameEditRoutes->TntListViewRoutes->GetColumns()->Count(), 4);
}

TEST_F(MainFormSynchronizer, EditsReachTheViewsAndTheStatusBar)
{
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Castle"), 0);
    EXPECT_EQ(FrameEditRoutes->TntListViewRoutes->GetItems()->GetItem(0)->GetCaption(), WideString(u"Castle"));
    EXPECT_EQ(FrameEditPOIs->CalyraManagerGridTracks->GetCells(0, 0), WideString(u"Castle"));
    // The project-state relay refreshes the title with the modified mark.
    const WideString title = form->StaticTextProjectName->GetCaption();
    EXPECT_EQ(title.SubString(title.Length() - 1, 2), WideString(u" *"));
    // The size relay writes the status bar.
    ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 0, u"/nowhere/missing.mp3"));
    EXPECT_EQ(form->StaticTextProjectSize->GetCaption(), WideString(u"MissingFile"));
}

TEST_F(MainFormSynchronizer, OpeningAProjectEmptiesThenRefillsTheViews)
{
    TempDir dir;
    const std::string path = dir.file("Tour.calyra");
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 3, u"/media/a.mp3"));
    ASSERT_TRUE(ProjectSynchronizer->SetButtonNumber(3, "4"));
    ProjectFile->SetFileName(WideString::FromUtf8(path));
    ASSERT_TRUE(ProjectFile->Save());
    // Something else on show before opening.
    ProjectSynchronizer->Clear();
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Other"), 0);
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Third"), 1);

    ASSERT_TRUE(form->OpenProject(AnsiString(path)));
    TTntListView *list = FrameEditRoutes->TntListViewRoutes;
    TCalyraManagerGrid *tracks = FrameEditPOIs->CalyraManagerGridTracks;
    ASSERT_EQ(list->GetItems()->Count(), 1);
    EXPECT_EQ(list->GetItems()->GetItem(0)->GetCaption(), WideString(u"Garden"));
    EXPECT_EQ(tracks->GetColCount(), 1);
    EXPECT_EQ(tracks->GetCells(0, 0), WideString(u"Garden"));
    EXPECT_EQ(tracks->GetCells(0, 4), WideString(u"/media/a.mp3"));
    EXPECT_EQ(FrameEditPOIs->CalyraManagerGridNumbers->GetCells(1, 4), WideString(u"4"));
}

TEST_F(MainFormSynchronizer, GoesFirstWhenTheWindowIsFreed)
{
    TranslationEngine = m_formEngine;
    delete form;
    form = nullptr;
    EXPECT_EQ(ProjectSynchronizer, nullptr);
}

// The summary tab through the window: its tags set at translation and by the
// relays, the product number handed on, its links reaching the window's tab
// strip and the settings tree, and File New's unseen product dialog.
TEST_F(MainFormSynchronizer, TheSummaryFollowsTheProjectThroughTheWindow)
{
    RecordingSoundService sounds;
    ISoundService *previous = SetSoundService(&sounds);
    shell.engine.Texts[u"CalyraManagerMainForm::FrameProjectSummary::ScrollBoxSummary::DIHtmlLabelRoutes"] =
        u"<dynamic id=\"DYN_COUNT_ROUTES\">?</dynamic> <dynamic id=\"DYN_PROJECT_PRODUCT\">?</dynamic>";
    shell.engine.Texts[u"FrameSummary::Products[5]::Product"] = u"Quill";
    shell.engine.Texts[u"ChooseProductForm::TntLabelChooseProduct"] = u"Pick a model";
    shell.engine.Texts[u"CalyraManagerMainForm::FrameProjectSummary::ScrollBoxSummary::PanelNonStandard::"
                       u"DIHtmlLabelNonStandard"] = u"from the pack";
    shell.engine.Texts[u"Settings::None"] = u"Nothing changed";
    TDIHtmlLabel *label = FrameProjectSummary->DIHtmlLabelRoutes;
    TranslateApplication(form, form);
    // The rebuild's settings notification replaces the pack's caption.
    EXPECT_EQ(FrameProjectSummary->DIHtmlLabelNonStandard->GetHtml().str(), "Nothing changed");
    EXPECT_EQ(label->GetDynamicTag(u"DYN_COUNT_ROUTES").str(), "0");
    EXPECT_EQ(label->GetDynamicTag(u"DYN_PROJECT_PRODUCT").str(), "Quill");

    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Castle"), 0);
    EXPECT_EQ(label->GetDynamicTag(u"DYN_COUNT_ROUTES").str(), "1");

    form->SetProductWatermark(1);
    ProjectSynchronizer->DoProductHasChanged();
    EXPECT_EQ(form->GetProductType(), 5);
    EXPECT_EQ(FrameEditSettings->GetProduct(), 5);

    FrameProjectSummary->HtmlLabelSummaryStateLinkClick(label, u"goto:TAB_ROUTES", u"");
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 1);
    FrameProjectSummary->HtmlLabelSummaryStateLinkClick(label, u"P7", u"");
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 3);
    EXPECT_EQ(FrameEditSettings->TntTreeView->GetSelected(), FrameEditSettings->TntTreeView->GetItems()->GetItem(7));
    EXPECT_EQ(sounds.Played.size(), 2u);

    shell.answers = {IDNO};
    form->ActionFileNew->Execute();
    ASSERT_NE(ChooseProductForm, nullptr);
    EXPECT_EQ(ChooseProductForm->GetOwner(), form);
    EXPECT_FALSE(ChooseProductForm->GetVisible());
    EXPECT_EQ(ChooseProductForm->TntLabelChooseProduct->GetCaption(), WideString(u"Pick a model"));
    SetSoundService(previous);
}

// The settings tree keeps what the user opened and chose when its tab is
// left and shown again, by the tab strip, after F5 (which rebuilds the views
// and with them the tree) and through a setting's link on the Summary.
TEST_F(MainFormSynchronizer, TheSettingsTreeKeepsItsOpenCategoriesAndItsChoice)
{
    TranslateApplication(form, form);
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    ProcessMessages();
    QTreeWidget *tree = userinput::Inner<QTreeWidget>(FrameEditSettings->TntTreeView);
    ASSERT_NE(tree, nullptr);
    // The test pack names the items by their keys.
    auto node = [&](const char *Name) { return userinput::FindItem(tree, QString::fromUtf8(Name)); };
    auto showTab = [&](int Index) {
        form->CalyraManagerMainTab->SetActiveTab(Index);
        ProcessMessages();
    };
    auto shown = [] {
        TFrameSettingsEditor *e = FrameEditSettings->GetCurrentEditor();
        return e ? e->GetItemName().ToUtf8() : std::string();
    };
    showTab(3);
    userinput::ClickItem(tree, node("Audio"));
    userinput::ClickItem(tree, node("Volume"));
    userinput::ClickItem(tree, node("Remote Sensing"));
    userinput::ClickItem(tree, node("SMPTE"));
    ASSERT_TRUE(node("Audio")->isExpanded());
    ASSERT_TRUE(node("Remote Sensing")->isExpanded());
    ASSERT_EQ(shown(), "SMPTE");

    for (int other : {0, 1, 2, 4, -1}) {
        SCOPED_TRACE("back from tab " + std::to_string(other));
        if (other < 0) {
            // F5 looks at every medium again and rebuilds the views.
            windowkeys::Key(Qt::Key_F5);
            ProcessMessages();
        } else {
            showTab(other);
        }
        showTab(3);
        EXPECT_TRUE(node("Audio")->isExpanded());
        EXPECT_TRUE(node("Remote Sensing")->isExpanded());
        EXPECT_EQ(tree->currentItem(), node("SMPTE"));
        EXPECT_EQ(shown(), "SMPTE");
    }

    // Through the Summary's link to a setting that differs from its default.
    ProjectFile->GetTableOfContents()->Record->DefaultVolume = 40;
    ProjectSynchronizer->DoSettingsHaveChanged();
    showTab(0);
    int volume = -1;
    for (int i = 0; i < TCalyraSettings::GetItemCount(); ++i)
        if (std::string(TCalyraSettings::GetItem(i)->Name) == "Volume")
            volume = i;
    ASSERT_GE(volume, 0);
    std::string link = "P";
    link += std::to_string(volume);
    ASSERT_NE(FrameProjectSummary->DIHtmlLabelNonStandard->GetHtml().str().find(link), std::string::npos);
    FrameProjectSummary->DIHtmlLabelNonStandard->ClickLink(WideString::FromUtf8(link));
    ProcessMessages();
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 3);
    EXPECT_EQ(shown(), "Volume");
    EXPECT_TRUE(node("Audio")->isExpanded());
    EXPECT_TRUE(node("Remote Sensing")->isExpanded());

    // The user closes the category; the link shows the setting in it open.
    userinput::ClickItem(tree, node("Audio"));
    windowkeys::Key(Qt::Key_Left);
    ProcessMessages();
    ASSERT_FALSE(node("Audio")->isExpanded());
    showTab(0);
    FrameProjectSummary->DIHtmlLabelNonStandard->ClickLink(WideString::FromUtf8(link));
    ProcessMessages();
    EXPECT_EQ(shown(), "Volume");
    EXPECT_TRUE(node("Audio")->isExpanded());
    EXPECT_EQ(tree->currentItem(), node("Volume"));
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/settings-tree-after-link.png"));
}
