/*
 * Tests the product-choice dialog, which offers four models, each with a normal picture, a
 * selected picture and a label. SelectedProduct followed by UpdateSelection decides which picture
 * shows, each label's style and whether OK is enabled. Input reaches the form as Windows-style
 * messages through Perform, aimed by at(), and HitTest decides which points drag the dialog. OK
 * ends with mrOk only for product 5, while Cancel, Close and Escape give mrCancel. Further tests
 * cover the global form pointer, translation keyed by control names, a screenshot, and
 * RunChooseProduct's modal loop driven by zero-delay timers.
 */
#include "components/calyramanagerbutton.h"
#include "platform/vcl/extctrls.h"
#include "platform/win/input.h"
#include "dialogs/chooseproductform.h"
#include "tests/support/shelldoubles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

struct Model {
    int product;
    TImage *normal, *selected;
    TTntLabel *label;
};

// Product numbers skip 4, so the fourth model is product 5.
std::vector<Model> models(TChooseProductForm &f)
{
    return {{1, f.Image1, f.Image5, f.TntLabelProductVardo},
            {2, f.Image2, f.Image6, f.TntLabelProductKorvel},
            {3, f.Image3, f.Image7, f.TntLabelProductTasko},
            {5, f.Image4, f.Image8, f.TntLabelProductWisp}};
}

// Returns the centre of the control in form coordinates, packed as a mouse-message lParam.
LPARAM at(const TControl *c)
{
    return MakeMouseLParam(c->GetLeft() + c->GetWidth() / 2, c->GetTop() + c->GetHeight() / 2);
}

} // namespace

class ChooseProductSelection : public ::testing::TestWithParam<int> {};

TEST_P(ChooseProductSelection, ShowsTheChosenModelAndEnablesOkForOneToFive)
{
    const int s = GetParam();
    TChooseProductForm form(nullptr);
    form.SelectedProduct = s;
    form.UpdateSelection();
    for (const Model &m : models(form)) {
        const bool chosen = m.product == s;
        SCOPED_TRACE(m.product);
        EXPECT_EQ(m.normal->GetVisible(), !chosen);
        EXPECT_EQ(m.selected->GetVisible(), chosen);
        // The chosen label is bold in one colour, and every other label is plain in another.
        EXPECT_EQ(m.label->GetFont()->GetStyle(), chosen ? TFontStyles(fsBold) : TFontStyles(0));
        EXPECT_EQ(m.label->GetFont()->GetColor(), chosen ? TColor(9184339) : TColor(8421504));
    }
    // OK is enabled for the whole range 1..5, whether or not a model carries that number.
    EXPECT_EQ(form.CalyraManagerButtonOk->GetEnabled(), s >= 1 && s <= 5);
}

// 4 is no model: OK is enabled but nothing is shown selected.
INSTANTIATE_TEST_SUITE_P(Table, ChooseProductSelection, ::testing::Values(0, 1, 4, 5, 6));

TEST(ChooseProductForm, StartsWithNothingChosenAndTheFourthModelShown)
{
    TChooseProductForm form(nullptr);
    EXPECT_EQ(form.SelectedProduct, 0);
    EXPECT_FALSE(form.CalyraManagerButtonOk->GetEnabled());
    // No product is chosen at start, yet the fourth model's picture, label and frame shape are
    // visible.
    EXPECT_TRUE(form.Image4->GetVisible());
    EXPECT_TRUE(form.TntLabelProductWisp->GetVisible());
    EXPECT_TRUE(form.Shape4->GetVisible());
    EXPECT_EQ(form.GetWidth(), 529);
    EXPECT_EQ(form.GetHeight(), 544);
    EXPECT_TRUE(form.KeyPreview);
    EXPECT_EQ(form.CalyraManagerButtonOk->GetTextAlphaChannel(), 192);
    EXPECT_EQ(form.CalyraManagerButtonCancel->Sound, WideString(u".\\Sounds\\Click.wav"));
}

TEST(ChooseProductForm, OkOnlyConfirmsTheFourthModel)
{
    TChooseProductForm form(nullptr);
    // A click on the Tasko picture, then OK: the dialog stays open.
    form.Perform(WM_LBUTTONDOWN, MK_LBUTTON, at(form.Image3));
    form.Perform(WM_LBUTTONUP, 0, at(form.Image3));
    EXPECT_EQ(form.SelectedProduct, 3);
    ASSERT_TRUE(form.CalyraManagerButtonOk->GetEnabled());
    form.CalyraManagerButtonOk->OnClick(form.CalyraManagerButtonOk);
    EXPECT_EQ(form.GetModalResult(), mrNone);
    // Selection 5 confirms.
    form.SelectedProduct = 5;
    form.UpdateSelection();
    form.CalyraManagerButtonOk->OnClick(form.CalyraManagerButtonOk);
    EXPECT_EQ(form.GetModalResult(), mrOk);
}

TEST(ChooseProductForm, DoubleClickOnTheFourthLabelSelectsAndConfirms)
{
    TChooseProductForm form(nullptr);
    TTntLabel *label = form.TntLabelProductWisp;
    form.Perform(WM_LBUTTONDOWN, MK_LBUTTON, at(label));
    form.Perform(WM_LBUTTONUP, 0, at(label));
    // A single click on the label only selects; it sets no modal result.
    EXPECT_EQ(form.SelectedProduct, 5);
    EXPECT_EQ(form.GetModalResult(), mrNone);
    form.Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, at(label));
    form.Perform(WM_LBUTTONUP, 0, at(label));
    // A double click confirms, and the release that follows does not leave a drag in progress.
    EXPECT_EQ(form.GetModalResult(), mrOk);
    EXPECT_FALSE(form.IsDragging());
}

TEST(ChooseProductForm, DoubleClickWithOkDisabledDoesNothing)
{
    TChooseProductForm form(nullptr);
    // With nothing selected, OK is disabled, so a double click on a picture sets no result.
    form.Image1DblClick(form.Image1);
    EXPECT_EQ(form.GetModalResult(), mrNone);
}

TEST(ChooseProductForm, EscapeCancelsAndEnterConfirmsUnlessCancelOrCloseHasTheFocus)
{
    TChooseProductForm form(nullptr);
    form.SelectedProduct = 5;
    form.UpdateSelection();
    form.Show();
    // The form must be the active window for SetFocus to move focus, which the next assertions
    // check.
    QApplication::setActiveWindow(form.Widget());

    // Enter while Cancel has the focus is Cancel's own key.
    form.CalyraManagerButtonCancel->SetFocus();
    ASSERT_TRUE(form.CalyraManagerButtonCancel->Focused());
    form.CalyraManagerButtonCancel->Perform(WM_KEYDOWN, VK_RETURN, 0);
    form.CalyraManagerButtonCancel->Perform(WM_KEYUP, VK_RETURN, 0);
    EXPECT_NE(form.GetModalResult(), mrOk);

    form.SetModalResult(mrNone);
    form.CalyraManagerButtonClose->SetFocus();
    ASSERT_TRUE(form.CalyraManagerButtonClose->Focused());
    uint16_t key = VK_RETURN;
    // FormKeyDown is called directly; with Close focused, Enter sets no result.
    form.FormKeyDown(&form, key, 0);
    EXPECT_EQ(form.GetModalResult(), mrNone);

    // From the OK button, Enter runs the OK action.
    form.CalyraManagerButtonOk->SetFocus();
    key = VK_RETURN;
    form.FormKeyDown(&form, key, 0);
    EXPECT_EQ(form.GetModalResult(), mrOk);
    // A handled Enter is zeroed so it does not reach the focused control as well.
    EXPECT_EQ(key, 0);

    form.SetModalResult(mrNone);
    // Escape sent to the OK button still cancels the dialog.
    form.CalyraManagerButtonOk->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(form.GetModalResult(), mrCancel);
    form.Hide();
}

TEST(ChooseProductForm, CancelAndCloseGiveCancel)
{
    TChooseProductForm form(nullptr);
    form.SelectedProduct = 5;
    form.UpdateSelection();
    form.CalyraManagerButtonCancel->OnClick(form.CalyraManagerButtonCancel);
    EXPECT_EQ(form.GetModalResult(), mrCancel);
    form.SetModalResult(mrNone);
    form.CalyraManagerButtonClose->OnClick(form.CalyraManagerButtonClose);
    EXPECT_EQ(form.GetModalResult(), mrCancel);
}

TEST(ChooseProductForm, PicturesAndModelLabelsKeepTheirClicksTheRestDrags)
{
    TChooseProductForm form(nullptr);
    struct Case {
        const char *what;
        const TControl *control;
        int expected;
    };
    // HTCAPTION points drag the dialog, and HTCLIENT points keep their own clicks.
    const Case cases[] = {
        {"title", form.TntLabelChooseProduct, HTCAPTION},
        {"picture", form.Image2, HTCLIENT},
        {"model label", form.TntLabelProductTasko, HTCLIENT},
        {"fourth model label", form.TntLabelProductWisp, HTCLIENT},
    };
    for (const Case &c : cases) {
        const TPoint p{c.control->GetLeft() + c.control->GetWidth() / 2, c.control->GetTop() + c.control->GetHeight() / 2};
        EXPECT_EQ(form.HitTest(p.x, p.y), c.expected) << c.what;
    }
    // The shape's frame line around a label, and the bare surface.
    EXPECT_EQ(form.HitTest(form.Shape1->GetLeft(), form.Shape1->GetTop()), HTCAPTION);
    EXPECT_EQ(form.HitTest(10, 480), HTCAPTION);
    EXPECT_EQ(form.HitTest(255, 200), HTCAPTION);  // between the pictures

    // A press on the surface drags the dialog; one on a picture selects.
    form.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeMouseLParam(10, 480));
    // A press on bare surface starts a drag; a press on a picture does not, and instead selects
    // that picture's product on release.
    EXPECT_TRUE(form.IsDragging());
    form.Perform(WM_LBUTTONUP, 0, MakeMouseLParam(10, 480));
    form.Perform(WM_LBUTTONDOWN, MK_LBUTTON, at(form.Image1));
    EXPECT_FALSE(form.IsDragging());
    form.Perform(WM_LBUTTONUP, 0, at(form.Image1));
    EXPECT_EQ(form.SelectedProduct, 1);
}

TEST(ChooseProductForm, TheGlobalIsClearedWithItsDialog)
{
    auto *form = new TChooseProductForm(nullptr);
    ChooseProductForm = form;
    // Destroying the dialog that ChooseProductForm points to resets the pointer to null.
    delete form;
    EXPECT_EQ(ChooseProductForm, nullptr);
    // Another dialog's end leaves the global alone.
    TChooseProductForm kept(nullptr);
    ChooseProductForm = &kept;
    // A different dialog's destruction leaves the pointer unchanged; the test then clears it so
    // later tests start with null.
    delete new TChooseProductForm(nullptr);
    EXPECT_EQ(ChooseProductForm, &kept);
    ChooseProductForm = nullptr;
}

TEST(ChooseProductForm, TranslatedByControlNames)
{
    ShellDoubles shell;
    // Keys take the form "dialog name::control name". The é in the Wisp text checks that non-ASCII
    // text survives translation.
    shell.engine.Texts[u"ChooseProductForm::TntLabelChooseProduct"] = u"Pick one";
    shell.engine.Texts[u"ChooseProductForm::TntLabelProductWisp"] = u"Calyra Quill \u00e9";
    shell.engine.Texts[u"ChooseProductForm::CalyraManagerButtonOk"] = u"&Yes";
    TChooseProductForm form(nullptr);
    shell.engine.TranslateComponent(&form);
    EXPECT_EQ(form.TntLabelChooseProduct->GetCaption(), WideString(u"Pick one"));
    EXPECT_EQ(form.TntLabelProductWisp->GetCaption(), WideString(u"Calyra Quill \u00e9"));
    EXPECT_EQ(form.CalyraManagerButtonOk->GetCaption(), WideString(u"&Yes"));
}

TEST(ChooseProductForm, Screenshot)
{
    TChooseProductForm form(nullptr);
    form.SelectedProduct = 5;
    form.UpdateSelection();
    form.Show();
    const QString dir = QString(CALYRA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(form.Widget()->grab().save(dir + "/chooseproduct.png"));
    form.Hide();
}

TEST(ChooseProductForm, TheModalLoopEndsWithOkForTheFourthModelAndCancelOnEscape)
{
    TChooseProductForm form(nullptr);
    form.SelectedProduct = 5;
    form.UpdateSelection();
    // The zero-delay timer fires inside RunChooseProduct's loop. Clicking OK with product 5 ends
    // that loop with mrOk.
    QTimer::singleShot(0, [&form] {
        EXPECT_TRUE(form.Image8->GetVisible());
        form.CalyraManagerButtonOk->OnClick(form.CalyraManagerButtonOk);
    });
    EXPECT_EQ(RunChooseProduct(&form), mrOk);

    form.SelectedProduct = 3;
    form.UpdateSelection();
    // With product 3, OK leaves the dialog visible, and only Escape ends the second run, with
    // mrCancel.
    QTimer::singleShot(0, [&form] {
        form.CalyraManagerButtonOk->OnClick(form.CalyraManagerButtonOk);  // stays open
        EXPECT_TRUE(form.GetVisible());
        form.CalyraManagerButtonOk->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(RunChooseProduct(&form), mrCancel);
}
