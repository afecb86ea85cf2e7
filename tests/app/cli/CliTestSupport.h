// One run of the terminal runner with its output captured.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "../core/BenchTestSupport.h"
#include "app/cli/CliRunner.h"

namespace tesrabench::testing {

struct TerminalRun {
  int Status;
  std::string Out;
  std::string Err;
};

// On the growing counter: what a run writes is then the same whatever the
// machine's load, since every timed loop lasts long enough at the count as
// set and no peer's time is ever zero.
// The error stream without the machine check's warnings, which depend on
// the load of the machine the tests run on.
inline std::string WithoutWarnings(const std::string& Err) {
  std::istringstream in(Err);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("tesrabench-cli: warning: ", 0) != 0) kept += line + "\n";
  return kept;
}

inline TerminalRun RunCli(const std::vector<std::string>& Arguments) {
  std::ostringstream out, err;
  const int status = RunTerminal(Arguments, out, err, GrowingCounter());
  return {status, out.str(), err.str()};
}

} // namespace tesrabench::testing
