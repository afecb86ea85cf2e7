/*
 * Groups the records of repeated runs by their key and reduces each group to a median, minimum and
 * maximum rate. Summarize makes one pass to collect the rates and a second to compute, because the
 * statistics need every run of a group. The ratio and percent texts share one formatting helper.
 */
#include "app/cli/RunSummary.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "app/core/BenchHarness.h"

namespace tesrabench {

std::vector<TSummary> Summarize(const std::vector<TReportRecord>& Records) {
  std::vector<TSummary> summaries;
  // Maps a key to its position in summaries, so the result keeps first-seen order rather than the
  // map's sorted order.
  std::map<std::string, std::size_t> index;
  std::vector<std::vector<long double>> pixels;
  for (const TReportRecord& record : Records) {
    const std::string key = RecordKey(record);
    auto found = index.find(key);
    if (found == index.end()) {
      found = index.emplace(key, summaries.size()).first;
      TSummary summary;
      summary.Key = key;
      summary.Page = record.Page;
      summary.Label = RecordLabel(record);
      summary.Peer = record.Peer;
      summary.SweepInput = record.SweepInput;
      summary.SweepValue = record.SweepValue;
      summaries.push_back(summary);
      pixels.emplace_back();
    }
    summaries[found->second].Rates.push_back(record.Rate);
    // A zero means no pixel rate and stays out of the median.
    if (record.PixelsPerSecond != 0) pixels[found->second].push_back(record.PixelsPerSecond);
  }
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    TSummary& summary = summaries[i];
    summary.Median = Median(summary.Rates);
    // Rates cannot be empty: a group is created only for a record whose rate is pushed at once.
    summary.Min = *std::min_element(summary.Rates.begin(), summary.Rates.end());
    summary.Max = *std::max_element(summary.Rates.begin(), summary.Rates.end());
    summary.PixelsPerSecond = Median(pixels[i]);
  }
  return summaries;
}

namespace {

std::string Fixed(long double Value, const char* Format) {
  // snprintf follows LC_NUMERIC; the reports keep the point.
  char text[64];
  std::snprintf(text, sizeof text, Format, static_cast<double>(Value));
  std::string out = text;
  std::replace(out.begin(), out.end(), ',', '.');
  return out;
}

} // namespace

std::string RatioText(long double Ratio) { return Fixed(Ratio, "%.2f"); }
std::string PercentText(long double Fraction) { return Fixed(Fraction * 100.0L, "%.1f"); }

} // namespace tesrabench
