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
    for (const auto& [name, value] : item["settings"].Members) {
      if (value.Kind == TJsonValue::jkBool)
        record.Settings.push_back({name, true, 0, value.Bool});
      else
        record.Settings.push_back({name, false, value.Number, false});
    }
    record.Peer = item["peer"].String;
    const TJsonValue& sweep = item["sweep"];
    if (sweep.Kind == TJsonValue::jkObject) {
      record.SweepInput = sweep["input"].String;
      record.SweepValue = sweep["value"].Number;
    }
    records.push_back(record);
  }
  return records;
}

} // namespace tesrabench
