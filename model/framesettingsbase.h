// The base of the setting-editor frames: which item of the settings table a
// frame edits, whose device record it edits, the product its controls are
// laid out for, and the two notifications every change of a setting sends.
//
// It is what the device settings (calyrasettings.h) know of the editors: the
// settings library (settings/) builds the editors on it and installs the
// factory that makes them (settings/settingseditorfactory.h). The device
// settings call only the inline members below (SetItemName, FSettings and
// the virtual operations), so the model links without the editors' library;
// SetProduct, SetProjectModified, NotifySettingsChanged and Record are
// defined there (settings/framesettingsbase.cpp).
#pragma once

#include "../platform/vcl/forms.h"

#include <algorithm>

class TCalyraSettings;
struct TTableOfContentsRecord;

class TFrameSettingsEditor : public TFrame {
public:
    // An empty white frame of 320 x 240, anchored on all four sides, double
    // buffered; product 5, no item, no settings.
    explicit TFrameSettingsEditor(TComponent *Owner) : TFrame(Owner)
    {
        SetName(u"FrameSettingsEditor");
        SetColor(clWhite);
        SetBounds(0, 0, 320, 240);
        SetAnchors(akLeft | akTop | akRight | akBottom);
        DoubleBuffered = true;
    }
    AnsiString ClassName() const override { return "TFrameSettingsEditor"; }

    // The name of the settings-table row this frame edits, such as "Volume";
    // compared exactly (case-sensitive) with the names a kind knows.
    void SetItemName(const WideString &AName) { FItemName = AName; }
    const WideString &GetItemName() const { return FItemName; }

    // Ignored unless 1 <= AProduct <= 5; otherwise the product is taken and
    // ProductChanged runs, even when the product was already AProduct.
    void SetProduct(int AProduct);
    int GetProduct() const { return FProduct; }
    // True only while LoadSettings copies the record into the controls.
    bool IsLoading() const { return FLoading; }

    // Adapts the controls to the product; base: nothing.
    virtual void ProductChanged() {}
    // Copies the item's values from the record into the controls with the
    // loading flag set; base: nothing.
    virtual void LoadSettings() {}
    // Whether the settings tab offers "Set to default"; base: false.
    virtual bool CanSetToDefault() { return false; }
    // Puts the item's defaults into the controls and the record; true when
    // done; base: false.
    virtual bool SetToDefault() { return false; }
    // Whether the controls show the item's defaults; base: false.
    virtual bool IsDefault() { return false; }
    // The height that shows every shown control as designed: by default
    // down to the lowest one's bottom (they keep their distance to the top).
    virtual int NeededHeight() const
    {
        int bottom = 0;
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl *c = GetControl(i);
            if (c->GetVisible() && c->GetAlign() == alNone)
                bottom = std::max(bottom, c->GetTop() + c->GetHeight());
        }
        return bottom;
    }
    // Whether the settings tab shows its send button; false for every kind.
    virtual bool CanSendToDevice() { return false; }
    // Ends a typing that is taken only when it ends, as the keyboard leaving
    // the field does; base: nothing (the kinds store each change at once).
    virtual void EndTyping() {}

    // The settings whose device record is edited; not owned, null until the
    // device settings set it.
    TCalyraSettings *FSettings = nullptr;

protected:
    // Marks the project modified and tells the synchronizer, unless loading
    // or the project is modified already.
    void SetProjectModified();
    // Tells the synchronizer that a setting entered or left its default;
    // nothing while loading.
    void NotifySettingsChanged();
    // The device record being edited; null without settings or record.
    TTableOfContentsRecord *Record() const;

    WideString FItemName;
    int FProduct = 5;
    bool FLoading = false;
};
