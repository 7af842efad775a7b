// The choice of the memory card a project goes onto (or is read from): a
// small modal dialog listing the mounted removable cards with their label,
// capacity and file system, kept current while it shows. Only a card whose
// volume can be read can be chosen. Beside it, formatting a card and the
// test whether a card is empty.
#pragma once

#include "dialogs/framelessform.h"

#include <functional>

class TCalyraManagerButton;
class TShape;
class TTimer;
class TTntLabel;
class TTntListView;
class TListItem;

class TSelectFlashCardForm : public TFramelessForm {
public:
    explicit TSelectFlashCardForm(TComponent *Owner);
    ~TSelectFlashCardForm() override;
    AnsiString ClassName() const override { return "TSelectFlashCardForm"; }

    // Lists the cards again (one row each, "---" for an unreadable one),
    // selects the first readable row, enables OK when one is readable and
    // starts the refresh timer.
    void RefreshDriveList(TObject *Sender);

    void ListViewSelectDriveChange(TObject *Sender);
    // Also the OK button: OK for a selected, readable row.
    void ListViewSelectDriveDblClick(TObject *Sender);
    void CalyraManagerButtonCloseClick(TObject *Sender);
    // Reads the listed cards again; never adds or removes a row.
    void TimerUpdateDriveListTimer(TObject *Sender);

    TImage *ImageBkgnd;
    TTntLabel *TntLabelTitle;
    TShape *ShapeSelectDrive;
    TTntListView *ListViewSelectDrive;
    TCalyraManagerButton *CalyraManagerButtonOk;
    TCalyraManagerButton *CalyraManagerButtonClose;
    TTimer *TimerUpdateDriveList;

protected:
    void Dispatch(TMessage &Message) override;

private:
    // Fills a row's three columns from its card; true when readable.
    bool ReadRow(TListItem *Item);
    bool RowReadable(const TListItem *Item) const;
};

// Formats the card at Drive (a card's root) after asking in the system's
// box, keeping its file system and label. False when Drive is no listed
// card, when the person declined or when formatting failed. On success
// *NewRoot (when given) is the card's root afterwards.
bool FormatDrive(TWinControl *Owner, const AnsiString &Drive, AnsiString *NewRoot = nullptr);
// True when the folder holds nothing (hidden entries count), or cannot be read.
bool IsDriveEmpty(const AnsiString &Path);

// Shows the dialog modally and gives its modal result. Tests install a
// runner that answers in place of a person (null: ShowModal again).
using TSelectFlashCardRunner = std::function<int(TSelectFlashCardForm *Form)>;
void SetSelectFlashCardRunner(TSelectFlashCardRunner Runner);
int RunSelectFlashCard(TSelectFlashCardForm *Form);

// Asks for a card: the dialog (owned by Owner, translated, its list filled,
// no caption) is shown through RunSelectFlashCard and freed on every way out.
// True with the chosen card's root, as the list shows it, when the person
// confirmed with a card selected.
bool ChooseFlashCard(TComponent *Owner, WideString &Root);
