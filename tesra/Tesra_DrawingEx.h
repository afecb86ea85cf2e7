// Drawing helpers: the segment clipper of the clipped line operations.
#pragma once

#include "tesra/Tesra_System.h"

namespace tesra {

// Clips the segment (X1, Y1)-(X2, Y2) in place to the inclusive rectangle
// MinX..MaxX x MinY..MaxY; returns whether any part of it is visible. When
// it returns false the points may have been changed and are to be discarded.
bool ClipLine(int& X1, int& Y1, int& X2, int& Y2, int MinX, int MinY, int MaxX, int MaxY);

} // namespace tesra
