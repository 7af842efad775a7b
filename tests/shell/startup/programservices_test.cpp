// The services the program installs at start: the message box and progress
// box windows of dialogs/, the message log that replaces the box for
// unattended runs, and the repaint of windows during a project load.
#include "model/projectfile.h"
#include "platform/vcl/forms.h"
#include "services/messagebox.h"
#include "services/processbox.h"
#include "dialogs/messageboxform.h"
#include "dialogs/processboxform.h"
#include "shell/startup/programservices.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>

namespace {

class ProgramServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.engine.EchoKey = true;
        unsetenv(MessageLogVariable);
    }
    void TearDown() override
    {
        RemoveProgramServices();
        unsetenv(MessageLogVariable);
    }
    ShellDoubles shell;
};

// A control that counts its paintings.
class PaintCounter : public TCustomControl {
public:
    explicit PaintCounter(TComponent *Owner) : TCustomControl(Owner) {}
    int paints = 0;

protected:
    void Paint() override { ++paints; }
};

} // namespace

TEST_F(ProgramServices, MessagesGoToTheShellsMessageBox)
{
    InstallProgramServices();
    WideString shownText;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(MessageBoxForm, nullptr);
        shownText = MessageBoxForm->TntLabelText->GetCaption();
        MessageBoxForm->PressEscape();
    });
    // Yes and No, "No" the escape button.
    EXPECT_EQ(ShowMessageBox(nullptr, u"Save the project?", u"ProjectHasChanged", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(shownText, WideString(u"Save the project?"));
    EXPECT_EQ(MessageBoxForm, nullptr);
    // Nothing reached the recording double: the real box answered.
    EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(ProgramServices, ProgressBoxesAreTheShellsWindows)
{
    InstallProgramServices();
    TProcessBoxForm *box = CreateProcessBoxForm(nullptr);
    auto *dialog = dynamic_cast<TProcessBoxDialog *>(box);
    ASSERT_NE(dialog, nullptr);
    dialog->Show();
    EXPECT_TRUE(dialog->Window()->GetVisible());
    // A repaint asked for by the project load reaches the box's window.
    RepaintProjectWindow(dialog);
    delete box;
}

TEST_F(ProgramServices, AProjectLoadRepaintsTheWindowAtOnce)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto *child = new PaintCounter(&form);
    child->SetParent(&form);
    child->SetBounds(10, 10, 50, 30);
    form.Show();
    QCoreApplication::processEvents();

    // Without the program's services nothing is painted.
    int before = child->paints;
    RepaintProjectWindow(child);
    EXPECT_EQ(child->paints, before);

    InstallProgramServices();
    before = child->paints;
    RepaintProjectWindow(child);  // no event loop in between
    EXPECT_GT(child->paints, before);
    RepaintProjectWindow(nullptr);  // nothing, no crash
}

TEST_F(ProgramServices, TheMessageLogRecordsEachMessageAndAnswersTheDefault)
{
    TempDir dir;
    const std::string log = dir.file("messages.log");
    setenv(MessageLogVariable, log.c_str(), 1);
    InstallProgramServices();
    struct Case {
        const char16_t *text;
        const char16_t *caption;
        int flags;
        int answer;
    } cases[] = {
        {u"FileOpenError '/tmp/a b.calyra'.", u"ProjectError", 0, IDOK},
        {u"ProjectNotSaved", u"ProjectHasChanged", MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
        {u"Two\r\n\r\nlines", u"TransferError", MB_YESNO | MB_DEFBUTTON2, IDNO},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShowMessageBox(nullptr, c.text, c.caption, c.flags), c.answer) << WideString(c.text).ToUtf8();
    // The plain boxes too, with their caption as shown.
    EXPECT_EQ(MessageBoxA(nullptr, "Calyra Manager seems to be hung.\r\nDo you want to terminate it ?",
                          "Calyra Manager time-out", MB_YESNO | MB_ICONERROR | MB_SYSTEMMODAL),
              IDYES);
    EXPECT_EQ(MessageBoxForm, nullptr);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(TempDir::read(log), "[ProjectError] FileOpenError '/tmp/a b.calyra'.\n"
                                  "[ProjectHasChanged] ProjectNotSaved\n"
                                  "[TransferError] Two    lines\n"
                                  "[Calyra Manager time-out] Calyra Manager seems to be hung.  Do you want to terminate it ?\n");
}
