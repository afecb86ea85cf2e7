// The command line of the benchmark programs: the library's choices, read
// by the terminal runner's own parser (--simd LEVEL, --plain-blend, and the
// older spelling --blend-set=plain|mmx), then Google Benchmark's flags.
#pragma once

#include <string>
#include <vector>

namespace tesrabench {

// Applies our options and returns the arguments for benchmark::Initialize:
// the program, Defaults (which a flag given later overrides), then the rest
// of Argv. Exits with status 2 and the runner's message for an option it
// cannot use. Defaults must outlive the arguments.
std::vector<char*> BenchArguments(int Argc, char** Argv, std::vector<std::string>& Defaults);

} // namespace tesrabench
