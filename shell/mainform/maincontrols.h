// The plain controls of the main window that the component library does not
// provide: the status bar's texts and the work area's outline. Until the
// component library brings its tab strip, a simple strip with the same
// properties and events stands in for it here.
#pragma once

#include "platform/vcl/controls.h"

#include <functional>
#include <vector>

// A one-line text; Alignment 0 left, 1 right, 2 centred.
class TMainStatusText : public TGraphicControl {
public:
    explicit TMainStatusText(TComponent *Owner) : TGraphicControl(Owner) {}
    AnsiString ClassName() const override { return "TTntStaticText"; }
    void SetCaption(const WideString &c) override;
    int Alignment = 0;

protected:
    void Paint() override;
};

// A rectangle outline in the pen colour (the work area's frame).
class TMainShape : public TGraphicControl {
public:
    explicit TMainShape(TComponent *Owner) : TGraphicControl(Owner) {}
    AnsiString ClassName() const override { return "TShape"; }
    TColor PenColor = 0x808080;

protected:
    void Paint() override;
};

class TMainTabStrip : public TCustomControl {
public:
    explicit TMainTabStrip(TComponent *Owner);
    AnsiString ClassName() const override { return "TCalyraManagerTab"; }

    int GetTabCount() const { return int(m_tabs.size()); }
    WideString GetTab(int Index) const;
    // Changes a caption and repaints; nothing outside the list.
    void SetTab(int Index, const WideString &Caption);
    // Appends a tab and fires OnTabAdded.
    void AddTab(const WideString &Caption);

    int GetActiveTab() const { return m_active; }
    // Clamps to the tabs, repaints and fires OnTabActivated when the index changed.
    void SetActiveTab(int Index);
    int GetFirstVisibleTab() const { return m_first; }
    // Clamps and fires OnFirstVisibleTabChanged when the value changed.
    void SetFirstVisibleTab(int Index);
    // How many tabs fit from the first visible one.
    int GetVisibleTabsCount() const;
    static constexpr int TabWidth = 120;

    std::function<void(TObject *Sender, int Index)> OnTabActivated;
    std::function<void(TObject *Sender, int First)> OnFirstVisibleTabChanged;
    std::function<void(TObject *Sender, int Index, const WideString &Value)> OnTabAdded;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    std::vector<WideString> m_tabs;
    int m_active = 0;
    int m_first = 0;
};
