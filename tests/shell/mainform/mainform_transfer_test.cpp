// Whole transfers through the main window: the send button writes the
// project into a folder (left Ctrl) or onto a card (no key); the main window
// hands its file-copy component's events to the tab, saves the project before
// a card transfer, is locked while the transfer runs and unlocked at its end.
// What is written is compared with the listing of the plan and with the
// device configuration written out by hand.
#include "components/calyramanagerbutton.h"
#include "components/zerlinfilecopy.h"
#include "model/projectfile.h"
#include "platform/process/launcher.h"
#include "platform/registry/registry.h"
#include "platform/vcl/dialogs.h"
#include "platform/volumes/foldervolumes.h"
#include "platform/win/keystate.h"
#include "shell/mainform/calyramanagermainform.h"
#include "services/mainmessages.h"
#include "tests/support/mouseclick.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/transfer/transferfixture.h"
#include "transfer/formselectflashcard.h"
#include "transfer/framedownload.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <sys/stat.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

class MainFormTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(config.path());
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        formEngine = TranslationEngine;
        TranslationEngine = &shell.engine;
        // The tab's start and end messages, each with the count of boxes
        // shown before it.
        const TWndMethod inner = form->GetWindowProc();
        form->SetWindowProc([this, inner](TMessage &m) {
            if (m.Msg == WM_TRANSFER_STARTED || m.Msg == WM_TRANSFER_FINISHED)
                messages.emplace_back(m.Msg, shell.boxes.size());
            inner(m);
        });

        const std::string opener = dir.write("bin/xdg-open", "#!/bin/sh\n");
        ::chmod(opener.c_str(), 0755);
        SetStartProgramBackend([this](const std::string &, const std::vector<std::string> &a) {
            launches.push_back(a);
            return true;
        });
        SetKeyStateBackend([this](int key) { return held.count(key) > 0; });
        SetChooserBackend([this](const TChooserRequest &r, TChooserAnswer &a) {
            chooserTitles.push_back(r.Title);
            // A folder chooser offers existing folders only.
            fs::create_directories(chosen);
            a.Files = {W(chosen)};
            return true;
        });
        fs::create_directories(dir.file("cards"));
        cards = std::make_shared<TFolderVolumeBackend>(dir.file("cards"));
        volumes::SetBackend(cards);
        fixture.build(ProjectFile, dir);
    }
    void TearDown() override
    {
        SetSelectFlashCardRunner(nullptr);
        volumes::SetBackend(nullptr);
        SetChooserBackend({});
        SetKeyStateBackend({});
        SetStartProgramBackend(nullptr);
        TranslationEngine = formEngine;
        delete form;
        registry::SetFolder(std::string());
    }
    // Clicks the send button and waits for the end of the transfer.
    void send()
    {
        FrameDownload->CalyraManagerButtonSendToFlashClick(FrameDownload);
        ASSERT_TRUE(FrameDownload->TransferInProgress);
        EXPECT_TRUE(form->IsLocked());
        ASSERT_TRUE(testsupport::PumpUntil([] { return !FrameDownload->TransferInProgress; }));
        EXPECT_FALSE(form->IsLocked());
        // The progress relays counted every planned byte.
        EXPECT_EQ(FrameDownload->FBytesDone, FrameDownload->FProjectSize);
        EXPECT_EQ(FrameDownload->FProjectSize, fixture.plannedBytes());
    }
    // The target holds the plan's listing and two configuration files equal
    // to the one written out by hand, nothing more.
    void expectWritten(const std::string &root, const std::string &name)
    {
        auto tree = Fixture::tree(root);
        const std::string xml = tree["app/calyra.xml"];
        const std::string golden = fixture.configuration(name, ProjectFile->GetRevision().ToUtf8(), true);
        EXPECT_EQ(Fixture::text(xml), Fixture::text(golden));
        EXPECT_TRUE(xml == golden);
        EXPECT_EQ(tree["app/calyra_bak.xml"], xml);
        tree.erase("app/calyra.xml");
        tree.erase("app/calyra_bak.xml");
        EXPECT_EQ(tree, fixture.expected());
    }
    std::vector<std::u16string> texts() const
    {
        std::vector<std::u16string> t;
        for (const MessageBoxCall &b : shell.boxes)
            t.push_back(b.Text.str());
        return t;
    }

    TempDir config;
    TempDir dir;
    ShellDoubles shell;
    ScopedEnv path {"PATH", dir.file("bin")};
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *formEngine = nullptr;
    std::vector<std::vector<std::string>> launches;
    std::vector<std::pair<UINT, size_t>> messages;
    std::set<int> held;
    std::string chosen;
    std::vector<WideString> chooserTitles;
    std::shared_ptr<TFolderVolumeBackend> cards;
    Fixture fixture;
};

} // namespace

TEST_F(MainFormTransfer, LeftCtrlWritesTheProjectIntoAFolder)
{
    held = {VKS_LCONTROL};
    chosen = dir.file("out");
    send();
    // No save: the project stays unnamed, so the configuration's Name is empty.
    expectWritten(chosen, "");
    EXPECT_TRUE(ProjectFile->GetFileName().IsEmpty());
    EXPECT_EQ(chooserTitles, std::vector<WideString> {u"Select output directory"});
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], std::vector<std::string> {chosen});
    EXPECT_EQ(texts(), (std::vector<std::u16string> {u"[Warnings::OnDirectory]", u"[Info::CFTransferSuccess]"}));
    // Started after the notice; finished before the success box.
    using M = std::vector<std::pair<UINT, size_t>>;
    EXPECT_EQ(messages, (M {{WM_TRANSFER_STARTED, 1}, {WM_TRANSFER_FINISHED, 1}}));
}

TEST_F(MainFormTransfer, NoKeySavesFormatsTheCardAndWritesTheProjectOntoIt)
{
    // The unnamed project is saved first, through Save as.
    fs::create_directories(dir.file("projects"));
    chosen = dir.file("projects/Tour A");
    const std::string projectFile = chosen + ".calyra";
    // A card that holds something: the format offer is answered Yes and the
    // confirmation OK, then the transfer ends with its success box.
    const std::string root = cards->AddCard({"CARD", true, u"GUIDE", uint64_t(1) << 30, u"vfat", uint64_t(1) << 30});
    dir.write("cards/CARD/old/left over.mp3", "old");
    shell.answers = {IDYES, IDOK};
    bool savedBeforeTheDialog = false;
    int dialogs = 0;
    SetSelectFlashCardRunner([&](TSelectFlashCardForm *f) {
        ++dialogs;
        savedBeforeTheDialog = fs::exists(projectFile);
        f->ListViewSelectDriveDblClick(f);
        return f->GetModalResult();
    });

    send();
    EXPECT_TRUE(savedBeforeTheDialog);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(ProjectFile->GetFileName(), W(projectFile));
    EXPECT_EQ(cards->FormatCalls, std::vector<std::string> {root});
    // The card holds the project alone; the configuration is named after the
    // saved project.
    expectWritten(root, "Tour A");
    EXPECT_TRUE(launches.empty());
    const auto t = texts();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], u"[Info::MustFormat]");
    EXPECT_EQ(shell.boxes[0].Flags, 0x33);
    EXPECT_TRUE(shell.boxes[1].Plain);  // the confirmation before the card is emptied
    EXPECT_EQ(t[2], u"[Info::CFTransferSuccess]");
    EXPECT_EQ(chooserTitles.size(), 1u);  // Save as only
    // Started once the card was emptied; finished before the success box.
    using M = std::vector<std::pair<UINT, size_t>>;
    EXPECT_EQ(messages, (M {{WM_TRANSFER_STARTED, 2}, {WM_TRANSFER_FINISHED, 2}}));
}

TEST_F(MainFormTransfer, CaptionButtonsStayDisabledUntilTheTransferHasReallyEnded)
{
    Application->SetActiveOverride(1);
    form->Show();
    SendMessage(form->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    auto enabled = [this] {
        std::vector<bool> v;
        for (TCalyraManagerButton *b : {form->CalyraManagerButtonTransparent, form->CalyraManagerButtonSendToTray,
                                        form->CalyraManagerButtonMinimize, form->CalyraManagerButtonMaximize,
                                        form->CalyraManagerButtonRestore, form->CalyraManagerButtonClose})
            v.push_back(b->GetEnabled());
        return v;
    };
    const std::vector<bool> none(6, false), all(6, true);
    ASSERT_EQ(enabled(), all);

    held = {VKS_LCONTROL};
    chosen = dir.file("out");
    FrameDownload->CalyraManagerButtonSendToFlashClick(FrameDownload);
    ASSERT_TRUE(FrameDownload->TransferInProgress);
    EXPECT_EQ(enabled(), none);

    // The Stop box as the window system shows it: the main window is
    // inactive while it is open and active again once it closes. The
    // answer is No: the transfer goes on.
    std::vector<std::vector<bool>> whileOpen;
    SetMessageBoxBackend([&](TComponent *, const WideString &Text, const WideString &, int Flags) {
        shell.boxes.push_back({Text, WideString(), Flags, false, false});
        SendMessage(form->GetHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
        whileOpen.push_back(enabled());
        SendMessage(form->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
        return int(IDNO);
    });
    TCalyraManagerButton *stop = FrameDownload->CalyraManagerButtonAbortTransfer;
    testsupport::ClickAt(stop->Widget(), QPointF(stop->GetWidth() / 2, stop->GetHeight() / 2));
    ASSERT_EQ(whileOpen.size(), 1u);
    EXPECT_EQ(shell.boxes.back().Text, WideString(u"[Warnings::AbortTransferConfirmation]"));
    EXPECT_TRUE(FrameDownload->TransferInProgress);
    EXPECT_EQ(enabled(), none);

    ASSERT_TRUE(testsupport::PumpUntil([] { return !FrameDownload->TransferInProgress; }));
    EXPECT_EQ(enabled(), all);
    form->Hide();
    Application->SetActiveOverride(-1);
}
