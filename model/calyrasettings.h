// The device settings of the one project: the four custom start-up media
// (logo, video, subtitle, jingle) over the project's device settings record,
// and the constant table of setting items from which the settings tab builds
// its category tree and the summary lists the items off their defaults.
#pragma once

#include "../platform/vcl/classes.h"

#include <vector>

class TTableOfContents;
class TFrameSettingsEditor;
class TZerlinXMLWriter;
class TZerlinXMLParser;
namespace projectxml {
struct TValueNotes;
}

// The editor frame kinds that edit the setting items.
enum TSettingsEditorKind {
    sekSelectSubCategory,
    sekTrackBar,
    sekBoolean,
    sekLogo,
    sekInteger,
    sekComboBox,
    sekKeyboard,
};

// A row of the settings table.
struct TSettingsItem {
    const char *Name;                  // identity, caption key, icon stem, editor item name
    int Level;                         // 0 the root, 1 a category, 2 a setting
    TSettingsEditorKind EditorClass;   // the frame that edits the item
};

constexpr int SettingsItemCount = 29;
// The table in tree order; a level-2 row belongs to the category above it.
extern const TSettingsItem SettingsItems[SettingsItemCount];

// Builds an editor frame of the given kind owned by Owner; null when that
// kind is not available.
using TSettingsEditorFactory = TFrameSettingsEditor *(*)(TSettingsEditorKind EditorClass, TComponent *Owner);
// Installs the factory that CreateItemEditor uses and returns the previous
// one. Until the settings editors install theirs there is none, and
// CreateItemEditor answers null.
TSettingsEditorFactory SetSettingsEditorFactory(TSettingsEditorFactory Factory);

class TCalyraSettings : public TObject {
public:
    // No record attached, the four paths empty.
    TCalyraSettings();
    ~TCalyraSettings() override;
    AnsiString ClassName() const override { return "TCalyraSettings"; }

    // Puts the attached record (if any) to its defaults and empties the four
    // paths; Contents stays attached.
    void Reset();

    static int GetItemCount() { return SettingsItemCount; }
    // Row Index of the settings table; null outside 0..28.
    static const TSettingsItem *GetItem(int Index);

    // A new editor frame for row Index, owned by Owner, that knows its item
    // and these settings and has loaded the record; translated when
    // Translate is set. The caller places, shows and frees it. Null for an
    // index outside 0..28 or when no frame of the row's kind can be made.
    TFrameSettingsEditor *CreateItemEditor(TComponent *Owner, int Index, bool Translate);

    // Whether row Index holds its default; ItemName gets the row's name.
    // Category rows always answer true; an index outside 0..28 answers true
    // and leaves ItemName alone.
    bool IsItemDefault(int Index, WideString &ItemName);

    // The Settings element (calyrasettings_xml.cpp). The writers write it at
    // the writer's depth; BaseFolder (with its trailing separator) resolves
    // ".\" media paths. Both give the same output, but that the project's
    // also keeps the settings only hand-made files and old documents set
    // (UseStandby, the back light while playing, KeyboardBeepMode) where they
    // are off their defaults; false without Contents or when a write fails.
    // ErrorText is left alone.
    bool SaveToXML(TZerlinXMLWriter *Writer, const WideString &BaseFolder);
    bool ExportToXML(TZerlinXMLWriter *Writer, const WideString &BaseFolder, WideString &ErrorText);
    // Reads the children of the Settings element (the parser stands just
    // after its first report); false only without Contents. A value that
    // its item does not take leaves the field as it was (or has the item's
    // default stand in its place) and is noted in Notes, when given. The
    // keypad map is read whatever the product.
    bool LoadFromXML(TZerlinXMLParser *Parser, const WideString &BaseFolder,
                     projectxml::TValueNotes *Notes = nullptr);
    // Reads the children of the CFG element of a version 4.2.0.0 document,
    // noting as LoadFromXML does; false only without Contents.
    bool LoadFromLegacyXML(TZerlinXMLParser *Parser, const WideString &ProjectFolder,
                           projectxml::TValueNotes *Notes = nullptr);

    // The project's device settings record holder; not owned.
    TTableOfContents *Contents = nullptr;
    // Full paths of the custom start-up media; empty = none.
    WideString LogoFile;
    WideString VideoFile;
    WideString SubtitleFile;
    WideString JingleFile;
    // The keypad map was read from a file that names a product this program
    // does not know: the project file keeps it (the players' configuration
    // carries the keypad of the products 1 to 5 alone). Reset clears it.
    bool KeyMapOfUnknownProduct = false;
    // The start-up media a transfer copies, in the order it copies them:
    // each path that is set (logo, jingle, video, subtitle).
    std::vector<WideString> StartUpMedia() const;
};
