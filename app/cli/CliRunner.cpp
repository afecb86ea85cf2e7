#include "app/cli/CliRunner.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/cli/Baseline.h"
#include "app/cli/CliReport.h"
#include "app/cli/CommandLine.h"
#include "app/cli/Comparison.h"
#include "app/cli/History.h"
#include "app/cli/HtmlReport.h"
#include "app/cli/MachineCheck.h"
#include "app/cli/PeerRounds.h"
#include "app/cli/Plot.h"
#include "app/cli/Progress.h"
#include "app/cli/RunSummary.h"
#include "app/cli/Trend.h"
#include "app/cli/peers/PeerTable.h"
#include "app/core/BenchFiles.h"
#include "app/core/BenchFormat.h"
#include "app/core/BenchHarness.h"
#include "app/core/BenchPages.h"
#include "tesra/Tesra.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_System.h"

namespace tesrabench {

namespace {

constexpr const char* ProgramName = "tesrabench-cli";
// Runs that spread wider than this (max - min over the median) make the
// median too loose to compare; the runner warns.
constexpr long double MaxQuietSpread = 0.10L;
// A report of the longest sweep is a few megabytes; a baseline far beyond
// that is no report of ours.
constexpr std::size_t MaxBaselineBytes = std::size_t{64} << 20;

// The peers' versions and the sense of their lines, once below the banner.
std::string PeersLine(const TPeerRounds& Rounds) {
  std::string line = "Peers:";
  for (const auto& peer : Rounds.Peers)
    line += std::string(line.size() > 6 ? ", " : " ") + peer->Name() + " " + peer->Version();
  return line + "; beside each test their rate and ours as a multiple of it";
}

// The spread of a test's runs, below its line. Returns a warning where the
// runs disagree by more than the noise a comparison can bear, else "".
std::string ReportSpread(TBenchHarness& Harness, const TBenchTestDone& Done) {
  if (Done.Rates.size() < 2) return "";
  const auto [low, high] = std::minmax_element(Done.Rates.begin(), Done.Rates.end());
  const long double median = Median(Done.Rates);
  const long double spread = median > 0 ? (*high - *low) / median : 0;
  Harness.LogMemo.Add(PadName("  spread") + "\t" + FormatRate(*low, Harness.ThousandSeparator) + " to " +
                      FormatRate(*high, Harness.ThousandSeparator) + ", " + PercentText(spread) + " %");
  if (spread <= MaxQuietSpread) return "";
  return std::string(ProgramName) + ": warning: " + Done.Name + ": the " + std::to_string(Done.Rates.size()) +
         " runs spread over " + PercentText(spread) + " % of their median\n";
}

// How many tests the run list runs: a page's sequence runs each of its
// tests, the transfer sequence twice (blending off, then on).
int TestCount(const std::vector<TRunItem>& Runs, TBenchPages& Pages) {
  const std::vector<TBenchPages::TCommandEntry> commands = Pages.Commands();
  int count = 0;
  for (const TRunItem& item : Runs) {
    if (!item.RunAll) {
      ++count;
      continue;
    }
    const int tests = static_cast<int>(std::count_if(
        commands.begin(), commands.end(), [&](const auto& Entry) { return Entry.Page == item.Page && !Entry.RunAll; }));
    count += item.Page == bpTransfer ? 2 * tests : tests;
  }
  return count;
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The command line as a shell would take it back.
std::string ArgumentsText(const std::vector<std::string>& Arguments) {
  std::string text;
  for (const std::string& argument : Arguments) {
    if (!text.empty()) text += ' ';
    if (!argument.empty() && argument.find_first_of(" \t'\"\\$`") == std::string::npos) {
      text += argument;
      continue;
    }
    text += '\'';
    for (char c : argument) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

// The baseline's measurements, and in Name how the comparison's heading
// calls it: a run of the history, or a json report. Raises EHistoryError
// or EJsonError.
std::vector<TSummary> ReadBaseline(const TCliOptions& Options, const THistory* History, std::string& Name) {
  if (History) {
    const long long id = History->ResolveRun(Options.BaselineFile, HostName(), tesra::ProcessorName());
    Name = "run " + std::to_string(id) + " of " + Options.HistoryFile;
    return Summarize(History->Samples(id));
  }
  std::string text;
  try {
    text = ReadFileText(Options.BaselineFile, MaxBaselineBytes);
  } catch (const EFileError& e) {
    throw EJsonError("cannot read " + Options.BaselineFile + ": " + e.what());
  }
  return Summarize(ReadReportRecords(text));
}

int DrawTrend(const TCliOptions& Options, THistory& History, std::ostream& Err) {
  try {
    WriteTrend(Options.TrendFile, TrendCharts(History));
  } catch (const std::exception& e) {
    Err << ProgramName << ": --trend: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// The comparison after the log (on the error stream after a csv or json
// report, which it would spoil), and a line per test that --fail-above
// finds slower. False where one is.
bool ReportComparison(const TCliOptions& Options, const std::string& BaselineName, const TRunComparison& Comparison,
                      const std::string& Separator, std::ostream& Out, std::ostream& Err) {
  (Options.Format == rfText ? Out : Err) << ComparisonText(BaselineName, Comparison, Separator);
  bool passed = true;
  if (Options.FailAbove < 0) return passed;
  for (const TComparisonRow& row : Comparison.Rows) {
    if (!FailsAbove(row, Options.FailAbove)) continue;
    Err << ProgramName << ": " << row.Label << " is " << PercentText(1.0L - row.Stats.Ratio.Ratio)
        << " % slower than in " << BaselineName << " (" << PValueText(row.Stats) << ", allowed "
        << PercentText(Options.FailAbove / 100.0L) << " %)\n";
    passed = false;
  }
  return passed;
}

// Appends the run to the history and draws the trend where asked; false
// where either failed.
bool KeepRun(const TCliOptions& Options, THistory& History, const TReportFacts& Facts,
             const std::vector<std::string>& Arguments, const std::vector<TReportRecord>& Records, std::ostream& Out,
             std::ostream& Err) {
  bool kept = true;
  try {
    const long long id =
        History.Append(Facts, Facts.Machine.value_or(TMachineCheck{}), HostName(), ArgumentsText(Arguments), Records);
    (Options.Format == rfText ? Out : Err) << "Run " << id << " kept in " << Options.HistoryFile << "\n";
  } catch (const EHistoryError& e) {
    Err << ProgramName << ": --history: " << e.what() << "\n";
    kept = false;
  }
  if (!Options.TrendFile.empty() && DrawTrend(Options, History, Err) != 0) kept = false;
  return kept;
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
    if (options.Version) {
      Out << ProgramName << " " << tesra::LibraryVersion << "\n";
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

  // An output that surely cannot be written is named before anything runs,
  // in the words its late failure would use.
  const std::pair<const std::string*, std::string> outputs[] = {
      {&options.SaveFile, "Cannot create file "},
      {&options.PlotFile, "--plot: cannot write the plot to "},
      {&options.ReportFile, "--report: cannot write "},
      {&options.TrendFile, "--trend: cannot write "}};
  for (const auto& [file, failure] : outputs) {
    if (file->empty()) continue;
    const std::string problem = OutputFileProblem(*file);
    if (problem.empty()) continue;
    Err << ProgramName << ": " << failure << *file << ": " << problem << "\n";
    return 2;
  }

  // The history is opened first: a run that cannot be kept or compared is
  // not worth making. A history that only gives a baseline or a trend
  // must exist already.
  std::unique_ptr<THistory> history;
  if (!options.HistoryFile.empty()) {
    try {
      history = std::make_unique<THistory>(options.HistoryFile, options.BaselineFile.empty() && !options.TrendOnly());
    } catch (const EHistoryError& e) {
      Err << ProgramName << ": --history: " << e.what() << "\n";
      return 2;
    }
    if (options.TrendOnly()) return DrawTrend(options, *history, Err);
  }

  std::vector<TSummary> baseline;
  std::string baselineName = options.BaselineFile;
  if (!options.BaselineFile.empty()) {
    try {
      baseline = ReadBaseline(options, history.get(), baselineName);
    } catch (const std::runtime_error& e) {
      Err << ProgramName << ": --baseline: " << e.what() << "\n";
      return 2;
    }
  }

  // Both are put back afterwards, so that a caller in the same process (a
  // test) inherits neither.
  const tesra::TBlendSetScope blendSet(options.PlainBlend ? tesra::PlainBlendSet : tesra::ActiveBlendSet());
  const tesra::TSimdLevelScope simdLevel(options.Simd.value_or(tesra::SimdLevel()));
  TBenchHarness harness(pages.Controls(), Counter);
  pages.Input("Size2").OnChange = [&](TValueBox* Sender) { harness.Size2Change(Sender); };
  try {
    ApplyOptions(options, pages);
  } catch (const ECommandLineError& e) {
    Err << ProgramName << ": " << e.what() << "\n";
    return 2;
  }
  // Checked once the command line is known to be usable, so that a
  // refusal is the only thing said.
  if (options.Cpu >= 0) {
    try {
      PinToProcessor(options.Cpu);
    } catch (const EMachineError& e) {
      Err << ProgramName << ": " << e.what() << "\n";
      return 2;
    }
  }
  const TMachineCheck machine = CheckMachine(options.Cpu, options.Cpu >= 0);
  for (const std::string& warning : machine.Warnings) Err << ProgramName << ": warning: " << warning << "\n";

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
  const int sweepSteps = options.Sweeps.empty() ? 1 : static_cast<int>(options.Sweeps.front().Values.size());
  TProgress progress(Err, IsTerminal(Err), TestCount(runs, pages) * sweepSteps, options.Repeat, SteadySeconds);
  if (options.Format == rfText)
    harness.LogMemo.OnLineAdded = [&](const std::string& Line) {
      // The log may share the terminal with the progress line.
      progress.Clear();
      Out << Line << std::endl;
      progress.Redraw();
    };
  harness.OnResult = [&](const TBenchResult& Result) {
    records.push_back(MakeRecord(Result, pages));
    records.back().SweepInput = sweepInput;
    records.back().SweepValue = sweepValue;
    if (peers) peers->RunRound(Result);
    progress.RunDone(Result.Name, Result.Run);
  };
  // A message during the run starts a line of its own, not one behind the
  // progress line.
  auto warn = [&](const std::string& Text) {
    progress.Clear();
    Err << Text;
  };
  harness.OnTestDone = [&](const TBenchTestDone& Done) {
    const std::string warning = ReportSpread(harness, Done);
    if (!warning.empty()) warn(warning);
    if (peers) peers->LogPeers(Done);
    progress.TestDone();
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
        warn(std::string(ProgramName) + ": " + item.Command->Caption() + ": " + e.what() + "\n");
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
  progress.Clear();

  TReportFacts facts = CurrentFacts(options.Repeat);
  facts.MinTime = options.MinTime;
  facts.Machine = machine;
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
      const bool ratios = options.Peers && !options.PlotRates && options.Sweeps.empty();
      WritePlot(options.PlotFile, ratios ? RatioPlotDataOf(summaries) : PlotDataOf(summaries));
    } catch (const std::exception& e) {
      Err << ProgramName << ": --plot: " << e.what() << "\n";
      status = 1;
    }
  }

  std::optional<TRunComparison> comparison;
  if (!options.BaselineFile.empty()) {
    comparison = CompareRuns(baseline, summaries, options.NoisePercent / 100.0L);
    if (!ReportComparison(options, baselineName, *comparison, harness.ThousandSeparator, Out, Err) && status == 0)
      status = 3;
  }
  if (history && !KeepRun(options, *history, facts, Arguments, records, Out, Err)) status = 1;
  if (!options.ReportFile.empty()) {
    THtmlReportInput page;
    page.Facts = facts;
    page.Arguments = ArgumentsText(Arguments);
    page.Log = harness.LogMemo.Lines();
    page.Records = records;
    page.BaselineName = baselineName;
    page.Baseline = comparison;
    try {
      WriteTextFile(options.ReportFile, HtmlReport(page));
    } catch (const std::exception& e) {
      Err << ProgramName << ": --report: " << e.what() << "\n";
      status = 1;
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
