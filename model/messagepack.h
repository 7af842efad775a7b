// Visitor message packs: eight short texts that the players show, kept as
// one 512-byte file per pack in the "Messages" folder beside the program.
// Routes only name their pack; pack objects live while a project is saved,
// exported or loaded.
#pragma once

#include "../platform/vcl/classes.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TCalyraProjectFile;
class TZerlinXMLWriter;
class TZerlinXMLParser;
namespace hostpath {
struct TFileStamp;
}

class TCalyraProjectMessagePack : public TObject {
public:
    // Number of messages in a pack file, their size in UTF-16 units, and the
    // size of the file.
    static constexpr int MessageCount = 8;
    static constexpr int MessageLength = 32;
    static constexpr int FileSize = MessageCount * MessageLength * 2;

    TCalyraProjectMessagePack(TCalyraProjectFile *Owner, const WideString &Name);
    ~TCalyraProjectMessagePack() override;
    AnsiString ClassName() const override { return "TCalyraProjectMessagePack"; }

    // Empties the name and the messages.
    void Clear();
    // Reads the file of Name: afterwards the pack holds exactly 8 messages, a
    // line break shown as "||". False (messages kept) for an empty or unusable
    // name, a missing file or a read error. A short file reads as if padded
    // with zeros; bytes after the first 512 are ignored; a message never ends
    // in the first half of a character of two units. Name is not stored.
    bool LoadFromFile(const WideString &Name);
    // The same, Read then holding the stamp of the file as it was read
    // (untouched on failure), for a writer that must not replace a file
    // that changed since (hostpath::ChangedSince).
    bool LoadFromFile(const WideString &Name, hostpath::TFileStamp &Read);
    // Writes the first 8 messages (cut to 32 units between characters, "||"
    // as CR LF) as the file of Name. The file is replaced whole or not at
    // all: the data goes to a temporary file that is renamed over it once it
    // reached the disk. False, the previous file intact and no file left
    // behind, for an empty or unusable name, a read-only file, or a failed
    // create, write or flush; ErrorText then receives the system's reason.
    bool SaveToFile(const WideString &Name);
    bool SaveToFile(const WideString &Name, WideString &ErrorText);
    // True when the file of Name exists and its 8 messages equal the first 8
    // of the pack exactly, messages the pack lacks counting as empty.
    bool IsSameAsFile(const WideString &Name) const;
    // The messages that the pack's file holds otherwise than the pack, each
    // with its index (from 0) and the text the file gives back: a message of
    // more than 32 units is cut to 32 between characters, a CR LF in it
    // reads back as "||", and the messages after the eighth are not kept
    // (empty text). Empty when the file holds every message as it is.
    std::vector<std::pair<int, WideString>> MessagesChangedByFile() const;
    // A name under which the pack can be written without overwriting another
    // pack: Name when its file does not exist, else Name without its trailing
    // digits, a blank (unless that ends in one) and the local time
    // "yyyymmddhhnn" ("Guide2" gives "Guide 202612102045") and, if that is
    // taken too, a counter. Empty for an empty or unusable name. The folder
    // is read once for all the names it tries.
    WideString GetFreeName() const;

    // The MessagePack element (messagepack_xml.cpp): "Name" and one
    // "Messages" per message; both writers give the same output. The reader
    // empties the pack first and is true when a name was read.
    bool SaveToXML(TZerlinXMLWriter *Writer);
    bool ExportToXML(TZerlinXMLWriter *Writer);
    bool LoadFromXML(TZerlinXMLParser *Parser);

    TCalyraProjectFile *Owner;     // not owned, not used by the pack
    WideString Name;               // also the file name without ".lng"
    std::vector<WideString> Messages;
};

// True when Name can name a pack file: not empty, not "." or "..", and no
// "/", "\", ":" or NUL in it. Other characters (blanks, brackets, letters of
// any script) are fine: "English (System)" is a valid name.
bool IsValidMessagePackName(const WideString &Name);

// The host path of the file of pack Name ("Messages/<Name>.lng" beside the
// program, found without regard to case); empty for an unusable name.
std::string MessagePackFilePath(const WideString &Name);

// The file's read-only attribute: the owner-write permission bit. False for
// a missing file.
bool IsMessagePackFileReadOnly(const WideString &Name);

// True for the program's own packs, which a project never brings into the
// folder: a pack whose file there has the read-only attribute (found without
// regard to letter case), or whose name ends in "(System)" in any letter
// case.
bool IsSystemMessagePack(const WideString &Name);
// True when the "Messages" folder holds a pack file of exactly this name,
// letter case included: the program has this pack. A file whose name
// differs only in case (which the look-ups above would find) does not
// count.
bool HasMessagePackFileOfName(const WideString &Name);

// The local time GetFreeName stamps names with. Tests install a clock of
// their own; an empty function puts the system's local time back.
struct TMessagePackClockTime {
    int Year;
    int Month;
    int Day;
    int Hour;
    int Minute;
};
using TMessagePackClock = std::function<TMessagePackClockTime()>;
void SetMessagePackClock(TMessagePackClock Clock);
