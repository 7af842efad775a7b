// Where the program's dialogs appear: every dialog that is centred on the
// screen shows in the middle of the work area (a dialog wider or taller
// than the work area keeps its top-left corner inside it).
#include "appformsfixture.h"

#include "editors/editrouteform.h"
#include "editors/messageeditorform.h"
#include "shell/appforms/onlineupdateform.h"
#include "shell/appforms/selectlanguageform.h"
#include "dialogs/chooseproductform.h"
#include "dialogs/messageboxform.h"
#include "transfer/formselectflashcard.h"

#include <QGuiApplication>
#include <QScreen>

#include <functional>
#include <memory>

using namespace appforms_test;

namespace {

// The place a centred window of W x H takes in Area along one axis.
int CentredStart(int AreaStart, int AreaLength, int Length)
{
    return Length <= AreaLength ? AreaStart + (AreaLength - Length) / 2 : AreaStart;
}

TEST(DialogPlacement, EveryDialogCentredOnTheScreenAppearsInTheMiddle)
{
    ShellDoubles shell;
    const struct {
        const char *dialog;
        std::function<TForm *()> make;
    } dialogs[] = {
        {"language", [] { return new TSelectLanguageForm(nullptr); }},
        {"online update", [] { return new TOnlineUpdateForm(nullptr); }},
        {"product", [] { return new TChooseProductForm(nullptr); }},
        {"message box", [] { return new TMessageBoxForm(nullptr); }},
        {"card", [] { return new TSelectFlashCardForm(nullptr); }},
        {"route", [] { return new TEditRouteForm(nullptr); }},
        {"message packs", [] { return new TMessageEditorForm(nullptr); }},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.dialog);
        std::unique_ptr<TForm> form(d.make());
        form->Show();
        const QRect r = form->Widget()->geometry();
        EXPECT_NEAR(r.x(), CentredStart(area.x(), area.width(), r.width()), 3);
        EXPECT_NEAR(r.y(), CentredStart(area.y(), area.height(), r.height()), 3);
        form->Hide();
    }
}

} // namespace
