#pragma once

// The program's own pictures, drawn in code so that nothing has to be found on disc: the
// window's icon and the STOP button's cross.

#include <QIcon>

// 32 x 32 in the 16 colours of the classic palette: a flame rising from a bowl on a fluted
// column, in front of the grey front of a classical building, on a transparent background.
QIcon ProgramIcon();

// A red cross, with a grey outline of it for the disabled state.
QIcon StopCrossIcon();
