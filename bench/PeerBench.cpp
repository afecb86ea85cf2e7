#include "bench/PeerBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/cli/CliReport.h"
#include "app/cli/PeerRounds.h"
#include "app/cli/RunSummary.h"
#include "app/core/BenchHarness.h"
#include "app/core/BenchPages.h"
#include "bench/BenchOptions.h"
#include "tesra/Tesra_Dispatch.h"

namespace tesrabench {

namespace {

// One timed iteration lasts at least this long: long against the clock's
// resolution, short enough for many interleaved repetitions.
constexpr long double IterationSeconds = 0.01L;
constexpr int LargestCount = 1 << 30;

// One row of the table on the default pages, with a harness of its own.
class TBenchTest {
public:
  // CommandName: the design's name of the button that runs the test.
  TBenchTest(const TPeerEquivalence& Row, TBenchPage Page, const std::string& CommandName)
      : Row(Row),
        FPage(Page),
        FHarness(FPages.Controls(), SteadyClockCounter(), FRandom),
        FRounds(FHarness, FPages, FRecords) {
    for (const auto& entry : FPages.Commands())
      if (entry.Name == CommandName) FCommand = entry.Command;
    FPages.Input("Size2").OnChange = [this](TValueBox* Sender) { FHarness.Size2Change(Sender); };
    FPages.Check("Blend").SetChecked(BlendBoxOf(Row));
    FHarness.OnResult = [this](const TBenchResult& Result) { FResult = Result; };
    FCount = RoundValue(FHarness.CountInput(Page)->Value());
  }

  const TPeerEquivalence& Row;
  TPeerTask Task;

  std::vector<std::unique_ptr<TPeer>>& Peers() { return FRounds.Peers; }
  // As the runner's records label the test.
  std::string Label() const { return std::string(Row.Test) + (BlendBoxOf(Row) ? " +blend" : ""); }

  // Our test at Count; its time.
  long double RunOurs(int Count) {
    FHarness.CountInput(FPage)->SetValue(Count);
    switch (FPage) {
    case bpPixels: FHarness.bPixelClick(FCommand); break;
    case bpLines: FHarness.bLineClick(FCommand); break;
    case bpTransfer: FHarness.bTransferClick(FCommand); break;
    case bpMisc: FHarness.bMiscClick(FCommand); break;
    }
    return FResult ? FResult->Seconds : 0;
  }

  // Finds our count and the task of the peers from it, once.
  void Settle() {
    if (FSettled) return;
    FSettled = true;
    while (RunOurs(FCount) < IterationSeconds && FCount < LargestCount) FCount *= 2;
    Task = FRounds.TaskFor(Row, *FResult);
  }
  int Count() const { return FCount; }

  const tesra::TBitmap32* Source() { return FRounds.SourceFor(Row); }
  const tesra::TBitmap32* Dest() { return FRounds.DestFor(Row); }

private:
  TBenchPage FPage;
  TBenchPages FPages;
  TBenchCommand* FCommand = nullptr;
  TBenchRandom FRandom;
  TBenchHarness FHarness;
  std::vector<TReportRecord> FRecords;
  TPeerRounds FRounds;
  std::optional<TBenchResult> FResult;
  int FCount = 1;
  bool FSettled = false;
};

struct TEntry {
  std::string Label;
  // Empty for ours.
  std::string Peer;
  std::string Call;
  bool Limit = false;
};

std::vector<std::unique_ptr<TBenchTest>> Tests;
std::map<std::string, TEntry> Entries;
std::vector<std::string> Labels;

// The wall-clock time of the last run, or an error where it is not
// clearly above the clock's resolution.
bool SetTime(benchmark::State& State, long double Seconds, std::int64_t Ticks) {
  if (Ticks < MinResolvedTicks || !(Seconds > 0)) {
    State.SkipWithError("a run too short for the clock");
    return false;
  }
  State.SetIterationTime(static_cast<double>(Seconds));
  return true;
}

void Register(const std::string& Name, const TEntry& Entry, void (*Run)(benchmark::State&, TBenchTest*, int, int),
              TBenchTest* Test, int Column, int Call) {
  Entries[Name] = Entry;
  benchmark::RegisterBenchmark(Name.c_str(), [=](benchmark::State& State) {
    // Whatever the run before left in the wide registers' upper
    // halves must not slow this one's SSE2 code.
    tesra::ClearUpperVectorState();
    Run(State, Test, Column, Call);
  })->UseManualTime();
}

void RunOurs(benchmark::State& State, TBenchTest* Test, int, int) {
  Test->Settle();
  std::int64_t items = 0;
  for (auto _ : State) {
    const long double seconds = Test->RunOurs(Test->Count());
    // The harness's stopwatch leaves its ticks unread here: at our counts a
    // run spans far more than the floor; the time itself must be positive.
    if (!SetTime(State, seconds, seconds > 0 ? MinResolvedTicks : 0)) return;
    items += Test->Count();
  }
  State.SetItemsProcessed(items);
}

void RunPeer(benchmark::State& State, TBenchTest* Test, int Column, int Call) {
  Test->Settle();
  TPeer& peer = *Test->Peers()[static_cast<std::size_t>(Column)];
  TPeerTask task = Test->Task;
  task.Call = Call;
  TChronograph timer;
  // The peer's own count, found as ours was.
  for (task.Count = 1;; task.Count *= 2) {
    peer.Prepare(task, Test->Source(), Test->Dest());
    peer.Time(task, timer);
    if (timer.Elapsed() >= IterationSeconds || task.Count >= LargestCount) break;
  }
  std::int64_t items = 0;
  for (auto _ : State) {
    peer.Time(task, timer);
    if (!SetTime(State, timer.Elapsed(), timer.ElapsedTicks())) return;
    items += task.Count;
  }
  tesra::ClearUpperVectorState();
  State.SetItemsProcessed(items);
}

void RegisterAll(const std::vector<TBenchPage>& Pages) {
  TBenchPages pages;
  for (const TPeerEquivalence& row : PeerEquivalences()) {
    TBenchPage page = bpPixels;
    std::string command;
    for (const auto& entry : pages.Commands()) {
      // The platform's button runs the stretch-draw, or with blending the AlphaBlend.
      const bool platform = entry.Page == bpTransfer && entry.Command->Tag() == ttPlatform &&
                            std::string(row.Test) == (row.Over ? "AlphaBlend" : "Canvas.StretchDraw");
      if (!entry.RunAll && (entry.Command->Caption() == row.Test || platform)) {
        page = entry.Page;
        command = entry.Name;
      }
    }
    if (command.empty() || std::find(Pages.begin(), Pages.end(), page) == Pages.end()) continue;
    Tests.push_back(std::make_unique<TBenchTest>(row, page, command));
    TBenchTest* test = Tests.back().get();
    Labels.push_back(test->Label());
    Register("Peers/" + test->Label() + "/Tesra", {test->Label(), "", "", false}, RunOurs, test, 0, 0);
    // The calls are known once the sizes are: the default pages'.
    TPeerTask task = TaskOf(row);
    task.Size = RoundValue(page == bpTransfer ? pages.Input("SrcSize").Value()
                           : page == bpMisc   ? pages.Input("eMiscSize").Value()
                           : page == bpLines  ? pages.Input("Size2").Value()
                                              : pages.Input("Size1").Value());
    task.DstSize = RoundValue(pages.Input("DstSize").Value());
    for (std::size_t column = 0; column < test->Peers().size(); ++column) {
      TPeer& peer = *test->Peers()[column];
      const std::vector<std::string> calls = peer.Calls(task);
      for (std::size_t call = 0; call < calls.size(); ++call)
        Register("Peers/" + test->Label() + "/" + peer.Name() + "/" + calls[call],
                 {test->Label(), peer.Name(), calls[call], peer.IsLimit()}, RunPeer, test, static_cast<int>(column),
                 static_cast<int>(call));
    }
  }
}

// Keeps each benchmark's median rate, then prints the table of ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& Reports) override {
    for (const Run& run : Reports) {
      // The median over the repetitions, which ran interleaved.
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" || run.error_occurred) continue;
      const auto items = run.counters.find("items_per_second");
      if (items != run.counters.end()) FRates[EntryOf(run.benchmark_name())] = items->second.value;
    }
    ConsoleReporter::ReportRuns(Reports);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-36s %14s %14s %8s %8s  %s\n", "test", "Tesra /s", "best peer /s", "ratio", "memcpy",
                "best peer call");
    for (const std::string& label : Labels) {
      long double ours = 0, best = 0, memcpy = 0;
      std::string bestName;
      for (const auto& [name, entry] : Entries) {
        if (entry.Label != label) continue;
        const long double rate = FRates[name];
        if (entry.Peer.empty())
          ours = rate;
        else if (entry.Limit)
          memcpy = std::max(memcpy, rate);
        else if (rate > best) {
          best = rate;
          bestName = entry.Peer + ": " + entry.Call;
        }
      }
      if (ours <= 0) continue;
      const std::string ratio = best > 0 ? RatioText(ours / best) : "n/a";
      const std::string bound = memcpy > 0 ? RatioText(ours / memcpy) : "";
      std::printf("%-36s %14.0Lf %14.0Lf %8s %8s  %s%s\n", label.c_str(), ours, best, ratio.c_str(), bound.c_str(),
                  bestName.c_str(), best > 0 && ours / best < PeerGoal ? "  (below the goal)" : "");
    }
    std::printf("goal: x%.2f over the best peer, x%.2f of memcpy; blend set %s, instruction set %s\n", PeerGoal,
                MemcpyGoal, tesra::MmxSetActive() ? "mmx" : "plain", tesra::SimdLevelName(tesra::SimdLevel()));
  }

private:
  // The registered name a reported one starts with (the reporter appends
  // the repetition's parts).
  static std::string EntryOf(const std::string& Reported) {
    std::string best;
    for (const auto& [name, entry] : Entries)
      if (Reported.compare(0, name.size(), name) == 0 && name.size() > best.size()) best = name;
    return best;
  }
  std::map<std::string, long double> FRates;
};

} // namespace

int PeerBenchMain(int argc, char** argv, const std::vector<TBenchPage>& Pages) {
  // Our own options first; the rest goes to Google Benchmark, with
  // interleaved repetitions unless the caller chose otherwise.
  std::vector<std::string> defaults = {"--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_min_time=0.05", "--benchmark_report_aggregates_only=true"};
  std::vector<char*> args = BenchArguments(argc, argv, defaults);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::AddCustomContext("simd", tesra::SimdLevelName(tesra::SimdLevel()));
  RegisterAll(Pages);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

} // namespace tesrabench
