// A project that passes the transfer checks and exercises the plan: blanks
// in media names, an empty route slot, a row used by one route only, an
// excluded POI, a video-only POI, one file in two routes and a record path
// longer than 64 characters. Also the tree the plan writes for it.
#pragma once

#include "components/zerlinfilecopy.h"
#include "model/calyrasettings.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/files/copyfile.h"
#include "platform/files/hostpath.h"
#include "platform/process/launcher.h"
#include "platform/vcl/forms.h"
#include "platform/volumes/foldervolumes.h"
#include "services/mainmessages.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "transfer/framedownload.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace transferfixture {

inline WideString W(const std::string &s)
{
    return WideString::FromUtf8(s);
}

// A medium of Size bytes as recorded the first, second... time (Take): as
// long each time, other sounds.
inline std::string Recording(size_t Size, int Take)
{
    std::string bytes(Size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * (3 + 2 * Take) + i / 4096) & 0xFF);
    return bytes;
}

// Bytes the files below Folder take on a disk of 4 KB blocks, the copies
// under way included.
inline uint64_t UsedBytes(const std::string &Folder)
{
    uint64_t used = 0;
    for (const auto &e : std::filesystem::recursive_directory_iterator(Folder))
        if (e.is_regular_file())
            used += (e.file_size() + 4095) / 4096 * 4096;
    return used;
}

// Media files below Dir/src; fills Project (which must be empty).
struct Fixture {
    std::string src;
    std::map<std::string, std::string> content;  // file name below src -> bytes

    // A file of Size patterned bytes, the first of them Head (the bytes by
    // which a medium's kind is known, where it is checked).
    std::string media(const TempDir &dir, const std::string &name, size_t size, const std::string &head = {})
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + name.size()) & 0xFF);
        bytes.replace(0, std::min(head.size(), size), head, 0, std::min(head.size(), size));
        content[name] = bytes;
        return dir.write("src/" + name, bytes);
    }

    TCalyraProjectPOI *poi(TCalyraProjectRoute *route, int row, const std::string &audio)
    {
        auto *p = new TCalyraProjectPOI(route, audio.empty() ? WideString() : W(audio));
        route->SetPOI(row, p);
        return p;
    }

    void build(TCalyraProjectFile *project, const TempDir &dir)
    {
        src = dir.file("src");
        const std::string a1 = media(dir, "Hall one.mp3", 3000);
        const std::string pic = media(dir, "pic.jpg", 500);
        const std::string vid = media(dir, "clip.mp4", 7000);
        const std::string sub = media(dir, "words.srt", 100);
        const std::string shared = media(dir, "shared.mp3", 1200);
        const std::string longExt = media(dir, "long.subtitlesfilewithaveryverylongextension", 80);
        const std::string excluded = media(dir, "excluded.mp3", 900);
        const std::string logo = media(dir, "my logo.bmp", 300);

        project->SetButtonNumber(0, "1");
        project->SetButtonNumber(1, "2");
        project->SetButtonNumber(2, "3");
        project->SetButtonNumber(3, "a4");

        // Slot 0: audio with picture, a video-only POI, an excluded POI.
        auto *tour = new TCalyraProjectRoute(project, u"Tour 1");
        project->SetRoute(0, tour);
        TCalyraProjectPOI *p = poi(tour, 0, a1);
        p->GetImage()->SetFileName(W(pic));
        p = poi(tour, 1, "");
        p->GetVideo()->SetFileName(W(vid));
        p = poi(tour, 2, excluded);
        p->SetIncludeInTransfer(false);
        p = poi(tour, 3, shared);
        p->GetSubtitle()->SetFileName(W(sub));

        // Slot 1 stays empty. Slot 2: the shared file again, a long record path.
        auto *second = new TCalyraProjectRoute(project, u"Second route label");
        project->SetRoute(2, second);
        p = poi(second, 0, shared);
        p->GetSubtitle()->SetFileName(W(longExt));
        // Row 2 holds a POI in this route only... and row 1 in the first only.
        poi(second, 2, a1);

        project->GetSettings()->LogoFile = W(logo);
    }

    // Every file and folder below Root (relative, folders with "/"), with the
    // content of files.
    static std::map<std::string, std::string> tree(const std::string &root)
    {
        std::map<std::string, std::string> out;
        for (auto it = std::filesystem::recursive_directory_iterator(root);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            std::string rel = std::filesystem::relative(it->path(), root).string();
            if (it->is_directory())
                out[rel + "/"] = "";
            else
                out[rel] = TempDir::read(it->path().string());
        }
        return out;
    }

    // The tree of a whole-project transfer (the configuration files apart).
    std::map<std::string, std::string> expected() const
    {
        std::map<std::string, std::string> t;
        for (const char *d : {"app/", "app/_INTRO_/", "app/Tour 1/", "app/Tour 1/audio/", "app/Tour 1/video/",
                              "app/Tour 1/image/", "app/Tour 1/subtitle/", "app/Second route label/",
                              "app/Second route label/audio/", "app/Second route label/video/",
                              "app/Second route label/image/", "app/Second route label/subtitle/"})
            t[d] = "";
        t["app/_INTRO_/my logo.bmp"] = content.at("my logo.bmp");
        t["app/Tour 1/audio/Hall_one.mp3"] = content.at("Hall one.mp3");
        t["app/Tour 1/image/pic.jpg"] = content.at("pic.jpg");
        t["app/Tour 1/video/clip.mp4"] = content.at("clip.mp4");
        t["app/Tour 1/audio/shared.mp3"] = content.at("shared.mp3");
        t["app/Tour 1/subtitle/words.srt"] = content.at("words.srt");
        t["app/Second route label/audio/shared.mp3"] = content.at("shared.mp3");
        t["app/Second route label/subtitle/long.subtitlesfilewithaveryverylongextension"] =
            content.at("long.subtitlesfilewithaveryverylongextension");
        t["app/Second route label/audio/Hall_one.mp3"] = content.at("Hall one.mp3");
        return t;
    }

    // The device configuration ("calyra.xml" and "calyra_bak.xml") of this
    // project, written out by hand: UTF-16LE with its byte order mark, one
    // element per line, TAB indentation, CR LF. Name is the project's name
    // without extension, Revision its revision text; Keypad tells whether the
    // record's product (1..5) puts the fifteen named keys of the reset keypad
    // map into "Keyboard".
    std::string configuration(const std::string &name, const std::string &revision, bool keypad) const
    {
        std::string keys;
        if (keypad) {
            const std::pair<const char *, const char *> named[] = {
                {"0", "Z"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"},
                {"8", "8"}, {"9", "9"}, {"Cancel", "c"}, {"Asterisk", "*"}, {"PlayPause", "&gt;"}, {"Plus", "+"},
                {"Minus", "-"}};
            for (const auto &[slot, code] : named)
                keys += std::string("\t\t\t<Key") + slot + ">[" + code + "]</Key" + slot + ">\n";
        }
        const std::string text = std::string(
            "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\n"
            "<CALYRA_PROJECT>\n"
            "\t<VER>5.0.0.8</VER>\n"
            "\t<Product>5</Product>\n"
            "\t<Name>") + name + "</Name>\n"
            "\t<Revision>" + revision + "</Revision>\n"
            "\t<Settings>\n"
            "\t\t<AntitheftDevice>None</AntitheftDevice>\n"
            "\t\t<RemoteSendingRF>Disabled</RemoteSendingRF>\n"
            "\t\t<RemoteSendingIR>Disabled</RemoteSendingIR>\n"
            "\t\t<Anti_Theft_Duration>0</Anti_Theft_Duration>\n"
            "\t\t<AutoShutOffDelay>0</AutoShutOffDelay>\n"
            "\t\t<DefaultVolume>25</DefaultVolume>\n"
            "\t\t<MustRememberRoute>Enabled</MustRememberRoute>\n"
            "\t\t<StartUpRoute>0</StartUpRoute>\n"
            "\t\t<RouteSelectionMode>0</RouteSelectionMode>\n"
            "\t\t<RemoteControlChannel>0</RemoteControlChannel>\n"
            "\t\t<RemoteControlType>V5</RemoteControlType>\n"
            "\t\t<RemoteSendingType>None</RemoteSendingType>\n"
            "\t\t<OutOfChargerState>OFF</OutOfChargerState>\n"
            "\t\t<PreventPowerOff>Disabled</PreventPowerOff>\n"
            "\t\t<AutoPlayPOICode>Disabled</AutoPlayPOICode>\n"
            "\t\t<MainStreamCode>Disabled</MainStreamCode>\n"
            "\t\t<RepeatPlay>Disabled</RepeatPlay>\n"
            "\t\t<ContinuePlay>Disabled</ContinuePlay>\n"
            "\t\t<SMPTEMode>PALSECAM</SMPTEMode>\n"
            "\t\t<GlobalSMPTEOffset>0</GlobalSMPTEOffset>\n"
            "\t\t<MuteLoudspeaker>Unmute</MuteLoudspeaker>\n"
            "\t\t<MuteHeadphones>Unmute</MuteHeadphones>\n"
            "\t\t<JackDetection>Enabled</JackDetection>\n"
            "\t\t<BacklightDurationIdle>3000</BacklightDurationIdle>\n"
            "\t\t<ContrastLevel>50</ContrastLevel>\n"
            "\t\t<FadeOutDuration>1500</FadeOutDuration>\n"
            "\t\t<Keyboard>\n" + keys +
            "\t\t</Keyboard>\n"
            "\t\t<TitleScrollSpeed>12</TitleScrollSpeed>\n"
            "\t\t<KeyboardLock>Disabled</KeyboardLock>\n"
            "\t\t<DisplayMonochrome>Disabled</DisplayMonochrome>\n"
            "\t\t<CustomJingle>\n"
            "\t\t\t<Name></Name>\n"
            "\t\t\t<Relative></Relative>\n"
            "\t\t\t<Absolute></Absolute>\n"
            "\t\t</CustomJingle>\n"
            "\t\t<CustomLogo>\n"
            "\t\t\t<Name>my logo.bmp</Name>\n"
            "\t\t\t<Relative>./_INTRO_/</Relative>\n"
            "\t\t\t<Absolute>" + src + "/</Absolute>\n"
            "\t\t</CustomLogo>\n"
            "\t\t<CustomVideo>\n"
            "\t\t\t<Name></Name>\n"
            "\t\t\t<Relative></Relative>\n"
            "\t\t\t<Absolute></Absolute>\n"
            "\t\t</CustomVideo>\n"
            "\t\t<CustomSubtitle>\n"
            "\t\t\t<Name></Name>\n"
            "\t\t\t<Relative></Relative>\n"
            "\t\t\t<Absolute></Absolute>\n"
            "\t\t</CustomSubtitle>\n"
            "\t</Settings>\n"
            "\t<Map>\n"
            "\t\t<Item>\n"
            "\t\t\t<Index>0</Index>\n"
            "\t\t\t<Code>1</Code>\n"
            "\t\t</Item>\n"
            "\t\t<Item>\n"
            "\t\t\t<Index>1</Index>\n"
            "\t\t\t<Code>2</Code>\n"
            "\t\t</Item>\n"
            "\t\t<Item>\n"
            "\t\t\t<Index>2</Index>\n"
            "\t\t\t<Code>3</Code>\n"
            "\t\t</Item>\n"
            "\t\t<Item>\n"
            "\t\t\t<Index>3</Index>\n"
            "\t\t\t<Code>a4</Code>\n"
            "\t\t</Item>\n"
            "\t</Map>\n"
            "\t<Route>\n"
            "\t\t<Index>0</Index>\n"
            "\t\t<Label>Tour 1</Label>\n"
            "\t\t<POI>\n"
            "\t\t\t<Index>0</Index>\n"
            "\t\t\t<Code>1</Code>\n"
            "\t\t\t<Title>Hall one</Title>\n"
            "\t\t\t<IncludeInTransfer>Enabled</IncludeInTransfer>\n"
            "\t\t\t<Audio>\n"
            "\t\t\t\t<Name>Hall_one.mp3</Name>\n"
            "\t\t\t\t<Relative>./Tour 1/audio/</Relative>\n"
            "\t\t\t</Audio>\n"
            "\t\t\t<Image>\n"
            "\t\t\t\t<Name>pic.jpg</Name>\n"
            "\t\t\t\t<Relative>./Tour 1/image/</Relative>\n"
            "\t\t\t</Image>\n"
            "\t\t</POI>\n"
            "\t\t<POI>\n"
            "\t\t\t<Index>1</Index>\n"
            "\t\t\t<Code>2</Code>\n"
            "\t\t\t<IncludeInTransfer>Enabled</IncludeInTransfer>\n"
            "\t\t\t<Video>\n"
            "\t\t\t\t<Name>clip.mp4</Name>\n"
            "\t\t\t\t<Relative>./Tour 1/video/</Relative>\n"
            "\t\t\t</Video>\n"
            "\t\t</POI>\n"
            "\t\t<POI>\n"
            "\t\t\t<Index>2</Index>\n"
            "\t\t\t<Code>3</Code>\n"
            "\t\t\t<Title>excluded</Title>\n"
            "\t\t\t<IncludeInTransfer>Disabled</IncludeInTransfer>\n"
            "\t\t\t<Audio>\n"
            "\t\t\t\t<Name>excluded.mp3</Name>\n"
            "\t\t\t\t<Relative>./Tour 1/audio/</Relative>\n"
            "\t\t\t</Audio>\n"
            "\t\t</POI>\n"
            "\t\t<POI>\n"
            "\t\t\t<Index>3</Index>\n"
            "\t\t\t<Code>a4</Code>\n"
            "\t\t\t<Title>shared</Title>\n"
            "\t\t\t<IncludeInTransfer>Enabled</IncludeInTransfer>\n"
            "\t\t\t<Audio>\n"
            "\t\t\t\t<Name>shared.mp3</Name>\n"
            "\t\t\t\t<Relative>./Tour 1/audio/</Relative>\n"
            "\t\t\t</Audio>\n"
            "\t\t\t<Subtitle>\n"
            "\t\t\t\t<Name>words.srt</Name>\n"
            "\t\t\t\t<Relative>./Tour 1/subtitle/</Relative>\n"
            "\t\t\t</Subtitle>\n"
            "\t\t</POI>\n"
            "\t</Route>\n"
            "\t<Route>\n"
            "\t\t<Index>2</Index>\n"
            "\t\t<Label>Second route label</Label>\n"
            "\t\t<POI>\n"
            "\t\t\t<Index>0</Index>\n"
            "\t\t\t<Code>1</Code>\n"
            "\t\t\t<Title>shared</Title>\n"
            "\t\t\t<IncludeInTransfer>Enabled</IncludeInTransfer>\n"
            "\t\t\t<Audio>\n"
            "\t\t\t\t<Name>shared.mp3</Name>\n"
            "\t\t\t\t<Relative>./Second route label/audio/</Relative>\n"
            "\t\t\t</Audio>\n"
            "\t\t\t<Subtitle>\n"
            "\t\t\t\t<Name>long.subtitlesfilewithaveryverylongextension</Name>\n"
            "\t\t\t\t<Relative>./Second route label/subtitle/</Relative>\n"
            "\t\t\t</Subtitle>\n"
            "\t\t</POI>\n"
            "\t\t<POI>\n"
            "\t\t\t<Index>2</Index>\n"
            "\t\t\t<Code>3</Code>\n"
            "\t\t\t<Title>Hall one</Title>\n"
            "\t\t\t<IncludeInTransfer>Enabled</IncludeInTransfer>\n"
            "\t\t\t<Audio>\n"
            "\t\t\t\t<Name>Hall_one.mp3</Name>\n"
            "\t\t\t\t<Relative>./Second route label/audio/</Relative>\n"
            "\t\t\t</Audio>\n"
            "\t\t</POI>\n"
            "\t</Route>\n"
            "</CALYRA_PROJECT>\n";
        // Lines end in CR LF; every code unit is two bytes, low byte first.
        const std::u16string wide = u"\uFEFF" + WideString::FromUtf8(text).str();
        std::string bytes;
        for (char16_t c : wide) {
            if (c == u'\n') {
                bytes += std::string("\r\0\n\0", 4);
                continue;
            }
            bytes += char(c & 0xFF);
            bytes += char(c >> 8);
        }
        return bytes;
    }

    // UTF-16LE bytes as UTF-8 text (CR LF kept), for readable differences.
    static std::string text(const std::string &utf16le)
    {
        std::u16string wide;
        for (size_t i = 0; i + 1 < utf16le.size(); i += 2)
            wide += char16_t(uint8_t(utf16le[i]) | uint8_t(utf16le[i + 1]) << 8);
        return WideString(wide).ToUtf8();
    }

    // Bytes the whole-project plan copies.
    int64_t plannedBytes() const
    {
        int64_t n = 0;
        for (const auto &[name, bytes] : expected())
            if (name.back() != '/')
                n += int64_t(bytes.size());
        return n;
    }
};

// The copy component a transfer tab needs, its events handed to the tab as
// the main window hands them on. OnProgress (read at each event, so a test
// may set it later) runs after every progress event.
inline TZerlinFileCopy *MakeFileCopyFor(TFrameDownload *Frame, TComponent *Owner,
                                        const std::function<void()> &OnProgress)
{
    TZerlinFileCopy *copy = new TZerlinFileCopy(Owner);
    copy->SetFailIfExists(false);
    copy->OnDirectoryDone = [Frame](TObject *s) { Frame->FileCopyDirectoryDone(s); };
    copy->OnFileDone = [Frame](TObject *s) { Frame->FileCopyFileDone(s); };
    copy->OnDirectoryError = [Frame](TObject *s, int c) { Frame->FileCopyDirectoryError(s, c); };
    copy->OnFileError = [Frame](TObject *s, int c) { Frame->FileCopyFileError(s, c); };
    copy->OnFileProgression = [Frame, &OnProgress](TObject *s, int64_t p, int64_t r) {
        Frame->FileCopyFileProgression(s, p, r);
        if (OnProgress)
            OnProgress();
    };
    Frame->SetFileCopyManager(copy);
    return copy;
}

struct Launch {
    std::string program;
    std::vector<std::string> args;
};

// A transfer tab on a form that records its start and end messages (of
// transfers and imports), with
// the copy component wired to it, cards in a folder and a launcher that only
// records.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectFile = new TCalyraProjectFile(nullptr);
        parent = new TForm(nullptr);
        const TWndMethod inner = parent->GetWindowProc();
        parent->SetWindowProc([this, inner](TMessage &m) {
            if (m.Msg == WM_TRANSFER_STARTED || m.Msg == WM_TRANSFER_FINISHED || m.Msg == WM_IMPORT_STARTED ||
                m.Msg == WM_IMPORT_FINISHED)
                parentMessages.push_back(m.Msg);
            inner(m);
        });
        frame = new TFrameDownload(parent);
        frame->SetParent(parent);
        copy = MakeFileCopyFor(frame, parent, onProgress);
        cards = std::make_shared<TFolderVolumeBackend>(dir.file("cards"));
        std::filesystem::create_directories(dir.file("cards"));
        volumes::SetBackend(cards);
        std::filesystem::create_directories(dir.file("bin"));
        const std::string opener = dir.write("bin/xdg-open", "#!/bin/sh\n");
        ::chmod(opener.c_str(), 0755);
        SetStartProgramBackend([this](const std::string &p, const std::vector<std::string> &a) {
            launches.push_back({p, a});
            return true;
        });
    }
    void TearDown() override
    {
        // A test that simulates a medium or its room leaves no hook behind.
        SetMediumHook(nullptr);
        SetFreeSpaceHook(nullptr);
        SetStartProgramBackend(nullptr);
        volumes::SetBackend(nullptr);
        delete parent;
        delete ProjectFile;
        ProjectFile = nullptr;
    }
    bool runToEnd(int Ms = 60000)
    {
        return testsupport::PumpUntil([&] { return !frame->TransferInProgress; }, Ms);
    }
    // Runs the transfer to its end within Ms; one that hangs fails the test
    // and is ended.
    void endWithin(int Ms)
    {
        if (runToEnd(Ms))
            return;
        ADD_FAILURE() << "the transfer did not end in time";
        frame->EndTransfer(nullptr);
        testsupport::PumpUntil([&] { return !copy->GetBusy(); }, 30000);
    }
    // The project becomes one route "R" whose first row (button 1) plays
    // the medium Source.
    void oneMediumProject(const std::string &Source)
    {
        ProjectFile->Clear();
        ProjectFile->SetButtonNumber(0, "1");
        auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
        ProjectFile->SetRoute(0, route);
        fixture.poi(route, 0, Source);
    }
    std::vector<int> flagsOfBoxes() const
    {
        std::vector<int> f;
        for (const MessageBoxCall &b : shell.boxes)
            f.push_back(b.Flags);
        return f;
    }
    // Kind and target (below Root) of every command still planned.
    std::vector<std::pair<int, std::string>> plan(const std::string &root)
    {
        std::vector<std::pair<int, std::string>> out;
        TDownloadCommandItem *item = nullptr;
        while (frame->GetQueue()->Pop(&item)) {
            std::string t = item->GetTarget().ToUtf8();
            if (t.compare(0, root.size(), root) == 0)
                t = t.substr(root.size());
            out.emplace_back(item->GetKind(), t);
            delete item;
        }
        return out;
    }

    ShellDoubles shell;
    TempDir dir;
    ScopedEnv path {"PATH", dir.file("bin")};
    Fixture fixture;
    TForm *parent = nullptr;
    TFrameDownload *frame = nullptr;
    TZerlinFileCopy *copy = nullptr;
    std::shared_ptr<TFolderVolumeBackend> cards;
    std::vector<UINT> parentMessages;
    std::vector<Launch> launches;
    std::function<void()> onProgress;
};

} // namespace transferfixture
