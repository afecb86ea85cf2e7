// A run against an earlier one, test by test: the ratio of the medians
// with its bootstrap interval, the rank test's p-value and the verdict.
#pragma once

#include <string>
#include <vector>

#include "app/cli/RunSummary.h"
#include "app/cli/Statistics.h"

namespace tesrabench {

// A change smaller than this (a fraction) is taken for noise by default.
constexpr long double DefaultNoiseThreshold = 0.03L;

struct TComparisonRow {
  std::string Label;
  // Medians of the rates.
  long double Old = 0;
  long double New = 0;
  TSampleComparison Stats;
};

struct TRunComparison {
  long double Noise = DefaultNoiseThreshold;
  std::vector<TComparisonRow> Rows;
  // Our tests of this run that the earlier one does not have.
  std::vector<std::string> New;
};

// Our library's measurements only: the peers are context, not the subject.
// Rates of zero or below (runs shorter than the stopwatch's overhead) are
// left out of the samples.
TRunComparison CompareRuns(const std::vector<TSummary>& Old, const std::vector<TSummary>& New, long double Noise);

// "0.91 [0.89, 0.93]".
std::string IntervalText(const TRatioInterval& Interval);
// "p 0.004", or why there is none.
std::string PValueText(const TSampleComparison& Stats);

// The table after the log, headed by the baseline's name.
std::string ComparisonText(const std::string& Name, const TRunComparison& Comparison, const std::string& Separator);

// --fail-above: the verdict is "slower" and the ratio of medians lies more
// than Percent below 1.
bool FailsAbove(const TComparisonRow& Row, long double Percent);

} // namespace tesrabench
