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
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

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
