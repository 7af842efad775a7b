// The setting-editor base: product, the two notifications and the factory.
#include "model/framesettingsbase.h"
#include "settings/framesettingssubcategory.h"
#include "settingsfixture.h"

#include "platform/vcl/dialogctrls.h"

namespace {

// A kind that records ProductChanged and lets the test drive the
// notifications as a change handler would.
class ProbeEditor : public TFrameSettingsEditor {
public:
    using TFrameSettingsEditor::TFrameSettingsEditor;
    // Counts every ProductChanged call so the product test can see when it fires.
    void ProductChanged() override { ++productChanges; }
    void LoadSettings() override
    {
        // Change below runs with FLoading set, as a load does, so the base may write the record
        // but must not notify or mark the project.
        FLoading = true;
        Change();
        FLoading = false;
    }
    // What a change handler does: write, notify, mark modified.
    void Change()
    {
        // Record() is null while FSettings is unset, so the write is skipped but both
        // notifications still run.
        if (TTableOfContentsRecord *r = Record())
            r->DefaultVolume = r->DefaultVolume + 1;
        NotifySettingsChanged();
        SetProjectModified();
    }
    int productChanges = 0;
};

using BaseEditor = SettingsFixture;

TEST_F(BaseEditor, StartsAsAnEmptyWhiteFrameWithTheBaseAnswers)
{
    TFrameSettingsEditor frame(nullptr);
    EXPECT_EQ(frame.GetName(), WideString(u"FrameSettingsEditor"));
    EXPECT_EQ(frame.GetWidth(), 320);
    EXPECT_EQ(frame.GetHeight(), 240);
    EXPECT_EQ(frame.GetColor(), clWhite);
    EXPECT_EQ(frame.GetAnchors(), unsigned(akLeft | akTop | akRight | akBottom));
    // The product starts at 5, the top of the accepted range 1 to 5.
    EXPECT_EQ(frame.GetProduct(), 5);
    EXPECT_FALSE(frame.IsLoading());
    EXPECT_EQ(frame.FSettings, nullptr);
    EXPECT_FALSE(frame.CanSetToDefault());
    EXPECT_FALSE(frame.SetToDefault());
    EXPECT_FALSE(frame.IsDefault());
    EXPECT_FALSE(frame.CanSendToDevice());
}

TEST_F(BaseEditor, ProductsOutsideOneToFiveAreIgnored)
{
    ProbeEditor frame(nullptr);
    // Values outside 1 to 5 leave the product at 5 and never reach ProductChanged.
    for (int p : {0, 6, -1, 100}) {
        frame.SetProduct(p);
        EXPECT_EQ(frame.GetProduct(), 5) << p;
    }
    EXPECT_EQ(frame.productChanges, 0);
    // Setting the current value again still calls ProductChanged, so two calls with 5 count two.
    frame.SetProduct(5);
    frame.SetProduct(5);
    EXPECT_EQ(frame.productChanges, 2);
    frame.SetProduct(1);
    EXPECT_EQ(frame.GetProduct(), 1);
    EXPECT_EQ(frame.productChanges, 3);
}

TEST_F(BaseEditor, LoadingWritesButNeverNotifies)
{
    ProbeEditor frame(nullptr);
    frame.FSettings = Settings();
    const int before = Rec().DefaultVolume;
    frame.LoadSettings();
    EXPECT_EQ(Rec().DefaultVolume, before + 1);
    // The write happened, yet no event was recorded and the project stayed unmodified.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(project->IsModified());
}

TEST_F(BaseEditor, AChangeNotifiesAndMarksTheProjectModifiedOnce)
{
    ProbeEditor frame(nullptr);
    frame.FSettings = Settings();
    frame.Change();
    EXPECT_TRUE(project->IsModified());
    // The first change sends the settings notification and then the project-state one, as the
    // project turns modified.
    EXPECT_EQ(events, (std::vector<std::string>{"settings", "state"}));
    frame.Change();
    // Already modified: no second project-state notification.
    EXPECT_EQ(events, (std::vector<std::string>{"settings", "state", "settings"}));
}

TEST_F(BaseEditor, WithoutSettingsNothingIsWritten)
{
    ProbeEditor frame(nullptr);
    const int before = Rec().DefaultVolume;
    frame.Change();
    EXPECT_EQ(Rec().DefaultVolume, before);
}

TEST_F(BaseEditor, WithoutSynchronizerChangesStillMarkTheProject)
{
    // With no synchronizer no event is recorded, but the project still becomes modified.
    ProjectSynchronizer = nullptr;
    ProbeEditor frame(nullptr);
    frame.FSettings = Settings();
    frame.Change();
    EXPECT_TRUE(project->IsModified());
    EXPECT_TRUE(events.empty());
}

TEST_F(BaseEditor, SubCategoryEditorIsOneCentredLineAtItsDefault)
{
    TFrameSettingsEditorSelectSubCategory frame(nullptr);
    EXPECT_EQ(frame.GetName(), WideString(u"FrameSettingsEditorSelectSubCategory"));
    EXPECT_EQ(frame.GetCaption(), WideString());
    ASSERT_EQ(frame.ControlCount(), 1);
    EXPECT_EQ(frame.TntLabelChooseASubCategory->GetCaption(), WideString(u"Please choose a sub-category"));
    EXPECT_EQ(frame.TntLabelChooseASubCategory->Alignment, taCenter);
    // The sub-category frame has nothing to set, so it counts as default and offers neither a
    // reset nor sending.
    EXPECT_TRUE(frame.IsDefault());
    EXPECT_FALSE(frame.CanSetToDefault());
    EXPECT_FALSE(frame.CanSendToDevice());
}

TEST_F(BaseEditor, FactoryMakesTheFrameOfEachCategoryRow)
{
    TComponent owner(nullptr);
    for (int i = 0; i < SettingsItemCount; ++i) {
        // Only rows whose editor class is the sub-category kind are checked here.
        if (SettingsItems[i].EditorClass != sekSelectSubCategory)
            continue;
        // The factory names the frame after its row and points it at the settings that made it.
        TFrameSettingsEditor *frame = Settings()->CreateItemEditor(&owner, i, false);
        ASSERT_NE(frame, nullptr) << i;
        EXPECT_NE(dynamic_cast<TFrameSettingsEditorSelectSubCategory *>(frame), nullptr);
        EXPECT_EQ(frame->GetItemName(), WideString(SettingsItems[i].Name));
        EXPECT_EQ(frame->FSettings, Settings());
        delete frame;
    }
}

}  // namespace
