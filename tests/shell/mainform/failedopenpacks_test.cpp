// A project file that brings a new message pack and then fails (a pack
// without a name) or is declined (Cancel at a later pack's question), opened
// every way a project is opened (Ctrl+O, a later start's hand-over, a drop,
// the import of a card): nothing is written into the "Messages" folder,
// nothing tells of a copy, and the window keeps the project it held.
#include "editors/projectsynchronizer.h"
#include "model/messagepack.h"
#include "model/projectfile.h"
#include "platform/instance/instancechannel.h"
#include "platform/registry/registry.h"
#include "platform/volumes/foldervolumes.h"
#include "services/mainmessages.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/startup/winmain.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/programfolder.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"
#include "tests/support/whileserving.h"
#include "transfer/formselectflashcard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Shorthand for the UTF-8 to WideString conversion that file names and message texts are compared
// in.
WideString W(const std::string &s) { return WideString::FromUtf8(s); }

std::string Utf16Document(const std::u16string &Body)
{
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n<CALYRA_PROJECT>\r\n"
                                u"\t<VER>5.0.0.8</VER>\r\n" +
                                Body + u"</CALYRA_PROJECT>\r\n";
    // The UTF-16LE byte-order mark comes first, before any character.
    std::string bytes = "\xFF\xFE";
    // Each char16_t is split low byte first; for example u'<' (0x003C) becomes 0x3C then 0x00.
    // Only code units are copied, so surrogate pairs pass through unchanged.
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

// One route element, five lines long, whose <Messages> names Pack; Route(1, u"Taken") gives Index
// 1 and Label R1.
std::u16string Route(int Slot, const std::u16string &Pack)
{
    // The slot number is turned into UTF-16 digits through IntToStr and WideString so it can be
    // joined to the u16string pieces.
    const std::u16string n = WideString(IntToStr(Slot)).str();
    return u"\t<Route>\r\n\t\t<Index>" + n + u"</Index>\r\n\t\t<Label>R" + n + u"</Label>\r\n\t\t<Messages>" + Pack +
           u"</Messages>\r\n\t</Route>\r\n";
}

// A message pack element, four lines long, with a <Name> and one message text. It always writes a
// name, so the test writes its nameless pack by hand.
std::u16string Pack(const std::u16string &Name, const std::u16string &Message)
{
    return u"\t<MessagePack>\r\n\t\t<Name>" + Name + u"</Name>\r\n\t\t<Messages>" + Message +
           u"</Messages>\r\n\t</MessagePack>\r\n";
}

enum class Way { Open, HandOver, Drop, Import };

// Text for SCOPED_TRACE, so a failure names the way the project was opened.
const char *Name(Way W)
{
    switch (W) {
    case Way::Open: return "Ctrl+O";
    case Way::HandOver: return "a later start hands it over";
    case Way::Drop: return "dropped on the window";
    case Way::Import: return "the import of a card";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

class FailedOpenPacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // runtimeEnv has already pointed XDG_RUNTIME_DIR at this folder while the fixture was
        // built; it is limited to its owner before the form starts.
        chmod(runtime.path().c_str(), 0700);
        // A fixed clock keeps the time-stamped rename suggestion stable; its digits reappear in
        // the expected conflict text.
        SetMessagePackClock([] { return TMessagePackClockTime{2026, 12, 10, 20, 45}; });
        // A program folder of the test's own, with the build's pictures,
        // sounds, fonts and language packs, and a "Messages" folder.
        program = dir.file("program");
        programfolder::Make(program);
        // Held in a unique_ptr so the variable can be set once the program folder exists, and
        // stays set until the fixture is destroyed.
        programDir = std::make_unique<ScopedEnv>("CALYRA_PROGRAM_DIR", program);
        // Preferences live in the fixture's own folder, so the host's settings do not reach the
        // form.
        registry::SetFolder(config.path());
        form = new TCalyraManagerMainForm(nullptr);
        // The global must point at this form, because the hand-over lambdas in OpenBy read it.
        CalyraManagerMainForm = form;
        // The previous engine is kept so TearDown can put it back. With EchoKey set, the shell
        // double's engine lets message boxes carry the translation keys, as the expected texts
        // show.
        formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        form->SetBounds(0, 0, 1280, 860);
        form->Show();
        QCoreApplication::processEvents();

        // A folder-backed volume backend stands in for removable cards. It has one card, CARD,
        // labelled GUIDE, with 1 GiB of capacity that is all free.
        fs::create_directories(dir.file("cards"));
        cards = std::make_shared<TFolderVolumeBackend>(dir.file("cards"));
        volumes::SetBackend(cards);
        TFolderVolumeBackend::Card card;
        card.Name = "CARD";
        card.Label = u"GUIDE";
        card.Capacity = uint64_t(1) << 30;
        card.Free = uint64_t(1) << 30;
        cardRoot = cards->AddCard(card);
        // The card's app folder is where the Import way writes calyra.xml.
        fs::create_directories(cardRoot + "app");
        // Replaces the card chooser's modal run: a double click on the drive list picks the card,
        // and the form's modal result is returned without waiting for a user.
        SetSelectFlashCardRunner([](TSelectFlashCardForm *f) {
            f->ListViewSelectDriveDblClick(f);
            return f->GetModalResult();
        });
    }
    // Undoes SetUp. The engine is restored before the form is deleted, and the card backend is
    // dropped before the form goes.
    void TearDown() override
    {
        SetSelectFlashCardRunner(nullptr);
        volumes::SetBackend(nullptr);
        TranslationEngine = formEngine;
        delete form;
        registry::SetFolder(std::string());
        SetMessagePackClock({});
    }

    // Snapshot of the Messages folder, file name to contents. Comparing it before and after each
    // opening shows that nothing was added, removed or overwritten.
    std::map<std::string, std::string> Folder() const
    {
        std::map<std::string, std::string> entries;
        for (const auto &e : fs::directory_iterator(program + "/Messages"))
            entries[e.path().filename().string()] = TempDir::read(e.path().string());
        return entries;
    }

    // Puts Document where W reads it from and opens it that way; the file's
    // name, or "" when the opening did not end.
    std::string OpenBy(Way W, const std::string &Document)
    {
        if (W == Way::Import) {
            const std::string file = dir.write("cards/CARD/app/calyra.xml", Document);
            userinput::Key(form->Widget(), Qt::Key_I, Qt::ControlModifier);
            return file;
        }
        // The other three ways share Packs.calyra, which is overwritten on every round.
        const std::string file = dir.write("Packs.calyra", Document);
        switch (W) {
        case Way::Open: {
            DialogDoubles dialogs;
            dialogs.ChooseFile(WideString::FromUtf8(file));
            userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier);
            // The opening counts as run only if the double was asked for a file exactly once.
            return dialogs.choosers.size() == 1 ? file : std::string();
        }
        case Way::HandOver: {
            // A server in this process stands for the running instance and forwards what it
            // receives to the form's handle.
            instancechannel::TInstanceServer server(
                HandOverForwarder([] { return CalyraManagerMainForm->GetHandle(); }));
            if (!server.Listen())
                return {};
            // WhileServing keeps the server answering while the open-file message is sent, with a
            // timeout of 4000 ms.
            const auto sent = WhileServing([&] {
                return instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1, WideString::FromUtf8(file),
                                                              4000);
            });
            if (sent != instancechannel::TSendResult::Answered)
                return {};
            // Both waits must succeed within 10 s each: first the form takes the pending
            // hand-over, then a message box appears.
            return testsupport::PumpUntil([] { return CalyraManagerMainForm->GetPendingHandOver().IsEmpty(); },
                                          10000) &&
                           testsupport::PumpUntil([&] { return !shell.boxes.empty(); }, 10000)
                       ? file
                       : std::string();
        }
        case Way::Drop: {
            QWidget *target = form->Widget();
            const QPoint at(60, 20);
            QMimeData mime;
            // A file URL with everything but slashes percent-encoded, so a path with spaces stays
            // a single URI.
            mime.setData("text/uri-list",
                         "file://" + QByteArray::fromStdString(file).toPercentEncoding("/") + "\r\n");
            // Enter, move and drop are sent in the order a real drag delivers them, at the same
            // point.
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &drop);
            return file;
        }
        // Import was handled before the switch; it falls through to the empty result only for
        // completeness.
        case Way::Import: break;
        }
        return {};
    }

    // runtime must be declared before runtimeEnv, since members are initialised in declaration
    // order and runtimeEnv reads runtime.path().
    TempDir runtime;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path()};
    TempDir dir;
    TempDir config;
    std::string program;
    std::unique_ptr<ScopedEnv> programDir;
    // Records every message box in boxes and answers each one from answers.
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *formEngine = nullptr;
    std::shared_ptr<TFolderVolumeBackend> cards;
    std::string cardRoot;
};

} // namespace

TEST_F(FailedOpenPacks, NothingIsWrittenNorToldEveryWayAProjectOpens)
{
    {
        // A pack named Taken already on disk, so the later pack of the same name in the declined
        // document conflicts with it.
        TCalyraProjectMessagePack taken(nullptr, u"Taken");
        taken.Messages = {u"on disk"};
        ASSERT_TRUE(taken.SaveToFile(taken.Name));
    }
    const std::u16string routes = Route(0, u"Alpha Fault") + Route(1, u"Taken");
    const std::u16string nameless = u"\t<MessagePack>\r\n\t\t<Messages>x</Messages>\r\n\t</MessagePack>\r\n";
    // The refused document: a new pack, then one without a name, which makes the whole opening
    // fail.
    const std::string refused = Utf16Document(routes + Pack(u"Alpha Fault", u"new") + nameless);
    // The declined document: a new pack, then one named Taken that conflicts with the file on
    // disk; answering IDCANCEL declines the opening.
    const std::string declined = Utf16Document(routes + Pack(u"Alpha Fault", u"new") + Pack(u"Taken", u"other"));
    // The project the window holds.
    const std::string held = dir.file("Held.calyra");
    // The held project has one route and is saved, then opened, so it is unmodified before every
    // round.
    ASSERT_GE(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    ProjectFile->SetFileName(W(held));
    ASSERT_TRUE(ProjectFile->Save());
    ASSERT_TRUE(form->OpenProject(AnsiString(held)));
    // The snapshot already holds Taken; the new pack Alpha Fault must never join it, even though
    // it comes before the failing pack.
    const auto before = Folder();

    for (Way way : {Way::Open, Way::HandOver, Way::Drop, Way::Import}) {
        for (bool cancel : {false, true}) {
            SCOPED_TRACE(std::string(Name(way)) + (cancel ? ", Cancel at the later pack" : ", a nameless pack"));
            shell.boxes.clear();
            // A single queued answer: Cancel for the conflict question, OK to dismiss the error
            // box in the other case.
            shell.answers = {cancel ? IDCANCEL : IDOK};
            const std::string file = OpenBy(way, cancel ? declined : refused);
            // An empty name means the opening way did not run to its end, so the checks below
            // would prove nothing.
            ASSERT_FALSE(file.empty());
            EXPECT_EQ(Folder(), before);
            // Exactly one box: either the conflict question or the error, never a message about a
            // copy.
            ASSERT_EQ(shell.boxes.size(), 1u) << shell.boxes.back().Text.ToUtf8();
            if (cancel) {
                EXPECT_EQ(shell.boxes[0].Text.str(),
                          u"MessagePackImportConflict\r\n\r\nTaken (MessagePackRenamedTo Taken 202612102045)")
                    << shell.boxes[0].Text.ToUtf8();
            } else {
                EXPECT_EQ(shell.boxes[0].Text.str(), u"FileOpenError '" + W(file).str() +
                                                         u"'.\r\n\r\nErrorAtLine 19\n\r==>MessagePackNameMissing "
                                                         u"(MessagePack)");
            }
            // The window still holds the earlier project, with its single route and nothing
            // unsaved.
            EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), held);
            EXPECT_EQ(ProjectFile->GetRouteCount(), 1);
            EXPECT_FALSE(ProjectFile->IsModified());
        }
    }
}
