// What the main window needs of the preferences, the translation engine and
// the project's files, in one place: the main window is built before some
// of them exist, and this is where they are plugged in.
#pragma once

#include "platform/vcl/controls.h"
#include "shell/core/translationengine.h"

#if __has_include("shell/core/persistentparameters.h")
#include "shell/core/persistentparameters.h"
#else
// The preferences the main window reads and writes, at their first-start
// values; nothing is stored yet.
class TPersistentParameters : public TObject {
public:
    TPersistentParameters(TControl *, const AnsiString &Key) : SubKey(Key) {}
    AnsiString ClassName() const override { return "TPersistentParameters"; }
    bool Load() { DefaultProject = AnsiString(); return false; }
    bool Save() { return false; }
    AnsiString SubKey;
    bool ShowSplashScreen = true;
    bool Maximized = false;
    bool Transparency = false;
    bool AutoCorrectDictionary = false;
    bool RememberActiveTab = false;
    bool FirstLaunch = false;
    bool EnableWatchdog = false;
    int NormalSizeLeft = 50;
    int NormalSizeTop = 50;
    int NormalSizeWidth = 975;
    int NormalSizeHeight = 697;
    int LastActiveTab = 0;
    AnsiString Language;
    AnsiString DefaultProject;
    AnsiString ExplorerPath;
};
extern TPersistentParameters *PersistentParameters;
#endif

// The engine with the packs in Folder, the language Language selected and
// record-missing mode as given.
TTranslationEngine *CreateTranslationEngine(const WideString &Folder, const AnsiString &Language, bool RecordMissing);
// The engine's current language ("" when it cannot tell).
AnsiString CurrentLanguage(TTranslationEngine *Engine);

// Reads the project named by ProjectFile's file name; false after a failure
// (the reading reports its own errors).
bool LoadProjectFile();
// Writes the project to its file name; false when writing fails.
bool SaveProjectFile();
