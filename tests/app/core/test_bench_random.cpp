// The program's generator against numbers worked out by hand (state x
// 134775813 + 1 modulo 2^32 from 0: 1, 134775814, 3698175007, 870078620,
// 1172187917, 2884733762, 1368768587, 694906232, 1598751577; an integer
// below N is the upper half of N x state, a real is state / 2^32).
#include <gtest/gtest.h>

#include "BenchTestSupport.h"

namespace tesrabench {
namespace {

TEST(BenchRandom, StatesFromZero) {
  TBenchRandom random;
  EXPECT_EQ(random.State, 0u);
  const std::uint32_t states[] = {1u, 134775814u, 3698175007u, 870078620u, 1172187917u, 2884733762u};
  for (std::uint32_t expected : states) {
    random.RandomReal();
    EXPECT_EQ(random.State, expected);
  }
}

TEST(BenchRandom, IntegerDrawIsTheUpperHalfOfTheProduct) {
  struct Case {
    std::uint32_t Before;
    std::int32_t N;
    std::int32_t Result;
  };
  const Case cases[] = {
      {0u, 256, 0},            // state 1
      {1u, 256, 8},            // state 134775814: 8.03
      {134775814u, 256, 220},  // state 3698175007: 220.43
      {134775814u, 255, 219},  // 219.57: a smaller N can drop a whole step
      {870078620u, 1000, 272}, // state 1172187917: 272.92
      {1368768587u, 2147483647, 347453115},
      {1298181734u, 255, 254}, // 1298181734 x 134775813 + 1 = 0xFFFFFFFF (mod 2^32)
      {1298181734u, 16, 15},
      {4294967295u, 256, 247}, // state 4160191484: 247.98
  };
  for (const Case& c : cases) {
    TBenchRandom random;
    random.State = c.Before;
    EXPECT_EQ(random.RandomInt(c.N), c.Result) << c.Before << " " << c.N;
  }
}

TEST(BenchRandom, RealDrawLiesInTheUnitInterval) {
  TBenchRandom random;
  EXPECT_EQ(random.RandomReal(), 0x1p-32L); // state 1
  EXPECT_EQ(random.RandomReal(), 134775814.0L / 4294967296.0L);
  random.State = 1298181734u; // the next state is 2^32 - 1, the largest real below 1
  EXPECT_EQ(random.RandomReal(), 1.0L - 0x1p-32L);
}

// The pixel and the transfer suites draw from the one generator of the
// program: a harness built without a generator of its own advances it, by
// four draws per pixel of the transfer's source.
class SharedGeneratorTest : public ::testing::Test {
protected:
  TBenchPages Pages;
};

TEST_F(SharedGeneratorTest, TheHarnessDrawsFromTheProgramsGenerator) {
  BenchRandom().State = 0;
  TBenchHarness harness(Pages.Controls());
  Pages.Input("Count3").SetValue(1);
  Pages.Input("SrcSize").SetValue(2);
  Pages.Input("DstSize").SetValue(2);
  harness.bTransferClick(&Pages.Command("bStretchNearest"));
  // 2 x 2 pixels, four draws each: the sixteenth state from 0.
  EXPECT_EQ(BenchRandom().State, 1259699184u);
  EXPECT_EQ(harness.SrcBitmap32->GetPixel(0, 0), 0x0033DB08u);
}

} // namespace
} // namespace tesrabench
