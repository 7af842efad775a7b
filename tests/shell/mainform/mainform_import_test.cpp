// Import from a card through the main window: a card written by a real
// card transfer is read back into a folder, opened and saved as a project;
// every other end of an import; the Import command's refusals.
#include "components/calyramanagergrid.h"
#include "components/calyramanagertab.h"
#include "components/calyravalueeditor.h"
#include "components/zerlinfilecopy.h"
#include "editors/frameeditpois.h"
#include "editors/poiproperties.h"
#include "editors/frameeditroutes.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/process/launcher.h"
#include "platform/registry/registry.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/dialogs.h"
#include "platform/volumes/foldervolumes.h"
#include "shell/mainform/calyramanagermainform.h"
#include "services/mainmessages.h"
#include "tests/support/mouseclick.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"
#include "tests/transfer/transferfixture.h"
#include "transfer/formselectflashcard.h"
#include "transfer/framedownload.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace transferfixture;
using testsupport::PumpUntil;

namespace {

// The configuration file as text, its project name and the folders of the
// custom media (where the copy was made from) blanked.
std::string Normalised(const std::string &Utf16)
{
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(Utf16.data()), qsizetype(Utf16.size() / 2));
    text.replace(QRegularExpression(QStringLiteral("<Absolute>[^<]*</Absolute>")), QStringLiteral("<Absolute/>"));
    const QRegularExpression name(QStringLiteral("<Name>[^<]*</Name>|<Name/>"));
    const auto m = name.match(text);
    if (m.hasMatch())
        text.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("<Name/>"));
    return text.toStdString();
}

// What a project holds, media as host paths: for comparing two loads.
std::vector<std::string> Summary(TCalyraProjectFile *P)
{
    std::vector<std::string> out;
    for (int k = 0; k < 8; ++k)
        out.push_back("#" + std::to_string(k) + "=" + P->GetButtonNumber(k).str());
    for (int i = 0; i < P->GetRouteCount(); ++i) {
        TCalyraProjectRoute *r = P->GetRoute(i);
        if (!r)
            continue;
        out.push_back("route " + std::to_string(i) + " " + r->GetLabel().ToUtf8());
        for (int k = 0; k < 8; ++k) {
            TCalyraProjectPOI *poi = r->GetPOI(k);
            if (!poi)
                continue;
            std::string line = " poi " + std::to_string(k) + " " + poi->GetTitle().ToUtf8();
            for (TCalyraMediaFileProperties *m : {poi->GetAudio(), poi->GetImage(), poi->GetSubtitle(), poi->GetVideo()})
                line += " [" + hostpath::ToHost(m->GetFileName()) + "]";
            out.push_back(line);
        }
    }
    const TCalyraSettings *s = P->GetSettings();
    for (const WideString &f : {s->LogoFile, s->JingleFile, s->VideoFile, s->SubtitleFile})
        out.push_back("intro [" + hostpath::ToHost(f) + "]");
    return out;
}

class MainFormImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(config.path());
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        formEngine = TranslationEngine;
        TranslationEngine = &shell.engine;
        form->SetTabCaptions();
        const TWndMethod inner = form->GetWindowProc();
        form->SetWindowProc([this, inner](TMessage &m) {
            if (m.Msg == WM_TRANSFER_STARTED || m.Msg == WM_TRANSFER_FINISHED || m.Msg == WM_IMPORT_STARTED ||
                m.Msg == WM_IMPORT_FINISHED)
                messages.push_back(m.Msg);
            inner(m);
        });
        fs::create_directories(dir.file("cards"));
        cards = std::make_shared<TFolderVolumeBackend>(dir.file("cards"));
        volumes::SetBackend(cards);
        TFolderVolumeBackend::Card card;
        card.Name = "CARD";
        card.Label = u"GUIDE";
        card.Capacity = uint64_t(1) << 30;
        card.Free = uint64_t(1) << 30;
        cardRoot = cards->AddCard(card);
        SetStartProgramBackend([this](const std::string &p, const std::vector<std::string> &) {
            launches.push_back(p);
            return true;
        });
        SetSelectFlashCardRunner([this](TSelectFlashCardForm *f) {
            ++cardDialogs;
            if (!cardAnswer)
                return int(mrCancel);
            f->ListViewSelectDriveDblClick(f);
            return f->GetModalResult();
        });
        SetChooserBackend([this](const TChooserRequest &r, TChooserAnswer &a) {
            requests.push_back(r);
            const std::string chosen = r.Kind == TChooserRequest::ckFolder ? folderAnswer : saveAnswer;
            if (chosen.empty())
                return false;
            a.Files = {W(chosen)};
            return true;
        });
        out = dir.file("Import");
        fs::create_directories(out);
        folderAnswer = out;
        saveAnswer = dir.file("elsewhere/mine.calyra");
        fs::create_directories(dir.file("elsewhere"));
    }
    void TearDown() override
    {
        SetChooserBackend({});
        SetSelectFlashCardRunner(nullptr);
        SetStartProgramBackend(nullptr);
        volumes::SetBackend(nullptr);
        TranslationEngine = formEngine;
        delete form;
        registry::SetFolder(std::string());
    }

    // The card: the fixture written by a card transfer, its routes without
    // a gap and naming the system's message pack (a load closes gaps and
    // names a pack, with a warning each). The project is then emptied, as
    // after a fresh start.
    void makeCard()
    {
        fixture.build(ProjectFile, dir);
        ProjectFile->GetRoute(2)->MoveTo(1, false);
        for (int i : {0, 1})
            ProjectFile->GetRoute(i)->SetMessagePackName(u"English (System)");
        ASSERT_TRUE(FrameDownload->StartTransfer(FrameDownload, W(cardRoot), false));
        ASSERT_TRUE(PumpUntil([] { return !FrameDownload->TransferInProgress; }));
        ASSERT_EQ(shell.boxes.size(), 1u);
        ASSERT_EQ(shell.boxes[0].Text, WideString(u"[Info::CFTransferSuccess]"));
        ProjectFile->New();
        ProjectSynchronizer->Clear();
        shell.boxes.clear();
        messages.clear();
        cardTree = Fixture::tree(cardRoot);
    }
    // A card made anew for the next row of a table: the earlier row's card
    // and sources gone, the card and folder questions answered as at first.
    void remakeCard()
    {
        fs::remove_all(dir.file("cards/CARD"));
        fs::create_directories(dir.file("cards/CARD"));
        fs::remove_all(dir.file("src"));
        ProjectFile->New();
        ProjectSynchronizer->Clear();
        cardAnswer = true;
        folderAnswer = out;
        fixture = Fixture();
        makeCard();
    }
    std::string cardConfiguration() const { return cardRoot + "app/calyra.xml"; }
    // Opens the card's configuration as the Import command does.
    void openCard()
    {
        ASSERT_TRUE(form->OpenProject(AnsiString(cardConfiguration())));
        shell.boxes.clear();
    }
    // Holds the import after its Count-th copied file until release runs.
    void holdAtFile(int Count)
    {
        resume = form->FileCopyManager->OnFileDone;
        form->FileCopyManager->OnFileDone = [this, Count](TObject *s) {
            if (++filesDone == Count)
                held = true;
            else
                resume(s);
        };
    }
    void release()
    {
        form->FileCopyManager->OnFileDone = resume;
        resume(form->FileCopyManager);
    }
    bool runToEnd()
    {
        return PumpUntil([] { return !FrameDownload->TransferInProgress && !FrameDownload->IsImportOpen(); });
    }
    // Runs the Import command to its end, with the boxes, messages and
    // chooser requests of that run alone; false when it does not end.
    bool importToEnd()
    {
        shell.boxes.clear();
        messages.clear();
        requests.clear();
        form->ActionFileImport->Execute();
        return runToEnd();
    }
    // The card holds what it held (its names shown when it does not).
    void expectCardAsItWas()
    {
        const auto now = Fixture::tree(cardRoot);
        std::vector<std::string> names;
        for (const auto &[name, bytes] : now)
            names.push_back(name);
        EXPECT_TRUE(now == cardTree) << ::testing::PrintToString(names);
    }
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> t;
        for (const MessageBoxCall &b : shell.boxes)
            t.push_back(b.Text.ToUtf8());
        return t;
    }
    void expectUnlocked(const char *Row)
    {
        EXPECT_FALSE(form->IsLocked()) << Row;
        EXPECT_FALSE(form->IsImportBlinking()) << Row;
        EXPECT_TRUE(form->CalyraManagerMainTab->GetVisible()) << Row;
        EXPECT_TRUE(form->CalyraManagerMainTab->GetEnabled()) << Row;
        EXPECT_TRUE(form->CalyraManagerButtonFileMenu->GetEnabled()) << Row;
        EXPECT_EQ(form->CalyraManagerMainTab->GetTabs()->Get(0), WideString(u"[Tabs::TabStrings[0]]")) << Row;
    }

    TempDir config;
    TempDir dir;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *formEngine = nullptr;
    std::shared_ptr<TFolderVolumeBackend> cards;
    std::string cardRoot;
    std::string out;
    std::string folderAnswer;
    std::string saveAnswer;
    bool cardAnswer = true;
    int cardDialogs = 0;
    std::vector<TChooserRequest> requests;
    std::vector<UINT> messages;
    std::vector<std::string> launches;
    std::map<std::string, std::string> cardTree;
    Fixture fixture;
    TNotifyEvent resume;
    bool held = false;
    int filesDone = 0;
};

} // namespace

TEST_F(MainFormImport, ACardIsCopiedOpenedAndSavedAsAProject)
{
    // Shown first: the first showing sets up the start-up project.
    form->SetVisible(true);
    ProcessMessages();
    form->SetBounds(0, 0, 1000, 700);
    makeCard();
    form->ActionFileImport->Execute();
    EXPECT_EQ(cardDialogs, 1);
    ASSERT_TRUE(FrameDownload->TransferInProgress);
    ASSERT_EQ(requests.size(), 1u);
    // The folder chooser starts in the person's home folder, not on the card.
    EXPECT_EQ(requests[0].Kind, TChooserRequest::ckFolder);
    EXPECT_EQ(requests[0].Title, WideString(u"Select output directory"));
    EXPECT_EQ(requests[0].FileName, W(QDir::homePath().toStdString()));
    EXPECT_EQ(FrameDownload->DownloadDestination, ddFromImportFile);
    EXPECT_EQ(FrameDownload->FImportFolder, W(out));
    // The close query ends any transfer state first (1845).
    EXPECT_EQ(messages, (std::vector<UINT> {WM_TRANSFER_FINISHED, WM_IMPORT_STARTED}));
    EXPECT_TRUE(shell.boxes.empty()) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(ProjectFile->GetFileName(), W(cardConfiguration()));

    // Held in its course: locked, "ImportingData" on every tab, blinking.
    holdAtFile(1);
    ASSERT_TRUE(PumpUntil([this] { return held; }));
    EXPECT_TRUE(form->IsLocked());
    EXPECT_TRUE(form->IsImportBlinking());
    EXPECT_FALSE(form->CalyraManagerButtonFileMenu->GetEnabled());
    TTntStringList *tabs = form->CalyraManagerMainTab->GetTabs();
    for (int i = 0; i < tabs->Count(); ++i)
        EXPECT_EQ(tabs->Get(i), WideString(u"[Progress::ImportingData]")) << i;
    form->CalyraManagerMainTab->SetActiveTab(4);
    form->CalyraManagerMainTabTabActivated(form->CalyraManagerMainTab, 4);
    ASSERT_TRUE(PumpUntil([this] { return !form->CalyraManagerMainTab->GetVisible(); }));
    ASSERT_TRUE(PumpUntil([this] { return form->CalyraManagerMainTab->GetVisible(); }));
    {
        // A picture of the main window during the import, in English.
        TTranslationEngine english {u"Calyra Manager",
                                    WideString::FromUtf8(hostpath::ProgramFile("Language Packs")), u"0x0809"};
        TranslationEngine = &english;
        for (int i = 0; i < tabs->Count(); ++i)
            tabs->Put(i, TranslateText(u"Progress", u"ImportingData"));
        ProcessMessages();
        const QImage shot = form->Widget()->grab().toImage();
        QDir().mkpath(CALYRA_SCREENSHOT_DIR);
        shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/main-window-importing.png");
        EXPECT_EQ(shot.width(), 1000);
        TranslationEngine = &shell.engine;
    }
    release();
    ASSERT_TRUE(runToEnd());

    // 1846, 1845, 1847 once each, in that order; no launch; the success box.
    EXPECT_EQ(messages, (std::vector<UINT> {WM_TRANSFER_FINISHED, WM_IMPORT_STARTED, WM_TRANSFER_FINISHED,
                                            WM_IMPORT_FINISHED}));
    EXPECT_TRUE(launches.empty());
    ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Info::CFImportSuccess]"));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Import"));
    EXPECT_EQ(shell.boxes[0].Flags, 0x40);
    expectUnlocked("success");

    // The Save as after the import offered calyra.calyra beside the copy.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Kind, TChooserRequest::ckSave);
    EXPECT_EQ(requests[1].FileName, WideString(u"calyra.calyra"));
    EXPECT_EQ(requests[1].InitialDir, W(out + "/app"));
    EXPECT_TRUE(fs::exists(saveAnswer));

    // The media and intro files are the card's, byte for byte, and nothing
    // more; both configuration files are equal, and the card's but for the
    // project's name and the folder the intro media came from.
    auto copied = Fixture::tree(out);
    auto card = cardTree;
    const std::string xml = copied["app/calyra.xml"];
    EXPECT_EQ(copied["app/calyra_bak.xml"], xml);
    EXPECT_NE(xml, card["app/calyra.xml"]);
    EXPECT_EQ(Normalised(xml), Normalised(card["app/calyra.xml"]));
    EXPECT_EQ(card["app/calyra_bak.xml"], card["app/calyra.xml"]);
    for (auto *t : {&copied, &card}) {
        t->erase("app/calyra.xml");
        t->erase("app/calyra_bak.xml");
    }
    EXPECT_TRUE(copied.count("app/calyra.calyra"));
    copied.erase("app/calyra.calyra");
    EXPECT_EQ(copied, card);
    EXPECT_TRUE(copied.count("app/_INTRO_/my logo.bmp"));

    // The project is the copy, named beside it, written there, and loads as
    // the same project.
    const std::string projectPath = out + "/app/calyra.calyra";
    EXPECT_EQ(ProjectFile->GetFileName(), W(projectPath));
    EXPECT_FALSE(ProjectFile->IsModified());
    const auto before = Summary(ProjectFile);
    for (const std::string &line : before) {
        if (line.find('[') != std::string::npos && line.find("[]") == std::string::npos) {
            EXPECT_NE(line.find(out + "/app/"), std::string::npos) << line;
        }
    }
    ASSERT_TRUE(form->OpenProject(AnsiString(projectPath)));
    EXPECT_FALSE(ProjectFile->IsImported());
    EXPECT_EQ(Summary(ProjectFile), before);
}

// An import into a folder that holds an earlier import, whose project was
// edited since: the project beside the copy is part of the copy, replaced
// as its configuration and media are, with no question.
TEST_F(MainFormImport, AnEarlierImportsProjectIsReplacedAsPartOfTheCopy)
{
    form->SetVisible(true);
    ProcessMessages();
    makeCard();
    const std::string projectPath = out + "/app/calyra.calyra";
    fs::create_directories(out + "/app");
    {
        TCalyraProjectFile earlier(nullptr);
        earlier.SetFileName(W(projectPath));
        ASSERT_TRUE(earlier.SetRoute(0, new TCalyraProjectRoute(&earlier, u"Edited")));
        ASSERT_TRUE(earlier.Save());
    }
    // The Save as after the import is cancelled.
    saveAnswer.clear();
    ASSERT_TRUE(importToEnd());
    ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Info::CFImportSuccess]"));
    EXPECT_EQ(ProjectFile->GetFileName(), W(projectPath));
    EXPECT_FALSE(ProjectFile->IsModified());
    const auto imported = Summary(ProjectFile);
    ASSERT_TRUE(form->OpenProject(AnsiString(projectPath)));
    EXPECT_EQ(Summary(ProjectFile), imported);
}

TEST_F(MainFormImport, EveryOtherEndLeavesTheCardsProjectOpen)
{
    makeCard();
    struct Row {
        const char *name;
        // Prepares the folder (given) before the start.
        std::function<void(const std::string &)> prepare;
        // Runs at the first progress of a copy.
        std::function<void()> during;
        std::vector<std::u16string> boxStarts;
        std::vector<std::u16string> captions;
        std::vector<int> flags;
        bool starts = true;
    };
    const std::string card = cardRoot + "app/";
    const Row rows[] = {
        {"stop", nullptr,
         [&] {
             shell.answers = {IDYES};
             FrameDownload->CalyraManagerButtonAbortTransferClick(FrameDownload);
         },
         {u"[Warnings::AbortTransferConfirmation]"}, {u"TransferInProgress"}, {0x134}},
        // The copy fails: its target is a folder.
        {"copy error", [](const std::string &o) { fs::create_directories(o + "/app/Tour 1/audio/Hall_one.mp3/x"); },
         nullptr, {u"[Errors::FileTransferError] '"}, {u"TransferError"}, {0}},
        // The copy is refused: source and target are one file.
        {"refused",
         [&](const std::string &o) {
             fs::create_directories(o + "/app/Tour 1/audio");
             fs::copy_file(card + "Tour 1/audio/Hall_one.mp3", o + "/app/Tour 1/audio/Hall_one.mp3");
             ProjectFile->GetRoute(0)->GetPOI(0)->GetAudio()->SetFileName(W(o + "/app/Tour 1/audio/Hall_one.mp3"));
         },
         nullptr, {u"[Errors::FileTransferError] '"}, {u"TransferError"}, {0x10}},
        // The configuration cannot be written.
        {"export",
         [](const std::string &o) {
             fs::create_directories(o + "/app/calyra.xml/x");
             fs::create_directories(o + "/app/calyra_bak.xml/x");
         },
         nullptr, {u"[Errors::FileTransferError] '"}, {u"TransferError"}, {0x10}},
        // The main window closes (the close query ends the import).
        {"close", nullptr,
         [&] {
             shell.answers = {IDYES};
             bool canClose = false;
             form->FormCloseQuery(form, canClose);
             EXPECT_TRUE(canClose);
         },
         {u"[Warnings::AbortTransferConfirmation]"}, {u"TransferInProgress"}, {MB_YESNO | MB_ICONQUESTION}},
        // Too little room, and No: the import never starts.
        {"free space No", [&](const std::string &) {
             cards->OtherFree = 100;
             shell.answers = {IDNO};
         },
         nullptr, {u"[Warnings::DiskTooSmall]"}, {u"Transfer"}, {0x134}, false},
    };
    const auto progression = form->FileCopyManager->OnFileProgression;
    // The relay is put back however the loop ends.
    struct Restore {
        TZerlinFileCopy *copy;
        decltype(copy->OnFileProgression) saved;
        ~Restore() { copy->OnFileProgression = saved; }
    } restore {form->FileCopyManager, progression};
    for (const Row &r : rows) {
        openCard();
        messages.clear();
        cards->OtherFree.reset();
        const std::string o = dir.file(std::string("out-") + r.name);
        fs::create_directories(o);
        if (r.prepare)
            r.prepare(o);
        bool acted = false;
        form->FileCopyManager->OnFileProgression = [&](TObject *s, int64_t p, int64_t n) {
            progression(s, p, n);
            if (r.during && !acted) {
                acted = true;
                r.during();
            }
        };
        EXPECT_EQ(FrameDownload->StartImport(form, W(o)), r.starts) << r.name;
        ASSERT_TRUE(runToEnd()) << r.name;
        ASSERT_TRUE(PumpUntil([&] { return !form->FileCopyManager->GetBusy(); })) << r.name;
        ProcessMessages();
        EXPECT_EQ(acted, bool(r.during)) << r.name;

        // One message; 1847 right after 1845, none when the import never
        // started.
        ASSERT_EQ(shell.boxes.size(), r.boxStarts.size()) << r.name << ::testing::PrintToString(boxTexts());
        for (size_t i = 0; i < r.boxStarts.size(); ++i) {
            EXPECT_EQ(shell.boxes[i].Text.str().substr(0, r.boxStarts[i].size()), r.boxStarts[i]) << r.name;
            EXPECT_EQ(shell.boxes[i].CaptionKey, WideString(r.captions[i])) << r.name;
            EXPECT_EQ(shell.boxes[i].Flags, r.flags[i]) << r.name;
        }
        const std::vector<UINT> ends = r.starts
                                           ? std::vector<UINT> {WM_IMPORT_STARTED, WM_TRANSFER_FINISHED,
                                                                WM_IMPORT_FINISHED}
                                           : std::vector<UINT> {WM_TRANSFER_FINISHED};
        EXPECT_EQ(messages, ends) << r.name;
        expectUnlocked(r.name);
        // Nothing opened: the card's configuration is still the project.
        EXPECT_EQ(ProjectFile->GetFileName(), W(cardConfiguration())) << r.name;
        EXPECT_TRUE(ProjectFile->IsImported()) << r.name;
        EXPECT_EQ(ProjectFile->GetRouteCount(), 2) << r.name;
        EXPECT_FALSE(fs::exists(o + "/app/calyra.calyra")) << r.name;
        EXPECT_EQ(requests.size(), 0u) << r.name;
        EXPECT_TRUE(launches.empty()) << r.name;
        EXPECT_EQ(FrameDownload->GetQueue()->Count(), 0) << r.name;
        shell.boxes.clear();
    }
}

TEST_F(MainFormImport, TheCommandStopsOnBadCardsAndRoots)
{
    struct Row {
        const char *name;
        std::function<void()> prepare;  // after the card is made
        std::u16string lastBox;         // "" for none
        bool plain = false;
        bool folderAsked = false;
        bool projectEmpty = false;
    };
    const std::string configuration = dir.file("cards/CARD/app/calyra.xml");
    const std::u16string openError = u"[Errors::FileOpenError] '" + W(configuration).str() + u"'.";
    const std::u16string damagedError = openError + u"\r\n\r\n[Errors::ErrorAtLine] 1\n\r==>Unexpected end of the document";
    // The import copies the start-up media from the card alone, as it finds
    // them there: one the card lacks (though the computer that made the
    // card still holds it where the configuration says it came from), or
    // one the card holds as a link, is named as the card should hold it.
    const std::string cardLogo = dir.file("cards/CARD/app/_INTRO_/my logo.bmp");
    const std::u16string noLogo = u"[Errors::MissingStartUpMedia]\r\n\r\n'" + W(cardLogo).str() + u"'";
    const Row rows[] = {
        {"card cancelled", [&] { cardAnswer = false; }, u""},
        {"missing medium", [&] { fs::remove(dir.file("cards/CARD/app/Tour 1/video/clip.mp4")); },
         u"[Errors::IncompleteProject]"},
        {"start-up medium not on the card", [&] { fs::remove(cardLogo); }, noLogo},
        {"start-up medium a link on the card",
         [&] {
             dir.write("outside/logo.bmp", "not on the card");
             fs::remove(cardLogo);
             fs::create_symlink(dir.file("outside/logo.bmp"), cardLogo);
         },
         noLogo},
        {"no configuration", [&] { fs::remove(configuration); }, openError, false, false, true},
        {"damaged configuration", [&] { dir.write("cards/CARD/app/calyra.xml", std::string("\xFF\xFE<\0C\0", 6)); },
         damagedError, false, false, true},
        {"partition root", [&] { folderAnswer = cardRoot; }, u"Cannot select a partition root as output directory",
         true, true},
        {"folder cancelled", [&] { folderAnswer.clear(); }, u"", false, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        remakeCard();
        if (r.prepare)
            r.prepare();
        requests.clear();
        cardDialogs = 0;
        form->ActionFileImport->Execute();
        EXPECT_EQ(cardDialogs, 1);
        // Nothing started, nothing copied.
        EXPECT_FALSE(FrameDownload->TransferInProgress);
        EXPECT_EQ(messages, std::vector<UINT> {WM_TRANSFER_FINISHED});
        EXPECT_TRUE(fs::is_empty(out));
        EXPECT_EQ(requests.size(), r.folderAsked ? 1u : 0u);
        if (r.lastBox.empty()) {
            EXPECT_TRUE(shell.boxes.empty()) << ::testing::PrintToString(boxTexts());
        } else {
            ASSERT_FALSE(shell.boxes.empty());
            EXPECT_EQ(shell.boxes.back().Text, WideString(r.lastBox));
            EXPECT_EQ(shell.boxes.back().Plain, r.plain);
            if (!r.plain) {
                EXPECT_EQ(shell.boxes.back().Flags, MB_ICONERROR);
            }
        }
        if (r.projectEmpty) {
            // Told once.
            EXPECT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
            EXPECT_EQ(shell.boxes.back().CaptionKey, WideString(u"Import"));
            EXPECT_TRUE(ProjectFile->GetFileName().IsEmpty());
            EXPECT_EQ(ProjectFile->GetRouteCount(), 0);
        }
        expectUnlocked(r.name);
        shell.boxes.clear();
        messages.clear();
    }
}

// An import that stops before its copy starts, tried on a folder standing
// in for a card while a project of the person's own is open, with a change
// that the first question of the import saves (Yes). A card not chosen, or
// one without a configuration that can be read, leaves that project open;
// a stop once the card's configuration is open - a medium the card lacks,
// the folder choice cancelled or refused - leaves the card's configuration
// open as the project, its media on the card: the project file of the
// person's own holds what was saved, the card what it held, and a save of
// the card's project asks for a name instead of writing onto the card.
TEST_F(MainFormImport, AnImportStoppedBeforeItsCopyLeavesOpenWhatTheManualSays)
{
    const std::string configuration = dir.file("cards/CARD/app/calyra.xml");
    const std::string cardLogo = dir.file("cards/CARD/app/_INTRO_/my logo.bmp");
    const struct Row {
        const char *name;
        std::function<void()> prepare;  // after the card is made
        bool ownStaysOpen;
    } rows[] = {
        {"card not chosen", [&] { cardAnswer = false; }, true},
        {"no configuration", [&] { fs::remove(configuration); }, true},
        {"a medium the card lacks", [&] { fs::remove(dir.file("cards/CARD/app/Tour 1/video/clip.mp4")); }, false},
        {"a start-up medium the card lacks", [&] { fs::remove(cardLogo); }, false},
        {"folder choice cancelled", [&] { folderAnswer.clear(); }, false},
        {"partition root chosen", [&] { folderAnswer = cardRoot; }, false},
    };
    const std::string mine = dir.file("own/mine.calyra");
    fs::create_directories(dir.file("own"));
    auto labels = [](const std::string &Path) {
        TCalyraProjectFile p(nullptr);
        std::vector<std::string> l;
        if (!p.LoadFrom(W(Path)))
            return std::vector<std::string>{"(unreadable)"};
        for (int i = 0; i < p.GetRouteCount(); ++i)
            l.push_back(p.GetRoute(i)->GetLabel().ToUtf8());
        return l;
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        saveAnswer.clear();
        remakeCard();
        // The person's own project, saved, then changed.
        {
            TCalyraProjectFile own(nullptr);
            own.SetFileName(W(mine));
            ASSERT_TRUE(own.SetRoute(0, new TCalyraProjectRoute(&own, u"Mine")));
            ASSERT_TRUE(own.Save());
        }
        ASSERT_TRUE(form->OpenProject(AnsiString(mine)));
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Unsaved"), 1);
        r.prepare();
        cardTree = Fixture::tree(cardRoot);
        shell.boxes.clear();
        shell.answers = {IDYES};
        requests.clear();
        messages.clear();
        userinput::Key(form->Widget(), Qt::Key_I, Qt::ControlModifier);
        ASSERT_FALSE(shell.boxes.empty());
        EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::ProjectNotSaved]"));
        EXPECT_FALSE(FrameDownload->TransferInProgress);
        EXPECT_TRUE(fs::is_empty(out));
        expectUnlocked(r.name);
        EXPECT_EQ(labels(mine), (std::vector<std::string>{"Mine", "Unsaved"}));
        if (r.ownStaysOpen) {
            EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), mine);
            EXPECT_FALSE(ProjectFile->IsImported());
            EXPECT_EQ(ProjectFile->GetRouteCount(), 2);
            EXPECT_EQ(ProjectFile->GetRoute(1)->GetLabel(), WideString(u"Unsaved"));
        } else {
            EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), configuration);
            EXPECT_TRUE(ProjectFile->IsImported());
            EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel(), WideString(u"Tour 1"));
            EXPECT_EQ(FrameEditRoutes->TntListViewRoutes->GetItems()->Count(), ProjectFile->GetRouteCount());
            // Ctrl+S names the project first; cancelled, nothing is written.
            shell.boxes.clear();
            requests.clear();
            userinput::Key(form->Widget(), Qt::Key_S, Qt::ControlModifier);
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].Kind, TChooserRequest::ckSave);
            EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), configuration);
        }
        expectCardAsItWas();
        shell.boxes.clear();
        messages.clear();
    }
}

// A card whose configuration names files and holds texts that no XML
// document holds as they stand (U+FFFF, U+FFFE), or that read as markup:
// the Import reads the configuration the transfer wrote, and the project it
// saves opens again, every name and text as it was.
TEST_F(MainFormImport, NamesAndTextsXmlCannotHoldComeBackFromTheCard)
{
    form->SetVisible(true);
    ProcessMessages();
    fixture.build(ProjectFile, dir);
    ProjectFile->GetRoute(2)->MoveTo(1, false);
    for (int i : {0, 1})
        ProjectFile->GetRoute(i)->SetMessagePackName(u"English (System)");
    const std::string audio = "Odd \xEF\xBF\xBF\xEF\xBF\xBE R&amp;B {\xC2\xB0#\xC2\xB0}.mp3";
    const std::string logo = "logo &amp; \xEF\xBF\xBF.bmp";
    auto *poi = new TCalyraProjectPOI(ProjectFile->GetRoute(0), W(fixture.media(dir, audio, 2000)));
    ASSERT_TRUE(ProjectFile->GetRoute(0)->SetPOI(4, poi));
    ProjectFile->SetButtonNumber(4, "5");
    const WideString title(u"  R&amp;B {\u00B0#\u00B0} &#65; ]]> \uFFFF\r\nx\r ");
    poi->SetTitle(title);
    ProjectFile->GetRoute(0)->SetLabel(u"Tour \uFFFE");
    ProjectFile->GetSettings()->LogoFile = W(fixture.media(dir, logo, 300));
    ASSERT_TRUE(FrameDownload->CheckProject(FrameDownload)) << ::testing::PrintToString(boxTexts());
    ASSERT_TRUE(FrameDownload->StartTransfer(FrameDownload, W(cardRoot), false));
    ASSERT_TRUE(PumpUntil([] { return !FrameDownload->TransferInProgress; }));
    ASSERT_EQ(boxTexts(), std::vector<std::string>{"[Info::CFTransferSuccess]"});
    ProjectFile->New();
    ProjectSynchronizer->Clear();

    ASSERT_TRUE(importToEnd());
    ASSERT_EQ(boxTexts(), std::vector<std::string>{"[Info::CFImportSuccess]"});
    ASSERT_NE(ProjectFile->GetRoute(0), nullptr);
    EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel(), WideString(u"Tour \uFFFE"));
    TCalyraProjectPOI *imported = ProjectFile->GetRoute(0)->GetPOI(4);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetTitle(), title);
    // The copies the configuration names hold the media's bytes.
    EXPECT_EQ(TempDir::read(hostpath::ToHost(imported->GetAudio()->GetFileName())), fixture.content[audio]);
    EXPECT_EQ(TempDir::read(hostpath::ToHost(ProjectFile->GetSettings()->LogoFile)), fixture.content[logo]);
    const auto before = Summary(ProjectFile);
    ASSERT_TRUE(form->OpenProject(AnsiString(out + "/app/calyra.calyra")));
    EXPECT_EQ(Summary(ProjectFile), before);
}

TEST_F(MainFormImport, ACopiedConfigurationThatCannotBeOpenedIsAFailure)
{
    makeCard();
    form->ActionFileImport->Execute();
    ASSERT_TRUE(FrameDownload->TransferInProgress);
    // The card's project, open while the copy is made.
    const int routesBefore = ProjectFile->GetRouteCount();
    const int columnsBefore = FrameEditPOIs->CalyraManagerGridTracks->GetColCount();
    const std::string nameBefore = ProjectFile->GetFileName().ToUtf8();
    messages.clear();
    // The copy is whole (the configuration comes last); it is damaged just
    // before it is opened.
    const auto open = FrameDownload->OnOpenProject;
    FrameDownload->OnOpenProject = [&](const AnsiString &File) {
        EXPECT_TRUE(fs::exists(out + "/app/calyra.xml"));
        dir.write("Import/app/calyra.xml", std::string("\xFF\xFE<\0C\0A\0", 8));
        return open(File);
    };
    ASSERT_TRUE(runToEnd());
    FrameDownload->OnOpenProject = open;

    // One box names the copy and says what is wrong in it.
    ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(shell.boxes[0].Text.Pos(WideString(u"[Errors::FileOpenError] '" + W(out).str() +
                                                 u"/app/calyra.xml'.\r\n\r\n[Errors::")),
              1)
        << shell.boxes[0].Text.ToUtf8();
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Import"));
    EXPECT_EQ(shell.boxes[0].Flags, 0x10);
    // The card's project that was open stays, in every view too.
    EXPECT_EQ(FrameEditRoutes->TntListViewRoutes->GetItems()->Count(), routesBefore);
    EXPECT_EQ(FrameEditPOIs->CalyraManagerGridTracks->GetColCount(), columnsBefore);
    EXPECT_EQ(messages, (std::vector<UINT> {WM_TRANSFER_FINISHED, WM_IMPORT_FINISHED}));
    expectUnlocked("damaged copy");
    // Its name kept, nothing saved; no Save as offered.
    EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), nameBefore);
    EXPECT_EQ(ProjectFile->GetRouteCount(), routesBefore);
    EXPECT_FALSE(fs::exists(out + "/app/calyra.calyra"));
    EXPECT_EQ(requests.size(), 1u);
}

// Ctrl+I while a project of the person's own is open, on a card whose
// configuration cannot be read: one box, and every view still shows the
// project open before, which the window still holds.
TEST_F(MainFormImport, ACardThatCannotBeOpenedLeavesOneBoxAndTheOldProjectInTheViews)
{
    makeCard();
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Castle"), 1);
    const std::string mine = dir.file("mine.calyra");
    ProjectFile->SetFileName(W(mine));
    ASSERT_TRUE(ProjectFile->Save());
    ProjectFile->New();
    ProjectSynchronizer->Clear();
    ASSERT_TRUE(form->OpenProject(AnsiString(mine)));
    ASSERT_EQ(FrameEditRoutes->TntListViewRoutes->GetItems()->Count(), 2);
    const std::string configuration = cardConfiguration();
    dir.write("cards/CARD/app/calyra.xml", std::string("\xFF\xFE<\0C\0", 6));
    shell.boxes.clear();
    userinput::Key(form->Widget(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(cardDialogs, 1);
    ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(shell.boxes[0].Text.str(),
              u"[Errors::FileOpenError] '" + W(configuration).str() +
                  u"'.\r\n\r\n[Errors::ErrorAtLine] 1\n\r==>Unexpected end of the document");
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Import"));
    EXPECT_EQ(shell.boxes[0].Flags, MB_ICONERROR);
    EXPECT_EQ(FrameEditRoutes->TntListViewRoutes->GetItems()->Count(), 2);
    EXPECT_EQ(FrameEditPOIs->CalyraManagerGridTracks->GetColCount(), 2);
    EXPECT_EQ(ProjectFile->GetRouteCount(), 2);
    EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), mine);
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 0);
}

TEST_F(MainFormImport, AFailedSaveOfTheImportedProjectIsReported)
{
    makeCard();
    // Save as cancelled; the project file beside the copy cannot be written.
    saveAnswer.clear();
    fs::create_directories(out + "/app/calyra.calyra/x");
    form->ActionFileImport->Execute();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
    // The project file's place is taken by a folder.
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(),
              "Error while saving project ! '" + out + "/app/calyra.calyra'.\r\n\r\nAccess is denied.\r\n");
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Exception"));
    EXPECT_EQ(shell.boxes[0].Flags, MB_ICONERROR);
    EXPECT_EQ(messages, (std::vector<UINT> {WM_TRANSFER_FINISHED, WM_IMPORT_STARTED, WM_TRANSFER_FINISHED,
                                            WM_IMPORT_FINISHED}));
    expectUnlocked("failed save");
    // The copy is the project, under its name beside the copy, unsaved.
    EXPECT_EQ(ProjectFile->GetFileName(), W(out + "/app/calyra.calyra"));
    EXPECT_EQ(ProjectFile->GetRouteCount(), 2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Kind, TChooserRequest::ckSave);
}

TEST_F(MainFormImport, LinksOnTheCardAreNeverFollowed)
{
    // A file outside the card that a link on the card names.
    fs::create_directories(dir.file("outside/folder"));
    dir.write("outside/secret.mp3", "not on the card");
    dir.write("outside/folder/clip.mp4", "not on the card either");
    struct Row {
        const char *name;
        std::string link;    // below the card's app folder
        std::string target;  // what it names, outside the card
        // The medium of the card's project that the link takes, below the
        // card's app folder.
        std::string medium;
    };
    const Row rows[] = {
        {"a link to a file", "Tour 1/audio/Hall_one.mp3", dir.file("outside/secret.mp3"), "Tour 1/audio/Hall_one.mp3"},
        {"a link to a folder", "Tour 1/video", dir.file("outside/folder"), "Tour 1/video/clip.mp4"},
    };
    makeCard();
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string app = cardRoot + "app/";
        const std::string kept = dir.file("kept" + std::to_string(n));
        fs::rename(app + r.link, kept);
        if (fs::is_directory(r.target))
            fs::create_directory_symlink(r.target, app + r.link);
        else
            fs::create_symlink(r.target, app + r.link);
        folderAnswer = dir.file("Import" + std::to_string(++n));
        fs::create_directories(folderAnswer);
        ASSERT_TRUE(importToEnd());
        ASSERT_TRUE(PumpUntil([&] { return !form->FileCopyManager->GetBusy(); }));
        // Refused as the copy of a file that is not a regular file is: the
        // file on the card is named as this system spells it, and the
        // import ends.
        ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
        EXPECT_EQ(shell.boxes[0].Text.ToUtf8(),
                  "[Errors::FileTransferError] '" + app + r.medium + "'.\r\n\r\nAccess is denied.\r\n");
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"TransferError"));
        EXPECT_EQ(messages, (std::vector<UINT> {WM_TRANSFER_FINISHED, WM_IMPORT_STARTED, WM_TRANSFER_FINISHED,
                                                WM_IMPORT_FINISHED}));
        expectUnlocked(r.name);
        EXPECT_EQ(ProjectFile->GetFileName(), W(cardConfiguration()));
        // Nothing from outside the card was copied.
        for (const auto &[file, bytes] : Fixture::tree(folderAnswer))
            EXPECT_EQ(bytes.find("not on the card"), std::string::npos) << file;
        EXPECT_FALSE(fs::exists(folderAnswer + "/app/calyra.xml"));

        fs::remove(app + r.link);
        fs::rename(kept, app + r.link);
    }

    // The same card without the links imports whole.
    folderAnswer = out;
    ASSERT_TRUE(importToEnd());
    ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Info::CFImportSuccess]"));
    auto copied = Fixture::tree(out);
    for (const char *name : {"app/calyra.xml", "app/calyra_bak.xml", "app/calyra.calyra"})
        copied.erase(name);
    auto card = cardTree;
    card.erase("app/calyra.xml");
    card.erase("app/calyra_bak.xml");
    EXPECT_EQ(copied, card);
}

TEST_F(MainFormImport, TheCardsConfigurationIsReadOnlyFromTheCardThroughNoLink)
{
    makeCard();
    const std::string app = cardRoot + "app";
    // The card's folder copied elsewhere: a configuration and media that
    // are not on the card.
    fs::create_directories(dir.file("outside"));
    fs::copy(app, dir.file("outside/app"), fs::copy_options::recursive);
    struct Row {
        const char *name;
        std::string link;    // on the card, put aside while the row runs
        std::string target;  // what the link names, outside the card
    };
    const Row rows[] = {
        {"the configuration is a link to a file elsewhere", app + "/calyra.xml", dir.file("outside/app/calyra.xml")},
        {"the app folder is a link to a folder elsewhere", app, dir.file("outside/app")},
    };
    const std::u16string refused = u"[Errors::FileOpenError] '" + W(app + "/calyra.xml").str() +
                                   u"'.\r\n\r\nAccess is denied.\r\n";
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string kept = dir.file("kept");
        fs::rename(r.link, kept);
        if (fs::is_directory(r.target))
            fs::create_directory_symlink(r.target, r.link);
        else
            fs::create_symlink(r.target, r.link);
        ASSERT_TRUE(importToEnd());
        // Refused as a configuration that cannot be opened, with the
        // system's reason; no folder asked, nothing copied, an empty project.
        ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
        EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), WideString(refused).ToUtf8());
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Import"));
        EXPECT_EQ(shell.boxes[0].Flags, MB_ICONERROR);
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(messages, std::vector<UINT> {WM_TRANSFER_FINISHED});
        EXPECT_TRUE(fs::is_empty(out));
        EXPECT_TRUE(ProjectFile->GetFileName().IsEmpty());
        EXPECT_EQ(ProjectFile->GetRouteCount(), 0);
        expectUnlocked(r.name);

        fs::remove(r.link);
        fs::rename(kept, r.link);
    }
}

TEST_F(MainFormImport, AnOutputFolderOnTheCardIsNeitherProposedNorTaken)
{
    const std::string home = dir.file("home");
    fs::create_directories(home);
    ScopedEnv homeEnv("HOME", home);
    makeCard();
    // A folder beside the card whose name begins as the card's does, and a
    // link elsewhere that leads into the card.
    fs::create_directories(dir.file("cards/CARD2"));
    fs::create_directory_symlink(cardRoot + "app", dir.file("into the card"));
    struct Row {
        const char *name;
        std::string folder;
        bool taken;
    };
    const Row rows[] = {
        {"the card's app folder", cardRoot + "app", false},
        {"a folder below it", cardRoot + "app/Tour 1", false},
        {"spelt with .. and repeated slashes", out + "/..//cards/./CARD/app/", false},
        {"a link into the card", dir.file("into the card"), false},
        {"below a link into the card", dir.file("into the card/Tour 1/audio"), false},
        {"a folder beside the card", dir.file("cards/CARD2"), true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        folderAnswer = r.folder;
        ASSERT_TRUE(importToEnd());
        // The chooser proposes a folder of the person's own, not the card's.
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].Kind, TChooserRequest::ckFolder);
        EXPECT_EQ(requests[0].FileName, W(home));
        if (r.taken) {
            ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
            EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Info::CFImportSuccess]"));
            EXPECT_TRUE(fs::exists(r.folder + "/app/calyra.xml"));
        } else {
            // Refused, naming the folder; nothing started or written.
            std::string chosen = r.folder;
            while (chosen.size() > 1 && chosen.back() == '/')
                chosen.pop_back();
            ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
            EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "[Errors::OutputFolderOnCard] '" + chosen + "'.");
            EXPECT_EQ(shell.boxes[0].Flags, MB_ICONERROR);
            EXPECT_EQ(messages, (std::vector<UINT> {WM_TRANSFER_FINISHED, WM_TRANSFER_FINISHED}));
            EXPECT_EQ(ProjectFile->GetFileName(), W(cardConfiguration()));
        }
        expectUnlocked(r.name);
        expectCardAsItWas();
    }
}

// The card mounted in the chosen folder where the import writes its own
// folder ("app"): the chosen folder is not on the card, but everything the
// import would write into it would land on the card, beside the card's own
// files. Refused naming that folder; neither the card nor the chosen folder
// changes.
TEST_F(MainFormImport, AChosenFolderWhoseAppFolderIsTheCardIsRefused)
{
    // The card's mount point is the folder "app" of the folder chosen (the
    // cards are listed through another name of that folder, which the
    // listing alone takes for a mount point).
    const std::string chosen = dir.file("media");
    fs::create_directories(chosen);
    fs::create_directory_symlink(chosen, dir.file("mounts"));
    auto media = std::make_shared<TFolderVolumeBackend>(dir.file("mounts"));
    volumes::SetBackend(media);
    cards = media;
    TFolderVolumeBackend::Card card;
    card.Name = "app";
    card.Label = u"GUIDE";
    card.Capacity = uint64_t(1) << 30;
    card.Free = uint64_t(1) << 30;
    cardRoot = media->AddCard(card);
    makeCard();
    folderAnswer = chosen;

    form->ActionFileImport->Execute();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(shell.boxes.size(), 1u) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), "[Errors::OutputFolderOnCard] '" + chosen + "/app'.");
    EXPECT_EQ(shell.boxes[0].Flags, MB_ICONERROR);
    EXPECT_EQ(ProjectFile->GetFileName(), W(cardConfiguration()));
    expectUnlocked("card in the chosen folder");
    expectCardAsItWas();
    // The chosen folder holds the card and nothing more.
    std::map<std::string, std::string> expected {{"app/", Fixture::tree(chosen)["app/"]}};
    for (const auto &[name, bytes] : cardTree)
        expected["app/" + name] = bytes;
    EXPECT_TRUE(Fixture::tree(chosen) == expected);
}

// A button number typed into the numbers grid for the project the window
// held, its editor still open, when Import replaces the project: the number
// ends with that project before the question whether to save it, so Yes
// saves it there; the card's project opens without it, and the grid shows
// the card's numbers with no editor open.
TEST_F(MainFormImport, ANumberTypedForTheHeldProjectEndsWithIt)
{
    form->SetVisible(true);
    ProcessMessages();
    form->SetBounds(0, 0, 1000, 700);
    makeCard();
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 0, WideString()));
    const std::string heldFile = dir.file("held.calyra");
    ProjectFile->SetFileName(W(heldFile));
    ASSERT_TRUE(ProjectFile->Save());
    auto settle = [] {
        ProcessMessages();
        while (FrameEditPOIs->RefreshPending())
            ProcessMessages();
    };
    form->CalyraManagerMainTab->SetActiveTab(2);
    settle();
    TCalyraManagerGrid *numbers = FrameEditPOIs->CalyraManagerGridNumbers;
    const TRect cell = numbers->CellRect(1, 1);
    testsupport::ClickAt(numbers->Widget(), QPointF((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    settle();
    QLineEdit *editor = numbers->Widget()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    form->Widget()->activateWindow();
    QApplication::setActiveWindow(form->Widget());
    windowkeys::Type(QStringLiteral("7"));
    settle();
    ASSERT_TRUE(numbers->GetEditorMode());
    ASSERT_EQ(editor->text().toStdString(), "7");
    ASSERT_FALSE(ProjectFile->IsModified());

    // Ctrl+I, the keyboard still in the number's editor; Yes to the question.
    shell.answers = {IDYES};
    shell.boxes.clear();
    windowkeys::Key(Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(cardDialogs, 1);
    ASSERT_TRUE(runToEnd());
    settle();
    std::vector<std::string> boxes;
    for (const MessageBoxCall &box : shell.boxes)
        boxes.push_back(box.Text.ToUtf8());
    EXPECT_EQ(boxes, (std::vector<std::string>{"[Warnings::ProjectNotSaved]", "[Info::CFImportSuccess]"}));
    TCalyraProjectFile held(nullptr);
    held.SetFileName(W(heldFile));
    ASSERT_TRUE(held.Load());
    EXPECT_EQ(held.GetButtonNumber(0).str(), "7");
    EXPECT_EQ(ProjectFile->GetFileName(), W(out + "/app/calyra.calyra"));
    EXPECT_NE(ProjectFile->GetButtonNumber(0).str(), "7");
    form->CalyraManagerMainTab->SetActiveTab(2);
    settle();
    EXPECT_FALSE(numbers->GetEditorMode());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(numbers->GetCells(1, 1).ToUtf8(), ProjectFile->GetButtonNumber(0).str());
}

// The property editor follows the import: the point of the project the
// window held, chosen in the points tab, is no longer shown once the card's
// project is open, nor once its copy is.
TEST_F(MainFormImport, ThePropertyEditorLetsGoOfTheProjectTheWindowHeld)
{
    form->SetVisible(true);
    ProcessMessages();
    form->SetBounds(0, 0, 1000, 700);
    makeCard();
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 0, WideString()));
    ProjectSynchronizer->GetPOI(0, 0)->SetTitle(u"Arch STALE");
    ProjectFile->SetFileName(W(dir.file("held.calyra")));
    ASSERT_TRUE(ProjectFile->Save());
    auto settle = [] {
        ProcessMessages();
        while (FrameEditPOIs->RefreshPending())
            ProcessMessages();
    };
    form->CalyraManagerMainTab->SetActiveTab(2);
    settle();
    TCalyraManagerGrid *tracks = FrameEditPOIs->CalyraManagerGridTracks;
    const TRect cell = tracks->CellRect(0, 1);
    testsupport::ClickAt(tracks->Widget(), QPointF((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    settle();
    TCalyraValueEditor *ed = FrameEditPOIs->ValueEditor;
    ASSERT_TRUE(ed->GetVisible());
    ASSERT_EQ(ed->GetValues()->Get(prTitle), WideString(u"Arch STALE"));
    auto shownOfTheHeldProject = [ed] {
        std::vector<std::string> rows;
        for (int i = 0; i < ed->GetValues()->Count(); ++i)
            if (ed->GetValues()->Get(i).ToUtf8().find("STALE") != std::string::npos)
                rows.push_back(std::to_string(i) + (ed->GetVisible() ? " shown" : " hidden"));
        return rows;
    };

    form->ActionFileImport->Execute();
    settle();
    ASSERT_EQ(ProjectFile->GetFileName(), W(cardConfiguration()));
    EXPECT_EQ(shownOfTheHeldProject(), std::vector<std::string>());
    ASSERT_TRUE(runToEnd());
    settle();
    EXPECT_EQ(ProjectFile->GetFileName(), W(out + "/app/calyra.calyra"));
    EXPECT_EQ(shownOfTheHeldProject(), std::vector<std::string>());
}
