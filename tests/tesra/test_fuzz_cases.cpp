// Inputs the fuzz targets in fuzz/ found, kept as cases of their own.
#include <gtest/gtest.h>

#include <climits>

#include "tesra/Tesra_DrawingEx.h"

namespace {

// ClipLine with a box that holds no point (MinX > MaxX or MinY > MaxY) said
// the segment was visible and moved its ends onto edges that bound nothing.
struct EmptyBoxCase {
  int X1, Y1, X2, Y2;
  int MinX, MinY, MaxX, MaxY;
};
static const EmptyBoxCase EmptyBoxCases[] = {
    {62627, 0, -2131805, 245, 0, 13, 0, 0},
    {0, 5, 10, 5, 5, 0, 3, 9},
    {-5, -5, 20, 20, 9, 9, 0, 0},
    {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, 1, 0, 0},
};

TEST(FuzzCases, ClipLineShowsNothingInAnEmptyBox) {
  for (const EmptyBoxCase& c : EmptyBoxCases) {
    int x1 = c.X1, y1 = c.Y1, x2 = c.X2, y2 = c.Y2;
    EXPECT_FALSE(tesra::ClipLine(x1, y1, x2, y2, c.MinX, c.MinY, c.MaxX, c.MaxY))
        << "(" << c.X1 << ", " << c.Y1 << ")-(" << c.X2 << ", " << c.Y2 << ") box " << c.MinX << ".." << c.MaxX << " x "
        << c.MinY << ".." << c.MaxY;
  }
}

} // namespace
