#include <gtest/gtest.h>

#include <vector>

#include "app/cli/Statistics.h"

namespace tesrabench {
namespace {

using TSamples = std::vector<long double>;

// Values worked by hand: exact U distributions from the count of
// arrangements (252 for two runs of five), the tied case from the normal
// approximation with the tie and continuity corrections.
TEST(MannWhitneyTest, MatchesHandWorkedValues) {
  struct TCase {
    const char* Name;
    TSamples A, B;
    long double U, P;
    bool Exact;
  } cases[] = {
      {"apart, A above", {6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}, 25, 2.0L / 252, true},
      {"apart, A below", {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, 0, 2.0L / 252, true},
      {"interleaved", {1, 3, 5, 7, 9}, {2, 4, 6, 8, 10}, 10, 2.0L * 87 / 252, true},
      {"three tied", {1, 2, 2, 3, 4}, {2, 5, 6, 7, 8}, 3, 0.0570079L, false},
      {"all the same", {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, 12.5L, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRankTest test = MannWhitneyU(c.A, c.B);
    EXPECT_NEAR(static_cast<double>(test.U), static_cast<double>(c.U), 1e-12);
    EXPECT_NEAR(static_cast<double>(test.P), static_cast<double>(c.P), 1e-6);
    EXPECT_EQ(test.Exact, c.Exact);
  }
}

TEST(BootstrapTest, SameSamplesAndSeedGiveTheSameInterval) {
  const TSamples old = {100, 102, 98, 101, 99, 103, 97};
  const TSamples now = {90, 93, 88, 91, 92, 89, 94};
  const TRatioInterval first = BootstrapRatio(old, now, 42);
  const TRatioInterval second = BootstrapRatio(old, now, 42);
  EXPECT_EQ(first.Low, second.Low);
  EXPECT_EQ(first.High, second.High);
  // The point estimate is the ratio of the medians: 91 / 100.
  EXPECT_NEAR(static_cast<double>(first.Ratio), 0.91, 1e-15);
  EXPECT_LE(first.Low, first.Ratio);
  EXPECT_GE(first.High, first.Ratio);
  // The interval cannot reach beyond the extreme ratios of the samples.
  EXPECT_GE(first.Low, 88.0L / 103);
  EXPECT_LE(first.High, 94.0L / 97);
}

TEST(BootstrapTest, SingleSamplesGiveTheirRatio) {
  const TRatioInterval interval = BootstrapRatio({10}, {5}, 1);
  EXPECT_EQ(interval.Ratio, 0.5L);
  EXPECT_EQ(interval.Low, 0.5L);
  EXPECT_EQ(interval.High, 0.5L);
}

TEST(CompareSamplesTest, VerdictFollowsIntervalNoiseAndP) {
  const TSamples base = {1000, 1010, 990, 1005, 995, 1002, 998, 1008};
  auto scaled = [&](long double Factor) {
    TSamples out;
    for (long double v : base) out.push_back(v * Factor);
    return out;
  };
  struct TCase {
    const char* Name;
    TSamples Old, New;
    long double Noise;
    TVerdict Verdict;
    bool Tested;
  } cases[] = {
      {"identical runs", base, base, 0.02L, vdNoChange, true},
      {"20 % slower", base, scaled(0.8L), 0.02L, vdSlower, true},
      {"20 % faster", base, scaled(1.2L), 0.02L, vdFaster, true},
      // Certainly different, but less than the noise threshold.
      {"1 % slower, 2 % noise", base, scaled(0.99L), 0.02L, vdNoChange, true},
      {"too few samples", {1000, 1001}, {500, 501}, 0.02L, vdNoChange, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSampleComparison comparison = CompareSamples(c.Old, c.New, c.Noise, SeedOf(c.Name));
    EXPECT_EQ(comparison.Verdict, c.Verdict);
    EXPECT_EQ(comparison.Tested, c.Tested);
    if (c.Verdict != vdNoChange) {
      EXPECT_LT(comparison.Test.P, SignificanceLevel);
    }
  }
}

TEST(CompareSamplesTest, IdenticalSamplesGiveRatioOneAndPOne) {
  const TSamples runs = {5, 6, 7, 8, 9, 10};
  const TSampleComparison comparison = CompareSamples(runs, runs, 0.02L, 7);
  EXPECT_EQ(comparison.Ratio.Ratio, 1);
  EXPECT_LE(comparison.Ratio.Low, 1);
  EXPECT_GE(comparison.Ratio.High, 1);
  EXPECT_NEAR(static_cast<double>(comparison.Test.P), 1.0, 1e-12);
}

TEST(FitLineTest, LeastSquaresByHand) {
  // Mean x 2, mean y 10/3; Sxx 2, Sxy 3: slope 3/2, intercept 1/3.
  const TLineFit fit = FitLine({1, 2, 3}, {2, 3, 5});
  ASSERT_TRUE(fit.Valid);
  EXPECT_NEAR(static_cast<double>(fit.Slope), 1.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(fit.Intercept), 1.0 / 3, 1e-15);
  // Weighed by 1 / y^2 (1/4, 1/9, 1/25): slope 87/65, intercept 3/5.
  const TLineFit relative = FitLine({1, 2, 3}, {2, 3, 5}, true);
  EXPECT_NEAR(static_cast<double>(relative.Slope), 87.0 / 65, 1e-15);
  EXPECT_NEAR(static_cast<double>(relative.Intercept), 0.6, 1e-15);
  EXPECT_FALSE(FitLine({4}, {1}).Valid);
  EXPECT_FALSE(FitLine({4, 4}, {1, 2}).Valid);
}

TEST(SlopeChangesTest, MarksWhereTheCostPerPixelChanges) {
  EXPECT_EQ(SlopeChanges({1, 2, 3, 4, 5}, {1, 2, 3, 5, 7}), (TSamples{3}));
  EXPECT_EQ(SlopeChanges({1, 2, 3, 4}, {1, 3, 5, 7}), TSamples{});
  // A fall in the cost per pixel is no cache filling; repeated x is passed over.
  EXPECT_EQ(SlopeChanges({1, 2, 3, 3, 4}, {1, 5, 6, 6, 7}), TSamples{});
  EXPECT_EQ(SlopeChanges({1, 2, 3, 3, 4, 5}, {1, 2, 3, 3, 4, 6}), (TSamples{4}));
}

} // namespace
} // namespace tesrabench
