// The one open project: the device settings, 128 route slots and the
// button-number table of 2048 rows shared by all routes (the POI in slot i of
// any route is reached by the button number of row i). The main window
// creates it into the global ProjectFile; every editor, the synchronizer, the
// summary and the transfer reach it there.
//
// Index arguments outside their table are refused quietly (false, null, an
// empty text or 0); nothing here raises.
#pragma once

#include "../platform/files/hostpath.h"
#include "../platform/vcl/classes.h"
#include "projectxmlvalues.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TCalyraProjectRoute;
class TCalyraProjectPOI;
class TCalyraSettings;
class TTableOfContents;
class TCountedMediaSet;
class TTntStringList;
class TZerlinXMLWriter;
class TZerlinXMLParser;
class TTargetRoot;
class TStream;
class TCalyraProjectMessagePack;
struct TRouteReadNotes;

// A message pack kept in the project (see CarryMessagePack).
struct TCarriedMessagePack {
    WideString Name;
    std::vector<WideString> Messages;
};

// Why a Load failed, for a caller that tells the person itself, naming the
// file (see Load).
struct TLoadFailure {
    // What the reading found wrong ("" when it has nothing to say, as for a
    // file that could not be opened).
    WideString Reason;
    // The person ended the load at one of its questions (a conversion, a
    // message pack's new name): nothing more needs saying.
    bool Declined = false;
};

class TCalyraProjectFile : public TObject {
public:
    static constexpr int MaxRoutes = 128;
    static constexpr int MaxButtonNumbers = 2048;
    // The product this program makes projects for.
    static constexpr char ProductNumber = 5;

    // MainForm (the main window) owns the progress box of long operations and
    // is repainted while it shows; it may be null.
    explicit TCalyraProjectFile(TComponent *MainForm);
    ~TCalyraProjectFile() override;
    AnsiString ClassName() const override { return "TCalyraProjectFile"; }

    // Clear, then not modified, not imported, no file name. The revision
    // text stays.
    void New();
    // Settings and record to their defaults (product byte 0), every button
    // number emptied, every route destroyed, no message pack carried. File
    // name, revision and flags stay.
    void Clear();
    void SetFileName(const WideString &FileName);
    WideString GetFileName() const;

    // Routes. Slots below the highest occupied one may be empty.
    // Highest occupied slot + 1; 0 without routes.
    int GetRouteCount() const;
    // The route in slot Index; null for an empty slot or outside 0..127.
    TCalyraProjectRoute *GetRoute(int Index) const;
    // Puts Route into slot Index, destroying the route that was there, and
    // takes it over. False, nothing changed and Route still the caller's,
    // when Index is outside 0..127, Route is null, Route belongs to another
    // project, or Route already sits in another slot. Route already in slot
    // Index: true, nothing changes.
    bool SetRoute(int Index, TCalyraProjectRoute *Route);
    // Destroys the route in slot Index (if any) and moves every route above
    // down by one slot. False outside 0..127.
    bool DeleteRoute(int Index);
    // Moves slot From's content (a route or nothing) to To; the slots between
    // shift one place toward From. Nothing outside 0..127 or when equal.
    void MoveRoute(int From, int To);
    // Exchanges two slots (either may be empty). Nothing outside 0..127.
    void SwapRoutes(int A, int B);
    // What closing the gaps between route slots did.
    struct TRouteCompaction {
        bool Moved = false;            // at least one route changed its slot
        bool StartupRouteDropped = false;  // the start-up route named an empty slot
    };
    // Moves the routes down into slots 0, 1, 2... in their order and moves
    // every reference to a route slot with them (the start-up route). A
    // reference to a slot that holds no route cannot be carried over: it is
    // dropped (the start-up route becomes "the route used last"), as it would
    // otherwise name whichever route lands in that slot. Nothing changes, and
    // nothing is dropped, when the routes already leave no gap. The modified
    // flag is not touched.
    TRouteCompaction CompactRouteSlots();

    // Button numbers of the 2048 rows, stored as given (unchecked); an empty
    // text clears the row. False outside 0..2047.
    bool SetButtonNumber(int Index, const AnsiString &Number);
    // The button number of row Index; empty for an empty row or outside 0..2047.
    AnsiString GetButtonNumber(int Index) const;
    int GetButtonNumberCount() const;
    // The highest row with a number; 0 when none (callers loop to it inclusive).
    int GetLastButtonNumberIndex() const;

    // Shortcuts into the device settings record.
    // -1: the player resumes the route last used; else the start-up route.
    void SetStartupRoute(int Route);
    int GetStartupRoute() const;
    // 0 none, 1 radio only, 2 infrared only, 3 both.
    int GetRemoteSendingDevice() const;
    // 0..7; other values are ignored (set) or read as 0 (get).
    void SetRouteSelectionMode(int Mode);
    int GetRouteSelectionMode() const;
    // The keypad map of Product 1..5; nothing for any other value.
    void SetDefaultKeyMap(int Product);
    void SetDefaultContrast();
    void SetDefaultFadeOutDuration();

    // Always 5, whatever the record holds.
    char GetProduct() const;
    // Writes Product into the record's product byte, any value.
    void SetProduct(char Product);
    // The program's own version ("5.0.0.8").
    static AnsiString GetProgramVersion();
    WideString GetRevision() const;
    void SetRevision(const WideString &Revision);
    bool IsModified() const;
    // Marks the project as differing from its file.
    void SetModified();
    // The project was read from a device configuration file.
    bool IsImported() const;
    // Never null.
    TCalyraSettings *GetSettings() const;
    // The device settings record holder; never null.
    TTableOfContents *GetTableOfContents() const;
    // The main window given to the constructor.
    TComponent *GetMainForm() const;

    // Counts and sizes over all routes, slots 127 down to 0. A size query
    // sets MissingCount to the number of media that are missing on disk;
    // missing media add nothing. Counted is handed to every media query.
    int GetPOICount() const;
    int GetAudioCount() const;
    int GetImageCount() const;
    int GetSubtitleCount() const;
    int GetVideoCount() const;
    uint64_t GetAudioSize(int &MissingCount, TTntStringList *Counted) const;
    uint64_t GetImageSize(int &MissingCount, TTntStringList *Counted) const;
    uint64_t GetSubtitleSize(int &MissingCount, TTntStringList *Counted) const;
    uint64_t GetVideoSize(int &MissingCount, TTntStringList *Counted) const;
    // The same with the counted names kept in a set (same answers; the
    // media objects must outlive the set).
    uint64_t GetAudioSize(int &MissingCount, TCountedMediaSet &Counted) const;
    uint64_t GetImageSize(int &MissingCount, TCountedMediaSet &Counted) const;
    uint64_t GetSubtitleSize(int &MissingCount, TCountedMediaSet &Counted) const;
    uint64_t GetVideoSize(int &MissingCount, TCountedMediaSet &Counted) const;
    // All media of the POIs that take part in the transfer. Refresh looks at
    // every file on disk again, with a progress box; otherwise only files
    // never looked at are examined.
    uint64_t GetTotalMediaSize(bool Refresh, int &MissingCount);
    // What a transfer of the whole project puts on the card: the media of
    // GetTotalMediaSize and the start-up media of the device settings, each
    // start-up file once; MissingCount counts the missing files of both.
    uint64_t GetCardMediaSize(bool Refresh, int &MissingCount);
    // One step of the size walk's progress box; nothing while no box shows.
    void MediaSizeProgress(TCalyraProjectPOI *POI);

    // Project files (projectfile_xml.cpp).
    // Writes the project file named by FileName (a path this system gave,
    // hostpath::Local: a "\" in it is part of a name); the old file is replaced
    // only when the whole document reached the disk. Clears Modified on
    // success; false (Modified unchanged) otherwise.
    bool Save();
    // Why the last Save failed, as a system error code (ERROR_PATH_NOT_FOUND,
    // ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ...); ERROR_SUCCESS (0) after a
    // Save that succeeded.
    uint32_t GetSaveError() const { return m_saveError; }
    // True when the project's file is the file this project was last read
    // from or saved to, and it has changed since (another window of the
    // program or another program saved it: it is another file now, or its
    // size or modification time differ), so that a Save would replace what
    // this project never held. False for a file this project neither read
    // nor wrote under its name (a new name, a project never saved), and for
    // a file that is gone.
    bool IsFileChangedOnDisk() const;
    // True when the project's name names a file (or a folder) that this
    // project neither read nor wrote under that name, so that a Save would
    // replace what it never held: the new name of a converted older
    // project where an earlier conversion is, or the name a new project
    // starts under where a file of it is. False for the file this project
    // last read or wrote (see IsFileChangedOnDisk), for an unnamed project
    // and where nothing is.
    bool IsOtherFileAtName() const;
    // Reads the project file (".calyra") or device configuration (".xml")
    // named by FileName, asking and warning through the message box; false on
    // any failure or refusal, with the project as it was before and nothing
    // written. The message packs the file brings are copied into the
    // "Messages" folder, and each copy told, only once the file has been
    // read and taken. FileName is a path this system gave
    // (hostpath::Local), as Save takes it. Source:
    // that file, opened by the caller (a card's configuration, reached
    // through no link), read from its start in place of opening FileName.
    // Without Failure, what made the file unreadable is shown in a message
    // box; with it, it is written there instead, for the caller's one
    // message.
    bool Load(TStream *Source = nullptr, TLoadFailure *Failure = nullptr);
    // Load of the file FileName, which becomes the project's name only when
    // it is read; a failure leaves the name as it was, with the rest.
    // BeforeTaking runs once the file is read, just before its content takes
    // the place of the project's (which is still whole then): views let go
    // of the routes and POIs they show.
    bool LoadFrom(const WideString &FileName, TStream *Source = nullptr, TLoadFailure *Failure = nullptr,
                  const std::function<void()> &BeforeTaking = nullptr);
    // The values of the file the last Load read that it did not take as
    // the file writes them (left out, a default in their place, read as
    // another value, a product this program does not know), in the order
    // met; none after a Load that failed.
    const projectxml::TValueNotes &GetLoadNotes() const { return m_loadNotes; }
    // The one message that tells them, naming that file; empty without
    // notes. The open shows it once the project is in place.
    WideString GetLoadNotesMessage() const;
    // Converts a version 4.2.0.0 document the parser holds.
    bool LoadFromLegacyXML(TZerlinXMLParser *Parser);
    // Writes Folder\calyra.xml and Folder\calyra_bak.xml (device form). True
    // only when both files were written whole and reached the disk; the
    // previous files stay as they were otherwise. Modified is not touched:
    // the project file itself is not written. On failure ErrorText names the
    // file that could not be written and gives the system's reason. With a
    // Root (a transfer's target held open), Folder lies below it and both
    // files are written as the transfer's copies are: reached from the root
    // through no symbolic link, and only while the root is the folder it was.
    bool ExportDeviceConfiguration(const WideString &Folder, WideString &ErrorText,
                                   std::shared_ptr<const TTargetRoot> Root = nullptr);
    // The parser's progress callback during Load.
    void ParserProgress(TObject *Sender);

    int GetProgressPosition() const { return m_progressPosition; }
    int GetProgressTotal() const { return m_progressTotal; }

    // Message packs the project carries itself: packs of its file that could
    // not be stored in the "Messages" folder beside the program (a folder
    // that cannot be written, a full disk, a name that cannot name a file).
    // The routes keep naming them; saves and exports write their texts in
    // place of a pack file's. Names are compared without regard to letter
    // case. Clear (and so New and every load) drops them.
    const TCarriedMessagePack *GetCarriedMessagePack(const WideString &Name) const;
    bool CarriesMessagePack(const WideString &Name) const { return GetCarriedMessagePack(Name) != nullptr; }
    void CarryMessagePack(const WideString &Name, const std::vector<WideString> &Messages);
    // Every pack the project carries, in no particular order.
    std::vector<TCarriedMessagePack> GetCarriedMessagePacks() const;

private:
    friend class TCalyraProjectRoute;
    friend class TCalyraProjectPOI;
    // A route's destructor empties its own slot (only when it holds it).
    void ForgetRoute(int Index, TCalyraProjectRoute *Route);
    void SetRouteIndex(int Slot);
    template <class Counted>
    uint64_t SumMediaSize(uint64_t (TCalyraProjectRoute::*Size)(int &, Counted) const, int &MissingCount,
                          Counted List) const;
    int SumCount(int (TCalyraProjectRoute::*Count)() const) const;
    bool WriteDocument(TZerlinXMLWriter &Writer, bool DeviceForm, const WideString &Folder);
    // Load's reading, into this project as it is (cleared first).
    bool ReadFile(TStream *Source, TLoadFailure *Failure);
    // Takes the content (routes, numbers, settings, names and flags) of
    // Other, which gets this one's.
    void TakeContentOf(TCalyraProjectFile &Other);
    bool ReadDocument(TZerlinXMLParser &Parser, bool &Updated43, bool &Converted);
    // The routes a load has placed, by slot: the label as stored and the
    // line of the route's index.
    struct TReadRoute {
        WideString StoredLabel;
        int IndexLine = 0;
    };
    using TReadRoutes = std::map<int, TReadRoute>;
    // Places Route in slot Index as a reader does and notes it in Read.
    // False, Route freed, when Index is no slot or a route read before has
    // it: a second route would take the first one's place, so the file is
    // refused with a message naming both lines.
    // Line: the route's element (Element, "Route" or "LNG"), named when the
    // route has no index.
    bool PlaceReadRoute(int Index, TCalyraProjectRoute *Route, const TRouteReadNotes &Notes, TReadRoutes &Read,
                        int Line, const WideString &Element);
    // Why a route reader refused its route (the notes it left), its POIs
    // being POIElement ("POI" or "CMN") elements.
    void ReportRouteRefused(const TRouteReadNotes &Notes, const WideString &POIElement);
    // "Error at line Line ==> Text", as every refusal of a line says it.
    void ReportRefusedAtLine(int Line, const WideString &Text);
    // Reads the number Value that Element holds at Line, as every number of
    // the file is read (projectxml::ReadNumberAt within Min..Max, Policy
    // and Default saying what becomes of a number it cannot take), and
    // notes a value not taken as written in the load's notes. True with Out
    // set when the number is taken, or its default stands in its place.
    // False for a number left out (bnIgnore), and for one that refuses the
    // file (bnRefuse): the file is then refused at Line, naming the text as
    // the file holds it and Element after the text of WhatKey ("Errors"
    // section: the kind of number and its range, ending in ":"), which a
    // refusing reader gives.
    bool ReadNumberAt(const WideString &Value, int Min, int Max, projectxml::TBadNumber Policy, int Default, int Line,
                      const WideString &Element, int &Out, const char16_t *WhatKey = nullptr);
    // Notes in the load's notes that Value of Element at Line was not
    // taken as written.
    void NoteValue(int Line, const WideString &Value, const WideString &Element, projectxml::TValueFate Fate,
                   const WideString &Result = WideString());
    // Reads the button code Value that Element holds at Line
    // (projectxml::ReadCodeAt): a text that names no button is no code, and
    // is noted in the load's notes as left out.
    uint32_t ReadCodeAt(const WideString &Value, int Line, const WideString &Element);
    // The button numbers a load has set, by row: the number and the line of
    // the row's index.
    using TReadButtonNumbers = std::map<int, std::pair<AnsiString, int>>;
    // Sets the number of row Index as a map reader does (a row outside the
    // map is passed over) and notes it in Read. False when a row read before
    // has another number: one of the two would be lost, so the file is
    // refused with a message naming both lines.
    bool PlaceReadButtonNumber(int Index, const AnsiString &Number, int Line, TReadButtonNumbers &Read);
    // An item of the button-number map as read: its index (when one was
    // taken), and its number with the line and text of its element.
    struct TReadMapItem {
        int Index = -1;
        bool IndexSeen = false;  // the item has an index element, taken or not
        int IndexLine = 0;
        AnsiString Number;
        WideString NumberText;
        int NumberLine = 0;
    };
    // Reads a child of a map's item: IndexElement (its row, left out and
    // noted when it is no row) or NumberElement (its button number).
    void ReadMapItemChild(TReadMapItem &Item, const WideString &Name, const WideString &Value, int Line,
                          const WideString &IndexElement, const WideString &NumberElement);
    // Places the number of a map's item (its element NumberElement) as
    // PlaceReadButtonNumber does; an item without a number is passed over,
    // and one without an index is left out and noted. False, with the
    // message, for a row that a row read before numbers otherwise.
    bool PlaceMapItem(const TReadMapItem &Item, const WideString &NumberElement, TReadButtonNumbers &Read);
    // The number a POI's Code gives its row (empty: none), placed as the map
    // reader places a row's number, against the rows the map and the POIs
    // read before have numbered, while a load reads its routes; elsewhere
    // simply set. False, with the message, when the row has another number.
    bool PlaceReadPOINumber(int Index, const AnsiString &Number, int Line);
    // Reads the settings element at Path (Settings, or CFG of an old
    // document, read by the old documents' reader when Legacy). A second such element with other
    // values would be passed over, so the file is then refused naming both
    // lines; one with the same values changes nothing. True without one.
    bool ReadSettingsElement(TZerlinXMLParser &Parser, const WideString &Path, bool Legacy, const WideString &Folder);
    // The message of a file refused because an index or a name is repeated:
    // Text (the kind of index) with the index or name, at Line, first read at
    // FirstLine.
    void ShowRepeatedIndex(const WideString &Text, int Index, int Line, int FirstLine);
    void ShowRepeatedIndex(const WideString &Text, const WideString &Name, int Line, int FirstLine);
    // Why the file being loaded cannot be read: shown in a box, or kept for
    // the caller of Load (the first reason counts).
    void ReportLoadFailure(const WideString &Text);
    // The person answered a question of the load with Cancel.
    void NoteLoadDeclined();
    // Gives the routes read labels a card can hold, each naming a folder of
    // its own: a route whose label is empty gets "Route" and its slot's
    // number; routes whose labels name one folder (CardNameKey) keep the
    // first label stored as it is, or else the first by slot, and the others
    // get a number. Marks the project modified and keeps the warning that
    // Load shows when a label was given.
    void MakeRouteLabelsUnique(const TReadRoutes &Read);
    // A name under which Pack can be written beside the program that neither
    // a pack file, a pack the project carries nor a pack the file being
    // read copies has; empty for a name that cannot name a file.
    WideString FreeMessagePackName(const TCalyraProjectMessagePack &Pack) const;
    // A pack the project carries, or one the file being read copies, has
    // Name (without regard to letter case).
    bool IsMessagePackNameTaken(const WideString &Name) const;
    // A pack of the file being read that is copied into the "Messages"
    // folder once the file is taken.
    struct TReadMessagePack {
        WideString Name;      // as the file names it
        WideString StoredAs;  // the name its file gets (the person agreed to another)
        std::vector<WideString> Messages;
        std::vector<TCalyraProjectRoute *> Routes;  // the routes that name it
    };
    // Writes the packs a file brought, each under its name, and tells the
    // person of each copy; a pack the folder does not take is carried by the
    // project instead, with one warning. The routes that name a pack given
    // another name name it so; Refused: the packs not written as their
    // names cannot name a file, told in one warning.
    void StoreReadMessagePacks(const std::vector<TReadMessagePack> &Packs, const std::vector<WideString> &Refused);

    TComponent *m_mainForm;
    std::unique_ptr<TTableOfContents> m_tableOfContents;
    WideString m_fileName;
    std::array<TCalyraProjectRoute *, MaxRoutes> m_routes{};
    bool m_modified = false;
    uint32_t m_saveError = 0;
    // The file (as the host names it) this project was last read from or
    // saved to, and its stamp then; an empty path while there is none.
    std::string m_stampedFile;
    hostpath::TFileStamp m_fileStamp;
    bool m_imported = false;
    std::unique_ptr<std::array<AnsiString, MaxButtonNumbers>> m_buttonNumbers;
    std::unique_ptr<TCalyraSettings> m_settings;
    int m_progressPosition = 0;
    int m_progressTotal = 0;
    WideString m_revision;
    WideString m_labelWarning;  // routes the last load named, for its warning
    // The rows numbered so far while a load reads its routes; null otherwise.
    TReadButtonNumbers *m_readNumbers = nullptr;
    // Where the running Load keeps its failure; null: it shows it.
    TLoadFailure *m_loadFailure = nullptr;
    bool m_loadTold = false;  // the reading has said why it failed, or was declined
    // Packs carried by the project itself, by upper-cased name.
    std::map<std::u16string, TCarriedMessagePack> m_carriedPacks;
    // What the reading of a file found to copy into the "Messages" folder,
    // and the packs it could not copy, for StoreReadMessagePacks.
    std::vector<TReadMessagePack> m_readPacks;
    std::vector<WideString> m_refusedPacks;
    // What the last Load did not take as written, and the file it read.
    projectxml::TValueNotes m_loadNotes;
    WideString m_loadNotesFile;
};

// The one open project; null while none exists.
extern TCalyraProjectFile *ProjectFile;

// Repaints a window at once (the main window, the progress box) while a long
// operation runs without a message loop. The shell installs the real one;
// without one nothing is repainted.
using TRepaintHook = std::function<void(TComponent *Window)>;
void SetProjectRepaintHook(TRepaintHook Hook);
// Repaints Window through the installed hook (nothing without one or for a
// null window).
void RepaintProjectWindow(TComponent *Window);
