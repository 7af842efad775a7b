// The mouse wheel over the route dialog's combo boxes (the message pack and
// the key links) while the keyboard is in the name field: the pack stays,
// nothing counts as changed and the keyboard stays where it is. Once the
// pack box holds the keyboard, the wheel chooses another pack there.
#include "tests/editors/routesfixture.h"
#include "tests/support/wheelnotch.h"

#include <QApplication>

using RouteDialogWheel = RoutesFixture;

TEST_F(RouteDialogWheel, TheCombosTakeTheWheelOnlyWhileTheyHoldTheKeyboard)
{
    // Three packs are written so the pack box lists at least three entries (checked at 24), giving
    // a wheel notch an entry on either side of Q.
    WritePack("P");
    WritePack("Q");
    WritePack("R");
    TEditRouteForm form(nullptr);
    form.StartName = u"Lyon";
    form.TntEditRouteName->SetText(u"Lyon");
    form.StartPack = u"Q";
    form.ComboBoxExVisitorMessages->SetText(u"Q");
    // StartName and StartPack match the texts shown, so after PackSelected nothing differs from
    // the start and OK stays disabled; OK's state serves as the "changed" signal.
    form.PackSelected();
    ASSERT_GE(form.ComboBoxExVisitorMessages->GetItems()->Count(), 3);
    ASSERT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"Q"));
    ASSERT_FALSE(form.CalyraManagerButtonOk->GetEnabled());
    // The window is shown and activated before SetFocus so the name field can actually hold the
    // keyboard.
    form.Show();
    form.Widget()->activateWindow();
    QApplication::setActiveWindow(form.Widget());
    form.TntEditRouteName->SetFocus();
    ASSERT_TRUE(form.TntEditRouteName->Focused());

    for (TTntComboBox *combo : {form.ComboBoxExVisitorMessages, form.ComboBoxButtonYellow, form.ComboBoxButtonGreen,
                                form.ComboBoxButtonRed}) {
        SCOPED_TRACE(combo->GetName().ToUtf8());
        // Both directions are tried, so neither the entry above nor the one below Q may be taken.
        for (int notches : {-1, 1}) {
            testsupport::WheelOver(combo->Widget(), notches);
            // Lets the queued wheel event be delivered before the checks.
            ProcessMessages();
            EXPECT_TRUE(form.TntEditRouteName->Focused());
            EXPECT_FALSE(combo->Focused());
            EXPECT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"Q"));
            EXPECT_FALSE(form.CalyraManagerButtonOk->GetEnabled());
        }
    }

    // Once the pack box holds the keyboard, one notch must move it off Q and enable OK.
    form.ComboBoxExVisitorMessages->SetFocus();
    testsupport::WheelOver(form.ComboBoxExVisitorMessages->Widget(), -1);
    ProcessMessages();
    EXPECT_NE(form.ComboBoxExVisitorMessages->GetText(), WideString(u"Q"));
    EXPECT_TRUE(form.CalyraManagerButtonOk->GetEnabled());
}

// The routes tab's startup-route and route-selection boxes, with the
// keyboard in the list of routes.
TEST_F(RouteDialogWheel, TheRoutesTabsBoxesTakeTheWheelOnlyWhileTheyHoldTheKeyboard)
{
    WritePack("P");
    // Three routes give the startup-route box more than one entry, as asserted at 74.
    AddRoutes(3);
    TForm form(nullptr);
    form.SetBounds(0, 0, 1100, 720);
    frame->SetParent(&form);
    frame->SetBounds(0, 0, 1100, 720);
    form.Show();
    form.Widget()->activateWindow();
    QApplication::setActiveWindow(form.Widget());
    frame->TntListViewRoutes->SetFocus();
    ProcessMessages();
    ASSERT_TRUE(frame->TntListViewRoutes->Focused());
    int changes = 0;
    // The lambda captures the local count, so it is cleared at 93 before `changes` goes out of
    // scope.
    sync.OnProjectStateHasChanged = [&](TObject *) { ++changes; };

    for (TTntComboBox *combo : {frame->TntComboBoxStartupRoute, frame->TntComboBoxRouteSelectionMode}) {
        SCOPED_TRACE(combo->GetName().ToUtf8());
        ASSERT_GT(combo->GetItems()->Count(), 1);
        const int item = combo->GetItemIndex();
        const int startup = project->GetStartupRoute(), mode = project->GetRouteSelectionMode();
        // The first entry gets -1 and any later one gets 1; the same notch at 86 must then change
        // the index.
        testsupport::WheelOver(combo->Widget(), item > 0 ? 1 : -1);
        ProcessMessages();
        EXPECT_EQ(combo->GetItemIndex(), item);
        EXPECT_EQ(project->GetStartupRoute(), startup);
        EXPECT_EQ(project->GetRouteSelectionMode(), mode);
        EXPECT_EQ(changes, 0);
        EXPECT_TRUE(frame->TntListViewRoutes->Focused());

        combo->SetFocus();
        testsupport::WheelOver(combo->Widget(), item > 0 ? 1 : -1);
        ProcessMessages();
        EXPECT_NE(combo->GetItemIndex(), item);
        // A focused notch must raise exactly one project-state notification.
        EXPECT_EQ(changes, 1);
        changes = 0;
        // Focus goes back to the list so the next box starts from the same state.
        frame->TntListViewRoutes->SetFocus();
    }
    sync.OnProjectStateHasChanged = nullptr;
    frame->SetParent(nullptr);
}
