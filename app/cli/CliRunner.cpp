#include "app/cli/CliRunner.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <exception>
#include <memory>

#include "app/cli/Baseline.h"
#include "app/cli/CliReport.h"
#include "app/cli/CommandLine.h"
#include "app/cli/PeerRounds.h"
#include "app/cli/Plot.h"
#include "app/cli/RunSummary.h"
#include "app/cli/peers/PeerTable.h"
#include "app/core/BenchFiles.h"
#include "app/core/BenchFormat.h"
#include "app/core/BenchHarness.h"
#include "app/core/BenchPages.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"

namespace tesrabench {

namespace {

constexpr const char* ProgramName = "tesrabench-cli";
// Runs that spread wider than this (max - min over the median) make the
// median too loose to compare; the runner warns.
constexpr long double MaxQuietSpread = 0.10L;
// A report of the longest sweep is a few megabytes; a baseline far beyond
// that is no report of ours.
constexpr std::size_t MaxBaselineBytes = std::size_t{64} << 20;

// Puts the blend set back as it was, so that a caller in the same process
// (a test) does not inherit the plain set.
class TBlendSetChoice {
public:
  explicit TBlendSetChoice(bool Plain) : FWasMmx(tesra::MmxSetActive()) {
    if (Plain) tesra::SelectBlendSet(false);
  }
  ~TBlendSetChoice() { tesra::SelectBlendSet(FWasMmx); }
  TBlendSetChoice(const TBlendSetChoice&) = delete;
  TBlendSetChoice& operator=(const TBlendSetChoice&) = delete;

private:
  bool FWasMmx;
};

// The same for the instruction-set level.
class TSimdChoice {
public:
  explicit TSimdChoice(std::optional<tesra::TSimdLevel> Level) : FWas(tesra::SimdLevel()) {
    if (Level) tesra::SelectSimdLevel(*Level);
  }
  ~TSimdChoice() { tesra::SelectSimdLevel(FWas); }
  TSimdChoice(const TSimdChoice&) = delete;
  TSimdChoice& operator=(const TSimdChoice&) = delete;

private:
  tesra::TSimdLevel FWas;
};

// The peers' versions and the sense of their lines, once below the banner.
std::string PeersLine(const TPeerRounds& Rounds) {
  std::string line = "Peers:";
  for (const auto& peer : Rounds.Peers)
    line += std::string(line.size() > 6 ? ", " : " ") + peer->Name() + " " + peer->Version();
  return line + "; beside each test their rate and ours as a multiple of it";
}

// The spread of a test's runs, below its line; a warning where the runs
// disagree by more than the noise a comparison can bear.
void ReportSpread(TBenchHarness& Harness, const TBenchTestDone& Done, std::ostream& Err) {
  if (Done.Rates.size() < 2) return;
  const auto [low, high] = std::minmax_element(Done.Rates.begin(), Done.Rates.end());
  const long double median = Median(Done.Rates);
  const long double spread = median > 0 ? (*high - *low) / median : 0;
  Harness.LogMemo.Add(PadName("  spread") + "\t" + FormatRate(*low, Harness.ThousandSeparator) + " to " +
                      FormatRate(*high, Harness.ThousandSeparator) + ", " + PercentText(spread) + " %");
  if (spread > MaxQuietSpread)
    Err << ProgramName << ": warning: " << Done.Name << ": the " << Done.Rates.size() << " runs spread over "
        << PercentText(spread) << " % of their median\n";
}

} // namespace

namespace {

int RunCommands(const std::vector<std::string>& Arguments, std::ostream& Out, std::ostream& Err,
                TPerformanceCounter Counter) {
  TBenchPages pages;
  TCliOptions options;
  std::vector<TRunItem> runs;
  try {
    options = ParseCommandLine(Arguments);
    if (options.Help) {
      Out << HelpText(pages);
      return 0;
    }
    if (options.List) {
      Out << ListText(pages);
      return 0;
    }
    if (options.ListPeers) {
      Out << PeerTableText();
      return 0;
    }
    runs = ResolveRuns(options, pages);
  } catch (const ECommandLineError& e) {
    Err << ProgramName << ": " << e.what() << "\n";
    return 2;
  }

  // The baseline is read first: a run that cannot be compared is not worth making.
  std::vector<TSummary> baseline;
  if (!options.BaselineFile.empty()) {
    try {
      baseline = Summarize(ReadReportRecords(ReadFileText(options.BaselineFile, MaxBaselineBytes)));
    } catch (const EFileError& e) {
      Err << ProgramName << ": --baseline: cannot read " << options.BaselineFile << ": " << e.what() << "\n";
      return 2;
    } catch (const EJsonError& e) {
      Err << ProgramName << ": --baseline: " << e.what() << "\n";
      return 2;
    }
  }

  TBlendSetChoice blendSet(options.PlainBlend);
  TSimdChoice simdLevel(options.Simd);
  TBenchHarness harness(pages.Controls(), Counter);
  pages.Input("Size2").OnChange = [&](TValueBox* Sender) { harness.Size2Change(Sender); };
  try {
    ApplyOptions(options, pages);
  } catch (const ECommandLineError& e) {
    Err << ProgramName << ": " << e.what() << "\n";
    return 2;
  }
  harness.Repeats = options.Repeat;
  // The terminal's runs are warmed up unless asked not to; the window's
  // single click is not.
  harness.WarmUp = options.WarmUp;
  harness.MinTime = options.MinTime;

  std::vector<TReportRecord> records;
  std::unique_ptr<TPeerRounds> peers;
  if (options.Peers) peers = std::make_unique<TPeerRounds>(harness, pages, records, Counter);
  std::string sweepInput;
  long double sweepValue = 0;
  if (options.Format == rfText)
    harness.LogMemo.OnLineAdded = [&](const std::string& Line) { Out << Line << std::endl; };
  harness.OnResult = [&](const TBenchResult& Result) {
    records.push_back(MakeRecord(Result, pages));
    records.back().SweepInput = sweepInput;
    records.back().SweepValue = sweepValue;
    if (peers) peers->RunRound(Result);
  };
  harness.OnTestDone = [&](const TBenchTestDone& Done) {
    ReportSpread(harness, Done, Err);
    if (peers) peers->LogPeers(Done);
  };

  harness.FormCreate();
  harness.LogMemo.Add(MachineLine());
  if (peers) harness.LogMemo.Add(PeersLine(*peers));
  int status = 0;
  auto runAll = [&] {
    for (const TRunItem& item : runs) {
      try {
        harness.RunCommand(item.Page, item.RunAll, item.Command);
      } catch (const std::exception& e) {
        // As in the window: the test (and its sequence) ends, the program goes on.
        Err << ProgramName << ": " << item.Command->Caption() << ": " << e.what() << "\n";
        status = 1;
      }
    }
  };
  if (options.Sweeps.empty()) {
    runAll();
  } else {
    const TCliOptions::TSweep& sweep = options.Sweeps.front();
    sweepInput = SweepName(sweep.Option);
    for (long double value : sweep.Values) {
      TValueBox* input = nullptr;
      for (const auto& entry : pages.Inputs())
        if (sweep.Control == entry.Name) input = entry.Input;
      input->SetValue(value);
      sweepValue = input->Value();
      harness.LogMemo.Add(" ");
      harness.LogMemo.Add("*** Sweep: " + sweepInput + " = " + ReportNumber(sweepValue) + " ***");
      runAll();
    }
  }

  TReportFacts facts = CurrentFacts(options.Repeat);
  facts.MinTime = options.MinTime;
  if (options.Format == rfCsv) Out << CsvReport(facts, records);
  if (options.Format == rfJson) Out << JsonReport(facts, records);
  Out.flush();

  if (!options.SaveFile.empty()) {
    try {
      harness.SaveLog(options.SaveFile);
    } catch (const std::exception& e) {
      Err << ProgramName << ": " << e.what() << "\n";
      status = 1;
    }
  }

  const std::vector<TSummary> summaries = Summarize(records);
  if (!options.PlotFile.empty()) {
    try {
      if (summaries.empty()) throw EPlotError("nothing was measured, so there is nothing to plot");
      WritePlot(options.PlotFile, PlotDataOf(summaries));
    } catch (const std::exception& e) {
      Err << ProgramName << ": --plot: " << e.what() << "\n";
      status = 1;
    }
  }

  if (!options.BaselineFile.empty()) {
    const TBaselineComparison comparison = CompareWithBaseline(baseline, summaries);
    // The comparison follows the log; after a csv or json report it would
    // spoil the file, so it goes to the error stream there.
    (options.Format == rfText ? Out : Err)
        << ComparisonText(options.BaselineFile, comparison, harness.ThousandSeparator);
    if (options.FailAbove >= 0) {
      for (const TBaselineRow& row : comparison.Rows) {
        if (!SlowerThan(row, options.FailAbove)) continue;
        Err << ProgramName << ": " << row.Label << " is " << PercentText(1.0L - row.Ratio) << " % slower than in "
            << options.BaselineFile << " (noise " << PercentText(row.Noise) << " %, allowed "
            << PercentText(options.FailAbove / 100.0L) << " %)\n";
        if (status == 0) status = 3;
      }
    }
  }
  Out.flush();
  return status;
}

} // namespace

int RunTerminal(const std::vector<std::string>& Arguments, std::ostream& Out, std::ostream& Err,
                TPerformanceCounter Counter) {
  const int status = RunCommands(Arguments, Out, Err, Counter);
  // Output that could not be written (a full disk, a closed pipe, /dev/full)
  // is a failure, not a run that said nothing.
  Out.flush();
  if (!Out) {
    Err << ProgramName << ": cannot write the output: " << std::strerror(errno != 0 ? errno : EIO) << "\n";
    return 1;
  }
  return status;
}

} // namespace tesrabench
