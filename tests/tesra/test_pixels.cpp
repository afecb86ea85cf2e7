// Single-pixel access of TBitmap32: addressing, the clipped forms, blending
// by alpha and the gamma-weighted four-pixel splat, under both blend sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../support/BitmapSupport.h"
#include "tesra/Tesra.h"

namespace {

using namespace tesra;

// The three colour channels differ, so a swap between them would show. The alphas, 255 here and
// 128 in HalfRed, enter the expected splat weights as A.
constexpr TColor32 Opaque = 0xFF3080F0u;
constexpr TColor32 HalfRed = 0x80FF0000u;

// Pixel i becomes opaque with channels i, 3i and 5i. On the 7 x 5 bitmap the last one, i = 34, is
// 0xFF2266AA, so no channel carries into the next and no two pixels are alike. Writing through
// Bits keeps the setters under test out of the starting picture.
void Fill(TBitmap32& Bitmap) {
  for (int i = 0; i < Bitmap.Width * Bitmap.Height; ++i)
    Bitmap.Bits[i] = 0xFF000000u | static_cast<TColor32>(i * 0x010305);
}

using tesratest::Pixels;

// The weight a splat gives the pixel at column offset Dx and row offset Dy
// (0 or 1) of fractions Fx and Fy.
TColor32 SplatWeight(unsigned Fx, unsigned Fy, int Dx, int Dy, TColor32 Value) {
  const std::uint32_t A = Value >> 24;
  const std::uint32_t wx = GammaTable[Dx == 0 ? 255 - Fx : Fx] * A;
  // A fraction and its complement add up to 255: 128 gives 127 to the near row and 128 to the far
  // one, and 0 gives 255 and 0.
  const std::uint32_t wy = GammaTable[Dy == 0 ? 255 - Fy : Fy];
  // The product is shifted once, at the end; rounding down after each factor could give a smaller
  // weight than the tests expect.
  return (wx * wy) >> 16;
}

// Runs every test once with each blend set in the routine variables.
class PixelTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    // GoogleTest still runs TearDown after a skip in SetUp, so TearDown must not rely on a set
    // having been selected or the bitmap having been sized.
    if (GetParam() && !MmxPresent) GTEST_SKIP() << "the processor has no MMX";
    SelectBlendSet(GetParam() ? bkMmx : bkPlain);
    Bitmap.SetSize(7, 5);
    Fill(Bitmap);
  }
  void TearDown() override {
    // The routine variables outlive the fixture, so the set is chosen again here without the
    // test's parameter.
    SelectBlendRoutines();
    BlendFinish();
  }
  // Pixel (X, Y) of the current bitmap after CombineColorTo(Value, pixel, W)
  // of the active set.
  TColor32 Combined(const std::vector<TColor32>& Before, int X, int Y, TColor32 Value, TColor32 W) const {
    // The blend runs on a local copy, so neither Before nor the bitmap changes. Before must be
    // taken ahead of the splat, or the colour would be blended in twice.
    TColor32 pixel = Before[X + Y * Bitmap.Width];
    CombineColorTo(Value, pixel, W);
    // Tests that call the blend routines directly close the run with BlendFinish; MMX instructions
    // share their registers with the x87 floating-point unit.
    BlendFinish();
    return pixel;
  }
  TBitmap32 Bitmap;
};

TEST_P(PixelTest, AddressesFollowTheRowLayout) {
  EXPECT_EQ(Bitmap.PixelPtr(3, 2), Bitmap.Bits + 3 + 2 * 7);
  EXPECT_EQ(Bitmap.RowPtr(4), Bitmap.Bits + 28);
  EXPECT_EQ(Bitmap.PixelPtr(0, 0), Bitmap.Bits);
  // Alpha 0 with colour bits set would come back changed if the read applied or normalised alpha.
  Bitmap.Bits[3 + 2 * 7] = 0x00ABCDEFu;
  EXPECT_EQ(Bitmap.GetPixel(3, 2), 0x00ABCDEFu) << "read as stored, no alpha handling";
}

TEST_P(PixelTest, SetPixelStoresTheValueUnchanged) {
  std::vector<TColor32> expected = Pixels(Bitmap);
  // With alpha 0 a blending setter would leave this pixel alone, so the test tells a store from a
  // blend. (6, 4) is the last pixel, index 34.
  Bitmap.SetPixel(6, 4, 0x00123456u);
  Bitmap.SetPixelS(0, 0, 0x7F654321u);
  expected[6 + 4 * 7] = 0x00123456u;
  expected[0] = 0x7F654321u;
  EXPECT_EQ(Pixels(Bitmap), expected);
}

// 7 and 5 are the first column and row beyond the bitmap. A check of the index alone would miss
// (7, 0), which lands on index 7, the pixel (0, 1). The extreme values would overflow if the index
// were computed before the range check.
const struct {
  int X, Y;
} Outside[] = {{7, 0}, {0, -1}, {-1, 0}, {0, 5}, {7, 5}, {-1, -1}, {INT_MIN, 0}, {0, INT_MAX}, {INT_MAX, INT_MIN}};

TEST_P(PixelTest, ClippedFormsIgnoreCoordinatesOutside) {
  const std::vector<TColor32> before = Pixels(Bitmap);
  for (const auto& p : Outside) {
    Bitmap.SetPixelS(p.X, p.Y, Opaque);
    Bitmap.SetPixelTS(p.X, p.Y, Opaque);
    Bitmap.SetPixelTS(p.X, p.Y, HalfRed);
  }
  EXPECT_EQ(Pixels(Bitmap), before);
}

TEST_P(PixelTest, SetPixelTBlendsByTheColorsAlpha) {
  std::vector<TColor32> expected = Pixels(Bitmap);
  // Alpha 0 must leave (1, 1) as it was, so expected gets no entry for it; alpha 255 must give
  // exactly the colour.
  Bitmap.SetPixelT(1, 1, 0x00FFFFFFu);
  Bitmap.SetPixelT(2, 1, 0xFF102030u);
  Bitmap.SetPixelTS(3, 1, HalfRed);
  Bitmap.SetPixelT(6, 4, HalfRed);
  expected[2 + 7] = 0xFF102030u;
  // The half-transparent results come from the active set's own routine, so the test fixes which
  // pixel is blended with what, not how a set rounds.
  BlendColorTo(HalfRed, expected[3 + 7]);
  BlendColorTo(HalfRed, expected[6 + 4 * 7]);
  BlendFinish();
  EXPECT_EQ(Pixels(Bitmap), expected);
}

// At a whole position the splat's own pixel gets weight
// (255 x 255 x 255) >> 16 = 253 and its neighbours weight 0.
TEST_P(PixelTest, SplatAtAWholePositionTouchesOnePixel) {
  const std::vector<TColor32> before = Pixels(Bitmap);
  std::vector<TColor32> expected = before;
  expected[2 + 3 * 7] = Combined(before, 2, 3, Opaque, 253);
  Bitmap.SetPixelF(2.0f, 3.0f, Opaque);
  EXPECT_EQ(Pixels(Bitmap), expected);
  EXPECT_NE(expected[2 + 3 * 7], Opaque) << "a splat never replaces a pixel";
}

TEST_P(PixelTest, SplatAtAHalfColumnSharesItBetweenTwoPixels) {
  const std::vector<TColor32> before = Pixels(Bitmap);
  std::vector<TColor32> expected = before;
  const TColor32 A = HalfRed >> 24;
  // 2.5 is 640 in 24.8, column 2 and fraction 128: the near column takes GammaTable[255 - 128] and
  // the next one GammaTable[128]. The factor 255 is the row weight at a whole Y, where the row
  // below gets 0.
  expected[2 + 3 * 7] = Combined(before, 2, 3, HalfRed, (GammaTable[127] * A * 255) >> 16);
  expected[3 + 3 * 7] = Combined(before, 3, 3, HalfRed, (GammaTable[128] * A * 255) >> 16);
  Bitmap.SetPixelF(2.5f, 3.0f, HalfRed);
  EXPECT_EQ(Pixels(Bitmap), expected);
}

TEST_P(PixelTest, ClippedSplatLeftOfTheBitmapKeepsThePixelsInside) {
  const std::vector<TColor32> before = Pixels(Bitmap);
  std::vector<TColor32> expected = before;
  const TColor32 A = Opaque >> 24;
  // -0.5 is -128 in 24.8, which is column -1 and fraction 128, as the shift rounds down. Column 0
  // is therefore the splat's right-hand column and takes GammaTable[128].
  expected[0] = Combined(before, 0, 0, Opaque, (GammaTable[128] * A * 255) >> 16);
  Bitmap.SetPixelFS(-0.5f, 0.0f, Opaque);
  EXPECT_EQ(Pixels(Bitmap), expected);
  // Here the splat covers columns -2 and -1, so the picture must stay as the first splat left it.
  Bitmap.SetPixelFS(-1.5f, 0.0f, Opaque);
  EXPECT_EQ(Pixels(Bitmap), expected);
}

TEST_P(PixelTest, ClippedSplatAtTheLastColumnSkipsTheColumnBeyond) {
  const std::vector<TColor32> before = Pixels(Bitmap);
  std::vector<TColor32> expected = before;
  // X = 6.5 in 24.8 is 6 and 128/256; Y = 2.25 is 2 and 64/256.
  expected[6 + 2 * 7] = Combined(before, 6, 2, HalfRed, SplatWeight(128, 64, 0, 0, HalfRed));
  // The column beyond, 7, would wrap to the start of the next row if written: 7 + 2 x 7 is index
  // 21, the pixel (0, 3).
  expected[6 + 3 * 7] = Combined(before, 6, 3, HalfRed, SplatWeight(128, 64, 0, 1, HalfRed));
  Bitmap.SetPixelFS(6.5f, 2.25f, HalfRed);
  EXPECT_EQ(Pixels(Bitmap), expected);
}

// The single X x 256 is rounded to nearest with ties to even: 0.5 goes to
// 0, 1.5 to 2, -0.5 to 0.
TEST_P(PixelTest, FloatPositionsRoundTiesToEven) {
  const struct {
    // 2.5 tells ties to even (2) from halves upwards (3), and 256.75 tells rounding (257) from
    // truncation (256). Rounding -0.5 down would give -1, a column outside the bitmap for the
    // unclipped setter.
    float X;
    int Fixed;
  } cases[] = {{0.5f / 256, 0}, {1.5f / 256, 2}, {2.5f / 256, 2}, {-0.5f / 256, 0}, {1.0f + 0.75f / 256, 257}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.X);
    TBitmap32 viaFloat, viaFixed;
    for (TBitmap32* b : {&viaFloat, &viaFixed}) {
      b->SetSize(4, 4);
      Fill(*b);
    }
    viaFloat.SetPixelF(c.X, 1.0f, HalfRed);
    viaFixed.SetPixelFixed(c.Fixed, 256, HalfRed);
    BlendFinish();
    EXPECT_EQ(Pixels(viaFloat), Pixels(viaFixed));
    // The clipped pair draws over the first splats; both bitmaps are equal by then, so a
    // difference here comes from the clipped forms.
    viaFloat.SetPixelFS(c.X, 1.0f, HalfRed);
    viaFixed.SetPixelFixedS(c.Fixed, 256, HalfRed);
    BlendFinish();
    EXPECT_EQ(Pixels(viaFloat), Pixels(viaFixed));
  }
}

// The clipped splat writes exactly the pixels of the full splat that fall
// inside, with the same weights: a full splat on the bitmap grown by one
// pixel on every side, cut back, is the reference.
TEST_P(PixelTest, ClippedSplatMatchesTheFullSplatCutToTheBitmap) {
  const int W = Bitmap.Width, H = Bitmap.Height;
  TBitmap32 grown;
  grown.SetSize(W + 2, H + 2);
  std::vector<int> positions;
  // The step 37 shares no factor with 256, so the fractions vary from pixel to pixel. The lists
  // after it add the edges: at -257 the splat covers columns -2 and -1 and misses, at -256 it
  // reaches column 0 with weight 0, and at -255 with fraction 1.
  for (int v = -3 * 256; v <= (W + 2) * 256; v += 37) positions.push_back(v);
  for (int v : {-257, -256, -255, -129, -1, 0, 1, 255, 256}) positions.push_back(v);
  for (int v : {(W - 1) * 256 - 1, (W - 1) * 256, (W - 1) * 256 + 1, W * 256 - 1, W * 256}) positions.push_back(v);
  for (int v : {(H - 1) * 256 - 1, (H - 1) * 256, (H - 1) * 256 + 128, H * 256 - 1, H * 256}) positions.push_back(v);
  int failures = 0;
  for (int X : positions)
    for (int Y : positions) {
      Fill(Bitmap);
      std::fill(grown.Bits, grown.Bits + grown.Width * grown.Height, 0u);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) grown.Bits[(x + 1) + (y + 1) * grown.Width] = Bitmap.GetPixel(x, y);
      // The splat's top-left pixel in grown's coordinates. The full splat does not clip, so it
      // runs only if all four pixels lie in grown. Where it is left out, the splat could reach no
      // further than the border, and the inside rightly stays unchanged.
      const int ix = (X >> 8) + 1, iy = (Y >> 8) + 1;
      if (ix >= 0 && iy >= 0 && ix + 1 < grown.Width && iy + 1 < grown.Height)
        grown.SetPixelFixed(X + 256, Y + 256, HalfRed);
      Bitmap.SetPixelFixedS(X, Y, HalfRed);
      BlendFinish();
      bool same = true;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) same = same && Bitmap.GetPixel(x, y) == grown.GetPixel(x + 1, y + 1);
      // Five positions at most are reported, since one fault could fail thousands; the count
      // checked at the end still covers the rest.
      if (!same && failures++ < 5) ADD_FAILURE() << "SetPixelFixedS(" << X << ", " << Y << ")";
    }
  EXPECT_EQ(failures, 0);
}

TEST_P(PixelTest, ClippedSplatsFarOutsideChangeNothing) {
  const std::vector<TColor32> before = Pixels(Bitmap);
  const int ints[] = {INT_MIN, INT_MIN + 1, -257, 7 * 256, INT_MAX};
  for (int X : ints)
    for (int Y : {INT_MIN, 0, INT_MAX}) {
      Bitmap.SetPixelFixedS(X, Y, Opaque);
      Bitmap.SetPixelFixedS(Y, X, Opaque);
    }
  // The first row beyond the bitmap, which the list above does not hit exactly: its 7 x 256 is the
  // column edge.
  Bitmap.SetPixelFixedS(0, 5 * 256, Opaque);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 2147483520 is the largest float below 2^31: it fits an int itself, but not once multiplied by
  // 256. -1.01 becomes -259, so its splat covers columns -2 and -1.
  const float floats[] = {nan, inf, -inf, 1e30f, -1e30f, 2147483520.0f, -1.01f, 7.0f};
  for (float X : floats)
    for (float Y : {nan, 0.0f, inf}) {
      Bitmap.SetPixelFS(X, Y, Opaque);
      Bitmap.SetPixelFS(Y, X, Opaque);
    }
  EXPECT_EQ(Pixels(Bitmap), before);
}

INSTANTIATE_TEST_SUITE_P(Pixels, PixelTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mmx" : "Plain"; });

// ---------------------------------------------------------------------------
// What the setters hand the routine variables, and in which order
// ---------------------------------------------------------------------------

struct Call {
  // Offset from the bitmap's first pixel, X + Y x 6 here; signed, so that a write ahead of the
  // buffer would show as a negative number.
  std::ptrdiff_t Pixel;
  TColor32 Value;
  // 0 for a BlendColorTo call, which passes no weight.
  TColor32 Weight;
  friend bool operator==(const Call&, const Call&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Call;
// without it a failure would print raw bytes.
void PrintTo(const Call& C, std::ostream* Os) {
  *Os << "{pixel " << C.Pixel << ", value " << C.Value << ", weight " << C.Weight << "}";
}

// The recorders go into plain routine variables and cannot carry a fixture pointer, so they work
// on these globals, which SetUp resets for each test.
std::vector<Call> calls;
const TColor32* recordedBits = nullptr;

// B is not written, so the bitmap keeps its pixels and the log alone shows what a setter did.
void RecordCombine(TColor32 F, TColor32& B, TColor32 W) { calls.push_back({&B - recordedBits, F, W}); }
void RecordBlend(TColor32 F, TColor32& B) { calls.push_back({&B - recordedBits, F, 0}); }

// Selects a set with recorders for the length of one test.
class PixelCallsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Bitmap.SetSize(6, 4);
    // Read after SetSize, which provides the pixels the recorded offsets are measured from.
    // Resizing the bitmap later in a test would leave this pointer stale.
    recordedBits = Bitmap.Bits;
    calls.clear();
    // Starting from the active set keeps its other routines in place; just the two recorded ones
    // are replaced.
    recorders = ActiveBlendSet();
    recorders.Kind = bkCustom;
    recorders.CombineColorTo = RecordCombine;
    recorders.BlendColorTo = RecordBlend;
    scope.emplace(recorders);
  }
  void TearDown() override { scope.reset(); }
  TBitmap32 Bitmap;
  TBlendSet recorders{};
  // Optional, because the scope can be opened only once recorders is filled in, and TearDown
  // closes it before the members are destroyed.
  std::optional<TBlendSetScope> scope;
};

TEST_F(PixelCallsTest, SplatWritesItsFourPixelsInOrderWithGammaWeights) {
  // (2 + 77/256, 1 + 200/256)
  const int X = 2 * 256 + 77, Y = 256 + 200;
  Bitmap.SetPixelFixed(X, Y, HalfRed);
  // Index 8. The four pixels are expected clockwise from there, 8, 9, 15 and 14, with column
  // weights from GammaTable[178] and [77] and row weights from GammaTable[55] and [200].
  const std::ptrdiff_t at = 2 + 1 * 6;
  const std::vector<Call> expected = {
      {at, HalfRed, SplatWeight(77, 200, 0, 0, HalfRed)},
      {at + 1, HalfRed, SplatWeight(77, 200, 1, 0, HalfRed)},
      {at + 1 + 6, HalfRed, SplatWeight(77, 200, 1, 1, HalfRed)},
      {at + 6, HalfRed, SplatWeight(77, 200, 0, 1, HalfRed)},
  };
  EXPECT_EQ(calls, expected);
  calls.clear();
  // These sums are exact in single precision, so the float forms arrive at the same X and Y as the
  // fixed ones.
  Bitmap.SetPixelF(2.0f + 77.0f / 256, 1.0f + 200.0f / 256, HalfRed);
  Bitmap.SetPixelFixedS(X, Y, HalfRed);
  Bitmap.SetPixelFS(2.0f + 77.0f / 256, 1.0f + 200.0f / 256, HalfRed);
  // Holds one copy of the four calls for each of the three setters run since calls was cleared.
  std::vector<Call> fourTimes;
  for (int i = 0; i < 3; ++i) fourTimes.insert(fourTimes.end(), expected.begin(), expected.end());
  EXPECT_EQ(calls, fourTimes);
}

// At the bottom-right corner only the splat's own pixel lies inside.
TEST_F(PixelCallsTest, ClippedSplatSkipsThePixelsOutsideAndKeepsTheOrder) {
  Bitmap.SetPixelFixedS(5 * 256 + 10, 3 * 256 + 20, Opaque);
  EXPECT_EQ(calls, (std::vector<Call>{{5 + 3 * 6, Opaque, SplatWeight(10, 20, 0, 0, Opaque)}}));
  calls.clear();
  // Above the top-left corner: the pixels one right and one down remain.
  Bitmap.SetPixelFixedS(-256 + 10, -256 + 20, Opaque);
  // -246 is column -1 with fraction 10, and -236 is row -1 with fraction 20, so pixel (0, 0) is
  // the splat's lower right one.
  EXPECT_EQ(calls, (std::vector<Call>{{0, Opaque, SplatWeight(10, 20, 1, 1, Opaque)}}));
}

TEST_F(PixelCallsTest, BlendedSettersGoThroughBlendColorTo) {
  Bitmap.SetPixelT(3, 2, HalfRed);
  Bitmap.SetPixelTS(4, 3, HalfRed);
  // Column 6 is the first beyond the width, so this call must leave no record, not even a blend
  // that changes nothing.
  Bitmap.SetPixelTS(6, 3, HalfRed);
  EXPECT_EQ(calls, (std::vector<Call>{{3 + 2 * 6, HalfRed, 0}, {4 + 3 * 6, HalfRed, 0}}));
}

} // namespace
