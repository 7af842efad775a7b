// A synchronizer wired to a project, the two real grids of the
// points-of-interest tab (2049 rows) and a real routes list, with every
// notification recorded, and a check that the views are in step with the
// project.
#pragma once

#include "components/calyramanagergrid.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/vcl/comctrls.h"
#include "tests/support/shelldoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class SyncFixture : public ::testing::Test {
protected:
    ShellDoubles shell;
    std::unique_ptr<TCalyraProjectFile> project = std::make_unique<TCalyraProjectFile>(nullptr);
    std::unique_ptr<TCalyraManagerGrid> numbers = std::make_unique<TCalyraManagerGrid>(nullptr);
    std::unique_ptr<TCalyraManagerGrid> tracks = std::make_unique<TCalyraManagerGrid>(nullptr);
    std::unique_ptr<TTntListView> list = std::make_unique<TTntListView>(nullptr);
    TCalyraManagerProjectSynchronizer sync;
    std::vector<std::string> events;

    SyncFixture()
    {
        // The grids as the points-of-interest tab sets them up.
        numbers->SetColCount(2);
        numbers->SetRowCount(2049);
        numbers->SetFixedCols(1);
        numbers->SetFixedRows(1);
        tracks->SetColCount(1);
        tracks->SetRowCount(2049);
        tracks->SetFixedCols(0);
        tracks->SetFixedRows(1);
        list->SetViewStyle(vsReport);
        list->SetMultiSelect(true);
        shell.engine.Texts[u"FrameEditPOIs::CalyraManagerGridNumbers::POI"] = u"POI";
        sync.SetProject(project.get());
        sync.SetGridNumbers(numbers.get());
        sync.SetGridTracks(tracks.get());
        sync.SetListView(list.get());
        Record();
        // As for a new project.
        sync.Clear();
        events.clear();
    }

    // Records every notification as text.
    void Record()
    {
        sync.OnProductHasChanged = [this](TObject *, int n) { events.push_back("product " + std::to_string(n)); };
        sync.OnRouteCountHasChanged = [this](TObject *, int n) { events.push_back("routes " + std::to_string(n)); };
        sync.OnPOICountHasChanged = [this](TObject *, int n) { events.push_back("pois " + std::to_string(n)); };
        sync.OnProjectSizeHasChanged = [this](TObject *, int64_t s, int m) {
            events.push_back("size " + std::to_string(s) + "/" + std::to_string(m));
        };
        sync.OnProjectStateHasChanged = [this](TObject *) { events.push_back("state"); };
        sync.OnSettingsHaveChanged = [this](TObject *) { events.push_back("settings"); };
        sync.OnActionComplete = [this](TObject *) { events.push_back("done"); };
    }

    int Count(const std::string &e) const
    {
        int n = 0;
        for (const std::string &s : events)
            n += s == e ? 1 : 0;
        return n;
    }

    // Routes named R0, R1, ... through the synchronizer.
    void AddRoutes(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            std::string name("R");
            name += std::to_string(i);
            ASSERT_EQ(sync.AddRoute(WideString::FromUtf8(name)), i);
        }
    }

    static WideString File(int route, int slot)
    {
        return WideString::FromUtf8("/media/r" + std::to_string(route) + "_" + std::to_string(slot) + ".mp3");
    }

    // The views hold what the project holds: one column and one list item
    // per route slot, titled with the route's label; every tracks cell the
    // audio file of its POI or nothing; every number cell the row's number.
    void ExpectInStep()
    {
        const int routes = project->GetRouteCount();
        ASSERT_EQ(list->GetItems()->Count(), routes);
        ASSERT_EQ(tracks->GetColCount(), std::max(1, routes));
        if (routes == 0) {
            EXPECT_EQ(tracks->GetCells(0, 0), WideString());
        }
        for (int c = 0; c < routes; ++c) {
            TCalyraProjectRoute *route = project->GetRoute(c);
            ASSERT_NE(route, nullptr) << "slot " << c;
            EXPECT_EQ(tracks->GetCells(c, 0), route->GetLabel()) << "column " << c;
            TListItem *item = list->GetItems()->GetItem(c);
            EXPECT_EQ(item->GetCaption(), route->GetLabel()) << "item " << c;
            EXPECT_EQ(item->GetSubItems()->Get(0), route->GetMessagePackName()) << "item " << c;
            for (int r = 0; r < TCalyraProjectRoute::MaxPOIs; ++r) {
                TCalyraProjectPOI *poi = route->GetPOI(r);
                const WideString expected = poi ? poi->GetAudio()->GetFileName() : WideString();
                if (tracks->GetCells(c, r + 1) != expected) {
                    ADD_FAILURE() << "cell (" << c << ", " << r + 1 << ") holds '" << tracks->GetCells(c, r + 1).ToUtf8()
                                  << "', expected '" << expected.ToUtf8() << "'";
                    return;
                }
            }
        }
        EXPECT_EQ(numbers->GetCells(1, 0), WideString(u"POI"));
        for (int r = 0; r < TCalyraProjectFile::MaxButtonNumbers; ++r)
            if (numbers->GetCells(1, r + 1) != project->GetButtonNumber(r).ToWide()) {
                ADD_FAILURE() << "number row " << r + 1;
                return;
            }
    }
};
