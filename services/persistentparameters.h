// The user's preferences: window metrics, effects, start-up options, the
// interface language, the media file filters, the last explorer folder and
// the splitters of the points-of-interest tab. One object, the global
// PersistentParameters, created and loaded by the main window and saved when
// it goes. The values live in the registry of the current user below
// "Software\Zerlin Zavirevi\" + SubKey, one subkey per section.
#pragma once

#include "../platform/vcl/classes.h"

class TControl;
class TRegistryIniFile;

class TPersistentParameters : public TObject {
public:
    // Sets every field to its first-start value; reads nothing. The
    // NormalSize fields take MainForm's bounds (0 without a window).
    TPersistentParameters(TControl *MainForm, const AnsiString &SubKey);
    ~TPersistentParameters() override;
    AnsiString ClassName() const override { return "TPersistentParameters"; }

    // Open the key (creating it) and read or write every value; true when
    // all of them were read or written. A registry error ends the pass at
    // that value: earlier values keep what was read or written, later ones
    // their previous state. Never throws.
    bool Load();
    bool Save();
    // The two passes over an open ini-file object. A value of an unexpected
    // type raises out of ReadFrom; WriteTo raises when the store cannot be
    // written. Both return false for a null object.
    bool ReadFrom(TRegistryIniFile *Ini);
    bool WriteTo(TRegistryIniFile *Ini);

    TControl *MainForm;  // not owned
    AnsiString SubKey;
    AnsiString AudioFilesFilter;
    AnsiString ImageFilesFilter;
    AnsiString SubtitleFilesFilter;
    AnsiString VideoFilesFilter;
    bool IsWindowsXPOrLater;
    bool PlaySoundMessages;
    bool BlendWindows;
    bool ShowWizardAtStartUp;
    bool ShowSplashScreen;
    bool Maximized;
    bool Transparency;
    bool AutoCorrectDictionary;
    bool RememberActiveTab;
    bool AutoPlayback;
    bool FirstLaunch;
    int NormalSizeLeft;
    int NormalSizeTop;
    int NormalSizeWidth;
    int NormalSizeHeight;
    int LastActiveTab;
    bool EnableWatchdog;
    bool EnableDeviceThreadLog;
    bool KeepFullFileNames;
    bool AutoOpenLastProject;
    AnsiString Language;
    AnsiString Port;
    AnsiString DefaultProject;
    AnsiString ExplorerPath;
    bool SplitterSwapped[4];
    int SplitterPosition[4];
    bool SplitterOrientation[4];

private:
    bool openKey(TRegistryIniFile &Ini) const;
    void copyMainFormBounds();
};

extern TPersistentParameters *PersistentParameters;

// What the person is told when no folder of this account can hold the
// preferences (no home folder is known, or the folder belongs to another
// account or is open to others, or cannot be reached): they then stay in
// memory until the program ends. The text names the folder and why; empty
// when the preferences can be stored.
WideString PreferencesNotKeptText();

// The bounds of a window for the preferences; false without a window.
bool GetMainFormBounds(TControl *Form, int &Left, int &Top, int &Width, int &Height);
