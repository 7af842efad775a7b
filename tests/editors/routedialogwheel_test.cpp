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
    WritePack("P");
    WritePack("Q");
    WritePack("R");
    TEditRouteForm form(nullptr);
    form.StartName = u"Lyon";
    form.TntEditRouteName->SetText(u"Lyon");
    form.StartPack = u"Q";
    form.ComboBoxExVisitorMessages->SetText(u"Q");
    form.PackSelected();
    ASSERT_GE(form.ComboBoxExVisitorMessages->GetItems()->Count(), 3);
    ASSERT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"Q"));
    ASSERT_FALSE(form.CalyraManagerButtonOk->GetEnabled());
    form.Show();
    form.Widget()->activateWindow();
    QApplication::setActiveWindow(form.Widget());
    form.TntEditRouteName->SetFocus();
    ASSERT_TRUE(form.TntEditRouteName->Focused());

    for (TTntComboBox *combo : {form.ComboBoxExVisitorMessages, form.ComboBoxButtonYellow, form.ComboBoxButtonGreen,
                                form.ComboBoxButtonRed}) {
        SCOPED_TRACE(combo->GetName().ToUtf8());
        for (int notches : {-1, 1}) {
            testsupport::WheelOver(combo->Widget(), notches);
            ProcessMessages();
            EXPECT_TRUE(form.TntEditRouteName->Focused());
            EXPECT_FALSE(combo->Focused());
            EXPECT_EQ(form.ComboBoxExVisitorMessages->GetText(), WideString(u"Q"));
            EXPECT_FALSE(form.CalyraManagerButtonOk->GetEnabled());
        }
    }

    form.ComboBoxExVisitorMessages->SetFocus();
    testsupport::WheelOver(form.ComboBoxExVisitorMessages->Widget(), -1);
    ProcessMessages();
    EXPECT_NE(form.ComboBoxExVisitorMessages->GetText(), WideString(u"Q"));
    EXPECT_TRUE(form.CalyraManagerButtonOk->GetEnabled());
}
