// The online-update dialog: checks whether a newer version of the program
// exists, downloads it with the user's consent and starts its installer
// once the main window has agreed to close. The update component does the
// HTTP work; the dialog asks, tells and shows the download's progress.
// While the check or the download runs, the Cancel button in place of
// "Check now" stops it (not in its first moments, so that a quick burst of
// clicks on "Check now" does not stop the check it started); the close box,
// Escape and the window system's close stop it and then close the dialog.
#pragma once

#include "dialogs/framelessform.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"

#include <functional>
#include <memory>

class TCalyraManagerButton;
class TQuestionKeys;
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
    // Shown in place of the Check button while the sequence runs.
    TCalyraManagerButton *CalyraManagerButtonCancel;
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
    // Stops the running check or download; the dialog stays.
    void CalyraManagerButtonCancelClick(TObject *Sender);
    // Ends the dialog; while the sequence runs, once it has stopped.
    void CalyraManagerButtonCloseClick(TObject *Sender);
    // Escape: as the close box.
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    bool IsBusy() const { return FBusy; }

    // The question before a download: the new version, its size when the
    // server told it, and whether to download.
    static WideString DownloadQuestion(const AnsiString &LatestVersion, uint32_t UpdateFileSize);
    // What the update component's last failure says to the user: what went
    // wrong, the file or folder concerned, the system's own reason and what
    // to do where the program knows it.
    WideString FailureText() const;

protected:
    // The window system's close (Alt+F4): as the close box.
    void Dispatch(TMessage &Message) override;

private:
    void CloseWhenStopped();
    bool FBusy = false;
    bool FCloseWhenStopped = false;
    std::unique_ptr<TQuestionKeys> FKeys;
};

// The dialog while the update command shows it; null otherwise.
extern TOnlineUpdateForm *OnlineUpdateForm;
