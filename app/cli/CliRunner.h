// The terminal runner: parses the command line, runs the tests through the
// harness and reports. main() of tesrabench-cli is a call of RunTerminal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/core/Chron.h"

namespace tesrabench {

// Arguments without the program name. Returns the exit status: 0 when every
// test ran, 1 when a test or the save failed, 2 for an unusable command line.
// Our tests and the peers are timed on Counter (a test's own, where it checks
// what a run writes rather than how fast it is).
int RunTerminal(const std::vector<std::string>& Arguments, std::ostream& Out, std::ostream& Err,
                TPerformanceCounter Counter = SteadyClockCounter());

} // namespace tesrabench
