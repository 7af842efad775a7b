// The picture control: sizing to the picture, three-slice stretching,
// the placeholder, the caption with and without a picture, the linked
// control's focus on a click, reloading and Assign.
#include "components/zerlingdiplusimage.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/forms.h"
#include "skins.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>

using namespace skins;

namespace {

// Columns coloured by their third: red, green, blue.
std::string ThreeColumnPng(const std::string &path, int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int x = 0; x < w; ++x) {
        QColor c = x < w / 3 ? QColor(255, 0, 0) : x < w - w / 3 ? QColor(0, 255, 0) : QColor(0, 0, 255);
        for (int y = 0; y < h; ++y)
            img.setPixelColor(x, y, c);
    }
    img.save(QString::fromStdString(path), "PNG");
    return path;
}

class Picture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 1300, 200);
        form->SetColor(clWhite);
        image = new TZerlinGDIplusImage(form);
        image->SetParent(form);
    }
    void TearDown() override
    {
        delete form;
        hostpath::SetProgramFolder("");
    }
    QImage paint()
    {
        TBitmap bmp;
        bmp.SetSize(std::max(image->GetWidth(), 1300), std::max(image->GetHeight(), 1));
        image->PaintTo(bmp.Canvas()->GetHandle(), 0, 0);
        return bmp.Image().copy();
    }
    TempDir dir;
    TForm *form = nullptr;
    TZerlinGDIplusImage *image = nullptr;
};

} // namespace

TEST_F(Picture, GrowsToThePictureButNeverShrinks)
{
    std::string p = ThreeColumnPng(dir.file("p.png"), 64, 48);
    image->SetBounds(0, 0, 10, 10);
    image->SetGDIplusFileName(AnsiString(p));
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(image->GetHeight(), 48);
    image->SetBounds(0, 0, 100, 100);
    image->SetGDIplusFileName(AnsiString(p));
    EXPECT_EQ(image->GetWidth(), 100);
    EXPECT_EQ(image->GetHeight(), 100);
}

TEST_F(Picture, StretchedStatusBarKeepsItsEndsAndStretchesTheMiddle)
{
    image->SetGDIplusFileName(AnsiString(ThreeColumnPng(dir.file("bar.png"), 1000, 20)));
    image->SetStretchX(true);
    image->SetWidth(800);  // never narrowed: drawn 1000 wide
    QImage img = paint();
    EXPECT_EQ(img.pixelColor(332, 5), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(333, 5), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(666, 5), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(667, 5), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(999, 5), QColor(0, 0, 255));
    image->SetWidth(1200);  // the middle 334 columns over 534 pixels
    img = paint();
    EXPECT_EQ(img.pixelColor(332, 5), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(600, 5), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(866, 5), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(867, 5), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(1199, 5), QColor(0, 0, 255));
}

TEST_F(Picture, WithoutAPictureAGreyGradientPlaceholder)
{
    image->SetBounds(0, 0, 100, 40);
    image->SetGDIplusFileName(AnsiString(dir.file("missing.png")));
    EXPECT_FALSE(image->HasPicture());
    QImage img = paint();
    EXPECT_NEAR(img.pixelColor(1, 1).red(), 160, 6);
    EXPECT_NEAR(img.pixelColor(97, 37).red(), 48, 6);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(99, 39), QColor(0, 0, 0));
}

TEST_F(Picture, CaptionIsDrawnInTheClientRectangleWithoutAPicture)
{
    image->SetBounds(0, 0, 200, 40);
    image->Text = "HELLO";
    QImage img = paint();
    int white = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (img.pixelColor(x, y).red() > 230 && img.pixelColor(x, y).blue() > 230)
                ++white;
    EXPECT_GT(white, 20);  // white glyphs over the placeholder
}

TEST_F(Picture, ClickingFocusesTheLinkedControlBeforeOnClick)
{
    image->SetBounds(10, 10, 50, 50);
    auto *edit = new TCustomControl(form);
    edit->SetParent(form);
    edit->SetBounds(100, 10, 50, 20);
    image->LinkedControl = edit;
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    bool focusedAtClick = false;
    image->OnClick = [&](TObject *s) {
        EXPECT_EQ(s, image);
        focusedAtClick = edit->Focused();
    };
    Mouse(form, QEvent::MouseButtonPress, 20, 20, Qt::LeftButton, Qt::LeftButton);
    Mouse(form, QEvent::MouseButtonRelease, 20, 20, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(focusedAtClick);
    form->Hide();
}

TEST_F(Picture, SettingTheSameNameReloadsAndProgramFolderNamesResolve)
{
    hostpath::SetProgramFolder(dir.path());
    std::filesystem::create_directories(dir.file("Resources"));
    ThreeColumnPng(dir.file("Resources/Logo.png"), 30, 10);
    image->SetGDIplusFileName(".\\resources\\logo.png");
    ASSERT_TRUE(image->HasPicture());
    ThreeColumnPng(dir.file("Resources/Logo.png"), 90, 12);
    image->SetGDIplusFileName(".\\resources\\logo.png");
    EXPECT_EQ(image->GetWidth(), 90);
}

TEST_F(Picture, AssignCopiesAndRefusesOtherClasses)
{
    auto *src = new TZerlinGDIplusImage(form);
    src->SetGDIplusFileName(AnsiString(ThreeColumnPng(dir.file("p.png"), 64, 48)));
    src->SetStretchX(true);
    src->Text = "not copied";
    image->Assign(src);
    EXPECT_TRUE(image->HasPicture());
    EXPECT_TRUE(image->GetStretchX());
    EXPECT_TRUE(image->Text.IsEmpty());
    EXPECT_EQ(image->GetWidth(), 64);
    TForm other(nullptr);
    EXPECT_THROW(image->Assign(&other), EConvertError);
    try {
        image->Assign(&other);
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "Cannot assign TForm to TZerlinGDIplusImage.");
    }
}

TEST_F(Picture, NothingIsDrawnWhenTheDrawingLibraryDidNotStart)
{
    gdiplus::SetStartupFailsForTesting(true);
    TZerlinGDIplusImage dead(nullptr);
    gdiplus::SetStartupFailsForTesting(false);
    dead.SetBounds(0, 0, 20, 20);
    TBitmap bmp;
    bmp.SetSize(20, 20);
    dead.PaintTo(bmp.Canvas()->GetHandle(), 0, 0);
    EXPECT_EQ(bmp.PixelARGB(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}
