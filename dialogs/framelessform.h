// The frame of the program's dialogs: a borderless form that draws its own
// skin, casts a drop shadow, is dragged by its own surface and can paint
// itself into a device context (WM_PRINTCLIENT) for fading.
//
// Two hit tests: the surface variant drags wherever no windowed control
// lies; the picture variant drags over any non-windowed control (labels,
// pictures) except a skinned button, so a dialog covered by a full-size
// background picture drags everywhere outside its buttons.
#pragma once

#include "platform/vcl/dialogctrls.h"
#include "platform/win/input.h"

#include <memory>
#include <vector>

namespace gdiplus {
class Bitmap;
}

// htNone: the system's hit test; the form is never dragged.
enum THitTestVariant { htSurface, htPicture, htNone };

// The nine-slice frame: where each part of a frame picture of w x h goes on
// a client area of cw x ch. The centre is never drawn.
struct TNineSliceGeometry {
    struct Part {
        TRect Source;
        TRect Dest;
    };
    static std::vector<Part> Parts(int PictureWidth, int PictureHeight, int ClientWidth, int ClientHeight);
};

class TFramelessForm : public TForm {
public:
    TFramelessForm(TComponent *Owner, THitTestVariant Variant);
    ~TFramelessForm() override;
    AnsiString ClassName() const override { return "TFramelessForm"; }

    // HTCAPTION where a press drags the form, else HTCLIENT (client point);
    // always HTCLIENT for htNone. A dialog with its own rule overrides it.
    virtual int HitTest(int X, int Y) const;
    // Paints the form and its controls into DC at 0, 0; nothing when Flags
    // ask to check visibility and the form is hidden, or lack PRF_CLIENT.
    // True when painted.
    bool PrintClient(HDC DC, unsigned Flags);
    // The desktops this runs on draw shadows for every window we make.
    bool HasDropShadow() const { return true; }

    // The background-and-frame painting of the surface dialogs: Tile
    // repeated over the form, then the frame picture "Resources\Frame2.png"
    // as a nine-slice frame. Off unless called.
    void UseTiledBackground(TImage *Tile);
    bool IsDragging() const { return m_dragging; }

protected:
    void WndProc(TMessage &Message) override;
    void PaintWindow(HDC DC) override;

private:
    THitTestVariant m_variant;
    bool m_dragging = false;
    TPoint m_dragStart;
    TPoint m_formStart;
    TImage *m_tile = nullptr;
    std::unique_ptr<gdiplus::Bitmap> m_frame;
};
