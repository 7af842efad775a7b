// The lists and combo boxes of the routes tab, the route dialog and the
// points-of-interest property editor as the user works them with the
// mouse: each handler the windows bind sees the line or item just clicked.
#include "tests/editors/poitabfixture.h"
#include "tests/editors/routesfixture.h"

#include "components/calyramanagerbutton.h"
#include "editors/poiproperties.h"
#include "tests/support/userinput.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {

using MouseChoices = RoutesFixture;

// Each act below runs in turn on the same tab and dialog, so every check sees what all earlier
// acts left behind.
TEST_F(MouseChoices, TheRoutesTabAndTheRouteDialogAnswerTheMouse)
{
    // Two packs give the dialog's pack combo box a choice; the last act of the list expects the
    // preview to show the last message written to pack Q.
    WritePack("P", {u"p0", u"p1", u"p2", u"p3", u"pack P"});
    WritePack("Q", {u"q0", u"q1", u"q2", u"q3", u"pack Q"});
    // The routes are named by their index, so row 2 opens as "R2" and choosing "R1" stores
    // start-up route 1.
    AddRoutes(3);
    // The tab on a window of its own, as the main window holds it.
    TForm window(nullptr);
    window.SetBounds(0, 0, 1100, 700);
    frame->SetParent(&window);
    // Frame and window get the same size so every route row is on screen where the clicks land.
    frame->SetBounds(0, 0, 1100, 700);
    window.Show();
    // Clicks go to the Qt tree inside the wrapper, as they would from a real mouse.
    QTreeWidget *routes = userinput::Inner<QTreeWidget>(frame->TntListViewRoutes);
    ASSERT_NE(routes, nullptr);

    TEditRouteForm dialog(nullptr);
    dialog.TntEditRouteName->SetText(u"Lyon");
    // The red key's combo box needs an item "12" for the later act to choose.
    for (const char16_t *n : {u"7", u"12"})
        dialog.ComboBoxButtonRed->GetItems()->Add(n);
    dialog.Show();

    // Each act and what the window shows after it.
    const struct {
        const char *act;
        std::function<void()> run;
        std::function<void()> check;
    } acts[] = {
        {"click route 1",
         [&] { userinput::ClickRow(routes, 1); },
         [&] {
             EXPECT_TRUE(Row(1)->GetSelected());
             EXPECT_TRUE(frame->CalyraManagerButtonModifyRoute->GetEnabled());
             EXPECT_TRUE(frame->CalyraManagerButtonMoveUp->GetEnabled());
             EXPECT_TRUE(frame->CalyraManagerButtonMoveDown->GetEnabled());
         }},
        {"click route 0",
         [&] { userinput::ClickRow(routes, 0); },
         [&] {
             EXPECT_TRUE(Row(0)->GetSelected());
             EXPECT_FALSE(Row(1)->GetSelected());
             EXPECT_FALSE(frame->CalyraManagerButtonMoveUp->GetEnabled());
         }},
        {"double click route 2 opens the dialog for it",
         [&] {
             // The queued answer meets the route dialog the double click opens: it checks that the
             // dialog shows route R2 and cancels, so nothing in the project changes.
             people.push_back([](TEditRouteForm *f) {
                 EXPECT_EQ(f->TntEditRouteName->GetText(), WideString(u"R2"));
                 return int(mrCancel);
             });
             // Only the dialog count is checked afterwards, because the name is checked inside the
             // queued answer while the dialog is still open.
             userinput::DoubleClickRow(routes, 2);
         },
         [&] { EXPECT_EQ(dialogsShown, 1); }},
        {"choose route R1 at start-up",
         [&] {
             userinput::ChooseItem(userinput::Inner<QComboBox>(frame->TntComboBoxStartupRoute), QStringLiteral("R1"));
         },
         [&] { EXPECT_EQ(project->GetStartupRoute(), 1); }},
        {"choose the last selection mode",
         [&] {
             QComboBox *modes = userinput::Inner<QComboBox>(frame->TntComboBoxRouteSelectionMode);
             userinput::ChooseItem(modes, modes->count() - 1);
         },
         [&] {
             // The stored mode is an index, so the last of N items must be stored as N - 1.
             EXPECT_EQ(project->GetRouteSelectionMode(), frame->TntComboBoxRouteSelectionMode->GetItems()->Count() - 1);
         }},
        {"choose pack Q in the dialog",
         [&] { userinput::ChooseItem(userinput::Inner<QComboBox>(dialog.ComboBoxExVisitorMessages), QStringLiteral("Q")); },
         [&] { EXPECT_EQ(dialog.GetPreviewMessage(), WideString(u"pack Q")); }},
        {"choose key 12 for the red key",
         [&] { userinput::ChooseItem(userinput::Inner<QComboBox>(dialog.ComboBoxButtonRed), QStringLiteral("12")); },
         [&] {
             EXPECT_EQ(dialog.ComboBoxButtonRed->GetText(), WideString(u"12"));
             EXPECT_TRUE(dialog.CalyraManagerButtonOk->GetEnabled());
         }},
    };
    for (const auto &a : acts) {
        // The act's name goes into any failure message, so a failure can be traced to one step of
        // the shared sequence.
        SCOPED_TRACE(a.act);
        a.run();
        a.check();
    }
    // Detaching the frame stops it from keeping the local window, which ends with this scope, as
    // its parent.
    frame->SetParent(nullptr);
}

} // namespace

// ---- the property editor of the points-of-interest tab ----

namespace {

using POIPropertiesMouse = POITab;

TEST_F(POIPropertiesMouse, AYesOrNoChosenWithTheMouseIsWrittenToThePOI)
{
    AddRoutes(1);
    TCalyraProjectPOI *poi = AddPOI(0, 0, MakeFile("a.mp3", 10));
    Select(0, 1, 0, 1);
    form->Show();
    Settle();
    ASSERT_TRUE(poi->GetIncludeInTransfer());
    TCalyraValueEditor *editor = Editor();
    // A click on the row's label selects the row and shows its combo box.
    const int rh = editor->GetRowHeight();
    // x = 20 falls inside the label column; y is the middle of the row, e.g. with rh = 20 and a
    // row index of 3, y = 70.
    const QPoint label(20, prIncludeInTransfer * rh + rh / 2);
    userinput::Click(editor, label);
    ASSERT_EQ(editor->GetSelectedIndex(), int(prIncludeInTransfer));
    QComboBox *combo = userinput::Inner<QComboBox>(editor->ComboBox());
    ASSERT_TRUE(editor->ComboBox()->GetVisible());
    // Item 0 is "No", which is the opposite of the true value asserted before, so a change is
    // visible.
    ASSERT_TRUE(userinput::ChooseItem(combo, 0));  // "No"
    // Queued events are allowed to run before the POI and the project are read.
    Settle();
    EXPECT_FALSE(poi->GetIncludeInTransfer());
    EXPECT_TRUE(project->IsModified());
}

} // namespace
