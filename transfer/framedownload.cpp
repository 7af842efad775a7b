#include "framedownload.h"

#include "components/zerlinfilecopy.h"
#include "shell/mainform/mainmessages.h"

TFrameDownload *FrameDownload = nullptr;

TFrameDownload::TFrameDownload(TComponent *Owner) : TFrame(Owner), m_fileCopy(new TZerlinFileCopy(this))
{
    SetName(u"FrameDownload");
    m_fileCopy->SetName(u"FileCopy");
}

TFrameDownload::~TFrameDownload() = default;

void TFrameDownload::UpdateDisplay() {}

void TFrameDownload::EndTransfer()
{
    TransferInProgress = false;
    // The main window unlocks its menus and tabs.
    if (auto *main = dynamic_cast<TWinControl *>(GetOwner()))
        SendMessage(main->GetHandle(), WM_TRANSFER_FINISHED, 0, 0);
}

void TFrameDownload::ExecuteNextCommand() {}
