// The transfer's warnings as the English pack words them: the box adds the
// red card-format line at the top of the text area, and the text itself
// begins below it, so no word of the question is painted over.
#include "dialogs/messageboxform.h"
#include "platform/sound/sound.h"
#include "platform/win/msgbox.h"
#include "services/messagebox.h"
#include "services/translationengine.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <string>

namespace {

struct Silence {
    RecordingSoundService service;
    ISoundService *previous;
    Silence() : previous(SetSoundService(&service)) {}
    ~Silence() { SetSoundService(previous); }
};

// The shipped English pack, in a folder of the test's own (the engine may
// rewrite the pack it reads).
struct EnglishPack {
    TempDir dir;
    TTranslationEngine engine;
    TTranslationEngine *previous;
    static WideString folderOf(const TempDir &Dir)
    {
        const std::string shipped = std::string(CALYRA_SOURCE_DIR) + "/resources/Language Packs/0x0809.txt";
        Dir.write("Language Packs/0x0809.txt", TempDir::read(shipped));
        return WideString::FromUtf8(Dir.file("Language Packs"));
    }
    EnglishPack()
        : engine(WideString(u"Calyra Manager"), folderOf(dir), WideString(u"0x0809")), previous(TranslationEngine)
    {
        TranslationEngine = &engine;
    }
    ~EnglishPack() { TranslationEngine = previous; }
};

bool isInk(QRgb c) { return qRed(c) < 110 && qGreen(c) < 110 && qBlue(c) < 110; }

} // namespace

TEST(TransferWarnings, TheQuestionBeginsBelowTheCardFormatLine)
{
    Silence silence;
    EnglishPack english;
    InstallShellDialogs();

    struct Case {
        const char16_t *section, *key;
        int flags;
    } cases[] = {
        {u"Info", u"MustFormat", MB_YESNOCANCEL | MB_ICONWARNING},
        {u"Warnings", u"DiskTooSmall", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideString(c.key).ToUtf8());
        const WideString text = TranslateText(WideString(c.section), WideString(c.key));
        ASSERT_FALSE(text.IsEmpty());
        bool checked = false;
        QTimer::singleShot(0, [&] {
            TMessageBoxForm *box = MessageBoxForm;
            ASSERT_NE(box, nullptr);
            TTntLabel *bold = box->TntLabelText2;
            ASSERT_TRUE(bold->GetVisible());
            const QImage shot = box->Widget()->grab().toImage();
            QDir().mkpath(QString(CALYRA_BINARY_DIR) + "/screenshots");
            shot.save(QString(CALYRA_BINARY_DIR) + "/screenshots/transfer-warning-" +
                      QString::fromStdString(WideString(c.key).ToUtf8()) + ".png");
            // Where the red line is painted, nothing of the dark text.
            const int height = bold->TextExtentAt(bold->GetWidth()).y;
            int ink = 0;
            for (int y = bold->GetTop(); y < bold->GetTop() + height && y < shot.height(); ++y)
                for (int x = bold->GetLeft(); x < bold->GetLeft() + bold->GetWidth() && x < shot.width(); ++x)
                    ink += isInk(shot.pixel(x, y));
            EXPECT_EQ(ink, 0) << "pixels of the question under the red line";
            // And the question is all there, below it.
            TTntLabel *label = box->TntLabelText;
            EXPECT_LE(label->TextExtentAt(label->GetWidth()).y, label->GetHeight());
            checked = true;
            EndModal(box, IDCANCEL);
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] {
            if (MessageBoxForm)
                EndModal(MessageBoxForm, -1);
        });
        limit.start(10000);
        EXPECT_NE(ShowMessageBox(nullptr, text, u"Transfer", c.flags), -1);
        EXPECT_TRUE(checked);
    }
}
