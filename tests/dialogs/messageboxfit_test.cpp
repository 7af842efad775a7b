// The message box and texts of every length: a text that fits leaves the box
// as it is designed; a longer one makes it taller, up to a share of the
// screen, after which the text scrolls. Every line of the text can be read.
#include "components/calyramanagerbutton.h"
#include "platform/sound/sound.h"
#include "platform/vcl/extctrls.h"
#include "services/messagebox.h"
#include "dialogs/dialogskins.h"
#include "dialogs/messageboxform.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <string>

namespace {

constexpr int kDesignedWidth = 449, kDesignedHeight = 273;

struct Sounds {
    RecordingSoundService service;
    ISoundService *previous;
    Sounds() : previous(SetSoundService(&service)) {}
    ~Sounds() { SetSoundService(previous); }
};

// Shows Text through ShowMessageBox; Check runs on the shown box and then
// answers it as the user does. A box still open after 10 s is ended with -1.
int showAndAnswer(const WideString &Text, const WideString &CaptionKey, int Flags,
                  const std::function<void(TMessageBoxForm *)> &Check)
{
    QTimer::singleShot(0, [Check] {
        ASSERT_NE(MessageBoxForm, nullptr);
        Check(MessageBoxForm);
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] {
        if (MessageBoxForm)
            EndModal(MessageBoxForm, -1);
    });
    limit.start(10000);
    return ShowMessageBox(nullptr, Text, CaptionKey, Flags);
}

// Rect of Control in the coordinates of Form's client area.
TRect inForm(TControl *Control, TControl *Form)
{
    TRect r = Control->GetBoundsRect();
    for (TControl *p = Control->GetParent(); p && p != Form; p = p->GetParent())
        r = Bounds(r.Left + p->GetLeft(), r.Top + p->GetTop(), r.Width(), r.Height());
    return r;
}

bool inside(const TRect &Inner, const TRect &Outer)
{
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom;
}

std::string str(const TRect &r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x" +
           std::to_string(r.Height());
}

bool sameRows(const TBitmap *A, int TopA, const TBitmap *B, int TopB, int Rows)
{
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < A->GetWidth(); ++x)
            if (A->PixelARGB(x, TopA + y) != B->PixelARGB(x, TopB + y))
                return false;
    return true;
}

void screenshot(TMessageBoxForm *Box, const std::string &Name)
{
    const QString dir = QString(CALYRA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(Box->Widget()->grab().save(dir + "/" + QString::fromStdString(Name)));
}

// Turns the wheel over the scrolling text until it moves no further.
void wheelToTheEnd(TTntScrollBox *Scroller)
{
    QWidget *w = Scroller->Widget();
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    for (int i = 0; i < 500; ++i) {
        const int before = Scroller->VertScrollBar()->GetPosition();
        QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &wheel);
        if (Scroller->VertScrollBar()->GetPosition() == before)
            break;
    }
}

// A press of the left button at From, a move by Offset and the release.
void dragBy(QWidget *Widget, QPoint From, QPoint Offset)
{
    auto send = [Widget](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, Widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(Widget, &e);
    };
    send(QEvent::MouseButtonPress, From, Qt::LeftButton);
    send(QEvent::MouseMove, From + Offset, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, From + Offset, Qt::NoButton);
}

WideString repeatedLines(int Count)
{
    std::u16string text = u"These message packs were not imported:";
    for (int i = 1; i < Count; ++i)
        text += u"\r\n'/home/guide/packs/Visitor pack " + std::u16string(WideString::FromUtf8(std::to_string(i)).str()) +
                u".lng': a pack of that name exists.";
    return WideString(text);
}

WideString longPath()
{
    std::u16string path = u"/media/guide/";
    while (path.size() < 300)
        path += u"Ausstellungsraum_Nordfluegel_Audiodateien/";
    path.resize(300);
    return WideString(u"Unable to copy the file '" + path + u"'.\r\n\r\nNo space left on device.");
}

} // namespace

TEST(MessageBoxFitTest, EveryLineOfTheTextCanBeRead)
{
    ShellDoubles shell;
    shell.engine.EchoKey = true;
    shell.engine.Texts[u"Format::Fat16"] = u"FAT16";
    shell.engine.Texts[u"Info::MustFormatBold"] = u"The card must be formatted.";
    Sounds sounds;
    InstallShellDialogs();

    enum Answer { ClickFirst, EscapeKey };
    struct Case {
        const char *name;
        WideString text;
        const char16_t *caption;
        int flags;
        Answer answer;
        int result;
        bool designed;   // the box as designed
        bool scrolls;    // taller than the screen allows: the text scrolls
    } cases[] = {
        {"short", u"The project was transferred.", u"Information", 64, ClickFirst, IDOK, true, false},
        {"sentence",
         u"Unable to copy the file '/home/guide/Museum tours/Audio/Room 12 - The great hall.mp3'.\r\n\r\n"
         u"The device is not ready: the card was taken out while it was written, or the file system on it "
         u"is damaged. Put the card back, check it on another computer and try the transfer again.",
         u"FileError", 16, ClickFirst, IDOK, false, false},
        {"path", longPath(), u"FileError", 0, EscapeKey, IDOK, false, false},
        {"sixty-lines", repeatedLines(60), u"MessagePacks", 0, ClickFirst, IDOK, false, true},
        {"transfer",
         u"\r\n\r\nThe card in drive '/media/guide/CARD' is not empty. Everything on it is lost when it is "
         u"formatted. Format it now and go on with the transfer, or stop the transfer and save what the "
         u"card holds first?",
         u"Transfer", 0x134, EscapeKey, IDNO, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int result = showAndAnswer(c.text, c.caption, c.flags, [&c](TMessageBoxForm *box) {
            const TRect client = Bounds(0, 0, box->GetWidth(), box->GetHeight());
            const TRect screen = ScreenWorkArea();
            // The whole box on the screen, centred.
            EXPECT_TRUE(inside(box->GetBoundsRect(), screen)) << str(box->GetBoundsRect());
            EXPECT_LE(std::abs(box->GetLeft() + box->GetWidth() / 2 - (screen.Left + screen.Width() / 2)), 1);
            EXPECT_LE(std::abs(box->GetTop() + box->GetHeight() / 2 - (screen.Top + screen.Height() / 2)), 1);
            EXPECT_EQ(box->GetWidth(), kDesignedWidth);
            EXPECT_GE(box->GetHeight(), kDesignedHeight);
            EXPECT_LE(box->GetHeight(), std::max(kDesignedHeight, screen.Height() * 4 / 5));

            // The text's lines all fit the label's width and height.
            TTntLabel *label = box->TntLabelText;
            const TPoint extent = label->TextExtentAt(label->GetWidth());
            EXPECT_LE(extent.x, label->GetWidth());
            EXPECT_LE(extent.y, label->GetHeight());
            // And the label shows inside the box: directly, or in an area
            // that scrolls it into view.
            auto *scroller = dynamic_cast<TTntScrollBox *>(label->GetParent());
            EXPECT_EQ(scroller != nullptr, c.scrolls);
            TRect visible = inForm(label, box);
            if (scroller) {
                visible = inForm(scroller, box);
                EXPECT_TRUE(scroller->VertScrollBar()->IsScrollBarVisible());
                EXPECT_EQ(label->GetTop(), 0);
                EXPECT_LE(label->GetLeft() + label->GetWidth(), scroller->GetWidth() - scroller->ScrollBarWidth());
                wheelToTheEnd(scroller);
                // The last line reached: the label's bottom inside the area.
                EXPECT_GT(scroller->VertScrollBar()->GetPosition(), 0);
                EXPECT_EQ(label->GetTop() + label->GetHeight(), scroller->GetHeight());
                // The scrolling text drags the box, as the text does.
                const int left = box->GetLeft(), top = box->GetTop();
                dragBy(scroller->Widget(), QPoint(40, 40), QPoint(30, -20));
                EXPECT_EQ(box->GetLeft(), left + 30);
                EXPECT_EQ(box->GetTop(), top - 20);
                box->SetBounds(left, top, box->GetWidth(), box->GetHeight());
            }
            EXPECT_TRUE(inside(visible, client)) << str(visible);

            // The buttons inside the box, below the text.
            const TBitmap *picture = box->ImageMessageBox->GetPicture();
            ASSERT_NE(picture, nullptr);
            for (TCalyraManagerButton *b : box->Buttons) {
                if (!b->GetVisible())
                    continue;
                EXPECT_TRUE(inside(b->GetBoundsRect(), client)) << str(b->GetBoundsRect());
                EXPECT_GE(b->GetTop(), visible.Bottom) << str(b->GetBoundsRect());
                EXPECT_EQ(b->GetTop() + b->GetHeight() - box->GetHeight(), 232 + 30 - kDesignedHeight);
            }
            // The background covers the box; its caption band and its
            // button area look as designed.
            const int grown = box->GetHeight() - kDesignedHeight;
            const auto designed = DrawMessageBoxBackground(TMessageBoxLayout::FromFlags(c.flags).Kind);
            EXPECT_EQ(box->ImageMessageBox->GetBoundsRect(), client);
            EXPECT_EQ(picture->GetHeight(), designed->GetHeight() + grown);
            EXPECT_TRUE(sameRows(picture, 0, designed.get(), 0, 104));
            EXPECT_TRUE(sameRows(picture, 222 + grown, designed.get(), 222, designed->GetHeight() - 222));

            if (c.designed) {
                EXPECT_EQ(box->GetHeight(), kDesignedHeight);
                EXPECT_EQ(label->GetBoundsRect(), Bounds(114, 104, 319, 121));
                EXPECT_EQ(box->Buttons[0]->GetTop(), 232);
            } else {
                EXPECT_GT(box->GetHeight(), kDesignedHeight);
            }
            // The lines of transfer warnings stay at the top, as designed.
            if (c.flags == 0x134) {
                EXPECT_TRUE(box->StatusBar1->GetVisible());
                EXPECT_EQ(box->StatusBar1->GetBoundsRect(), Bounds(115, 82, 313, 23));
                EXPECT_TRUE(box->TntLabelText2->GetVisible());
                EXPECT_EQ(box->TntLabelText2->GetBoundsRect(), Bounds(114, 102, 319, 43));
            }
            screenshot(box, std::string("messagebox-fit-") + c.name + ".png");

            if (c.answer == ClickFirst)
                userinput::Click(box->Buttons[0]);
            else
                userinput::Key(box->Buttons[box->InitialFocus == box->Buttons[1] ? 1 : 0], Qt::Key_Escape);
        });
        EXPECT_EQ(result, c.result);
    }
    SetMessageBoxBackend({});
    SetProcessBoxFactory({});
}
