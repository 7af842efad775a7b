#include "framedownload.h"

#include "components/zerlinfilecopy.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrasettings.h"
#include "model/calyrautils.h"
#include "model/filenameparts.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/volumes/volumes.h"
#include "shell/core/externalapp.h"
#include "shell/core/messagebox.h"
#include "shell/core/translationengine.h"
#include "shell/mainform/mainmessages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unordered_map>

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

int64_t FileSize(const WideString &Path)
{
    struct stat st {};
    if (::stat(hostpath::ToHost(Path).c_str(), &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

} // namespace

TFrameDownload::TFrameDownload(TComponent *Owner) : TFrame(Owner), FQueue(new TDownloadCommandQueue)
{
    SetName(u"FrameDownload");
    DoubleBuffered = true;
}

TFrameDownload::~TFrameDownload()
{
    if (FFlushThread.joinable())
        FFlushThread.join();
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
    AnsiString list;
    auto add = [&](const WideString &Text) {
        if (!list.IsEmpty())
            list = list + "\r\n";
        list = list + Text.ToAnsi();
    };
    if (!ProjectFile)
        return list;
    // Cards keep names without regard to case: two folders or two files
    // whose names differ only in case are one on the card.
    std::unordered_map<std::u16string, WideString> folders;
    std::vector<uint32_t> codes(TCalyraProjectRoute::MaxPOIs);
    for (int k = 0; k < TCalyraProjectRoute::MaxPOIs; ++k)
        codes[size_t(k)] = PackButtonNumber(ProjectFile->GetButtonNumber(k));
    const int routeCount = ProjectFile->GetRouteCount();
    for (int i = 0; i < routeCount; ++i) {
        TCalyraProjectRoute *route = ProjectFile->GetRoute(i);
        if (!route)
            continue;
        const WideString folder = route->GetDeviceDirectory();
        auto [it, added] = folders.emplace(folder.UpperCase().str(), folder);
        if (!added)
            add(it->second + u" / " + folder);

        std::unordered_map<std::u16string, const WideString *> names;
        const int last = route->GetLastNumberedPOIIndex();
        for (int k = 0; k <= last; ++k) {
            TCalyraProjectPOI *poi = route->GetPOI(k);
            if (!codes[size_t(k)] || !poi || !poi->GetIncludeInTransfer())
                continue;
            struct Medium {
                bool Has;
                const char16_t *Folder;
                TCalyraMediaFileProperties *File;
                WideString DeviceName;
            };
            const Medium media[] = {
                {poi->HasAudio(), u"\\audio\\", poi->GetAudio(), WideString()},
                {poi->HasVideo(), u"\\video\\", poi->GetVideo(), WideString()},
                {poi->HasImage(), u"\\image\\", poi->GetImage(), WideString()},
                {poi->HasSubtitle(), u"\\subtitle\\", poi->GetSubtitle(), WideString()},
            };
            for (int m = 0; m < 4; ++m) {
                if (!media[m].Has)
                    continue;
                const WideString name = m == 0   ? poi->GetDeviceAudioFileName()
                                        : m == 1 ? poi->GetDeviceVideoFileName()
                                        : m == 2 ? poi->GetDeviceImageFileName()
                                                 : poi->GetDeviceSubtitleFileName();
                const WideString path = folder + media[m].Folder + name;
                const WideString &source = media[m].File->GetFileName();
                auto [n, fresh] = names.emplace(path.UpperCase().str(), &source);
                // The same file twice is copied twice onto itself: harmless.
                if (!fresh && *n->second != source)
                    add(path);
            }
        }
    }
    return list;
}

bool TFrameDownload::CheckProject(TObject *)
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
    list = FindDeviceNameCollisions();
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

void TFrameDownload::PushCopy(const WideString &Source, const WideString &Target, int64_t Size)
{
    FQueue->Push(dcCopyFile, Source, Target);
    FPlannedBytes += Size > 0 ? Size : 0;
}

bool TFrameDownload::Start(const WideString &Root, bool Settings, bool ToDirectory)
{
    if (TransferInProgress || !ProjectFile)
        return false;
    FQueue->Clear();
    FPlannedBytes = 0;
    const WideString root = WithSeparator(Root);

    // The custom start-up media go first, into the intro folder.
    const TCalyraSettings *settings = ProjectFile->GetSettings();
    const WideString intro[] = {settings->LogoFile, settings->JingleFile, settings->VideoFile, settings->SubtitleFile};
    const WideString introFolder = root + u"app/_INTRO_/";
    bool introQueued = false;
    for (const WideString &file : intro) {
        if (file.IsEmpty())
            continue;
        if (!introQueued)
            FQueue->Push(dcCreateDirectory, u"\\_INTRO_", introFolder);
        introQueued = true;
        PushCopy(file, introFolder + MediaFileName(file), FileSize(file));
    }

    // Free space: the media of the whole project against nine tenths of it.
    int missing = 0;
    const uint64_t size = ProjectFile->GetTotalMediaSize(false, missing);
    uint64_t freeBytes = 0;
    if (volumes::FreeSpace(hostpath::ToHost(Root), freeBytes) && freeBytes / 10 * 9 + freeBytes % 10 * 9 / 10 < size &&
        ShowMessageBox(this, TranslateText(u"Warnings", u"DiskTooSmall"), u"Transfer",
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDNO) {
        EndTransfer(nullptr);
        return false;
    }

    SendToParent(WM_TRANSFER_STARTED);

    FBytesDone = 0;
    FFilePosition = 0;
    ProgressBarTotal = {1000000, 0};
    ProgressBarFile = {100, 0};
    StaticTextFileSize = WideString();
    StaticTextTotalSize = WideString();
    Invalidate();

    FRoot = Root;
    if (!(Settings ? QueueSettings(this, Root) : QueueProject(this, Root))) {
        EndTransfer(nullptr);
        return false;
    }
    // The remaining total counts down what the plan copies, to zero.
    FProjectSize = FPlannedBytes;
    if (ToDirectory)
        FQueue->Push(dcRunProgram, u"Explorer.exe", Root);

    TransferInProgress = true;
    DownloadDestination = ddCompactFlash;
    ++FTransferNumber;
    UpdateDisplay(nullptr);
    PostMessage(GetHandle(), WM_TRANSFER_NEXT_COMMAND, 0, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Plans

bool TFrameDownload::QueueSettings(TFrameDownload *, const WideString &Root)
{
    if (TransferInProgress)
        return false;
    const WideString root = WithSeparator(Root);
    const WideString app = root + u"app";
    FQueue->Push(dcCreateDirectory, WideString(), root);
    FQueue->Push(dcCreateDirectory, WideString(), app);
    FQueue->Push(dcExportConfiguration, WideString(), app);
    return true;
}

bool TFrameDownload::QueueProject(TFrameDownload *Sender, const WideString &Root)
{
    if (!QueueSettings(Sender, Root) || !ProjectFile)
        return false;
    const WideString app = WithSeparator(Root) + u"app/";
    std::vector<uint32_t> codes(TCalyraProjectRoute::MaxPOIs);
    for (int k = 0; k < TCalyraProjectRoute::MaxPOIs; ++k)
        codes[size_t(k)] = PackButtonNumber(ProjectFile->GetButtonNumber(k));

    const int routeCount = ProjectFile->GetRouteCount();
    for (int i = 0; i < routeCount; ++i) {
        TCalyraProjectRoute *route = ProjectFile->GetRoute(i);
        if (!route)
            continue;
        const WideString d = route->GetDeviceDirectory();
        const WideString folders[4] = {
            app + DeviceToHost(route->GetDeviceAudioDirectory()) + u"/",
            app + DeviceToHost(route->GetDeviceVideoDirectory()) + u"/",
            app + DeviceToHost(route->GetDeviceImageDirectory()) + u"/",
            app + DeviceToHost(route->GetDeviceSubtitleDirectory()) + u"/",
        };
        FQueue->Push(dcCreateDirectory, WideString(), app + DeviceToHost(d) + u"/");
        for (const WideString &f : folders)
            FQueue->Push(dcCreateDirectory, WideString(), f);

        const int last = route->GetLastNumberedPOIIndex();
        for (int k = 0; k <= last; ++k) {
            const uint32_t code = codes[size_t(k)];
            TCalyraProjectPOI *poi = code ? route->GetPOI(k) : nullptr;
            if (!poi || !poi->GetIncludeInTransfer())
                continue;
            const WideString n = UnpackButtonNumber(code).ToWide();
            TPointOfInterestRecord *record = poi->GetNativePOI()->Record;
            auto copy = [&](TCalyraMediaFileProperties *file, const WideString &folder, const WideString &name) {
                bool gone = false;
                PushCopy(file->GetFileName(), folder + name, file->GetSize(false, gone, nullptr));
            };
            auto recordPath = [&](const char16_t *kind, TCalyraMediaFileProperties *file) {
                return d + kind + n + MediaFileExt(file->GetFileName()).UpperCase();
            };
            if (poi->HasAudio()) {
                copy(poi->GetAudio(), folders[0], poi->GetDeviceAudioFileName());
                TPointOfInterestRecord::SetDevicePath(record->AudioDevicePath, recordPath(u"\\audio\\", poi->GetAudio()));
            } else {
                TPointOfInterestRecord::SetDevicePath(record->AudioDevicePath, WideString());
            }
            if (poi->HasVideo()) {
                copy(poi->GetVideo(), folders[1], poi->GetDeviceVideoFileName());
                TPointOfInterestRecord::SetDevicePath(record->VideoDevicePath, recordPath(u"\\video\\", poi->GetVideo()));
            }
            if (poi->HasImage())
                copy(poi->GetImage(), folders[2], poi->GetDeviceImageFileName());
            if (poi->HasSubtitle()) {
                copy(poi->GetSubtitle(), folders[3], poi->GetDeviceSubtitleFileName());
                TPointOfInterestRecord::SetDevicePath(record->SubtitleDevicePath,
                                                      recordPath(u"\\subtitle\\", poi->GetSubtitle()));
            }
        }
    }
    return true;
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
    switch (command->GetKind()) {
    case dcCreateDirectory:
        FCurrentDirectory = target;
        if (!FFileCopyManager || !FFileCopyManager->KsCreateDirectory(this, target)) {
            EndTransfer(nullptr);
            ShowMessageBox(this, TranslateText(u"Errors", u"DirectoryCreationError") + u" '" + target + u"'.",
                           u"TransferError", MB_ICONERROR);
            return false;
        }
        return true;
    case dcCopyFile:
        FCopySource = source;
        FCopyTarget = target;
        if (!CopyFile(source, target, false)) {
            EndTransfer(nullptr);
            ShowMessageBox(this, TranslateText(u"Errors", u"FileTransferError") + u" '" + target + u"'.",
                           u"TransferError", MB_ICONERROR);
            return false;
        }
        return true;
    case dcRunProgram:
        if (DownloadDestination == ddCompactFlash)
            ExecuteExternalApp(source.ToAnsi(), target.ToAnsi());
        PostMessage(GetHandle(), WM_TRANSFER_NEXT_COMMAND, 0, 0);
        return true;
    case dcExportConfiguration: {
        WideString errorText;
        if (!ProjectFile || !ProjectFile->ExportDeviceConfiguration(target, errorText)) {
            // The export says nothing of its own: name the file it wrote.
            if (errorText.IsEmpty())
                errorText = TranslateText(u"Errors", u"FileTransferError") + u" '" + WithSeparator(target) +
                            u"calyra.xml'.";
            EndTransfer(nullptr);
            ShowMessageBox(this, errorText, u"TransferError", MB_ICONERROR);
            return false;
        }
        PostMessage(GetHandle(), WM_TRANSFER_NEXT_COMMAND, 0, 0);
        return true;
    }
    default:
        // A kind nobody plans: skipped.
        PostMessage(GetHandle(), WM_TRANSFER_NEXT_COMMAND, 0, 0);
        return true;
    }
}

void TFrameDownload::Finish()
{
    if (DownloadDestination == ddFromImportFile) {
        EndTransfer(nullptr);
        return;
    }
    // Success is told only once the data is on the medium: the file system
    // of the target is flushed on a thread of its own, so that the window
    // stays live meanwhile.
    FFlushing = true;
    if (FFlushThread.joinable())
        FFlushThread.join();
    const std::string root = hostpath::ToHost(FRoot);
    const HWND window = GetHandle();
    const WPARAM number = FTransferNumber;
    FFlushThread = std::thread([root, window, number] {
        int error = 0;
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0)
            error = errno ? errno : EIO;
        if (fd >= 0)
            ::close(fd);
        PostMessage(window, WM_TRANSFER_FLUSHED, number, LPARAM(error));
    });
}

void TFrameDownload::Flushed(WPARAM Transfer, LPARAM Error)
{
    if (!FFlushing || Transfer != FTransferNumber || !TransferInProgress)
        return;
    EndTransfer(nullptr);
    if (Error) {
        ShowMessageBox(this,
                       TranslateText(u"Errors", u"FileTransferError") + u" '" + FRoot + u"'.\r\n\r\n" +
                           GetSystemErrorText(int(Error)),
                       u"TransferError", MB_ICONERROR);
        return;
    }
    ShowMessageBox(this, TranslateText(u"Info", u"CFTransferSuccess"), u"Transfer", MB_ICONINFORMATION);
}

bool TFrameDownload::CopyFile(const WideString &Source, const WideString &Destination, bool FailIfExists)
{
    if (!FFileCopyManager)
        return false;
    FFileCopyManager->SetFailIfExists(FailIfExists);
    ProgressBarFile.Position = 0;
    FFilePosition = 0;
    StaticTextFile = TranslateText(u"Download", u"From") + u" '" + Source + u"'";
    StaticTextRemoteFile = TranslateText(u"Download", u"To") + u" '" + Destination + u"'";
    return FFileCopyManager->KsCopyFile(this, Source, Destination);
}

void TFrameDownload::EndTransfer(TObject *)
{
    if (FFileCopyManager)
        FFileCopyManager->KsAbortFileCopy(this);
    StaticTextFile = WideString();
    StaticTextRemoteFile = WideString();
    StaticTextFileSize = WideString();
    StaticTextTotalSize = WideString();
    FFlushing = false;
    TransferInProgress = false;
    UpdateDisplay(nullptr);
    FQueue->Clear();
    SendToParent(WM_TRANSFER_FINISHED);
}

void TFrameDownload::CalyraManagerButtonAbortTransferClick(TObject *)
{
    if (ShowMessageBox(this, TranslateText(u"Warnings", u"AbortTransferConfirmation"), u"Transfer",
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES &&
        TransferInProgress)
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
                   TranslateText(u"Errors", u"DirectoryCreationError") + u" '" + FCurrentDirectory + u"'.\r\n\r\n" +
                       GetSystemErrorText(Code),
                   u"TransferError", MB_OK);
}

void TFrameDownload::FileCopyFileError(TObject *, int Code)
{
    if (!TransferInProgress)
        return;
    EndTransfer(nullptr);
    ShowMessageBox(this,
                   TranslateText(u"Errors", u"FileTransferError") + u" '" + FCopyTarget + u"'.\r\n\r\n" +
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
        ProgressBarTotal.Position = int(std::trunc(double(ProgressBarTotal.Max) *
                                                   double(std::min(FBytesDone, FProjectSize)) / double(FProjectSize)));
    // The bar counts in units that fit its range: kibibytes past 2 GiB.
    const int shift = Range > INT32_MAX ? 10 : 0;
    ProgressBarFile.Max = int(Range >> shift);
    ProgressBarFile.Position = int(Position >> shift);
    StaticTextFileSize = FormatByteSize(std::max<int64_t>(Range - Position, 0));
    StaticTextTotalSize = FormatByteSize(std::max<int64_t>(FProjectSize - FBytesDone, 0));
}

// ---------------------------------------------------------------------------
// Display

void TFrameDownload::SetDeviceType(TObject *, int Type)
{
    FDeviceType = Type >= 1 && Type <= 5 ? Type : 0;
    UpdateDisplay(nullptr);
}

void TFrameDownload::UpdateDisplay(TObject *)
{
    Invalidate();
}
