// The send button and the card dialog: keys, checks, choices and answers.
#include "transfer/formselectflashcard.h"
#include "transfer/framedownload.h"

#include "components/calyramanagerbutton.h"
#include "components/zerlinfilecopy.h"
#include "model/calyrautils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/volumes/foldervolumes.h"
#include "platform/win/keystate.h"
#include "platform/process/launcher.h"
#include "services/mainmessages.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/heldmedium.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/userinput.h"
#include "transferfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

using testsupport::PumpUntil;

class SendButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ProjectFile is a global that the frame reads; it is made first here and deleted last in
        // TearDown, after the form.
        ProjectFile = new TCalyraProjectFile(nullptr);
        parent = new TForm(nullptr);
        frame = new TFrameDownload(parent);
        frame->SetParent(parent);
        // Created with parent as owner, like the frame; TearDown deletes only parent and never
        // deletes the copier or the frame on their own.
        copy = new TZerlinFileCopy(parent);
        copy->SetFailIfExists(false);
        // The copier's four events go to the frame's handlers of the same kind, which is how the
        // frame hears of each file and folder that is done or has failed.
        copy->OnDirectoryDone = [this](TObject *s) { frame->FileCopyDirectoryDone(s); };
        copy->OnFileDone = [this](TObject *s) { frame->FileCopyFileDone(s); };
        copy->OnDirectoryError = [this](TObject *s, int c) { frame->FileCopyDirectoryError(s, c); };
        copy->OnFileError = [this](TObject *s, int c) { frame->FileCopyFileError(s, c); };
        frame->SetFileCopyManager(copy);
        // Counts saves of the project: the tests expect one save for a send to a card and none for
        // a send to a folder or for a click that ends early.
        frame->OnSaveProject = [this] { ++saves; };
        // Cards are folders below dir/cards, made by AddCard; this backend is installed globally
        // and removed in TearDown.
        cards = std::make_shared<TFolderVolumeBackend>(dir.file("cards"));
        fs::create_directories(dir.file("cards"));
        volumes::SetBackend(cards);
        // A key counts as down exactly when its code is in held.
        SetKeyStateBackend([this](int key) { return held.count(key) > 0; });
        // Records each title it is asked with. An empty folder stands for Cancel; otherwise the
        // folder is created first and returned as the only answer.
        SetChooserBackend([this](const TChooserRequest &r, TChooserAnswer &a) {
            chooserTitles.push_back(r.Title);
            if (folder.empty())
                return false;
            // A folder chooser offers existing folders only.
            fs::create_directories(folder);
            a.Files = {W(folder)};
            return true;
        });
        // The card dialog is never shown. Its caption is kept and the call is counted. With
        // cardAnswer false it is cancelled; otherwise a double click on the list takes whichever
        // row the form selected itself, and the form's own modal result is returned.
        SetSelectFlashCardRunner([this](TSelectFlashCardForm *f) {
            dialogCaption = f->GetCaption();
            ++dialogs;
            if (!cardAnswer)
                return int(mrCancel);
            f->ListViewSelectDriveDblClick(f);
            return f->GetModalResult();
        });
        // A desktop that has a program to show folders.
        const std::string opener = dir.write("bin/xdg-open", "#!/bin/sh\n");
        ::chmod(opener.c_str(), 0755);
        // Any program start reports success and nothing is run.
        SetStartProgramBackend([](const std::string &, const std::vector<std::string> &) { return true; });
    }
    // Undoes SetUp: each global double installed there is reset, then the form that frame and
    // copier were created under is deleted.
    void TearDown() override
    {
        SetStartProgramBackend(nullptr);
        SetSelectFlashCardRunner(nullptr);
        SetChooserBackend({});
        SetKeyStateBackend({});
        volumes::SetBackend(nullptr);
        delete parent;
        delete ProjectFile;
        // Nulled so that no later code reads the deleted project through the global.
        ProjectFile = nullptr;
    }
    // One button and a route "R" at index 0, with one POI whose medium is a 100-byte a.mp3; a send
    // that copies content puts it at app/R/audio/a.mp3.
    void smallProject()
    {
        ProjectFile->SetButtonNumber(0, "1");
        auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
        ProjectFile->SetRoute(0, route);
        fixture.poi(route, 0, fixture.media(dir, "a.mp3", 100));
    }
    // Texts of the message boxes shown since shell.boxes was last cleared, in the order they
    // appeared.
    std::vector<std::u16string> texts() const
    {
        std::vector<std::u16string> t;
        for (const MessageBoxCall &b : shell.boxes)
            t.push_back(b.Text.str());
        return t;
    }
    // Pumps events until the frame reports no transfer in progress, and returns PumpUntil's
    // result, which is false if time ran out first.
    bool finish() { return PumpUntil([&] { return !frame->TransferInProgress; }); }

    ShellDoubles shell;
    TempDir dir;
    // Declared after dir because its value dir.file("bin") needs dir built. It sets PATH to the
    // folder that holds the xdg-open script written in SetUp, and it is undone before dir goes
    // away.
    ScopedEnv path {"PATH", dir.file("bin")};
    Fixture fixture;
    TForm *parent = nullptr;
    TFrameDownload *frame = nullptr;
    TZerlinFileCopy *copy = nullptr;
    std::shared_ptr<TFolderVolumeBackend> cards;
    std::set<int> held;
    // The chooser's answer; empty makes the chooser cancel.
    std::string folder;
    std::vector<WideString> chooserTitles;
    // False makes the card dialog double cancel.
    bool cardAnswer = true;
    int dialogs = 0;
    int saves = 0;
    // Starts as "unset", so an empty caption afterwards shows that the dialog double ran and read
    // an empty caption.
    WideString dialogCaption = u"unset";
};

} // namespace

// Seven key combinations, one click each: left Ctrl sends the whole project to a chosen folder,
// left Shift sends only the settings to the card, and Alt alone sends only the settings to a
// chosen folder. Ctrl wins over Alt, Shift with Alt acts as Shift, and the right-hand Ctrl and
// Shift count as no key at all.
TEST_F(SendButtonTest, KeysDecideWhatGoesWhere)
{
    struct Row {
        const char *name;
        std::set<int> keys;
        const char16_t *notice;  // null: no box before the checks
        // True when the send goes into the chosen folder rather than onto the card.
        bool directory;
        // True when only app/calyra.xml is expected, with no route folder and no medium.
        bool settings;
    };
    const Row rows[] = {
        {"none", {}, nullptr, false, false},
        {"left-ctrl", {VKS_LCONTROL}, u"[Warnings::OnDirectory]", true, false},
        {"ctrl+alt", {VKS_LCONTROL, VKS_MENU}, u"[Warnings::OnDirectory]", true, false},
        {"left-shift", {VKS_LSHIFT}, u"[Warnings::SettingOnDevice]", false, true},
        {"shift+alt", {VKS_LSHIFT, VKS_MENU}, u"[Warnings::SettingOnDevice]", false, true},
        {"alt", {VKS_MENU}, u"[Warnings::SettingAndContentOnDirectory]", true, true},
        {"right-keys", {VKS_RCONTROL, VKS_RSHIFT}, nullptr, false, false},
    };
    smallProject();
    // AddCard returns the card's root with a trailing separator, so root + "app/..." and folder +
    // "/" + "app/..." name the same layout.
    const std::string root = cards->AddCard({"CARD", true, u"G", 1 << 30, u"vfat", 1 << 30, false});
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        held = r.keys;
        // A fresh folder for each row, so a folder row cannot pass on files that an earlier row
        // left.
        folder = dir.file("out" + std::to_string(n++));
        // The card root is emptied for each row; an empty card gets no format offer, so no answers
        // are queued.
        fs::remove_all(root);
        fs::create_directories(root);
        shell.boxes.clear();
        chooserTitles.clear();
        // For card rows the dialog runs once and the project is saved once. For folder rows
        // neither happens, and the chooser is asked once instead.
        saves = dialogs = 0;
        frame->CalyraManagerButtonSendToFlashClick(frame);
        ASSERT_TRUE(frame->TransferInProgress);
        ASSERT_TRUE(finish());
        const std::string target = r.directory ? folder + "/" : root;
        EXPECT_TRUE(fs::exists(target + "app/calyra.xml"));
        EXPECT_EQ(fs::exists(target + "app/R/audio/a.mp3"), !r.settings);
        EXPECT_EQ(fs::exists(target + "app/R"), !r.settings);
        EXPECT_EQ(chooserTitles.size(), r.directory ? 1u : 0u);
        if (r.directory) {
            EXPECT_EQ(chooserTitles[0], WideString(u"Select output directory"));
        }
        EXPECT_EQ(dialogs, r.directory ? 0 : 1);
        EXPECT_EQ(saves, r.directory ? 0 : 1);
        // Every row shows at least the success box; a row with a notice shows that notice first.
        ASSERT_FALSE(shell.boxes.empty());
        if (r.notice) {
            EXPECT_EQ(shell.boxes[0].Text, WideString(r.notice));
            EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Downloading"));
            EXPECT_EQ(shell.boxes[0].Flags, 0x30);
        }
        EXPECT_EQ(shell.boxes.back().Text, WideString(u"[Info::CFTransferSuccess]"));
    }
    // Card rows ran the dialog double, and the dialog's caption was empty when it did.
    EXPECT_EQ(dialogCaption, WideString());
}

// A folder chosen for the copy whose own path holds a "\\" is refused before
// anything is written: the copy's paths would take the "\\" for a folder
// separator and write into another folder (here one that is there).
TEST_F(SendButtonTest, AChosenFolderWhosePathHoldsABackslashIsRefusedAndNothingWritten)
{
    smallProject();
    const std::string other = dir.file("out/target");
    fs::create_directories(other);
    struct Row {
        const char *name;
        std::set<int> keys;
    } const rows[] = {
        {"whole project into a folder", {VKS_LCONTROL}},
        {"settings into a folder", {VKS_MENU}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        held = r.keys;
        // One folder whose own name holds a backslash, sitting beside out/target made above; the
        // chooser double creates it when it answers.
        folder = dir.file("out\\target");
        shell.boxes.clear();
        frame->CalyraManagerButtonSendToFlashClick(frame);
        EXPECT_FALSE(frame->TransferInProgress);
        ASSERT_FALSE(shell.boxes.empty());
        // The message quotes the chosen folder exactly as it stands.
        EXPECT_EQ(shell.boxes.back().Text.ToUtf8(), "[Errors::BackslashInFolderPath] '" + folder + "'.");
        EXPECT_EQ(shell.boxes.back().CaptionKey, WideString(u"TransferError"));
        // Both the chosen folder and the one its path could be mistaken for stay empty.
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_TRUE(fs::is_empty(other));
    }
    // The output folder of an import likewise.
    shell.boxes.clear();
    // Called with only the output folder, it fails before anything is written and shows the same
    // message.
    EXPECT_FALSE(frame->StartImport(frame, W(folder)));
    EXPECT_FALSE(frame->TransferInProgress);
    ASSERT_FALSE(shell.boxes.empty());
    EXPECT_EQ(shell.boxes.back().Text.ToUtf8(), "[Errors::BackslashInFolderPath] '" + folder + "'.");
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_empty(other));
}

TEST_F(SendButtonTest, FormatOfferOnlyForANonEmptyCardWithoutShift)
{
    struct Row {
        const char *name;
        bool shift;
        bool leftOver;                 // the card holds something
        std::deque<int> answers;       // MustFormat, then DiskNotEmpty...
        std::string afterFormat;       // a file the format leaves
        bool started;
        size_t formats;
    };
    // Queued answers are taken in order by the boxes as they appear: the format offer, the
    // format's confirmation, then the not-empty box after a format that left a file. For
    // "retry-then-ok": Yes to the offer, OK formats, x remains, so Retry asks again; OK formats a
    // second time and Ignore starts the transfer, with two formats counted. For
    // "declined-confirmation-abort", Cancel formats nothing, yet the not-empty box still comes and
    // Abort ends the click.
    const Row rows[] = {
        {"empty", false, false, {}, "", true, 0},
        {"hidden-entry-yes", false, true, {IDOK /*confirm*/}, "", true, 1},
        {"no", false, true, {IDNO}, "", true, 0},
        {"cancel", false, true, {IDCANCEL}, "", false, 0},
        {"still-not-empty-abort", false, true, {IDYES, IDOK, IDABORT}, "x", false, 1},
        {"still-not-empty-ignore", false, true, {IDYES, IDOK, IDIGNORE}, "x", true, 1},
        {"retry-then-ok", false, true, {IDYES, IDOK, IDRETRY, IDOK, IDIGNORE}, "x", true, 2},
        {"declined-confirmation-abort", false, true, {IDYES, IDCANCEL, IDABORT}, "", false, 0},
        {"shift-never-offers", true, true, {}, "", true, 0},
    };
    smallProject();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A card named CARD is added for each row and its root emptied; .Trash-1000 is a hidden
        // entry, and it still counts as content.
        const std::string root = cards->AddCard({"CARD", true, u"G", 1 << 30, u"vfat", 1 << 30, false});
        fs::remove_all(root);
        fs::create_directories(root);
        if (r.leftOver)
            fs::create_directories(root + ".Trash-1000");
        // The simulated format leaves this file behind when it is not empty, so the card still
        // holds something afterwards.
        cards->LeaveAfterFormat = r.afterFormat;
        cards->FormatCalls.clear();
        held = r.shift ? std::set<int> {VKS_LSHIFT} : std::set<int> {};
        shell.boxes.clear();
        shell.answers = r.answers;
        // "hidden-entry-yes": the offer is answered Yes by its default.
        if (std::string(r.name) == "hidden-entry-yes")
            shell.answers = {IDYES, IDOK};
        frame->CalyraManagerButtonSendToFlashClick(frame);
        EXPECT_EQ(frame->TransferInProgress, r.started);
        // Also asserted for rows that never start, so the next row begins with no transfer
        // running.
        ASSERT_TRUE(finish());
        EXPECT_EQ(cards->FormatCalls.size(), r.formats);
        const auto t = texts();
        // The offer is found by its text among all boxes, and it is expected exactly when the card
        // holds something and Shift is not held.
        const bool offered = std::find(t.begin(), t.end(), u"[Info::MustFormat]") != t.end();
        EXPECT_EQ(offered, r.leftOver && !r.shift);
        for (const MessageBoxCall &b : shell.boxes) {
            if (b.Text == WideString(u"[Info::MustFormat]")) {
                EXPECT_EQ(b.Flags, 0x33);
            }
            if (b.Text == WideString(u"[Info::DiskNotEmpty]")) {
                EXPECT_EQ(b.Flags, 0x12);
            }
        }
    }
}

// Four choices end the click with no transfer and nothing on the card: a cancelled chooser, the
// filesystem root, the card's own mount point (its root without the trailing separator, chosen
// with Alt) and a cancelled card dialog. The two root refusals show a plain box.
TEST_F(SendButtonTest, ChoicesThatEndTheClick)
{
    smallProject();
    struct Row {
        const char *name;
        std::set<int> keys;
        std::string folder;
        bool cardAnswer;
        const char16_t *plain;  // the plain box's text, or null
    };
    const std::string root = cards->AddCard({"CARD", true, u"G", 1 << 30, u"vfat", 1 << 30, false});
    const Row rows[] = {
        {"chooser-cancel", {VKS_LCONTROL}, "", true, nullptr},
        {"filesystem-root", {VKS_LCONTROL}, "/", true, u"Cannot select a partition root as output directory"},
        {"mount-point", {VKS_MENU}, root.substr(0, root.size() - 1), true,
         u"Cannot select a partition root as output directory"},
        {"card-cancel", {}, "", false, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        held = r.keys;
        folder = r.folder;
        cardAnswer = r.cardAnswer;
        shell.boxes.clear();
        frame->CalyraManagerButtonSendToFlashClick(frame);
        EXPECT_FALSE(frame->TransferInProgress);
        if (r.plain) {
            ASSERT_FALSE(shell.boxes.empty());
            EXPECT_EQ(shell.boxes.back().Text, WideString(r.plain));
            EXPECT_TRUE(shell.boxes.back().Plain);
        }
        EXPECT_TRUE(fs::is_empty(root));
    }
    // A folder in a mount point is fine.
    held = {VKS_LCONTROL};
    // A subfolder of the card's mount point is accepted; the chooser double creates it, and the
    // project lands in it.
    folder = root + "sub";
    frame->CalyraManagerButtonSendToFlashClick(frame);
    EXPECT_TRUE(frame->TransferInProgress);
    ASSERT_TRUE(finish());
    EXPECT_TRUE(fs::exists(root + "sub/app/calyra.xml"));
}

// A POI whose medium is missing makes the project incomplete. With left Ctrl held, the folder
// notice still comes first, then the error ends the click before the chooser is asked.
TEST_F(SendButtonTest, AFailingCheckEndsTheClickBeforeAnyChoice)
{
    ProjectFile->SetButtonNumber(0, "1");
    auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
    ProjectFile->SetRoute(0, route);
    fixture.poi(route, 0, dir.file("src/missing.mp3"));
    held = {VKS_LCONTROL};
    folder = dir.file("out");
    frame->CalyraManagerButtonSendToFlashClick(frame);
    EXPECT_FALSE(frame->TransferInProgress);
    EXPECT_TRUE(chooserTitles.empty());
    EXPECT_EQ(texts(), (std::vector<std::u16string> {u"[Warnings::OnDirectory]", u"[Errors::IncompleteProject]"}));
}

// Every start-up medium a transfer copies is checked with the project: one
// that is gone (or is a folder) ends the click before the project is saved,
// a folder or card is asked for, or the card is offered for formatting,
// whatever key is held; nothing is written.
TEST_F(SendButtonTest, AMissingStartUpMediumEndsTheClickBeforeAnythingIsSavedAskedOrFormatted)
{
    smallProject();
    TCalyraSettings *settings = ProjectFile->GetSettings();
    const std::string logo = fixture.media(dir, "my logo.bmp", 40);
    const std::string jingle = fixture.media(dir, "jingle.mp3", 40);
    // A folder where the video file is expected counts as missing.
    fs::create_directories(dir.file("src/clip.mp4"));  // a folder where the video should be
    const std::string gone = dir.file("src/gone.srt");
    struct Medium {
        const char *name;
        // Pointer to the settings field that this row makes missing.
        WideString TCalyraSettings::*field;
        std::string path;
    };
    const Medium media[] = {
        {"logo", &TCalyraSettings::LogoFile, dir.file("src/gone logo.bmp")},
        {"jingle", &TCalyraSettings::JingleFile, dir.file("src/gone.mp3")},
        {"video-folder", &TCalyraSettings::VideoFile, dir.file("src/clip.mp4")},
        {"subtitle", &TCalyraSettings::SubtitleFile, gone},
    };
    // No key, left Ctrl, left Shift and Alt, which cover the card route and both folder routes.
    const std::set<int> keys[] = {{}, {VKS_LCONTROL}, {VKS_LSHIFT}, {VKS_MENU}};
    const std::string root = cards->AddCard({"CARD", true, u"G", 1 << 30, u"vfat", 1 << 30, false});
    fs::create_directories(root + "old");  // a card that is not empty: the format offer would come
    for (const Medium &m : media) {
        for (const std::set<int> &k : keys) {
            // Names the key set by its smallest code, because std::set is ordered.
            SCOPED_TRACE(std::string(m.name) + " keys " + std::to_string(k.empty() ? 0 : *k.begin()));
            // All four are cleared first, so no missing path lingers from an earlier row.
            settings->LogoFile = settings->JingleFile = settings->VideoFile = settings->SubtitleFile = WideString();
            // The others are there; only this one is not.
            if (m.field != &TCalyraSettings::LogoFile)
                settings->LogoFile = W(logo);
            if (m.field != &TCalyraSettings::JingleFile)
                settings->JingleFile = W(jingle);
            settings->*m.field = W(m.path);
            held = k;
            folder = dir.file("out");
            fs::remove_all(folder);
            shell.boxes.clear();
            chooserTitles.clear();
            saves = dialogs = 0;
            cards->FormatCalls.clear();
            frame->CalyraManagerButtonSendToFlashClick(frame);
            EXPECT_FALSE(frame->TransferInProgress);
            EXPECT_EQ(saves, 0);
            EXPECT_EQ(dialogs, 0);
            EXPECT_TRUE(chooserTitles.empty());
            EXPECT_TRUE(cards->FormatCalls.empty());
            EXPECT_FALSE(fs::exists(folder));
            // The card still holds only "old": nothing was written and nothing was formatted.
            EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
            ASSERT_FALSE(shell.boxes.empty());
            const MessageBoxCall &last = shell.boxes.back();
            EXPECT_EQ(last.Text, WideString(u"[Errors::MissingStartUpMedia]\r\n\r\n'") + W(m.path) + u"'");
            EXPECT_EQ(last.CaptionKey, WideString(u"TransferError"));
            EXPECT_EQ(last.Flags, 0x10);
            // With a key held, its notice box comes before the error, so two boxes; with no key,
            // only the error.
            EXPECT_EQ(shell.boxes.size(), k.empty() ? 1u : 2u);
        }
    }
    // Each one that is gone is named, in the order the transfer copies them.
    settings->LogoFile = W(dir.file("src/gone logo.bmp"));
    settings->JingleFile = W(jingle);
    settings->VideoFile = WideString();
    settings->SubtitleFile = W(gone);
    held.clear();
    shell.boxes.clear();
    frame->CalyraManagerButtonSendToFlashClick(frame);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Errors::MissingStartUpMedia]\r\n\r\n'") +
                                       W(dir.file("src/gone logo.bmp")) + u"'\r\n'" + W(gone) + u"'");
    // Back in place, the same click transfers.
    dir.write("src/gone logo.bmp", "logo");
    dir.write("src/gone.srt", "1");
    cardAnswer = true;
    shell.answers = {IDNO};  // no format
    frame->CalyraManagerButtonSendToFlashClick(frame);
    EXPECT_TRUE(frame->TransferInProgress);
    ASSERT_TRUE(finish());
    // Start-up media land in app/_INTRO_ under their own names, spaces kept.
    EXPECT_TRUE(fs::exists(root + "app/_INTRO_/gone logo.bmp"));
    EXPECT_TRUE(fs::exists(root + "app/_INTRO_/gone.srt"));
    EXPECT_EQ(shell.boxes.back().Text, WideString(u"[Info::CFTransferSuccess]"));
}

// ---------------------------------------------------------------------------
// The card dialog

class CardDialogTest : public ::testing::Test {
protected:
    // Cards are folders directly under dir. The form is built after the backend is installed and
    // is destroyed in TearDown before the backend is removed.
    void SetUp() override
    {
        cards = std::make_shared<TFolderVolumeBackend>(dir.path());
        volumes::SetBackend(cards);
        form = std::make_unique<TSelectFlashCardForm>(nullptr);
    }
    void TearDown() override
    {
        form.reset();
        volumes::SetBackend(nullptr);
    }
    // Each list row as its caption, the card's path, followed by its subitem texts in order.
    std::vector<std::vector<std::u16string>> rows() const
    {
        std::vector<std::vector<std::u16string>> out;
        TListItems *items = form->ListViewSelectDrive->GetItems();
        for (int i = 0; i < items->Count(); ++i) {
            TListItem *it = items->GetItem(i);
            std::vector<std::u16string> row {it->GetCaption().str()};
            for (int k = 0; k < it->GetSubItems()->Count(); ++k)
                row.push_back(it->GetSubItems()->Get(k).str());
            out.push_back(row);
        }
        return out;
    }
    ShellDoubles shell;
    TempDir dir;
    std::shared_ptr<TFolderVolumeBackend> cards;
    std::unique_ptr<TSelectFlashCardForm> form;
};

TEST_F(CardDialogTest, RowsReadableOrDashes)
{
    const std::string a = cards->AddCard({"A", false, u"", 0, u"", 0, false});
    const std::string b = cards->AddCard({"B", true, u"", 2048, u"exfat", 0, false});  // no label: choosable
    // Set beforehand to show that a refresh puts the OK caption back.
    form->CalyraManagerButtonOk->SetCaption(u"Translated");
    form->RefreshDriveList(form.get());
    using R = std::vector<std::vector<std::u16string>>;
    // An unreadable card shows "---" in each of its three columns. A readable card with no label
    // shows an empty label, its size through FormatByteSize, and its file system.
    EXPECT_EQ(rows(), (R {{W(a).str(), u"---", u"---", u"---"}, {W(b).str(), u"", FormatByteSize(2048).str(), u"exfat"}}));
    EXPECT_EQ(form->CalyraManagerButtonOk->GetCaption(), WideString(u"&OK"));
    ASSERT_NE(form->ListViewSelectDrive->GetSelected(), nullptr);
    // The refresh selects the first readable row, here row 1, and enables OK.
    EXPECT_EQ(form->ListViewSelectDrive->GetSelected()->GetIndex(), 1);
    EXPECT_TRUE(form->CalyraManagerButtonOk->GetEnabled());
    EXPECT_TRUE(form->TimerUpdateDriveList->GetEnabled());
    EXPECT_EQ(form->TimerUpdateDriveList->GetInterval(), 1000u);
    // The unreadable row cannot be chosen.
    form->ListViewSelectDrive->GetItems()->GetItem(0)->SetSelected(true);
    form->ListViewSelectDriveChange(form.get());
    EXPECT_FALSE(form->CalyraManagerButtonOk->GetEnabled());
    // Reset so that any change made by the double click on the unreadable row would show.
    form->SetModalResult(mrNone);
    form->ListViewSelectDriveDblClick(form.get());
    EXPECT_EQ(form->GetModalResult(), mrNone);
    form->ListViewSelectDrive->GetItems()->GetItem(1)->SetSelected(true);
    form->ListViewSelectDriveDblClick(form.get());
    EXPECT_EQ(form->GetModalResult(), mrOk);
}

TEST_F(CardDialogTest, TickRereadsRowsDeviceChangeRebuilds)
{
    const std::string a = cards->AddCard({"A", true, u"ONE", 1000, u"vfat", 0, false});
    form->RefreshDriveList(form.get());
    ASSERT_EQ(rows().size(), 1u);
    // A card arrives and the first one turns unreadable: the tick changes
    // the known row only.
    const std::string b = cards->AddCard({"B", true, u"TWO", 1000, u"vfat", 0, false});
    cards->FindCard("A")->Readable = false;
    // Calls the timer's handler directly in place of waiting a second.
    form->TimerUpdateDriveList->OnTimer(form->TimerUpdateDriveList);
    using R = std::vector<std::vector<std::u16string>>;
    // B is not added by the tick, and A's row turns to dashes.
    EXPECT_EQ(rows(), (R {{W(a).str(), u"---", u"---", u"---"}}));
    // OK goes off because the selected row is now unreadable.
    EXPECT_FALSE(form->CalyraManagerButtonOk->GetEnabled());
    // A row whose card is gone is left as it was by the tick.
    cards->RemoveCard("A");
    cards->FindCard("B")->Label = u"CHANGED";
    form->TimerUpdateDriveList->OnTimer(form->TimerUpdateDriveList);
    EXPECT_EQ(rows().size(), 1u);
    // The mount notice rebuilds the list.
    volumes::NotifyChange();
    // The rebuild arrives through the event loop, hence pumping until B is the only row.
    ASSERT_TRUE(PumpUntil([&] { return rows().size() == 1 && rows()[0][0] == W(b).str(); }));
    EXPECT_EQ(rows()[0][1], u"CHANGED");
    EXPECT_TRUE(form->CalyraManagerButtonOk->GetEnabled());
    // The form answers WM_DEVICECHANGE with 1.
    EXPECT_EQ(SendMessage(form->GetHandle(), WM_DEVICECHANGE, 0, 0), 1);
}

TEST_F(CardDialogTest, TheMouseChoosesAReadableCard)
{
    cards->AddCard({"A", true, u"ONE", 1000, u"vfat", 0, false});
    cards->AddCard({"B", false, u"", 0, u"", 0, false});
    cards->AddCard({"C", true, u"THREE", 1000, u"vfat", 0, false});
    form->RefreshDriveList(form.get());
    form->Show();
    // The inner tree widget, so the clicks go through Qt as a mouse's would.
    QTreeWidget *list = userinput::Inner<QTreeWidget>(form->ListViewSelectDrive);
    ASSERT_NE(list, nullptr);
    // Run in order on the same form; each act is checked for the selected row, the OK button and
    // the modal result afterwards.
    const struct {
        const char *act;
        int row;
        bool twice;  // a double click
        bool ok;     // OK enabled afterwards
        int result;  // the modal result afterwards
    } acts[] = {
        {"click the unreadable card", 1, false, false, mrNone},
        {"click the third card", 2, false, true, mrNone},
        {"double click the unreadable card", 1, true, false, mrNone},
        {"double click the first card", 0, true, true, mrOk},
    };
    for (const auto &a : acts) {
        SCOPED_TRACE(a.act);
        if (a.twice)
            userinput::DoubleClickRow(list, a.row);
        else
            userinput::ClickRow(list, a.row);
        ASSERT_NE(form->ListViewSelectDrive->GetSelected(), nullptr);
        EXPECT_EQ(form->ListViewSelectDrive->GetSelected()->GetIndex(), a.row);
        EXPECT_EQ(form->CalyraManagerButtonOk->GetEnabled(), a.ok);
        EXPECT_EQ(form->GetModalResult(), a.result);
    }
}

TEST_F(CardDialogTest, CloseAndEscapeCancel)
{
    form->CalyraManagerButtonCloseClick(form.get());
    EXPECT_EQ(form->GetModalResult(), mrCancel);
    form->SetModalResult(mrNone);
    // 27 is the Escape key code.
    uint16_t key = 27;
    form->OnKeyDown(form.get(), key, TShiftState());
    EXPECT_EQ(form->GetModalResult(), mrCancel);
    // No readable card: OK stays off.
    form->RefreshDriveList(form.get());
    EXPECT_FALSE(form->CalyraManagerButtonOk->GetEnabled());
}

TEST_F(CardDialogTest, FormatDriveOnlyForAListedCardAfterConfirmation)
{
    const std::string a = cards->AddCard({"A", true, u"ONE", 1000, u"vfat", 0, false});
    dir.write("A/file", "x");
    dir.write("other/file", "x");
    // A folder that is not a listed card is refused without asking.
    EXPECT_FALSE(FormatDrive(nullptr, AnsiString(dir.file("other"))));
    EXPECT_TRUE(shell.boxes.empty());  // nothing asked
    shell.answers = {IDCANCEL};
    // Cancel at the question leaves the card's contents in place.
    EXPECT_FALSE(FormatDrive(nullptr, AnsiString(a)));
    EXPECT_TRUE(fs::exists(a + "file"));
    shell.answers = {IDOK};
    AnsiString newRoot;
    // newRoot receives the card's root after the format, here the same path.
    EXPECT_TRUE(FormatDrive(nullptr, AnsiString(a), &newRoot));
    EXPECT_EQ(newRoot, AnsiString(a));
    EXPECT_TRUE(IsDriveEmpty(AnsiString(a)));
    EXPECT_TRUE(fs::exists(dir.file("other/file")));
    // One box for each FormatDrive call on the listed card: the cancelled call and the confirmed
    // one.
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_TRUE(shell.boxes[0].Plain);
    // Formatting erases the card: the question takes no answer in its
    // first moments; Cancel is its default button.
    for (const MessageBoxCall &b : shell.boxes)
        EXPECT_EQ(b.Flags, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2 | MB_HOLDANSWER);
    // Hidden entries count; a folder that cannot be read counts as empty.
    dir.write("A/.hidden", "");
    EXPECT_FALSE(IsDriveEmpty(AnsiString(a)));
    // This folder was never created.
    EXPECT_TRUE(IsDriveEmpty(AnsiString(dir.file("nothing"))));
}

// ---------------------------------------------------------------------------
// Pictures of the tab and of the dialog, for a person to look at.

namespace {

// The English pack in place of the recording engine while a picture is made.
struct EnglishTexts {
    // English texts from the program's Language Packs folder.
    TTranslationEngine english {u"Calyra Manager", WideString::FromUtf8(hostpath::ProgramFile("Language Packs")),
                                u"0x0809"};
    // Captured during member initialisation, before the constructor installs english, so the
    // destructor puts the earlier engine back.
    TTranslationEngine *previous = TranslationEngine;
    EnglishTexts() { TranslationEngine = &english; }
    ~EnglishTexts() { TranslationEngine = previous; }
};

// Processes pending messages first so the picture shows the current layout, saves it as a PNG
// under CALYRA_SCREENSHOT_DIR (creating that folder), and returns the image for size checks.
QImage Grab(TWinControl *Control, const char *Name)
{
    ProcessMessages();
    const QImage shot = Control->Widget()->grab().toImage();
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/" + Name);
    return shot;
}

} // namespace

TEST_F(SendButtonTest, ScreenshotsOfTheTabIdleAndRunning)
{
    EnglishTexts texts;
    parent->SetBounds(0, 0, 1000, 560);
    frame->SetBounds(0, 0, 1000, 560);
    parent->SetVisible(true);
    frame->SetDeviceType(frame, 5);
    const QImage idle = Grab(parent, "transfer-idle.png");
    EXPECT_EQ(idle.width(), 1000);
    // When idle, the lower panel with the progress is hidden.
    EXPECT_FALSE(frame->PanelLowerPart->GetVisible());

    // A transfer held in its first copy by a medium that waits.
    HeldMedium medium;
    ProjectFile->SetButtonNumber(0, "1");
    auto *route = new TCalyraProjectRoute(ProjectFile, u"Tour 1");
    ProjectFile->SetRoute(0, route);
    fixture.poi(route, 0, fixture.media(dir, "Hall one.mp3", 4 << 20));
    fs::create_directories(dir.file("out"));
    ASSERT_TRUE(frame->StartTransfer(frame, W(dir.file("out")), true));
    // Once the file caption is set, the copy has begun and is held by the waiting medium.
    ASSERT_TRUE(PumpUntil([&] { return !frame->StaticTextFile->GetCaption().IsEmpty(); }));
    // Project size and progress are set by hand, 3 of 4 MB done in a 10 MB project, so the picture
    // does not depend on how far the held copy got.
    frame->FProjectSize = 10 << 20;
    frame->FileCopyFileProgression(frame, 3 << 20, 4 << 20);
    // During a transfer the lower panel is shown and the send button is disabled.
    EXPECT_TRUE(frame->PanelLowerPart->GetVisible());
    EXPECT_FALSE(frame->CalyraManagerButtonSendToFlash->GetEnabled());
    Grab(parent, "transfer-running.png");
    // Ends the transfer and pumps until the copier is idle; after that the send button is enabled
    // again.
    frame->EndTransfer(frame);
    ASSERT_TRUE(PumpUntil([&] { return !copy->GetBusy(); }));
    EXPECT_TRUE(frame->CalyraManagerButtonSendToFlash->GetEnabled());
}

TEST_F(CardDialogTest, ScreenshotOfTheDialog)
{
    EnglishTexts texts;
    cards->AddCard({"GUIDE_A", true, u"GUIDE A", uint64_t(3) << 30, u"vfat", 0, false});
    cards->AddCard({"sdc1", false, u"", 0, u"", 0, false});
    cards->AddCard({"NOLABEL", true, u"", uint64_t(512) << 20, u"exfat", 0, false});
    // Translated only when an engine is installed.
    if (TranslationEngine)
        TranslationEngine->TranslateComponent(form.get(), nullptr);
    form->RefreshDriveList(form.get());
    form->SetCaption(WideString());
    form->SetVisible(true);
    const QImage shot = Grab(form.get(), "card-dialog.png");
    // The dialog's width with the English texts.
    EXPECT_EQ(shot.width(), 499);
    form->SetVisible(false);
}
