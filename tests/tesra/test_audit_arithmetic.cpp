// Exact arithmetic of the sub-pixel lines, the anti-aliased lines and the
// bilinear magnification, against values worked out by hand from the
// algorithms (not read off the code): the calls the routines make to the
// blend variables are recorded, so that every position, weight and colour
// shows on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "tesra/Tesra.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_Transforms.h"

namespace tesra {
namespace {

// One recorded blend call: the pixel it went to, its weight and its colour.
struct TCall {
  int X, Y;
  TColor32 W;
  TColor32 Color;
  bool operator==(const TCall& O) const { return std::tie(X, Y, W, Color) == std::tie(O.X, O.Y, O.W, O.Color); }
};

std::ostream& operator<<(std::ostream& Out, const TCall& C) {
  return Out << "(" << C.X << ", " << C.Y << ") w " << C.W << " colour " << std::hex << C.Color << std::dec;
}

// Selects a set whose CombineColorTo, BlendColorTo and BlendColorMasterTo
// record the calls on one bitmap, and puts the set back.
class AuditRecordedBlend : public ::testing::Test {
protected:
  void SetUp() override {
    B.SetSize(8, 8);
    Self = this;
    Recorders = ActiveBlendSet();
    Recorders.Kind = bkCustom;
    Recorders.CombineColorTo = [](TColor32 F, TColor32& D, TColor32 W) { Self->Record(D, W, F); };
    Recorders.BlendColorTo = [](TColor32 F, TColor32& D) { Self->Record(D, 256, F); };
    Recorders.BlendColorMasterTo = [](TColor32 F, TColor32& D, TColor32 M) {
      // A master weight of 0 leaves the pixel as it is, called or not.
      if (M != 0) Self->Record(D, M, F);
    };
    Scope.emplace(Recorders);
  }
  void TearDown() override {
    Scope.reset();
    Self = nullptr;
  }
  void Record(TColor32& Pixel, TColor32 W, TColor32 Color) {
    const std::ptrdiff_t i = &Pixel - B.Bits;
    Calls.push_back({static_cast<int>(i % B.Width), static_cast<int>(i / B.Width), W, Color});
  }

  TBitmap32 B;
  std::vector<TCall> Calls;
  static inline AuditRecordedBlend* Self = nullptr;
  TBlendSet Recorders{};
  std::optional<TBlendSetScope> Scope;
};

// 1.0, 1.0 to 3.5, 1.0: N = 2.5 pixels, so two whole steps and a final
// splat of half the alpha. The 127 added to every coordinate makes the
// shift to 24.8 round: 65663 >> 8 = 256. The final splat lies at
// (229503 + 196735 - 65536) >> 9 = 704 in 24.8, that is pixel 2 at 3/4.
// With L the length is 3.5 pixels: S = 2/7 as a single, EX = Round(163840 x
// S) = 46811, three splats at 256, 439, 622 and the final one at 759.
// Weights: (GammaTable[255 - fx] x A x GammaTable[255 - fy]) >> 16 and so on,
// with GammaTable[63] = 96, [192] = 209, [72] = 104 (fx 183), [183] = 200,
// [145] = 170 (fx 110: 622 & 255), [110] = 140; [8] = 23 and [247] = 249.
TEST_F(AuditRecordedBlend, LineFixedAlongARow) {
  const TColor32 colour = 0xFF204080;
  const TColor32 faded = 0x7F204080;
  struct Case {
    bool L;
    std::vector<TCall> Expected;
  };
  const Case cases[] = {
      {false,
       {{1, 1, 253, colour},
        {2, 1, 0, colour},
        {2, 2, 0, colour},
        {1, 2, 0, colour},
        {2, 1, 253, colour},
        {3, 1, 0, colour},
        {3, 2, 0, colour},
        {2, 2, 0, colour},
        {2, 1, 47, faded},
        {3, 1, 103, faded},
        {3, 2, 0, faded},
        {2, 2, 0, faded}}},
      {true,
       {{1, 1, 253, colour},
        {2, 1, 0, colour},
        {2, 2, 0, colour},
        {1, 2, 0, colour},
        {1, 1, 104, colour},
        {2, 1, 200, colour},
        {2, 2, 0, colour},
        {1, 2, 0, colour},
        {2, 1, 170, colour},
        {3, 1, 140, colour},
        {3, 2, 0, colour},
        {2, 2, 0, colour},
        {2, 1, 11, faded},
        {3, 1, 123, faded},
        {3, 2, 0, faded},
        {2, 2, 0, faded}}},
  };
  for (const Case& c : cases) {
    Calls.clear();
    B.LineFixed(1 << 16, 1 << 16, 7 << 15, 1 << 16, colour, c.L);
    EXPECT_EQ(Calls, c.Expected) << "L " << c.L;
  }
}

// (1.25, 2.5) to (4.75, 4.0), alpha 192: N = Round(hypot(229376, 98304)) =
// 249554, K = 3, S = 65536 / 249554 as a single, EX = Round(60237.003) =
// 60237, EY = Round(25815.858) = 25816; splats at (320, 640), (555, 741),
// (791, 842) in 24.8. After the steps X1 = 262758, Y1 = 241415, so the final
// splat lies at ((311423 + 262758 - 60237) >> 9, (262271 + 241415 - 25816)
// >> 9) = (1003, 933), with alpha (192 x (249554 - 196608)) >> 16 = 155.
TEST_F(AuditRecordedBlend, LineFixedOnASlope) {
  const TColor32 colour = 0xC0FF0000;
  const TColor32 faded = 0x9BFF0000;
  B.LineFixed(81920, 163840, 311296, 262144, colour, false);
  const std::vector<TCall> expected = {
      {1, 2, 95, colour},  {2, 2, 44, colour}, {2, 3, 44, colour}, {1, 3, 95, colour},
      {2, 2, 34, colour},  {3, 2, 11, colour}, {3, 3, 50, colour}, {2, 3, 155, colour},
      {3, 3, 140, colour}, {4, 3, 27, colour}, {4, 4, 14, colour}, {3, 4, 74, colour},
      {3, 3, 12, faded},   {4, 3, 70, faded},  {4, 4, 107, faded}, {3, 4, 19, faded},
  };
  EXPECT_EQ(Calls, expected);
}

// (3, 0) to (1, 5): y-major, X steps by -1. EA = 2 x 65536 div 5 = 26214.
// E runs 26214, 52428, 13106 (wrapped: X steps), 39320, 65534; W = E >> 8
// is 102, 204, 51, 153, 255. The pixel on the line gets GammaTable[255 - W],
// the one at X + Sx GammaTable[W]: [153] = 178, [102] = 134, [51] = 83,
// [204] = 218, [0] = 0, [255] = 255. The start pixel is blended by the
// colour's alpha alone (recorded with weight 256).
TEST_F(AuditRecordedBlend, LineAYMajorTowardsSmallerX) {
  const TColor32 colour = 0xFF00FF00;
  for (bool L : {false, true}) {
    Calls.clear();
    B.LineA(3, 0, 1, 5, colour, L);
    std::vector<TCall> expected = {
        {3, 0, 256, colour}, {3, 1, 178, colour}, {2, 1, 134, colour}, {3, 2, 83, colour},  {2, 2, 218, colour},
        {2, 3, 218, colour}, {1, 3, 83, colour},  {2, 4, 134, colour}, {1, 4, 178, colour},
    };
    // At the end point the accumulator holds 65534: the pixel on the line
    // (2, 5) gets weight GammaTable[0], its neighbour (1, 5) all of it.
    if (L) expected.push_back({1, 5, 255, colour});
    EXPECT_EQ(Calls, expected) << "L " << L;
  }
}

// (0, 6) to (5, 4): x-major, Y steps by -1. EA = 2 x 65536 div 5 = 26214
// as above; the neighbour across the line is at Y + Sy = Y - 1.
TEST_F(AuditRecordedBlend, LineAXMajorTowardsSmallerY) {
  const TColor32 colour = 0x80FFFFFF;
  B.LineA(0, 6, 5, 4, colour, true);
  const std::vector<TCall> expected = {
      {0, 6, 256, colour}, {1, 6, 178, colour}, {1, 5, 134, colour}, {2, 6, 83, colour},  {2, 5, 218, colour},
      {3, 5, 218, colour}, {3, 4, 83, colour},  {4, 5, 134, colour}, {4, 4, 178, colour}, {5, 4, 255, colour},
  };
  EXPECT_EQ(Calls, expected);
}

// 2 x 2 to 4 x 4 with sfLinear: ScaleX = 1/3 as a single; P = 0, 1/3, 2/3,
// 1 give (Pos, WX) = (0, 256), (0, 171), (0, 85) and, for the last column
// sitting on the last source pixel, (0, 0). The same for the rows. Every
// channel holds the same value here, so each channel of the result is:
// L = (c00 x WY + c01 x (256 - WY)) >> 8, R likewise from c10, c11, and
// (WX x L + (256 - WX) x R) >> 8, all truncated.
TEST(AuditStretchLinear, FourByFourFromTwoByTwoByHand) {
  auto grey = [](TColor32 V) { return V * 0x01010101u; };
  TBitmap32 Src;
  Src.SetSize(2, 2);
  Src.SetPixel(0, 0, grey(200));
  Src.SetPixel(1, 0, grey(50));
  Src.SetPixel(0, 1, grey(10));
  Src.SetPixel(1, 1, grey(255));
  struct Expect {
    int X, Y;
    TColor32 V;
  };
  // (1, 1): L = (200 x 171 + 10 x 85) >> 8 = 136, R = (50 x 171 + 255 x 85) >> 8 = 118,
  //         (171 x 136 + 85 x 118) >> 8 = 130.
  // (2, 2): L = 73, R = 186, (85 x 73 + 171 x 186) >> 8 = 148.
  // (3, 1): column weight 0: R alone, 118. (1, 3): row weight 0: 10 and 255,
  //         (171 x 10 + 85 x 255) >> 8 = 91. (3, 3): the source corner, 255.
  const Expect expected[] = {{0, 0, 200}, {1, 1, 130}, {2, 2, 148}, {3, 1, 118},
                             {1, 3, 91},  {3, 3, 255}, {3, 0, 50},  {0, 3, 10}};
  for (int s = slScalar; s <= DetectedSimdLevel(); ++s) {
    TBitmap32 Dst;
    Dst.SetSize(4, 4);
    {
      const TSimdLevelScope level(static_cast<TSimdLevel>(s));
      StretchTransfer(&Dst, MakeRect(0, 0, 4, 4), MakeRect(0, 0, 4, 4), &Src, MakeRect(0, 0, 2, 2), sfLinear, dmOpaque,
                      TPixelCombineEvent{});
    }
    for (const Expect& e : expected) EXPECT_EQ(Dst.GetPixel(e.X, e.Y), grey(e.V)) << e.X << ", " << e.Y << " set " << s;
  }
}

} // namespace
} // namespace tesra

namespace tesra {
namespace {

// Linear reduction 4 -> 3: Scale = 2/3 and Step = 1.5 as singles, R = 1.5.
// Cluster 0 (centre 0): taps -1, 0, 1 weigh Round((1 - 2/3) x 256 x 2/3) =
// 57, 171, 57; the sum 285 puts 29 too many on the middle entry (K div 2 =
// 1), and the tap at -1 is clamped to column 0. Cluster 1 (centre 1.5):
// taps 1 and 2 weigh 114 each; 28 too few go to the left one of the two
// (K = 1, K div 2 = 0). Cluster 2 mirrors cluster 0.
TEST(AuditBuildMappingTable, LinearFourToThreeByHand) {
  const TMappingTable Table = BuildMappingTable(0, 3, 0, 3, 0, 4, sfLinear);
  ASSERT_EQ(Table.size(), 3u);
  auto entries = [](const TCluster& C) {
    std::vector<std::pair<int, int>> Out;
    for (const TClusterEntry& E : C) Out.push_back({E.Pos, E.Weight});
    return Out;
  };
  using V = std::vector<std::pair<int, int>>;
  EXPECT_EQ(entries(Table[0]), (V{{0, 57}, {0, 142}, {1, 57}}));
  EXPECT_EQ(entries(Table[1]), (V{{1, 142}, {2, 114}}));
  EXPECT_EQ(entries(Table[2]), (V{{2, 57}, {3, 142}, {3, 57}}));
}

} // namespace
} // namespace tesra
