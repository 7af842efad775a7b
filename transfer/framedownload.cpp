#include "framedownload.h"

#include "components/calyramanagerbutton.h"
#include "components/zerlinfilecopy.h"
#include "formselectflashcard.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrasettings.h"
#include "model/calyrautils.h"
#include "model/filenameparts.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/files/copyfile.h"
#include "platform/files/hostpath.h"
#include "platform/files/targetroot.h"
#include "platform/vcl/animate.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/utf16units.h"
#include "platform/volumes/volumes.h"
#include "platform/win/keystate.h"
#include "platform/win/syserror.h"
#include "services/externalapp.h"
#include "services/messagebox.h"
#include "services/translationengine.h"
#include "services/mainmessages.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <string_view>
#include <unordered_set>
#include <utility>

TFrameDownload *FrameDownload = nullptr;

namespace {

// Root with exactly one trailing "/".
WideString WithSeparator(const WideString &Root)
{
    if (Root.IsEmpty() || Root.str().back() == u'/')
        return Root;
    return Root + u"/";
}

// A device folder ("Tour 1\audio") as it is written below the target.
WideString DeviceToHost(const WideString &DevicePath)
{
    std::u16string s = DevicePath.str();
    for (char16_t &c : s)
        if (c == u'\\')
            c = u'/';
    return WideString(s);
}

// The characters of a medium's name on the device that the card cannot
// hold, each once in the order met, separated by blanks; "" when it can hold
// them all. Copied: the file goes onto the card, where FAT refuses control
// characters and " * : < > ? |; else it is only named in the configuration,
// whose UTF-16 must be well formed. Either way a byte that is not UTF-8
// (kept as U+DC80..U+DCFF) is told as "0xNN", any other lone surrogate as
// "U+NNNN".
WideString UnfitCharacters(const WideString &Name, bool Copied)
{
    const std::u16string &s = Name.str();
    std::vector<std::u16string> found;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
            ++i;
            continue;
        }
        char text[8] = {};
        if (IsByteEscape(c))
            std::snprintf(text, sizeof text, "0x%02X", unsigned(c - kByteEscapeBase));
        else if (IsHighSurrogate(c) || IsLowSurrogate(c))
            std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
        else if (Copied && c < 0x20)
            std::snprintf(text, sizeof text, "0x%02X", unsigned(c));
        else if (!Copied || std::u16string_view(u"\"*:<>?|").find(c) == std::u16string_view::npos)
            continue;
        const std::u16string token = text[0] ? WideString::FromUtf8(text).str() : std::u16string(1, c);
        if (std::find(found.begin(), found.end(), token) == found.end())
            found.push_back(token);
    }
    std::u16string out;
    for (const std::u16string &t : found)
        out += (out.empty() ? u"" : u" ") + t;
    return WideString(std::move(out));
}

int64_t FileSize(const WideString &Path)
{
    struct stat st {};
    if (::stat(hostpath::ToHost(Path).c_str(), &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

// The device folders of a POI's media below its route's folder: audio,
// video, image, subtitle.
const char16_t *const kMediumFolders[4] = {u"\\audio\\", u"\\video\\", u"\\image\\", u"\\subtitle\\"};

// The folder of the start-up media below a transfer's root.
WideString IntroFolder(const WideString &Root)
{
    return WithSeparator(Root) + u"app/_INTRO_/";
}

// A start-up medium and its name on the device.
struct TPlannedMedium {
    WideString Source;
    WideString Name;
};

// The start-up media of Project, which keep their own names in the intro
// folder.
std::vector<TPlannedMedium> PlannedStartUpMedia(TCalyraProjectFile *Project)
{
    std::vector<TPlannedMedium> media;
    for (const WideString &file : Project->GetSettings()->StartUpMedia())
        media.push_back({file, MediaFileName(file)});
    return media;
}

// A route and its folder on the device.
struct TPlannedRoute {
    TCalyraProjectRoute *Route;
    WideString Folder;
};
// A POI of a route. Files and Names per medium (in kMediumFolders' order):
// the medium and its name on the device, null and "" where the POI has none.
// Copied: the plan puts its media onto the card; else they are only named
// in the configuration.
struct TPlannedPOI {
    TCalyraProjectPOI *POI = nullptr;
    uint32_t Code = 0;
    bool Copied = false;
    TCalyraMediaFileProperties *Files[4] = {};
    WideString Names[4];
};

// Walks what a transfer of Project puts into the routes' folders on the
// device, with the names the media get there, in the order the plan writes
// them: OnRoute(route) for each route, then OnPOI(poi) for each of its POIs
// in row order. The name checks and the plan read the device names from
// here only.
template <class OnRoute, class OnPOI>
void WalkPlannedRoutes(TCalyraProjectFile *Project, OnRoute &&Route, OnPOI &&POI)
{
    std::vector<uint32_t> codes(TCalyraProjectRoute::MaxPOIs);
    for (int k = 0; k < TCalyraProjectRoute::MaxPOIs; ++k)
        codes[size_t(k)] = PackButtonNumber(Project->GetButtonNumber(k));
    TPlannedPOI p;
    const int routeCount = Project->GetRouteCount();
    for (int i = 0; i < routeCount; ++i) {
        TCalyraProjectRoute *route = Project->GetRoute(i);
        if (!route)
            continue;
        Route(TPlannedRoute{route, route->GetDeviceDirectory()});
        for (int k = 0; k < TCalyraProjectRoute::MaxPOIs; ++k) {
            TCalyraProjectPOI *poi = route->GetPOI(k);
            if (!poi)
                continue;
            p.POI = poi;
            p.Code = codes[size_t(k)];
            p.Copied = p.Code && poi->GetIncludeInTransfer();
            const bool has[4] = {poi->HasAudio(), poi->HasVideo(), poi->HasImage(), poi->HasSubtitle()};
            p.Files[0] = has[0] ? poi->GetAudio() : nullptr;
            p.Files[1] = has[1] ? poi->GetVideo() : nullptr;
            p.Files[2] = has[2] ? poi->GetImage() : nullptr;
            p.Files[3] = has[3] ? poi->GetSubtitle() : nullptr;
            p.Names[0] = has[0] ? poi->GetDeviceAudioFileName() : WideString();
            p.Names[1] = has[1] ? poi->GetDeviceVideoFileName() : WideString();
            p.Names[2] = has[2] ? poi->GetDeviceImageFileName() : WideString();
            p.Names[3] = has[3] ? poi->GetDeviceSubtitleFileName() : WideString();
            POI(std::as_const(p));
        }
    }
}

} // namespace

TFrameDownload::TFrameDownload(TComponent *Owner) : TFrame(Owner), FQueue(new TDownloadCommandQueue)
{
    SetName(u"FrameDownload");
    DoubleBuffered = true;
    SetColor(clWhite);
    SetBounds(0, 0, 1769, 1058);

    auto image = [this](const char *name, const char *file, bool visible) {
        auto *i = new TImage(this);
        i->SetName(WideString(name));
        i->SetParent(this);
        i->SetProportional(true);
        i->SetCenter(true);
        i->LoadPicture(WideString::FromUtf8(hostpath::ProgramFile(std::string("Resources/") + file)));
        i->SetVisible(visible);
        return i;
    };
    ImageCFCard = image("ImageCFCard", "TransferCard.png", true);
    ImageCFCardDisabled = image("ImageCFCardDisabled", "TransferCardDisabled.png", false);
    // The player in colour lies over its greyed picture.
    ImageWispDisabled = image("ImageWispDisabled", "TransferPlayerDisabled.png", true);
    ImageWisp = image("ImageWisp", "TransferPlayer.png", false);

    auto label = [](TWinControl *parent, const char *name, const char16_t *caption) {
        auto *l = new TTntLabel(parent);
        l->SetName(WideString(name));
        l->SetParent(parent);
        l->SetCaption(caption);
        return l;
    };
    TntLabelSendToCFCard = label(this, "TntLabelSendToCFCard", u"Transfer this project onto a CompactFlash\u2122 memory card");
    TntLabelSendToSDCard = label(this, "TntLabelSendToSDCard", u"Transfer this project onto the device");
    for (TTntLabel *l : {TntLabelSendToCFCard, TntLabelSendToSDCard}) {
        l->Alignment = taCenter;
        l->Layout = tlCenter;
        l->WordWrap = true;
        l->GetFont()->SetName(u"MS Shell Dlg 2");
        l->GetFont()->SetHeight(-21);
        l->GetFont()->SetColor(clBlack);
        // Opaque, so that the second label covers the first.
        l->Transparent = false;
        l->SetColor(clWhite);
    }
    TntLabelSendToSDCard->SetVisible(false);

    CalyraManagerButtonSendToFlash = new TCalyraManagerButton(this);
    CalyraManagerButtonSendToFlash->SetName(u"CalyraManagerButtonSendToFlash");
    CalyraManagerButtonSendToFlash->SetParent(this);
    CalyraManagerButtonSendToFlash->SetBounds(0, 0, 75, 73);
    CalyraManagerButtonSendToFlash->SetGDIplusFileName(u".\\Resources\\CalyraManagerLargeArrowButton.png");
    CalyraManagerButtonSendToFlash->Sound = u".\\Sounds\\Click.wav";
    CalyraManagerButtonSendToFlash->SetComplexBackground(true);
    CalyraManagerButtonSendToFlash->OnClick = [this](TObject *s) { CalyraManagerButtonSendToFlashClick(s); };

    ShapeSplitter = new TShape(this);
    ShapeSplitter->SetName(u"ShapeSplitter");
    ShapeSplitter->SetParent(this);
    ShapeSplitter->SetBounds(0, 504, 1769, 6);
    ShapeSplitter->SetVisible(false);

    PanelLowerPart = new TPanel(this);
    PanelLowerPart->SetName(u"PanelLowerPart");
    PanelLowerPart->SetParent(this);
    PanelLowerPart->SetBevelOuter(bvNone);
    PanelLowerPart->SetColor(clWhite);
    PanelLowerPart->DoubleBuffered = true;
    PanelLowerPart->SetVisible(false);
    PanelLoad = new TPanel(PanelLowerPart);
    PanelLoad->SetName(u"PanelLoad");
    PanelLoad->SetParent(PanelLowerPart);
    PanelLoad->SetBevelOuter(bvNone);
    PanelLoad->SetColor(clWhite);
    PanelLoad->DoubleBuffered = true;
    PanelLoad->SetBounds(0, 0, 900, 230);

    auto text = [this](const char *name, const char16_t *caption, TAlignment alignment) {
        auto *t = new TTntStaticText(PanelLoad);
        t->SetName(WideString(name));
        t->SetParent(PanelLoad);
        t->SetAutoSize(false);
        t->SetAlignment(alignment);
        t->SetColor(clWhite);
        t->SetCaption(caption);
        return t;
    };
    StaticTextFile = text("StaticTextFile", u"", taLeftJustify);
    StaticTextRemoteFile = text("StaticTextRemoteFile", u"", taLeftJustify);
    StaticTextFileSize = text("StaticTextFileSize", u"", taRightJustify);
    StaticTextTotal = text("StaticTextTotal", u"Total", taLeftJustify);
    StaticTextTotalSize = text("StaticTextTotalSize", u"", taRightJustify);
    ProgressBarFile = new TProgressBar(PanelLoad);
    ProgressBarFile->SetName(u"ProgressBarFile");
    ProgressBarFile->SetParent(PanelLoad);
    ProgressBarTotal = new TProgressBar(PanelLoad);
    ProgressBarTotal->SetName(u"ProgressBarTotal");
    ProgressBarTotal->SetParent(PanelLoad);
    for (TProgressBar *b : {ProgressBarFile, ProgressBarTotal})
        b->Smooth = true;
    Animate = new TAnimate(PanelLoad);
    Animate->SetName(u"Animate");
    Animate->SetParent(PanelLoad);
    Animate->SetVisible(false);
    CalyraManagerButtonAbortTransfer = new TCalyraManagerButton(PanelLoad);
    CalyraManagerButtonAbortTransfer->SetName(u"CalyraManagerButtonAbortTransfer");
    CalyraManagerButtonAbortTransfer->SetParent(PanelLoad);
    CalyraManagerButtonAbortTransfer->SetCaption(u"&Stop");
    CalyraManagerButtonAbortTransfer->SetGDIplusFileName(u".\\Resources\\CalyraManagerFlatButton.png");
    CalyraManagerButtonAbortTransfer->OnClick = [this](TObject *s) { CalyraManagerButtonAbortTransferClick(s); };

    OnResize = [this](TObject *s) { FrameResize(s); };
    FrameResize(this);
}

struct TFrameDownload::TFlushState {
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Abandoned = false;
    bool Done = false;
};

TFrameDownload::~TFrameDownload()
{
    if (FFlushThread.joinable()) {
        // A flush of a slow card may take long: the frame gives it a moment,
        // then leaves it to finish without telling anyone.
        bool done = false;
        {
            std::unique_lock<std::mutex> lock(FFlushState->Mutex);
            done = FFlushState->Ended.wait_for(lock, std::chrono::milliseconds(1500),
                                               [this] { return FFlushState->Done; });
            FFlushState->Abandoned = !done;
        }
        if (done)
            FFlushThread.join();
        else
            FFlushThread.detach();
    }
    delete FQueue;
}

void TFrameDownload::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_TRANSFER_NEXT_COMMAND: ContinueTransfer(); break;
    case WM_TRANSFER_FLUSHED: Flushed(Message.WParam, Message.LParam); break;
    default: TFrame::Dispatch(Message);
    }
}

void TFrameDownload::SendToParent(UINT Msg)
{
    TWinControl *parent = GetParent();
    if (!parent)
        parent = dynamic_cast<TWinControl *>(GetOwner());
    if (parent)
        SendMessage(parent->GetHandle(), Msg, 0, 0);
}

// ---------------------------------------------------------------------------
// Checks

AnsiString TFrameDownload::FindDeviceNameCollisions() const
{
    AnsiString collisions;
    WideString unfit;
    CheckDeviceNames(collisions, unfit);
    return collisions;
}

void TFrameDownload::CheckDeviceNames(AnsiString &Collisions, WideString &Unfit) const
{
    Collisions = AnsiString();
    Unfit = WideString();
    auto add = [&](const WideString &Text) {
        if (!Collisions.IsEmpty())
            Collisions = Collisions + "\r\n";
        Collisions = Collisions + Text.ToAnsi();
    };
    // Each file once, with the characters to rename.
    std::unordered_set<std::u16string> listed;
    auto unfit = [&](const WideString &Source, const WideString &DeviceName, bool Copied) {
        const WideString characters = UnfitCharacters(DeviceName, Copied);
        const WideString shown = hostpath::Shown(Source);
        if (characters.IsEmpty() || !listed.insert(shown.str()).second)
            return;
        if (!Unfit.IsEmpty())
            Unfit = Unfit + u"\r\n";
        Unfit = Unfit + shown + u"  [" + characters + u"]";
    };
    if (!ProjectFile)
        return;
    for (const TPlannedMedium &m : PlannedStartUpMedia(ProjectFile))
        unfit(m.Source, m.Name, true);
    // Two folders or two files whose names give one CardNameKey (letter
    // case, blanks against underscores) are one on the card.
    std::unordered_map<std::u16string, WideString> folders;
    std::unordered_map<std::u16string, const WideString *> names;
    WideString folder;
    WalkPlannedRoutes(
        ProjectFile,
        [&](const TPlannedRoute &Route) {
            folder = Route.Folder;
            // The route's folder is made on the card whatever its POIs.
            unfit(folder, folder, true);
            auto [it, added] = folders.emplace(CardNameKey(folder), folder);
            if (!added)
                add(it->second + u" / " + folder);
            names.clear();
        },
        // Every POI is named in the configuration; those the plan copies go
        // onto the card too.
        [&](const TPlannedPOI &POI) {
            for (int m = 0; m < 4; ++m) {
                if (!POI.Files[m])
                    continue;
                const WideString &source = POI.Files[m]->GetFileName();
                unfit(source, POI.Names[m], POI.Copied);
                if (!POI.Copied)
                    continue;
                const WideString path = folder + kMediumFolders[m] + POI.Names[m];
                auto [n, fresh] = names.emplace(CardNameKey(path), &source);
                // The same file twice is copied twice onto itself: harmless.
                if (!fresh && *n->second != source)
                    add(path);
            }
        });
}

bool TFrameDownload::CheckProject(TObject *, const WideString &Card)
{
    AnsiString list;
    struct Check {
        bool (TCalyraManagerProjectSynchronizer::*Find)(TObject *, AnsiString &);
        const char16_t *Key;
    };
    const Check checks[] = {
        {&TCalyraManagerProjectSynchronizer::GetDuplicateButtonNumbers, u"DuplicateButtonNumbers"},
        {&TCalyraManagerProjectSynchronizer::GetMissingButtonNumbers, u"MissingButtonNumbers"},
        {&TCalyraManagerProjectSynchronizer::GetUselessButtonNumbers, u"UselessButtonNumbers"},
    };
    if (ProjectSynchronizer)
        for (const Check &c : checks)
            if ((ProjectSynchronizer->*c.Find)(this, list)) {
                ShowMessageBox(this, TranslateText(u"Errors", c.Key) + u":\r\n\r\n" + list.ToWide(), u"DeviceError",
                               MB_ICONERROR);
                return false;
            }
    if (!ProjectFile)
        return false;
    int missing = 0;
    ProjectFile->GetTotalMediaSize(true, missing);
    if (missing > 0) {
        ShowMessageBox(this, TranslateText(u"Errors", u"IncompleteProject"), u"TransferError", MB_ICONERROR);
        return false;
    }
    // The start-up media are no part of the project's media above, but every
    // transfer copies them: one the copy could not open (gone, no regular
    // file, not readable) ends the transfer here, before anything is saved,
    // asked or formatted. An import reads them from the card alone, below
    // its root and through no link: a medium its configuration names
    // elsewhere (the card lacks it) is named where the card should hold it.
    std::shared_ptr<TTargetRoot> card;
    if (!Card.IsEmpty()) {
        uint32_t code = ERROR_SUCCESS;
        card = TTargetRoot::Open(hostpath::ToHost(Card), code);
    }
    WideString absent;
    for (const TPlannedMedium &m : PlannedStartUpMedia(ProjectFile)) {
        const std::string source = hostpath::ToHost(m.Source);
        WideString shown = m.Source;
        int fd = -1;
        if (Card.IsEmpty()) {
            struct stat status {};
            fd = hostpath::OpenRegularFile(source, status);
        } else if (std::string below; card && card->Relative(source, below)) {
            uint32_t code = ERROR_SUCCESS;
            fd = OpenFileBeneath(card->GetFd(), below, code);
        } else {
            shown = IntroFolder(Card) + m.Name;
        }
        if (fd >= 0)
            ::close(fd);
        else
            absent = absent + u"\r\n'" + hostpath::Shown(shown) + u"'";
    }
    if (!absent.IsEmpty()) {
        ShowMessageBox(this, TranslateText(u"Errors", u"MissingStartUpMedia") + u"\r\n" + absent, u"TransferError",
                       MB_ICONERROR);
        return false;
    }
    WideString unfit;
    CheckDeviceNames(list, unfit);
    if (!unfit.IsEmpty()) {
        ShowMessageBox(this, TranslateText(u"Errors", u"UnfitDeviceNames") + u":\r\n\r\n" + unfit, u"DeviceError",
                       MB_ICONERROR);
        return false;
    }
    if (!list.IsEmpty()) {
        ShowMessageBox(this, TranslateText(u"Errors", u"DeviceNameCollisions") + u":\r\n\r\n" + list.ToWide(),
                       u"DeviceError", MB_ICONERROR);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Start

bool TFrameDownload::StartTransfer(TFrameDownload *, const WideString &Root, bool ToDirectory)
{
    return Start(Root, false, ToDirectory);
}

bool TFrameDownload::StartSettingsTransfer(TFrameDownload *, const WideString &Root, bool ToDirectory)
{
    return Start(Root, true, ToDirectory);
}

bool TFrameDownload::StartImport(TObject *, const WideString &Folder, const WideString &Card)
{
    FImportFolder = Folder;
    // The copy goes into a folder, like a transfer into a directory: the
    // closing explorer command is planned, but an import never runs it.
    return Start(Folder, false, true, true, Card);
}

void TFrameDownload::Plan(const WideString &Root, int Kind, const WideString &Source, const WideString &Target)
{
    // Everything a plan makes lies below its root, whatever the project's
    // labels and names say.
    std::string relative;
    if (!RelativeToRoot(hostpath::ToHost(Root), hostpath::ToHost(Target), relative)) {
        if (FPlanError.IsEmpty())
            FPlanError = Target;
        return;
    }
    // An import writes nothing onto the card it reads: a folder of the plan
    // that is there already may be the card itself, mounted where the copy
    // goes (a card mounted as the chosen folder's "app").
    if (FSourceRoot && Kind == dcCreateDirectory && FPlanOnCard.IsEmpty()) {
        uint32_t code = ERROR_SUCCESS;
        const std::shared_ptr<TTargetRoot> folder = TTargetRoot::Open(hostpath::ToHost(Target), code);
        if (folder && FSourceRoot->Holds(*folder))
            FPlanOnCard = Target;
    }
    FQueue->Push(Kind, Source, Target);
}

void TFrameDownload::PushCopy(const WideString &Root, const WideString &Source, const WideString &Target,
                              int64_t Size)
{
    Plan(Root, dcCopyFile, Source, Target);
    FPlannedBytes += Size > 0 ? Size : 0;
}

void TFrameDownload::TargetFailed(uint32_t Code)
{
    EndTransfer(nullptr);
    ShowMessageBox(this,
                   TranslateText(u"Errors", u"TargetFolderError") + u" '" + hostpath::Shown(FRoot) + u"'.\r\n\r\n" +
                       GetSystemErrorText(int(Code)),
                   u"TransferError", MB_ICONERROR);
}

bool TFrameDownload::TargetStillThere()
{
    if (!FTargetRoot)
        return true;
    const uint32_t code = FTargetRoot->Check();
    if (code == ERROR_SUCCESS)
        return true;
    TargetFailed(code);
    return false;
}

bool TFrameDownload::Start(const WideString &Root, bool Settings, bool ToDirectory, bool Import,
                           const WideString &Card)
{
    if (TransferInProgress || !ProjectFile)
        return false;
    FQueue->Clear();
    FPlannedBytes = 0;
    FPlanError = WideString();
    FPlanOnCard = WideString();
    FPendingExport = WideString();
    FFolderNotOpened = WideString();
    FFolderNotOpenedKey = WideString();
    const WideString root = WithSeparator(Root);
    FRoot = Root;

    // The copies below the chosen folder are planned in the device's own
    // form, where "\\" separates folders: a chosen folder (or card) whose
    // own path holds a "\\" would be taken for another one. It is refused
    // before anything is written.
    for (const WideString &chosen : {Root, Import ? Card : WideString()}) {
        if (chosen.str().find(u'\\') == std::u16string::npos)
            continue;
        EndTransfer(nullptr);
        ShowMessageBox(this, TranslateText(u"Errors", u"BackslashInFolderPath") + u" '" + chosen + u"'.",
                       u"TransferError", MB_ICONERROR);
        return false;
    }

    // The target must exist: a transfer never makes its root (a card that
    // is not mounted must not become a folder on this computer's disk).
    uint32_t rootError = ERROR_SUCCESS;
    FTargetRoot = TTargetRoot::Open(hostpath::ToHost(Root), rootError);
    if (!FTargetRoot) {
        TargetFailed(rootError);
        return false;
    }
    // An import copies what lies on the card, and nothing a link on it names.
    FSourceRoot.reset();
    if (Import && !Card.IsEmpty()) {
        FSourceRoot = TTargetRoot::Open(hostpath::ToHost(Card), rootError);
        if (!FSourceRoot) {
            EndTransfer(nullptr);
            ShowMessageBox(this,
                           TranslateText(u"Errors", u"FileTransferError") + u" '" + hostpath::Shown(Card) +
                               u"'.\r\n\r\n" + GetSystemErrorText(int(rootError)),
                           u"TransferError", MB_ICONERROR);
            return false;
        }
        // Never onto the card itself: the copy would land in the folders it
        // is read from (a second "app" inside the card's).
        if (FSourceRoot->Holds(*FTargetRoot)) {
            EndTransfer(nullptr);
            ShowMessageBox(this, TranslateText(u"Errors", u"OutputFolderOnCard") + u" '" + hostpath::Shown(Root) + u"'.",
                           u"TransferError", MB_ICONERROR);
            return false;
        }
    }

    // The custom start-up media go first, into the intro folder.
    const WideString introFolder = IntroFolder(Root);
    bool introQueued = false;
    for (const TPlannedMedium &m : PlannedStartUpMedia(ProjectFile)) {
        if (!introQueued)
            Plan(Root, dcCreateDirectory, u"\\_INTRO_", introFolder);
        introQueued = true;
        PushCopy(Root, m.Source, introFolder + m.Name, FileSize(m.Source));
    }

    // Free space: the media of the whole project, with the start-up media
    // copied above, against nine tenths of it.
    int missing = 0;
    const uint64_t size = ProjectFile->GetCardMediaSize(false, missing);
    uint64_t freeBytes = 0;
    if (volumes::FreeSpace(hostpath::ToHost(Root), freeBytes) && freeBytes / 10 * 9 + freeBytes % 10 * 9 / 10 < size &&
        ShowMessageBox(this, TranslateText(u"Warnings", u"DiskTooSmall"), u"Transfer",
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDNO) {
        EndTransfer(nullptr);
        return false;
    }

    if (Import) {
        // From here every end of the import tells the main window (1847).
        FImportOpen = true;
        SendToParent(WM_IMPORT_STARTED);
    } else {
        SendToParent(WM_TRANSFER_STARTED);
    }

    FBytesDone = 0;
    FFilePosition = 0;
    ProgressBarTotal->SetMin(0);
    ProgressBarTotal->SetMax(1000000);
    ProgressBarTotal->SetPosition(0);
    ProgressBarTotal->Update();
    StaticTextFileSize->SetCaption(WideString());
    StaticTextTotalSize->SetCaption(WideString());
    FPanelAtBottom = true;
    FrameResize(this);
    PanelLowerPart->SetVisible(true);
    Animate->SetVisible(true);
    Animate->SetActive(true);
    Invalidate();

    // The plan is refused as a whole when any of it would leave the root.
    const WideString introError = FPlanError;
    const bool queued = Settings ? QueueSettings(this, Root) : QueueProject(this, Root);
    if (!introError.IsEmpty())
        FPlanError = introError;
    if (!queued || !FPlanError.IsEmpty() || !FPlanOnCard.IsEmpty()) {
        PanelLowerPart->SetVisible(false);
        Animate->SetVisible(false);
        Animate->SetActive(false);
        EndTransfer(nullptr);
        if (!FPlanError.IsEmpty()) {
            ShowMessageBox(this, TranslateText(u"Errors", u"OutsideTarget") + u" '" + hostpath::Shown(FPlanError) + u"'.",
                           u"TransferError", MB_ICONERROR);
        } else if (!FPlanOnCard.IsEmpty()) {
            WideString folder = hostpath::Shown(FPlanOnCard);
            while (folder.Length() > 1 && folder.str().back() == u'/')
                folder = folder.SubString(1, folder.Length() - 1);
            ShowMessageBox(this, TranslateText(u"Errors", u"OutputFolderOnCard") + u" '" + folder + u"'.",
                           u"TransferError", MB_ICONERROR);
        }
        return false;
    }
    if (FFileCopyManager) {
        FFileCopyManager->KsSetTargetRoot(FTargetRoot);
        FFileCopyManager->KsSetSourceRoot(FSourceRoot);
        // A card (or a folder a transfer fills) takes a second transfer of
        // the project as it took the first, even where it holds no room for
        // a new medium beside the old one. An import writes into the
        // person's own folder: a file there stays whole until its new copy
        // is, and a copy without room fails instead.
        FFileCopyManager->KsSetReplaceRule(Import ? TReplaceRule::KeepOld : TReplaceRule::MakeRoom);
    }
    // The remaining total counts down what the plan copies, to zero.
    FProjectSize = FPlannedBytes;
    if (ToDirectory)
        FQueue->Push(dcRunProgram, u"Explorer.exe", Root);

    TransferInProgress = true;
    DownloadDestination = Import ? ddFromImportFile : ddCompactFlash;
    ++FTransferNumber;
    CalyraManagerButtonSendToFlash->SetEnabled(false);
    UpdateDisplay(nullptr);
    PostMessage(GetHandle(), WM_TRANSFER_NEXT_COMMAND, 0, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Plans

void TFrameDownload::QueueRootAndApp(const WideString &Root)
{
    const WideString root = WithSeparator(Root);
    Plan(Root, dcCreateDirectory, WideString(), root);
    Plan(Root, dcCreateDirectory, WideString(), root + u"app");
}

bool TFrameDownload::QueueSettings(TFrameDownload *, const WideString &Root)
{
    if (TransferInProgress)
        return false;
    FPlanError = WideString();
    QueueRootAndApp(Root);
    Plan(Root, dcExportConfiguration, WideString(), WithSeparator(Root) + u"app");
    return FPlanError.IsEmpty();
}

bool TFrameDownload::QueueProject(TFrameDownload *, const WideString &Root)
{
    if (TransferInProgress || !ProjectFile)
        return false;
    FPlanError = WideString();
    QueueRootAndApp(Root);
    const WideString app = WithSeparator(Root) + u"app/";
    WideString d;
    WideString folders[4];
    WalkPlannedRoutes(
        ProjectFile,
        [&](const TPlannedRoute &Route) {
            d = Route.Folder;
            folders[0] = app + DeviceToHost(Route.Route->GetDeviceAudioDirectory()) + u"/";
            folders[1] = app + DeviceToHost(Route.Route->GetDeviceVideoDirectory()) + u"/";
            folders[2] = app + DeviceToHost(Route.Route->GetDeviceImageDirectory()) + u"/";
            folders[3] = app + DeviceToHost(Route.Route->GetDeviceSubtitleDirectory()) + u"/";
            Plan(Root, dcCreateDirectory, WideString(), app + DeviceToHost(d) + u"/");
            for (const WideString &f : folders)
                Plan(Root, dcCreateDirectory, WideString(), f);
        },
        [&](const TPlannedPOI &POI) {
            if (!POI.Copied)
                return;
            const WideString n = UnpackButtonNumber(POI.Code).ToWide();
            TPointOfInterestRecord *record = POI.POI->GetNativePOI()->Record;
            auto copy = [&](int m) {
                bool gone = false;
                TCalyraMediaFileProperties *file = POI.Files[m];
                PushCopy(Root, file->GetFileName(), folders[m] + POI.Names[m], file->GetSize(false, gone, nullptr));
            };
            auto recordPath = [&](int m) {
                return d + kMediumFolders[m] + n + MediaFileExt(POI.Files[m]->GetFileName()).UpperCase();
            };
            if (POI.Files[0]) {
                copy(0);
                TPointOfInterestRecord::SetDevicePath(record->AudioDevicePath, recordPath(0));
            } else {
                TPointOfInterestRecord::SetDevicePath(record->AudioDevicePath, WideString());
            }
            if (POI.Files[1]) {
                copy(1);
                TPointOfInterestRecord::SetDevicePath(record->VideoDevicePath, recordPath(1));
            }
            if (POI.Files[2])
                copy(2);
            if (POI.Files[3]) {
                copy(3);
                TPointOfInterestRecord::SetDevicePath(record->SubtitleDevicePath, recordPath(3));
            }
        });
    // The configuration names every medium: it is written once they are all
    // on the target, so that a transfer cut short never looks complete.
    Plan(Root, dcExportConfiguration, WideString(), WithSeparator(Root) + u"app");
    return FPlanError.IsEmpty();
}

// ---------------------------------------------------------------------------
// Running

void TFrameDownload::ContinueTransfer()
{
    if (DownloadDestination == ddCompactFlash || DownloadDestination == ddFromImportFile)
        ExecuteNextCommand(nullptr);
}

bool TFrameDownload::ExecuteNextCommand(TObject *)
{
    if (!TransferInProgress || FFlushing)
        return false;
    if (DownloadDestination == ddNone) {
        EndTransfer(nullptr);
        return false;
    }
    TDownloadCommandItem *item = nullptr;
    if (!FQueue->Pop(&item)) {
        Finish();
        return false;
    }
    std::unique_ptr<TDownloadCommandItem> command(item);
    const WideString source = command->GetSource();
    const WideString target = command->GetTarget();
    // Whatever writes onto the target goes only onto the one chosen at the
    // start: a card unmounted meanwhile (even lazily, still reachable
    // through the folder held open) or replaced ends the transfer here,
    // before anything more is written into it.
    const uint8_t kind = command->GetKind();
    if ((kind == dcCreateDirectory || kind == dcCopyFile || kind == dcExportConfiguration) && !TargetStillThere())
        return false;
    switch (kind) {
    case dcCreateDirectory:
        FCurrentDirectory = target;
        if (!FFileCopyManager || !FFileCopyManager->KsCreateDirectory(this, target)) {
            EndTransfer(nullptr);
            ShowMessageBox(this,
                           TranslateText(u"Errors", u"DirectoryCreationError") + u" '" + hostpath::Shown(target) + u"'.",
                           u"TransferError", MB_ICONERROR);
            return false;
        }
        return true;
    case dcCopyFile:
        FCopySource = source;
        FCopyTarget = target;
        if (!CopyFile(source, target, false)) {
            EndTransfer(nullptr);
            ShowMessageBox(this, TranslateText(u"Errors", u"FileTransferError") + u" '" + hostpath::Shown(target) + u"'.",
                           u"TransferError", MB_ICONERROR);
            return false;
        }
        return true;
    case dcRunProgram:
        // A folder that could not be shown is named in the message at the
        // end when that is known before the end (no program could be
        // started, or the one started has failed already); a program that
        // fails later is told in a message of its own, which comes only once
        // the message at the end has been answered (the launcher holds it
        // back meanwhile), so that neither hides the other.
        if (DownloadDestination == ddCompactFlash)
            OpenWithExternalApp(this, source.ToAnsi(), target.ToAnsi(),
                                [this, target, number = FTransferNumber](TOpenFailure Why) {
                                    if (TransferInProgress && FTransferNumber == number) {
                                        FFolderNotOpened = target;
                                        FFolderNotOpenedKey = Why == TOpenFailure::NotStarted ? u"FolderNotOpened"
                                                                                               : u"FolderOpenFailed";
                                    } else {
                                        FolderOpenFailed(target);
                                    }
                                });
        PostMessage(GetHandle(), WM_TRANSFER_NEXT_COMMAND, 0, 0);
        return true;
    case dcExportConfiguration:
        // Written only once every medium before it is on the target.
        FPendingExport = target;
        FlushTarget();
        return true;
    default:
        // A kind nobody plans: skipped.
        PostMessage(GetHandle(), WM_TRANSFER_NEXT_COMMAND, 0, 0);
        return true;
    }
}

void TFrameDownload::Finish()
{
    // Success is told only once the data is on the medium.
    if (TargetStillThere())
        FlushTarget();
}

void TFrameDownload::FlushTarget()
{
    // On a thread of its own, so that the window stays live meanwhile; the
    // folder held open is flushed, not whatever its path names now.
    FFlushing = true;
    if (FFlushThread.joinable())
        FFlushThread.join();
    if (!FTargetRoot) {
        PostMessage(GetHandle(), WM_TRANSFER_FLUSHED, FTransferNumber, 0);
        return;
    }
    auto state = std::make_shared<TFlushState>();
    FFlushState = state;
    FFlushThread = std::thread([root = FTargetRoot, window = GetHandle(), number = FTransferNumber, state] {
        const uint32_t code = root->Flush();
        std::lock_guard<std::mutex> lock(state->Mutex);
        if (!state->Abandoned)
            PostMessage(window, WM_TRANSFER_FLUSHED, number, LPARAM(code));
        state->Done = true;
        state->Ended.notify_all();
    });
}

void TFrameDownload::Flushed(WPARAM Transfer, LPARAM Error)
{
    if (!FFlushing || Transfer != FTransferNumber || !TransferInProgress)
        return;
    FFlushing = false;
    if (Error) {
        TargetFailed(uint32_t(Error));
        return;
    }
    if (!FPendingExport.IsEmpty()) {
        const WideString folder = FPendingExport;
        FPendingExport = WideString();
        if (!TargetStillThere())
            return;
        WideString errorText;
        if (!ProjectFile || !ProjectFile->ExportDeviceConfiguration(folder, errorText, FTargetRoot)) {
            // A root that went meanwhile is told as such.
            if (!TargetStillThere())
                return;
            // An export that says nothing of its own: name the file it wrote.
            if (errorText.IsEmpty())
                errorText = TranslateText(u"Errors", u"FileTransferError") + u" '" + WithSeparator(folder) +
                            u"calyra.xml'.";
            EndTransfer(nullptr);
            ShowMessageBox(this, errorText, u"TransferError", MB_ICONERROR);
            return;
        }
        PostMessage(GetHandle(), WM_TRANSFER_NEXT_COMMAND, 0, 0);
        return;
    }
    if (DownloadDestination == ddFromImportFile) {
        ImportSucceeded();
        return;
    }
    WideString text = TranslateText(u"Info", u"CFTransferSuccess");
    if (!FFolderNotOpened.IsEmpty())
        text = text + u"\r\n\r\n" + TranslateText(u"Info", FFolderNotOpenedKey) + u" '" +
               hostpath::Shown(FFolderNotOpened) + u"'.";
    EndTransfer(nullptr);
    ImageWispDisabled->SetVisible(false);
    ImageWisp->SetVisible(true);
    ShowMessageBox(this, text, u"Transfer", MB_ICONINFORMATION);
}

void TFrameDownload::FolderOpenFailed(const WideString &Folder)
{
    // Told as the other programs that could not open something are (a box
    // of the transfer caption with a warning is the card-format box).
    ShowMessageBox(this, TranslateText(u"Info", u"FolderOpenFailed") + u" '" + hostpath::Shown(Folder) + u"'.",
                   u"ResourceError", 0);
}

void TFrameDownload::ImportSucceeded()
{
    // This end tells the main window itself, after the project is in place.
    FImportOpen = false;
    EndTransfer(nullptr);
    ImageWispDisabled->SetVisible(false);
    ImageWisp->SetVisible(true);

    const WideString app = WithSeparator(FImportFolder) + u"app/";
    const WideString configuration = app + u"calyra.xml";
    bool opened = false;
    if (OnOpenProject) {
        // The main window tells a failure itself.
        opened = OnOpenProject(configuration.ToAnsi());
    } else if (ProjectFile) {
        ProjectFile->SetFileName(configuration);
        opened = ProjectFile->Load();
        if (!opened) {
            // The copy is there, but it is no project: say so, and leave an
            // empty project that names no file.
            ProjectFile->New();
            if (ProjectSynchronizer)
                ProjectSynchronizer->Clear();
            if (OnRefreshProjectTitle)
                OnRefreshProjectTitle();
            ShowMessageBox(this, TranslateText(u"Errors", u"FileOpenError") + u" '" + configuration + u"'.",
                           u"Import", MB_ICONERROR);
        }
    }
    if (!opened) {
        SendToParent(WM_IMPORT_FINISHED);
        return;
    }
    if (OnRefreshProjectTitle)
        OnRefreshProjectTitle();

    // The person may keep a project file elsewhere too; the project itself
    // is named, and written, beside its copied configuration.
    WideString saveError;
    try {
        if (OnSaveAsFromImport)
            OnSaveAsFromImport();
    } catch (const Exception &e) {
        saveError = e.Message();
    } catch (const std::exception &e) {
        saveError = WideString::FromUtf8(e.what());
    }
    // A Save as that has just written the project to its place beside the
    // copy leaves nothing more to write.
    const WideString projectFile = app + u"calyra.calyra";
    const bool written = saveError.IsEmpty() && ProjectFile->GetFileName() == projectFile && !ProjectFile->IsModified();
    ProjectFile->SetFileName(projectFile);
    try {
        if (!written) {
            if (OnSaveImportedProject)
                OnSaveImportedProject();
            else if (!ProjectFile->Save())
                throw Exception("Error while saving project !");
        }
    } catch (const Exception &e) {
        saveError = e.Message();
    } catch (const std::exception &e) {
        saveError = WideString::FromUtf8(e.what());
    }
    if (OnRefreshProjectTitle)
        OnRefreshProjectTitle();
    if (!saveError.IsEmpty())
        ShowMessageBox(this, saveError, u"Exception", MB_ICONERROR);
    else
        ShowMessageBox(this, TranslateText(u"Info", u"CFImportSuccess"), u"Import", MB_ICONINFORMATION);
    SendToParent(WM_IMPORT_FINISHED);
}

bool TFrameDownload::CopyFile(const WideString &Source, const WideString &Destination, bool FailIfExists)
{
    if (!FFileCopyManager)
        return false;
    FFileCopyManager->SetFailIfExists(FailIfExists);
    ProgressBarFile->SetPosition(0);
    FFilePosition = 0;
    StaticTextFile->SetCaption(TranslateText(u"Download", u"From") + u" '" + hostpath::Shown(Source) + u"'");
    StaticTextRemoteFile->SetCaption(TranslateText(u"Download", u"To") + u" '" + hostpath::Shown(Destination) + u"'");
    return FFileCopyManager->KsCopyFile(this, Source, Destination);
}

void TFrameDownload::EndTransfer(TObject *)
{
    if (FFileCopyManager)
        FFileCopyManager->KsAbortFileCopy(this);
    for (TTntStaticText *t : {StaticTextFile, StaticTextRemoteFile, StaticTextFileSize, StaticTextTotalSize})
        t->SetCaption(WideString());
    Animate->SetVisible(false);
    Animate->SetActive(false);
    PanelLowerPart->SetVisible(false);
    FPanelAtBottom = true;
    FrameResize(this);
    ImageCFCardDisabled->SetVisible(false);
    ImageWispDisabled->SetVisible(true);
    ImageWisp->SetVisible(false);
    TntLabelSendToCFCard->GetFont()->SetColor(clBlack);
    TntLabelSendToSDCard->GetFont()->SetColor(clBlack);
    CalyraManagerButtonSendToFlash->SetEnabled(true);
    FFlushing = false;
    FPendingExport = WideString();
    // Requests still running keep the root they were made with.
    if (FFileCopyManager) {
        FFileCopyManager->KsSetTargetRoot(nullptr);
        FFileCopyManager->KsSetSourceRoot(nullptr);
        FFileCopyManager->KsSetReplaceRule(TReplaceRule::KeepOld);
    }
    FTargetRoot.reset();
    FSourceRoot.reset();
    TransferInProgress = false;
    UpdateDisplay(nullptr);
    FQueue->Clear();
    SendToParent(WM_TRANSFER_FINISHED);
    // A transfer that ends while Stop is asked: the question goes before
    // whatever tells the end.
    if (FStopAsked)
        EndMessageBox(this, IDNO);
    // Every end of an import leaves the main window's import state.
    if (FImportOpen) {
        FImportOpen = false;
        SendToParent(WM_IMPORT_FINISHED);
    }
}

void TFrameDownload::CalyraManagerButtonAbortTransferClick(TObject *)
{
    // Under the caption the window's own close asks it with: the caption
    // "Transfer" brings the card-format lines of the card questions.
    FStopAsked = true;
    const int answer = ShowMessageBox(this, TranslateText(u"Warnings", u"AbortTransferConfirmation"),
                                      u"TransferInProgress", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    FStopAsked = false;
    if (answer == IDYES && TransferInProgress)
        EndTransfer(nullptr);
}

// ---------------------------------------------------------------------------
// Events of the file-copy component

void TFrameDownload::FileCopyDirectoryDone(TObject *)
{
    if (TransferInProgress)
        ExecuteNextCommand(nullptr);
}

void TFrameDownload::FileCopyFileDone(TObject *)
{
    if (TransferInProgress)
        ExecuteNextCommand(nullptr);
}

void TFrameDownload::FileCopyDirectoryError(TObject *, int Code)
{
    if (!TransferInProgress)
        return;
    EndTransfer(nullptr);
    ShowMessageBox(this,
                   TranslateText(u"Errors", u"DirectoryCreationError") + u" '" + hostpath::Shown(FCurrentDirectory) +
                       u"'.\r\n\r\n" +
                       GetSystemErrorText(Code),
                   u"TransferError", MB_OK);
}

void TFrameDownload::FileCopyFileError(TObject *, int Code)
{
    if (!TransferInProgress)
        return;
    // The file that failed: a source that cannot be read (missing, not a
    // regular file) or the copy on the target.
    const WideString file = FFileCopyManager && FFileCopyManager->GetSourceFailed() ? FCopySource : FCopyTarget;
    EndTransfer(nullptr);
    ShowMessageBox(this,
                   TranslateText(u"Errors", u"FileTransferError") + u" '" + hostpath::Shown(file) + u"'.\r\n\r\n" +
                       GetSystemErrorText(Code),
                   u"TransferError", MB_OK);
}

void TFrameDownload::FileCopyFileProgression(TObject *, int64_t Position, int64_t Range)
{
    if (!TransferInProgress)
        return;
    FBytesDone += Position - FFilePosition;
    FFilePosition = Position;
    if (FProjectSize > 0)
        ProgressBarTotal->SetPosition(int(std::trunc(double(ProgressBarTotal->GetMax()) *
                                                     double(std::min(FBytesDone, FProjectSize)) /
                                                     double(FProjectSize))));
    // The bar counts in units that fit its range: kibibytes past 2 GiB.
    const int shift = Range > INT32_MAX ? 10 : 0;
    ProgressBarFile->SetMax(int(Range >> shift));
    ProgressBarFile->SetPosition(int(Position >> shift));
    StaticTextFileSize->SetCaption(FormatByteSize(std::max<int64_t>(Range - Position, 0)));
    StaticTextTotalSize->SetCaption(FormatByteSize(std::max<int64_t>(FProjectSize - FBytesDone, 0)));
}

// ---------------------------------------------------------------------------
// Display

void TFrameDownload::SetDeviceType(TObject *, int Type)
{
    FDeviceType = Type >= 1 && Type <= 5 ? Type : 0;
    TntLabelSendToSDCard->SetVisible(true);
    UpdateDisplay(nullptr);
}

void TFrameDownload::UpdateDisplay(TObject *)
{
    ImageWispDisabled->SetVisible(true);
    ImageWisp->SetVisible(false);
    if (!TransferInProgress) {
        ImageWisp->SetVisible(FDeviceType == 5);
        ImageCFCard->SetVisible(!ImageWisp->GetVisible());
    }
    Invalidate();
}

void TFrameDownload::FrameResize(TObject *)
{
    const int w = GetWidth(), h = GetHeight();
    // The upper part: the card, the player and the label with the button.
    const int split = h * 504 / 1058;
    ShapeSplitter->SetBounds(0, split, w, 6);
    const int labelTop = split / 2 - 20;
    ImageCFCard->SetBounds(24, 16, 160, std::max(40, labelTop - 24));
    ImageWisp->SetBounds(24, labelTop - 10, 110, split - labelTop);
    ImageWispDisabled->SetBounds(24, labelTop - 10, 110, split - labelTop);
    ImageCFCardDisabled->SetBounds(ImageCFCard->GetBoundsRect().Left, 16, 160, std::max(40, labelTop - 24));
    const int labelLeft = 150, labelWidth = std::max(100, w - labelLeft - 75 - 60);
    TntLabelSendToCFCard->SetBounds(labelLeft, labelTop, labelWidth, 153);
    TntLabelSendToSDCard->SetBounds(labelLeft, labelTop, labelWidth, 153);
    CalyraManagerButtonSendToFlash->SetBounds(w - 75 - 40, labelTop + 40, 75, 73);

    // The lower part holds the progress of a transfer.
    const int panelHeight = FPanelAtBottom ? h - split - 6 : split;
    PanelLowerPart->SetBounds(0, h - panelHeight, w, panelHeight);
    const int pw = std::min(w - 40, 1100);
    PanelLoad->SetBounds((w - pw) / 2, 0, pw, std::min(panelHeight, 260));
    const int barWidth = pw - 140;
    StaticTextFile->SetBounds(0, 8, pw, 20);
    StaticTextRemoteFile->SetBounds(0, 30, pw, 20);
    StaticTextFileSize->SetBounds(barWidth - 360, 54, 360, 20);
    ProgressBarFile->SetBounds(0, 76, barWidth, 18);
    StaticTextTotal->SetBounds(0, 104, 200, 20);
    StaticTextTotalSize->SetBounds(barWidth - 360, 104, 360, 20);
    ProgressBarTotal->SetBounds(0, 126, barWidth, 18);
    Animate->SetBounds(0, 156, 272, 60);
    CalyraManagerButtonAbortTransfer->SetBounds(pw - 107 - 10, 100, 107, 48);
}

// ---------------------------------------------------------------------------
// The send button

void TFrameDownload::SaveProject()
{
    if (OnSaveProject)
        OnSaveProject();
}

void TFrameDownload::CalyraManagerButtonSendToFlashClick(TObject *)
{
    // The first modifier found held decides what goes where.
    enum { WholeToDirectory, SettingsToCard, SettingsToDirectory, WholeToCard } mode = WholeToCard;
    if (GetAsyncKeyState(VKS_LCONTROL) < 0)
        mode = WholeToDirectory;
    else if (GetAsyncKeyState(VKS_LSHIFT) < 0)
        mode = SettingsToCard;
    else if (GetAsyncKeyState(VKS_MENU) < 0)
        mode = SettingsToDirectory;

    const char16_t *notice = mode == WholeToDirectory      ? u"OnDirectory"
                             : mode == SettingsToCard      ? u"SettingOnDevice"
                             : mode == SettingsToDirectory ? u"SettingAndContentOnDirectory"
                                                           : nullptr;
    if (notice)
        ShowMessageBox(this, TranslateText(u"Warnings", notice), u"Downloading", MB_OK | MB_ICONWARNING);
    if (!CheckProject(this))
        return;

    const bool settings = mode == SettingsToCard || mode == SettingsToDirectory;
    if (mode == WholeToDirectory || mode == SettingsToDirectory) {
        WideString directory;
        if (!WideSelectDirectory(u"Select output directory", WideString(), directory))
            return;
        // A partition root has no folder of its own to hold the project.
        if (volumes::IsPartitionRoot(directory.ToUtf8())) {
            ShowMessage(u"Cannot select a partition root as output directory");
            return;
        }
        if (settings)
            StartSettingsTransfer(this, directory, true);
        else
            StartTransfer(this, directory, true);
        return;
    }

    SaveProject();
    WideString root;
    if (!ChooseFlashCard(this, root))
        return;

    if (!settings && !IsDriveEmpty(AnsiString(root))) {
        const int answer = ShowMessageBox(this, TranslateText(u"Info", u"MustFormat"), u"Transfer",
                                          MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES) {
            for (;;) {
                try {
                    AnsiString mounted;
                    if (FormatDrive(dynamic_cast<TWinControl *>(GetParent()), AnsiString(root), &mounted))
                        root = mounted.ToWide();
                } catch (...) {
                }
                if (IsDriveEmpty(AnsiString(root)))
                    break;
                const int again = ShowMessageBox(this, TranslateText(u"Info", u"DiskNotEmpty"), u"Transfer",
                                                 MB_ABORTRETRYIGNORE | MB_ICONERROR);
                if (again == IDABORT)
                    return;
                if (again == IDIGNORE)
                    break;
            }
        }
    }
    if (settings)
        StartSettingsTransfer(this, root, false);
    else
        StartTransfer(this, root, false);
}
