/*
 * Builds the summary tab in code and keeps its labels current. The constructor creates the banner,
 * the name label and a scroll box of HTML labels with spacer panels between them. PlaceControls
 * sizes these, and StackSummary stacks the box's visible children from top to bottom, again
 * whenever a label's height changes. Label texts hold dynamic tags:
 * HtmlLabelSummaryStateDynamicTagInit fills them from ProjectFile when a label asks, and the
 * *HasChanged handlers push new values through UpdateDynamicTag. A link click switches tabs
 * through SummaryHost, selects a setting, opens the product dialog or hands a web or mail address
 * to the desktop.
 */
#include "frameprojectsummary.h"

#include "components/calyramanagertab.h"
#include "components/programfile.h"
#include "components/zerlingdiplusimage.h"
#include "editors/frameeditroutes.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrasettings.h"
#include "model/calyrautils.h"
#include "model/mediafileproperties.h"
#include "model/projectfile.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/htmllabel.h"
#include "platform/vcl/treeview.h"
#include "services/externalapp.h"
#include "services/messagebox.h"
#include "services/translationengine.h"
#include "dialogs/chooseproductform.h"

#include <memory>
#include <string>

// Only the destructor of the frame this points to clears it.
TFrameProjectSummary *FrameProjectSummary = nullptr;

TSummaryHost &SummaryHost()
{
    // Created on first call and shared by every caller. Its entries stay empty until filled in, so
    // each use below checks them first.
    static TSummaryHost host;
    return host;
}

namespace {

// Layout in pixels: the banner's height, the scroll box's left and right margins, and the indent
// of the non-standard settings list inside its panel.
constexpr int kBannerHeight = 128;
constexpr int kLeftMargin = 27;
constexpr int kRightMargin = 28;
constexpr int kIndent = 33;
const char16_t *const kClickSound = u".\\Sounds\\Click.wav";

// Counts go into the labels as decimal text: 42 becomes "42".
AnsiString Number(int64_t Value)
{
    return AnsiString(std::to_string(Value));
}

// The size text of a size query: the size, or the missing files.
AnsiString SizeText(int Missing, uint64_t Size)
{
    return AnsiString(FormatMediaSize(Missing, int64_t(Size)));
}

// The files a size query counted are kept in the model's counted set: it
// answers as the sorted, case-insensitive list of names would, in time that
// does not grow with the names already counted.
using SizeQuery = uint64_t (TCalyraProjectFile::*)(int &, TCountedMediaSet &) const;

WideString ProductName(int Product)
{
    // The name is looked up in the language pack under a section built from the number, so product
    // 3 is looked up in "FrameSummary::Products[3]".
    return TranslateText(WideString("FrameSummary::Products[" + std::to_string(Product) + "]"), u"Product");
}

// Web and mail addresses, in any letter case; the desktop opens them.
bool IsExternalLink(const std::u16string &Link)
{
    for (std::u16string_view scheme : {u"http://", u"https://", u"mailto:"}) {
        if (Link.size() <= scheme.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size() && same; ++i) {
            char16_t c = Link[i];
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
            same = c == scheme[i];
        }
        if (same)
            return true;
    }
    return false;
}

} // namespace

TFrameProjectSummary::TFrameProjectSummary(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameProjectSummary");
    SetColor(clWhite);
    DoubleBuffered = true;
    SetBounds(0, 0, 1275, 899);

    ZerlinGDIplusImage = new TZerlinGDIplusImage(this);
    ZerlinGDIplusImage->SetName(u"ZerlinGDIplusImage");
    ZerlinGDIplusImage->SetParent(this);
    ZerlinGDIplusImage->SetStretchX(true);
    ZerlinGDIplusImage->SetGDIplusFileName(".\\Resources\\SummaryBanner.png");

    TntLabelProjectName = new TTntLabel(this);
    TntLabelProjectName->SetName(u"TntLabelProjectName");
    TntLabelProjectName->SetParent(this);
    TntLabelProjectName->Alignment = taCenter;
    TntLabelProjectName->Layout = tlCenter;
    TntLabelProjectName->Transparent = true;
    TntLabelProjectName->GetFont()->SetName(u"Lucida Sans Unicode");
    TntLabelProjectName->GetFont()->SetHeight(-32);
    TntLabelProjectName->GetFont()->SetColor(TColor(0x800000));  // navy

    ScrollBoxSummary = new TTntScrollBox(this);
    ScrollBoxSummary->SetName(u"ScrollBoxSummary");
    ScrollBoxSummary->SetParent(this);
    ScrollBoxSummary->SetColor(clWhite);
    ScrollBoxSummary->DoubleBuffered = true;
    ScrollBoxSummary->HorzScrollBar()->Visible = false;
    ScrollBoxSummary->VertScrollBar()->Smooth = true;
    ScrollBoxSummary->VertScrollBar()->Tracking = true;

    int spacers = 0;
    // Spacer panels make the gaps between labels and keep the height they are made with. Each gets
    // a unique name: PanelSpacer1, PanelSpacer2 and so on.
    auto spacer = [&](TWinControl *Parent, int Height) {
        auto *panel = new TPanel(this);
        panel->SetName(WideString("PanelSpacer" + std::to_string(++spacers)));
        panel->SetParent(Parent);
        panel->SetCaption(WideString());
        panel->SetBevelOuter(bvNone);
        panel->SetColor(clWhite);
        panel->SetHeight(Height);
        return panel;
    };
    // Every summary label shares the frame's tag and link handlers and starts 19 pixels high.
    auto label = [&](TWinControl *Parent, const char16_t *Name) {
        auto *l = new TDIHtmlLabel(this);
        l->SetName(Name);
        l->SetParent(Parent);
        l->SetHeight(19);
        l->GetFont()->SetName(u"MS Shell Dlg 2");
        l->GetFont()->SetHeight(-16);
        l->OnDynamicTagInit = [this](TObject *s, const WideString &id, AnsiString &v) {
            HtmlLabelSummaryStateDynamicTagInit(s, id, v);
        };
        l->OnLinkClick = [this](TObject *s, const WideString &t, const WideString &x) {
            HtmlLabelSummaryStateLinkClick(s, t, x);
        };
        // A text of another height moves the labels under it.
        l->OnResize = [this](TObject *) { StackSummary(); };
        return l;
    };
    // StackSummary places children in the order they are added here, so this order is the order on
    // screen.
    TTntScrollBox *box = ScrollBoxSummary;
    spacer(box, 25);
    DIHtmlLabelProduct = label(box, u"DIHtmlLabelProduct");
    spacer(box, 25);
    DIHtmlLabelRoutes = label(box, u"DIHtmlLabelRoutes");
    spacer(box, 25);
    DIHtmlLabelPOIs = label(box, u"DIHtmlLabelPOIs");
    spacer(box, 25);
    DIHtmlLabelVideoFiles = label(box, u"DIHtmlLabelVideoFiles");
    spacer(box, 25);
    DIHtmlLabelAudioFiles = label(box, u"DIHtmlLabelAudioFiles");
    spacer(box, 25);
    DIHtmlLabelSubtitleFiles = label(box, u"DIHtmlLabelSubtitleFiles");
    spacer(box, 25);
    DIHtmlLabelImageFiles = label(box, u"DIHtmlLabelImageFiles");
    spacer(box, 25);
    DIHtmlLabelMemorySize = label(box, u"DIHtmlLabelMemorySize");
    spacer(box, 25);
    DIHtmlLabelSettings = label(box, u"DIHtmlLabelSettings");
    // Two spacers in a row, 38 pixels in all, set the settings list further apart than the other
    // labels.
    spacer(box, 13);
    spacer(box, 25);
    PanelNonStandard = spacer(box, 60);
    PanelNonStandard->SetName(u"PanelNonStandard");
    DIHtmlLabelNonStandard = label(PanelNonStandard, u"DIHtmlLabelNonStandard");
    // This label sits in its panel, whose height is fixed at 60, so a change in its height moves
    // nothing else. StackSummary sets its bounds directly.
    DIHtmlLabelNonStandard->OnResize = nullptr;
    // The product's label is never shown; its tags are kept all the same.
    DIHtmlLabelProduct->SetVisible(false);

    // The constructor places the controls itself, because any resize before this point found
    // PanelNonStandard still null and placed nothing.
    PlaceControls();
}

TFrameProjectSummary::~TFrameProjectSummary()
{
    // Only the frame the global names clears it, so another frame going away leaves the global as
    // it is.
    if (FrameProjectSummary == this)
        FrameProjectSummary = nullptr;
}

void TFrameProjectSummary::SetProjectName(const WideString &Name)
{
    // The label's text passes through the 8-bit code page of the program.
    m_projectName = WideString(u"\"") + WideString(Name.ToAnsi()) + u"\"";
    TntLabelProjectName->SetCaption(m_projectName);
}

void TFrameProjectSummary::BoundsChanged(bool moved, bool resized)
{
    TFrame::BoundsChanged(moved, resized);
    // Only a change of size needs a new layout. A move leaves the children where they are inside
    // the frame.
    if (resized)
        PlaceControls();
}

void TFrameProjectSummary::PlaceControls()
{
    if (!PanelNonStandard || !DIHtmlLabelNonStandard)
        return;  // still being built
    // At the design size of 1275 x 899, the banner is 1275 x 128 and the name label is 1259 x 112
    // inside it. The scroll box starts at x 27 and is 1220 wide and 771 high. std::max keeps every
    // size at zero or more when the frame is very small.
    const int w = GetWidth(), h = GetHeight();
    ZerlinGDIplusImage->SetBounds(0, 0, w, kBannerHeight);
    TntLabelProjectName->SetBounds(8, 8, std::max(0, w - 16), kBannerHeight - 16);
    ScrollBoxSummary->SetBounds(kLeftMargin, kBannerHeight, std::max(0, w - kLeftMargin - kRightMargin),
                                std::max(0, h - kBannerHeight));
    StackSummary();
}

void TFrameProjectSummary::StackSummary()
{
    // m_stacking stops re-entry from each label's OnResize, which fires while the label is being
    // placed. The label check skips calls made during construction, before the last label exists.
    if (m_stacking || !DIHtmlLabelNonStandard)
        return;
    m_stacking = true;
    TTntScrollBox *box = ScrollBoxSummary;
    // Twice at most: showing or hiding the bar changes the width.
    for (int pass = 0; pass < 2; ++pass) {
        const bool bar = box->VertScrollBar()->IsScrollBarVisible();
        // The width leaves out the vertical bar while it shows. For example, a 1220-pixel box with
        // a 17-pixel bar gives the labels 1203 pixels.
        const int width = std::max(0, box->GetWidth() - (bar ? box->ScrollBarWidth() : 0));
        // Children are placed from minus the current scroll position, so restacking while scrolled
        // keeps the same part in view.
        int y = -box->VertScrollBar()->GetPosition();
        for (int i = 0; i < box->ControlCount(); ++i) {
            TControl *c = box->GetControl(i);
            // Hidden controls, such as the product label, take no room.
            if (!c->GetVisible())
                continue;
            c->SetBounds(0, y, width, c->GetHeight());
            y += c->GetHeight();
        }
        // The list label fills its panel minus the indent, so a width of 1203 makes it 1170 wide.
        DIHtmlLabelNonStandard->SetBounds(kIndent, 0, std::max(0, width - kIndent), PanelNonStandard->GetHeight());
        box->UpdateScrollBars();
        // A second pass runs only when this layout made the bar appear or disappear. If the bar
        // flips again, the second layout stays.
        if (box->VertScrollBar()->IsScrollBarVisible() == bar)
            break;
    }
    m_stacking = false;
}

void TFrameProjectSummary::HtmlLabelSummaryStateDynamicTagInit(TObject *, const WideString &ID, AnsiString &Value)
{
    TCalyraProjectFile *project = ProjectFile;
    // Without a project, every tag keeps the value it came with.
    if (!project)
        return;
    const std::u16string &id = ID.str();
    int missing = 0;
    // Each kind's size asked alone, with a list of its own.
    auto kindSize = [&](SizeQuery Query) {
        TCountedMediaSet counted;
        // Each kind uses a fresh counted set here, so a file used by two kinds counts in both
        // sizes. ProjectSizeHasChanged shares one set instead.
        const uint64_t size = (project->*Query)(missing, counted);
        return SizeText(missing, size);
    };
    // Identifiers are compared exactly, and an unknown one leaves Value untouched. The tag
    // DYN_COUNT_TOTAL_TRACKS carries the point count.
    if (id == u"DYN_PROJECT_PRODUCT")
        Value = AnsiString(ProductName(project->GetProduct()));
    else if (id == u"DYN_COUNT_ROUTES")
        Value = Number(project->GetRouteCount());
    else if (id == u"DYN_COUNT_TOTAL_TRACKS")
        Value = Number(project->GetPOICount());
    else if (id == u"DYN_COUNT_BUTTON_NUMBERS")
        Value = Number(project->GetButtonNumberCount());
    else if (id == u"DYN_COUNT_AUDIO_FILES")
        Value = Number(project->GetAudioCount());
    else if (id == u"DYN_COUNT_IMAGE_FILES")
        Value = Number(project->GetImageCount());
    else if (id == u"DYN_COUNT_SUBTITLE_FILES")
        Value = Number(project->GetSubtitleCount());
    else if (id == u"DYN_COUNT_VIDEO_FILES")
        Value = Number(project->GetVideoCount());
    else if (id == u"DYN_TOTAL_MEMORY_SPACE") {
        // The total comes from a single query on the project, and its missing-file count is shown
        // in the same way as for the kinds.
        const uint64_t size = project->GetCardMediaSize(false, missing);
        Value = SizeText(missing, size);
    } else if (id == u"DYN_AUDIO_FILES_SIZE")
        Value = kindSize(&TCalyraProjectFile::GetAudioSize);
    else if (id == u"DYN_IMAGE_FILES_SIZE")
        Value = kindSize(&TCalyraProjectFile::GetImageSize);
    else if (id == u"DYN_SUBTITLE_FILES_SIZE")
        Value = kindSize(&TCalyraProjectFile::GetSubtitleSize);
    else if (id == u"DYN_VIDEO_FILES_SIZE")
        Value = kindSize(&TCalyraProjectFile::GetVideoSize);
}

void TFrameProjectSummary::UpdateDynamicTag(const WideString &ATag, const WideString &AValue)
{
    // The value is converted once and given to each label. dynamic_cast passes over the spacer
    // panels and PanelNonStandard.
    const AnsiString value(AValue);
    // Only the labels placed directly in the box; the list of non-default
    // settings lies in its own panel.
    for (int i = 0; i < ScrollBoxSummary->ControlCount(); ++i)
        if (auto *label = dynamic_cast<TDICustomHtmlLabel *>(ScrollBoxSummary->GetControl(i)))
            label->UpdateDynamicTag(ATag, value);
}

void TFrameProjectSummary::ProductHasChanged(TObject *, int AProduct)
{
    // Each entry the host left empty is skipped. The transfer display is refreshed last, after its
    // device type, the settings tab, the routes editor and the main window hold the new product.
    const TSummaryHost &host = SummaryHost();
    if (host.SetTransferDeviceType)
        host.SetTransferDeviceType(AProduct);
    if (host.SetSettingsProduct)
        host.SetSettingsProduct(AProduct);
    if (FrameEditRoutes)
        FrameEditRoutes->SetProduct(AProduct);
    if (host.SetMainProduct)
        host.SetMainProduct(AProduct);
    UpdateDynamicTag(u"DYN_PROJECT_PRODUCT", ProductName(AProduct));
    if (host.UpdateTransferDisplay)
        host.UpdateTransferDisplay();
}

void TFrameProjectSummary::RouteCountHasChanged(TObject *, int ACount)
{
    UpdateDynamicTag(u"DYN_COUNT_ROUTES", WideString(std::to_string(ACount)));
}

void TFrameProjectSummary::POICountHasChanged(TObject *, int ACount)
{
    // The point count comes with the event. The button-number and four media counts are then read
    // again from the project; without a project, only the point count changes.
    UpdateDynamicTag(u"DYN_COUNT_TOTAL_TRACKS", WideString(std::to_string(ACount)));
    TCalyraProjectFile *project = ProjectFile;
    if (!project)
        return;
    const struct {
        const char16_t *Tag;
        int (TCalyraProjectFile::*Count)() const;
    } counters[] = {{u"DYN_COUNT_BUTTON_NUMBERS", &TCalyraProjectFile::GetButtonNumberCount},
                    {u"DYN_COUNT_AUDIO_FILES", &TCalyraProjectFile::GetAudioCount},
                    {u"DYN_COUNT_IMAGE_FILES", &TCalyraProjectFile::GetImageCount},
                    {u"DYN_COUNT_SUBTITLE_FILES", &TCalyraProjectFile::GetSubtitleCount},
                    {u"DYN_COUNT_VIDEO_FILES", &TCalyraProjectFile::GetVideoCount}};
    for (const auto &c : counters)
        UpdateDynamicTag(c.Tag, WideString(std::to_string((project->*c.Count)())));
}

void TFrameProjectSummary::ProjectSizeHasChanged(TObject *, int64_t ASize, int AMissingFiles)
{
    // The total and its missing-file count come with the event, formatted like the tag filler's
    // text.
    UpdateDynamicTag(u"DYN_TOTAL_MEMORY_SPACE", FormatMediaSize(AMissingFiles, ASize));
    TCalyraProjectFile *project = ProjectFile;
    if (!project)
        return;
    // One list for the four kinds: a file counted by one kind is not
    // counted again by a later one.
    TCountedMediaSet counted;
    const struct {
        const char16_t *Tag;
        SizeQuery Size;
    } sizes[] = {{u"DYN_AUDIO_FILES_SIZE", &TCalyraProjectFile::GetAudioSize},
                 {u"DYN_IMAGE_FILES_SIZE", &TCalyraProjectFile::GetImageSize},
                 {u"DYN_SUBTITLE_FILES_SIZE", &TCalyraProjectFile::GetSubtitleSize},
                 {u"DYN_VIDEO_FILES_SIZE", &TCalyraProjectFile::GetVideoSize}};
    for (const auto &s : sizes) {
        // Each kind's missing count starts from zero instead of carrying over the previous kind's.
        int missing = 0;
        const uint64_t size = (project->*s.Size)(missing, counted);
        UpdateDynamicTag(s.Tag, FormatMediaSize(missing, int64_t(size)));
    }
}

void TFrameProjectSummary::SettingsHaveChanged(TObject *)
{
    std::string text;
    if (TCalyraProjectFile *project = ProjectFile) {
        TCalyraSettings *settings = project->GetSettings();
        // An item at its default or without a name is skipped. Every other item becomes a link of
        // "P" plus its index, separated by commas: items 2 and 7 give <a href="P2">…</a>, <a
        // href="P7">…</a>, which HtmlLabelSummaryStateLinkClick sends to SelectSettingItem.
        for (int i = 0; i < settings->GetItemCount(); ++i) {
            WideString name;
            if (settings->IsItemDefault(i, name) || name.IsEmpty())
                continue;
            if (!text.empty())
                text += ", ";
            // The translated name has its non-ASCII characters turned into HTML entities, because
            // the label's text is 8-bit.
            text += "<a href=\"P" + std::to_string(i) + "\">" +
                    NonAsciiToHtmlEntities(TranslateText(u"FrameEditSettings::Items", name)).str() + "</a>";
        }
    }
    // With no project, or with every setting at its default, the translated word for none is
    // shown.
    if (text.empty())
        text = NonAsciiToHtmlEntities(TranslateText(u"Settings", u"None")).str();
    DIHtmlLabelNonStandard->SetHtml(AnsiString(text));
}

void TFrameProjectSummary::ActivateTab(int Index)
{
    // Without the main window's tab strip, nothing is switched.
    if (TCalyraManagerTab *tab = SummaryHost().MainTab)
        tab->SetActiveTab(Index);
}

void TFrameProjectSummary::HtmlLabelSummaryStateLinkClick(TObject *, const WideString &Target, const WideString &)
{
    const std::u16string &link = Target.str();
    // The point link and all media links open the same tab, index 2. A link that matches here also
    // plays the click sound.
    static const struct {
        const char16_t *Link;
        int Tab;
    } tabs[] = {{u"goto:TAB_ROUTES", 1},   {u"goto:TAB_POI", 2},      {u"goto:TAB_AUDIO", 2},
                {u"goto:TAB_IMAGE", 2},    {u"goto:TAB_SUBTITLE", 2}, {u"goto:TAB_VIDEO", 2},
                {u"goto:TAB_SETTINGS", 3}, {u"goto:TAB_DOWNLOAD", 4}};
    for (const auto &t : tabs)
        if (link == t.Link) {
            ActivateTab(t.Tab);
            PlayClickSound(kClickSound);
            return;
        }
    if (link == u"goto:TAB_DEVICE_INFO") {
        // Only a strip that holds the device-information tab.
        TCalyraManagerTab *tab = SummaryHost().MainTab;
        // Index 5 exists only when there are at least six tabs. Otherwise the click does nothing
        // and plays no sound.
        if (tab && tab->GetTabs()->Count() >= 6) {
            tab->SetActiveTab(5);
            PlayClickSound(kClickSound);
        }
        return;
    }
    if (link == u"goto:DLG_PRODUCT") {
        ChangeProduct();
        return;
    }
    // Tab and dialog links start with "goto:", so a link starting with "P" is a setting item from
    // SettingsHaveChanged.
    if (!link.empty() && link[0] == u'P') {
        SelectSettingItem(Target);
        return;
    }
    // Texts come from language packs: only web and mail addresses go to the
    // desktop, never a path, a file: link or an option-like text.
    if (IsExternalLink(link))
        OpenWithDesktop(this, "explorer.exe", Target.ToAnsi(), Target);
}

void TFrameProjectSummary::SelectSettingItem(const WideString &Link)
{
    // The settings tab is shown first, then the item. "P7" selects the tree's node at index 7.
    // Text that is not a number gives 0, and an index outside the tree selects nothing, though the
    // sound still plays.
    ActivateTab(3);
    const int n = StrToIntDef(WideString(Link.str().substr(1)), 0);
    if (TTntTreeView *tree = SummaryHost().SettingsTree ? SummaryHost().SettingsTree() : nullptr) {
        TTreeNodes *nodes = tree->GetItems();
        if (n >= 0 && n < nodes->GetCount())
            tree->SetSelected(nodes->GetItem(n));
    }
    PlayClickSound(kClickSound);
}

void TFrameProjectSummary::ChangeProduct()
{
    TCalyraProjectFile *project = ProjectFile;
    // Without a project, no dialog opens.
    if (!project)
        return;
    int result = mrCancel;
    int chosen = 0;
    const int old = project->GetProduct();
    {
        // The dialog lives only in this block. It is freed before the project changes, and only
        // the result and the choice are kept.
        std::unique_ptr<TChooseProductForm> dialog(new TChooseProductForm(this));
        ChooseProductForm = dialog.get();
        if (TranslationEngine)
            TranslationEngine->TranslateComponent(dialog.get());
        dialog->SelectedProduct = old;
        dialog->UpdateSelection();
        result = RunChooseProduct(dialog.get());
        chosen = dialog->SelectedProduct;
    }
    // Cancel, or choosing the product the project started with, changes nothing. The project's
    // product is then compared again before the user is asked.
    if (result != mrOk || chosen == old)
        return;
    if (chosen == project->GetProduct())
        return;
    // The user is asked to confirm that the change loses settings, and any answer but Yes stops
    // here.
    if (ShowMessageBox(this, TranslateText(u"ProductChange", u"LoseSettings"), u"ProductChange", MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER) != IDYES)
        return;
    // The new product gets its default key map, contrast and fade-out. The synchronizer then
    // announces the product first and the settings after it.
    project->SetProduct(char(chosen));
    project->SetDefaultKeyMap(chosen);
    project->SetDefaultContrast();
    project->SetDefaultFadeOutDuration();
    if (ProjectSynchronizer) {
        ProjectSynchronizer->DoProductHasChanged();
        ProjectSynchronizer->DoSettingsHaveChanged();
    }
    // The project is marked modified before the state notice is sent.
    project->SetModified();
    if (ProjectSynchronizer)
        ProjectSynchronizer->DoProjectStateHasChanged();
}
