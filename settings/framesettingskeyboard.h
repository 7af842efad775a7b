// The keypad-map editor ("Keys mapping"): the function of each key of the
// player's keypad, in a two-column grid beside a picture of the keypad on
// which the keys can be clicked. The selected key blinks on the picture; a
// pop-up menu of every function changes the key's code.
#pragma once

#include "../model/framesettingsbase.h"
#include "../model/settingsdefaults/settingsdefaults.h"

#include <memory>

class TBitmap;
class TImage;
class TMenuItem;
class TPopupMenu;
class TTableOfContents;
class TTimer;
class TTntStaticText;
class TTntStringGrid;

class TFrameSettingsEditorKeyboard : public TFrameSettingsEditor {
public:
    explicit TFrameSettingsEditorKeyboard(TComponent *Owner);
    ~TFrameSettingsEditorKeyboard() override;
    AnsiString ClassName() const override { return "TFrameSettingsEditorKeyboard"; }

    // Clears the selection, rebuilds the function menu, then loads.
    void ProductChanged() override;
    // The 15 keys and their functions under the two titles.
    void LoadSettings() override;
    bool CanSetToDefault() override { return true; }
    // Puts every key that has a default function back to it; false without
    // a record or for a product other than 5.
    bool SetToDefault() override;
    // True without a record; false for a record of no product (or one above
    // 5); else every key with a default function holds it.
    bool IsDefault() override;
    bool CanSendToDevice() override { return false; }

    // The selected key's row (0 to 14) and key-map slot; -1 when no key row
    // is selected.
    int GetSelectedKeyRow() const;
    int GetSelectedKeySlot() const;
    // Index of Code in the function alphabet; 0 when it is not in it.
    static int FindFunctionIndex(char Code);
    // Opens the function menu over the function cell of key row Row.
    void PopupFunctionMenuAtRow(int Row);
    // A function menu item chosen (the last one is "No function"): the
    // selected key gets its code; a change after which some digit has no key
    // is warned about.
    void FunctionMenuItemClick(TObject *Sender);
    // Ticks the key's function and makes its default function bold.
    void TntPopupMenuFunctionListPopup(TObject *Sender);

    // Grid events.
    void CalyraManagerStringGridKeyEditorMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X,
                                                   int Y);
    void CalyraManagerStringGridKeyEditorMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X,
                                                 int Y);
    void CalyraManagerStringGridKeyEditorDblClick(TObject *Sender);
    void CalyraManagerStringGridKeyEditorKeyPress(TObject *Sender, char16_t &Key);
    void CalyraManagerStringGridKeyEditorSelectCell(TObject *Sender, int ACol, int ARow, bool &CanSelect);
    // Blink of the selected key.
    void TimerFlashTimer(TObject *Sender);
    // Picture events.
    void TntImageKeyboardMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TntImageKeyboardMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void TntImageKeyboardMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TntImageKeyboardDblClick(TObject *Sender);

    // The key-map slot whose key lies under client point (X, Y) of the
    // picture control; -1 for none.
    int KeySlotAt(int X, int Y) const;
    // Where the keypad picture's top-left corner lies in the picture control.
    TPoint PictureOffset() const;

    // Whether the named item holds its default in AContents' record: a
    // product-5 record whose keys with a default function hold it; true without
    // a record. Answered by the model
    // (model/settingsdefaults/settingsdefaults.h).
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents)
    {
        return IsKeyboardItemDefault(AItemName, AContents);
    }

    TTntStringGrid *CalyraManagerStringGridKeyEditor = nullptr;
    TImage *TntImageKeyboard = nullptr;
    TImage *ImageKeyboardMapWisp;
    TImage *ImageKeyboardMapWispHighlight;
    TTimer *TimerFlash;
    TPopupMenu *TntPopupMenuFunctionList;
    // Says which digits no key types, while there are any.
    TTntStaticText *TntStaticTextDigitsWithoutKey = nullptr;

protected:
    void Resize() override;

private:
    // Gives the keypad picture its width beside the grid: a frame narrower
    // than designed takes the difference from the grid.
    void PlaceGrid();
    // The plain picture, as a copy, on show.
    void ShowPlainPicture();
    // Shows or hides the line that names the digits no key types.
    void ShowDigitsWithoutKey();
    std::unique_ptr<TBitmap> m_plain;
    std::unique_ptr<TBitmap> m_highlight;
};
