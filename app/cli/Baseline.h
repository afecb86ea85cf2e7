// Comparison of this run with an earlier json report: per test the ratio
// of the medians, new over old, and whether it lies beyond both runs'
// spreads.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/RunSummary.h"

namespace tesrabench {

// A baseline that cannot be used; the runner prints the text and exits with status 2.
class EJsonError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The result records of a json report. Raises EJsonError naming the offset
// of a fault in the text, or the record whose fields cannot be used.
std::vector<TReportRecord> ReadReportRecords(const std::string& Json);

struct TBaselineRow {
  std::string Label;
  long double Old = 0;
  long double New = 0;
  // New / Old.
  long double Ratio = 0;
  // The larger relative spread of the two runs.
  long double Noise = 0;
  // Each median lies outside the other run's range from min to max.
  bool BeyondNoise = false;
};

struct TBaselineComparison {
  std::vector<TBaselineRow> Rows;
  // Our tests of this run that the baseline does not have.
  std::vector<std::string> New;
};

// Our library's measurements only: the peers are context, not the subject.
TBaselineComparison CompareWithBaseline(const std::vector<TSummary>& Old, const std::vector<TSummary>& New);

// True when a row is slower by more than Percent beyond its noise:
// 1 - Ratio - Noise above Percent / 100.
bool SlowerThan(const TBaselineRow& Row, long double Percent);

std::string ComparisonText(const std::string& File, const TBaselineComparison& Comparison,
                           const std::string& Separator);

} // namespace tesrabench
