// The run as one self-contained HTML page: the machine, the log, a chart
// per page with the peers beside our rates, the sweeps with their fitted
// costs, the comparison with a baseline and every sample. Charts are
// inline SVG; the page fetches nothing when it is opened.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/CliReport.h"
#include "app/cli/Comparison.h"
#include "app/cli/RunSummary.h"
#include "app/cli/SvgChart.h"

namespace tesrabench {

struct THtmlReportInput {
  // With the machine check, where one ran.
  TReportFacts Facts;
  std::string Arguments;
  std::vector<std::string> Log;
  std::vector<TReportRecord> Records;
  // The baseline's name and the comparison with it, where one ran.
  std::string BaselineName;
  std::optional<TRunComparison> Baseline;
};

std::string HtmlReport(const THtmlReportInput& Input);

// The sweep of one test (or peer) as the report fits it: time per call
// against the work per call (destination pixels for a transfer, else the
// swept value), the least-squares line, and where its slope changes.
struct TSweepFit {
  // "StretchTransfer (Linear) (pixman)"; the test, and "Tesra" or the peer.
  std::string Name;
  std::string Test;
  std::string Series;
  // Which series colour: 0 ours, then the peers in order.
  std::size_t Colour = 0;
  // Per swept value, in increasing order: (swept value, rate the chart shows).
  std::vector<std::pair<long double, long double>> Points;
  bool PerPixel = false;
  TLineFit Fit;
  // Swept values where the slope changes.
  std::vector<long double> Changes;
};
std::vector<TSweepFit> SweepFits(const std::vector<TSummary>& Summaries, const std::string& Page);

// The ratio of our rate to the best peer's in the same round, median over
// the rounds, per RecordKey of our tests; absent where no peer ran.
std::vector<std::pair<std::string, long double>> BestPeerRatios(const std::vector<TReportRecord>& Records);

// Our tests' chart of one page (no sweep): the tests down, ours and each peer's median.
TBarChart PageChart(const std::vector<TSummary>& Summaries, const std::vector<TReportRecord>& Records,
                    const std::string& Page);

} // namespace tesrabench
