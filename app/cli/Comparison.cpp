/*
 * Matches the summaries of a run with those of an earlier one by key and puts the outcome into
 * words. CompareRuns gives each matched test a row of medians and statistics and lists the labels
 * of the rest; ComparisonText lays both out as tab-separated lines, and FailsAbove judges a single
 * row. A test that only the earlier run has leaves no trace in the result.
 */
#include "app/cli/Comparison.h"

#include <cstdio>
#include <map>

#include "app/cli/CliReport.h"
#include "app/core/BenchFormat.h"

namespace tesrabench {

namespace {

// A rate of zero or below is no measurement (a run shorter than the
// stopwatch's own overhead); it would turn the ratios' signs.
std::vector<long double> Measured(const std::vector<long double>& Rates) {
  std::vector<long double> kept;
  // NaN fails this test too; {5, 0, 7} becomes {5, 7}.
  for (long double rate : Rates)
    if (rate > 0) kept.push_back(rate);
  return kept;
}

} // namespace

TRunComparison CompareRuns(const std::vector<TSummary>& Old, const std::vector<TSummary>& New, long double Noise) {
  // The pointers lead into Old, which outlives the map; of two entries with one key the later
  // wins.
  std::map<std::string, const TSummary*> old;
  for (const TSummary& summary : Old)
    if (summary.Peer.empty()) old[summary.Key] = &summary;
  TRunComparison comparison;
  comparison.Noise = Noise;
  for (const TSummary& now : New) {
    if (!now.Peer.empty()) continue;
    std::string label = now.Label;
    if (!now.SweepInput.empty()) label += " @" + now.SweepInput + "=" + ReportNumber(now.SweepValue);
    const auto found = old.find(now.Key);
    // An old median that is not positive cannot carry a ratio, so such a test is listed with the
    // unmatched ones.
    if (found == old.end() || !(found->second->Median > 0)) {
      comparison.New.push_back(label);
      continue;
    }
    TComparisonRow row;
    row.Label = label;
    row.Old = found->second->Median;
    row.New = now.Median;
    // The statistics see the positive rates alone, so their ratio can differ from that of the two
    // medians above.
    row.Stats = CompareSamples(Measured(found->second->Rates), Measured(now.Rates), Noise, SeedOf(now.Key));
    comparison.Rows.push_back(row);
  }
  return comparison;
}

std::string IntervalText(const TRatioInterval& Interval) {
  return RatioText(Interval.Ratio) + " [" + RatioText(Interval.Low) + ", " + RatioText(Interval.High) + "]";
}

std::string PValueText(const TSampleComparison& Stats) {
  if (!Stats.Tested)
    return "no test: " + std::to_string(Stats.OldCount) + " and " + std::to_string(Stats.NewCount) +
           " samples, fewer than " + std::to_string(MinSamplesForTest);
  char text[32];
  // Three decimals would show 0.0004 as 0.000.
  if (Stats.Test.P < 0.001L)
    std::snprintf(text, sizeof text, "p < 0.001");
  else
    std::snprintf(text, sizeof text, "p %.3f", static_cast<double>(Stats.Test.P));
  std::string out = text;
  // snprintf writes the decimal sign of the C locale, which may be a comma.
  for (char& c : out)
    if (c == ',') c = '.';
  return out;
}

std::string ComparisonText(const std::string& Name, const TRunComparison& Comparison, const std::string& Separator) {
  std::string out = " \nBaseline: " + Name +
                    " (old rate, new rate, new/old with its 95 % interval, p-value, verdict; " + "noise threshold " +
                    PercentText(Comparison.Noise) + " %)\n";
  for (const TComparisonRow& row : Comparison.Rows)
    out += PadName(row.Label) + "\t" + FormatRate(row.Old, Separator) + "\t" + FormatRate(row.New, Separator) + "\t" +
           IntervalText(row.Stats.Ratio) + "\t" + PValueText(row.Stats) + "\t" + VerdictText(row.Stats.Verdict) + "\n";
  for (const std::string& label : Comparison.New) out += PadName(label) + "\tnot in the baseline\n";
  return out;
}

// A slower row with ratio 0.91 fails a limit of 5 (0.09 > 0.05) but not one of 10. The option's -1
// for no limit would act as -0.01 here, so the caller has to test for it first.
bool FailsAbove(const TComparisonRow& Row, long double Percent) {
  return Row.Stats.Verdict == vdSlower && 1.0L - Row.Stats.Ratio.Ratio > Percent / 100.0L;
}

} // namespace tesrabench
