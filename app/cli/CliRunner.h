// The terminal runner: parses the command line, runs the tests through the
// harness and reports. main() of tesrabench-cli is a call of RunTerminal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tesrabench {

// Arguments without the program name. Returns the exit status: 0 when every
// test ran, 1 when a test or the save failed, 2 for an unusable command line.
int RunTerminal(const std::vector<std::string>& Arguments, std::ostream& Out, std::ostream& Err);

} // namespace tesrabench
