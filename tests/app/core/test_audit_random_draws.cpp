// The first draws of the program's generator, worked out by hand from
// state 0 (state x 134775813 + 1; an integer below N is the upper half of
// N x state, a real is state / 2^32): the states run 1, 134775814,
// 3698175007, 870078620, 1172187917, 2884733762, 1368768587, 694906232.
// The other tests compare the suites with a copy of the generator; these
// fix the numbers themselves, and with them the order of the draws.
#include <gtest/gtest.h>

#include "BenchTestSupport.h"
#include "app/core/BenchSuites.h"

namespace tesrabench {
namespace {

// Size 256: entry 0 draws Y = (256 x 1) >> 32 = 0, X = (256 x 134775814)
// >> 32 = 8, then X = 3698175007 / 2^32 x 255 and Y = 870078620 / 2^32 x
// 255 as singles; entry 1 draws Y = 69, X = 171 and the reals of the states
// 1368768587 and 694906232.
TEST(AuditPixelTables, FirstEntriesFromAFreshGenerator) {
  TBenchRandom random;
  TPixelTables tables;
  BuildPixelTables(random, 256, tables);
  EXPECT_EQ(tables.Points[0], (tesra::TPoint{8, 0}));
  EXPECT_EQ(tables.FloatPoints[0], (tesra::TSinglePoint{0x1.b7227cp+7f, 0x1.9d43e2p+5f}));
  EXPECT_EQ(tables.Points[1], (tesra::TPoint{171, 69}));
  EXPECT_EQ(tables.FloatPoints[1], (tesra::TSinglePoint{0x1.4510aap+6f, 0x1.4a1010p+5f}));
}

class AuditTransferFill : public testing::HarnessTest {
protected:
  AuditTransferFill() : HarnessTest(testing::GrowingCounter()) {
    Pages.Input("Count3").SetValue(1);
    Pages.Input("SrcSize").SetValue(2);
    Pages.Input("DstSize").SetValue(2);
  }
};

// Pixel (0, 0) takes alpha, blue, green, red from the first four draws
// below 255: 0, 8, 219, 51; pixel (1, 0) the next four: 69, 171, 81, 41.
TEST_F(AuditTransferFill, FirstPixelsFromAFreshGenerator) {
  ASSERT_EQ(Random.State, 0u);
  Harness.bTransferClick(&Pages.Command("bStretchNearest"));
  EXPECT_EQ(Harness.SrcBitmap32->GetPixel(0, 0), 0x0033DB08u);
  EXPECT_EQ(Harness.SrcBitmap32->GetPixel(1, 0), 0x452951ABu);
}

} // namespace
} // namespace tesrabench
