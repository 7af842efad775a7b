// The summary tab: the project's name over a banner and a column of HTML
// labels whose texts (from the language pack) carry the project's counters
// and sizes as dynamic tags and links to the other tabs, to the product
// dialog and to the device settings that differ from their defaults. The
// frame holds no project data: every value is read from ProjectFile when a
// label asks for it or when the synchronizer reports a change.
#pragma once

#include "platform/vcl/forms.h"

#include <cstdint>
#include <functional>

class TCalyraManagerTab;
class TDIHtmlLabel;
class TPanel;
class TTntLabel;
class TTntScrollBox;
class TTntTreeView;
class TZerlinGDIplusImage;

// What the summary reaches beyond the editors: the main window's tab strip,
// its product, the transfer and settings tabs. The main window fills it in;
// an empty entry is skipped (that tab does not exist).
struct TSummaryHost {
    TCalyraManagerTab *MainTab = nullptr;
    // The transfer tab's device type, and its display shown again.
    std::function<void(int Product)> SetTransferDeviceType;
    std::function<void()> UpdateTransferDisplay;
    // The settings tab's product, and its category tree.
    std::function<void(int Product)> SetSettingsProduct;
    std::function<TTntTreeView *()> SettingsTree;
    // The main window's product type and its watermark.
    std::function<void(int Product)> SetMainProduct;
};

TSummaryHost &SummaryHost();

class TFrameProjectSummary : public TFrame {
public:
    explicit TFrameProjectSummary(TComponent *Owner);
    ~TFrameProjectSummary() override;
    AnsiString ClassName() const override { return "TFrameProjectSummary"; }

    // The project's name as the summary shows it (between double quotes).
    void SetProjectName(const WideString &Name);
    const WideString &GetProjectName() const { return m_projectName; }

    // OnDynamicTagInit of every label: the value of a known tag from the
    // project; any other identifier keeps its value.
    void HtmlLabelSummaryStateDynamicTagInit(TObject *Sender, const WideString &ID, AnsiString &Value);
    // OnLinkClick of every label: tab links, setting items ("P" and the
    // item's row), the product dialog, and web and mail addresses (opened
    // by the desktop). Anything else opens nothing.
    void HtmlLabelSummaryStateLinkClick(TObject *Sender, const WideString &Target, const WideString &Text);

    void ProductHasChanged(TObject *Sender, int AProduct);
    void RouteCountHasChanged(TObject *Sender, int ACount);
    void POICountHasChanged(TObject *Sender, int ACount);
    void ProjectSizeHasChanged(TObject *Sender, int64_t ASize, int AMissingFiles);
    // Lists the settings that differ from their defaults as links.
    void SettingsHaveChanged(TObject *Sender);
    // Gives every label placed directly in the scroll box the tag's value.
    void UpdateDynamicTag(const WideString &ATag, const WideString &AValue);

    TZerlinGDIplusImage *ZerlinGDIplusImage = nullptr;
    TTntLabel *TntLabelProjectName = nullptr;
    TTntScrollBox *ScrollBoxSummary = nullptr;
    TDIHtmlLabel *DIHtmlLabelProduct = nullptr;
    TDIHtmlLabel *DIHtmlLabelRoutes = nullptr;
    TDIHtmlLabel *DIHtmlLabelPOIs = nullptr;
    TDIHtmlLabel *DIHtmlLabelVideoFiles = nullptr;
    TDIHtmlLabel *DIHtmlLabelAudioFiles = nullptr;
    TDIHtmlLabel *DIHtmlLabelSubtitleFiles = nullptr;
    TDIHtmlLabel *DIHtmlLabelImageFiles = nullptr;
    TDIHtmlLabel *DIHtmlLabelMemorySize = nullptr;
    TDIHtmlLabel *DIHtmlLabelSettings = nullptr;
    TPanel *PanelNonStandard = nullptr;
    TDIHtmlLabel *DIHtmlLabelNonStandard = nullptr;

protected:
    void BoundsChanged(bool moved, bool resized) override;

private:
    // The product dialog, then the change when confirmed.
    void ChangeProduct();
    void SelectSettingItem(const WideString &Link);
    void ActivateTab(int Index);
    // Places banner and scroll box in the frame, and stacks the scroll
    // box's children from the top at its width.
    void PlaceControls();
    void StackSummary();

    WideString m_projectName;
    bool m_stacking = false;
};

// The main window's frame; null while none exists.
extern TFrameProjectSummary *FrameProjectSummary;
