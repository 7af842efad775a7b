// The online-update dialog: checks whether a newer version of the program
// exists, downloads it with the user's consent and starts its installer
// once the main window has agreed to close. The update component does the
// HTTP work; the dialog asks, tells and shows the download's progress.
#pragma once

#include "dialogs/framelessform.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"

#include <functional>

class TCalyraManagerButton;
class TZerlinOnlineUpdate;

class TOnlineUpdateForm : public TFramelessForm {
public:
    // Owner: the main window, whose close query comes before an installer
    // starts and which closes once it has started.
    explicit TOnlineUpdateForm(TComponent *Owner);
    ~TOnlineUpdateForm() override;
    AnsiString ClassName() const override { return "TOnlineUpdateForm"; }

    TZerlinOnlineUpdate *ZerlinOnlineUpdate;
    TImage *ImageBkgnd;
    TImage *ImageInnerBox;
    TTntLabel *TntLabelTitle;
    TTntLabel *TntLabelCurrentVersion;
    TTntEdit *TntEditCurrentVersion;
    TCalyraManagerButton *CalyraManagerButtonCheck;
    TCalyraManagerButton *CalyraManagerButtonClose;
    TTntLabel *TntLabelPosition;
    TProgressBar *ProgressBarDownload;

    // The owner's side: may it close (its close query), closing it, and
    // keeping it after all when the installer does not start. Set for the
    // main window by the constructor; no owner: no installer is started.
    std::function<bool()> OwnerCloseQuery;
    std::function<void()> CloseOwner;
    std::function<void()> OwnerStays;

    // The whole check, download and install sequence.
    void CalyraManagerButtonCheckClick(TObject *Sender);
    void ZerlinOnlineUpdateNotifyDownloadProgression(TObject *Sender, int Position, int Range);
    void CalyraManagerButtonCloseClick(TObject *Sender);
    // Escape ends the dialog, but not while a check runs.
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    bool IsBusy() const { return FBusy; }

    // The question before a download: the new version, its size when the
    // server told it, and whether to download.
    static WideString DownloadQuestion(const AnsiString &LatestVersion, uint32_t UpdateFileSize);

private:
    bool FBusy = false;
};

// The dialog while the update command shows it; null otherwise.
extern TOnlineUpdateForm *OnlineUpdateForm;
