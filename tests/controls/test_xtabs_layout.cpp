// The tab strip's layout and hit tests as plain functions, no window.
#include <gtest/gtest.h>

#include <vector>

#include "controls/XTabs.h"

namespace {

using controls::ComputeTabRects;
using controls::TTabLayoutParams;
using tesra::TRect;

// Feeds the tab strip's pure layout functions with numbers and compares the resulting edges. Most
// row tests reduce a layout to its horizontal spans, while the band test looks at the vertical
// edges. The row's budget is the width less margins and right-aligned children. Natural widths are
// used while they fit; otherwise unselected tabs shrink towards 18 pixels first, and the selected
// one gives way only when that is not enough.
struct Span {
  int Left, Right;
  friend bool operator==(const Span&, const Span&) = default;
};

// Drops top and bottom, so a failing row test points to the horizontal fitting alone.
std::vector<Span> Spans(const controls::TTabLayout& Layout) {
  std::vector<Span> spans;
  for (const TRect& r : Layout.TabRects) spans.push_back({r.Left, r.Right});
  return spans;
}

struct FitCase {
  const char* Name;
  int Width;
  int TabIndex;
  bool Stretch;
  std::vector<int> Natural;
  std::vector<Span> Expected;
};

// At width 106 the budget is 100 and the minimums are 18 + 60 + 18 = 96. The 4 spare pixels are
// shared in proportion to what each tab would lose, 32 and 52, giving 19.5 and 20.5. Only the
// running edges are rounded: 22.5 becomes 23, then 83 and 103. Below the floor the row simply
// overruns the width.
TEST(XTabsLayout, FitsTheRowIntoTheWidth) {
  const FitCase cases[] = {
      {"natural widths fit", 200, 0, false, {50, 60, 70}, {{3, 53}, {53, 113}, {113, 183}}},
      {"stretched to fill", 200, 0, true, {50, 60, 70}, {{3, 57}, {57, 122}, {122, 197}}},
      {"shrunk, minimums fit", 106, 1, false, {50, 60, 70}, {{3, 23}, {23, 83}, {83, 103}}},
      {"selected tab gives way", 86, 1, false, {50, 60, 70}, {{3, 21}, {21, 65}, {65, 83}}},
      {"every tab at the floor", 60, 1, false, {50, 60, 70}, {{3, 21}, {21, 39}, {39, 57}}},
      {"no room at all", 10, 1, false, {50, 60, 70}, {{3, 21}, {21, 39}, {39, 57}}},
      {"exact fit is not shrunk", 186, 0, false, {50, 60, 70}, {{3, 53}, {53, 113}, {113, 183}}},
      {"stretch of an exact fit", 186, 0, true, {50, 60, 70}, {{3, 53}, {53, 113}, {113, 183}}},
      {"no selection, floor for all", 106, -1, false, {50, 60, 70}, {{3, 33}, {33, 66}, {66, 103}}},
      {"selection past the end", 60, 7, false, {50, 60, 70}, {{3, 21}, {21, 39}, {39, 57}}},
      // Narrow tabs below the floor grow to it when the row is squeezed;
      // with nothing left to give up every tab takes its minimum.
      {"natural equals minimums", 35, 0, false, {13, 23}, {{3, 21}, {21, 39}}},
      {"narrow tabs", 30, 0, false, {13, 13, 40}, {{3, 21}, {21, 39}, {39, 57}}},
      {"no tabs", 200, 0, false, {}, {}},
      // Rows with an edge one pixel off when the widths and their sums are
      // kept in double precision instead of single.
      {"single-precision sums, stretched",
       489,
       7,
       true,
       {36, 88, 51, 14, 78, 81, 19, 28, 19},
       {{3, 45}, {45, 148}, {148, 207}, {207, 223}, {223, 314}, {314, 409}, {409, 431}, {431, 464}, {464, 486}}},
      {"single-precision sums, shrunk",
       289,
       1,
       false,
       {70, 34, 79, 60, 70, 51, 66},
       {{3, 46}, {46, 80}, {80, 128}, {128, 167}, {167, 210}, {210, 244}, {244, 286}}},
  };
  for (const FitCase& c : cases) {
    // A fresh parameter set per case; what is not assigned keeps its default, including the
    // margins of 3 on either side.
    TTabLayoutParams p;
    p.Width = c.Width;
    p.TabIndex = c.TabIndex;
    p.StretchTabs = c.Stretch;
    EXPECT_EQ(Spans(ComputeTabRects(p, c.Natural)), c.Expected) << c.Name;
  }
}

// At tpTop the band ends at the lower edge, 21 - 17 = 4; at tpBottom it starts at 0. Height 0
// leaves two pixels free, and a height of 30 in a 21-pixel control is cut to the control.
TEST(XTabsLayout, BandLiesAtTheOpenSide) {
  struct Case {
    int Height, TabHeight;
    controls::TXTabPosition Position;
    TRect Area;
  };
  const Case cases[] = {
      {21, 17, controls::tpTop, {0, 4, 200, 21}}, {21, 17, controls::tpBottom, {0, 0, 200, 17}},
      {21, 0, controls::tpTop, {0, 2, 200, 21}},  {21, 0, controls::tpBottom, {0, 0, 200, 19}},
      {21, 30, controls::tpTop, {0, 0, 200, 21}},
  };
  for (const Case& c : cases) {
    TTabLayoutParams p;
    p.Height = c.Height;
    p.TabHeight = c.TabHeight;
    p.TabPosition = c.Position;
    const auto layout = ComputeTabRects(p, {50, 60});
    EXPECT_EQ(layout.TabArea, c.Area) << c.Height << " " << c.TabHeight;
    for (const TRect& r : layout.TabRects) {
      EXPECT_EQ(r.Top, c.Area.Top);
      EXPECT_EQ(r.Bottom, c.Area.Bottom);
    }
  }
}

// With a child of 89 and a border of 5 the budget is 200 - 89 - 5 - 6 = 100 again; without a child
// the same border is ignored.
TEST(XTabsLayout, BudgetLeavesRoomForRightAlignedChildren) {
  struct Case {
    int RightAligned, BorderWidth;
    std::vector<Span> Expected;
  };
  // Budget 200 - 94 - 3 - 3 = 100 as in the 106-wide row; the border only
  // counts once a child sits at the right.
  const Case cases[] = {
      {94, 0, {{3, 23}, {23, 83}, {83, 103}}},
      {0, 5, {{3, 53}, {53, 113}, {113, 183}}},
      {89, 5, {{3, 23}, {23, 83}, {83, 103}}},
  };
  for (const Case& c : cases) {
    TTabLayoutParams p;
    p.TabIndex = 1;
    p.RightAlignedWidth = c.RightAligned;
    p.BorderWidth = c.BorderWidth;
    EXPECT_EQ(Spans(ComputeTabRects(p, {50, 60, 70})), c.Expected) << c.RightAligned << " " << c.BorderWidth;
  }
}

TEST(XTabsLayout, MarginsShiftTheRow) {
  TTabLayoutParams p;
  p.MarginLeft = 10;
  p.MarginRight = 20;
  p.Width = 150; // budget 120 < 180: 18 + 60 + 18 = 96 fit, 24 to share
  p.TabIndex = 1;
  // The 24 spare pixels split 32 to 52, so the first tab gets 18 + 9.1 and ends at 37.1, rounded
  // to 37.
  EXPECT_EQ(Spans(ComputeTabRects(p, {50, 60, 70})), (std::vector<Span>{{10, 37}, {37, 97}, {97, 130}}));
}

// The fixed part is 13, and a gap of 3 is added only when there is both text and a picture. A
// doubled ampersand is measured as one, so "a&&&b" counts four characters, or 28. A negative
// picture width counts as no picture.
TEST(XTabsLayout, TabWidthFromCaptionAndBitmap) {
  // Every character is 7 pixels wide, so the measured string shows through.
  const auto width = [](const QString& s) { return 7 * static_cast<int>(s.size()); };
  struct Case {
    const char* Caption;
    int Bitmap;
    int Expected;
  };
  const Case cases[] = {
      {"", 0, 13},
      {"Lines", 0, 13 + 35},
      {"&&", 0, 13 + 7},
      {"&Misc.", 0, 13 + 42},
      {"a&&&b", 0, 13 + 28},
      {"", 16, 13 + 16},
      {"Lines", 16, 13 + 35 + 16 + 3},
      {"Lines", -4, 13 + 35},
  };
  for (const Case& c : cases)
    EXPECT_EQ(controls::TabWidth(QString::fromLatin1(c.Caption), c.Bitmap, width), c.Expected)
        << c.Caption << " " << c.Bitmap;
}

// Neighbours share an edge value, so excluding the right one makes x = 53 belong to the second tab
// alone. A miss, or an empty list, gives -1.
TEST(XTabsLayout, HitTestIsInclusiveAtLeftAndTopOnly) {
  const std::vector<TRect> rects{{3, 4, 53, 21}, {53, 4, 113, 21}};
  struct Case {
    int X, Y, Expected;
  };
  const Case cases[] = {
      {3, 4, 0},   {52, 20, 0}, {53, 4, 1},   {112, 20, 1}, {113, 10, -1},
      {2, 10, -1}, {10, 3, -1}, {10, 21, -1}, {-5, -5, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(controls::HitTestTab(rects, c.X, c.Y), c.Expected) << c.X << "," << c.Y;
  EXPECT_EQ(controls::HitTestTab({}, 5, 5), -1);
}

} // namespace
