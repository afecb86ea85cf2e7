/*
 * Gathers the facts of the process and machine, turns harness results into records, and renders
 * both as CSV or JSON text. CurrentFacts and MakeRecord take snapshots of live state, so
 * MakeRecord has to run while the page's controls still hold the values the test ran with. The
 * caller may then fill in the sweep, peer, timing and machine fields before it passes facts and
 * records to a report function, which only reads them. RecordKey and RecordLabel derive their
 * strings from a finished record, and ReportNumber gives numbers one spelling in the CSV and in
 * the keys.
 */
#include "app/cli/CliReport.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "app/cli/BuildFacts.h"
#include "app/cli/OrderedJson.h"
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
  // The space goes in before a name, and only when one is already there, so skipped features leave
  // no gaps: with only sse2 and avx2 the text is "sse2 avx2".
  auto add = [&](bool Has, const char* Name) {
    if (!Has) return;
    if (!out.empty()) out += ' ';
    out += Name;
  };
  add(tesra::MmxPresent, "mmx");
  add(tesra::CpuHasSse2(), "sse2");
  add(tesra::CpuHasAvx2(), "avx2");
  add(tesra::CpuHasAvx512(), "avx512");
  return out;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r fills the local struct instead of the static one that gmtime shares between callers.
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

} // namespace

std::string MachineLine() {
  return std::string("Machine: ") + tesra::ProcessorName() + "; instruction sets " + FeaturesText() + "; SIMD level " +
         SimdLevelText();
}

TReportFacts CurrentFacts(int Repeat) {
  // These values are matched by position to the first members of TReportFacts, so the order here
  // must follow its declaration; the later members are set by name. MinTime and Machine keep their
  // defaults for the caller to fill in.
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
  // Wrapping the name in std::string makes the test compare text, not pointers. The list stores
  // strings of its own, so it does not depend on how long the peers live.
  for (const auto& peer : MakePeers())
    if (std::string(peer->Name()) != "memcpy") facts.Versions.emplace_back(peer->Name(), peer->Version());
  facts.Date = UtcNow();
  return facts;
}

// Run, count and numeric inputs are left out, so repeated runs of one test share a key. The bars
// are written even around empty parts, which keeps each part in its place: page P, test T with
// Blend on, no sweep and no peer gives "P|T|Blend=on;||"; a sweep of size at 64 against pixman
// gives "P|T|Blend=on;|size=64|pixman".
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
  // Only ticked boxes show: one named Blend adds " +blend", and one with another name adds "
  // +random".
  for (const TReportSetting& setting : Record.Settings)
    if (setting.IsCheck && setting.Checked) label += setting.Name == "Blend" ? " +blend" : " +random";
  return label;
}

// The controls are read at the moment of the call, not when the test began. The runner calls this
// from OnResult, before a sweep sets its next value.
TReportRecord MakeRecord(const TBenchResult& Result, TBenchPages& Pages) {
  TReportRecord record{PageCaption(Result.Page), Result.Name, Result.Run, Result.Count,
                       Result.Seconds,           Result.Rate, {}};
  if (Result.Page == bpTransfer) {
    // The destination is a square, and its side is rounded to a whole pixel before squaring. At a
    // side of 256 and a rate of 1000 the result is 65536000 pixels per second. Other pages keep
    // the default 0, which the reports show as not measured.
    const long double side = std::nearbyint(Pages.Input("DstSize").Value());
    record.PixelsPerSecond = Result.Rate * side * side;
  }
  // Inputs come before check boxes, and this order carries through to the settings column of the
  // CSV.
  for (const auto& entry : Pages.Inputs())
    if (entry.Page == Result.Page) record.Settings.push_back({entry.Name, false, entry.Input->Value(), false});
  for (const auto& entry : Pages.Checks())
    if (entry.Page == Result.Page) record.Settings.push_back({entry.Name, true, 0, entry.Check->Checked()});
  return record;
}

// Below 1e15 a whole number is exact in a double and fits long long, so the integer path loses
// nothing. NaN fails the equality and infinity fails the limit, so neither reaches the integer
// cast. Narrowing to double before to_chars drops the extra digits of long double, so 0.1 prints
// as "0.1".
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

// A field with a comma, quote or line break is wrapped in quotes and its inner quotes are doubled:
// a"b,c becomes "a""b,c". Other text passes unchanged.
std::string CsvField(const std::string& Text) {
  if (Text.find_first_of(",\"\r\n") == std::string::npos) return Text;
  std::string quoted = "\"";
  for (char c : Text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Value, or nothing where it is 0 (not measured).
std::string OptionalNumber(long double Value) { return Value == 0 ? "" : ReportNumber(Value); }

std::string SettingText(const TReportSetting& Setting) {
  return Setting.IsCheck ? (Setting.Checked ? "on" : "off") : ReportNumber(Setting.Value);
}

} // namespace

std::string CsvReport(const TReportFacts& Facts, const std::vector<TReportRecord>& Records) {
  // The column names must keep the order in which the row below is put together; a new column
  // needs a change in both places.
  std::string out =
      "library_version,mmx_present,blend_set,simd_level,processor,page,test,run,count,elapsed_seconds,rate,settings,"
      "peer,ratio_to_best_peer,sweep_input,sweep_value,pixels_per_second\n";
  const std::string facts = CsvField(Facts.LibraryVersion) + ',' + (Facts.MmxPresent ? "true" : "false") + ',' +
                            BlendSetName(Facts) + ',' + CsvField(Facts.SimdLevel) + ',' + CsvField(Facts.Processor) +
                            ',';
  for (const TReportRecord& record : Records) {
    // All settings share one column, as in "Size=64;Blend=on", so pages with different controls
    // still give rows of equal width.
    std::string settings;
    for (const TReportSetting& setting : record.Settings) {
      if (!settings.empty()) settings += ';';
      settings += setting.Name + '=' + SettingText(setting);
    }
    // The sweep value is left blank by testing the input's name, because 0 can be a real swept
    // value. The ratio and the pixel rate use 0 itself as the mark for not measured.
    out += facts + CsvField(record.Page) + ',' + CsvField(record.Test) + ',' + std::to_string(record.Run) + ',' +
           std::to_string(record.Count) + ',' + ReportNumber(record.Seconds) + ',' + ReportNumber(record.Rate) + ',' +
           CsvField(settings) + ',' + CsvField(record.Peer) + ',' + OptionalNumber(record.RatioToBestPeer) + ',' +
           CsvField(record.SweepInput) + ',' + (record.SweepInput.empty() ? "" : ReportNumber(record.SweepValue)) +
           ',' + OptionalNumber(record.PixelsPerSecond) + '\n';
  }
  return out;
}

namespace {

// Unknown facts are null, so that a reader tells "not exposed" from "off".
TOrderedJson MachineCheckJson(const std::optional<TMachineCheck>& Check) {
  if (!Check) return TOrderedJson(QJsonValue());
  auto text = [](const std::string& Value) { return Value.empty() ? TOrderedJson(QJsonValue()) : TOrderedJson(Value); };
  // Stays null unless a load was read, so an idle machine's zeros remain distinct from no reading.
  TOrderedJson load = TOrderedJson(QJsonValue());
  if (Check->HasLoad)
    load = TOrderedJson::Array()
               .Add(QJsonValue(static_cast<double>(Check->Load1)))
               .Add(QJsonValue(static_cast<double>(Check->Load5)))
               .Add(QJsonValue(static_cast<double>(Check->Load15)));
  TOrderedJson siblings = TOrderedJson::Array();
  for (int sibling : Check->Siblings) siblings.Add(sibling);
  TOrderedJson warnings = TOrderedJson::Array();
  for (const std::string& warning : Check->Warnings) warnings.Add(warning);
  // A negative SiblingBusy means unknown and becomes null, while 0 is kept as a measured value.
  // Siblings and warnings are empty arrays, not null, when there are none.
  return TOrderedJson::Object()
      .Add("cpu", Check->Cpu)
      .Add("pinned", Check->Pinned)
      .Add("online_processors", Check->OnlineProcessors)
      .Add("governor", text(Check->Governor))
      .Add("boost", text(Check->Boost))
      .Add("load_average", std::move(load))
      .Add("siblings", std::move(siblings))
      .Add("sibling_busy", Check->SiblingBusy < 0 ? TOrderedJson(QJsonValue())
                                                  : TOrderedJson(QJsonValue(static_cast<double>(Check->SiblingBusy))))
      .Add("warnings", std::move(warnings));
}

} // namespace

std::string JsonReport(const TReportFacts& Facts, const std::vector<TReportRecord>& Records) {
  // Long double has no JSON of its own; the reports carry doubles.
  auto number = [](long double Value) { return QJsonValue(static_cast<double>(Value)); };
  // 0: not measured.
  auto optional = [&](long double Value) { return Value == 0 ? QJsonValue() : number(Value); };
  TOrderedJson versions = TOrderedJson::Object();
  for (const auto& [name, version] : Facts.Versions) versions.Add(name, version);
  TOrderedJson results = TOrderedJson::Array(true);
  for (const TReportRecord& record : Records) {
    // Check boxes are written as booleans and inputs as numbers; ReadReportRecords relies on that
    // difference to restore IsCheck.
    TOrderedJson settings = TOrderedJson::Object();
    for (const TReportSetting& setting : record.Settings)
      settings.Add(setting.Name, setting.IsCheck ? QJsonValue(setting.Checked) : number(setting.Value));
    // Null marks a record outside a sweep. The reader takes the input and value only from an
    // object, so null leaves SweepInput empty.
    TOrderedJson sweep =
        record.SweepInput.empty()
            ? TOrderedJson(QJsonValue())
            : TOrderedJson::Object().Add("input", record.SweepInput).Add("value", number(record.SweepValue));
    TOrderedJson calls = TOrderedJson::Array();
    for (const TReportRecord::TCallTiming& call : record.Calls)
      calls.Add(TOrderedJson::Object()
                    .Add("call", call.Call)
                    .Add("count", call.Count)
                    .Add("elapsed_seconds", number(call.Seconds))
                    .Add("rate", number(call.Rate)));
    // ReadReportRecords looks these members up by name and refuses a result without page, test or
    // rate, so renaming one of those makes reports already saved unusable as baselines. It does
    // not read back the ratio, pixel rate or call timings.
    results.Add(TOrderedJson::Object()
                    .Add("page", record.Page)
                    .Add("test", record.Test)
                    .Add("run", record.Run)
                    .Add("count", record.Count)
                    .Add("elapsed_seconds", number(record.Seconds))
                    .Add("rate", number(record.Rate))
                    .Add("settings", std::move(settings))
                    .Add("peer", record.Peer)
                    .Add("ratio_to_best_peer", optional(record.RatioToBestPeer))
                    .Add("sweep", std::move(sweep))
                    .Add("pixels_per_second", optional(record.PixelsPerSecond))
                    .Add("call", record.Call)
                    .Add("calls", std::move(calls)));
  }
  // Of these top-level members, reading a baseline uses only results; the others can change
  // without affecting it.
  return TOrderedJson::Object(true)
      .Add("library_version", Facts.LibraryVersion)
      .Add("banner", Facts.Banner)
      .Add("mmx_present", Facts.MmxPresent)
      .Add("blend_set", BlendSetName(Facts))
      .Add("simd_level", Facts.SimdLevel)
      .Add("processor", Facts.Processor)
      .Add("repeat", Facts.Repeat)
      .Add("min_time", number(Facts.MinTime))
      .Add("features", Facts.Features)
      .Add("compiler", Facts.Compiler)
      .Add("compiler_flags", Facts.CompilerFlags)
      .Add("build_type", Facts.BuildType)
      .Add("versions", std::move(versions))
      .Add("date", Facts.Date)
      .Add("machine_check", MachineCheckJson(Facts.Machine))
      .Add("results", std::move(results))
      .Document();
}

} // namespace tesrabench
