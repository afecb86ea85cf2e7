/*
 * Checks the value helpers of the library against tables of inputs and hand-worked results: colour
 * packing, 16.16 fixed-point conversion, rectangle intersection and emptiness, and the gamma
 * lookup table. Most tests loop over a local array of cases and print the failing input. The
 * fixed-point conversion is also compared with a second implementation over a million generated
 * floats. Only the gamma tests share state, since BuildGammaTable rewrites the global GammaTable,
 * so they run under a fixture that rebuilds it after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tesra/Tesra.h"

namespace tesra {
namespace {

TEST(MakeColor32, PacksAlphaRedGreenBlueFromTheLowByteOfEachArgument) {
  struct Case {
    unsigned R, G, B, A;
    TColor32 Expected;
  };
  // Arguments wider than a byte must not leak into the neighbouring channel: 0x1FF shifted to the
  // red position without a mask would set the lowest alpha bit.
  const Case cases[] = {
      {255, 128, 0, 64, 0x40FF8000u},
      {0, 0, 0, 0, 0x00000000u},
      {1, 2, 3, 4, 0x04010203u},
      {0x1FF, 0x280, 0x300, 0x140, 0x40FF8000u},
      {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0x00FF00FFu},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeColor32(c.R, c.G, c.B, c.A), c.Expected) << c.R << ' ' << c.G << ' ' << c.B << ' ' << c.A;
  // Blue, green, red, alpha from the lowest address up.
  const TColor32 colour = MakeColor32(0x11, 0x22, 0x33, 0x44);
  // Reading through a byte pointer ties this check to a little-endian target, where 0x44112233 is
  // stored as 33 22 11 44.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&colour);
  EXPECT_EQ(bytes[0], 0x33);
  EXPECT_EQ(bytes[1], 0x22);
  EXPECT_EQ(bytes[2], 0x11);
  EXPECT_EQ(bytes[3], 0x44);
}

TEST(ToFixed16, RoundsHalvesToEvenAndKeepsTheLow32Bits) {
  // One tick is 2^-16, the smallest step of the fixed-point type; being a power of two, it gives
  // exact ties when scaled by 0.5, 1.5 or 2.5.
  const float tick = std::ldexp(1.0f, -16);
  struct Case {
    float X;
    TFixed16 Expected;
  };
  // Overflow wraps rather than saturates: 65537 x 65536 is 2^32 + 65536, whose low 32 bits are
  // 65536. Infinity and NaN have no such bits and are expected to give 0.
  const Case cases[] = {
      {1.5f, 98304},
      {-0.5f, -32768},
      {0.0f, 0},
      {tick, 1},
      {0.5f * tick, 0}, // an exact half of 1/65536 goes to the even neighbour 0
      {1.5f * tick, 2}, // ... and to 2 from 1.5
      {2.5f * tick, 2},
      {-0.5f * tick, 0},
      {-1.5f * tick, -2},
      {0.75f * tick, 1},
      {0.25f * tick, 0},
      {32767.0f, 32767 * 65536},
      {-32768.0f, std::numeric_limits<TFixed16>::min()},
      // Past the 16 integer bits only the low 32 bits of the product remain.
      {32768.0f, std::numeric_limits<TFixed16>::min()},
      {65536.0f, 0},
      {65537.0f, 65536},
      {-65537.0f, -65536},
      {std::ldexp(1.0f, 40), 0},
      {std::ldexp(1.0f, 100), 0},
      {std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToFixed16(c.X), c.Expected) << c.X;
}

// The extended-precision reading of the rule, against the conversion for
// singles of every exponent and sign, halves of a tick included.
TEST(ToFixed16, EqualsTheExtendedPrecisionRoundingForAnySingle) {
  auto extended = [](float X) -> TFixed16 {
    const long double r = std::nearbyintl(static_cast<long double>(X) * 65536.0L);
    // The negated comparison also catches NaN, and keeps the cast to int64 defined. Returning 0 is
    // exact for finite values too: a float this large times 65536 is a multiple of 2^40, so its
    // low 32 bits are zero.
    if (!(std::fabs(r) < 9223372036854775808.0L)) return 0;
    return static_cast<TFixed16>(static_cast<std::uint32_t>(static_cast<std::int64_t>(r)));
  };
  // The fixed seed makes every run test the same sequence.
  std::uint32_t state = 1;
  int failures = 0;
  for (int i = 0; i < 1000000; ++i) {
    state = state * 1664525u + 1013904223u;
    float x;
    // Copying raw bits reaches subnormals, infinities and NaNs as well as ordinary values. The
    // half-tick values that replace every fourth one use a 24-bit signed integer, which a float
    // holds exactly; 3 x 2^-17, for example, is 1.5 ticks and must round to 2.
    std::memcpy(&x, &state, sizeof x);
    // Every fourth value an exact multiple of half a tick near the line's range.
    if (i % 4 == 0) x = static_cast<float>(static_cast<std::int32_t>(state) >> 8) * std::ldexp(1.0f, -17);
    // The short-circuit counts mismatches only, and prints just the first five.
    if (ToFixed16(x) != extended(x) && failures++ < 5) ADD_FAILURE() << x;
  }
  EXPECT_EQ(failures, 0);
}

TEST(IntersectRects, KeepsZeroWidthOverlapsAndClearsDisjointOnes) {
  struct Case {
    TRect R1, R2;
    bool Result;
    TRect Dst;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, true, {10, 0, 10, 10}}, {{0, 0, 10, 10}, {11, 0, 20, 10}, false, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {0, 10, 10, 20}, true, {0, 10, 10, 10}}, {{0, 0, 10, 10}, {0, 11, 10, 20}, false, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {2, 3, 5, 7}, true, {2, 3, 5, 7}},       {{-5, -5, 5, 5}, {0, 0, 20, 20}, true, {0, 0, 5, 5}},
      {{5, 5, 1, 1}, {0, 0, 10, 10}, false, {0, 0, 0, 0}}, // inverted source
  };
  for (const Case& c : cases) {
    // No expected rectangle contains -1, so a destination left unwritten, even on a false result,
    // fails the comparison.
    TRect dst{-1, -1, -1, -1};
    EXPECT_EQ(IntersectRects(dst, c.R1, c.R2), c.Result);
    EXPECT_EQ(dst, c.Dst);
    // The destination may be either source.
    TRect first = c.R1;
    // Writing a destination field before both sources have been read would corrupt the result
    // here.
    EXPECT_EQ(IntersectRects(first, first, c.R2), c.Result);
    EXPECT_EQ(first, c.Dst);
    TRect second = c.R2;
    EXPECT_EQ(IntersectRects(second, c.R1, second), c.Result);
    EXPECT_EQ(second, c.Dst);
  }
}

TEST(RectIsEmpty, IsStrictSoAZeroWidthIntersectionIsStillEmpty) {
  struct Case {
    TRect R;
    bool Empty;
  };
  const Case cases[] = {
      {{0, 0, 0, 5}, true}, {{0, 0, 5, 0}, true}, {{0, 0, 1, 1}, false},
      {{3, 3, 2, 9}, true}, {{3, 9, 9, 3}, true}, {{-4, -4, -3, -3}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RectIsEmpty(c.R), c.Empty) << c.R.Left << ',' << c.R.Top << ',' << c.R.Right << ',' << c.R.Bottom;
  TRect dst;
  // A fatal assertion, so dst is not examined unless the intersection succeeded; it should hold
  // {10, 0, 10, 10}, which has zero width.
  ASSERT_TRUE(IntersectRects(dst, MakeRect(0, 0, 10, 10), MakeRect(10, 0, 20, 10)));
  EXPECT_TRUE(RectIsEmpty(dst));
}

// Tests that rebuild the table put the start-up table back afterwards.
class GammaTableTest : public ::testing::Test {
protected:
  // Runs even when a test body fails, so a later test that reads the table without building it
  // still finds exponent 0.7.
  void TearDown() override { BuildGammaTable(0.7f); }
};

TEST_F(GammaTableTest, StartUpTableHasTheValuesOfExponent07AsASingle) {
  const std::uint8_t head[16] = {0, 5, 9, 11, 14, 16, 18, 21, 23, 25, 26, 28, 30, 32, 33, 35};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(GammaTable[i], head[i]) << i;
  // Entries are rounded, not truncated: 255 x (32 / 255)^0.7 is about 59.65 and gives 60.
  const struct { int Index, Value; } points[] = {{32, 60}, {64, 97}, {128, 157}, {192, 209}, {254, 254}, {255, 255}};
  for (const auto& p : points) EXPECT_EQ(GammaTable[p.Index], p.Value) << p.Index;
  // The table must never decrease, which also covers the entries between the sampled points.
  for (int i = 1; i < 256; ++i) EXPECT_GE(GammaTable[i], GammaTable[i - 1]) << i;
}

TEST_F(GammaTableTest, ExponentsOneAndZero) {
  BuildGammaTable(1.0f);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(GammaTable[i], i) << i;
  // Power(Base, 0) = 1 for every base, 0 included.
  BuildGammaTable(0.0f);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(GammaTable[i], 255) << i;
}

TEST_F(GammaTableTest, ExponentsOutsideTheUsefulRangeStayWithinAByte) {
  // 1 / (i / 255) grows past a byte; the entries saturate.
  BuildGammaTable(-1.0f);
  // Base 0 with a negative exponent has no finite power, yet the entry is expected to be 0, not
  // saturated. Entry 1 would be 255 x 255 = 65025 and is held at 255.
  EXPECT_EQ(GammaTable[0], 0);
  EXPECT_EQ(GammaTable[1], 255);
  EXPECT_EQ(GammaTable[255], 255);
  BuildGammaTable(std::numeric_limits<float>::quiet_NaN());
  // Index 128 avoids base 1, for which std::pow returns 1 even with a NaN exponent.
  EXPECT_EQ(GammaTable[128], 0);
  BuildGammaTable(2.0f);
  EXPECT_EQ(GammaTable[128], 64); // 255 x (128 / 255)^2 = 64.25
}

} // namespace
} // namespace tesra
