// Loading project files made by hand or by other tools: route slots with
// gaps are closed with every route reference carried along, and message
// packs the document carries are reported when they cannot be written.
#include "model/calyrasettings.h"
#include "model/messagepack.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/files/safefile.h"
#include "programfoldertest.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace xmltest;

namespace {

// Fixture for loading hand-made project files. It pins the message pack clock so that any free
// name the import invents has a known stamp, and it clears the stream filter after every test so a
// failing writer cannot leak into the next one.
class ProjectLoadRepair : public ProgramFolderTest {
protected:
    // The clock is pinned before each test body runs, so a name such as "Museum" plus the stamp
    // can be spelled out literally in the expectations.
    void SetUp() override { SetMessagePackClock([] { return TMessagePackClockTime{2026, 12, 10, 20, 45}; }); }
    // The reset runs even when an ASSERT ends a test early, before the test has removed its own
    // stream filter. Later tests then write through plain files.
    void TearDown() override
    {
        // An empty function hands the clock back to its default source.
        SetMessagePackClock({});
        TSafeFileWriter::SetStreamFilter(nullptr);
    }

    // Writes a project whose routes sit in Slots (labelled by slot: "S5")
    // with the given start-up route, as another tool might have left it.
    std::string WriteProject(const std::vector<int> &slots, int startup)
    {
        // The project is built in memory and then saved, so the file on disk has routes at exactly
        // the given slots, gaps included. This relies on SetRoute accepting each slot.
        TCalyraProjectFile p(nullptr);
        // Each route is labelled "S" plus its original slot, so slot 5 gives "S5". After loading,
        // a label shows which slot a route came from.
        for (int s : slots)
            EXPECT_TRUE(p.SetRoute(s, new TCalyraProjectRoute(&p, WideString(u"S") + IntToStr(s))));
        // The start-up route is saved exactly as given, even when it is an empty slot or beyond
        // every slot. The loader must then move it or drop it.
        p.SetStartupRoute(startup);
        // Every call writes the same path, so each case replaces the previous case's file.
        const std::string path = project.file("gaps.calyra");
        p.SetFileName(WideString(path));
        EXPECT_TRUE(p.Save());
        return path;
    }

    // These are the bytes a saved pack is expected to hold for one message: its UTF-16 text
    // followed by zero bytes up to 512. A longer text would be cut at 512.
    std::string PackBytes(const std::u16string &first)
    {
        std::string out = Utf16Bytes(first, false);
        out.resize(512, '\0');
        return out;
    }
};

// A project document around the given top-level lines.
std::string Doc(std::initializer_list<std::u16string_view> lines)
{
    // Lines supplies the root and version lines. Each given line then gets a leading tab and a
    // CRLF, so nested lines passed with their own tab end up two tabs deep.
    std::u16string s = Lines({u"<CALYRA_PROJECT>", u"\t<VER>5.0.0.8</VER>"});
    for (auto l : lines) {
        s += u"\t";
        s += l;
        s += u"\r\n";
    }
    s += u"</CALYRA_PROJECT>\r\n";
    // The whole text is encoded as UTF-16 bytes, the form the loader reads.
    return Utf16Bytes(s);
}

// Both ends are inclusive: Range(1, 127) gives 127 slots, and a from greater than to gives an
// empty list.
std::vector<int> Range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST_F(ProjectLoadRepair, RouteSlotGapsAreClosedAndTheStartupRouteFollows)
{
    struct Case {
        const char *what;
        std::vector<int> slots;
        std::vector<int> startups;  // each tried in turn
    } cases[] = {
        {"gap at the start", {1}, {1, -1}},
        {"gap in the middle", {0, 2, 3}, {0, 2, 3}},
        {"several gaps", {2, 5, 9, 127}, {2, 5, 9, 127}},
        {"127 routes, slot 0 empty, last slot used", Range(1, 127), {1, 64, 127}},
        {"128 routes", Range(0, 127), {0, 127}},
        {"no gap", {0, 1, 2}, {2, -1}},
    };
    for (const auto &c : cases) {
        // The case slots are ascending without duplicates, so the last slot plus one equals the
        // count only for slots 0..n-1. For example, {0, 2, 3} gives 4 against 3, so there are
        // gaps; {0, 1, 2} gives 3 against 3, so none; Range(1, 127) gives 128 against 127, so
        // there are gaps.
        const bool gaps = c.slots.back() + 1 != int(c.slots.size());
        for (int startup : c.startups) {
            SCOPED_TRACE(std::string(c.what) + ", start-up route " + std::to_string(startup));
            // The file is rewritten for each start-up value because the start-up route is stored
            // in the file itself.
            const std::string path = WriteProject(c.slots, startup);
            shell.boxes.clear();
            TCalyraProjectFile p(nullptr);
            p.SetFileName(WideString(path));
            ASSERT_TRUE(p.Load());
            // Consecutive slots in the original order, each route knowing its slot.
            ASSERT_EQ(p.GetRouteCount(), int(c.slots.size()));
            for (size_t i = 0; i < c.slots.size(); ++i) {
                // Route i must now sit at index i and carry the label of the i-th original slot,
                // so compaction keeps the original order.
                TCalyraProjectRoute *r = p.GetRoute(int(i));
                ASSERT_NE(r, nullptr) << i;
                EXPECT_EQ(r->GetIndex(), int(i));
                EXPECT_EQ(r->GetLabel().str(), (WideString(u"S") + IntToStr(c.slots[i])).str());
            }
            // The start-up route names the same route as before.
            if (startup == -1) {
                EXPECT_EQ(p.GetStartupRoute(), -1);
            } else {
                ASSERT_GE(p.GetStartupRoute(), 0);
                EXPECT_EQ(p.GetRoute(p.GetStartupRoute())->GetLabel().str(),
                          (WideString(u"S") + IntToStr(startup)).str());
                // The table-of-contents record holds its own copy of the start-up route, and that
                // copy must match the compacted number.
                EXPECT_EQ(int(p.GetTableOfContents()->Record->StartUpRouteCopy), p.GetStartupRoute());
            }
            // Only a load that moved routes marks the project modified, so a gapless file opens
            // clean.
            EXPECT_EQ(p.IsModified(), gaps);
            if (gaps) {
                ASSERT_EQ(shell.boxes.size(), 1u);
                EXPECT_EQ(shell.boxes[0].Text.str(), u"RouteSlotsCompacted");
                EXPECT_EQ(shell.boxes[0].CaptionKey.str(), u"Routes");
                // Each compacting load raises exactly one box, with the key and flags checked
                // here.
                EXPECT_EQ(shell.boxes[0].Flags, 0x30);
            } else {
                EXPECT_TRUE(shell.boxes.empty());
            }
        }
    }
}

// A start-up route that names an empty slot, or a slot beyond every route, becomes -1. It does not
// silently follow whatever route moves into that number.
TEST_F(ProjectLoadRepair, AStartupRouteOnAnEmptySlotIsDroppedAndNamed)
{
    struct Case {
        std::vector<int> slots;
        int startup;
    } cases[] = {
        {{0, 2, 4}, 1},   // an empty slot that the route of slot 2 moves into
        {{1, 2}, 0},      // the route of slot 1 moves into it
        {{3}, 40},        // beyond every route
        {{0, 2, 5}, 300}, // beyond every slot
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("start-up route " + std::to_string(c.startup));
        const std::string path = WriteProject(c.slots, c.startup);
        shell.boxes.clear();
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(path));
        ASSERT_TRUE(p.Load());
        EXPECT_EQ(p.GetStartupRoute(), -1);
        EXPECT_TRUE(p.IsModified());
        ASSERT_EQ(shell.boxes.size(), 1u);
        // One box carries both notes, separated by a blank line.
        EXPECT_EQ(shell.boxes[0].Text.str(), u"RouteSlotsCompacted\r\n\r\nStartupRouteDropped");
        EXPECT_EQ(shell.boxes[0].Flags, 0x30);
    }
}

// With slots {3, 7} and start-up 7, S7 moves to slot 1 and the start-up route moves to 1. Once
// saved, that result loads with no box and no modified flag.
TEST_F(ProjectLoadRepair, ASavedRepairLoadsWithoutAnotherWarning)
{
    const std::string path = WriteProject({3, 7}, 7);
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(path));
    ASSERT_TRUE(p.Load());
    ASSERT_TRUE(p.Save());
    shell.boxes.clear();
    TCalyraProjectFile q(nullptr);
    q.SetFileName(WideString(path));
    ASSERT_TRUE(q.Load());
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_FALSE(q.IsModified());
    EXPECT_EQ(q.GetRoute(1)->GetLabel().str(), u"S7");
    EXPECT_EQ(q.GetStartupRoute(), 1);
}

// On an empty project and on gapless routes 0..2, compaction reports nothing, changes nothing and
// sets no modified flag.
TEST_F(ProjectLoadRepair, CompactRouteSlotsLeavesAFullOrGaplessProjectAlone)
{
    TCalyraProjectFile p(nullptr);
    auto r = p.CompactRouteSlots();
    EXPECT_FALSE(r.Moved);
    // A start-up number with no route behind it is left in place here, because compaction found no
    // gap to repair.
    p.SetStartupRoute(5);
    for (int i = 0; i < 3; ++i)
        p.SetRoute(i, new TCalyraProjectRoute(&p, u"R"));
    r = p.CompactRouteSlots();
    EXPECT_FALSE(r.Moved);
    EXPECT_FALSE(r.StartupRouteDropped);
    EXPECT_EQ(p.GetStartupRoute(), 5);  // nothing moved, so nothing it could now name wrongly
    EXPECT_FALSE(p.IsModified());
}

TEST_F(ProjectLoadRepair, RefusedPackNamesAreReportedAndKeptOnTheRoutes)
{
    // The names "../evil" and ".." would leave the Messages folder, and "a:b" holds a colon. These
    // three packs are refused while "Fine" is imported.
    const std::string doc = Doc({u"<Route>", u"\t<Index>0</Index>", u"\t<Label>A</Label>",
                                 u"\t<Messages>../evil</Messages>", u"</Route>", u"<Route>", u"\t<Index>1</Index>",
                                 u"\t<Label>B</Label>", u"\t<Messages>..</Messages>", u"</Route>", u"<Route>",
                                 u"\t<Index>2</Index>", u"\t<Label>C</Label>", u"\t<Messages>a:b</Messages>",
                                 u"</Route>", u"<Route>", u"\t<Index>3</Index>", u"\t<Label>D</Label>",
                                 u"\t<Messages>fine</Messages>", u"</Route>", u"<MessagePack>",
                                 u"\t<Name>../evil</Name>", u"\t<Messages>x</Messages>", u"</MessagePack>",
                                 u"<MessagePack>", u"\t<Name>..</Name>", u"</MessagePack>", u"<MessagePack>",
                                 u"\t<Name>a:b</Name>", u"</MessagePack>", u"<MessagePack>", u"\t<Name>Fine</Name>",
                                 u"\t<Messages>hi</Messages>", u"</MessagePack>"});
    TCalyraProjectFile p(nullptr);
    const std::string path = project.write("p.calyra", doc);
    p.SetFileName(WideString(path));
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), u"../evil");
    EXPECT_EQ(p.GetRoute(1)->GetMessagePackName().str(), u"..");
    EXPECT_TRUE(std::filesystem::exists(program.file("Messages/Fine.lng")));
    // Nothing may land one level above the Messages folder.
    EXPECT_FALSE(std::filesystem::exists(program.file("evil.lng")));
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[0].Text.str(), u"MessagePackImport\r\n\r\nFine");
    // The refused names follow the import box and appear in document order, one per line after a
    // blank line.
    EXPECT_EQ(shell.boxes[1].Text.str(), u"MessagePacksRefused\r\n\r\n../evil\r\n..\r\na:b");
    EXPECT_EQ(shell.boxes[1].CaptionKey.str(), u"MessagePacks");
    EXPECT_EQ(shell.boxes[1].Flags, 0x30);
    // A later save keeps the names the routes use.
    ASSERT_TRUE(p.Save());
    // The saved document is decoded again so the raw text can be searched for the route
    // references.
    const std::u16string saved = FromUtf16Bytes(TempDir::read(path));
    EXPECT_NE(saved.find(u"<Messages>../evil</Messages>"), std::u16string::npos);
    EXPECT_NE(saved.find(u"<Messages>..</Messages>"), std::u16string::npos);
}

namespace {

// Passes everything on to the file, failing one step: the Nth write (1-based)
// takes nothing and sets ENOSPC, or the flush fails with EIO.
class FaultyStream : public TStream {
public:
    // Wraps the real stream that the safe writer hands to the filter. m_file is only borrowed and
    // is never deleted here.
    FaultyStream(TStream *file, int failWrite, bool failFlush)
        : m_file(file), m_failWrite(failWrite), m_failFlush(failFlush)
    {
    }
    int64_t Read(void *Buffer, int64_t Count) override { return m_file->Read(Buffer, Count); }
    int64_t Write(const void *Buffer, int64_t Count) override
    {
        // The counter is incremented before the comparison, so failWrite 1 fails the first write
        // and failWrite 0 never fails.
        if (++m_writes == m_failWrite) {
            // The writer is expected to turn errno into the system's reason text ("No space left
            // on device").
            errno = ENOSPC;
            return 0;
        }
        return m_file->Write(Buffer, Count);
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return m_file->Seek(Offset, Origin); }
    bool FlushToDisk() override
    {
        // The flush fails before the real file is flushed, and the writes before it have already
        // succeeded.
        if (m_failFlush) {
            errno = EIO;
            return false;
        }
        return m_file->FlushToDisk();
    }

private:
    TStream *m_file;
    int m_writes = 0;
    int m_failWrite;
    bool m_failFlush;
};

} // namespace

// The pack stays in the project: the route names it as before (or under the
// free name the question gave it), saves keep its texts, and one message
// names it with the system's reason.
TEST_F(ProjectLoadRepair, AFailedPackWriteIsReportedAndThePackStaysInTheProject)
{
    enum Fault { WriteFails, FlushFails, FolderMissing };
    struct Case {
        const char *what;
        Fault fault;
        bool existing;  // a different pack of that name is there (the import takes a free name)
        std::u16string error;
    } cases[] = {
        {"write fails", WriteFails, false, u"No space left on device"},
        {"flush fails", FlushFails, false, u"Input/output error"},
        {"write fails under a free name", WriteFails, true, u"No space left on device"},
        {"Messages folder missing", FolderMissing, false, u"No such file or directory"},
    };
    const std::string doc = Doc({u"<Route>", u"\t<Index>0</Index>", u"\t<Label>A</Label>",
                                 u"\t<Messages>museum</Messages>", u"</Route>", u"<MessagePack>",
                                 u"\t<Name>Museum</Name>", u"\t<Messages>hello</Messages>", u"</MessagePack>"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is removed and recreated for every case, so files left by an earlier case
        // cannot count.
        std::filesystem::remove_all(program.file("Messages"));
        if (c.fault != FolderMissing)
            std::filesystem::create_directories(program.file("Messages"));
        const std::string old = PackBytes(u"old");
        // An older, different pack under the same name forces the import to ask and to choose a
        // free name.
        if (c.existing)
            program.write("Messages/Museum.lng", old);
        if (c.fault == WriteFails || c.fault == FlushFails) {
            const bool flush = c.fault == FlushFails;
            // The filter is set before Load, so the pack write goes through FaultyStream. The
            // flush case passes 0 so that only the flush fails; the write case fails the first
            // write.
            TSafeFileWriter::SetStreamFilter([flush](TStream *file) -> std::unique_ptr<TStream> {
                return std::make_unique<FaultyStream>(file, flush ? 0 : 1, flush);
            });
        }
        shell.boxes.clear();
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("p.calyra", doc)));
        ASSERT_TRUE(p.Load());
        // The filter is cleared straight after the load, so the checks below read real files.
        TSafeFileWriter::SetStreamFilter(nullptr);
        // The route keeps its pack, and the user is told once.
        const std::u16string target = c.existing ? u"Museum 202612102045" : u"Museum";
        // When the write fails with no clash, the route keeps the document's lowercase "museum"
        // and the project stays unmodified. A successful write would rename it to "Museum". With a
        // clash, the free name given by the question is kept on the route, which marks the project
        // modified.
        EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), c.existing ? target : u"museum");
        EXPECT_EQ(p.IsModified(), c.existing);
        // With a clash, the conflict question comes first and the failure box comes last.
        ASSERT_EQ(shell.boxes.size(), c.existing ? 2u : 1u);
        const MessageBoxCall &box = shell.boxes.back();
        // The box names the folder in quotes, then the pack, two spaces and the system's reason in
        // parentheses.
        EXPECT_EQ(box.Text.str(), u"MessagePacksNotStored '" + WideString::FromUtf8(program.file("Messages")).str() +
                                      u"'.\r\n\r\n" + target + u"  (" + c.error + u")");
        EXPECT_EQ(box.CaptionKey.str(), u"MessagePacks");
        EXPECT_EQ(box.Flags, MB_OK | MB_ICONWARNING);
        // The pack stays carried in memory under the target name, so a later save can still write
        // its texts.
        ASSERT_TRUE(p.CarriesMessagePack(target));
        EXPECT_EQ(p.GetCarriedMessagePack(target)->Messages, std::vector<WideString>{u"hello"});
        // Nothing half written: no new file, no temporary file, old files intact.
        if (c.fault != FolderMissing) {
            std::vector<std::string> names;
            for (const auto &e : std::filesystem::directory_iterator(program.file("Messages")))
                names.push_back(e.path().filename().string());
            for (const auto &n : names)
                EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
            // After a clash, only the old pack remains, and its bytes are unchanged.
            EXPECT_EQ(names.size(), c.existing ? 1u : 0u);
            if (c.existing) {
                EXPECT_EQ(TempDir::read(program.file("Messages/Museum.lng")), old);
            }
        }
    }
}

TEST_F(ProjectLoadRepair, AWrittenPackReplacesNothingButItsOwnFile)
{
    // The safe writer leaves exactly one 512-byte file under the name and
    // points the route at it.
    const std::string doc = Doc({u"<Route>", u"\t<Index>0</Index>", u"\t<Label>A</Label>",
                                 u"\t<Messages>museum</Messages>", u"</Route>", u"<MessagePack>",
                                 u"\t<Name>Museum</Name>", u"\t<Messages>hello</Messages>", u"</MessagePack>"});
    // A successful write renames the route to the pack's own case, marks the project modified and
    // leaves one regular file holding the padded message.
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write("p.calyra", doc)));
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), u"Museum");
    EXPECT_TRUE(p.IsModified());
    EXPECT_EQ(TempDir::read(program.file("Messages/Museum.lng")), PackBytes(u"hello"));
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(program.file("Messages")))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(ProjectLoadRepair, SaveToFileKeepsAReadOnlyPackAndSaysWhy)
{
    const std::string old = PackBytes(u"old");
    program.write("Messages/Locked.lng", old);
    ::chmod(program.file("Messages/Locked.lng").c_str(), 0444);
    // A read-only pack must not be replaced. The write reports the system's reason and leaves the
    // old bytes untouched.
    TCalyraProjectMessagePack pack(nullptr, u"Locked");
    pack.Messages = {u"new"};
    WideString error;
    EXPECT_FALSE(pack.SaveToFile(u"Locked", error));
    EXPECT_EQ(error.str(), u"Permission denied");
    EXPECT_EQ(TempDir::read(program.file("Messages/Locked.lng")), old);
    // An existing writable pack is replaced whole, keeping its permissions.
    ::chmod(program.file("Messages/Locked.lng").c_str(), 0640);
    // Once the file is writable again, the pack is replaced whole.
    ASSERT_TRUE(pack.SaveToFile(u"Locked", error));
    EXPECT_EQ(TempDir::read(program.file("Messages/Locked.lng")), PackBytes(u"new"));
    struct stat st;
    ASSERT_EQ(::stat(program.file("Messages/Locked.lng").c_str(), &st), 0);
    // Masking with 0777 compares only the permission bits, which must still be 0640 after the
    // replacement.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
