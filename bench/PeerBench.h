// The runner's comparison under Google Benchmark: each test of the table of
// equivalent work on the window's default pages, ours through the harness
// and each peer's calls through app/cli/peers, so that there is one
// definition of every side's work. Every figure is wall-clock time from the
// one stopwatch (manual time), so that work a peer hands to other threads
// counts. Repetitions run interleaved at random, so that the load of a
// shared machine falls on all sides alike; the closing table gives, per
// test, our median rate over the best peer call's median (and over
// memcpy's where memcpy bounds the work).
#pragma once

#include <vector>

#include "app/core/BenchDesign.h"

namespace tesrabench {

// Registers the tests of Pages and runs them; the program's main. Options
// besides Google Benchmark's own, as the terminal runner spells them:
// --plain-blend (or --blend-set=plain|mmx), --simd LEVEL (default: what
// start-up chose).
int PeerBenchMain(int argc, char** argv, const std::vector<TBenchPage>& Pages);

} // namespace tesrabench
