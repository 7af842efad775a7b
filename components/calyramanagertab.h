// The strip of slanted tabs across the top of the main window. Each tab is
// a trapezoid with 45-degree sides overlapping its right neighbour; one tab
// is active. When the tabs do not all fit, the strip scrolls one tab width
// at a time with a short animation. The mouse (left button; the right one
// also opens the popup menu) and the arrow, page, Home and End keys pick a
// tab; a user's change plays the click sound.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/stringlist.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Where tab k lies: the tab area is Width - Height wide, split into
// VisibleCount slots from FirstVisible on, shifted by ScrollOffset.
struct TTabStripGeometry {
    int Width = 0;
    int Height = 0;
    int VisibleCount = 0;  // v
    int FirstVisible = 0;
    int ScrollOffset = 0;

    int TabLeft(int k) const;
    int TabRight(int k) const;
    // (left, H - 1), (left + H - 1, 0), (right, 0), (right + H - 1, H - 1).
    std::vector<TPoint> Outline(int k) const;
    // The tab position hit at client x (vertical position does not matter):
    // FirstVisible - 1 in the left end zone, at most FirstVisible + v.
    int TabAt(int X, int Count) const;
};

class TCalyraManagerTab : public TWinControl {
public:
    explicit TCalyraManagerTab(TComponent *Owner);
    ~TCalyraManagerTab() override;
    AnsiString ClassName() const override { return "TCalyraManagerTab"; }

    // The captions, index 0 leftmost; changing them repaints the strip.
    TTntStringList *GetTabs() const { return Tabs.get(); }
    void SetTabs(const TTntStringList *Value);

    int GetActiveTab() const { return ActiveTab; }
    void SetActiveTab(int Index);
    int GetFirstVisibleTab() const { return FirstVisibleTab; }
    void SetFirstVisibleTab(int Index);
    int GetVisibleTabsCount() const;
    bool GetAllTabsVisible() const;
    void SetEnabled(bool Value) override;

    int GetTabAt(TObject *Sender, int X, int Y) const;
    bool AddTab(TObject *Sender, const WideString &Caption);
    bool RenameTab(TObject *Sender, int Index, const WideString &Caption);
    bool DeleteTab(TObject *Sender, int Index);
    // The first tab whose caption is Text (case-sensitive).
    bool Find(const WideString &Text, int &Index) const;

    void Internal_OnMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Internal_OnMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    bool Internal_OnMouseEnter(TObject *Sender, TShiftState Shift, int X, int Y);
    bool Internal_OnMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void Internal_OnMouseLeave(TObject *Sender);

    // Sound file played when the user changes the active tab.
    WideString Sound;
    std::function<void(TObject *Sender, int ACount)> OnTabActivated;
    std::function<void(TObject *Sender, int index, const WideString &value)> OnTabAdded;
    std::function<void(TObject *Sender, int index, const WideString &value)> OnTabChanged;
    std::function<void(TObject *Sender, int ACount)> OnTabDeleted;
    std::function<void(TObject *Sender, int ACount)> OnFirstVisibleTabChanged;

    // Milliseconds of the system tick count; tests replace it to drive the
    // scroll animation.
    static std::function<uint32_t()> TickSource;
    // Called after each animation frame is painted (tests watch the offset).
    std::function<void(int ScrollOffset)> OnAnimationFrame;

    TTabStripGeometry Geometry() const;
    bool GetMouseInside() const { return FMouseInside; }
    int GetHotTab() const { return FHotTab; }
    int GetScrollOffset() const { return FScrollOffset; }
    // Draws the tabs into DC (used by WM_PAINT and WM_PRINTCLIENT).
    void PaintTabs(HDC DC);

protected:
    void Dispatch(TMessage &Message) override;

private:
    void PlaySound();

    std::unique_ptr<TTntStringList> Tabs;
    int FirstVisibleTab = 0;
    int ActiveTab = 0;
    bool FMouseInside = false;
    bool FTrackingLeave = false;
    int FHotTab = -1;
    int FScrollOffset = 0;
    bool FNoScrollAnimation = false;
};
