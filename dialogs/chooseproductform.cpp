/*
 * Builds the product-choice dialog entirely in code. A table of four models drives the creation of
 * each model's normal and selected picture, its frame shape and its name label, all wired to
 * per-model click handlers that call Select. Select stores the product number and UpdateSelection
 * swaps the pictures and label styles. OK, double-click and Enter all go through
 * CalyraManagerButtonOkClick, which closes only for product 5. HitTest keeps clicks for pictures
 * and labels while the rest of the surface drags the dialog.
 */
#include "chooseproductform.h"

#include "components/calyramanagerbutton.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/extctrls.h"
#include "platform/win/input.h"

TChooseProductForm *ChooseProductForm = nullptr;

namespace {

constexpr int kWidth = 529;
constexpr int kHeight = 544;
// The chosen model's label, and the others'.
constexpr TColor kSelectedColor = TColor(9184339);
constexpr TColor kPlainColor = TColor(8421504);

// Empty until SetChooseProductRunner installs one; an empty function tests false, so
// RunChooseProduct then falls back to ShowModal.
TChooseProductRunner s_runner;

} // namespace

TChooseProductForm::TChooseProductForm(TComponent *Owner) : TFramelessForm(Owner, htSurface)
{
    SetName(u"ChooseProductForm");
    SetBounds(0, 0, kWidth, kHeight);
    SetColor(clWhite);
    DoubleBuffered = true;
    // KeyPreview gives key presses to FormKeyDown before the focused control sees them, so Escape
    // and Enter work whichever control has focus.
    KeyPreview = true;
    SetStayOnTop(this, true);

    // ImageBkgnd is never shown itself; its picture is handed to UseTiledBackground.
    ImageBkgnd = new TImage(this);
    ImageBkgnd->SetName(u"ImageBkgnd");
    ImageBkgnd->SetParent(this);
    ImageBkgnd->SetBounds(0, 0, 157, 157);
    ImageBkgnd->SetVisible(false);
    ImageBkgnd->LoadPicture(WideString::FromUtf8(hostpath::ProgramFile("Resources/DialogBackground.png")));
    UseTiledBackground(ImageBkgnd);

    TntLabelChooseProduct = new TTntLabel(this);
    TntLabelChooseProduct->SetName(u"TntLabelChooseProduct");
    TntLabelChooseProduct->SetParent(this);
    TntLabelChooseProduct->SetBounds(64, 15, 390, 54);
    TntLabelChooseProduct->Alignment = taCenter;
    TntLabelChooseProduct->WordWrap = true;
    TntLabelChooseProduct->GetFont()->SetName(u"MS Shell Dlg 2");
    TntLabelChooseProduct->GetFont()->SetHeight(-20);
    TntLabelChooseProduct->SetCaption(u"Choose a product");

    // The models, two by two: picture, selected picture at the same place,
    // the name under them in its frame.
    struct Model {
        TImage **Normal, **Selected;
        TTntLabel **Label;
        TShape **Shape;
        const char16_t *NormalName, *SelectedName, *LabelName, *ShapeName, *Caption;
        const char *Picture;
        int X, Y, Width;
        void (TChooseProductForm::*Click)(TObject *);
    };
    // Each entry names the member pointers to fill, the component names, the caption, the resource
    // stem and the picture's top-left and width; the fourth entry's handler selects product 5.
    const Model models[4] = {
        {&Image1, &Image5, &TntLabelProductVardo, &Shape1, u"Image1", u"Image5", u"TntLabelProductVardo", u"Shape1",
         u"Calyra Vardo", "Vardo", 74, 87, 157, &TChooseProductForm::Image1Click},
        {&Image2, &Image6, &TntLabelProductKorvel, &Shape2, u"Image2", u"Image6", u"TntLabelProductKorvel", u"Shape2",
         u"Calyra Korvel", "Korvel", 290, 87, 158, &TChooseProductForm::Image2Click},
        {&Image3, &Image7, &TntLabelProductTasko, &Shape3, u"Image3", u"Image7", u"TntLabelProductTasko", u"Shape3",
         u"Calyra Tasko", "Tasko", 74, 294, 157, &TChooseProductForm::Image3Click},
        {&Image4, &Image8, &TntLabelProductWisp, &Shape4, u"Image4", u"Image8", u"TntLabelProductWisp", u"Shape4",
         u"Calyra Quill", "Wisp", 290, 294, 158, &TChooseProductForm::Image4Click},
    };
    for (const Model &m : models) {
        // Copied out of the table so the handlers capture the member pointer by value; they run
        // long after this loop and the models array are gone.
        const auto click = m.Click;
        // The helper captures m by reference, which holds only during this iteration; it is called
        // twice, for the normal and the selected picture, at the same bounds.
        auto picture = [&](const char16_t *Name, const std::string &File) {
            auto *image = new TImage(this);
            image->SetName(Name);
            image->SetParent(this);
            image->SetBounds(m.X, m.Y, m.Width, 158);
            image->SetCursor(crHandPoint);
            image->LoadPicture(WideString::FromUtf8(hostpath::ProgramFile("Resources/" + File)));
            image->OnClick = [this, click](TObject *s) { (this->*click)(s); };
            // Every picture's double-click goes to Image1DblClick whatever model it shows, since
            // that handler only runs the OK action.
            image->OnDblClick = [this](TObject *s) { Image1DblClick(s); };
            return image;
        };
        *m.Normal = picture(m.NormalName, std::string("Product") + m.Picture + ".png");
        *m.Selected = picture(m.SelectedName, std::string("Product") + m.Picture + "Selected.png");

        // The 169-pixel label is centred under the picture: 74 + (157 - 169) / 2 = 68 for the
        // first model, 290 + (158 - 169) / 2 = 285 for the second as integer division truncates
        // toward zero; the top row's top is 87 + 158 + 8 = 253.
        const int labelLeft = m.X + (m.Width - 169) / 2;
        const int labelTop = m.Y + 158 + 8;
        auto *shape = *m.Shape = new TShape(this);
        shape->SetName(m.ShapeName);
        shape->SetParent(this);
        // The frame is one pixel larger than the label on each side: 171 by 28 around 169 by 26.
        shape->SetBounds(labelLeft - 1, labelTop - 1, 171, 28);
        shape->Brush()->Style = bsClear;
        shape->Pen()->Color = TColor(0xC8C8C8);
        shape->Invalidate();

        auto *label = *m.Label = new TTntLabel(this);
        label->SetName(m.LabelName);
        label->SetParent(this);
        label->SetBounds(labelLeft, labelTop, 169, 26);
        label->Alignment = taCenter;
        label->Layout = tlCenter;
        label->GetFont()->SetName(u"Lucida Sans Unicode");
        label->GetFont()->SetHeight(-15);
        label->GetFont()->SetColor(kPlainColor);
        label->SetCaption(m.Caption);
        label->SetCursor(crHandPoint);
        label->OnClick = [this, click](TObject *s) { (this->*click)(s); };
        label->OnDblClick = [this](TObject *s) { Image1DblClick(s); };
    }
    // At design the fourth model is hidden; the dialog shows it.
    for (TControl *c : {static_cast<TControl *>(Image4), static_cast<TControl *>(Image8),
                        static_cast<TControl *>(TntLabelProductWisp), static_cast<TControl *>(Shape4)})
        c->SetVisible(true);
    // Selected pictures start hidden, so every model shows its normal picture until
    // UpdateSelection runs.
    for (TImage *selected : {Image5, Image6, Image7, Image8})
        selected->SetVisible(false);

    CalyraManagerButtonClose = new TCalyraManagerButton(this);
    CalyraManagerButtonClose->SetName(u"CalyraManagerButtonClose");
    CalyraManagerButtonClose->SetParent(this);
    CalyraManagerButtonClose->SetBounds(469, 23, 23, 24);
    CalyraManagerButtonClose->SetHint(u"Close");
    CalyraManagerButtonClose->SetShowHint(true);
    CalyraManagerButtonClose->SetGDIplusFileName(u".\\Resources\\SmallButtonClose.png");
    CalyraManagerButtonClose->OnClick = [this](TObject *s) { CalyraManagerButtonCloseClick(s); };

    auto pushButton = [this](const char16_t *Name, const char16_t *Caption, int X, int Width) {
        auto *b = new TCalyraManagerButton(this);
        b->SetName(Name);
        b->SetParent(this);
        b->SetBounds(X, 498, Width, 31);
        b->SetCaption(Caption);
        b->SetGDIplusFileName(u".\\Resources\\CalyraManagerButton.png");
        b->Sound = u".\\Sounds\\Click.wav";
        b->SetTextAlphaChannel(192);
        b->GetFont()->SetName(u"Arial");
        b->GetFont()->SetHeight(-15);
        return b;
    };
    CalyraManagerButtonOk = pushButton(u"CalyraManagerButtonOk", u"&Ok", 188, 130);
    // Stays disabled until UpdateSelection sees a product from 1 to 5.
    CalyraManagerButtonOk->SetEnabled(false);
    CalyraManagerButtonOk->OnClick = [this](TObject *s) { CalyraManagerButtonOkClick(s); };
    CalyraManagerButtonCancel = pushButton(u"CalyraManagerButtonCancel", u"&Cancel", 356, 129);
    CalyraManagerButtonCancel->OnClick = [this](TObject *s) { CalyraManagerButtonCancelClick(s); };

    OnKeyDown = [this](TObject *s, uint16_t &Key, TShiftState Shift) { FormKeyDown(s, Key, Shift); };
    SetPosition(poScreenCenter);
}

TChooseProductForm::~TChooseProductForm()
{
    // The global must never name a dialog that is gone.
    if (ChooseProductForm == this)
        ChooseProductForm = nullptr;
}

void TChooseProductForm::UpdateSelection()
{
    const int s = SelectedProduct;
    const struct {
        int Product;
        TImage *Normal, *Selected;
        TTntLabel *Label;
    } models[4] = {{1, Image1, Image5, TntLabelProductVardo},
                   {2, Image2, Image6, TntLabelProductKorvel},
                   {3, Image3, Image7, TntLabelProductTasko},
                   {5, Image4, Image8, TntLabelProductWisp}};
    for (const auto &m : models) {
        // The product numbers 1, 2, 3 and 5 are distinct, so at most one model is chosen; a
        // SelectedProduct of 0 or 4 leaves every model plain.
        const bool chosen = m.Product == s;
        m.Normal->SetVisible(!chosen);
        m.Selected->SetVisible(chosen);
        m.Label->GetFont()->SetStyle(chosen ? TFontStyles(fsBold) : TFontStyles(0));
        m.Label->GetFont()->SetColor(chosen ? kSelectedColor : kPlainColor);
        m.Label->Invalidate();
    }
    // The range 1 to 5 also covers 1, 2 and 3, so OK is enabled for them although only 5 closes
    // the dialog.
    CalyraManagerButtonOk->SetEnabled(s >= 1 && s <= 5);
}

int TChooseProductForm::HitTest(int X, int Y) const
{
    // Among the non-windowed controls only: the buttons' own windows take
    // the points over them.
    TControl *c = ControlAtPos(X, Y, false);
    // No control under the point, as on the bare surface, lets the dialog be dragged.
    if (!c)
        return HTCAPTION;
    // Any image and the four model labels keep their clicks; the title label and the frame shapes
    // fall through to HTCAPTION and drag.
    if (dynamic_cast<TImage *>(c) || c == TntLabelProductVardo || c == TntLabelProductKorvel ||
        c == TntLabelProductTasko || c == TntLabelProductWisp)
        return HTCLIENT;
    return HTCAPTION;
}

void TChooseProductForm::Select(int Product)
{
    SelectedProduct = Product;
    UpdateSelection();
}

void TChooseProductForm::Image1Click(TObject *) { Select(1); }
void TChooseProductForm::Image2Click(TObject *) { Select(2); }
void TChooseProductForm::Image3Click(TObject *) { Select(3); }
// The fourth model is product 5, not 4, matching the table in UpdateSelection.
void TChooseProductForm::Image4Click(TObject *) { Select(5); }

void TChooseProductForm::Image1DblClick(TObject *Sender)
{
    // Without a selection that enables OK, a double-click does nothing.
    if (CalyraManagerButtonOk->GetEnabled())
        CalyraManagerButtonOkClick(Sender);
}

void TChooseProductForm::FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState)
{
    if (Key == VK_ESCAPE) {
        // Key 0 marks the key as handled so nothing acts on it after the form.
        Key = 0;
        SetModalResult(mrCancel);
    } else if (Key == VK_RETURN && CalyraManagerButtonOk->GetEnabled() && !CalyraManagerButtonCancel->Focused() &&
               !CalyraManagerButtonClose->Focused()) {
        // Enter runs the OK action only when OK is enabled and neither Cancel nor Close has focus;
        // otherwise the key is left unhandled here.
        Key = 0;
        CalyraManagerButtonOkClick(Sender);
    }
}

void TChooseProductForm::CalyraManagerButtonOkClick(TObject *)
{
    // Only the fourth model can be the project's product.
    if (SelectedProduct == 5)
        SetModalResult(mrOk);
}

void TChooseProductForm::CalyraManagerButtonCancelClick(TObject *) { SetModalResult(mrCancel); }

void TChooseProductForm::CalyraManagerButtonCloseClick(TObject *) { SetModalResult(mrCancel); }

void SetChooseProductRunner(TChooseProductRunner Runner)
{
    s_runner = std::move(Runner);
}

int RunChooseProduct(TChooseProductForm *Form)
{
    // A null form gives mrCancel without calling the runner.
    if (!Form)
        return mrCancel;
    return s_runner ? s_runner(Form) : ShowModal(Form);
}
