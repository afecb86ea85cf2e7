// Charts as SVG text, drawn by this program so that a page carries them
// inline and needs nothing at view time: grouped bars of rates on a log
// scale, and lines of rate against a swept value or against the runs.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tesrabench {

// Text for XML and HTML: & < > " escaped.
std::string EscapeXml(const std::string& Text);

// The colour of series Index: ours first, the peers after.
std::string SeriesColour(std::size_t Index);

struct TBarChart {
  std::string Title;
  std::string Unit;
  // The tests, top to bottom.
  std::vector<std::string> Categories;
  // Ours first, then the peers.
  std::vector<std::string> Series;
  // Values[series][category]; 0 or less: no bar.
  std::vector<std::vector<long double>> Values;
  // The palette index of each series (empty: its position), so that a peer
  // keeps its colour on pages where others are missing.
  std::vector<std::size_t> Colours;
  // Beside the first series' bar of each category ("x1.25 of the best peer"); empty: none.
  std::vector<std::string> Notes;
};
// Each bar is a rect of class "bar" with data-test and data-series.
std::string BarChartSvg(const TBarChart& Chart);

struct TLineChart {
  std::string Title;
  std::string XTitle;
  std::string YTitle;
  struct TLine {
    std::string Name;
    std::vector<std::pair<long double, long double>> Points;
    // Index into the palette, so that a peer keeps its colour across charts.
    std::size_t Colour = 0;
    // x values marked on the line (where its slope changes).
    std::vector<long double> Marks;
  };
  std::vector<TLine> Lines;
  // Ticks of the x axis where the values are labels (runs), else empty.
  std::vector<std::pair<long double, std::string>> XLabels;
};
// Scales turn logarithmic where the values are positive and span ten times
// or more. Each line is a polyline of class "series" with data-name.
std::string LineChartSvg(const TLineChart& Chart);
constexpr double LineChartWidth = 960;
double LineChartHeight(const TLineChart& Chart);

// "1.5 M", "200", "12 k": a rate in the short form of an axis.
std::string ShortNumber(long double Value);

} // namespace tesrabench
