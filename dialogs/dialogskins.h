// The pictures the dialogs hold in their own resources, drawn by us: the
// four full backgrounds of the message box and the background and bar of
// the progress box.
#pragma once

#include "platform/vcl/graphics.h"

#include <memory>

enum TMessageKind { mkError, mkQuestion, mkWarning, mkInformation };

// 449 x 272: a panel with a caption band and the kind's emblem at the left.
std::unique_ptr<TBitmap> DrawMessageBoxBackground(TMessageKind Kind);
// 313 x 129: a panel with a caption band and a trough for the bar.
std::unique_ptr<TBitmap> DrawProcessBoxBackground();
// The full bar of the progress box, 189 x 26 (its control is 47 high).
std::unique_ptr<TBitmap> DrawProcessBoxBar();
