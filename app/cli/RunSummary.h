// The runs of each measurement taken together: median and spread, in the
// order the measurements first ran.
#pragma once

#include <string>
#include <vector>

#include "app/cli/CliReport.h"

namespace tesrabench {

struct TSummary {
  // RecordKey of the runs.
  std::string Key;
  std::string Page;
  // RecordLabel of the runs: the test with the check boxes that change it.
  std::string Label;
  std::string Peer;
  std::string SweepInput;
  long double SweepValue = 0;
  std::vector<long double> Rates;
  long double Median = 0;
  long double Min = 0;
  long double Max = 0;
  // Median of the runs' destination pixels per second (0 off the Transfer page).
  long double PixelsPerSecond = 0;
  // (Max - Min) / Median; 0 for a single run.
  long double Spread() const { return Median > 0 ? (Max - Min) / Median : 0; }
};

std::vector<TSummary> Summarize(const std::vector<TReportRecord>& Records);

// Rate as a multiple, two decimals ("1.25"), never the locale's comma.
std::string RatioText(long double Ratio);
// Percent with one decimal ("3.1").
std::string PercentText(long double Fraction);

} // namespace tesrabench
