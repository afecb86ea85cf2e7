#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>

#include "tesra/Tesra.h"
#include "tesra/Tesra_DrawingEx.h"
#include "test_lines_support.h"

namespace {

using namespace tesra;
using linetest::Background;
using linetest::ChangeCounter;
using linetest::FillBackground;

constexpr int Lo = std::numeric_limits<int>::min();
constexpr int Hi = std::numeric_limits<int>::max();

// ---------------------------------------------------------------------------
// Examples
// ---------------------------------------------------------------------------

class ClippedLineTest : public testing::Test {
protected:
  void SetUp() override {
    B.SetSize(20, 20);
    FillBackground(B);
  }
  // The columns of row Y that differ from the background.
  std::vector<int> ChangedColumns(int Y) const {
    std::vector<int> columns;
    for (int x = 0; x < B.Width; ++x)
      if (B.GetPixel(x, Y) != Background(x, Y)) columns.push_back(x);
    return columns;
  }
  static std::vector<int> Columns(int First, int Last) {
    std::vector<int> v;
    for (int x = First; x <= Last; ++x) v.push_back(x);
    return v;
  }
  TBitmap32 B;
};

TEST_F(ClippedLineTest, LineSPassesLOnToTheClippedLine) {
  B.LineS(-10, 5, 100, 5, 0xFFFF0000, true);
  EXPECT_EQ(ChangedColumns(5), Columns(0, 19));
  FillBackground(B);
  B.LineS(-10, 5, 100, 5, 0xFFFF0000, false);
  EXPECT_EQ(ChangedColumns(5), Columns(0, 18));
}

TEST_F(ClippedLineTest, LineTSDrawsAClippedEndPoint) {
  B.LineTS(5, 5, 100, 5, 0x80FF0000, false);
  EXPECT_EQ(ChangedColumns(5), Columns(5, 19));
  // An end point that stays where it is keeps its L.
  FillBackground(B);
  B.LineTS(-50, 5, 10, 5, 0x80FF0000, false);
  EXPECT_EQ(ChangedColumns(5), Columns(0, 9));
}

TEST_F(ClippedLineTest, LineFSAcrossTheBitmapDrawsTheInsideAndItsEnd) {
  ChangeCounter changes(B);
  B.LineFS(-1000.0f, 7.5f, 1000.0f, 7.5f, 0xFFFFFFFF, false);
  EXPECT_EQ(changes.Count, 1);
  // Every column of the two rows around y = 7.5 is touched.
  EXPECT_EQ(ChangedColumns(7), Columns(0, 19));
  EXPECT_EQ(ChangedColumns(8), Columns(0, 19));
  for (int y = 0; y < 20; ++y)
    if (y != 7 && y != 8) {
      EXPECT_TRUE(ChangedColumns(y).empty()) << y;
    }
}

// Past 32768 pixels 16.16 wraps around: a float point there is reached by
// clipping first, not turned into a point on the other side.
TEST_F(ClippedLineTest, LineFSBeyondThe16Dot16RangeClipsInsteadOfWrapping) {
  TBitmap32 expected;
  expected.SetSize(20, 20);
  FillBackground(expected);
  B.LineFS(10.5f, 10.5f, 40000.0f, 10.5f, 0xC0FFFFFF, false);
  // The same line ending on the grown edge at x = 20, its end drawn.
  expected.LineFS(10.5f, 10.5f, 20.0f, 10.5f, 0xC0FFFFFF, true);
  EXPECT_TRUE(B.EqualTo(expected));
  EXPECT_EQ(ChangedColumns(10).front(), 10);
}

TEST_F(ClippedLineTest, InvisibleSegmentsAndEmptyBitmapsDrawAndNotifyNothing) {
  ChangeCounter changes(B);
  B.LineS(-5, 3, 3, -5, 0xFFFFFFFF, true);
  B.LineTS(25, 0, 40, 19, 0xFFFFFFFF, true);
  B.LineAS(0, -1, 19, -1, 0xFFFFFFFF, true);
  B.LineFixedS(-3 << 16, 0, -2 << 16, 19 << 16, 0xFFFFFFFF, true);
  B.LineFS(0.0f, 21.5f, 19.0f, 25.0f, 0xFFFFFFFF, true);
  EXPECT_EQ(changes.Count, 0);

  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
    TBitmap32 empty;
    empty.SetSize(w, h);
    ChangeCounter emptyChanges(empty);
    empty.LineS(-1, -1, 3, 3, 0xFFFFFFFF, true);
    empty.LineTS(-1, -1, 3, 3, 0xFFFFFFFF, true);
    empty.LineAS(-1, -1, 3, 2, 0xFFFFFFFF, true);
    empty.LineFixedS(-65536, 0, 3 << 16, 0, 0xFFFFFFFF, true);
    empty.LineFS(-1.0f, 0.0f, 3.0f, 1.0f, 0xFFFFFFFF, true);
    empty.LineToS(4, 4);
    EXPECT_EQ(emptyChanges.Count, 0) << w << " x " << h;
  }
}

// ---------------------------------------------------------------------------
// Clipped against unclipped
// ---------------------------------------------------------------------------

// The side of the small bitmap, and the margin of the large one around it.
constexpr int Side = 24;
constexpr int Margin = 3;

enum Variant { vLineS, vLineTS, vLineAS, vLineToS, vLineFixedS, vLineFS };
const char* const VariantNames[] = {"LineS", "LineTS", "LineAS", "LineToS", "LineFixedS", "LineFS"};

bool IsFixed(Variant V) { return V == vLineFixedS || V == vLineFS; }

// End points in pixels for the integer variants, in 16.16 for LineFixedS,
// and float pixels for LineFS (small multiples of 1/64, exact in 16.16).
struct Case {
  Variant Kind;
  std::int32_t X1, Y1, X2, Y2;
  float F[4];
  TColor32 Color;
  bool L;
};

void DrawClipped(TBitmap32& B, const Case& c) {
  switch (c.Kind) {
  case vLineS: B.LineS(c.X1, c.Y1, c.X2, c.Y2, c.Color, c.L); break;
  case vLineTS: B.LineTS(c.X1, c.Y1, c.X2, c.Y2, c.Color, c.L); break;
  case vLineAS: B.LineAS(c.X1, c.Y1, c.X2, c.Y2, c.Color, c.L); break;
  case vLineToS:
    B.PenColor = c.Color;
    B.MoveTo(c.X1, c.Y1);
    B.LineToS(c.X2, c.Y2);
    break;
  case vLineFixedS: B.LineFixedS(c.X1, c.Y1, c.X2, c.Y2, c.Color, c.L); break;
  case vLineFS: B.LineFS(c.F[0], c.F[1], c.F[2], c.F[3], c.Color, c.L); break;
  }
}

// The unclipped variant on the large bitmap, on the segment clipped the way
// each clipped variant's rules say: the visible part of the small bitmap
// (grown by a pixel for the splats), the end point forced where LineTS and
// the splat lines force it. Returns whether anything was visible.
bool DrawReference(TBitmap32& Large, const Case& c) {
  int x1 = c.X1, y1 = c.Y1, x2 = c.X2, y2 = c.Y2;
  if (c.Kind == vLineFS) {
    x1 = ToFixed16(c.F[0]);
    y1 = ToFixed16(c.F[1]);
    x2 = ToFixed16(c.F[2]);
    y2 = ToFixed16(c.F[3]);
  }
  const int endX = x2, endY = y2;
  if (IsFixed(c.Kind)) {
    if (!ClipLine(x1, y1, x2, y2, -65536, -65536, Side * 65536, Side * 65536)) return false;
    const int shift = Margin * 65536;
    Large.LineFixed(x1 + shift, y1 + shift, x2 + shift, y2 + shift, c.Color, c.L || x2 != endX || y2 != endY);
    return true;
  }
  if (!ClipLine(x1, y1, x2, y2, 0, 0, Side - 1, Side - 1)) return false;
  const bool moved = x2 != endX || y2 != endY;
  x1 += Margin;
  y1 += Margin;
  x2 += Margin;
  y2 += Margin;
  switch (c.Kind) {
  case vLineS: Large.Line(x1, y1, x2, y2, c.Color, c.L); break;
  case vLineTS: Large.LineT(x1, y1, x2, y2, c.Color, c.L || moved); break;
  case vLineAS: Large.LineA(x1, y1, x2, y2, c.Color, c.L); break;
  case vLineToS: Large.Line(x1, y1, x2, y2, c.Color, false); break;
  default: break;
  }
  return true;
}

// Whether the true segment passes within Reach pixels (on both axes) of
// the pixel (X, Y): it meets the square around the pixel (Liang-Barsky).
bool WithinReach(long double X1, long double Y1, long double X2, long double Y2, int X, int Y, long double Reach) {
  long double t0 = 0, t1 = 1;
  const long double dx = X2 - X1, dy = Y2 - Y1;
  auto edge = [&](long double p, long double q) {
    if (p == 0) return q >= 0;
    const long double t = q / p;
    if (p < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    return t0 <= t1;
  };
  return edge(-dx, X1 - (X - Reach)) && edge(dx, X + Reach - X1) && edge(-dy, Y1 - (Y - Reach)) &&
         edge(dy, Y + Reach - Y1);
}

// Draws one case both ways and holds them equal: inside the small
// bitmap's area the two bitmaps agree, the integer lines leave the large
// one's margin alone (so the clipped line cannot have written across a
// row end either), and OnChange fires once exactly when something was
// visible. Every pixel the clipped line changed lies close to the true,
// unclipped segment.
void ExpectClippedEqualsReference(const Case& c, TBitmap32& Small, TBitmap32& Large) {
  SCOPED_TRACE(testing::Message() << VariantNames[c.Kind] << " (" << c.X1 << ", " << c.Y1 << ")-(" << c.X2 << ", "
                                  << c.Y2 << ") F (" << c.F[0] << ", " << c.F[1] << ")-(" << c.F[2] << ", " << c.F[3]
                                  << ") colour " << std::hex << c.Color << " L " << c.L);
  FillBackground(Small);
  FillBackground(Large, Margin, Margin);
  ChangeCounter changes(Small);
  DrawClipped(Small, c);
  const bool visible = DrawReference(Large, c);
  ASSERT_EQ(changes.Count, visible ? 1 : 0);

  long double sx1 = c.X1, sy1 = c.Y1, sx2 = c.X2, sy2 = c.Y2, reach = 1.0L;
  if (c.Kind == vLineFixedS) {
    sx1 /= 65536;
    sy1 /= 65536;
    sx2 /= 65536;
    sy2 /= 65536;
  } else if (c.Kind == vLineFS) {
    sx1 = c.F[0];
    sy1 = c.F[1];
    sx2 = c.F[2];
    sy2 = c.F[3];
  }
  // A splat touches the pixels on both sides of its position; the neighbour
  // of an anti-aliased pixel lies one further across.
  if (IsFixed(c.Kind)) reach = 1.001L;
  if (c.Kind == vLineAS) reach = 2.001L;

  for (int y = 0; y < Large.Height; ++y)
    for (int x = 0; x < Large.Width; ++x) {
      const int sx = x - Margin, sy = y - Margin;
      const bool inArea = sx >= 0 && sx < Side && sy >= 0 && sy < Side;
      if (inArea) {
        const TColor32 drawn = Small.GetPixel(sx, sy);
        ASSERT_EQ(drawn, Large.GetPixel(x, y)) << "at " << sx << ", " << sy;
        if (drawn != Background(sx, sy)) {
          ASSERT_TRUE(WithinReach(sx1, sy1, sx2, sy2, sx, sy, reach)) << "far from the segment: " << sx << ", " << sy;
        }
      } else if (!IsFixed(c.Kind)) {
        ASSERT_EQ(Large.GetPixel(x, y), Background(sx, sy)) << "reference outside at " << sx << ", " << sy;
      }
    }
}

class ClippedAgainstUnclipped : public testing::Test {
protected:
  void SetUp() override {
    Small.SetSize(Side, Side);
    Large.SetSize(Side + 2 * Margin, Side + 2 * Margin);
  }
  // Colours with alpha 0, 255 and in between, so that every shortcut of
  // the blend routines runs.
  TColor32 RandomColor() {
    const TColor32 c = static_cast<TColor32>(Rng());
    switch (Rng() % 4) {
    case 0: return c | 0xFF000000u;
    case 1: return c & 0x00FFFFFFu;
    default: return c;
    }
  }
  std::mt19937 Rng{7};
  TBitmap32 Small, Large;
};

// Segments around the bitmap, a third of them wholly inside: those must
// come out exactly as the unclipped variant draws them.
TEST_F(ClippedAgainstUnclipped, RandomSegmentsAroundTheBitmap) {
  std::uniform_int_distribution<int> around(-2 * Side, 3 * Side), inside(0, Side - 1);
  std::uniform_int_distribution<int> sixtyfourths(-2 * Side * 64, 3 * Side * 64);
  for (int i = 0; i < 6000; ++i) {
    Case c{};
    c.Kind = static_cast<Variant>(i % 6);
    const bool wholly = i % 18 < 6;
    auto coordinate = [&] { return wholly ? inside(Rng) : around(Rng); };
    c.X1 = coordinate();
    c.Y1 = coordinate();
    c.X2 = coordinate();
    c.Y2 = coordinate();
    if (c.Kind == vLineFixedS) {
      // Pixel coordinates with a random fraction.
      for (std::int32_t* v : {&c.X1, &c.Y1, &c.X2, &c.Y2}) *v = *v * 65536 + static_cast<int>(Rng() % 65536);
    }
    if (c.Kind == vLineFS)
      for (float& f : c.F) f = wholly ? inside(Rng) + (Rng() % 64) / 64.0f : sixtyfourths(Rng) / 64.0f;
    c.Color = RandomColor();
    c.L = Rng() % 2 != 0;
    ExpectClippedEqualsReference(c, Small, Large);
    if (HasFatalFailure()) return;
  }
}

// Coordinates from anywhere in the 32-bit range (16.16 for LineFixedS):
// far-apart points whose differences overflow 32 bits, and points at the
// ends of the range. Under AddressSanitizer a write off the buffer fails
// at once; one across a row end shows as a difference.
TEST_F(ClippedAgainstUnclipped, RandomSegmentsOverThe32BitRange) {
  std::uniform_int_distribution<int> any(Lo, Hi), near(-Side, 2 * Side), pick(0, 3);
  auto coordinate = [&] {
    switch (pick(Rng)) {
    case 0: return any(Rng);
    case 1: return near(Rng);
    case 2: return Lo + (near(Rng) & 63);
    default: return Hi - (near(Rng) & 63);
    }
  };
  for (int i = 0; i < 6000; ++i) {
    Case c{};
    c.Kind = static_cast<Variant>(i % 5); // LineFS has its own range test
    c.X1 = coordinate();
    c.Y1 = coordinate();
    c.X2 = coordinate();
    c.Y2 = coordinate();
    if (c.Kind == vLineFixedS && pick(Rng) == 0) {
      // A crossing near the bitmap's pixels, from far away.
      c.X1 = near(Rng) * 65536;
      c.Y1 = near(Rng) * 65536;
    }
    c.Color = RandomColor();
    c.L = Rng() % 2 != 0;
    ExpectClippedEqualsReference(c, Small, Large);
    if (HasFatalFailure()) return;
  }
}

// Floats far beyond 16.16, infinities and the float range's ends: nothing
// written off the bitmap, at most one notification, and for points up to
// 10^7 pixels away nothing far from the segment (past 2^40 pixels extended
// precision no longer places the crossing to a pixel).
TEST_F(ClippedAgainstUnclipped, LineFSWithFloatsOfAnySize) {
  std::uniform_real_distribution<float> far(-1.0e7f, 1.0e7f), near(-Side, 2 * Side);
  const float specials[] = {std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            32768.0f,
                            -32768.0f,
                            32767.996f};
  for (int i = 0; i < 3000; ++i) {
    float f[4];
    for (float& v : f) {
      const unsigned r = Rng() % 8;
      v = r < 3 ? far(Rng) : r < 7 ? near(Rng) : specials[Rng() % std::size(specials)];
    }
    SCOPED_TRACE(testing::Message() << "(" << f[0] << ", " << f[1] << ")-(" << f[2] << ", " << f[3] << ")");
    FillBackground(Small);
    ChangeCounter changes(Small);
    Small.LineFS(f[0], f[1], f[2], f[3], RandomColor(), Rng() % 2 != 0);
    ASSERT_LE(changes.Count, 1);
    if (!std::all_of(std::begin(f), std::end(f), [](float v) { return std::fabs(v) <= 1.0e7f; })) continue;
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x)
        if (Small.GetPixel(x, y) != Background(x, y)) {
          ASSERT_TRUE(WithinReach(f[0], f[1], f[2], f[3], x, y, 1.01L)) << x << ", " << y;
        }
  }
}

// ---------------------------------------------------------------------------
// Unclipped lines inside a guard frame
// ---------------------------------------------------------------------------

// Each unclipped variant with end points where its callers may put them
// writes nothing outside the inner area: Line, LineT and LineA anywhere
// inside (LineA's neighbours stay between the end points), the splat lines
// with room for the pixel right of and below every splat.
TEST(UnclippedLines, WriteNothingOutsideTheAreaTheirEndPointsAllow) {
  constexpr int Guard = 2, Inner = 16, Size = Inner + 2 * Guard;
  TBitmap32 b;
  b.SetSize(Size, Size);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pixel(Guard, Guard + Inner - 1);
  // Splat end points up to a pixel short of the inner area's last pixel,
  // less the rounding bias and a few units the whole steps may overshoot.
  std::uniform_int_distribution<int> fixed(Guard * 65536, (Guard + Inner - 1) * 65536 - 512);
  for (int i = 0; i < 5000; ++i) {
    FillBackground(b);
    const TColor32 colour = static_cast<TColor32>(rng()) | 0x01000000u;
    const bool L = rng() % 2 != 0;
    const int x1 = pixel(rng), y1 = pixel(rng), x2 = pixel(rng), y2 = pixel(rng);
    const int f1 = fixed(rng), f2 = fixed(rng), f3 = fixed(rng), f4 = fixed(rng);
    const char* name = "";
    switch (i % 5) {
    case 0:
      name = "Line";
      b.Line(x1, y1, x2, y2, colour, L);
      break;
    case 1:
      name = "LineT";
      b.LineT(x1, y1, x2, y2, colour, L);
      break;
    case 2:
      name = "LineA";
      b.LineA(x1, y1, x2, y2, colour, L);
      break;
    case 3:
      name = "LineFixed";
      b.LineFixed(f1, f2, f3, f4, colour, L);
      break;
    case 4:
      name = "LineF";
      b.LineF(f1 / 65536.0f, f2 / 65536.0f, f3 / 65536.0f, f4 / 65536.0f, colour, L);
      break;
    }
    for (int y = 0; y < Size; ++y)
      for (int x = 0; x < Size; ++x) {
        const bool inner = x >= Guard && x < Guard + Inner && y >= Guard && y < Guard + Inner;
        if (!inner) {
          ASSERT_EQ(b.GetPixel(x, y), Background(x, y)) << name << " wrote the guard at " << x << ", " << y;
        }
      }
  }
}

} // namespace
