/*
 * Decides whether two sets of measured rates really differ, and fits lines to measured points. A
 * comparison joins two views of the same samples: a bootstrap interval for the ratio of their
 * medians, which says how large the change is, and a rank test, which says how likely chance alone
 * would give it. The random draws come from a generator seeded by the caller, so equal input gives
 * equal results. The line fit and the search for slope changes stand apart from this and share no
 * state with it.
 */
#include "app/cli/Statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/core/BenchHarness.h"

namespace tesrabench {

namespace {

// SplitMix64: a small generator whose output is fixed by its seed on every
// compiler and library, unlike the standard distributions.
class TSplitMix {
public:
  explicit TSplitMix(std::uint64_t Seed) : FState(Seed) {}
  std::uint64_t Next() {
    // The state steps by a fixed odd constant and the lines below only scramble a copy; unsigned
    // overflow wraps, which the generator relies on.
    std::uint64_t z = (FState += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, Bound): the bias of the remainder is below 2^-50 for
  // the sample counts a run has.
  std::size_t Below(std::size_t Bound) { return static_cast<std::size_t>(Next() % Bound); }

private:
  std::uint64_t FState;
};

// Draws with replacement until To is full, so To's size sets the sample size. From must not be
// empty, or Below would divide by zero.
void Resample(const std::vector<long double>& From, std::vector<long double>& To, TSplitMix& Random) {
  for (long double& value : To) value = From[Random.Below(From.size())];
}

// The sorted value at fraction Q (0..1), interpolated between neighbours.
long double Quantile(const std::vector<long double>& Sorted, long double Q) {
  // Sorted must not be empty, or the size minus one wraps. For five values and Q = 0.1 the
  // position is 0.4: four tenths of the way from the first value to the second.
  const long double position = Q * static_cast<long double>(Sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(position));
  // At Q = 1 there is no upper neighbour, so the last value serves as both.
  const std::size_t above = std::min(below + 1, Sorted.size() - 1);
  const long double fraction = position - static_cast<long double>(below);
  return Sorted[below] + (Sorted[above] - Sorted[below]) * fraction;
}

// The chance that a standard normal value exceeds Z; erfc keeps small tails precise where 1 minus
// the distribution would round to 0.
long double NormalTail(long double Z) { return 0.5L * std::erfc(Z / std::sqrt(2.0L)); }

// Largest runs whose exact U distribution is counted; the table grows with
// the product of the sizes and the count of U values.
constexpr std::size_t MaxExactRun = 25;

// P(U <= u) for every u, with no ties, from the count of arrangements:
// the largest of all values is either A's (beating all of B) or B's.
std::vector<long double> ExactCumulative(std::size_t M, std::size_t N) {
  const std::size_t top = M * N;
  // ways[m][n][u], kept as one plane per m.
  std::vector<std::vector<std::vector<long double>>> ways(
      M + 1, std::vector<std::vector<long double>>(N + 1, std::vector<long double>(top + 1, 0)));
  for (std::size_t m = 0; m <= M; ++m) {
    for (std::size_t n = 0; n <= N; ++n) {
      if (m == 0 || n == 0) {
        // With one side empty there is a single arrangement, and its U is 0.
        ways[m][n][0] = 1;
        continue;
      }
      // If the largest value is A's, it beats all n of B and adds n to U; if it is B's, it adds
      // nothing. For M = N = 2 the counts for U = 0 to 4 are 1, 1, 2, 1, 1.
      for (std::size_t u = 0; u <= m * n; ++u) ways[m][n][u] = (u >= n ? ways[m - 1][n][u - n] : 0) + ways[m][n - 1][u];
    }
  }
  std::vector<long double> cumulative(top + 1);
  const long double total = std::accumulate(ways[M][N].begin(), ways[M][N].end(), 0.0L);
  long double sum = 0;
  for (std::size_t u = 0; u <= top; ++u) cumulative[u] = (sum += ways[M][N][u]) / total;
  return cumulative;
}

} // namespace

// Returns New's median over Old's with a percentile interval around it. Without enough data to
// resample, the interval shrinks to the ratio itself; an old median of 0 gives ratio 0.
TRatioInterval BootstrapRatio(const std::vector<long double>& Old, const std::vector<long double>& New,
                              std::uint64_t Seed, int Resamples, long double Confidence) {
  TRatioInterval interval;
  if (Old.empty() || New.empty()) return interval;
  const long double oldMedian = Median(Old);
  interval.Ratio = oldMedian > 0 ? Median(New) / oldMedian : 0;
  interval.Low = interval.High = interval.Ratio;
  if (Resamples < 1 || (Old.size() < 2 && New.size() < 2)) return interval;
  TSplitMix random(Seed);
  std::vector<long double> oldDraw(Old.size()), newDraw(New.size()), ratios;
  ratios.reserve(static_cast<std::size_t>(Resamples));
  for (int i = 0; i < Resamples; ++i) {
    Resample(Old, oldDraw, random);
    Resample(New, newDraw, random);
    const long double base = Median(oldDraw);
    // Draws whose old median is 0 have no ratio and are dropped, so there may be fewer ratios than
    // Resamples.
    if (base > 0) ratios.push_back(Median(newDraw) / base);
  }
  if (ratios.empty()) return interval;
  std::sort(ratios.begin(), ratios.end());
  // A Confidence of 0.95 cuts 0.025 off each end of the sorted ratios.
  const long double tail = (1.0L - Confidence) / 2.0L;
  interval.Low = Quantile(ratios, tail);
  interval.High = Quantile(ratios, 1.0L - tail);
  return interval;
}

// U counts the pairs in which A's value is larger, a tie counting one half. P is two-sided: exact
// for small samples without ties, otherwise from the normal approximation.
TRankTest MannWhitneyU(const std::vector<long double>& A, const std::vector<long double>& B) {
  TRankTest test;
  const std::size_t m = A.size(), n = B.size();
  if (m == 0 || n == 0) return test;
  // Ranks of the pooled values, ties sharing their mean rank.
  std::vector<std::pair<long double, bool>> pooled;
  for (long double a : A) pooled.push_back({a, true});
  for (long double b : B) pooled.push_back({b, false});
  std::sort(pooled.begin(), pooled.end(), [](const auto& L, const auto& R) { return L.first < R.first; });
  long double rankSumA = 0, tieTerm = 0;
  bool ties = false;
  for (std::size_t i = 0; i < pooled.size();) {
    std::size_t j = i;
    while (j < pooled.size() && pooled[j].first == pooled[i].first) ++j;
    // Positions i to j - 1 hold the ranks i + 1 to j. With i = 1 and j = 3, ranks 2 and 3 are
    // shared as 2.5.
    const long double rank = (static_cast<long double>(i + 1) + static_cast<long double>(j)) / 2.0L;
    const long double t = static_cast<long double>(j - i);
    if (j - i > 1) ties = true;
    tieTerm += t * t * t - t;
    for (std::size_t k = i; k < j; ++k)
      if (pooled[k].second) rankSumA += rank;
    i = j;
  }
  const long double lm = static_cast<long double>(m), ln = static_cast<long double>(n);
  // Takes off the smallest rank sum A can have, so U runs from 0 to m * n. Two values ranked 3 and
  // 4 give 7 - 3 = 4, the most for m = n = 2.
  test.U = rankSumA - lm * (lm + 1) / 2.0L;
  if (!ties && m <= MaxExactRun && n <= MaxExactRun) {
    const std::vector<long double> cumulative = ExactCumulative(m, n);
    const std::size_t u = static_cast<std::size_t>(std::llround(test.U));
    const long double lower = cumulative[u];
    // P(U >= u), which includes u itself. For U = 4 with m = n = 2 it is 1 - 5/6 = 1/6, and P
    // becomes 1/3.
    const long double upper = 1.0L - (u > 0 ? cumulative[u - 1] : 0.0L);
    test.P = std::min(1.0L, 2.0L * std::min(lower, upper));
    test.Exact = true;
    return test;
  }
  const long double total = lm + ln;
  const long double mean = lm * ln / 2.0L;
  // Ties narrow the spread of U. If all values are equal, the tie term cancels total + 1 and the
  // variance is 0.
  const long double variance = lm * ln / 12.0L * ((total + 1) - tieTerm / (total * (total - 1)));
  if (!(variance > 0)) {
    // Every value the same: nothing tells the runs apart.
    test.P = 1;
    return test;
  }
  // The half is a continuity correction, as U moves in steps while the normal curve is smooth; the
  // floor at 0 keeps P from passing 1.
  const long double distance = std::max(0.0L, std::fabs(test.U - mean) - 0.5L);
  test.P = std::min(1.0L, 2.0L * NormalTail(distance / std::sqrt(variance)));
  return test;
}

std::string VerdictText(TVerdict Verdict) {
  switch (Verdict) {
  case vdSlower: return "slower";
  case vdFaster: return "faster";
  case vdNoChange: break;
  }
  return "no change";
}

// A verdict needs both a P below SignificanceLevel and an interval wholly outside the noise band.
// With Noise 0.02, an interval of 0.93 to 0.97 is slower, while 0.93 to 0.99 gives no verdict.
// Samples too small for the test still get their ratio.
TSampleComparison CompareSamples(const std::vector<long double>& Old, const std::vector<long double>& New,
                                 long double Noise, std::uint64_t Seed) {
  TSampleComparison comparison;
  comparison.OldCount = Old.size();
  comparison.NewCount = New.size();
  comparison.Ratio = BootstrapRatio(Old, New, Seed);
  comparison.Tested = Old.size() >= MinSamplesForTest && New.size() >= MinSamplesForTest;
  if (!comparison.Tested) return comparison;
  comparison.Test = MannWhitneyU(New, Old);
  if (comparison.Test.P >= SignificanceLevel) return comparison;
  if (comparison.Ratio.High < 1.0L - Noise)
    comparison.Verdict = vdSlower;
  else if (comparison.Ratio.Low > 1.0L + Noise)
    comparison.Verdict = vdFaster;
  return comparison;
}

std::uint64_t SeedOf(const std::string& Key) {
  // FNV-1a.
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  // Reading bytes as unsigned keeps the hash the same whether or not the platform's char is
  // signed.
  for (unsigned char c : Key) hash = (hash ^ c) * 0x100000001B3ULL;
  return hash;
}

// Least squares over the pairs both vectors have. Relative weights each point by 1 / y², so errors
// count in proportion to y and large values don't dominate. Valid is set only once a slope was
// found.
TLineFit FitLine(const std::vector<long double>& X, const std::vector<long double>& Y, bool Relative) {
  TLineFit fit;
  const std::size_t count = std::min(X.size(), Y.size());
  if (count < 2) return fit;
  std::vector<long double> weight(count, 1.0L);
  if (Relative)
    for (std::size_t i = 0; i < count; ++i) {
      // A y of 0 has no relative error, and its weight would divide by zero.
      if (!(Y[i] != 0)) return fit;
      weight[i] = 1.0L / (Y[i] * Y[i]);
    }
  // Centred sums, which keep their precision where x is large beside its spread.
  long double total = 0, meanX = 0, meanY = 0;
  for (std::size_t i = 0; i < count; ++i) {
    total += weight[i];
    meanX += weight[i] * X[i];
    meanY += weight[i] * Y[i];
  }
  meanX /= total;
  meanY /= total;
  long double sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < count; ++i) {
    sxx += weight[i] * (X[i] - meanX) * (X[i] - meanX);
    sxy += weight[i] * (X[i] - meanX) * (Y[i] - meanY);
  }
  // If every x is the same, no slope is defined.
  if (!(sxx > 0)) return fit;
  fit.Slope = sxy / sxx;
  fit.Intercept = meanY - fit.Slope * meanX;
  fit.Valid = true;
  return fit;
}

// Lists the inner x values where the line to the next point is more than Factor times as steep as
// the one before. Points (1, 1), (2, 2), (3, 5) have slopes 1 and 3, so Factor 2 reports x = 2.
std::vector<long double> SlopeChanges(const std::vector<long double>& X, const std::vector<long double>& Y,
                                      long double Factor) {
  std::vector<long double> changes;
  const std::size_t count = std::min(X.size(), Y.size());
  for (std::size_t i = 1; i + 1 < count; ++i) {
    // Repeated or falling x values are skipped, which also keeps the divisors below above zero.
    if (!(X[i] > X[i - 1]) || !(X[i + 1] > X[i])) continue;
    const long double before = (Y[i] - Y[i - 1]) / (X[i] - X[i - 1]);
    const long double after = (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]);
    // Flat or falling stretches are left out, as a ratio of slopes means little there.
    if (!(before > 0) || !(after > 0)) continue;
    if (after > before * Factor) changes.push_back(X[i]);
  }
  return changes;
}

} // namespace tesrabench
