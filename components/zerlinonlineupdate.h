// Online update: finds out whether a newer version of the program exists,
// downloads the update file and starts it.
//
// The address of the version-information text is the last line of "URL.txt"
// beside the program, "{APP}" (any letter case) standing for ApplicationName.
// The text holds lines "Key=Value"; the keys read are "ApplicationName",
// "LatestVersion", "LatestURL" and "LatestSHA256". A downloaded file is
// started only when its size equals the size the server announced and its
// SHA-256 equals "LatestSHA256"; it is kept under a name of safe characters
// in a private folder below LocalPath and started directly, not through a
// shell. Every call blocks the calling thread until its requests are over.
#pragma once

#include "platform/vcl/classes.h"

#include <cstdint>
#include <functional>

// (Sender, bytes received so far, total bytes announced).
using TDownloadProgressionEvent = std::function<void(TObject *Sender, int Position, int Range)>;

class TZerlinOnlineUpdate : public TComponent {
public:
    explicit TZerlinOnlineUpdate(TComponent *AOwner);
    // Removes the private download folder when nothing was left in it.
    ~TZerlinOnlineUpdate() override;
    AnsiString ClassName() const override { return "TZerlinOnlineUpdate"; }

    // True while a check or download runs; calls made meanwhile (from an
    // event handled during the request) return false.
    bool GetBusy() const { return m_busy; }
    const AnsiString &GetApplicationName() const { return m_applicationName; }
    // A different name (exact comparison) clears the results of the last check.
    void SetApplicationName(const AnsiString &Value);
    const AnsiString &GetLatestVersion() const { return m_latestVersion; }
    const AnsiString &GetUpdateURL() const { return m_updateURL; }
    // Not read by any operation; the check takes its address from "URL.txt".
    const AnsiString &GetURLTemplate() const { return m_urlTemplate; }
    void SetURLTemplate(const AnsiString &Value) { m_urlTemplate = Value; }
    // The update file's size from the server's Content-Length, 0 when none.
    uint32_t GetUpdateFileSize() const { return m_updateFileSize; }
    // The folder below which downloads are kept; "%NAME%" variables allowed.
    const AnsiString &GetLocalPath() const { return m_localPath; }
    void SetLocalPath(const AnsiString &Value) { m_localPath = Value; }

    TDownloadProgressionEvent OnNotifyDownloadProgression;

    // The version check. Raises Exception when ApplicationName is empty, is
    // "{APP}" or contains it; every other failure gives false with the
    // results cleared. True: LatestVersion, UpdateURL and UpdateFileSize hold
    // the server's answer.
    bool CheckForUpdate(TObject *Sender);
    // Downloads UpdateURL to FullLocalFileName; false when there is no
    // UpdateURL or the transfer failed (nothing is left then).
    bool DownloadUpdate(TObject *Sender);
    // Starts the downloaded file when it exists, its size equals
    // UpdateFileSize and its SHA-256 equals the check's "LatestSHA256";
    // false otherwise or when it cannot be started. Does not wait for it.
    bool UpdateNow(TObject *Sender);

    // The value of Key in the version text: the rest of the first line that
    // begins with Key + "=" (letter case of the key ignored, nothing trimmed);
    // Default when Key is empty or no line matches.
    AnsiString GetKeyValue(const AnsiString &Key, const AnsiString &Default) const;
    // The same lookup in the last HEAD answer's header lines with ": ".
    AnsiString GetHeaderTag(const AnsiString &Key, const AnsiString &Default) const;
    // Reads FileName and puts the text after its last line feed (all of it
    // when there is none) into Result; false when it cannot be read.
    bool GetURLPath(const AnsiString &FileName, AnsiString &Result) const;
    // The file name part of a URL: "/" counts as "\", "%20" becomes a blank,
    // the result is what follows the last "\" or ":".
    AnsiString GetFileNameFromURL(const AnsiString &URL) const;
    // The download's local path: the expanded LocalPath, the private folder
    // (made on first use, readable by the user only) and the safe form of
    // UpdateURL's file name. Empty when the private folder cannot be made.
    AnsiString GetFullLocalFileName();
    // Progress of the HTTP component during a download.
    void OnNMHTTPPacketReceived(TObject *Sender);

private:
    void ClearResults();
    bool RunCheck();
    bool DownloadIsGenuine(const std::string &Path) const;

    bool m_busy = false;
    AnsiString m_applicationName;
    AnsiString m_versionText;
    AnsiString m_headerText;
    AnsiString m_latestVersion;
    AnsiString m_updateURL;
    AnsiString m_latestSHA256;
    AnsiString m_urlTemplate;
    uint32_t m_updateFileSize = 0;
    AnsiString m_localPath;
    std::string m_privateBase;    // the expanded LocalPath the folder was made in
    std::string m_privateFolder;
};
