#pragma once

#include <QColor>

namespace library::window_colours {

// The classic desktop colours the windows are drawn in.
inline const QColor kSilver{0xC0, 0xC0, 0xC0};
inline const QColor kButtonFace{0xF0, 0xF0, 0xF0};
inline const QColor kMenu{0xF0, 0xF0, 0xF0};
inline const QColor kGradientInactiveCaption{0xD7, 0xE4, 0xF2};
inline const QColor kCream{0xFF, 0xFB, 0xF0};
inline const QColor kInfoText{0x00, 0x00, 0x00};

}  // namespace library::window_colours
