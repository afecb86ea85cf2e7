// Plots of a run, drawn with Qt Charts off screen: our rate as a multiple of
// the best peer's per test (the view of a --peers run), rates per test with
// the peers beside (a bar chart on a log scale), or, for a sweep, rate
// against the swept value, one line per test and peer.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/RunSummary.h"

namespace tesrabench {

class EPlotError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TPlotData {
  bool Sweep = false;
  // Bars of our rate as a multiple of the peers' (a log scale of ratios,
  // marked at the values of Marks) instead of the rates.
  bool Ratios = false;
  std::vector<std::pair<double, std::string>> Marks;
  std::string Title;
  std::string XTitle;
  std::string YTitle;
  // Bar charts: the tests, in run order.
  std::vector<std::string> Categories;
  struct TSeries {
    std::string Name;
    // Bars: (category index, rate); sweeps: (swept value, rate).
    std::vector<std::pair<double, double>> Points;
  };
  std::vector<TSeries> Series;
};

// Our library's series is "Tesra"; a peer's is its name. Sweeps plot the
// destination pixels per second of a transfer, the rate of anything else.
TPlotData PlotDataOf(const std::vector<TSummary>& Summaries);

// Per test, our median rate over the best peer's median (memcpy, a limit,
// is never the best peer) and over memcpy's where memcpy bounds the work;
// marks at level and at the goal.
TPlotData RatioPlotDataOf(const std::vector<TSummary>& Summaries);

// FILE.svg or FILE.png; raises EPlotError when nothing could be written.
void WritePlot(const std::string& File, const TPlotData& Data);

} // namespace tesrabench
