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
inline TerminalRun RunCli(const std::vector<std::string>& Arguments) {
  std::ostringstream out, err;
  const int status = RunTerminal(Arguments, out, err, GrowingCounter());
  return {status, out.str(), err.str()};
}

} // namespace tesrabench::testing
