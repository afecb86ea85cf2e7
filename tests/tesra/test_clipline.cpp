#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "../support/ExactClip.h"
#include "tesra/Tesra_DrawingEx.h"

namespace {

using tesra::ClipLine;

using tesratest::SegmentMeetsBox;

constexpr int Lo = std::numeric_limits<int>::min();
constexpr int Hi = std::numeric_limits<int>::max();

struct Segment {
  int X1, Y1, X2, Y2;
};
struct Box {
  int MinX, MinY, MaxX, MaxY;
};

// Whether the true segment passes within half a pixel (both axes) of the
// integer point (X, Y).
bool NearSegment(const Segment& S, std::int64_t X, std::int64_t Y) {
  return tesratest::NearSegment(S.X1, S.Y1, S.X2, S.Y2, X, Y);
}

bool Inside(const Box& B, int X, int Y) { return X >= B.MinX && X <= B.MaxX && Y >= B.MinY && Y <= B.MaxY; }

// The properties every result must have: a segment that meets the box is
// visible; a visible one comes back inside the box, with inside points
// unchanged and moved points at most half a pixel from the true segment.
void ExpectSoundClip(const Segment& S, const Box& B) {
  int x1 = S.X1, y1 = S.Y1, x2 = S.X2, y2 = S.Y2;
  const bool visible = ClipLine(x1, y1, x2, y2, B.MinX, B.MinY, B.MaxX, B.MaxY);
  const bool meets = SegmentMeetsBox(S.X1, S.Y1, S.X2, S.Y2, B.MinX, B.MinY, B.MaxX, B.MaxY);
  SCOPED_TRACE(testing::Message() << "segment (" << S.X1 << ", " << S.Y1 << ")-(" << S.X2 << ", " << S.Y2 << ") box "
                                  << B.MinX << ".." << B.MaxX << " x " << B.MinY << ".." << B.MaxY);
  if (meets) {
    ASSERT_TRUE(visible);
  }
  if (!visible) return;
  EXPECT_TRUE(Inside(B, x1, y1)) << x1 << ", " << y1;
  EXPECT_TRUE(Inside(B, x2, y2)) << x2 << ", " << y2;
  if (Inside(B, S.X1, S.Y1)) {
    EXPECT_EQ(x1, S.X1);
    EXPECT_EQ(y1, S.Y1);
  }
  if (Inside(B, S.X2, S.Y2)) {
    EXPECT_EQ(x2, S.X2);
    EXPECT_EQ(y2, S.Y2);
  }
  EXPECT_TRUE(NearSegment(S, x1, y1)) << "start clipped to " << x1 << ", " << y1;
  EXPECT_TRUE(NearSegment(S, x2, y2)) << "end clipped to " << x2 << ", " << y2;
}

struct ClipCase {
  Segment In;
  Box Rect;
  bool Visible;
  Segment Out; // when visible
};

// Hand-worked cases; the far-apart ones overflow 32-bit differences.
const ClipCase ClipCases[] = {
    // Misses the corner: the clipped end lands left of the box.
    {{-5, 3, 3, -5}, {0, 0, 9, 9}, false, {}},
    // Both on one side.
    {{-5, 0, -1, 9}, {0, 0, 9, 9}, false, {}},
    {{0, 10, 9, 20}, {0, 0, 9, 9}, false, {}},
    // Inside: unchanged.
    {{1, 2, 8, 7}, {0, 0, 9, 9}, true, {1, 2, 8, 7}},
    // Horizontal through: both ends move to the edges.
    {{-10, 5, 100, 5}, {0, 0, 19, 19}, true, {0, 5, 19, 5}},
    // Vertical through.
    {{4, -3, 4, 30}, {0, 0, 9, 9}, true, {4, 0, 4, 9}},
    // Diagonal from outside: x = -2 gives y = 0 (y = x + 2), y = 9 at x = 7.
    {{-2, 0, 12, 14}, {0, 0, 9, 9}, true, {0, 2, 7, 9}},
    // y at x = 0 is exactly 0.5: halves round away from the end point the
    // crossing is taken from.
    {{-1, 0, 9, 5}, {0, 0, 9, 9}, true, {0, 1, 9, 5}},
    // From the far left end of the 32-bit range to the far right: y at
    // x = 0 is 2^31 x 10 / (2^32 - 1), just above 5.
    {{Lo, 0, Hi, 10}, {0, 0, 9, 9}, true, {0, 5, 9, 5}},
    {{Hi, 10, Lo, 0}, {0, 0, 9, 9}, true, {9, 5, 0, 5}},
    // Far apart vertically.
    {{0, Lo, 10, Hi}, {0, 0, 9, 9}, true, {5, 0, 5, 9}},
    // The whole range on both axes, through the middle of a box at the origin.
    {{Lo, Lo, Hi, Hi}, {-4, -4, 4, 4}, true, {-4, -4, 4, 4}},
    // The anti-diagonal x + y = -1.
    {{Lo, Hi, Hi, Lo}, {-4, -4, 4, 4}, true, {-4, 3, 3, -4}},
    // A box at the edge of the range.
    {{Hi - 100, Hi - 100, Hi, Hi}, {Hi - 10, Hi - 10, Hi, Hi}, true, {Hi - 10, Hi - 10, Hi, Hi}},
    // y at x = 9 is 4.5 from the end point's side, rounded to 4.
    {{Lo, Lo, Lo + 100, Lo + 50}, {Lo, Lo, Lo + 9, Lo + 9}, true, {Lo, Lo, Lo + 9, Lo + 4}},
};

TEST(ClipLine, HandWorkedCases) {
  for (const ClipCase& c : ClipCases) {
    int x1 = c.In.X1, y1 = c.In.Y1, x2 = c.In.X2, y2 = c.In.Y2;
    SCOPED_TRACE(testing::Message() << "(" << c.In.X1 << ", " << c.In.Y1 << ")-(" << c.In.X2 << ", " << c.In.Y2 << ")");
    ASSERT_EQ(ClipLine(x1, y1, x2, y2, c.Rect.MinX, c.Rect.MinY, c.Rect.MaxX, c.Rect.MaxY), c.Visible);
    if (!c.Visible) continue;
    EXPECT_EQ(x1, c.Out.X1);
    EXPECT_EQ(y1, c.Out.Y1);
    EXPECT_EQ(x2, c.Out.X2);
    EXPECT_EQ(y2, c.Out.Y2);
    ExpectSoundClip(c.In, c.Rect);
  }
}

// Both ends clipped on both axes: each crossing is taken from the true
// segment, not from a point an earlier rounding had already moved.
TEST(ClipLine, CornerCrossingsStayOnTheTrueSegment) {
  // Steep segment (slope 10) entering past the top-left corner: it crosses
  // y = 0 at x = -0.6, rounded to -1, outside; at x = 0 it is at y = 6.
  const Segment s{-10, -94, 10, 106};
  int x1 = s.X1, y1 = s.Y1, x2 = s.X2, y2 = s.Y2;
  ASSERT_TRUE(ClipLine(x1, y1, x2, y2, 0, 0, 99, 99));
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 6);
  ExpectSoundClip(s, {0, 0, 99, 99});
}

TEST(ClipLine, RandomSegmentsOverTheWhole32BitRange) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> any(Lo, Hi);
  std::uniform_int_distribution<int> near(-64, 64);
  std::uniform_int_distribution<int> pick(0, 3);
  // Coordinates from all of the range, from near the box, and from the
  // range's ends, so that every mix of far and near points occurs.
  auto coordinate = [&](int Centre) {
    switch (pick(rng)) {
    case 0: return any(rng);
    case 1: return Centre + near(rng);
    case 2: return Lo + (near(rng) & 63);
    default: return Hi - (near(rng) & 63);
    }
  };
  for (int i = 0; i < 20000; ++i) {
    Box b;
    if (i % 4 == 3) {
      // A box anywhere, even one touching the ends of the range.
      int a = any(rng), c = any(rng), d = any(rng), e = any(rng);
      b = {std::min(a, c), std::min(d, e), std::max(a, c), std::max(d, e)};
    } else {
      b = {near(rng) - 10, near(rng) - 10, 0, 0};
      b.MaxX = b.MinX + (near(rng) & 31);
      b.MaxY = b.MinY + (near(rng) & 31);
    }
    const int cx = static_cast<int>((static_cast<std::int64_t>(b.MinX) + b.MaxX) / 2);
    const int cy = static_cast<int>((static_cast<std::int64_t>(b.MinY) + b.MaxY) / 2);
    const Segment s{coordinate(cx), coordinate(cy), coordinate(cx), coordinate(cy)};
    ExpectSoundClip(s, b);
    if (HasFatalFailure()) return;
  }
}

} // namespace
