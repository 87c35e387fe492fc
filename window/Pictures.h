#pragma once

// The program's own pictures, drawn in code so that nothing has to be found on disc: the
// window's icon and the STOP button's cross.

#include <QIcon>
#include <QImage>
#include <QList>

// 32 x 32 in the 16 colours of the classic palette: a flame rising from a bowl on a fluted
// column, in front of the grey front of a classical building, on a transparent background.
// The icon draws itself at whatever size it is asked for (see ProgramIconImage).
QIcon ProgramIcon();

// The sizes the desktop's icon theme asks for, which the installed icons come in.
QList<int> ProgramIconSizes();

// The program's picture at size x size: each pixel of the 32 x 32 drawing becomes a square of
// whole pixels, so the drawing stays crisp at 64, 128 and 256; other sizes are smoothed down
// from the next such multiple.
QImage ProgramIconImage(int size);

// A red cross, with a grey outline of it for the disabled state.
QIcon StopCrossIcon();
