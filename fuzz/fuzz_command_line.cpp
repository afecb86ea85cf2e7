// The terminal runner's command line on arbitrary argument vectors: the
// input is split at every zero byte into arguments (at most 64). Parsing,
// committing the values to the pages' boxes and resolving the run list must
// refuse what they cannot use with ECommandLineError alone, and nothing is
// run. A run list names only buttons of the pages, and every value a run
// would commit, swept ones too, fits 32 bits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"

using namespace tesrabench;

namespace {

constexpr std::size_t MaxArguments = 64;

[[noreturn]] void Fail(const char* What, const char* Detail) {
  std::fprintf(stderr, "fuzz_command_line: %s: %s\n", What, Detail);
  std::abort();
}

void ParseAndResolve(const std::vector<std::string>& Arguments) {
  TBenchPages pages;
  const TCliOptions options = ParseCommandLine(Arguments);
  if (options.Repeat < 1 || options.Repeat > 1000) Fail("repeat count out of range", "");
  if (options.Help) HelpText(pages);
  if (options.List) ListText(pages);
  const std::vector<TRunItem> runs = ResolveRuns(options, pages);
  const std::vector<TBenchPages::TCommandEntry> commands = pages.Commands();
  for (const TRunItem& run : runs) {
    bool known = false;
    for (const TBenchPages::TCommandEntry& c : commands) known = known || c.Command == run.Command;
    if (!known) Fail("a run that is no button of the pages", run.Command ? run.Command->Caption().c_str() : "null");
  }
  ApplyOptions(options, pages);
  auto within32Bits = [](long double V) { return V >= -2147483648.0L && V <= 2147483647.0L; };
  for (const TBenchPages::TInputEntry& entry : pages.Inputs())
    if (!within32Bits(entry.Input->Value())) Fail("a committed value beyond 32 bits", entry.Name);
  // Every swept value was checked before the run: each commits, within 32 bits.
  for (const TCliOptions::TSweep& sweep : options.Sweeps) {
    for (const TBenchPages::TInputEntry& entry : pages.Inputs()) {
      if (sweep.Control != entry.Name) continue;
      for (long double value : sweep.Values) {
        TValueBox trial = *entry.Input;
        trial.OnChange = nullptr;
        try {
          trial.SetValue(value);
        } catch (const std::exception&) {
          Fail("a swept value the box refuses", entry.Name);
        }
        if (!within32Bits(trial.Value())) Fail("a swept value beyond 32 bits", entry.Name);
      }
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::string> arguments;
  std::string current;
  for (std::size_t i = 0; i < Size && arguments.size() < MaxArguments; ++i) {
    if (Data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(Data[i]));
    }
  }
  if (!current.empty() && arguments.size() < MaxArguments) arguments.push_back(current);

  try {
    ParseAndResolve(arguments);
  } catch (const ECommandLineError&) {
    // A refusal the runner prints with status 2.
  } catch (const std::exception& e) {
    Fail("a refusal that is no ECommandLineError", e.what());
  }
  return 0;
}
