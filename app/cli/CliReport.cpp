#include "app/cli/CliReport.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "tesra/Tesra.h"
#include "tesra/Tesra_Dispatch.h"

namespace tesrabench {

TReportFacts CurrentFacts(int Repeat) {
  return {tesra::LibraryVersion,
          BannerLine(tesra::MmxPresent, tesra::MmxSetActive()),
          tesra::MmxPresent,
          tesra::MmxSetActive(),
          tesra::SimdLevelName(tesra::SimdLevel()),
          tesra::ProcessorName(),
          Repeat};
}

TReportRecord MakeRecord(const TBenchResult& Result, TBenchPages& Pages) {
  TReportRecord record{PageCaption(Result.Page), Result.Name, Result.Run, Result.Count, Result.Seconds, Result.Rate, {}};
  for (const auto& entry : Pages.Inputs())
    if (entry.Page == Result.Page) record.Settings.push_back({entry.Name, false, entry.Input->Value(), false});
  for (const auto& entry : Pages.Checks())
    if (entry.Page == Result.Page) record.Settings.push_back({entry.Name, true, 0, entry.Check->Checked()});
  return record;
}

std::string ReportNumber(long double Value) {
  // Whole numbers (counts, sizes) as integers: the shortest form of 1000000
  // would be 1e+06.
  if (Value == std::trunc(Value) && std::fabs(Value) < 1e15L) return std::to_string(static_cast<long long>(Value));
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(Value));
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

namespace {

const char* BlendSetName(const TReportFacts& Facts) { return Facts.MmxSetActive ? "mmx" : "plain"; }

std::string CsvField(const std::string& Text) {
  if (Text.find_first_of(",\"\r\n") == std::string::npos) return Text;
  std::string quoted = "\"";
  for (char c : Text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string JsonString(const std::string& Text) {
  std::string out = "\"";
  for (unsigned char c : Text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out += escaped;
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out + '"';
}

std::string SettingText(const TReportSetting& Setting) {
  return Setting.IsCheck ? (Setting.Checked ? "on" : "off") : ReportNumber(Setting.Value);
}

} // namespace

std::string CsvReport(const TReportFacts& Facts, const std::vector<TReportRecord>& Records) {
  std::string out =
      "library_version,mmx_present,blend_set,simd_level,processor,page,test,run,count,elapsed_seconds,rate,settings\n";
  const std::string facts = CsvField(Facts.LibraryVersion) + ',' + (Facts.MmxPresent ? "true" : "false") + ',' +
                            BlendSetName(Facts) + ',' + CsvField(Facts.SimdLevel) + ',' + CsvField(Facts.Processor) +
                            ',';
  for (const TReportRecord& record : Records) {
    std::string settings;
    for (const TReportSetting& setting : record.Settings) {
      if (!settings.empty()) settings += ';';
      settings += setting.Name + '=' + SettingText(setting);
    }
    out += facts + CsvField(record.Page) + ',' + CsvField(record.Test) + ',' + std::to_string(record.Run) + ',' +
           std::to_string(record.Count) + ',' + ReportNumber(record.Seconds) + ',' + ReportNumber(record.Rate) + ',' +
           CsvField(settings) + '\n';
  }
  return out;
}

std::string JsonReport(const TReportFacts& Facts, const std::vector<TReportRecord>& Records) {
  std::string out = "{\n";
  out += "  \"library_version\": " + JsonString(Facts.LibraryVersion) + ",\n";
  out += "  \"banner\": " + JsonString(Facts.Banner) + ",\n";
  out += std::string("  \"mmx_present\": ") + (Facts.MmxPresent ? "true" : "false") + ",\n";
  out += std::string("  \"blend_set\": \"") + BlendSetName(Facts) + "\",\n";
  out += "  \"simd_level\": " + JsonString(Facts.SimdLevel) + ",\n";
  out += "  \"processor\": " + JsonString(Facts.Processor) + ",\n";
  out += "  \"repeat\": " + std::to_string(Facts.Repeat) + ",\n";
  out += "  \"results\": [";
  for (std::size_t i = 0; i < Records.size(); ++i) {
    const TReportRecord& record = Records[i];
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"page\": " + JsonString(record.Page) + ", \"test\": " + JsonString(record.Test) +
           ", \"run\": " + std::to_string(record.Run) + ", \"count\": " + std::to_string(record.Count) +
           ", \"elapsed_seconds\": " + ReportNumber(record.Seconds) + ", \"rate\": " + ReportNumber(record.Rate) +
           ", \"settings\": {";
    for (std::size_t j = 0; j < record.Settings.size(); ++j) {
      const TReportSetting& setting = record.Settings[j];
      if (j > 0) out += ", ";
      out += JsonString(setting.Name) + ": " +
             (setting.IsCheck ? (setting.Checked ? "true" : "false") : ReportNumber(setting.Value));
    }
    out += "}}";
  }
  out += Records.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

} // namespace tesrabench
