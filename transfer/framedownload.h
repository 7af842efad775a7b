// The transfer tab: checks the project and writes it onto a card or into a
// folder through its file-copy component, and reads a card back.
#pragma once

#include "platform/vcl/forms.h"

#include <cstdint>

class TZerlinFileCopy;

// Position and range of one of the tab's progress bars.
struct TTransferProgress {
    int Max = 100;
    int Position = 0;
};

class TFrameDownload : public TFrame {
public:
    explicit TFrameDownload(TComponent *Owner);
    ~TFrameDownload() override;
    AnsiString ClassName() const override { return "TFrameDownload"; }

    // The tab's file-copy component (owned by the tab); the main window
    // relays its events.
    TZerlinFileCopy *GetFileCopy() const { return m_fileCopy; }

    // Shows the tab's state again (buttons, texts).
    void UpdateDisplay();
    // Ends the transfer state and tells the main window (WM_TRANSFER_FINISHED).
    void EndTransfer();
    // Starts the next queued command.
    void ExecuteNextCommand();

    bool TransferInProgress = false;
    // What the main window's progress relay updates.
    int64_t FProjectSize = 0;
    int64_t FBytesDone = 0;
    TTransferProgress ProgressBarFile;
    TTransferProgress ProgressBarTotal;
    WideString StaticTextFileSize;
    WideString StaticTextTotalSize;
    // The folder and file named in the error texts.
    WideString FCurrentDirectory;
    WideString FCopyTarget;

private:
    TZerlinFileCopy *m_fileCopy;
};

// The main window's frame; null while none exists.
extern TFrameDownload *FrameDownload;
