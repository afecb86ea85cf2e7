// The machine-readable reports of the terminal runner: one record per run
// of a test, with the facts of the banner and the processor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/MachineCheck.h"
#include "app/core/BenchHarness.h"
#include "app/core/BenchPages.h"

namespace tesrabench {

struct TReportFacts {
  std::string LibraryVersion;
  std::string Banner;
  bool MmxPresent;
  bool MmxSetActive;
  // The instruction-set level in force ("scalar", "sse2", "avx2").
  std::string SimdLevel;
  std::string Processor;
  int Repeat;
  // The processor's features the library may use, and the instruction sets
  // its routines run now.
  std::string Features = "";
  std::string Compiler = "";
  std::string CompilerFlags = "";
  std::string BuildType = "";
  // Name and version of Qt, pixman and Cairo.
  std::vector<std::pair<std::string, std::string>> Versions = {};
  // When the run started, UTC, ISO 8601.
  std::string Date = "";
  long double MinTime = 0;
  // What the machine check found at the start of the run; absent where none ran.
  std::optional<TMachineCheck> Machine = std::nullopt;
};

// The facts of this process.
TReportFacts CurrentFacts(int Repeat);

// The instruction sets the library's routines run now, in words.
std::string SimdLevelText();

// The machine below the banner: "Machine: " the processor's name, the
// instruction sets it has, and the level the library's routines run at.
std::string MachineLine();

struct TReportSetting {
  std::string Name;
  bool IsCheck;
  long double Value;
  bool Checked;
};

struct TReportRecord {
  std::string Page;
  std::string Test;
  int Run;
  int Count;
  long double Seconds;
  long double Rate;
  std::vector<TReportSetting> Settings;
  // Empty for our library, else the peer's name.
  std::string Peer = "";
  // Rate over the best peer's in the same round; 0 when no peer ran.
  long double RatioToBestPeer = 0;
  // The swept input (as --sweep names it) and its value; empty: no sweep.
  std::string SweepInput = "";
  long double SweepValue = 0;
  // Transfers: destination pixels per second (0 for the other pages).
  long double PixelsPerSecond = 0;
  // A peer's record: the call its figure comes from (the one with the best
  // median over the rounds), and every call the peer timed in this round.
  struct TCallTiming {
    std::string Call;
    int Count;
    long double Seconds;
    long double Rate;
  };
  std::string Call = "";
  std::vector<TCallTiming> Calls = {};
};

// The identity of a measurement across runs: page, test, the page's check
// boxes, the swept value and the peer.
std::string RecordKey(const TReportRecord& Record);
// The test's name with its page's check boxes where they change the work
// ("StretchTransfer (Linear) +blend").
std::string RecordLabel(const TReportRecord& Record);

// Result with the values its page's inputs and check boxes hold now.
TReportRecord MakeRecord(const TBenchResult& Result, TBenchPages& Pages);

// A header line, then one line per record; the facts repeat in every line.
std::string CsvReport(const TReportFacts& Facts, const std::vector<TReportRecord>& Records);
// One object: the facts and a "results" array.
std::string JsonReport(const TReportFacts& Facts, const std::vector<TReportRecord>& Records);

// A whole number as an integer, any other value in the shortest form that
// reads back as the same double; never locale-dependent ("0.5", "1e-07").
std::string ReportNumber(long double Value);

} // namespace tesrabench
