// The choice of the project's device model: the four models of the family
// as pictures with their names, two by two, the chosen one highlighted.
// Only the fourth model (product 5) can be confirmed: OK on any other model
// leaves the dialog open.
#pragma once

#include "dialogs/framelessform.h"

#include <functional>

class TCalyraManagerButton;
class TShape;
class TTntLabel;

class TChooseProductForm : public TFramelessForm {
public:
    // Selection 0 (OK disabled); the fourth model shown.
    explicit TChooseProductForm(TComponent *Owner);
    // Clears ChooseProductForm when it names this dialog.
    ~TChooseProductForm() override;
    AnsiString ClassName() const override { return "TChooseProductForm"; }

    // The model's product number: 1 Vardo, 2 Korvel, 3 Tasko, 5 the fourth
    // model; anything else selects nothing.
    int SelectedProduct = 0;

    // Shows SelectedProduct: its selected picture and bold label, the other
    // models plain with grey labels; OK enabled for 1 to 5.
    void UpdateSelection();

    // Pictures and labels keep their clicks; the title, the shapes and the
    // bare surface drag the dialog.
    int HitTest(int X, int Y) const override;

    void Image1Click(TObject *Sender);
    void Image2Click(TObject *Sender);
    void Image3Click(TObject *Sender);
    void Image4Click(TObject *Sender);
    // Any picture or label: the OK action when OK is enabled.
    void Image1DblClick(TObject *Sender);
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    // Closes with OK only for the fourth model; otherwise stays open.
    void CalyraManagerButtonOkClick(TObject *Sender);
    void CalyraManagerButtonCancelClick(TObject *Sender);
    void CalyraManagerButtonCloseClick(TObject *Sender);

    TImage *ImageBkgnd;
    TTntLabel *TntLabelChooseProduct;
    TImage *Image1, *Image2, *Image3, *Image4;  // normal pictures
    TImage *Image5, *Image6, *Image7, *Image8;  // selected pictures
    TTntLabel *TntLabelProductVardo;
    TTntLabel *TntLabelProductKorvel;
    TTntLabel *TntLabelProductTasko;
    TTntLabel *TntLabelProductWisp;
    TShape *Shape1, *Shape2, *Shape3, *Shape4;
    TCalyraManagerButton *CalyraManagerButtonClose;
    TCalyraManagerButton *CalyraManagerButtonOk;
    TCalyraManagerButton *CalyraManagerButtonCancel;

private:
    void Select(int Product);
};

// The dialog of the running product change; null while none exists.
extern TChooseProductForm *ChooseProductForm;

// Shows the dialog modally and gives its modal result. Tests install a
// runner that answers in place of a person (null: ShowModal again).
using TChooseProductRunner = std::function<int(TChooseProductForm *Form)>;
void SetChooseProductRunner(TChooseProductRunner Runner);
int RunChooseProduct(TChooseProductForm *Form);
