// The options of the terminal runner: which tests to run, the values of the
// pages' inputs, and how to report.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/BenchPages.h"
#include "tesra/Tesra_Dispatch.h"

namespace tesrabench {

// A command line that cannot be used; the runner prints the text and exits with status 2.
class ECommandLineError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum TReportFormat { rfText, rfCsv, rfJson };

struct TCliOptions {
  // What to run, in the order given: a page by name ("pixels") or a
  // button by caption ("LineAS", "All Line Functions"). Empty: everything.
  struct TRunRequest {
    bool Page;
    std::string Name;
  };
  std::vector<TRunRequest> Runs;
  // Input values by control name, in the order given.
  struct TValueSetting {
    std::string Control;
    std::string Option;
    long double Value;
  };
  std::vector<TValueSetting> Values;
  struct TCheckSetting {
    std::string Control;
    bool Checked;
  };
  std::vector<TCheckSetting> Checks;
  TReportFormat Format = rfText;
  int Repeat = 1;
  std::string SaveFile;
  bool PlainBlend = false;
  // The instruction-set level to run at; empty: the one start-up chose.
  std::optional<tesra::TSimdLevel> Simd;
  bool Help = false;
  bool Version = false;
  bool List = false;
  // The same work in Qt, pixman and Cairo after each test, round by round.
  bool Peers = false;
  // An unlogged run before each test (off: the window's protocol exactly).
  bool WarmUp = true;
  bool ListPeers = false;
  // With --peers, --plot draws the rates instead of our rate over the peers'.
  bool PlotRates = false;
  // Seconds one run of each test lasts at least (0: the count as set).
  long double MinTime = 0;
  // --sweep INPUT=V1,V2,...: the tests run once per value of the input.
  struct TSweep {
    std::string Option;
    std::string Control;
    std::vector<long double> Values;
  };
  std::vector<TSweep> Sweeps;
  std::string PlotFile;
  std::string BaselineFile;
  // Slowdown, in percent, that a "slower" verdict must pass to fail the run (-1: none).
  long double FailAbove = -1;
  // The change, in percent, below which a comparison says "no change".
  long double NoisePercent = 3;
  // --report FILE.html; --history FILE.sqlite, whose runs --baseline
  // (last or a run id) then names; --trend FILE.svg or FILE.html.
  std::string ReportFile;
  std::string HistoryFile;
  std::string TrendFile;
  // The processor the run is pinned to (-1: none).
  int Cpu = -1;
  // --trend with nothing asked to run or compare draws the history and runs nothing.
  bool TrendOnly() const {
    return !TrendFile.empty() && Runs.empty() && Sweeps.empty() && ReportFile.empty() && BaselineFile.empty();
  }
};

// Arguments without the program name. Raises ECommandLineError.
TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments);

// A number as the runner reads one: decimal, optionally signed, with
// fraction and exponent; never locale-dependent. Raises ECommandLineError
// naming Option when Text is not a finite number.
long double ParseNumber(const std::string& Option, const std::string& Text);

// Commits the values (clamped and rounded as each box does), then the check
// boxes, in the order of the page tables, so that a size is set before the
// length it limits. Raises ECommandLineError for a value that, once
// committed, does not fit a 32-bit count or size.
void ApplyOptions(const TCliOptions& Options, TBenchPages& Pages);

// One thing to run: a button and whether it is a whole page.
struct TRunItem {
  TBenchPage Page;
  TBenchCommand* Command;
  bool RunAll;
};
// The run list of Options: every run-all sequence, then both flips, when
// nothing was asked for; "misc" gives both flips. Raises ECommandLineError
// for an unknown page or caption.
std::vector<TRunItem> ResolveRuns(const TCliOptions& Options, TBenchPages& Pages);

// "dst-size" for "--dst-size": how --sweep names an input.
std::string SweepName(const std::string& Option);

// The usage text, with the defaults and limits of Pages.
std::string HelpText(TBenchPages& Pages);
// The pages, their inputs and their buttons.
std::string ListText(TBenchPages& Pages);

} // namespace tesrabench
