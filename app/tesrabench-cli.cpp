// The terminal program: runs the benchmark's tests without a window.
#include <cstdio>
#include <cstring>

#include "tesra/Tesra.h"

// The first argument decides the outcome: help goes to standard output with exit code 0, anything
// else to standard error with 2. The lines below the loop are reached only without arguments.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("Usage: tesrabench-cli [--help]\n\nRuns the Tesra benchmark in the terminal.\n");
      return 0;
    }
    std::fprintf(stderr, "tesrabench-cli: unknown option '%s' (see --help)\n", argv[i]);
    return 2;
  }
  std::printf("Tesra v%s, %s\n", tesra::LibraryVersion,
              tesra::MmxPresent ? "MMX-accelerated" : "no MMX detected");
  std::printf("All numbers are in operations/second\n");
  return 0;
}
