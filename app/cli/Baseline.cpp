/*
 * Reads the text of a json report back into records, in the order of its results array. The whole
 * text is parsed first; then each element is checked and converted in one pass, with integers and
 * strings going through two small helpers. Page, test and rate are required, while other fields
 * fall back to zero or empty when absent. A fault it detects throws EJsonError, so the caller gets
 * the full list or none of it.
 */
#include "app/cli/Baseline.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "app/core/BenchFormat.h"

namespace tesrabench {

namespace {

// A count or run number as the reports write it: absent (an old report) is
// 0; anything else must be a whole number an int holds.
int WholeNumber(const QJsonObject& Item, const char* Name, const std::string& Record) {
  const QJsonValue value = Item.value(QLatin1String(Name));
  if (value.isUndefined() || value.isNull()) return 0;
  if (!value.isDouble()) throw EJsonError("json: " + Record + ": \"" + Name + "\" is not a number");
  const double number = value.toDouble();
  // The range is tested before the cast, since converting a double that int cannot hold is
  // undefined. Both limits are exact as doubles: 2147483647 passes, 2147483648 and 2.5 throw.
  if (number != std::trunc(number) || number < std::numeric_limits<int>::min() ||
      number > std::numeric_limits<int>::max())
    throw EJsonError("json: " + Record + ": \"" + Name + "\" " + ReportNumber(number) + " is not a whole number from " +
                     std::to_string(std::numeric_limits<int>::min()) + " to " +
                     std::to_string(std::numeric_limits<int>::max()));
  return static_cast<int>(number);
}

// A value that is missing or not a string becomes "", so a result without a peer counts as our own
// library's.
std::string Utf8(const QJsonValue& Value) { return Value.toString().toStdString(); }

} // namespace

std::vector<TReportRecord> ReadReportRecords(const std::string& Json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(Json), &error);
  if (document.isNull())
    throw EJsonError("json: " + error.errorString().toStdString() + " at offset " + std::to_string(error.offset));
  // A top-level array gives an empty object here, so it ends in the same error as a missing
  // member.
  const QJsonValue results = document.object().value(QLatin1String("results"));
  if (!results.isArray()) throw EJsonError("json: no \"results\" array");
  std::vector<TReportRecord> records;
  for (const QJsonValue& value : results.toArray()) {
    const QJsonObject item = value.toObject();
    if (!item.value(QLatin1String("page")).isString() || !item.value(QLatin1String("test")).isString() ||
        !item.value(QLatin1String("rate")).isDouble())
      throw EJsonError("json: a result without page, test or rate");
    // Counts from 1: each earlier element was either added or ended the function by throwing.
    const std::string name =
        "result " + std::to_string(records.size() + 1) + " (" + Utf8(item.value(QLatin1String("test"))) + ")";
    TReportRecord record{Utf8(item.value(QLatin1String("page"))),
                         Utf8(item.value(QLatin1String("test"))),
                         WholeNumber(item, "run", name),
                         WholeNumber(item, "count", name),
                         item.value(QLatin1String("elapsed_seconds")).toDouble(),
                         item.value(QLatin1String("rate")).toDouble(),
                         {}};
    const QJsonObject settings = item.value(QLatin1String("settings")).toObject();
    for (auto setting = settings.begin(); setting != settings.end(); ++setting) {
      const std::string settingName = setting.key().toStdString();
      // The json type alone tells a check box from a numeric input, as JsonReport writes them.
      if (setting.value().isBool())
        record.Settings.push_back({settingName, true, 0, setting.value().toBool()});
      else
        record.Settings.push_back({settingName, false, setting.value().toDouble(), false});
    }
    record.Peer = Utf8(item.value(QLatin1String("peer")));
    const QJsonValue sweep = item.value(QLatin1String("sweep"));
    if (sweep.isObject()) {
      record.SweepInput = Utf8(sweep.toObject().value(QLatin1String("input")));
      record.SweepValue = sweep.toObject().value(QLatin1String("value")).toDouble();
    }
    records.push_back(record);
  }
  return records;
}

} // namespace tesrabench
