#include <gtest/gtest.h>

#include "app/core/BenchRandom.h"

namespace tesrabench {
namespace {

TEST(BenchRandom, LinearCongruentialFromZero) {
  TBenchRandom random;
  EXPECT_EQ(random.State, 0u);
  // state x 134775813 + 1, modulo 2^32.
  const std::uint32_t states[] = {1u, 134775814u, 3698175007u, 870078620u};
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
  // After the step: 1, 134775814, 0xFFFFFFFF.
  const Case cases[] = {
      {0u, 256, 0},
      {1u, 256, static_cast<std::int32_t>((256ull * 134775814ull) >> 32)},
      {1u, 255, static_cast<std::int32_t>((255ull * 134775814ull) >> 32)},
      {1298181734u, 255, 254}, // 1298181734 x 134775813 + 1 = 0xFFFFFFFF (mod 2^32)
      {1298181734u, 16, 15},
  };
  for (const Case& c : cases) {
    TBenchRandom random;
    random.State = c.Before;
    EXPECT_EQ(random.RandomInt(c.N), c.Result) << c.Before << " " << c.N;
  }
}

TEST(BenchRandom, RealDrawLiesInTheUnitInterval) {
  TBenchRandom random;
  EXPECT_EQ(random.RandomReal(), 1.0L / 4294967296.0L);
  random.State = 1298181734u;
  EXPECT_EQ(random.RandomReal(), 4294967295.0L / 4294967296.0L);
  EXPECT_LT(4294967295.0L / 4294967296.0L, 1.0L);
}

TEST(BenchRandom, TheProgramHasOneGenerator) { EXPECT_EQ(&BenchRandom(), &BenchRandom()); }

} // namespace
} // namespace tesrabench
