// A small window with each control, saved as a picture in the build tree
// (screenshots/components.png beside the test program's working folder) so
// that people can look at it; the test checks that it was drawn.
#include "components/calyramanagerbutton.h"
#include "components/calyramanagertab.h"
#include "components/calyrasplitter.h"
#include "components/zerlingdiplusimage.h"
#include "platform/vcl/forms.h"
#include "skins.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

using namespace skins;

namespace {

// A rounded button skin with soft edges, nine states.
std::string RoundSkin(const std::string &path)
{
    const int w = 120, h = 30;
    QImage img(w, h * 9, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor fills[9] = {QColor(54, 54, 184), QColor(84, 84, 214), QColor(30, 30, 120), QColor(184, 54, 54),
                             QColor(214, 84, 84), QColor(120, 30, 30), QColor(128, 128, 128), QColor(0, 0, 0, 0),
                             QColor(0, 0, 0, 0)};
    for (int n = 0; n < 9; ++n) {
        QRectF r(1, n * h + 1, w - 3, h - 3);
        if (n >= 7) {
            p.setPen(QPen(QColor(255, 255, 255), 2));
            p.setBrush(Qt::NoBrush);
        } else {
            p.setPen(QPen(QColor(20, 20, 20), 1));
            p.setBrush(fills[n]);
        }
        p.drawRoundedRect(r, 12, 12);
    }
    p.end();
    img.save(QString::fromStdString(path), "PNG");
    return path;
}

} // namespace

TEST(Look, WindowWithEachControl)
{
    Application->SetActiveOverride(1);
    TempDir dir;
    TForm form(nullptr);
    form.SetCaption("Components");
    form.SetBounds(0, 0, 640, 400);
    form.SetColor(clWhite);

    auto *tabs = new TCalyraManagerTab(&form);
    tabs->SetParent(&form);
    tabs->SetBounds(10, 10, 620, 31);
    for (const char *t : {"Summary", "Routes", "Points", "Settings", "Transfer"})
        tabs->GetTabs()->Add(t);
    tabs->SetActiveTab(1);

    auto *banner = new TZerlinGDIplusImage(&form);
    banner->SetParent(&form);
    banner->SetBounds(10, 50, 300, 40);
    banner->Text = "Picture placeholder";

    auto *skinned = new TCalyraManagerButton(&form);
    skinned->SetParent(&form);
    skinned->SetLeft(330);
    skinned->SetTop(55);
    skinned->SetGDIplusFileName(WideString(RoundSkin(dir.file("round.png"))));
    skinned->SetCaption("&Transfer");
    skinned->SetComplexBackground(true);

    auto *selected = new TCalyraManagerButton(&form);
    selected->SetParent(&form);
    selected->SetBounds(460, 55, 120, 30);
    selected->SetGDIplusFileName(WideString(dir.file("round.png")));
    selected->SetCaption("Selected");
    selected->SetSelected(true);

    auto *plain = new TCalyraManagerButton(&form);
    plain->SetParent(&form);
    plain->SetBounds(10, 100, 100, 28);
    plain->SetCaption("&OK");
    auto *disabled = new TCalyraManagerButton(&form);
    disabled->SetParent(&form);
    disabled->SetBounds(120, 100, 100, 28);
    disabled->SetCaption("Cancel");
    disabled->SetEnabled(false);
    auto *hover = new TCalyraManagerButton(&form);
    hover->SetParent(&form);
    hover->SetBounds(230, 100, 100, 28);
    hover->SetCaption("Hover");
    hover->Perform(WM_MOUSEMOVE, 0, MakeMouseLParam(50, 10));

    auto *splitter = new TCalyraSplitter(&form);
    splitter->SetParent(&form);
    splitter->SetBounds(10, 140, 620, 250);
    splitter->SetColor(TColor(RGB(230, 230, 230)));
    auto *left = new TCalyraPane(&form);
    left->SetParent(&form);
    left->SetColor(TColor(RGB(200, 220, 255)));
    left->SetDrawBorder(true);
    splitter->SetPane1(left);
    splitter->SetPosition(200);

    QImage shot = form.Widget()->grab().toImage();
    QDir().mkpath("screenshots");
    ASSERT_TRUE(shot.save("screenshots/components.png"));
    // Drawn, not blank: the active tab is white, the inactive ones red.
    TTabStripGeometry g = tabs->Geometry();
    EXPECT_EQ(shot.pixelColor(10 + g.TabLeft(0) + 33, 12), QColor(184, 54, 54));
    EXPECT_EQ(shot.pixelColor(10 + g.TabLeft(1) + 33, 12), QColor(255, 255, 255));
    Application->SetActiveOverride(-1);
}
