// Pictures of the media editor and of the keypad with a lit key, written
// into CALYRA_SHOT_DIR when it is set; the translated frames keep their
// captions and contents.
#include "settings/framesettingskeyboard.h"
#include "settings/framesettingslogo.h"
#include "settings/keypadlayout.h"
#include "settingsfixture.h"

#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"

#include <QImage>
#include <QWidget>

#include <cstdlib>

namespace {

using EditorLook = SettingsFixture;

// Shows the form first so its widget has its size, then grabs it. The picture is written only when
// CALYRA_SHOT_DIR is set, and is otherwise just checked to be non-null.
void Save(TForm &form, const char *name)
{
    form.Show();
    const QImage shot = form.Widget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const char *dir = std::getenv("CALYRA_SHOT_DIR"))
        shot.save(QString::fromLocal8Bit(dir) + "/" + name);
}

TEST_F(EditorLook, MediaEditor)
{
    for (const char *k : {"TntLabelAudio=Audio file", "TntLabelVideo=Video file", "TntLabelImage=Image file",
                          "TntLabelSubtitle=Subtitle file", "TntButtonBrowseAudio=...", "TntButtonBrowseVideo=...",
                          "TntButtonBrowseImage=...", "TntButtonBrowseSubtitle=..."}) {
        // Each entry is split at its first "=": the part before it becomes a
        // FrameSettingsEditorLogo key and the rest becomes its text, so a value such as "..."
        // stays whole.
        const std::string kv(k);
        const size_t eq = kv.find('=');
        shell.engine.Texts[WideString("FrameSettingsEditorLogo::" + kv.substr(0, eq)).str()] =
            WideString(kv.substr(eq + 1)).str();
    }
    // With both files set and both custom bytes on, the editor has content to show.
    Settings()->LogoFile = u"/home/guide/intro/logo.png";
    Settings()->JingleFile = u"/home/guide/intro/jingle.mp3";
    Rec().CustomLogo = 1;
    Rec().CustomJingle = 1;
    TForm form(nullptr);
    form.SetBounds(0, 0, 340, 170);
    form.SetColor(clWhite);
    auto *e = dynamic_cast<TFrameSettingsEditorLogo *>(
        Settings()->CreateItemEditor(&form, RowOf("Custom Logo"), true));
    ASSERT_TRUE(e);
    e->SetParent(&form);
    e->SetBounds(0, 0, 330, 160);
    // The label shows the text put into the engine, and the edit shows the stored logo path.
    EXPECT_EQ(e->TntLabelImage->GetCaption(), WideString(u"Image file"));
    EXPECT_EQ(e->TntEditImage->GetText(), WideString(u"/home/guide/intro/logo.png"));
    // Showing the editor changed neither the record nor the project's modified state.
    EXPECT_EQ(Rec().CustomLogo, 1);
    EXPECT_FALSE(project->IsModified());
    Save(form, "media-editor.png");
}

TEST_F(EditorLook, KeypadWithALitKey)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 524, 270);
    form.SetColor(clWhite);
    auto *e = dynamic_cast<TFrameSettingsEditorKeyboard *>(
        Settings()->CreateItemEditor(&form, RowOf("Keys mapping"), true));
    ASSERT_TRUE(e);
    e->SetParent(&form);
    e->SetBounds(0, 0, 524, 270);
    // The click point is in editor coordinates: the picture offset plus a point two pixels inside
    // hot spot 5.
    const TPoint d = e->PictureOffset();
    const keypad::THotSpot &h = keypad::KeyHotSpots[5];
    e->TntImageKeyboardMouseDown(nullptr, mbLeft, TShiftState(), d.x + h.Left + 2, d.y + h.Top + 2);
    // The click selects slot 5, the hot spot it landed in.
    ASSERT_EQ(e->GetSelectedKeySlot(), 5);
    // Lit at once: the key's pixels come from the highlighted picture.
    const TBitmap *shown = e->TntImageKeyboard->GetPicture();
    ASSERT_TRUE(shown);
    // The pixel at the key's top centre is read in picture coordinates, without the offset; it
    // matches the highlighted picture and differs from the plain one.
    EXPECT_EQ(shown->PixelARGB(h.Left + h.Width / 2, h.Top + 2),
              e->ImageKeyboardMapWispHighlight->GetPicture()->PixelARGB(h.Left + h.Width / 2, h.Top + 2));
    EXPECT_NE(shown->PixelARGB(h.Left + h.Width / 2, h.Top + 2),
              e->ImageKeyboardMapWisp->GetPicture()->PixelARGB(h.Left + h.Width / 2, h.Top + 2));
    Save(form, "keypad-lit-key.png");
    // The next tick shows the plain picture again.
    e->TimerFlashTimer(e->TimerFlash);
    // After one timer tick, the shown pixel is the plain picture's again.
    EXPECT_EQ(e->TntImageKeyboard->GetPicture()->PixelARGB(h.Left + h.Width / 2, h.Top + 2),
              e->ImageKeyboardMapWisp->GetPicture()->PixelARGB(h.Left + h.Width / 2, h.Top + 2));
}

}  // namespace
