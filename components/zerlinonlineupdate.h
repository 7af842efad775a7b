// Online update: finds out whether a newer version of the program exists,
// downloads the update file and starts it.
//
// The address of the version-information text is the last line of "URL.txt"
// beside the program that holds text, "{APP}" (any letter case) standing for
// ApplicationName. Both texts may begin with a UTF-8 byte-order mark, which
// is passed over. The version text holds lines "Key=Value"; the keys read are
// "ApplicationName", "LatestVersion" (four numbers, "5.0.1.0"), "LatestURL"
// and "LatestSHA256". A download is kept only when its size equals the size
// the server announced and its SHA-256 equals "LatestSHA256", and started
// only when it still does; it is kept under a name of safe characters in a
// private folder below LocalPath and started directly, not through a shell.
// A download that was not started is removed with the component; the folders
// of earlier runs (a program that was killed) are removed by the next check.
// Every call blocks the calling thread until its requests are over; Cancel,
// from an event handled meanwhile, stops it.
#pragma once

#include "platform/vcl/classes.h"

#include <cstdint>
#include <functional>

// (Sender, bytes received so far, total bytes announced).
using TDownloadProgressionEvent = std::function<void(TObject *Sender, int Position, int Range)>;

class TNMHTTP;

// Why the last check, download or start failed.
enum TUpdateError {
    ueNone,
    ueNoAddress,         // "URL.txt" is missing or unreadable, or holds no http or https address
    ueCannotConnect,     // the server cannot be reached (down, no network)
    ueNotHttp,           // the server took the request but gave no HTTP answer (it hung up, or speaks another protocol)
    ueNotTrusted,        // the server's certificate is not trusted, or it sent the request on to a less safe address
    ueHandshakeFailed,   // an https server was reached but made no secure connection (hung up, kept silent, no TLS)
    ueAnswerCut,         // the answer broke off before the length it announced
    ueTimeout,           // the server did not answer in time
    ueServerError,       // the server answered with an error status (GetLastStatus)
    ueWrongApplication,  // the version text is another application's
    ueNotUnderstood,     // not a version text: too long, a key missing, a version that is not four numbers
    ueCancelled,         // stopped by Cancel
    ueCannotVerify,      // the check gave no size or no SHA-256 to check a download against
    ueDownloadFailed,    // the download was not received whole (GetLastStatus when the server refused it)
    ueDownloadMismatch,  // the download is not what the server announced: another length, size or SHA-256
    ueCannotSaveDownload, // the download folder does not exist, cannot be written or is full (GetLastSystemError)
    ueNoExecFolder,      // programs cannot be started from the download folder (its file system is mounted noexec)
    ueCannotStart,       // no genuine download to start, or the start failed (GetLastSystemError)
};

class TZerlinOnlineUpdate : public TComponent {
public:
    explicit TZerlinOnlineUpdate(TComponent *AOwner);
    // Removes the private download folder, with a download that was not
    // started.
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
    // The folder below which downloads are kept; "%NAME%" variables allowed
    // (an empty TEMP is the host's temporary folder, see environment.h).
    const AnsiString &GetLocalPath() const { return m_localPath; }
    void SetLocalPath(const AnsiString &Value) { m_localPath = Value; }

    // The longest each request of a check may take, its whole answer
    // included (milliseconds).
    int RequestTimeoutMs = 30000;
    // The most a version text may hold (bytes); a longer answer is refused
    // the moment it is longer.
    static constexpr int64_t kMaxVersionTextBytes = 64 * 1024;

    TDownloadProgressionEvent OnNotifyDownloadProgression;

    // The version check. Raises Exception when ApplicationName is empty, is
    // "{APP}" or contains it; every other failure gives false with the
    // results cleared and GetLastError saying why. True: LatestVersion (its
    // blanks trimmed), UpdateURL and UpdateFileSize hold the server's answer.
    // Removes the download folders that earlier runs left behind.
    bool CheckForUpdate(TObject *Sender);
    // Whether the last check gave what a download is checked against: the
    // update's size and a SHA-256 of 64 hexadecimal digits ("LatestSHA256").
    // Without them DownloadUpdate downloads nothing (ueCannotVerify).
    bool CanVerifyDownload() const;
    // Downloads UpdateURL to FullLocalFileName; true when the file is whole
    // and matches the size and SHA-256 the check announced. False (nothing
    // is left then) when there is no UpdateURL, nothing to check the file
    // against, the transfer failed or was cancelled, or the file does not
    // match; an answer without a length, or with another one than the check
    // announced, stops at once. Nothing is asked of the server when the
    // download folder lies on a file system that lets no program start
    // (ueNoExecFolder): the update could not be started from there.
    bool DownloadUpdate(TObject *Sender);
    // Starts the downloaded file when it exists, its size equals
    // UpdateFileSize and its SHA-256 equals the check's "LatestSHA256";
    // false otherwise or when it cannot be started (GetLastSystemError then
    // holds the system's reason). Does not wait for it.
    bool UpdateNow(TObject *Sender);
    // Stops the running check or download (from an event handled while it
    // runs): it then returns false with ueCancelled. Nothing when none runs.
    void Cancel();
    // Why the last CheckForUpdate, DownloadUpdate or UpdateNow failed; ueNone
    // after a success. A call refused because another one runs changes
    // nothing.
    TUpdateError GetLastError() const { return m_lastError; }
    // The HTTP status of the answer that refused the request; 0 when none did.
    int GetLastStatus() const { return m_lastStatus; }
    // Why the system refused to start the update, or to make or write the
    // download in its folder (an errno value); 0 when it did not say or
    // nothing was refused.
    int GetLastSystemError() const { return m_lastSystemError; }
    // The folder below which downloads are kept: LocalPath expanded, as a
    // host path.
    AnsiString GetDownloadFolder() const { return AnsiString(DownloadBase()); }
    // Where the address is read from: "URL.txt" beside the program.
    static AnsiString GetAddressFileName();

    // The value of Key in the version text: the rest of the first line that
    // begins with Key + "=" (letter case of the key ignored, nothing trimmed);
    // Default when Key is empty or no line matches.
    AnsiString GetKeyValue(const AnsiString &Key, const AnsiString &Default) const;
    // The same lookup in the last HEAD answer's header lines with ": ".
    AnsiString GetHeaderTag(const AnsiString &Key, const AnsiString &Default) const;
    // Reads FileName and puts its last line that holds text, blanks around
    // it left out, into Result (empty when no line does); false when it
    // cannot be read.
    bool GetURLPath(const AnsiString &FileName, AnsiString &Result) const;
    // The file name part of a URL: "/" counts as "\", "%20" becomes a blank,
    // the result is what follows the last "\" or ":".
    AnsiString GetFileNameFromURL(const AnsiString &URL) const;
    // The download's local path: the expanded LocalPath, the private folder
    // (made on first use, readable by the user only, and made anew where it
    // was removed meanwhile) and the safe form of UpdateURL's file name.
    // Empty when the private folder cannot be made (GetLastSystemError then
    // says why).
    AnsiString GetFullLocalFileName();
    // Progress of the HTTP component during a download.
    void OnNMHTTPPacketReceived(TObject *Sender);

private:
    struct CallScope;
    struct RequestScope;
    std::string DownloadBase() const;
    void ClearResults();
    bool Fail(TUpdateError Error, int Status = 0);
    bool RunCheck();
    bool DownloadIsGenuine(const std::string &Path) const;
    void RemoveDownload();
    void ReleaseFolder();
    // Whether the private folder still stands at its name; one that was
    // removed (or replaced) meanwhile is forgotten, and false.
    bool KeepsFolder();

    bool m_busy = false;
    bool m_cancelled = false;
    TNMHTTP *m_http = nullptr;  // the running request
    TUpdateError m_lastError = ueNone;
    int m_lastStatus = 0;
    int m_lastSystemError = 0;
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
    int m_folderLock = -1;        // held while the folder is ours
    std::string m_download;       // the file DownloadUpdate kept
    bool m_started = false;       // ... and UpdateNow started
};
