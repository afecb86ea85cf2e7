// Every test of the four pages, run as the window runs it (the harness, its
// stopwatch and its default inputs), with each rate held to a band a
// processor can physically deliver. Above the band the timed loop did less
// than it claims (folded away, or the stopwatch read in the wrong place);
// below it, far more than it should (work repeated or a slow path taken).
// The band depends on the machine, which is why it is checked here and not
// in the tests that gate CI.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "app/core/BenchHarness.h"
#include "app/core/BenchPages.h"

namespace {

using namespace tesrabench;

// No loop iteration does better than one pixel per cycle of a 6 GHz core.
constexpr double FastestCycles = 6e9;
// The slowest machine we accept runs at 1 GHz; a test may take three
// times the cycles per operation seen on a 2 GHz Zen core.
constexpr double SlowestCycles = 1e9;
constexpr double Margin = 3;

struct TBudget {
  // Pixels one operation writes at least (for the ceiling) and the cycles it
  // takes at most on the reference core (for the floor).
  double Pixels;
  double Cycles;
};

// Keyed by the log's test name; the transfer tests at the page's default
// 128 -> 128 (one operation is a whole transfer).
const std::map<std::string, TBudget>& Budgets() {
  static const std::map<std::string, TBudget> budgets = {
      {"SetPixel", {1, 5}},         {"SetPixelS", {1, 8}},          {"SetPixelT", {1, 30}},
      {"SetPixelTS", {1, 30}},      {"SetPixelF", {1, 110}},        {"SetPixelFS", {1, 130}},
      {"Canvas.Pixels", {1, 400}},  {"Line", {70, 1000}},           {"LineS", {70, 1200}},
      {"LineT", {70, 2500}},        {"LineTS", {70, 3000}},         {"LineA", {70, 6000}},
      {"LineAS", {70, 6500}},       {"LineF", {70, 25000}},         {"LineFS", {70, 25000}},
      {"LineToS", {70, 1200}},      {"Canvas.LineTo", {70, 15000}}, {"FlipHorz", {65536, 80000}},
      {"FlipVert", {65536, 80000}},
  };
  return budgets;
}

void RunPage(benchmark::State& State, TCommandName Button) {
  TBenchPages pages;
  TBenchHarness harness(pages.Controls());
  std::vector<TBenchResult> results;
  harness.OnResult = [&](const TBenchResult& Result) { results.push_back(Result); };
  const TCommandDesign& design = CommandDesigns[Button.Row];
  for (auto _ : State) harness.RunCommand(design.Page, design.RunAll, &pages.Command(Button));
  for (const TBenchResult& result : results) {
    State.counters[result.Name] = static_cast<double>(result.Rate);
    const auto budget = Budgets().find(result.Name);
    if (budget == Budgets().end()) continue;
    const double rate = static_cast<double>(result.Rate);
    const double ceiling = FastestCycles / budget->second.Pixels;
    const double floor = SlowestCycles / (budget->second.Cycles * Margin);
    if (rate > ceiling || rate < floor) {
      State.SkipWithError((result.Name + ": " + std::to_string(rate) + " per second lies outside " +
                           std::to_string(floor) + " .. " + std::to_string(ceiling))
                              .c_str());
      return;
    }
  }
}

void PixelPage(benchmark::State& State) { RunPage(State, "Button1"); }
void LinePage(benchmark::State& State) { RunPage(State, "Button2"); }
void TransferPage(benchmark::State& State) { RunPage(State, "Button3"); }
void FlipHorz(benchmark::State& State) { RunPage(State, "Button4"); }
void FlipVert(benchmark::State& State) { RunPage(State, "Button5"); }

BENCHMARK(PixelPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LinePage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TransferPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FlipHorz)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FlipVert)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
