/*
 * Holds the program's preferences in one object, gives them defaults, and moves them to and from a
 * registry key below the current user's root. Load and Save open the key and hand the ini wrapper
 * to ReadFrom and WriteTo, and they report any exception as a failure. ReadFrom mostly falls back
 * to the current field values, so absent keys keep the constructor's defaults. WriteTo first takes
 * the main form's bounds unless the window is maximised. PreferencesNotKeptText turns the registry
 * folder check into a translated message.
 */
#include "persistentparameters.h"

#include "../platform/locale/locale.h"
#include "../platform/registry/registry.h"
#include "../platform/win/syserror.h"
#include "translationengine.h"

#include <cstdio>

// Null at start; nothing in this file assigns it.
TPersistentParameters *PersistentParameters = nullptr;

namespace {
const char *const kRootKey = "Software\\Zerlin Zavirevi\\";

// Key name of one splitter slot, the base and index joined: ("SplitterPosition", 2) gives
// "SplitterPosition2".
AnsiString slotName(const char *base, int i) { return AnsiString(std::string(base) + std::to_string(i)); }
} // namespace

// Defaults for every value before any Load. The splitter arrays hold one entry per slot 0 to 3,
// and a position of -1 is also ReadFrom's default for each slot.
TPersistentParameters::TPersistentParameters(TControl *AMainForm, const AnsiString &ASubKey)
    : MainForm(AMainForm),
      SubKey(ASubKey),
      AudioFilesFilter("MP3 Files (.mp3)|*.mp3|Ogg Files (.ogg)|*.ogg|Wav Files (.wav)|*.wav|Flac Files (.flac)|*.flac|All Files (*.*)|*.*"),
      ImageFilesFilter("Images Files(*.jpg; *.bmp; *.png)|*.jpg;*.bmp;*.png|Jpg Files (.jpg)|*.jpg|Bmp Files (.bmp)|*.bmp|Png Files (.png)|*.png|All Files (*.*)|*.*"),
      SubtitleFilesFilter("Srt Files (.srt)|*.srt|All Files (*.*)|*.*"),
      VideoFilesFilter("Avi Files (.avi)|*.avi|Mp4 Files (.mp4)|*.mp4|Mkv Files (.mkv)|*.mkv|Mov Files (.mov)|*.mov|All Files (*.*)|*.*"),
      // Every desktop this runs on draws drop shadows and fades windows.
      IsWindowsXPOrLater(true),
      PlaySoundMessages(false),
      BlendWindows(true),
      ShowWizardAtStartUp(false),
      ShowSplashScreen(true),
      Maximized(false),
      Transparency(false),
      AutoCorrectDictionary(false),
      RememberActiveTab(false),
      AutoPlayback(false),
      FirstLaunch(true),
      NormalSizeLeft(0),
      NormalSizeTop(0),
      NormalSizeWidth(0),
      NormalSizeHeight(0),
      LastActiveTab(0),
      EnableWatchdog(false),
      EnableDeviceThreadLog(false),
      KeepFullFileNames(false),
      AutoOpenLastProject(false),
      SplitterSwapped{false, false, false, false},
      SplitterPosition{-1, -1, -1, -1},
      SplitterOrientation{true, false, true, false}
{
    // With a null MainForm the bounds stay 0, since GetMainFormBounds then returns false without
    // writing.
    GetMainFormBounds(MainForm, NormalSizeLeft, NormalSizeTop, NormalSizeWidth, NormalSizeHeight);
    // Language is the user's default id as four upper-case hex digits: 1033 gives "0x0409". An id
    // of 0 takes the fixed code instead.
    const LANGID id = locale_table::UserDefaultLangID();
    if (id == 0) {
        Language = "0x080C";
    } else {
        // Eight bytes hold "0x", four digits and the terminator for any id up to 0xFFFF.
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%04X", unsigned(id));
        Language = buf;
    }
}

TPersistentParameters::~TPersistentParameters() = default;

// Opens the program's key plus SubKey, creating it when absent. On false, Load and Save stop
// before touching any value.
bool TPersistentParameters::openKey(TRegistryIniFile &Ini) const
{
    // Each change of root closes the open key: the key is opened below the
    // current user's root.
    Ini.RegIniFile().SetRootKey(HKEY_LOCAL_MACHINE);
    Ini.RegIniFile().SetRootKey(HKEY_CURRENT_USER);
    return Ini.RegIniFile().OpenKey(AnsiString(kRootKey) + SubKey, true);
}

bool TPersistentParameters::Load()
{
    // The wrapper and key last only for this call. Any exception from opening or reading gives
    // false rather than propagating.
    try {
        TRegistryIniFile ini("Software");
        if (!openKey(ini))
            return false;
        return ReadFrom(&ini);
    } catch (...) {
        return false;
    }
}

bool TPersistentParameters::Save()
{
    try {
        // The store is written (and flushed to disk) once, with every value;
        // values written before a failure are written all the same.
        registry::TWriteBatch batch;
        TRegistryIniFile ini("Software");
        if (!openKey(ini))
            return false;
        const bool written = WriteTo(&ini);
        // True only when the batch commits and WriteTo succeeded. An exception anywhere, including
        // inside Commit, gives false.
        return batch.Commit() && written;
    } catch (...) {
        return false;
    }
}

// Each value's default is the field's current value except where a fixed default is given, so on a
// first Load absent keys keep the constructor's values.
bool TPersistentParameters::ReadFrom(TRegistryIniFile *Ini)
{
    if (!Ini)
        return false;
    // Each value is stored before the next is read, so that an error part
    // way keeps what was read so far.
    ShowSplashScreen = Ini->ReadBool("Options", "ShowSplashScreen", true);
    ShowWizardAtStartUp = Ini->ReadBool("Options", "ShowWizardAtStartUp", false);
    PlaySoundMessages = Ini->ReadBool("Options", "PlaySoundMessages", false);

    BlendWindows = Ini->ReadBool("Effects", "BlendWindows", true);
    Transparency = Ini->ReadBool("Effects", "Transparency", false);

    // A first start opens the main window maximised.
    Maximized = Ini->ReadBool("Metrics", "Maximized", true);
    NormalSizeLeft = Ini->ReadInteger("Metrics", "NormalSizeLeft", NormalSizeLeft);
    NormalSizeTop = Ini->ReadInteger("Metrics", "NormalSizeTop", NormalSizeTop);
    NormalSizeWidth = Ini->ReadInteger("Metrics", "NormalSizeWidth", NormalSizeWidth);
    NormalSizeHeight = Ini->ReadInteger("Metrics", "NormalSizeHeight", NormalSizeHeight);

    EnableWatchdog = Ini->ReadBool("System", "EnableWatchdog", false);
    EnableDeviceThreadLog = Ini->ReadBool("System", "EnableDeviceThreadLog", false);
    AutoCorrectDictionary = Ini->ReadBool("System", "AutoCorrectDictionary", false);

    // Port falls back to "COM1", not to its current value.
    Port = Ini->ReadString("Communication", "Port", "COM1");
    Language = Ini->ReadString("Options", "Language", Language);
    // Reads true only while nothing has been saved, because WriteTo always stores false.
    FirstLaunch = Ini->ReadBool("Options", "FirstLaunch", true);

    // Never read from the store: each Load resets both, matching the false and empty values that
    // WriteTo stores.
    AutoOpenLastProject = false;
    DefaultProject = AnsiString();

    ExplorerPath = Ini->ReadString("Paths", "ExplorerPath", ExplorerPath);
    AudioFilesFilter = Ini->ReadString("Support", "AudioFilesFilter", AudioFilesFilter);
    ImageFilesFilter = Ini->ReadString("Support", "ImageFilesFilter", ImageFilesFilter);
    SubtitleFilesFilter = Ini->ReadString("Support", "SubtitleFilesFilter", SubtitleFilesFilter);
    VideoFilesFilter = Ini->ReadString("Support", "VideoFilesFilter", VideoFilesFilter);

    KeepFullFileNames = Ini->ReadBool("Transfer", "KeepFullFileNames", KeepFullFileNames);
    LastActiveTab = Ini->ReadInteger("Editors", "LastActiveTab", LastActiveTab);
    RememberActiveTab = Ini->ReadBool("Editors", "RememberActiveTab", RememberActiveTab);
    AutoPlayback = Ini->ReadBool("Editors", "AutoPlayback", AutoPlayback);

    // Slots are read from 3 down to 0. Each slot reads only its own three keys, so the order does
    // not change the result.
    for (int i = 3; i >= 0; --i) {
        SplitterSwapped[i] = Ini->ReadBool("Metrics", slotName("SplitterSwapped", i), SplitterSwapped[i]);
        // Position defaults to -1 whatever the field held, unlike the other two slot values.
        SplitterPosition[i] = Ini->ReadInteger("Metrics", slotName("SplitterPosition", i), -1);
        SplitterOrientation[i] = Ini->ReadBool("Metrics", slotName("SplitterOrientation", i), SplitterOrientation[i]);
    }
    return true;
}

// Temporaries let a null MainForm leave the stored bounds as they were.
void TPersistentParameters::copyMainFormBounds()
{
    int l, t, w, h;
    if (GetMainFormBounds(MainForm, l, t, w, h)) {
        NormalSizeLeft = l;
        NormalSizeTop = t;
        NormalSizeWidth = w;
        NormalSizeHeight = h;
    }
}

// Returns true whenever Ini is given, because the results of the individual writes are not
// checked. Failures therefore show only through Save's commit or an exception.
bool TPersistentParameters::WriteTo(TRegistryIniFile *Ini)
{
    if (!Ini)
        return false;
    // A maximised window keeps the bounds it had before.
    if (!Maximized)
        copyMainFormBounds();

    Ini->WriteBool("Options", "ShowSplashScreen", ShowSplashScreen);
    Ini->WriteBool("Options", "ShowWizardAtStartUp", ShowWizardAtStartUp);
    Ini->WriteBool("Options", "PlaySoundMessages", PlaySoundMessages);
    Ini->WriteBool("Effects", "BlendWindows", BlendWindows);
    Ini->WriteBool("Effects", "Transparency", Transparency);
    Ini->WriteBool("Metrics", "Maximized", Maximized);
    Ini->WriteInteger("Metrics", "NormalSizeLeft", NormalSizeLeft);
    Ini->WriteInteger("Metrics", "NormalSizeTop", NormalSizeTop);
    Ini->WriteInteger("Metrics", "NormalSizeWidth", NormalSizeWidth);
    Ini->WriteInteger("Metrics", "NormalSizeHeight", NormalSizeHeight);
    Ini->WriteBool("System", "EnableWatchdog", EnableWatchdog);
    Ini->WriteBool("System", "EnableDeviceThreadLog", EnableDeviceThreadLog);
    Ini->WriteBool("System", "AutoCorrectDictionary", AutoCorrectDictionary);
    Ini->WriteString("Communication", "Port", Port);
    Ini->WriteString("Options", "Language", Language);
    Ini->WriteBool("Options", "FirstLaunch", false);
    Ini->WriteBool("Options", "AutoOpenLastProject", false);
    Ini->WriteString("Paths", "DefaultProject", "");
    Ini->WriteString("Paths", "ExplorerPath", ExplorerPath);
    Ini->WriteString("Support", "AudioFilesFilter", AudioFilesFilter);
    Ini->WriteString("Support", "ImageFilesFilter", ImageFilesFilter);
    Ini->WriteString("Support", "SubtitleFilesFilter", SubtitleFilesFilter);
    Ini->WriteString("Support", "VideoFilesFilter", VideoFilesFilter);
    Ini->WriteBool("Transfer", "KeepFullFileNames", KeepFullFileNames);
    Ini->WriteInteger("Editors", "LastActiveTab", LastActiveTab);
    Ini->WriteBool("Editors", "RememberActiveTab", RememberActiveTab);
    Ini->WriteBool("Editors", "AutoPlayback", AutoPlayback);
    // Same slot keys as ReadFrom, so each slot reads back into the same index.
    for (int i = 3; i >= 0; --i) {
        Ini->WriteBool("Metrics", slotName("SplitterSwapped", i), SplitterSwapped[i]);
        Ini->WriteInteger("Metrics", slotName("SplitterPosition", i), SplitterPosition[i]);
        Ini->WriteBool("Metrics", slotName("SplitterOrientation", i), SplitterOrientation[i]);
    }
    return true;
}

// Empty when the folder check finds no problem. Otherwise it gives the general not-kept text, a
// blank line, then the reason.
WideString PreferencesNotKeptText()
{
    const registry::TFolderState state = registry::CheckFolder();
    // Quotes the folder and ends the sentence, as in " '/home/u/.cfg'." The NoHome case omits it.
    const WideString folder = u" '" + WideString::FromUtf8(state.Folder) + u"'.";
    WideString why;
    switch (state.Problem) {
    case registry::TFolderProblem::None:
        return WideString();
    case registry::TFolderProblem::NoHome:
        why = TranslateText(u"Errors", u"PreferencesNoHome");
        break;
    case registry::TFolderProblem::OtherAccount:
        why = TranslateText(u"Errors", u"PreferencesFolderOfOtherAccount") + folder;
        break;
    case registry::TFolderProblem::OpenToOthers:
        why = TranslateText(u"Errors", u"PreferencesFolderOpenToOthers") + folder;
        break;
    case registry::TFolderProblem::Unusable: {
        // Trailing line breaks are trimmed from the system text, so "Permission denied" with a
        // final newline ends the message without an empty line.
        std::string reason = SystemErrorMessage(ErrorCodeFromErrno(state.Error));
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
            reason.pop_back();
        why = TranslateText(u"Errors", u"PreferencesFolderUnusable") + folder + u"\r\n\r\n" + WideString::FromUtf8(reason);
        break;
    }
    }
    return TranslateText(u"Errors", u"PreferencesNotKept") + u"\r\n\r\n" + why;
}
