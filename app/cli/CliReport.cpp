#include "app/cli/CliReport.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <ctime>

#include "app/cli/BuildFacts.h"
#include "app/cli/peers/Peer.h"
#include "tesra/Tesra.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_System.h"

namespace tesrabench {

std::string SimdLevelText() { return tesra::SimdLevelName(tesra::SimdLevel()); }

namespace {

std::string FeaturesText() {
  std::string out;
  auto add = [&](bool Has, const char* Name) {
    if (!Has) return;
    if (!out.empty()) out += ' ';
    out += Name;
  };
  add(tesra::MmxPresent, "mmx");
  add(tesra::CpuHasSse2(), "sse2");
  add(tesra::CpuHasAvx2(), "avx2");
  return out;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

} // namespace

TReportFacts CurrentFacts(int Repeat) {
  TReportFacts facts{tesra::LibraryVersion,
                     BannerLine(tesra::MmxPresent, tesra::MmxSetActive()),
                     tesra::MmxPresent,
                     tesra::MmxSetActive(),
                     SimdLevelText(),
                     tesra::ProcessorName(),
                     Repeat};
  facts.Features = FeaturesText();
  facts.Compiler = BuildCompiler();
  facts.CompilerFlags = BuildFlags();
  facts.BuildType = BuildType();
  for (const auto& peer : MakePeers())
    if (std::string(peer->Name()) != "memcpy") facts.Versions.emplace_back(peer->Name(), peer->Version());
  facts.Date = UtcNow();
  return facts;
}

std::string RecordKey(const TReportRecord& Record) {
  std::string key = Record.Page + '|' + Record.Test + '|';
  for (const TReportSetting& setting : Record.Settings)
    if (setting.IsCheck) key += setting.Name + (setting.Checked ? "=on;" : "=off;");
  key += '|';
  if (!Record.SweepInput.empty()) key += Record.SweepInput + '=' + ReportNumber(Record.SweepValue);
  return key + '|' + Record.Peer;
}

std::string RecordLabel(const TReportRecord& Record) {
  std::string label = Record.Test;
  for (const TReportSetting& setting : Record.Settings)
    if (setting.IsCheck && setting.Checked) label += setting.Name == "Blend" ? " +blend" : " +random";
  return label;
}

TReportRecord MakeRecord(const TBenchResult& Result, TBenchPages& Pages) {
  TReportRecord record{PageCaption(Result.Page), Result.Name, Result.Run, Result.Count,
                       Result.Seconds,           Result.Rate, {}};
  if (Result.Page == bpTransfer) {
    const long double side = std::nearbyint(Pages.DstSize.Value());
    record.PixelsPerSecond = Result.Rate * side * side;
  }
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
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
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

// Value, or Missing where it is 0 (not measured).
std::string OptionalNumber(long double Value, const char* Missing) {
  return Value == 0 ? Missing : ReportNumber(Value);
}

std::string SettingText(const TReportSetting& Setting) {
  return Setting.IsCheck ? (Setting.Checked ? "on" : "off") : ReportNumber(Setting.Value);
}

} // namespace

std::string CsvReport(const TReportFacts& Facts, const std::vector<TReportRecord>& Records) {
  std::string out =
      "library_version,mmx_present,blend_set,simd_level,processor,page,test,run,count,elapsed_seconds,rate,settings,"
      "peer,ratio_to_best_peer,sweep_input,sweep_value,pixels_per_second\n";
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
           CsvField(settings) + ',' + CsvField(record.Peer) + ',' + OptionalNumber(record.RatioToBestPeer, "") + ',' +
           CsvField(record.SweepInput) + ',' + (record.SweepInput.empty() ? "" : ReportNumber(record.SweepValue)) +
           ',' + OptionalNumber(record.PixelsPerSecond, "") + '\n';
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
  out += "  \"min_time\": " + ReportNumber(Facts.MinTime) + ",\n";
  out += "  \"features\": " + JsonString(Facts.Features) + ",\n";
  out += "  \"compiler\": " + JsonString(Facts.Compiler) + ",\n";
  out += "  \"compiler_flags\": " + JsonString(Facts.CompilerFlags) + ",\n";
  out += "  \"build_type\": " + JsonString(Facts.BuildType) + ",\n";
  out += "  \"versions\": {";
  for (std::size_t i = 0; i < Facts.Versions.size(); ++i)
    out += (i ? ", " : "") + JsonString(Facts.Versions[i].first) + ": " + JsonString(Facts.Versions[i].second);
  out += "},\n";
  out += "  \"date\": " + JsonString(Facts.Date) + ",\n";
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
    out += "}, \"peer\": " + JsonString(record.Peer) +
           ", \"ratio_to_best_peer\": " + OptionalNumber(record.RatioToBestPeer, "null") + ", \"sweep\": ";
    out += record.SweepInput.empty() ? std::string("null")
                                     : "{\"input\": " + JsonString(record.SweepInput) +
                                           ", \"value\": " + ReportNumber(record.SweepValue) + "}";
    out += ", \"pixels_per_second\": " + OptionalNumber(record.PixelsPerSecond, "null");
    out += ", \"call\": " + JsonString(record.Call) + ", \"calls\": [";
    for (std::size_t j = 0; j < record.Calls.size(); ++j) {
      const TReportRecord::TCallTiming& call = record.Calls[j];
      out += (j ? ", " : "") + std::string("{\"call\": ") + JsonString(call.Call) +
             ", \"count\": " + std::to_string(call.Count) + ", \"elapsed_seconds\": " + ReportNumber(call.Seconds) +
             ", \"rate\": " + ReportNumber(call.Rate) + "}";
    }
    out += "]}";
  }
  out += Records.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

} // namespace tesrabench
