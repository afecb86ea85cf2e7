/*
 * Turns the run history into line charts and writes them out as a web page or a single SVG.
 * TrendCharts walks the runs once and sorts each median into a chart by machine and page, then
 * into a line by name, creating either on first sight. WriteTrend renders the finished charts with
 * LineChartSvg, joins them into one string and hands that to WriteTextFile.
 */
#include "app/cli/Trend.h"

#include <algorithm>
#include <map>

#include "app/cli/RunSummary.h"
#include "app/core/BenchFiles.h"

namespace tesrabench {

namespace {

// The size is compared first because the subtraction would wrap round for a Text shorter than
// Tail. Case counts, so ".HTML" is no match for ".html".
bool EndsWith(const std::string& Text, const std::string& Tail) {
  return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

} // namespace

std::vector<TLineChart> TrendCharts(const THistory& History) {
  // Charts keyed by machine and page, in the order they first appear.
  std::vector<std::pair<std::string, TLineChart>> charts;
  std::map<std::string, int> runsOnMachine;
  for (const THistoryRun& run : History.Runs()) {
    const std::string machine = run.Machine + ", " + run.Processor;
    // Counted per machine, so runs on other machines leave no gaps: if runs 1 and 3 are from one
    // machine and 2 from another, the first has x 1 and 2 with the labels "#1" and "#3". A run
    // counts even if all its summaries are skipped below.
    const int index = ++runsOnMachine[machine];
    for (const TSummary& summary : Summarize(History.Samples(run.Id))) {
      if (!summary.Peer.empty() || !(summary.Median > 0)) continue;
      const std::string id = machine + '\n' + summary.Page;
      auto chart = std::find_if(charts.begin(), charts.end(), [&](const auto& c) { return c.first == id; });
      if (chart == charts.end()) {
        TLineChart fresh;
        fresh.Title = summary.Page + " on " + machine;
        fresh.XTitle = "run (history id)";
        fresh.YTitle = "median rate per second";
        chart = charts.insert(charts.end(), {id, fresh});
      }
      // Taken after the insertion, which may move the charts in memory; no chart is added while
      // this reference is in use.
      TLineChart& c = chart->second;
      std::string name = summary.Label;
      // The swept value is part of the name, so each value of a sweep gets a line of its own.
      if (!summary.SweepInput.empty()) name += " @" + summary.SweepInput + "=" + ReportNumber(summary.SweepValue);
      auto line =
          std::find_if(c.Lines.begin(), c.Lines.end(), [&](const TLineChart::TLine& l) { return l.Name == name; });
      if (line == c.Lines.end()) {
        TLineChart::TLine fresh;
        fresh.Name = name;
        fresh.Colour = c.Lines.size();
        line = c.Lines.insert(c.Lines.end(), fresh);
      }
      line->Points.push_back({index, summary.Median});
      const std::string label = "#" + std::to_string(run.Id);
      // Several summaries of one run share an index, and its label must appear once.
      if (std::none_of(c.XLabels.begin(), c.XLabels.end(), [&](const auto& l) { return l.first == index; }))
        c.XLabels.push_back({index, label});
    }
  }
  std::vector<TLineChart> out;
  for (auto& [id, chart] : charts) out.push_back(std::move(chart));
  return out;
}

void WriteTrend(const std::string& File, const std::vector<TLineChart>& Charts) {
  if (Charts.empty()) throw EHistoryError("--trend: the history holds no run of ours to draw");
  if (EndsWith(File, ".html")) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>TesraBench "
                       "trend</title>\n<style>body { font-family: sans-serif; margin: 16px 24px; background: #ffffff; "
                       "}</style>\n</head>\n<body>\n<h1>TesraBench: median rates over the runs</h1>\n";
    for (const TLineChart& chart : Charts) html += LineChartSvg(chart);
    WriteTextFile(File, html + "</body>\n</html>\n");
    return;
  }
  // One SVG holding each chart as a nested one, one below the other.
  std::string body;
  double y = 0, width = 0;
  for (const TLineChart& chart : Charts) {
    std::string svg = LineChartSvg(chart);
    // Offset 4 is just behind "<svg", so a second chart after one of 440 units begins with <svg
    // y="440". This moves the nested chart without touching its own coordinates.
    svg.insert(4, " y=\"" + std::to_string(static_cast<int>(y)) + "\"");
    body += svg;
    y += LineChartHeight(chart);
    width = std::max(width, LineChartWidth);
  }
  WriteTextFile(File, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(static_cast<int>(width)) +
                          "\" height=\"" + std::to_string(static_cast<int>(y)) + "\">\n" + body + "</svg>\n");
}

// The writer of the log's Save: a full disk keeps the old page, a pipe
// without a reader is refused rather than waited for.
void WriteTextFile(const std::string& File, const std::string& Text) {
  // An EFileError is rethrown with the file's name added; other exceptions pass through unchanged.
  try {
    WriteFileSafely(File, Text);
  } catch (const EFileError& e) {
    throw std::runtime_error("cannot write " + File + ": " + e.what());
  }
}

} // namespace tesrabench
