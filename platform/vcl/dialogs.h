// The dialogs that ask a person something: the Unicode file choosers
// (TTntOpenDialog, TTntSaveDialog), the folder chooser
// (WideSelectDirectory), the text-input box (WideInputQuery) and the class
// library's plain ShowMessage.
//
// Every chooser goes through one replaceable chooser backend, the input box
// through an input backend, the plain boxes through the plain message-box
// backend of platform/win/msgbox.h. Without backends installed, choosers
// and input boxes answer Cancel and plain boxes their default button, so
// nothing ever waits for a person; the program installs the Qt ones with
// InstallQtDialogs, tests install scripted ones.
//
// The rules a chooser keeps whatever backend answers (default extension,
// files and folders that must exist, the overwrite question) are checked
// here, after the backend's answer; a refused answer shows the reason in a
// plain box and asks the backend again.
#pragma once

#include "classes.h"
#include "stringlist.h"

#include <functional>
#include <memory>
#include <vector>

// One entry of a chooser's filter list: its text and its patterns.
struct TFileFilter {
    WideString Text;
    std::vector<WideString> Patterns;  // "*.calyra", "*.*"
};

// Parses a filter of the class library's form "text|patterns|text|patterns":
// blanks around each "|" and around each ";"-separated pattern are dropped;
// an entry without patterns (a trailing text) is left out; an empty filter
// gives no entries.
std::vector<TFileFilter> ParseFileFilter(const WideString &Filter);

// Options of the file choosers, with the class library's names.
enum TOpenOption : unsigned {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofShowHelp = 1u << 4,
    ofNoValidate = 1u << 5,
    ofAllowMultiSelect = 1u << 6,
    ofExtensionDifferent = 1u << 7,
    ofPathMustExist = 1u << 8,
    ofFileMustExist = 1u << 9,
    ofCreatePrompt = 1u << 10,
    ofShareAware = 1u << 11,
    ofNoReadOnlyReturn = 1u << 12,
    ofNoTestFileCreate = 1u << 13,
    ofNoNetworkButton = 1u << 14,
    ofNoLongNames = 1u << 15,
    ofOldStyleDialog = 1u << 16,
    ofNoDereferenceLinks = 1u << 17,
    ofEnableIncludeNotify = 1u << 18,
    ofEnableSizing = 1u << 19,
    ofDontAddToRecent = 1u << 20,
    ofForceShowHidden = 1u << 21,
};
using TOpenOptions = unsigned;

// What a chooser asks the backend.
struct TChooserRequest {
    enum TKind { ckOpen, ckSave, ckFolder } Kind = ckOpen;
    WideString Title;              // empty: the backend's own title
    std::vector<TFileFilter> Filters;
    int FilterIndex = 1;           // 1-based, into Filters
    WideString DefaultExt;         // without the dot
    WideString FileName;           // proposed name (may hold a folder)
    WideString InitialDir;         // empty: the backend's choice
    TOpenOptions Options = 0;
};

// The backend's answer when the person chose: the chosen files (one, or
// several with ofAllowMultiSelect; the folder for ckFolder) as host paths,
// and the filter in use (1-based).
struct TChooserAnswer {
    std::vector<WideString> Files;
    int FilterIndex = 1;
};

// Shows a chooser; false when it was cancelled.
using TChooserBackend = std::function<bool(const TChooserRequest &Request, TChooserAnswer &Answer)>;
// Replaces the chooser backend (empty: every chooser is cancelled). Returns
// the previous one.
TChooserBackend SetChooserBackend(TChooserBackend Backend);

// The open chooser of the Unicode controls. Execute shows it with the
// properties below and, when the person chose, sets FileName (the first
// file), Files (every file), FilterIndex and the ofExtensionDifferent
// option, and returns true. Cancelling changes nothing and returns false.
class TTntOpenDialog : public TComponent {
public:
    explicit TTntOpenDialog(TComponent *Owner);
    ~TTntOpenDialog() override;
    AnsiString ClassName() const override { return "TTntOpenDialog"; }

    WideString Title;
    // "text|patterns|..." (see ParseFileFilter).
    WideString Filter;
    int FilterIndex = 1;
    // Added (with its dot) to a chosen name without an extension; compared
    // with the chosen extension for ofExtensionDifferent. A leading dot is
    // ignored.
    WideString DefaultExt;
    WideString FileName;
    WideString InitialDir;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
    TTntStringList *GetFiles() const { return m_files.get(); }

    virtual bool Execute();

protected:
    bool Run(TChooserRequest::TKind Kind);
    // The file that choosing File stands for (File itself here).
    virtual WideString Target(const WideString &File) const { return File; }

private:
    // The reason a chosen file is refused (empty: accepted).
    WideString Refusal(TChooserRequest::TKind Kind, const WideString &File) const;
    std::unique_ptr<TTntStringList> m_files;
};

// The save chooser: as the open chooser; with ofOverwritePrompt, choosing a
// file that exists asks (a plain Yes/No box) before it is accepted.
class TTntSaveDialog : public TTntOpenDialog {
public:
    explicit TTntSaveDialog(TComponent *Owner) : TTntOpenDialog(Owner) {}
    AnsiString ClassName() const override { return "TTntSaveDialog"; }
    bool Execute() override;

    // For a caller that writes a chosen name under another name (another
    // extension, say): gives that name for the chosen one, after the default
    // extension was added. The checks and the overwrite question are about
    // that name, and FileName and Files receive it. Empty: the chosen name.
    std::function<WideString(const WideString &Chosen)> WrittenName;

protected:
    WideString Target(const WideString &File) const override { return WrittenName ? WrittenName(File) : File; }
};

// The folder chooser: Caption above the folders, starting at Directory when
// it is set, else at Root (empty: the chooser's own choice; browsing is not
// confined to Root). When the person
// chose, Directory becomes the chosen folder without a trailing separator
// (the file-system root stays "/") and the result is true; cancelling
// leaves Directory and returns false.
bool WideSelectDirectory(const WideString &Caption, const WideString &Root, WideString &Directory);

// The text-input box: Caption, Prompt above an edit holding Value, OK and
// Cancel. OK puts the edit's text into Value and returns true; Cancel leaves
// Value and returns false.
bool WideInputQuery(const WideString &Caption, const WideString &Prompt, WideString &Value);

// Asks for a text; false when cancelled. Value holds the proposed text and
// receives the answer.
using TInputQueryBackend = std::function<bool(const WideString &Caption, const WideString &Prompt, WideString &Value)>;
// Replaces the input backend (empty: every input box is cancelled). Returns
// the previous one.
TInputQueryBackend SetInputQueryBackend(TInputQueryBackend Backend);

// The class library's plain message: Text with an OK button, the
// application's title as caption, no picture, never translated.
void ShowMessage(const WideString &Text);

// Installs the Qt backends: QFileDialog for the choosers, QInputDialog for
// the input box, QMessageBox for the plain boxes (shown above every window
// of the program; a call from another thread waits for the GUI thread).
void InstallQtDialogs();
// Removes every backend installed here (choosers, input, plain boxes).
void RemoveDialogBackends();
