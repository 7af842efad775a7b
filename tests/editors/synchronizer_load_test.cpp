// A project file whose routes leave empty slots opens into views that are in
// step with it: the loader closes the gaps before the views are rebuilt.
#include "syncfixture.h"

#include "model/projectfile.h"
#include "tests/support/tempdir.h"

TEST_F(SyncFixture, AProjectWithRouteSlotGapsRebuildsWithoutAnException)
{
    struct Case {
        const char *what;
        std::vector<int> slots;
    } cases[] = {
        {"gap at the start", {1}},
        {"gap in the middle", {0, 2}},
        {"several gaps", {3, 9, 127}},
    };
    TempDir folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            TCalyraProjectFile written(nullptr);
            for (int s : c.slots) {
                auto *route = new TCalyraProjectRoute(&written, u"S" + IntToStr(s));
                written.SetButtonNumber(s, AnsiString(std::to_string(s + 1)));
                route->SetPOI(s, new TCalyraProjectPOI(route, File(s, s)));
                ASSERT_TRUE(written.SetRoute(s, route));
            }
            written.SetFileName(WideString(folder.file("gaps.calyra")));
            ASSERT_TRUE(written.Save());
        }
        sync.Clear();
        project->SetFileName(WideString(folder.file("gaps.calyra")));
        ASSERT_TRUE(project->Load());
        EXPECT_NO_THROW(sync.RebuildViews());
        ExpectInStep();
        for (size_t i = 0; i < c.slots.size(); ++i)
            EXPECT_EQ(list->GetItems()->GetItem(int(i))->GetCaption(), u"S" + IntToStr(c.slots[i]));
    }
}
