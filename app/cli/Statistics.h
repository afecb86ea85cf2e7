// The statistics behind a comparison of two runs and behind the fits of a
// sweep: a seeded bootstrap interval of the ratio of medians, the
// Mann-Whitney U test, a least-squares line and the places where a line's
// slope changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tesrabench {

// Below this many samples in either run the rank test says nothing worth
// reporting, so no p-value is given.
constexpr std::size_t MinSamplesForTest = 5;
// A p-value below this counts as a real difference.
constexpr long double SignificanceLevel = 0.05L;

// Median of New over median of Old, with a percentile bootstrap interval:
// Resamples draws of each run with replacement, from a generator seeded by
// Seed, so that the same samples always give the same interval.
struct TRatioInterval {
  long double Ratio = 0;
  long double Low = 0;
  long double High = 0;
};
TRatioInterval BootstrapRatio(const std::vector<long double>& Old, const std::vector<long double>& New,
                              std::uint64_t Seed, int Resamples = 4000, long double Confidence = 0.95L);

// The two-sided Mann-Whitney U test. U counts the pairs (a, b) with a > b,
// ties as halves. P is exact where no value ties and the runs are small, else
// from the normal approximation with the tie and continuity corrections.
struct TRankTest {
  long double U = 0;
  long double P = 1;
  bool Exact = false;
};
TRankTest MannWhitneyU(const std::vector<long double>& A, const std::vector<long double>& B);

enum TVerdict { vdNoChange, vdSlower, vdFaster };
// "no change", "slower", "faster".
std::string VerdictText(TVerdict Verdict);

struct TSampleComparison {
  TRatioInterval Ratio;
  std::size_t OldCount = 0;
  std::size_t NewCount = 0;
  // False where a run has fewer than MinSamplesForTest samples.
  bool Tested = false;
  TRankTest Test;
  TVerdict Verdict = vdNoChange;
};
// Rates of one test in two runs (higher is faster). Slower only where the
// whole interval lies below 1 - Noise and p is below the significance
// level; faster where it lies above 1 + Noise likewise; else no change.
TSampleComparison CompareSamples(const std::vector<long double>& Old, const std::vector<long double>& New,
                                 long double Noise, std::uint64_t Seed);

// A seed for the bootstrap of one test, from its identity: each test draws
// its own numbers, and the same test always the same ones.
std::uint64_t SeedOf(const std::string& Key);

// y = Intercept + Slope * x by least squares; Valid needs two distinct x.
// Relative weighs each point by 1 / y^2, so that the residuals count as
// fractions of y: timings err in proportion to their size, and a plain fit
// would let the largest sizes decide the fixed cost alone.
struct TLineFit {
  long double Intercept = 0;
  long double Slope = 0;
  bool Valid = false;
};
TLineFit FitLine(const std::vector<long double>& X, const std::vector<long double>& Y, bool Relative = false);

// The x of each inner point (points in increasing x) where the slope of
// the next segment exceeds the previous one's by more than Factor: for time
// per call against pixels, where a cache fills and each pixel costs more.
std::vector<long double> SlopeChanges(const std::vector<long double>& X, const std::vector<long double>& Y,
                                      long double Factor = 1.5L);

} // namespace tesrabench
