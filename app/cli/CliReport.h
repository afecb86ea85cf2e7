// The machine-readable reports of the terminal runner: one record per run
// of a test, with the facts of the banner and the processor.
#pragma once

#include <string>
#include <vector>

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
};

// The facts of this process.
TReportFacts CurrentFacts(int Repeat);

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
};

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
