// Project files: save, load (with the conversion of version 4.2.0.0
// documents) and the device configuration export.
#include "projectfile.h"

#include "../platform/files/hostpath.h"
#include "../platform/files/safefile.h"
#include "../platform/files/targetroot.h"
#include "../platform/vcl/utf16units.h"
#include "../platform/win/syserror.h"
#include "../services/messagebox.h"
#include "../services/processbox.h"
#include "../services/translationengine.h"
#include "calyrasettings.h"
#include "calyrautils.h"
#include "filenameparts.h"
#include "messagepack.h"
#include "nativerecords.h"
#include "projectroute.h"
#include "projectxmlvalues.h"
#include "zerlinxmlparser.h"
#include "zerlinxmlwriter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <set>
#include <typeinfo>
#include <vector>

using namespace projectxml;

namespace {

// Writes every byte to both files; a write counts only when both took all.
// The first file that fell short is noted with the system's reason.
class TTwinStream : public TStream {
public:
    TTwinStream(TStream *A, TStream *B) : m_a(A), m_b(B) {}
    int64_t Read(void *, int64_t) override { return 0; }
    int64_t Write(const void *Buffer, int64_t Count) override
    {
        errno = 0;
        const int64_t a = m_a->Write(Buffer, Count);
        note(a, Count, 1);
        errno = 0;
        const int64_t b = m_b->Write(Buffer, Count);
        note(b, Count, 2);
        return a == Count && b == Count ? Count : 0;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return -1; }
    // 0 while both took everything, else 1 or 2 for the first that did not.
    int GetFailed() const { return m_failed; }
    int GetError() const { return m_error; }

private:
    void note(int64_t Written, int64_t Count, int Which)
    {
        if (Written == Count || m_failed)
            return;
        m_failed = Which;
        m_error = errno ? errno : EIO;
    }

    TStream *m_a;
    TStream *m_b;
    int m_failed = 0;
    int m_error = 0;
};

// The message for a configuration file that could not be written: the
// file as the host names it, then the system's reason.
WideString ExportErrorText(const WideString &File, int Error)
{
    return TranslateText(u"Errors", u"FileTransferError") + u" '" + hostpath::FromHost(hostpath::ToHost(File)) +
           u"'.\r\n\r\n" + GetSystemErrorText(int(ErrorCodeFromErrno(Error ? Error : EIO)));
}

// What the file of Pack will hold otherwise than Pack, after the text that
// says so: one line for each message its file changes (the number and the
// text as the file holds it), one for the messages after the eighth, which
// it does not keep. Empty when the file holds every message as it is.
WideString MessagesChangedText(const TCalyraProjectMessagePack &Pack)
{
    const std::vector<std::pair<int, WideString>> changed = Pack.MessagesChangedByFile();
    if (changed.empty())
        return WideString();
    // The text tells how a line break is written: its "||" are shown.
    WideString text = u"\r\n\r\n" + TranslateTextKeepingBars(u"Warnings", u"MessagePackTextsChanged");
    for (const auto &[index, stored] : changed)
        if (index < TCalyraProjectMessagePack::MessageCount)
            text += u"\r\n" + Dec(index + 1) + u": \"" + stored + u"\"";
    const int count = int(Pack.Messages.size());
    if (count > TCalyraProjectMessagePack::MessageCount)
        text += u"\r\n" + Dec(TCalyraProjectMessagePack::MessageCount + 1) +
                (count > TCalyraProjectMessagePack::MessageCount + 1 ? u"-" + Dec(count) : WideString()) + u": " +
                TranslateText(u"Warnings", u"MessagesNotKept");
    return text;
}

// The file name with Addition put before its extension: "tour.calyra" with
// " Updated" gives "tour Updated.calyra".
WideString WithAddition(const WideString &FileName, const WideString &Addition)
{
    const WideString ext = MediaFileExt(FileName);
    return FileName.SubString(1, FileName.Length() - ext.Length()) + Addition + ext;
}

// Paths the load searches for, so that the checking pass notes their places.
const std::vector<WideString> kSearchedPaths = {
    u"/CALYRA_PROJECT/VER",   u"/CALYRA_PROJECT/Product",  u"/CALYRA_PROJECT/Revision",
    u"/CALYRA_PROJECT/Settings", u"/CALYRA_PROJECT/Map",   u"/CALYRA_PROJECT/Map/Item",
    u"/CALYRA_PROJECT/Route", u"/CALYRA_PROJECT/MessagePack", u"/CALYRA_PROJECT/CFG",
    u"/CALYRA_PROJECT/MAP",   u"/CALYRA_PROJECT/MAP/BTN",  u"/CALYRA_PROJECT/LNG",
};

} // namespace

bool TCalyraProjectFile::WriteDocument(TZerlinXMLWriter &W, bool DeviceForm, const WideString &Folder)
{
    WideString ignored;
    if (!W.OpenElement(u"CALYRA_PROJECT") || !W.WriteElement(u"VER", GetProgramVersion().ToWide()) ||
        !W.WriteElement(u"Product", Dec(GetProduct())) || !W.WriteElement(u"Name", DocumentName(m_fileName)) ||
        !W.WriteElement(u"Revision", m_revision) ||
        !(DeviceForm ? m_settings->ExportToXML(&W, Folder, ignored) : m_settings->SaveToXML(&W, Folder)))
        return false;
    if (GetButtonNumberCount() > 0) {
        if (!W.OpenElement(u"Map"))
            return false;
        for (int i = 0; i < MaxButtonNumbers; ++i) {
            const AnsiString &number = (*m_buttonNumbers)[size_t(i)];
            if (number.IsEmpty())
                continue;
            if (!W.OpenElement(u"Item") || !W.WriteElement(u"Index", Dec(i)) ||
                !W.WriteElement(u"Code", number.ToWide()) || !W.CloseElement())
                return false;
        }
        if (!W.CloseElement())
            return false;
    }
    // Message packs by name, first form met, without regard to case.
    std::vector<WideString> packs, packKeys;
    for (int i = 0; i < MaxRoutes; ++i) {
        TCalyraProjectRoute *route = m_routes[size_t(i)];
        if (!route)
            continue;
        if (!(DeviceForm ? route->ExportToXML(&W, i) : route->SaveToXML(&W, i, Folder)))
            return false;
        const WideString pack = route->GetMessagePackName();
        if (pack.IsEmpty())
            continue;
        const WideString key = pack.UpperCase();
        bool known = false;
        for (const WideString &k : packKeys)
            known = known || k == key;
        if (!known) {
            packs.push_back(pack);
            packKeys.push_back(key);
        }
    }
    for (const WideString &name : packs) {
        // A pack the project carries itself is written with its own texts;
        // one whose file is missing with its name alone. A failed write
        // leaves the writer failed, which the caller sees.
        TCalyraProjectMessagePack pack(this, name);
        if (const TCarriedMessagePack *carried = GetCarriedMessagePack(name)) {
            // Under the name it is kept by, which a route may spell in another
            // letter case: spelt as a pack of the program's, it would be
            // taken for that pack when read again.
            pack.Name = carried->Name;
            pack.Messages = carried->Messages;
        } else
            pack.LoadFromFile(name);
        DeviceForm ? pack.ExportToXML(&W) : pack.SaveToXML(&W);
    }
    return !W.HasFailed();
}

bool TCalyraProjectFile::Save()
{
    m_saveError = ERROR_SUCCESS;
    auto fail = [this](int Errno) {
        // Creating the file finds no folder: the path, not the file, is missing.
        m_saveError = Errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorCodeFromErrno(Errno ? Errno : EIO);
        return false;
    };
    try {
        // The project's name is a path this system gave (a chooser, the
        // command line, a drop): it names the file it names, "\" and all.
        TSafeFileWriter file(TSafeFileWriter::HostPath, hostpath::Local(m_fileName));
        if (!file.Open())
            return fail(file.GetError());
        {
            TZerlinXMLWriter writer;
            // A write the file refuses leaves the system's reason in errno.
            errno = 0;
            if (!writer.Attach(file.GetStream()) || !WriteDocument(writer, false, hostpath::LocalFolder(m_fileName)) ||
                !writer.Detach())
                return fail(errno);
        }
        if (!file.Commit())
            return fail(file.GetError());
        m_modified = false;
        if (file.GetCommittedStamp(m_fileStamp))
            m_stampedFile = hostpath::Local(m_fileName);
        else
            m_stampedFile.clear();
        return true;
    } catch (...) {
        return fail(0);
    }
}

bool TCalyraProjectFile::IsFileChangedOnDisk() const
{
    const std::string file = hostpath::Local(m_fileName);
    if (m_stampedFile.empty() || file != m_stampedFile)
        return false;
    return hostpath::ChangedSince(file, m_fileStamp);
}

bool TCalyraProjectFile::IsOtherFileAtName() const
{
    const std::string file = hostpath::Local(m_fileName);
    return !file.empty() && file != m_stampedFile && hostpath::Exists(file);
}

bool TCalyraProjectFile::ExportDeviceConfiguration(const WideString &Folder, WideString &ErrorText,
                                                   std::shared_ptr<const TTargetRoot> Root)
{
    // ErrorText names the file that failed, calyra.xml or its backup.
    const WideString mainName = Folder + u"\\calyra.xml";
    const WideString backupName = Folder + u"\\calyra_bak.xml";
    auto fail = [&ErrorText](const WideString &File, int Error) {
        ErrorText = ExportErrorText(File, Error);
        return false;
    };
    std::string below;
    if (Root && !Root->Relative(hostpath::ToHost(Folder), below))
        return fail(mainName, EACCES);
    auto makeWriter = [&](const WideString &File, const char *Name) {
        return Root ? std::make_unique<TSafeFileWriter>(Root, below.empty() ? std::string(Name) : below + "/" + Name)
                    : std::make_unique<TSafeFileWriter>(File);
    };
    try {
        const std::unique_ptr<TSafeFileWriter> mainFile = makeWriter(mainName, "calyra.xml");
        const std::unique_ptr<TSafeFileWriter> backupFile = makeWriter(backupName, "calyra_bak.xml");
        TSafeFileWriter &main = *mainFile;
        TSafeFileWriter &backup = *backupFile;
        if (!main.Open())
            return fail(mainName, main.GetError());
        if (!backup.Open())
            return fail(backupName, backup.GetError());
        {
            // One document, written to both files byte for byte.
            TTwinStream both(main.GetStream(), backup.GetStream());
            TZerlinXMLWriter writer;
            if (!writer.Attach(&both) || !WriteDocument(writer, true, Folder + u"\\") || !writer.Detach())
                return fail(both.GetFailed() == 2 ? backupName : mainName, both.GetError());
        }
        if (!main.Commit())
            return fail(mainName, main.GetError());
        if (!backup.Commit())
            return fail(backupName, backup.GetError());
        return true;
    } catch (...) {
        return fail(mainName, EIO);
    }
}

void TCalyraProjectFile::ParserProgress(TObject *Sender)
{
    if (!ProcessBoxForm)
        return;
    // Called for every element read: the exact type is checked first, as
    // the cast costs more than the rest.
    const auto *parser = Sender && typeid(*Sender) == typeid(TZerlinXMLParser)
                             ? static_cast<TZerlinXMLParser *>(Sender)
                             : dynamic_cast<TZerlinXMLParser *>(Sender);
    const int count = parser ? parser->ItemCount : 0;
    if (count > m_progressPosition)
        m_progressPosition = count;
    ProcessBoxForm->SetProgress(m_progressPosition, m_progressTotal);
}

bool TCalyraProjectFile::Load(TStream *Source, TLoadFailure *Failure)
{
    return LoadFrom(m_fileName, Source, Failure);
}

bool TCalyraProjectFile::LoadFrom(const WideString &FileName, TStream *Source, TLoadFailure *Failure,
                                  const std::function<void()> &BeforeTaking)
{
    // The file is read into a project of its own, which takes the place of
    // what this one holds only once the reading has ended well: a file that
    // cannot be read, is refused or is declined leaves the project as it was.
    m_loadNotes.Clear();
    m_loadNotesFile = FileName;
    TCalyraProjectFile read(m_mainForm);
    read.m_fileName = FileName;
    if (!read.ReadFile(Source, Failure))
        return false;
    if (BeforeTaking)
        BeforeTaking();
    TakeContentOf(read);
    m_loadNotes = std::move(read.m_loadNotes);
    // Only now is anything written: a file refused or declined on the way
    // leaves the "Messages" folder as it was.
    StoreReadMessagePacks(read.m_readPacks, read.m_refusedPacks);
    return true;
}

WideString TCalyraProjectFile::GetLoadNotesMessage() const
{
    if (m_loadNotes.Empty())
        return WideString();
    return TranslateText(u"Warnings", u"ValuesNotTaken") + u" '" + m_loadNotesFile + u"'.\r\n" +
           ValueNotesLines(m_loadNotes);
}

void TCalyraProjectFile::StoreReadMessagePacks(const std::vector<TReadMessagePack> &Packs,
                                               const std::vector<WideString> &Refused)
{
    // Packs the folder would not take (read-only, full): the project keeps
    // them, with the system's reason for each.
    std::vector<std::pair<WideString, WideString>> notStored;
    for (const TReadMessagePack &read : Packs) {
        TCalyraProjectMessagePack pack(this, read.Name);
        pack.Messages = read.Messages;
        const WideString &m = read.StoredAs;
        const bool renamed = !(m == read.Name);
        WideString error;
        const bool stored = pack.SaveToFile(m, error);
        if (stored && !renamed) {
            ShowMessageBox(m_mainForm,
                           TranslateText(u"Info", u"MessagePackImport") + u"\r\n\r\n" + read.Name +
                               MessagesChangedText(pack),
                           u"MessagePacks", MB_ICONINFORMATION);
        } else if (!stored) {
            CarryMessagePack(m, pack.Messages);
            notStored.emplace_back(m, error);
        }
        // A pack the project keeps under the name it had changes nothing:
        // its routes name it as they did.
        if (!stored && !renamed)
            continue;
        for (TCalyraProjectRoute *route : read.Routes) {
            route->SetMessagePackName(m);
            SetModified();
        }
    }
    if (!notStored.empty()) {
        WideString text = TranslateText(u"Warnings", u"MessagePacksNotStored") + u" '" +
                          hostpath::FromHost(hostpath::ProgramFolder() + "/Messages") + u"'.\r\n";
        for (const auto &[name, reason] : notStored)
            text += u"\r\n" + name + u"  (" + reason + u")";
        ShowMessageBox(m_mainForm, text, u"MessagePacks", MB_OK | MB_ICONWARNING);
    }
    if (!Refused.empty()) {
        WideString text = TranslateText(u"Warnings", u"MessagePacksRefused") + u"\r\n";
        for (const WideString &name : Refused)
            text += u"\r\n" + name;
        ShowMessageBox(m_mainForm, text, u"MessagePacks", MB_OK | MB_ICONWARNING);
    }
}

void TCalyraProjectFile::TakeContentOf(TCalyraProjectFile &Other)
{
    // The settings and the device record stay the objects the views know;
    // their values change places.
    std::swap(*m_tableOfContents->Record, *Other.m_tableOfContents->Record);
    std::swap(m_tableOfContents->Id, Other.m_tableOfContents->Id);
    std::swap(m_tableOfContents->Name, Other.m_tableOfContents->Name);
    std::swap(m_tableOfContents->Reserved16, Other.m_tableOfContents->Reserved16);
    std::swap(m_tableOfContents->Reserved32, Other.m_tableOfContents->Reserved32);
    std::swap(m_settings->LogoFile, Other.m_settings->LogoFile);
    std::swap(m_settings->VideoFile, Other.m_settings->VideoFile);
    std::swap(m_settings->SubtitleFile, Other.m_settings->SubtitleFile);
    std::swap(m_settings->JingleFile, Other.m_settings->JingleFile);
    std::swap(m_settings->KeyMapOfUnknownProduct, Other.m_settings->KeyMapOfUnknownProduct);
    std::swap(m_routes, Other.m_routes);
    for (TCalyraProjectRoute *route : m_routes)
        if (route)
            route->m_owner = this;
    for (TCalyraProjectRoute *route : Other.m_routes)
        if (route)
            route->m_owner = &Other;
    std::swap(m_buttonNumbers, Other.m_buttonNumbers);
    std::swap(m_carriedPacks, Other.m_carriedPacks);
    std::swap(m_fileName, Other.m_fileName);
    std::swap(m_stampedFile, Other.m_stampedFile);
    std::swap(m_fileStamp, Other.m_fileStamp);
    std::swap(m_revision, Other.m_revision);
    std::swap(m_modified, Other.m_modified);
    std::swap(m_imported, Other.m_imported);
    m_progressPosition = Other.m_progressPosition;
    m_progressTotal = Other.m_progressTotal;
}

bool TCalyraProjectFile::ReadFile(TStream *Source, TLoadFailure *Failure)
{
    if (Failure)
        *Failure = TLoadFailure();
    struct TKeptFailure {
        TLoadFailure *&Kept;
        ~TKeptFailure() { Kept = nullptr; }
    } kept{m_loadFailure};
    m_loadFailure = Failure;
    m_loadTold = false;
    // The file is opened under the name it was given: the name kept ends in
    // ".xml" whatever the case of the extension, and host file names are
    // case-sensitive.
    const WideString openName = m_fileName;
    if (MediaFileExt(m_fileName).UpperCase() == WideString(u".XML")) {
        m_fileName = m_fileName.SubString(1, m_fileName.Length() - 4) + u".xml";
        m_imported = true;
    } else {
        m_imported = false;
    }
    bool updated43 = false;
    bool converted = false;
    bool ok = false;
    m_labelWarning = WideString();
    std::unique_ptr<TFileStream> stream;
    std::unique_ptr<TZerlinXMLParser> parser;
    bool boxMade = false;
    try {
        if (!Source) {
            struct stat status;
            int error = 0;
            const int fd = hostpath::OpenRegularFile(hostpath::Local(openName), status, &error);
            if (fd < 0) {
                // Nothing was read: the system's reason is the whole story.
                ReportLoadFailure(GetSystemErrorText(int(ErrorCodeFromErrno(error ? error : EIO))).TrimRight());
                return false;
            }
            stream = std::make_unique<TFileStream>(TFileStream::THandle{fd}, openName);
            // What a later save compares the file with: it is this file as
            // it was read.
            m_stampedFile = hostpath::Local(openName);
            m_fileStamp = hostpath::FileStampOf(status);
        } else if (Source->Seek(0, soBeginning) != 0)
            throw Exception("The project file cannot be read from its start");
        Clear();
        m_modified = false;
        parser = std::make_unique<TZerlinXMLParser>();
        parser->SetFindIndex(kSearchedPaths);
        const int opened = parser->Open(Source ? Source : stream.get());
        if (opened == xpeBadFileFormat || opened == xpeEndOfStream) {
            // Saved again in another encoding (by an editor or an XML tool),
            // or emptied: the person is told what the program reads.
            ReportLoadFailure(TranslateText(u"Errors", u"ProjectFileEncoding"));
        } else if (opened == xpeSuccess) {
            ProcessBoxForm = CreateProcessBoxForm(m_mainForm);
            boxMade = true;
            ProcessBoxForm->SetCaption(TranslateText(u"Progress", u"ParsingXMLFile"));
            RepaintProjectWindow(m_mainForm);
            ProcessBoxForm->Show();
            RepaintProjectWindow(ProcessBoxForm);
            RepaintProjectWindow(m_mainForm);
            m_progressPosition = 0;
            ok = ReadDocument(*parser, updated43, converted);
        }
    } catch (...) {
        ok = false;
    }
    if (boxMade) {
        delete ProcessBoxForm;
        ProcessBoxForm = nullptr;
        RepaintProjectWindow(m_mainForm);
    }
    parser.reset();
    stream.reset();
    if (!ok && !m_loadTold) {
        // A refusal that said nothing of its own (a read that failed after
        // the check, memory that ran out): the person still learns that the
        // file could not be read.
        ReportLoadFailure(TranslateText(u"Errors", u"ProjectReadError"));
    }
    if (!ok)
        return false;
    if (updated43) {
        m_fileName = WithAddition(m_fileName, u" " + TranslateText(u"Project", u"Updated"));
        m_modified = true;
    }
    if (!m_labelWarning.IsEmpty())
        ShowMessageBox(m_mainForm, m_labelWarning, u"Routes", MB_OK | MB_ICONWARNING);
    // Hand-made files may leave route slots empty; the views number routes
    // by their place, so the routes move together and the user is told once.
    const TRouteCompaction compaction = CompactRouteSlots();
    if (compaction.Moved) {
        m_modified = true;
        WideString text = TranslateText(u"Warnings", u"RouteSlotsCompacted");
        if (compaction.StartupRouteDropped)
            text += u"\r\n\r\n" + TranslateText(u"Warnings", u"StartupRouteDropped");
        ShowMessageBox(m_mainForm, text, u"Routes", MB_OK | MB_ICONWARNING);
    }
    int missing = 0;
    GetTotalMediaSize(true, missing);
    return true;
}

bool TCalyraProjectFile::ReadDocument(TZerlinXMLParser &P, bool &Updated43, bool &Converted)
{
    int line = 0;
    const int rc = P.Validate(line);
    if (rc != xpeSuccess) {
        ReportLoadFailure(TranslateText(u"Errors", u"ErrorAtLine") + u" " + Dec(line) + u"\n\r==>" +
                          TZerlinXMLParser::GetErrorText(rc).ToWide());
        return false;
    }
    m_progressTotal = P.ItemCount;
    P.OnProgress = [this](TObject *Sender) { ParserProgress(Sender); };

    WideString version;
    if (P.Find(u"/CALYRA_PROJECT/VER", version, true) != xpeSuccess) {
        ReportLoadFailure(TranslateText(u"Errors", u"ProjectVersionMissing"));
        return false;
    }
    const AnsiString version8 = Keyword(version).ToAnsi();
    // An old document is read only where the person agrees to its conversion.
    auto conversionAgreed = [this] {
        if (!TranslationEngine)
            return false;
        if (ShowMessageBox(m_mainForm, TranslateText(u"Warnings", u"FileConversionNeeded"), u"Information",
                           MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
            return true;
        NoteLoadDeclined();
        return false;
    };
    if (version8 == "4.2.0.0") {
        if (!conversionAgreed())
            return false;
        Converted = LoadFromLegacyXML(&P);
        return Converted;
    }
    if (version8.SubString(1, 4) == "4.3.") {
        Updated43 = true;
        if (!conversionAgreed())
            return false;
    }
    if (TranslationEngine && CompareVersions(version8, GetProgramVersion()) > 0)
        ShowMessageBox(m_mainForm, TranslateText(u"Warnings", u"NewVersionNeeded") + u"\r\n\r\n> V" + version, u"FileError", MB_OK);

    WideString value;
    if (P.Find(u"/CALYRA_PROJECT/Product", value, true) == xpeSuccess) {
        // The record holds the product in a byte; a text that is no number
        // names product 0.
        const int line = LineOf(P);
        int product = 0;
        ReadNumberAt(value, INT32_MIN, INT32_MAX, bnDefault, 0, line, u"Product", product);
        const uint8_t byte = uint8_t(product);
        if (byte != product)
            NoteValue(line, value, u"Product", vfTakenAs, Dec(byte));
        // A product the program does not know opens all the same: its keypad
        // map is read and kept (TCalyraSettings::KeyMapOfUnknownProduct).
        if (byte < 1 || byte > 5)
            NoteValue(line, value, u"Product", vfUnknownProduct, Dec(byte));
        SetProduct(char(byte));
    } else {
        SetProduct(1);
    }
    if (P.Find(u"/CALYRA_PROJECT/Revision", value, true) == xpeSuccess)
        SetRevision(value);
    else
        SetRevision(WideString());
    const WideString folder = hostpath::LocalFolder(m_fileName);
    if (!ReadSettingsElement(P, u"/CALYRA_PROJECT/Settings", false, folder))
        return false;
    if (P.Rewind() != xpeSuccess)
        return false;

    WideString name;
    // The rows the map numbers, then those the routes' POIs number.
    TReadButtonNumbers rows;
    if (P.Find(u"/CALYRA_PROJECT/Map", value, false) == xpeSuccess) {
        while (P.Find(u"/CALYRA_PROJECT/Map/Item", value, false) == xpeSuccess) {
            TReadMapItem item;
            TZerlinXMLChildren children(P);
            while (children.Next(name, value))
                ReadMapItemChild(item, name, value, LineOf(P), u"Index", u"Code");
            if (!PlaceMapItem(item, u"Code", rows))
                return false;
        }
    }
    if (P.Rewind() != xpeSuccess)
        return false;

    TReadRoutes read;
    // The POIs place their rows' numbers against the map's while the routes
    // are read, and only then.
    struct TNumbering {
        TReadButtonNumbers *&Rows;
        ~TNumbering() { Rows = nullptr; }
    } numbering{m_readNumbers};
    m_readNumbers = &rows;
    while (P.Find(u"/CALYRA_PROJECT/Route", value, false) == xpeSuccess) {
        const int line = LineOf(P);
        auto *route = new TCalyraProjectRoute(this, u"New route");
        int index = -1;
        TRouteReadNotes notes;
        if (!route->LoadFromXML(&P, index, folder, notes)) {
            delete route;
            ReportRouteRefused(notes, u"POI");
            return false;
        }
        std::u16string label = route->GetLabel().str();
        while (!label.empty() && label.back() == u' ')
            label.pop_back();
        route->SetLabel(WideString(std::move(label)));
        if (!PlaceReadRoute(index, route, notes, read, line, u"Route"))
            return false;
    }
    m_readNumbers = nullptr;
    MakeRouteLabelsUnique(read);
    if (P.Rewind() != xpeSuccess)
        return false;

    // Only the packs the routes name (in any letter case) are copied, as
    // the program's own saves carry only those, and each name once (the
    // program's saves hold one element of a name; a repeated one is passed
    // over when it holds the same texts and refuses the file otherwise).
    // Routes are matched by the names they had when read, so that a pack
    // given a new name is never taken for a later pack of that name.
    std::set<std::u16string> named;
    std::vector<std::u16string> readNames(MaxRoutes);
    for (size_t i = 0; i < m_routes.size(); ++i)
        if (m_routes[i] && !m_routes[i]->GetMessagePackName().IsEmpty()) {
            readNames[i] = m_routes[i]->GetMessagePackName().UpperCase().str();
            named.insert(readNames[i]);
        }
    // Names that cannot name a pack file (a path, "..") are not written; the
    // routes keep naming them and the project keeps their texts.
    std::vector<WideString> &refused = m_refusedPacks;
    // The packs taken, by upper-cased name: the name, the texts and the line
    // of the pack. A second pack of a name with other texts would lose them,
    // so the file is refused naming both lines.
    struct TReadPack {
        WideString Name;
        std::vector<WideString> Messages;
        int Line;
    };
    std::map<std::u16string, TReadPack> taken;
    while (P.Find(u"/CALYRA_PROJECT/MessagePack", value, false) == xpeSuccess) {
        const int line = LineOf(P);
        TCalyraProjectMessagePack pack(this, u"New message pack");
        if (!pack.LoadFromXML(&P)) {
            ReportRefusedAtLine(line, TranslateText(u"Errors", u"MessagePackNameMissing") + u" (MessagePack)");
            return false;
        }
        const WideString n = pack.Name;
        const WideString key = n.UpperCase();
        if (const auto first = taken.find(key.str()); first != taken.end()) {
            if (first->second.Messages == pack.Messages)
                continue;
            ShowRepeatedIndex(TranslateText(u"Errors", u"DuplicateMessagePackName"), first->second.Name, line,
                              first->second.Line);
            return false;
        }
        if (named.erase(key.str()) == 0)
            continue;
        taken.emplace(key.str(), TReadPack{n, pack.Messages, line});
        // A pack this file copies under the name of this one, with the same
        // texts, is this one's file.
        bool copied = false;
        for (const TReadMessagePack &earlier : m_readPacks)
            copied = copied || (earlier.StoredAs.UpperCase() == key && earlier.Messages == pack.Messages);
        if (copied)
            continue;
        if (!IsValidMessagePackName(n)) {
            refused.push_back(n);
            CarryMessagePack(n, pack.Messages);
            continue;
        }
        // The program's own packs and packs already there are not written. A
        // system pack this program lacks (of another installation, named as
        // one of its own in another letter case, or whose file here is not
        // the program's own but one a user put there) is kept in the project,
        // so that its routes keep its texts.
        if (pack.IsSameAsFile(n))
            continue;
        if (IsSystemMessagePack(n)) {
            if (!HasMessagePackFileOfName(n) || !IsMessagePackFileReadOnly(n))
                CarryMessagePack(n, pack.Messages);
            continue;
        }
        const WideString m = FreeMessagePackName(pack);
        if (m.IsEmpty()) {
            refused.push_back(n);
            CarryMessagePack(n, pack.Messages);
            continue;
        }
        if (!(m == n)) {
            const WideString text = TranslateText(u"Warnings", u"MessagePackImportConflict") + u"\r\n\r\n" + n + u" (" +
                                    TranslateText(u"Warnings", u"MessagePackRenamedTo") + u" " + m + u")" +
                                    MessagesChangedText(pack);
            if (ShowMessageBox(m_mainForm, text, u"MessagePacks", MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL) {
                NoteLoadDeclined();
                return false;
            }
        }
        // Written, and told, once the whole file is read and taken.
        TReadMessagePack copy{n, m, pack.Messages, {}};
        for (size_t i = 0; i < m_routes.size(); ++i)
            if (m_routes[i] && readNames[i] == key.str())
                copy.Routes.push_back(m_routes[i]);
        m_readPacks.push_back(std::move(copy));
    }
    return true;
}

bool TCalyraProjectFile::PlaceReadRoute(int Index, TCalyraProjectRoute *Route, const TRouteReadNotes &Notes,
                                        TReadRoutes &Read, int Line, const WideString &Element)
{
    if (const auto first = Read.find(Index); first != Read.end()) {
        delete Route;
        // An index that was no number is named as the file holds it.
        ShowRepeatedIndex(TranslateText(u"Errors", u"DuplicateRouteIndex"),
                          Notes.IndexDefaulted ? Dec(Index) + u" (\"" + Notes.IndexText + u"\")" : Dec(Index),
                          Notes.IndexLine, first->second.IndexLine);
        return false;
    }
    if (!SetRoute(Index, Route)) {
        delete Route;
        // No slot: an index outside the slots, or none at all.
        if (Notes.IndexLine == 0)
            ReportRefusedAtLine(Line, TranslateText(u"Errors", u"RouteIndexMissing") + u" (" + Element + u")");
        else
            ReportRefusedAtLine(Notes.IndexLine, TranslateText(u"Errors", u"RouteIndexOutOfRange") + u" \"" +
                                                     Notes.IndexText + u"\" (" + Element + u")");
        return false;
    }
    Read[Index] = TReadRoute{Notes.StoredLabel, Notes.IndexLine};
    return true;
}

bool TCalyraProjectFile::PlaceReadButtonNumber(int Index, const AnsiString &Number, int Line, TReadButtonNumbers &Read)
{
    if (const auto first = Read.find(Index); first != Read.end()) {
        if (first->second.first == Number)
            return true;
        ShowRepeatedIndex(TranslateText(u"Errors", u"DuplicateButtonIndex"), Index, Line, first->second.second);
        return false;
    }
    if (SetButtonNumber(Index, Number))
        Read.emplace(Index, std::make_pair(Number, Line));
    return true;
}

void TCalyraProjectFile::ReadMapItemChild(TReadMapItem &Item, const WideString &Name, const WideString &Value,
                                          int Line, const WideString &IndexElement, const WideString &NumberElement)
{
    if (Name == IndexElement) {
        // An index that names no row (outside the map, or no number) is left
        // out, and its item with it.
        Item.IndexSeen = true;
        Item.IndexLine = Line;
        Item.Index = -1;
        ReadNumberAt(Value, 0, MaxButtonNumbers - 1, bnIgnore, -1, Line, Name, Item.Index);
    } else if (Name == NumberElement) {
        Item.Number = Keyword(Value).ToAnsi();
        Item.NumberText = Value;
        Item.NumberLine = Line;
    }
}

bool TCalyraProjectFile::PlaceMapItem(const TReadMapItem &Item, const WideString &NumberElement,
                                      TReadButtonNumbers &Read)
{
    // An item without a number numbers nothing. A number whose item has no
    // index is left out and told; one whose index names no row was told
    // with its index.
    if (Item.Number.IsEmpty())
        return true;
    if (!Item.IndexSeen)
        NoteValue(Item.NumberLine, Item.NumberText, NumberElement, vfWithoutIndex);
    if (Item.Index < 0)
        return true;
    return PlaceReadButtonNumber(Item.Index, Item.Number, Item.IndexLine, Read);
}

bool TCalyraProjectFile::PlaceReadPOINumber(int Index, const AnsiString &Number, int Line)
{
    if (m_readNumbers)
        return PlaceReadButtonNumber(Index, Number, Line, *m_readNumbers);
    SetButtonNumber(Index, Number);
    return true;
}

bool TCalyraProjectFile::ReadSettingsElement(TZerlinXMLParser &P, const WideString &Path, bool Legacy,
                                             const WideString &Folder)
{
    WideString value;
    if (P.Find(Path, value, true) != xpeSuccess)
        return true;
    auto read = [&] {
        return Legacy ? m_settings->LoadFromLegacyXML(&P, Folder, &m_loadNotes)
                      : m_settings->LoadFromXML(&P, Folder, &m_loadNotes);
    };
    if (!m_settings->Contents)
        return read();
    // Each element is read onto the settings as they stood before the first.
    TTableOfContentsRecord &record = *m_settings->Contents->Record;
    const TTableOfContentsRecord before = record;
    const int firstLine = LineOf(P);
    if (!read())
        return false;
    const TTableOfContentsRecord first = record;
    const std::array<WideString, 4> firstPaths = {m_settings->JingleFile, m_settings->LogoFile,
                                                  m_settings->VideoFile, m_settings->SubtitleFile};
    while (P.Find(Path, value, false) == xpeSuccess) {
        const int line = LineOf(P);
        record = before;
        m_settings->JingleFile = m_settings->LogoFile = m_settings->VideoFile = m_settings->SubtitleFile = WideString();
        if (!read())
            return false;
        const std::array<WideString, 4> again = {m_settings->JingleFile, m_settings->LogoFile, m_settings->VideoFile,
                                                 m_settings->SubtitleFile};
        if (std::memcmp(&record, &first, sizeof record) != 0 || again != firstPaths) {
            const std::u16string &p = Path.str();
            ShowRepeatedIndex(TranslateText(u"Errors", u"DuplicateSettings"), WideString(p.substr(p.rfind(u'/') + 1)),
                              line, firstLine);
            return false;
        }
    }
    return true;
}

void TCalyraProjectFile::ReportRouteRefused(const TRouteReadNotes &Notes, const WideString &POIElement)
{
    if (Notes.RepeatedPOI >= 0)
        ShowRepeatedIndex(TranslateText(u"Errors", u"DuplicatePOIIndex"), Notes.RepeatedPOI, Notes.RepeatedPOILine,
                          Notes.FirstPOILine);
    else if (Notes.BadPOI && Notes.BadPOIIndexLine == 0)
        ReportRefusedAtLine(Notes.BadPOILine,
                            TranslateText(u"Errors", u"POIIndexMissing") + u" (" + POIElement + u")");
    else if (Notes.BadPOI)
        ReportRefusedAtLine(Notes.BadPOIIndexLine, TranslateText(u"Errors", u"POIIndexOutOfRange") + u" \"" +
                                                       Dec(Notes.BadPOIIndex) + u"\" (" + POIElement + u")");
}

void TCalyraProjectFile::ReportRefusedAtLine(int Line, const WideString &Text)
{
    ReportLoadFailure(TranslateText(u"Errors", u"ErrorAtLine") + u" " + Dec(Line) + u"\n\r==>" + Text);
}

bool TCalyraProjectFile::ReadNumberAt(const WideString &Value, int Min, int Max, TBadNumber Policy, int Default,
                                      int Line, const WideString &Element, int &Out, const char16_t *WhatKey)
{
    int64_t value = 0;
    if (projectxml::ReadNumberAt(Value, Min, Max, Policy, Default, Line, Element, &m_loadNotes, value)) {
        Out = int(value);
        return true;
    }
    if (Policy != bnRefuse)
        return false;
    const WideString kind = WhatKey ? TranslateText(u"Errors", WhatKey) + u" " : WideString();
    ReportRefusedAtLine(Line, kind + u"\"" + ShownValue(Value) + u"\" (" + Element + u")");
    return false;
}

void TCalyraProjectFile::NoteValue(int Line, const WideString &Value, const WideString &Element, TValueFate Fate,
                                   const WideString &Result)
{
    m_loadNotes.Add(Line, Value, Element, Fate, Result);
}

uint32_t TCalyraProjectFile::ReadCodeAt(const WideString &Value, int Line, const WideString &Element)
{
    return projectxml::ReadCodeAt(Value, Line, Element, &m_loadNotes);
}

void TCalyraProjectFile::ShowRepeatedIndex(const WideString &Text, int Index, int Line, int FirstLine)
{
    ShowRepeatedIndex(Text, Dec(Index), Line, FirstLine);
}

void TCalyraProjectFile::ShowRepeatedIndex(const WideString &Text, const WideString &Name, int Line, int FirstLine)
{
    ReportLoadFailure(TranslateText(u"Errors", u"ErrorAtLine") + u" " + Dec(Line) + u"\n\r==>" + Text + u" " + Name +
                      u" (" + TranslateText(u"Errors", u"IndexFirstReadAtLine") + u" " + Dec(FirstLine) + u")");
}

void TCalyraProjectFile::ReportLoadFailure(const WideString &Text)
{
    m_loadTold = true;
    if (!m_loadFailure) {
        ShowMessageBox(m_mainForm, Text, u"FileError", MB_OK);
        return;
    }
    if (m_loadFailure->Reason.IsEmpty())
        m_loadFailure->Reason = Text;
}

void TCalyraProjectFile::NoteLoadDeclined()
{
    m_loadTold = true;
    if (m_loadFailure)
        m_loadFailure->Declined = true;
}

namespace {

// Base followed by "_" and the first number from 2 on that makes a label no
// other names the folder of (Taken, by CardNameKey), which it then takes.
// Base is cut as the 20 characters of a label require, never between the
// two halves of a character and never ending in a blank.
WideString NumberedLabel(const WideString &Base, std::set<std::u16string> &Taken)
{
    for (int n = 2;; ++n) {
        const std::u16string suffix = u"_" + Dec(n).str();
        std::u16string label = Base.str();
        const size_t room = size_t(TRouteRecord::LabelLength) - suffix.size();
        label.resize(Utf16CutLength(label, room));
        while (!label.empty() && label.back() == u' ')
            label.pop_back();
        label += suffix;
        if (Taken.insert(CardNameKey(WideString(label))).second)
            return WideString(std::move(label));
    }
}

} // namespace

void TCalyraProjectFile::MakeRouteLabelsUnique(const TReadRoutes &Read)
{
    // A label stored as it is keeps it before one the rule made; among
    // those of a kind, the lower slot keeps it.
    std::set<std::u16string> taken;
    std::vector<int> changed, unlabelled;
    for (const auto &[slot, read] : Read) {
        const WideString label = m_routes[size_t(slot)]->GetLabel();
        if (label.IsEmpty())
            unlabelled.push_back(slot);
        else if (!(label == read.StoredLabel) || !taken.insert(CardNameKey(label)).second)
            changed.push_back(slot);
    }
    std::map<int, WideString> given;
    for (const int slot : changed) {
        const WideString label = m_routes[size_t(slot)]->GetLabel();
        if (!(label == Read.at(slot).StoredLabel) && taken.insert(CardNameKey(label)).second)
            continue;
        given[slot] = NumberedLabel(label, taken);
    }
    for (const int slot : unlabelled) {
        const WideString label = u"Route " + Dec(slot + 1);
        given[slot] = taken.insert(CardNameKey(label)).second ? label : NumberedLabel(label, taken);
    }
    if (given.empty())
        return;
    WideString lines;
    for (const auto &[slot, label] : given) {
        m_routes[size_t(slot)]->SetLabel(label);
        // A stored label can be as long as the file: the warning shows its
        // beginning.
        const size_t shown = 40;
        std::u16string text = Read.at(slot).StoredLabel.str();
        if (text.size() > shown)
            text = Utf16Cut(text, shown) + u"\u2026";
        lines += u"\r\n\"" + WideString(std::move(text)) + u"\"  \u2192  " + label;
    }
    m_modified = true;
    m_labelWarning = TranslateText(u"Warnings", u"RouteLabelsReplaced") + u"\r\n" + lines;
}

bool TCalyraProjectFile::IsMessagePackNameTaken(const WideString &Name) const
{
    if (CarriesMessagePack(Name))
        return true;
    const WideString key = Name.UpperCase();
    for (const TReadMessagePack &read : m_readPacks)
        if (read.StoredAs.UpperCase() == key)
            return true;
    return false;
}

WideString TCalyraProjectFile::FreeMessagePackName(const TCalyraProjectMessagePack &Pack) const
{
    const WideString name = Pack.GetFreeName();
    if (name.IsEmpty() || !IsMessagePackNameTaken(name))
        return name;
    for (int64_t counter = 1;; ++counter) {
        TCalyraProjectMessagePack candidate(nullptr, name + Dec(counter));
        if (!IsMessagePackNameTaken(candidate.Name) && candidate.GetFreeName() == candidate.Name)
            return candidate.Name;
    }
}

bool TCalyraProjectFile::LoadFromLegacyXML(TZerlinXMLParser *Parser)
{
    try {
        const WideString folder = hostpath::LocalFolder(m_fileName);
        WideString value, name;
        // The document names no product; it is read as a project file that
        // names none, so that the keypad map it holds is written by the
        // next save and into the players' configuration.
        SetProduct(1);
        if (!ReadSettingsElement(*Parser, u"/CALYRA_PROJECT/CFG", true, folder))
            return false;
        if (Parser->Rewind() != xpeSuccess)
            return false;
        if (Parser->Find(u"/CALYRA_PROJECT/MAP", value, false) == xpeSuccess) {
            TReadButtonNumbers rows;
            while (Parser->Find(u"/CALYRA_PROJECT/MAP/BTN", value, false) == xpeSuccess) {
                TReadMapItem button;
                TZerlinXMLChildren children(*Parser);
                while (children.Next(name, value))
                    ReadMapItemChild(button, name, value, LineOf(*Parser), u"IDX", u"VAL");
                if (!PlaceMapItem(button, u"VAL", rows))
                    return false;
            }
        }
        if (Parser->Rewind() != xpeSuccess)
            return false;
        TReadRoutes read;
        while (Parser->Find(u"/CALYRA_PROJECT/LNG", value, false) == xpeSuccess) {
            const int line = LineOf(*Parser);
            auto *route = new TCalyraProjectRoute(this, u"New route");
            // Every LNG starts without a slot, so one without IDX cannot
            // replace the route read before it.
            int index = -1;
            TRouteReadNotes notes;
            if (!route->LoadFromLegacyXML(Parser, index, folder, notes)) {
                delete route;
                ReportRouteRefused(notes, u"CMN");
                return false;
            }
            if (!PlaceReadRoute(index, route, notes, read, line, u"LNG"))
                return false;
        }
        MakeRouteLabelsUnique(read);
        m_fileName = WithAddition(m_fileName, u" " + TranslateText(u"Project", u"Updated"));
        m_modified = true;
        return true;
    } catch (...) {
        return false;
    }
}
