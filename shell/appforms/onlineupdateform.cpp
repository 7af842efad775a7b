#include "onlineupdateform.h"

#include "components/calyramanagerbutton.h"
#include "components/programfile.h"
#include "components/zerlinonlineupdate.h"
#include "model/calyrautils.h"
#include "model/projectxmlvalues.h"
#include "platform/process/launcher.h"
#include "platform/vcl/questionkeys.h"
#include "platform/win/input.h"
#include "productversion.h"
#include "services/messagebox.h"
#include "services/translationengine.h"
#include "shell/mainform/calyramanagermainform.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

TOnlineUpdateForm *OnlineUpdateForm = nullptr;

namespace {

constexpr int kErrorOk = MB_OK | MB_ICONERROR;           // 16
constexpr int kInformationOk = MB_OK | MB_ICONINFORMATION;  // 64
// The questions before a download and an installer: their answers cannot
// be undone, so their boxes take none in their first moments.
constexpr int kQuestionYesNo = MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER;

WideString Text(const char16_t *Key)
{
    return TranslateText(u"OnlineUpdate", Key);
}

TTntLabel *MakeLabel(TOnlineUpdateForm *Form, const char16_t *Name, int L, int T, int W, int H)
{
    auto *l = new TTntLabel(Form);
    l->SetName(Name);
    l->SetParent(Form);
    l->SetBounds(L, T, W, H);
    return l;
}

} // namespace

TOnlineUpdateForm::TOnlineUpdateForm(TComponent *Owner) : TFramelessForm(Owner, htSurface)
{
    SetName(u"OnlineUpdateForm");
    SetCaption(u"Online update");
    SetColor(clWhite);
    DoubleBuffered = true;
    KeyPreview = true;
    SetBounds(0, 0, 495, 271);
    SetPosition(poScreenCenter);
    SetStayOnTop(this, true);

    ZerlinOnlineUpdate = new TZerlinOnlineUpdate(this);
    ZerlinOnlineUpdate->SetName(u"ZerlinOnlineUpdate");
    ZerlinOnlineUpdate->SetApplicationName("CalyraManager5000");
    ZerlinOnlineUpdate->SetLocalPath("%TEMP%\\");
    ZerlinOnlineUpdate->OnNotifyDownloadProgression = [this](TObject *s, int p, int r) {
        ZerlinOnlineUpdateNotifyDownloadProgression(s, p, r);
    };

    ImageBkgnd = new TImage(this);
    ImageBkgnd->SetName(u"ImageBkgnd");
    ImageBkgnd->SetParent(this);
    ImageBkgnd->SetVisible(false);
    ImageBkgnd->LoadPicture(WideString::FromUtf8(ResolveProgramRelativeName(u".\\Resources\\DialogBackground.png")));
    ImageInnerBox = new TImage(this);
    ImageInnerBox->SetName(u"ImageInnerBox");
    ImageInnerBox->SetParent(this);
    ImageInnerBox->SetBounds(24, 68, 449, 189);
    ImageInnerBox->SetStretch(true);
    ImageInnerBox->LoadPicture(WideString::FromUtf8(ResolveProgramRelativeName(u".\\Resources\\InnerBox.png")));

    TntLabelTitle = MakeLabel(this, u"TntLabelTitle", 58, 5, 378, 54);
    TntLabelTitle->Alignment = taCenter;
    TntLabelTitle->Layout = tlCenter;
    TntLabelTitle->WordWrap = true;
    TntLabelTitle->GetFont()->SetName(u"MS Shell Dlg 2");
    TntLabelTitle->GetFont()->SetHeight(-20);
    TntLabelTitle->SetCaption(u"Online update");

    TntLabelCurrentVersion = MakeLabel(this, u"TntLabelCurrentVersion", 41, 98, 175, 16);
    TntLabelCurrentVersion->Alignment = taRightJustify;
    TntLabelCurrentVersion->SetCaption(u"Current version");

    TntEditCurrentVersion = new TTntEdit(this);
    TntEditCurrentVersion->SetName(u"TntEditCurrentVersion");
    TntEditCurrentVersion->SetParent(this);
    TntEditCurrentVersion->SetBounds(260, 94, 173, 24);
    TntEditCurrentVersion->SetReadOnly(true);
    TntEditCurrentVersion->SetEnabled(false);
    TntEditCurrentVersion->GetFont()->SetStyle(fsBold);
    TntEditCurrentVersion->GetFont()->SetColor(clGray);
    TntEditCurrentVersion->SetText(ProductVersionText());

    CalyraManagerButtonCheck = new TCalyraManagerButton(this);
    CalyraManagerButtonCheck->SetName(u"CalyraManagerButtonCheck");
    CalyraManagerButtonCheck->SetParent(this);
    CalyraManagerButtonCheck->SetBounds(188, 140, 129, 31);
    CalyraManagerButtonCheck->SetCaption(u"&Check now");
    CalyraManagerButtonCheck->SetGDIplusFileName(u".\\Resources\\CalyraManagerButton.png");
    CalyraManagerButtonCheck->Sound = u".\\Sounds\\Click.wav";
    CalyraManagerButtonCheck->OnClick = [this](TObject *s) { CalyraManagerButtonCheckClick(s); };

    CalyraManagerButtonCancel = new TCalyraManagerButton(this);
    CalyraManagerButtonCancel->SetName(u"CalyraManagerButtonCancel");
    CalyraManagerButtonCancel->SetParent(this);
    CalyraManagerButtonCancel->SetBounds(188, 140, 129, 31);
    CalyraManagerButtonCancel->SetCaption(u"&Cancel");
    CalyraManagerButtonCancel->SetGDIplusFileName(u".\\Resources\\CalyraManagerButton.png");
    CalyraManagerButtonCancel->Sound = u".\\Sounds\\Click.wav";
    CalyraManagerButtonCancel->SetVisible(false);
    CalyraManagerButtonCancel->OnClick = [this](TObject *s) { CalyraManagerButtonCancelClick(s); };

    CalyraManagerButtonClose = new TCalyraManagerButton(this);
    CalyraManagerButtonClose->SetName(u"CalyraManagerButtonClose");
    CalyraManagerButtonClose->SetParent(this);
    CalyraManagerButtonClose->SetBounds(460, 8, 24, 23);
    CalyraManagerButtonClose->SetCaption(WideString());
    CalyraManagerButtonClose->SetHint(u"Close");
    CalyraManagerButtonClose->SetShowHint(true);
    CalyraManagerButtonClose->SetGDIplusFileName(u".\\Resources\\SmallButtonClose.png");
    CalyraManagerButtonClose->OnClick = [this](TObject *s) { CalyraManagerButtonCloseClick(s); };

    TntLabelPosition = MakeLabel(this, u"TntLabelPosition", 60, 172, 388, 16);
    TntLabelPosition->Alignment = taRightJustify;
    TntLabelPosition->SetCaption(WideString());

    ProgressBarDownload = new TProgressBar(this);
    ProgressBarDownload->SetName(u"ProgressBarDownload");
    ProgressBarDownload->SetParent(this);
    ProgressBarDownload->SetBounds(84, 215, 331, 21);
    ProgressBarDownload->SetMin(0);
    ProgressBarDownload->SetMax(100);

    OnKeyDown = [this](TObject *s, uint16_t &Key, TShiftState Shift) { FormKeyDown(s, Key, Shift); };
    UseTiledBackground(ImageBkgnd);
    // The keyboard moves between "Check now" and Cancel as the check runs:
    // a key held down presses neither a second time, so a Return held on
    // "Check now" neither stops the check it started nor checks again once
    // the check is over.
    FKeys = std::make_unique<TQuestionKeys>(Widget());

    if (auto *main = dynamic_cast<TCalyraManagerMainForm *>(Owner)) {
        // The main window's own close, in its two halves: a project handed
        // over from the question on is not taken, as the window closes.
        OwnerCloseQuery = [main] { return main->AskToClose(); };
        CloseOwner = [main] { main->CloseAndExit(); };
        OwnerStays = [main] { main->KeepOpen(); };
    } else if (auto *form = dynamic_cast<TForm *>(Owner)) {
        OwnerCloseQuery = [] { return true; };
        CloseOwner = [form] { form->Close(); };
    }
}

TOnlineUpdateForm::~TOnlineUpdateForm()
{
    if (OnlineUpdateForm == this)
        OnlineUpdateForm = nullptr;
}

WideString TOnlineUpdateForm::DownloadQuestion(const AnsiString &LatestVersion, uint32_t UpdateFileSize)
{
    WideString text = Text(u"NewVersionAvailable") + u"\r\n\r\n==> V" + LatestVersion.ToWide() + u"   ";
    if (UpdateFileSize != 0)
        text += u"(" + FormatByteSize(int64_t(UpdateFileSize)) + u")";
    return text + u"\r\n\r\n" + Text(u"AskForDownload");
}

WideString TOnlineUpdateForm::FailureText() const
{
    TZerlinOnlineUpdate *update = ZerlinOnlineUpdate;
    const int status = update->GetLastStatus();
    const WideString http = status != 0 ? u"\r\n\r\nHTTP " + WideString::FromUtf8(std::to_string(status)) : WideString();
    auto quoted = [](const std::string &Path) { return u" '" + WideString::FromUtf8(Path) + u"'."; };
    switch (update->GetLastError()) {
    case ueNoAddress: return Text(u"NoUpdateAddress") + quoted(TZerlinOnlineUpdate::GetAddressFileName().str());
    case ueNotHttp: return Text(u"NotHttp");
    case ueNotTrusted: return Text(u"NotTrusted");
    case ueHandshakeFailed: return Text(u"HandshakeFailed");
    case ueAnswerCut: return Text(u"AnswerCut");
    case ueTimeout: return Text(u"ServerTimeout");
    case ueServerError: return Text(u"ServerError") + http;
    case ueWrongApplication: return Text(u"WrongApplication");
    case ueNotUnderstood: return Text(u"NotUnderstood");
    case ueCannotVerify: return Text(u"CannotVerify");
    case ueDownloadFailed: return Text(u"ErrorUpdating") + http;
    case ueDownloadMismatch: return Text(u"DownloadMismatch");
    case ueCannotSaveDownload: {
        // The folder and the system's reason: it does not exist, cannot be
        // written, or is full.
        WideString text = Text(u"CannotSaveDownload") + quoted(update->GetDownloadFolder().str());
        if (const int error = update->GetLastSystemError())
            text += u"\r\n\r\n" + WideString::FromUtf8(std::strerror(error));
        return text;
    }
    case ueNoExecFolder:
        return Text(u"NoExecFolder") + quoted(update->GetDownloadFolder().str()) + u"\r\n\r\n" +
               Text(u"RunFromAnotherFolder");
    case ueCannotStart: {
        // The file, the system's own reason, and where the reason is that
        // no program may start from there, what to do about it.
        const std::string file = update->GetFullLocalFileName().str();
        WideString text = Text(u"CannotInstall") + quoted(file);
        if (const int error = update->GetLastSystemError()) {
            text += u"\r\n\r\n" + WideString::FromUtf8(std::strerror(error));
            if (error == EACCES || error == EPERM)
                text += u"\r\n\r\n" + Text(u"RunFromAnotherFolder");
            // The file is there: what cannot be found is the program that
            // runs the script.
            if (error == ENOENT)
                if (const std::string interpreter = MissingInterpreter(file); !interpreter.empty())
                    text += u"\r\n\r\n" + Text(u"MissingInterpreter") + quoted(interpreter);
        }
        return text;
    }
    default: return Text(u"CannotConnect");
    }
}

void TOnlineUpdateForm::CalyraManagerButtonCheckClick(TObject *)
{
    if (FBusy)
        return;
    FBusy = true;
    FCloseWhenStopped = false;
    CalyraManagerButtonCheck->SetEnabled(false);
    CalyraManagerButtonCheck->SetVisible(false);
    CalyraManagerButtonCancel->SetVisible(true);
    CalyraManagerButtonCancel->SetEnabled(true);
    CalyraManagerButtonCancel->SetFocus();
    Repaint();
    // Back to idle at the end of every path, also after an error; closed
    // when that was asked meanwhile.
    struct Idle {
        TOnlineUpdateForm *f;
        ~Idle()
        {
            f->CalyraManagerButtonCancel->SetVisible(false);
            f->CalyraManagerButtonCheck->SetVisible(true);
            f->CalyraManagerButtonCheck->SetEnabled(true);
            if (f->GetVisible())
                f->CalyraManagerButtonCheck->SetFocus();
            f->CalyraManagerButtonClose->SetEnabled(true);
            f->TntLabelPosition->SetCaption(WideString());
            f->ProgressBarDownload->SetPosition(0);
            f->FBusy = false;
            if (f->FCloseWhenStopped) {
                f->FCloseWhenStopped = false;
                if (IsModal(f))
                    EndModal(f, mrCancel);
                else
                    f->Close();
            }
        }
    } idle{this};
    // Cancel stands where "Check now" was, under the pointer: the rest of a
    // quick burst of clicks meant for "Check now" does not stop the check
    // without a word. In Cancel's first moments the dialog takes no click
    // and no key, as a new question, Cancel greyed meanwhile; then the
    // keyboard is on Cancel.
    const TQuestionKeys cancelWaits(Widget(), [this](bool Waiting) {
        CalyraManagerButtonCancel->SetEnabled(!Waiting);
        if (!Waiting && CalyraManagerButtonCancel->GetVisible())
            CalyraManagerButtonCancel->SetFocus();
    });

    // A failure the user did not cause by stopping is told.
    auto failed = [this] {
        if (ZerlinOnlineUpdate->GetLastError() != ueCancelled && !FCloseWhenStopped)
            ShowMessageBox(this, FailureText(), u"OnlineUpdate", kErrorOk);
    };
    auto message = [this](const char16_t *Key, int Flags) { return ShowMessageBox(this, Text(Key), u"OnlineUpdate", Flags); };
    if (!ZerlinOnlineUpdate->CheckForUpdate(this)) {
        failed();
        return;
    }
    // Compared part by part as numbers: 5.0.0.10 is newer than 5.0.0.9.
    if (projectxml::CompareVersions(ZerlinOnlineUpdate->GetLatestVersion(), AnsiString(GetProductVersion())) <= 0) {
        message(u"NoNewVersion", kInformationOk);
        return;
    }
    // An update that could not be checked once downloaded is not offered.
    if (!ZerlinOnlineUpdate->CanVerifyDownload()) {
        ShowMessageBox(this, Text(u"CannotVerify"), u"OnlineUpdate", kErrorOk);
        return;
    }
    if (ShowMessageBox(this, DownloadQuestion(ZerlinOnlineUpdate->GetLatestVersion(), ZerlinOnlineUpdate->GetUpdateFileSize()),
                       u"OnlineUpdate", kQuestionYesNo) != IDYES ||
        FCloseWhenStopped)
        return;
    if (!ZerlinOnlineUpdate->DownloadUpdate(this)) {
        failed();
        return;
    }
    // Said only of a download that matched what the server announced.
    if (ShowMessageBox(this, Text(u"DownloadSucceeded") + u"\r\n\r\n" + Text(u"AskForInstall"), u"OnlineUpdate",
                       kQuestionYesNo) != IDYES ||
        FCloseWhenStopped)
        return;
    if (!OwnerCloseQuery || !OwnerCloseQuery())
        return;
    // The installer starts only once its size and SHA-256 match the check.
    if (ZerlinOnlineUpdate->UpdateNow(this)) {
        if (CloseOwner)
            CloseOwner();
        EndModal(this, mrOk);
    } else {
        if (OwnerStays)
            OwnerStays();
        ShowMessageBox(this, FailureText(), u"OnlineUpdate", kErrorOk);
    }
}

void TOnlineUpdateForm::ZerlinOnlineUpdateNotifyDownloadProgression(TObject *, int Position, int Range)
{
    ProgressBarDownload->SetMax(Range);
    ProgressBarDownload->SetPosition(Position);
    TntLabelPosition->SetCaption(FormatByteSize(Position));
}

void TOnlineUpdateForm::CloseWhenStopped()
{
    FCloseWhenStopped = true;
    ZerlinOnlineUpdate->Cancel();
}

void TOnlineUpdateForm::CalyraManagerButtonCancelClick(TObject *)
{
    ZerlinOnlineUpdate->Cancel();
}

void TOnlineUpdateForm::CalyraManagerButtonCloseClick(TObject *)
{
    if (FBusy)
        CloseWhenStopped();
    else
        EndModal(this, mrCancel);
}

void TOnlineUpdateForm::FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState)
{
    if (Key != VK_ESCAPE)
        return;
    Key = 0;
    CalyraManagerButtonCloseClick(Sender);
}

void TOnlineUpdateForm::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_CLOSE && FBusy) {
        CloseWhenStopped();
        Message.Result = 0;
        return;
    }
    TFramelessForm::Dispatch(Message);
}
