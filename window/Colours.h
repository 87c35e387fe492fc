#pragma once

// The named colours of the classic 16-colour palette that the window and its pictures use,
// and the face colour of buttons and dialogs.

#include <QColor>

namespace Colours {

inline const QColor Black(0x00, 0x00, 0x00);
inline const QColor Maroon(0x80, 0x00, 0x00);
inline const QColor Olive(0x80, 0x80, 0x00);
inline const QColor Navy(0x00, 0x00, 0x80);
inline const QColor Grey(0x80, 0x80, 0x80);
inline const QColor Silver(0xC0, 0xC0, 0xC0);
inline const QColor Red(0xFF, 0x00, 0x00);
inline const QColor Lime(0x00, 0xFF, 0x00);
inline const QColor Yellow(0xFF, 0xFF, 0x00);
inline const QColor Blue(0x00, 0x00, 0xFF);
inline const QColor Aqua(0x00, 0xFF, 0xFF);
inline const QColor White(0xFF, 0xFF, 0xFF);
inline const QColor ButtonFace(0xF0, 0xF0, 0xF0);

} // namespace Colours
