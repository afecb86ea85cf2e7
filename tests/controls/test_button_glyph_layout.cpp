// The content layout of the glyph buttons, without a window or a font: the
// caption's measured size is given, and every layout, automatic margin and
// spacing rule is checked by number.
#include <gtest/gtest.h>

#include "controls/ButtonGlyph.h"

namespace {

using namespace controls;

struct LayoutCase {
  const char* Name;
  TRect Client;
  TPoint Offset;
  int GW, GH;
  int TW, TH; // the measured caption; 0 x 0 with no caption shown
  TButtonLayout Layout;
  int Margin, Spacing;
  bool Arrow;
  // Expected
  TPoint Glyph, ArrowPos;
  TRect Text;
  int MeasureRight; // the right edge of the rectangle the caption is measured in
};

const LayoutCase Cases[] = {
    // 16 x 16 glyph and a 20 x 13 caption on 60 x 20: margin = spacing = (60 - 36) div 3.
    {"left auto both",
     {0, 0, 60, 20},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphLeft,
     -1,
     -1,
     false,
     {8, 2},
     {52, 10},
     {32, 3, 52, 16},
     60},
    // margin = (60 - 39 + 1) div 2
    {"left auto margin",
     {0, 0, 60, 20},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphLeft,
     -1,
     3,
     false,
     {11, 2},
     {50, 10},
     {30, 3, 50, 16},
     60},
    // spacing = (60 - (2 + 16) - 20) div 2
    {"left auto spacing",
     {0, 0, 60, 20},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphLeft,
     2,
     -1,
     false,
     {2, 2},
     {49, 10},
     {29, 3, 49, 16},
     60},
    {"left fixed",
     {0, 0, 60, 20},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphLeft,
     1,
     4,
     false,
     {1, 2},
     {41, 10},
     {21, 3, 41, 16},
     60},
    {"right auto both",
     {0, 0, 60, 20},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphRight,
     -1,
     -1,
     false,
     {36, 2},
     {52, 10},
     {8, 3, 28, 16},
     60},
    {"right auto spacing",
     {0, 0, 60, 20},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphRight,
     2,
     -1,
     false,
     {42, 2},
     {58, 10},
     {11, 3, 31, 16},
     60},
    // Vertical: 40 x 50, margin = spacing = (50 - 29) div 3; arrow beside the glyph.
    {"top auto both",
     {0, 0, 40, 50},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphTop,
     -1,
     -1,
     false,
     {12, 7},
     {28, 15},
     {10, 30, 30, 43},
     40},
    {"top auto margin",
     {0, 0, 40, 50},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphTop,
     -1,
     2,
     false,
     {12, 10},
     {28, 18},
     {10, 28, 30, 41},
     40},
    {"bottom fixed",
     {0, 0, 40, 50},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphBottom,
     4,
     2,
     false,
     {12, 30},
     {28, 38},
     {10, 15, 30, 28},
     40},
    {"bottom auto spacing",
     {0, 0, 40, 50},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphBottom,
     3,
     -1,
     false,
     {12, 31},
     {28, 39},
     {10, 9, 30, 22},
     40},
    // The arrow takes 9 pixels off the measuring width and joins the total:
    // margin = (60 - 45) div 3; arrow y = 2 + (16 - 3) div 2.
    {"left arrow",
     {0, 0, 60, 20},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphLeft,
     -1,
     -1,
     true,
     {5, 2},
     {46, 8},
     {26, 3, 46, 16},
     51},
    {"right arrow",
     {0, 0, 60, 20},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphRight,
     -1,
     -1,
     true,
     {30, 2},
     {46, 8},
     {5, 3, 25, 16},
     51},
    // Vertical with the arrow: glyph x = (40 - 16 - 9) div 2, the full width measured.
    {"top arrow",
     {0, 0, 40, 50},
     {0, 0},
     16,
     16,
     20,
     13,
     blGlyphTop,
     -1,
     -1,
     true,
     {7, 7},
     {23, 13},
     {10, 30, 30, 43},
     40},
    // A picture above nothing lays out as a picture beside the caption; no
    // glyph means no spacing, so the caption is centred by the margin.
    {"top without glyph",
     {0, 0, 60, 20},
     {0, 0},
     0,
     0,
     20,
     13,
     blGlyphTop,
     -1,
     -1,
     false,
     {20, 10},
     {40, 9},
     {20, 3, 40, 16},
     60},
    {"bottom without glyph, arrow",
     {0, 0, 60, 20},
     {0, 0},
     0,
     0,
     20,
     13,
     blGlyphBottom,
     -1,
     -1,
     true,
     {16, 10},
     {36, 8},
     {16, 3, 36, 16},
     51},
    // No caption: spacing 0, the glyph centred by the margin.
    {"glyph only",
     {0, 0, 60, 20},
     {0, 0},
     16,
     16,
     0,
     0,
     blGlyphLeft,
     -1,
     4,
     false,
     {22, 2},
     {38, 10},
     {38, 10, 38, 10},
     0},
    // A glyph larger than the client: div truncates towards zero, (10 - 16 + 1) div 2 = -2.
    {"glyph larger than client",
     {0, 0, 10, 10},
     {0, 0},
     16,
     16,
     0,
     0,
     blGlyphLeft,
     -1,
     -1,
     false,
     {-2, -2},
     {14, 6},
     {14, 5, 14, 5},
     0},
    // Client origin and the pressed offset move everything.
    {"translated",
     {10, 5, 70, 25},
     {1, 1},
     16,
     16,
     20,
     13,
     blGlyphLeft,
     -1,
     -1,
     false,
     {19, 8},
     {63, 16},
     {43, 9, 63, 22},
     60},
};

TEST(ComputeGlyphLayout, EveryLayoutAndAutomaticRule) {
  for (const LayoutCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    int measured = 0;
    TRect bounds{};
    const bool showText = c.TW != 0 || c.TH != 0;
    const TGlyphLayout r = ComputeGlyphLayout(
        c.Client, c.Offset, c.GW, c.GH, showText,
        [&](const TRect& B) {
          ++measured;
          bounds = B;
          return TPoint{c.TW, c.TH};
        },
        c.Layout, c.Margin, c.Spacing, c.Arrow);
    EXPECT_EQ(r.GlyphPos.X, c.Glyph.X);
    EXPECT_EQ(r.GlyphPos.Y, c.Glyph.Y);
    EXPECT_EQ(r.ArrowPos.X, c.ArrowPos.X);
    EXPECT_EQ(r.ArrowPos.Y, c.ArrowPos.Y);
    EXPECT_EQ(r.TextRect.Left, c.Text.Left);
    EXPECT_EQ(r.TextRect.Top, c.Text.Top);
    EXPECT_EQ(r.TextRect.Right, c.Text.Right);
    EXPECT_EQ(r.TextRect.Bottom, c.Text.Bottom);
    EXPECT_EQ(measured, showText ? 1 : 0);
    if (showText) {
      EXPECT_EQ(bounds.Left, 0);
      EXPECT_EQ(bounds.Top, 0);
      EXPECT_EQ(bounds.Right, c.MeasureRight);
      EXPECT_EQ(bounds.Bottom, c.Client.Bottom - c.Client.Top);
    }
  }
}

} // namespace
