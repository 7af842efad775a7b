// The Stop question of a running transfer, as a user meets it: a Ctrl+click
// on the send arrow puts the project into a folder, a click on Stop asks
// whether to stop. The question reads clean, and a transfer that ends by
// itself while it is asked takes it away before its own message comes.
#include "transfer/framedownload.h"

#include "components/calyramanagerbutton.h"
#include "dialogs/messageboxform.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/extctrls.h"
#include "platform/win/keystate.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/heldmedium.h"
#include "tests/support/messageboxwatch.h"
#include "tests/support/userinput.h"
#include "transferfixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

using testsupport::PumpUntil;

// Escape typed into the window that has the keyboard, as a person's key
// reaches it.
void TypeEscape()
{
    if (QWindow *keyboard = QGuiApplication::focusWindow())
        QTest::keyClick(keyboard, Qt::Key_Escape);
}

// Pixels of the red in which the card-format lines are written.
int RedPixels(const QImage &Image)
{
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const QColor c = Image.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return n;
}

// The names of the shown controls of Box, other than its background, that
// lie over the text.
std::vector<std::string> OverTheText(TMessageBoxForm *Box)
{
    std::vector<std::string> names;
    TTntLabel *text = Box->TntLabelText;
    const TRect r = text->GetBoundsRect();
    for (int i = 0; i < Box->ControlCount(); ++i) {
        TControl *c = Box->GetControl(i);
        if (c == text || c == Box->ImageMessageBox || !c->GetVisible())
            continue;
        const TRect o = c->GetBoundsRect();
        if (o.Left < r.Right && r.Left < o.Right && o.Top < r.Bottom && r.Top < o.Bottom)
            names.push_back(c->GetName().ToUtf8());
    }
    return names;
}

class StopQuestion : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        TranslationEngine = &english;
        InstallShellDialogs();
        parent->SetBounds(0, 0, 1000, 560);
        frame->SetBounds(0, 0, 1000, 560);
        parent->SetVisible(true);
        ProjectFile->SetButtonNumber(0, "1");
        auto *route = new TCalyraProjectRoute(ProjectFile, u"Tour 1");
        ProjectFile->SetRoute(0, route);
        fixture.poi(route, 0, fixture.media(dir, "Hall one.mp3", 4 << 20));
        out = dir.file("out");
        fs::create_directories(out);
    }
    void TearDown() override
    {
        SetKeyStateBackend({});
        FrameTest::TearDown();
    }

    // Left Ctrl held, a click on the send arrow, the folder chosen: the
    // transfer into it starts (its notice answered with Escape).
    void StartIntoAFolder()
    {
        dialogs.ChooseFile(W(out));
        SetKeyStateBackend([](int Key) { return Key == VKS_LCONTROL; });
        const int unanswered = testsupport::WatchMessageBoxes(
            [&] { userinput::Click(frame->CalyraManagerButtonSendToFlash); }, [](TMessageBoxForm *) { TypeEscape(); });
        SetKeyStateBackend({});
        EXPECT_EQ(unanswered, 0);
        ASSERT_EQ(dialogs.choosers.size(), 1u);
        ASSERT_TRUE(frame->TransferInProgress);
        ASSERT_TRUE(frame->CalyraManagerButtonAbortTransfer->GetVisible());
    }

    TTranslationEngine english {u"Calyra Manager", WideString::FromUtf8(hostpath::ProgramFile("Language Packs")),
                                u"0x0809"};
    DialogDoubles dialogs;
    HeldMedium medium;
    std::string out;
};

} // namespace

TEST_F(StopQuestion, ReadsCleanAndNoGoesOn)
{
    StartIntoAFolder();
    WideString asked, caption;
    std::vector<std::string> over;
    int red = -1;
    const int unanswered = testsupport::WatchMessageBoxes(
        [&] { userinput::Click(frame->CalyraManagerButtonAbortTransfer); },
        [&](TMessageBoxForm *box) {
            asked = box->TntLabelText->GetCaption();
            caption = box->TntLabelCaption->GetCaption();
            over = OverTheText(box);
            const QImage shot = box->Widget()->grab().toImage();
            red = RedPixels(shot);
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/stopquestion.png");
            TypeEscape();
        });
    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(asked, WideString(u"A transfer is in progress. Do you want to stop it?"));
    EXPECT_FALSE(caption.IsEmpty());
    EXPECT_EQ(over, std::vector<std::string>{});
    EXPECT_EQ(red, 0);
    // No: the transfer goes on to its end and says so.
    EXPECT_TRUE(frame->TransferInProgress);
    WideString told;
    medium.Release();
    EXPECT_EQ(testsupport::WatchMessageBoxes([&] { ASSERT_TRUE(runToEnd(30000)); },
                                             [&](TMessageBoxForm *box) {
                                                 told = box->TntLabelText->GetCaption();
                                                 TypeEscape();
                                             }),
              0);
    EXPECT_EQ(told, WideString(u"The project was transferred successfully."));
    EXPECT_EQ(TempDir::read(out + "/app/Tour 1/audio/Hall_one.mp3"), fixture.content.at("Hall one.mp3"));
}

TEST_F(StopQuestion, ATransferThatEndsWhileItIsAskedTakesItAway)
{
    StartIntoAFolder();
    QPointer<QWidget> question;
    std::vector<std::string> seen;
    bool questionShownWithTheMessage = true;
    const int unanswered = testsupport::WatchMessageBoxes(
        [&] { userinput::Click(frame->CalyraManagerButtonAbortTransfer); },
        [&](TMessageBoxForm *box) {
            seen.push_back(box->TntLabelText->GetCaption().ToUtf8());
            if (!question) {
                // The copy goes on and ends while the question is up.
                question = box->Widget();
                medium.Release();
                return;
            }
            questionShownWithTheMessage = question && question->isVisible();
            TypeEscape();
        });
    // The question was not answered: the end of the transfer took it away.
    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"A transfer is in progress. Do you want to stop it?",
                                              "The project was transferred successfully."}));
    EXPECT_FALSE(questionShownWithTheMessage);
    EXPECT_FALSE(frame->TransferInProgress);
    EXPECT_EQ(MessageBoxForm, nullptr);
    EXPECT_EQ(TempDir::read(out + "/app/Tour 1/audio/Hall_one.mp3"), fixture.content.at("Hall one.mp3"));
    // The tab is ready for the next transfer.
    EXPECT_TRUE(frame->CalyraManagerButtonSendToFlash->GetEnabled());
    EXPECT_FALSE(frame->PanelLowerPart->GetVisible());
}
