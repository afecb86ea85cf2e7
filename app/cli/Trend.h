// The history drawn over time: per machine and page, each of our tests'
// median rate in every run the history keeps.
#pragma once

#include <string>
#include <vector>

#include "app/cli/History.h"
#include "app/cli/SvgChart.h"

namespace tesrabench {

// One chart per machine (host and processor) and page, the runs in the
// order they were appended.
std::vector<TLineChart> TrendCharts(const THistory& History);

// FILE.svg: the charts one below the other; FILE.html: a page of them.
// Raises EHistoryError where nothing can be drawn or written.
void WriteTrend(const std::string& File, const std::vector<TLineChart>& Charts);

// Text to File, or an exception naming the file and the reason.
void WriteTextFile(const std::string& File, const std::string& Text);

} // namespace tesrabench
