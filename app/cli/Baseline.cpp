/*
 * Reads the records of an earlier json report and sets that run's summaries against those of the
 * present one. Between the two steps the caller condenses records into summaries; tests are then
 * paired by key, and each pair gives a ratio, a noise figure and a verdict. The rows feed both the
 * printed table and the check for a slowdown.
 */
#include "app/cli/Baseline.h"

#include <algorithm>
#include <map>

#include "app/core/BenchFormat.h"

namespace tesrabench {

std::vector<TReportRecord> ReadReportRecords(const std::string& Json) {
  const TJsonValue document = ParseJson(Json);
  const TJsonValue& results = document["results"];
  if (results.Kind != TJsonValue::jkArray) throw EJsonError("json: no \"results\" array");
  std::vector<TReportRecord> records;
  for (const TJsonValue& item : results.Items) {
    // These three fields are required; run, count, elapsed_seconds and peer are read without a
    // check of their kind.
    if (item["page"].Kind != TJsonValue::jkString || item["test"].Kind != TJsonValue::jkString ||
        item["rate"].Kind != TJsonValue::jkNumber)
      throw EJsonError("json: a result without page, test or rate");
    TReportRecord record{item["page"].String,
                         item["test"].String,
                         static_cast<int>(item["run"].Number),
                         static_cast<int>(item["count"].Number),
                         item["elapsed_seconds"].Number,
                         item["rate"].Number,
                         {}};
    // A json boolean becomes a check box and anything else a number. The difference matters
    // because RecordKey uses check boxes alone to match runs.
    for (const auto& [name, value] : item["settings"].Members) {
      if (value.Kind == TJsonValue::jkBool)
        record.Settings.push_back({name, true, 0, value.Bool});
      else
        record.Settings.push_back({name, false, value.Number, false});
    }
    record.Peer = item["peer"].String;
    const TJsonValue& sweep = item["sweep"];
    // A record made without a sweep has null here and keeps its empty SweepInput.
    if (sweep.Kind == TJsonValue::jkObject) {
      record.SweepInput = sweep["input"].String;
      record.SweepValue = sweep["value"].Number;
    }
    records.push_back(record);
  }
  return records;
}

TBaselineComparison CompareWithBaseline(const std::vector<TSummary>& Old, const std::vector<TSummary>& New) {
  // Holds pointers into Old, which outlives the map. If two summaries share a key, the later one
  // wins.
  std::map<std::string, const TSummary*> old;
  for (const TSummary& summary : Old)
    if (summary.Peer.empty()) old[summary.Key] = &summary;
  TBaselineComparison comparison;
  for (const TSummary& now : New) {
    if (!now.Peer.empty()) continue;
    std::string label = now.Label;
    if (!now.SweepInput.empty()) label += " @" + now.SweepInput + "=" + ReportNumber(now.SweepValue);
    const auto found = old.find(now.Key);
    // A baseline median of 0 or less counts as absent, which also keeps the ratio below from
    // dividing by zero.
    if (found == old.end() || !(found->second->Median > 0)) {
      comparison.New.push_back(label);
      continue;
    }
    const TSummary& then = *found->second;
    TBaselineRow row;
    row.Label = label;
    row.Old = then.Median;
    row.New = now.Median;
    row.Ratio = now.Median / then.Median;
    row.Noise = std::max(then.Spread(), now.Spread());
    // Both directions must hold. Old 90 to 110 with median 100 and new 105 to 130 with median 120
    // is beyond noise; were the new minimum 95, the old median would lie inside the new range and
    // it would not be.
    row.BeyondNoise =
        (now.Median < then.Min || now.Median > then.Max) && (then.Median < now.Min || then.Median > now.Max);
    comparison.Rows.push_back(row);
  }
  return comparison;
}

bool SlowerThan(const TBaselineRow& Row, long double Percent) {
  // With Ratio 0.85 and Percent 10, a noise of 0.04 leaves 0.11, above 0.10, so the row is slower;
  // a noise of 0.06 leaves 0.09 and it passes.
  return 1.0L - Row.Ratio - Row.Noise > Percent / 100.0L;
}

std::string ComparisonText(const std::string& File, const TBaselineComparison& Comparison,
                           const std::string& Separator) {
  std::string out = " \nBaseline: " + File + " (old rate, new rate, new/old, noise)\n";
  for (const TBaselineRow& row : Comparison.Rows)
    out += PadName(row.Label) + "\t" + FormatRate(row.Old, Separator) + "\t" + FormatRate(row.New, Separator) + "\t" +
           RatioText(row.Ratio) + "\t" + PercentText(row.Noise) + " %" + (row.BeyondNoise ? "\tbeyond noise" : "") +
           "\n";
  for (const std::string& label : Comparison.New) out += PadName(label) + "\tnot in the baseline\n";
  return out;
}

} // namespace tesrabench
