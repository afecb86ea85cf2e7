// The reconstruction kernels and the per-axis mapping tables of the kernel resampler.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tesra/Tesra_Transforms.h"
#include "tesra/Tesra_Transforms_Routines.h"
#include "test_simd_support.h"

namespace tesra {
namespace {

// Checks the reconstruction kernels at fixed points and then BuildMappingTable, which takes
// destination, clip and source ranges as half-open pairs and returns one cluster of weighted
// source positions for each clipped destination pixel. The examples trace small tables by hand:
// taps outside the source move to its edge, rounding errors go into the middle entry, and a
// cluster whose weights all round to 0 becomes one pixel of full weight. The property tests draw
// their ranges from a seed through RandomRange. A chained hash over many tables then holds the
// builder to its exact output.
const TStretchFilter AllFilters[] = {sfNearest, sfLinear, sfSpline, sfLanczos, sfMitchell};

// ---------------------------------------------------------------------------
// Kernels
// ---------------------------------------------------------------------------

TEST(FilterKernels, TablesPairEachFilterWithItsKernelAndRadius) {
  EXPECT_EQ(FilterKernels[sfNearest], &BoxFilter);
  EXPECT_EQ(FilterKernels[sfLinear], &LinearFilter);
  EXPECT_EQ(FilterKernels[sfSpline], &SplineFilter);
  EXPECT_EQ(FilterKernels[sfLanczos], &LanczosFilter);
  EXPECT_EQ(FilterKernels[sfMitchell], &MitchellFilter);
  EXPECT_EQ(FilterRadii[sfNearest], 1.0f);
  EXPECT_EQ(FilterRadii[sfLinear], 1.0f);
  EXPECT_EQ(FilterRadii[sfSpline], 2.0f);
  EXPECT_EQ(FilterRadii[sfLanczos], 3.0f);
  EXPECT_EQ(FilterRadii[sfMitchell], 2.0f);
}

// EXPECT_FLOAT_EQ allows 4 units in the last place, which around an expected 0 is practically
// exact. The Lanczos case at 3 therefore fails if the kernel returns the small residue of a
// rounded sin(3 pi) instead of cutting off at its radius. The Mitchell values are those for B = C
// = 1/3: (6 - 2B) / 6 = 8/9 at 0 and B / 6 = 1/18 at 1.
TEST(FilterKernels, ValuesAtKnownPoints) {
  struct Case {
    const char* Name;
    TFilterProc Kernel;
    float X;
    float Expected;
  };
  const Case Cases[] = {
      // The box is open on the left and closed on the right.
      {"box -0.5", BoxFilter, -0.5f, 0.0f},
      {"box -0.49", BoxFilter, -0.49f, 1.0f},
      {"box 0.5", BoxFilter, 0.5f, 1.0f},
      {"box 0.51", BoxFilter, 0.51f, 0.0f},
      {"linear -1", LinearFilter, -1.0f, 0.0f},
      {"linear -0.25", LinearFilter, -0.25f, 0.75f},
      {"linear 0", LinearFilter, 0.0f, 1.0f},
      {"linear 0.75", LinearFilter, 0.75f, 0.25f},
      {"linear 1", LinearFilter, 1.0f, 0.0f},
      {"spline 0", SplineFilter, 0.0f, 2.0f / 3.0f},
      {"spline 1", SplineFilter, 1.0f, 1.0f / 6.0f},
      {"spline -1", SplineFilter, -1.0f, 1.0f / 6.0f},
      {"spline 2", SplineFilter, 2.0f, 0.0f},
      {"sinc 0", SincPi, 0.0f, 1.0f},
      {"sinc 0.5", SincPi, 0.5f, 0.63661977f},
      {"lanczos 0", LanczosFilter, 0.0f, 1.0f},
      {"lanczos 0.5", LanczosFilter, 0.5f, 0.60792710f}, // 6 / pi^2
      {"lanczos -0.5", LanczosFilter, -0.5f, 0.60792710f},
      {"lanczos 3", LanczosFilter, 3.0f, 0.0f},
      {"mitchell 0", MitchellFilter, 0.0f, 8.0f / 9.0f},
      {"mitchell 1", MitchellFilter, 1.0f, 1.0f / 18.0f},
      {"mitchell -1.5", MitchellFilter, -1.5f, -0.03472222f},
      {"mitchell 2", MitchellFilter, 2.0f, 0.0f},
  };
  for (const Case& C : Cases) EXPECT_FLOAT_EQ(C.Kernel(C.X), C.Expected) << C.Name;
}

TEST(FilterKernels, SymmetricAndZeroBeyondTheRadius) {
  // The box is left out because it is not symmetric: it gives 0 at -0.5 and 1 at 0.5. The step of
  // 1/16 is exact in binary, so X meets the radii 1, 2 and 3 exactly and a true 0 is demanded
  // there.
  for (TStretchFilter F : {sfLinear, sfSpline, sfLanczos, sfMitchell}) {
    for (float X = 0.0f; X < 4.0f; X += 0.0625f) {
      EXPECT_EQ(FilterKernels[F](X), FilterKernels[F](-X)) << int(F) << " at " << X;
      if (X >= FilterRadii[F]) {
        EXPECT_EQ(FilterKernels[F](X), 0.0f) << int(F) << " at " << X;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Mapping tables: examples
// ---------------------------------------------------------------------------

TEST(BuildMappingTable, LinearReductionFiveToThreeClampsTheLeftTap) {
  // Scale is (3 - 1) / (5 - 1) = 0.5, so the linear weights are 256 x 0.5 = 128 at the centre and
  // 64 one pixel away. For destination pixel 0 the tap at -1 moves to 0 but stays an entry of its
  // own, so a position can occur twice in a cluster.
  const TMappingTable T = BuildMappingTable(0, 3, 0, 3, 0, 5, sfLinear);
  ASSERT_EQ(T.size(), 3u);
  EXPECT_EQ(T[0], (TCluster{{0, 64}, {0, 128}, {1, 64}}));
}

TEST(BuildMappingTable, SplineEnlargementTwoToFourMiddleEntryAbsorbsTheExcess) {
  // Scale is (4 - 1) / (2 - 1) = 3, and an enlargement leaves the kernel at its own width: 256/6 =
  // 42.67 rounds to 43 and 256 x 2/3 = 170.67 to 171. The excess of 1 comes off the middle entry.
  const TMappingTable T = BuildMappingTable(0, 4, 0, 4, 0, 2, sfSpline);
  ASSERT_EQ(T.size(), 4u);
  // Raw weights 43, 171, 43 sum to 257.
  EXPECT_EQ(T[0], (TCluster{{0, 43}, {0, 170}, {1, 43}}));
}

TEST(BuildMappingTable, OnePixelSourceMapsEveryClusterToIt) {
  for (TStretchFilter F : AllFilters) {
    const TMappingTable T = BuildMappingTable(-2, 9, 1, 4, 7, 8, F);
    ASSERT_EQ(T.size(), 3u);
    for (const TCluster& C : T) EXPECT_EQ(C, (TCluster{{7, 256}}));
  }
}

TEST(BuildMappingTable, OnePixelDestinationTakesTheSourceMiddle) {
  for (TStretchFilter F : AllFilters) {
    EXPECT_EQ(BuildMappingTable(0, 1, 0, 1, 2, 9, F), (TMappingTable{{{5, 256}}}));
    EXPECT_EQ(BuildMappingTable(4, 5, 4, 5, 0, 4, F), (TMappingTable{{{2, 256}}}));
  }
}

TEST(BuildMappingTable, EmptySourceOrClipGivesAnEmptyTable) {
  EXPECT_TRUE(BuildMappingTable(0, 4, 0, 4, 3, 3, sfLinear).empty());
  EXPECT_TRUE(BuildMappingTable(0, 4, 2, 2, 0, 7, sfLinear).empty());
  EXPECT_TRUE(BuildMappingTable(0, 4, 2, 2, 0, 1, sfLinear).empty());
}

TEST(BuildMappingTable, OnePixelDestinationWithTwoClustersIsAnAssertion) {
  try {
    BuildMappingTable(0, 1, 0, 2, 0, 5, sfLinear);
    FAIL() << "no exception";
  } catch (const EAssertionFailed& E) {
    EXPECT_STREQ(E.what(), "Assertion failure");
  }
}

TEST(BuildMappingTable, StrongReductionFallsBackToTheNearestPixel) {
  // 256 x Scale is about 0.26, so every linear weight rounds to 0.
  const TMappingTable T = BuildMappingTable(0, 2, 0, 2, 0, 1000, sfLinear);
  EXPECT_EQ(T, (TMappingTable{{{0, 256}}, {{999, 256}}}));
}

TEST(BuildMappingTable, LanczosCanLeaveTheSmallestPositionOutOfTheFirstCluster) {
  // The clip starts on a whole source position, where every other Lanczos
  // tap has weight 0; the next cluster reaches further left.
  const TMappingTable T = BuildMappingTable(0, 7, 2, 7, 0, 4, sfLanczos);
  // Scale is 6/3 = 2, so destination pixel 2 is centred on 2/2 = 1 and pixel 3 on 1.5, where taps
  // on both sides count. The leftmost source position of a table therefore has to be sought beyond
  // its first cluster.
  ASSERT_EQ(T.size(), 5u);
  EXPECT_EQ(T[0], (TCluster{{1, 256}}));
  EXPECT_EQ(T[1].front().Pos, 0);
}

// ---------------------------------------------------------------------------
// Mapping tables: properties over random ranges
// ---------------------------------------------------------------------------

struct RangeCase {
  std::int32_t DstLo, DstHi, ClipLo, ClipHi, SrcLo, SrcHi;
  std::string Describe() const {
    return "dst " + std::to_string(DstLo) + ".." + std::to_string(DstHi) + " clip " + std::to_string(ClipLo) + ".." +
           std::to_string(ClipHi) + " src " + std::to_string(SrcLo) + ".." + std::to_string(SrcHi);
  }
};

RangeCase RandomRange(std::uint32_t Seed) {
  std::mt19937 Rng(Seed);
  auto Uniform = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  // Mostly everyday sizes, sometimes strong reductions and enlargements.
  const int Shape = Uniform(0, 9);
  const int SrcW = Shape == 0 ? Uniform(100, 800) : Uniform(1, 60);
  const int DstW = Shape == 1 ? Uniform(100, 800) : Uniform(1, 60);
  RangeCase C;
  C.SrcLo = Uniform(-50, 50);
  C.SrcHi = C.SrcLo + SrcW;
  C.DstLo = Uniform(-50, 50);
  C.DstHi = C.DstLo + DstW;
  // ClipLo is at most DstHi - 1, so the range ClipLo + 1..DstHi below is never empty and the clip
  // holds at least one destination pixel. A destination one pixel wide gets a clip of one pixel,
  // which keeps clear of the assertion for two clusters.
  C.ClipLo = C.DstLo + Uniform(0, DstW - 1);
  C.ClipHi = Uniform(C.ClipLo + 1, C.DstHi);
  return C;
}

// The resampler reads a cluster's smallest and largest position from its
// first and last entries, and trusts the sum.
TEST(BuildMappingTable, EveryClusterSumsTo256InsideTheSourceRangeInPositionOrder) {
  for (std::uint32_t Seed = 0; Seed < 800; ++Seed) {
    const RangeCase R = RandomRange(Seed);
    for (TStretchFilter F : AllFilters) {
      const TMappingTable T = BuildMappingTable(R.DstLo, R.DstHi, R.ClipLo, R.ClipHi, R.SrcLo, R.SrcHi, F);
      ASSERT_EQ(T.size(), static_cast<std::size_t>(R.ClipHi - R.ClipLo)) << R.Describe() << " filter " << int(F);
      for (std::size_t k = 0; k < T.size(); ++k) {
        ASSERT_FALSE(T[k].empty()) << R.Describe() << " filter " << int(F) << " cluster " << k;
        int Sum = 0;
        for (std::size_t e = 0; e < T[k].size(); ++e) {
          const TClusterEntry& E = T[k][e];
          Sum += E.Weight;
          if (e > 0) {
            ASSERT_LE(T[k][e - 1].Pos, E.Pos) << R.Describe() << " filter " << int(F) << " cluster " << k;
          }
          ASSERT_GE(E.Pos, R.SrcLo) << R.Describe() << " filter " << int(F) << " cluster " << k;
          ASSERT_LT(E.Pos, R.SrcHi) << R.Describe() << " filter " << int(F) << " cluster " << k;
        }
        ASSERT_EQ(Sum, 256) << R.Describe() << " filter " << int(F) << " cluster " << k;
      }
    }
  }
}

TEST(BuildMappingTable, AClusterDependsOnlyOnItsDestinationPixel) {
  for (std::uint32_t Seed = 0; Seed < 200; ++Seed) {
    const RangeCase R = RandomRange(Seed);
    for (TStretchFilter F : AllFilters) {
      // The whole destination range is passed as its own clip. With DstLo = -3 and ClipLo = 2,
      // Clipped[0] must equal Whole[5]: the clip chooses clusters but must not move the mapping.
      const TMappingTable Whole = BuildMappingTable(R.DstLo, R.DstHi, R.DstLo, R.DstHi, R.SrcLo, R.SrcHi, F);
      const TMappingTable Clipped = BuildMappingTable(R.DstLo, R.DstHi, R.ClipLo, R.ClipHi, R.SrcLo, R.SrcHi, F);
      for (std::size_t k = 0; k < Clipped.size(); ++k)
        ASSERT_EQ(Clipped[k], Whole[k + (R.ClipLo - R.DstLo)])
            << R.Describe() << " filter " << int(F) << " cluster " << k;
    }
  }
}

} // namespace
} // namespace tesra

// ---------------------------------------------------------------------------
// Mapping tables: stored results and the cost of strong reductions
// ---------------------------------------------------------------------------

namespace tesra {
namespace {

// Folds a table into H, xor first and multiply after, so that the order of the words counts. The
// size of each cluster goes in ahead of its entries; without it, an entry that moved from the end
// of one cluster to the start of the next would leave the hash as it was.
std::uint64_t HashTable(std::uint64_t H, const TMappingTable& T) {
  auto Mix = [&H](std::uint32_t V) {
    H ^= V;
    H *= 0x100000001B3ull;
  };
  for (const TCluster& C : T) {
    Mix(static_cast<std::uint32_t>(C.size()));
    for (const TClusterEntry& E : C) {
      Mix(static_cast<std::uint32_t>(E.Pos));
      Mix(static_cast<std::uint32_t>(E.Weight));
    }
  }
  return H;
}

// Random ranges and reductions from everyday to so strong that only a few
// taps (or none) carry weight, hashed together. The stored value was taken
// from the first version of the table builder, which visited every tap of
// the kernel's support: a faster one must give every entry as it did.
TEST(BuildMappingTable, TablesOfEveryStrengthAreTheStoredOnes) {
  std::uint64_t H = 0xCBF29CE484222325ull;
  for (std::uint32_t Seed = 0; Seed < 400; ++Seed) {
    const RangeCase R = RandomRange(Seed + 500);
    for (TStretchFilter F : AllFilters)
      H = HashTable(H, BuildMappingTable(R.DstLo, R.DstHi, R.ClipLo, R.ClipHi, R.SrcLo, R.SrcHi, F));
  }
  // A linear cluster peaks at 256 x Scale, which rounds to 0 once Scale is below 1/512. With 200
  // to 120000 source pixels on 2 to 24 destination pixels, the cases can fall on either side of
  // that limit.
  std::mt19937 Rng(11);
  for (int i = 0; i < 300; ++i) {
    const int SrcW = std::uniform_int_distribution<int>(200, 120000)(Rng);
    const int DstW = std::uniform_int_distribution<int>(2, 24)(Rng);
    const int SrcLo = std::uniform_int_distribution<int>(0, 3000)(Rng);
    for (TStretchFilter F : AllFilters)
      H = HashTable(H, BuildMappingTable(-3, DstW - 3, -3, DstW - 3, SrcLo, SrcLo + SrcW, F));
  }
  EXPECT_EQ(H, 0xF70422E017AF60C3ull) << std::hex << H;
}

// Each cluster of a reduction from 2^31 - 1 pixels to 2 spans about three
// billion source pixels, none of which gets a weight: a builder that visited
// them all would take minutes here.
TEST(BuildMappingTable, ReductionWithoutWeightsCostsNothingPerTap) {
  // The last position, 2^31 - 2, has no single-precision value: floats just below 2^31 are 128
  // apart and the nearest one is 2^31 itself, past the source. The second cluster shows that the
  // builder still ends on a pixel inside the range.
  for (TStretchFilter F : AllFilters) {
    const TMappingTable T = BuildMappingTable(0, 2, 0, 2, 0, INT32_MAX, F);
    EXPECT_EQ(T, (TMappingTable{{{0, 256}}, {{INT32_MAX - 1, 256}}})) << "filter " << int(F);
  }
}

} // namespace
} // namespace tesra

// ---------------------------------------------------------------------------
// Mapping tables: the builder against its extended-precision twin
// ---------------------------------------------------------------------------

namespace tesra {
namespace {

void ExpectLikeTheTwin(std::int32_t DstLo, std::int32_t DstHi, std::int32_t ClipLo, std::int32_t ClipHi,
                       std::int32_t SrcLo, std::int32_t SrcHi, TStretchFilter F) {
  ASSERT_EQ(BuildMappingTable(DstLo, DstHi, ClipLo, ClipHi, SrcLo, SrcHi, F),
            detail::BuildMappingTableReference(DstLo, DstHi, ClipLo, ClipHi, SrcLo, SrcHi, F))
      << "dst " << DstLo << ".." << DstHi << " clip " << ClipLo << ".." << ClipHi << " src " << SrcLo << ".." << SrcHi
      << " filter " << int(F);
}

// Every pair of sizes up to 64 on both sides, and from there to 520 (the
// reductions and enlargements the transfer page reaches) a spread of them,
// at origin 0 and at a shifted one.
TEST(BuildMappingTable, EqualsTheTwinForEverySmallSize) {
  for (int SrcW = 1; SrcW <= 520; SrcW += SrcW < 64 ? 1 : 29)
    for (int DstW = 1; DstW <= 520; DstW += DstW < 64 ? 1 : 31)
      for (TStretchFilter F : AllFilters) {
        ExpectLikeTheTwin(0, DstW, 0, DstW, 0, SrcW, F);
        if (::testing::Test::HasFatalFailure()) return;
      }
  for (int SrcW = 1; SrcW <= 300; SrcW += 7)
    for (int DstW = 1; DstW <= 300; DstW += 9)
      for (TStretchFilter F : AllFilters) {
        ExpectLikeTheTwin(-17, DstW - 17, -17 + DstW / 3, DstW - 17, 29, 29 + SrcW, F);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

// Random ranges anywhere in the 32-bit range, of every strength of
// reduction and enlargement, with clips: where double cannot be shown to
// hold a cluster's values the builder takes the extended form, so it must
// agree everywhere.
TEST(BuildMappingTable, EqualsTheTwinOnWideRandomRanges) {
  std::mt19937 Rng(19);
  auto Uniform = [&](std::int64_t Lo, std::int64_t Hi) {
    return std::uniform_int_distribution<std::int64_t>(Lo, Hi)(Rng);
  };
  for (int i = 0; i < 6000; ++i) {
    const int Shape = static_cast<int>(Uniform(0, 5));
    // Widths from a few pixels to a few hundred thousand, ratios up to
    // beyond the point where no weight is left.
    const std::int64_t SrcW = Shape == 0 ? Uniform(1, 40) : Uniform(1, std::int64_t{1} << Uniform(1, 18));
    const std::int64_t DstW = Shape == 1 ? Uniform(1, 40) : Uniform(1, std::int64_t{1} << Uniform(1, 12));
    const std::int64_t Far = Shape == 2 ? (std::int64_t{1} << 30) : Shape == 3 ? 100000 : 100;
    const std::int64_t SrcLo = Uniform(-Far, Far), DstLo = Uniform(-Far, Far);
    const std::int64_t ClipLo = DstLo + Uniform(0, std::min<std::int64_t>(DstW - 1, 300));
    const std::int64_t ClipHi = std::min(DstLo + DstW, ClipLo + Uniform(1, 300));
    const TStretchFilter F = AllFilters[Uniform(0, 4)];
    ExpectLikeTheTwin(static_cast<std::int32_t>(DstLo), static_cast<std::int32_t>(DstLo + DstW),
                      static_cast<std::int32_t>(ClipLo), static_cast<std::int32_t>(ClipHi),
                      static_cast<std::int32_t>(SrcLo), static_cast<std::int32_t>(SrcLo + SrcW), F);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Strong reductions, where only the taps near a centre carry weight and the
// builder skips the rest: at every ratio from 2 to 600 the table is the
// twin's.
TEST(BuildMappingTable, EqualsTheTwinAtEveryStrongReduction) {
  for (int Ratio = 2; Ratio <= 600; Ratio += Ratio < 100 ? 1 : 3)
    for (TStretchFilter F : AllFilters) {
      ExpectLikeTheTwin(0, 7, 0, 7, 3, 3 + 6 * Ratio + 1, F);
      ExpectLikeTheTwin(0, 5, 1, 4, 0, 4 * Ratio + Ratio / 3, F);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// Whole-number ratios, where every cluster is the first one moved and only
// that one is computed: at the
// source's edges (clamped), far from the origin (up to where the centres
// leave the whole numbers of single precision) and clipped.
TEST(BuildMappingTable, EqualsTheTwinAtWholeRatios) {
  for (int Ratio = 1; Ratio <= 64; Ratio += Ratio < 16 ? 1 : 4)
    for (int DstW : {2, 3, 17, 64})
      for (int SrcLo : {0, 7, -1000, 16777216 - 64 * 63 - 1})
        for (TStretchFilter F : AllFilters) {
          const int SrcHi = SrcLo + Ratio * (DstW - 1) + 1;
          ExpectLikeTheTwin(0, DstW, 0, DstW, SrcLo, SrcHi, F);
          ExpectLikeTheTwin(-4, DstW - 4, -4 + DstW / 2, DstW - 4, SrcLo, SrcHi, F);
          if (::testing::Test::HasFatalFailure()) return;
          // Only the first cluster's taps are computed, where the ratio is
          // whole also in single precision (1 / (1 / 7) is not 7 there).
          const float Step = static_cast<float>(1.0L / static_cast<float>(1.0L / Ratio));
          if (Step == std::floor(Step)) {
            ASSERT_LE(detail::MappingTableCost(0, DstW, 0, DstW, SrcLo, SrcHi, F, false).TapsComputed,
                      2 * 3 * Ratio + 3)
                << "ratio " << Ratio << " to " << DstW << " from " << SrcLo << " filter " << int(F);
          }
        }
}

// The reach is an upper bound of where each kernel's value can reach the
// threshold: checked on a fine grid of arguments, beyond the reach every
// value stays below it.
TEST(KernelReach, NoKernelValueBeyondTheReachReachesTheThreshold) {
  for (TStretchFilter F : AllFilters)
    for (double T = 0.002; T < 1.2; T += 0.004) {
      const double Reach = detail::KernelReach(F, T);
      ASSERT_LE(Reach, FilterRadii[F]);
      for (float X = std::max(0.0f, static_cast<float>(Reach)); X <= FilterRadii[F]; X += 1.0f / 4096) {
        if (Reach < 0.0 || X > Reach) {
          ASSERT_LT(std::fabs(FilterKernels[F](X)), T) << int(F) << " at " << X;
        }
      }
    }
}

// A reduction by 511 (every weight a few units at most): the builder
// computes about as many taps as the table keeps, where visiting the whole
// support cost 2 x 3 x 511 per destination pixel with the Lanczos kernel
// and made a table of 65536 pixels take most of a minute.
TEST(BuildMappingTable, CostFollowsTheTapsThatCarryWeight) {
  struct Case {
    std::int32_t SrcW, DstW;
  };
  for (const Case& C : {Case{511 * 255 + 1, 256}, Case{300 * 99 + 1, 100}, Case{40 * 63 + 1, 64}})
    for (TStretchFilter F : AllFilters) {
      const detail::TMappingCost Cost = detail::MappingTableCost(0, C.DstW, 0, C.DstW, 0, C.SrcW, F, false);
      // The reach is a bound, not the exact edge of the weights: within
      // twice the taps kept, and a few of rounding at either end of a cluster.
      EXPECT_LE(Cost.TapsComputed, 2 * Cost.Entries + 10 * C.DstW)
          << "filter " << int(F) << " from " << C.SrcW << " to " << C.DstW << ": " << Cost.TapsComputed
          << " taps computed for " << Cost.Entries << " entries";
    }
}

// What the check above would have found in the first builder, which is the
// twin: its cost follows the support, not the weights.
TEST(BuildMappingTable, TheTwinComputesTheWholeSupport) {
  const detail::TMappingCost Cost = detail::MappingTableCost(0, 256, 0, 256, 0, 511 * 255 + 1, sfLanczos, true);
  EXPECT_GT(Cost.TapsComputed, 256 * 6 * 500);
  EXPECT_LT(Cost.Entries, 256 * 100);
}

} // namespace
} // namespace tesra

namespace tesra {
namespace {

// The 16-bit vertical pass of each level against the plain column loop, for
// every width up to 80 and both shifts of the records (so that every vector
// step, the steps at either end of a row that take its pixels a lane up or
// down, the last one that overlaps the step before and the plain loop of
// narrow rows all run), on random rows and random weights within the
// pass's condition (none negative, at most 257 in all). Only the slots of
// the row's columns are compared: the others hold no column.
class VerticalU16Levels : public simdtest::LevelTest {};

// The slots of the row's columns in two sets of records.
testing::AssertionResult RecordColumnsEqual(const std::vector<std::int16_t>& Actual,
                                            const std::vector<std::int16_t>& Expected, int Columns, int Shift) {
  for (int x = 0; x < Columns; ++x)
    for (int Lane = 0; Lane < 4; ++Lane) {
      const std::size_t Slot =
          tesra::transforms::RecordLanes * static_cast<std::size_t>((x + Shift) / 2) + (x + Shift) % 2 + 2 * Lane;
      if (Actual[Slot] != Expected[Slot])
        return testing::AssertionFailure() << Columns << " columns, shift " << Shift << ", column " << x << ", lane "
                                           << Lane << ": " << Actual[Slot] << " for " << Expected[Slot];
    }
  return testing::AssertionSuccess();
}
INSTANTIATE_TEST_SUITE_P(Levels, VerticalU16Levels, simdtest::LevelValues(), simdtest::LevelParamName);

TEST_P(VerticalU16Levels, EqualsThePlainColumnsAtEveryWidthAndShift) {
  using tesra::transforms::RecordLanes;
  const auto Pass = tesra::transforms::TransformRoutines.ResampleVerticalU16;
  if (Pass == nullptr) GTEST_SKIP() << "the plain routines have no 16-bit vertical pass";
  std::mt19937 Rng(1234);
  for (int Shift = 0; Shift < 2; ++Shift)
    for (int Columns = 1; Columns <= 80; ++Columns)
      for (int Trial = 0; Trial < 8; ++Trial) {
        const int TapCount = 1 + static_cast<int>(Rng() % 6);
        std::vector<std::vector<TColor32>> Rows(static_cast<std::size_t>(TapCount));
        std::vector<tesra::transforms::TRowTap> Taps;
        int Left = 257;
        for (auto& Row : Rows) {
          Row.resize(static_cast<std::size_t>(Columns));
          for (TColor32& P : Row) P = static_cast<TColor32>(Rng());
          const int Weight = static_cast<int>(Rng() % static_cast<unsigned>(Left + 1));
          Left -= Weight;
          Taps.push_back({Row.data(), Weight});
        }
        const std::size_t Lanes = RecordLanes * static_cast<std::size_t>((Columns + Shift) / 2 + 1);
        std::vector<std::int16_t> Expected(Lanes, 0x1234), Actual(Lanes, 0x1234);
        tesra::transforms::ResampleVerticalU16Tail(Taps.data(), TapCount, 0, Columns, Shift, Expected.data());
        Pass(Taps.data(), TapCount, Columns, Shift, Actual.data());
        ASSERT_TRUE(RecordColumnsEqual(Actual, Expected, Columns, Shift)) << TapCount << " taps";
      }
}

// Rows of Columns random pixels, or of 255s where Full, two per pair, and
// their byte pairs at the edges of their condition: each weight at most
// 127 (the largest that fits where Largest), each pair at most 128, at
// most 257 in all; rows of a pair may be one row. Taps receives each
// pair's two taps where given.
struct TRandomPairs {
  std::vector<std::vector<TColor32>> Rows;
  std::vector<tesra::transforms::TRowBytePair> Pairs;
};
TRandomPairs RandomBytePairs(std::mt19937& Rng, int PairCount, int Columns, bool Full, bool Largest,
                             std::vector<tesra::transforms::TRowTap>* Taps = nullptr) {
  auto Pick = [&Rng](int Max) { return Max <= 0 ? 0 : static_cast<int>(Rng() % static_cast<unsigned>(Max + 1)); };
  TRandomPairs R;
  R.Rows.resize(static_cast<std::size_t>(2 * PairCount));
  for (auto& Row : R.Rows) {
    Row.resize(static_cast<std::size_t>(Columns));
    for (TColor32& P : Row) P = Full ? 0xFFFFFFFFu : static_cast<TColor32>(Rng());
  }
  int Left = 257;
  for (int p = 0; p < PairCount; ++p) {
    const int W0 = Largest ? std::min(127, Left) : Pick(std::min(127, Left));
    const int W1 = Pick(std::min({127, 128 - W0, Left - W0}));
    Left -= W0 + W1;
    const TColor32* R0 = R.Rows[2 * p].data();
    const TColor32* R1 = Rng() % 4 == 0 ? R0 : R.Rows[2 * p + 1].data();
    R.Pairs.push_back({R0, R1, W0 | (W1 << 8)});
    if (Taps != nullptr) {
      Taps->push_back({R0, W0});
      Taps->push_back({R1, W1});
    }
  }
  return R;
}

// The byte-pair form of the pass (two rows per multiply-add) against the
// plain column loop of its taps, in the same widths and shifts, with pairs
// at the edges of its condition: each weight at most 127, each pair at
// most 128, at most 257 in all; rows of a pair may be one row.
TEST_P(VerticalU16Levels, BytePairsEqualThePlainColumnsOfTheirTaps) {
  using tesra::transforms::RecordLanes;
  using tesra::transforms::TRowBytePair;
  using tesra::transforms::TRowTap;
  const auto Pass = tesra::transforms::TransformRoutines.ResampleVerticalBytePairs;
  if (Pass == nullptr) GTEST_SKIP() << "this level has no byte-pair vertical pass";
  std::mt19937 Rng(4321);
  for (int Shift = 0; Shift < 2; ++Shift)
    for (int Columns = 1; Columns <= 80; ++Columns)
      for (int Trial = 0; Trial < 8; ++Trial) {
        const int PairCount = 1 + static_cast<int>(Rng() % 5);
        std::vector<TRowTap> Taps;
        const TRandomPairs Random = RandomBytePairs(Rng, PairCount, Columns, Trial % 3 == 0, Trial % 2 == 0, &Taps);
        const std::vector<TRowBytePair>& Pairs = Random.Pairs;
        const std::size_t Lanes = RecordLanes * static_cast<std::size_t>((Columns + Shift) / 2 + 1);
        std::vector<std::int16_t> Expected(Lanes, 0x1234), Actual(Lanes, 0x1234);
        tesra::transforms::ResampleVerticalU16Tail(Taps.data(), static_cast<int>(Taps.size()), 0, Columns, Shift,
                                                   Expected.data());
        Pass(Pairs.data(), PairCount, Columns, Shift, Actual.data());
        ASSERT_TRUE(RecordColumnsEqual(Actual, Expected, Columns, Shift)) << PairCount << " pairs";
      }
}

// The vector form of the linear tables' four-cluster step against its
// twin: centres near and far from the origin (positive and negative, on and
// between whole numbers, some beyond the exact range), windows from under
// one tap to the widest it takes, every count of taps and of groups.
TEST_P(VerticalU16Levels, LinearTapsFourEqualTheScalarTwin) {
  using tesra::transforms::LinearFourTaps;
  using tesra::transforms::TLinearFour;
  using tesra::transforms::TLinearTaps;
  const auto Four = tesra::transforms::TransformRoutines.LinearTapsFour;
  if (Four == nullptr) GTEST_SKIP() << "this level builds the tables one cluster at a time";
  std::mt19937 Rng(2718);
  std::uniform_real_distribution<double> Unit(0.0, 1.0);
  int Exact = 0;
  for (int Trial = 0; Trial < 20000; ++Trial) {
    const double Scale = Trial % 7 == 0 ? 0.5 : Unit(Rng) * 0.999 + 0.001;
    const double Step = static_cast<float>(1.0 / Scale);
    const double N = std::floor((Unit(Rng) - 0.1) * 1e5);
    // Every fourth set of centres around 0, where the test of exactness
    // turns on the radius.
    const double Origin = Trial % 4 == 3   ? std::floor(-(N + 1.5) * Step + (Unit(Rng) - 0.5) * 8.0)
                          : Trial % 3 == 0 ? 0.0
                                           : std::floor((Unit(Rng) - 0.5) * (Trial % 3 == 1 ? 2e3 : 2e8));
    const TLinearTaps T{
        Step, Origin, Unit(Rng) * 3.45, Scale, 256.0 * Scale, static_cast<float>(Step), 1 + Trial % LinearFourTaps};
    // Groups side by side, each held to the twin at its own clusters.
    const int Groups = 1 + Trial % tesra::transforms::LinearFourGroups;
    TLinearFour Computed[tesra::transforms::LinearFourGroups]{};
    Four(N, T, Computed, Groups);
    for (int g = 0; g < Groups; ++g) {
      TLinearFour Expected{};
      const TLinearFour& Actual = Computed[g];
      tesra::transforms::LinearTapsFourScalar(N + 4.0 * g, T, Expected);
      for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Actual.Centre[i], Expected.Centre[i]) << "trial " << Trial;
        ASSERT_EQ(Actual.Exact[i], Expected.Exact[i]) << "trial " << Trial << " centre " << Expected.Centre[i];
        if (!Expected.Exact[i]) continue;
        ++Exact;
        ASSERT_EQ(Actual.JLo[i], Expected.JLo[i]) << "trial " << Trial << " centre " << Expected.Centre[i];
        ASSERT_EQ(Actual.JHi[i], Expected.JHi[i]) << "trial " << Trial << " centre " << Expected.Centre[i];
        for (int t = 0; t < T.Taps; ++t)
          ASSERT_EQ(Actual.W[t][i], Expected.W[t][i])
              << "trial " << Trial << " centre " << Expected.Centre[i] << " tap " << t;
      }
    }
  }
  // Both kinds of centre met.
  EXPECT_GT(Exact, 100000);
  EXPECT_LT(Exact, 200000);
}

// The fused row of a linear reduction by two (both passes at once, the
// records kept in registers) against the byte-pair vertical pass and the
// 16-bit horizontal pass it stands for, on tables of its layout (pixel i
// on records i and i + 1, the first record's first column and the last
// record's second unused) whose weights are each pixel's own, adding up to
// 256, so that every pixel's weights must meet its records; pairs at the
// edges of their condition as above, one to four of them, and rows of 255s.
class FusedRowLevels : public simdtest::LevelTest {};
INSTANTIATE_TEST_SUITE_P(Levels, FusedRowLevels, simdtest::LevelValues(), simdtest::LevelParamName);

TEST_P(FusedRowLevels, EqualsTheTwoPassesItJoins) {
  using tesra::transforms::RecordLanes;
  using tesra::transforms::TRowBytePair;
  const tesra::transforms::TTransformRoutines& R = tesra::transforms::TransformRoutines;
  if (R.ResampleRowBytePairs == nullptr) GTEST_SKIP() << "this level has no fused row pass";
  std::mt19937 Rng(2468);
  auto Pick = [&Rng](int Max) { return Max <= 0 ? 0 : static_cast<int>(Rng() % static_cast<unsigned>(Max + 1)); };
  for (int Count = 8; Count <= 96; Count += 8)
    for (int Trial = 0; Trial < 12; ++Trial) {
      const int Columns = 2 * Count;
      const int PairCount = 1 + static_cast<int>(Rng() % 4);
      const TRandomPairs Random = RandomBytePairs(Rng, PairCount, Columns, Trial % 3 == 0, Trial % 2 == 0);
      const std::vector<TRowBytePair>& Pairs = Random.Pairs;
      // The table: each record's weight word four times, pixels i and i + 1
      // (i even) side by side; every bias 128 x 65536.
      std::vector<std::int32_t> Record(static_cast<std::size_t>(Count)), Weights(8 * static_cast<std::size_t>(Count));
      std::vector<std::int32_t> Bias(4 * static_cast<std::size_t>(Count), 128 * 65536);
      for (int i = 0; i < Count; ++i) {
        Record[static_cast<std::size_t>(i)] = RecordLanes * i;
        int W[4];
        int Rest = 256;
        for (int c = 0; c < 3; ++c) {
          W[c] = (i == 0 && c == 0) ? 0 : Pick(Rest);
          Rest -= W[c];
        }
        W[3] = Rest;
        if (i == Count - 1) W[2] += std::exchange(W[3], 0);
        for (int q = 0; q < 2; ++q)
          for (int c = 0; c < 4; ++c)
            Weights[static_cast<std::size_t>(((i / 2) * 2 + q) * 8 + (i % 2) * 4 + c)] =
                W[2 * q] | (W[2 * q + 1] << 16);
      }
      const tesra::transforms::TPackedColumns Map{Record.data(), Weights.data(), Bias.data(), 2, true, true};
      std::vector<std::int16_t> Records(RecordLanes * static_cast<std::size_t>(Count + 1), 0);
      std::vector<TColor32> Expected(static_cast<std::size_t>(Count)), Actual(static_cast<std::size_t>(Count));
      R.ResampleVerticalBytePairs(Pairs.data(), PairCount, Columns, 1, Records.data());
      R.ResampleHorizontalU16(Map, Records.data(), Expected.data(), Count);
      std::vector<std::int32_t> Arranged = Weights;
      R.ArrangeRowBytePairs(Arranged.data(), Count);
      const tesra::transforms::TPackedColumns Fused{Record.data(), Arranged.data(), Bias.data(), 2, true, true};
      R.ResampleRowBytePairs(Pairs.data(), PairCount, Fused, Actual.data(), Count);
      ASSERT_EQ(Actual, Expected) << Count << " pixels, " << PairCount << " pairs, trial " << Trial;
    }
}

} // namespace
} // namespace tesra
