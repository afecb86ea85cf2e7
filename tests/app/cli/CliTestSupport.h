// One run of the terminal runner with its output captured.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CliRunner.h"

namespace tesrabench::testing {

struct TerminalRun {
  int Status;
  std::string Out;
  std::string Err;
};

inline TerminalRun RunCli(const std::vector<std::string>& Arguments) {
  std::ostringstream out, err;
  const int status = RunTerminal(Arguments, out, err);
  return {status, out.str(), err.str()};
}

} // namespace tesrabench::testing
