/*
 * Builds the language dialog in code and fills its list from the translation engine's packs, in
 * the engine's own order. A click selects that language and translates this dialog and the owner
 * window on the spot. OK ends with mrOk, and Close or Escape end with mrCancel. Undoing a
 * cancelled choice is left to whoever shows the dialog. The global SelectLanguageForm is cleared
 * only by the dialog it points at.
 */
#include "selectlanguageform.h"

#include "components/calyramanagerbutton.h"
#include "components/programfile.h"
#include "platform/win/input.h"
#include "services/translationengine.h"
#include "shell/mainform/calyramanagermainform.h"

TSelectLanguageForm *SelectLanguageForm = nullptr;

TSelectLanguageForm::TSelectLanguageForm(TComponent *Owner) : TFramelessForm(Owner, htSurface)
{
    SetName(u"SelectLanguageForm");
    SetCaption(u"Application language selection");
    SetColor(clWhite);
    DoubleBuffered = true;
    SetBounds(0, 0, 500, 319);
    SetPosition(poScreenCenter);
    // The dialog stays above other windows, so it cannot disappear behind the main window it
    // retranslates.
    SetStayOnTop(this, true);

    ImageBkgnd = new TImage(this);
    ImageBkgnd->SetName(u"ImageBkgnd");
    ImageBkgnd->SetParent(this);
    // This picture is never shown itself: UseTiledBackground below takes it as the tile for the
    // form's ground.
    ImageBkgnd->SetVisible(false);
    ImageBkgnd->LoadPicture(WideString::FromUtf8(ResolveProgramRelativeName(u".\\Resources\\DialogBackground.png")));

    ImageInnerBox = new TImage(this);
    ImageInnerBox->SetName(u"ImageInnerBox");
    ImageInnerBox->SetParent(this);
    ImageInnerBox->SetBounds(12, 36, 479, 277);
    ImageInnerBox->SetStretch(true);
    ImageInnerBox->LoadPicture(WideString::FromUtf8(ResolveProgramRelativeName(u".\\Resources\\InnerBox.png")));

    TntLabelTitle = new TTntLabel(this);
    TntLabelTitle->SetName(u"TntLabelTitle");
    TntLabelTitle->SetParent(this);
    TntLabelTitle->SetBounds(64, 37, 382, 54);
    TntLabelTitle->Alignment = taCenter;
    TntLabelTitle->WordWrap = true;
    TntLabelTitle->GetFont()->SetHeight(-20);
    TntLabelTitle->SetCaption(u"Application language selection");

    TntListBoxAvailableLanguages = new TTntListBox(this);
    TntListBoxAvailableLanguages->SetName(u"TntListBoxAvailableLanguages");
    TntListBoxAvailableLanguages->SetParent(this);
    TntListBoxAvailableLanguages->SetBounds(22, 89, 453, 143);
    TntListBoxAvailableLanguages->GetFont()->SetName(u"Lucida Sans Unicode");
    TntListBoxAvailableLanguages->GetFont()->SetHeight(-20);
    TntListBoxAvailableLanguages->SetItemHeight(23);
    // A list click both highlights a line and switches the language, so arrow keys that move the
    // selection reach the same handler only if the list raises OnClick for them.
    TntListBoxAvailableLanguages->OnClick = [this](TObject *s) { TntListBoxAvailableLanguagesClick(s); };

    CalyraManagerButtonOk = new TCalyraManagerButton(this);
    CalyraManagerButtonOk->SetName(u"CalyraManagerButtonOk");
    CalyraManagerButtonOk->SetParent(this);
    CalyraManagerButtonOk->SetBounds(184, 253, 129, 31);
    CalyraManagerButtonOk->SetCaption(u"&Ok");
    CalyraManagerButtonOk->SetGDIplusFileName(u".\\Resources\\CalyraManagerButton.png");
    CalyraManagerButtonOk->Sound = u".\\Sounds\\Click.wav";
    CalyraManagerButtonOk->OnClick = [this](TObject *s) { CalyraManagerButtonOkClick(s); };
    // Return keeps the language, as OK does.
    CalyraManagerButtonOk->Default = true;

    CalyraManagerButtonClose = new TCalyraManagerButton(this);
    CalyraManagerButtonClose->SetName(u"CalyraManagerButtonClose");
    CalyraManagerButtonClose->SetParent(this);
    CalyraManagerButtonClose->SetBounds(465, 8, 24, 23);
    CalyraManagerButtonClose->SetCaption(WideString());
    CalyraManagerButtonClose->SetHint(u"Close");
    CalyraManagerButtonClose->SetShowHint(true);
    // The picture file gives the close button its look; its caption stays empty and the hint names
    // it.
    CalyraManagerButtonClose->SetGDIplusFileName(u".\\Resources\\SmallButtonClose.png");
    CalyraManagerButtonClose->OnClick = [this](TObject *s) { CalyraManagerButtonCloseClick(s); };

    // Escape is handled by FormKeyDown, which cancels as the close button does.
    OnKeyDown = [this](TObject *s, uint16_t &Key, TShiftState Shift) { FormKeyDown(s, Key, Shift); };
    UseTiledBackground(ImageBkgnd);

    // Packs added since the start are listed too.
    if (TranslationEngine) {
        // Scanning again here, not only at start-up, is what lets packs installed meanwhile appear
        // in the list.
        TranslationEngine->ScanLanguages();
        const WideString current = TranslationEngine->GetCurrentLanguage();
        TTntStringList *items = TntListBoxAvailableLanguages->GetItems();
        // This stays at -1 when the current language is no pack's name, and no line is then
        // highlighted. When two packs share that name, the first one wins.
        int selected = -1;
        for (int i = 0; i < TranslationEngine->GetLanguageCount(); ++i) {
            // Lines are added in index order, so line i of the list always stands for engine
            // language i; the click handler relies on this.
            items->Add(TranslationEngine->GetLanguageDisplayName(i));
            if (selected < 0 && TranslationEngine->GetLanguage(i) == current)
                selected = i;
        }
        TntListBoxAvailableLanguages->SetItemIndex(selected);
    }
}

// Another dialog may have taken the global in the meantime, so it is cleared only when it still
// points here.
TSelectLanguageForm::~TSelectLanguageForm()
{
    if (SelectLanguageForm == this)
        SelectLanguageForm = nullptr;
}

void TSelectLanguageForm::TntListBoxAvailableLanguagesClick(TObject *)
{
    // GetItemIndex is -1 when no line is highlighted, for example after a click below the last
    // line.
    const int index = TntListBoxAvailableLanguages->GetItemIndex();
    // The list's index doubles as the engine's language index because both were filled in the same
    // order.
    if (TranslationEngine && index >= 0)
        TranslationEngine->SelectLanguage(TranslationEngine->GetLanguage(index));
    // This dialog is translated first, so its own texts change together with the main window's.
    if (TranslationEngine)
        TranslationEngine->TranslateComponent(this);
    // The owner is passed as the main form, so its captions, tabs and views take the new language
    // at once. The dialog itself is passed as the second form.
    TranslateApplication(GetOwner(), this);
}

void TSelectLanguageForm::CalyraManagerButtonOkClick(TObject *)
{
    // The language chosen by the last click is already active; mrOk tells the caller to keep it.
    EndModal(this, mrOk);
}

void TSelectLanguageForm::CalyraManagerButtonCloseClick(TObject *)
{
    // With mrCancel the caller may restore the language that was active before the dialog opened.
    EndModal(this, mrCancel);
}

void TSelectLanguageForm::FormKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    // Only Escape is acted on; every other key goes on to the focused control unchanged.
    if (Key == VK_ESCAPE)
        EndModal(this, mrCancel);
}
