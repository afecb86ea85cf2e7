/*
 * Keeps one status line on a terminal up to date by erasing and rewriting it in place. Finished
 * runs and tests move the counters, each change redraws, and the line's text is computed afresh
 * from counters and clock. Callers clear the line before writing other text and redraw it
 * afterwards.
 */
#include "app/cli/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace tesrabench {

namespace {

// Carriage return and erase to the end of the line.
constexpr const char* EraseLine = "\r\033[K";

} // namespace

// Tests and Repeats are raised to at least 1 because the estimate divides by both. FStart reads
// FClock, so FClock must stay declared before it.
TProgress::TProgress(std::ostream& Terminal, bool Enabled, int Tests, int Repeats, std::function<double()> Clock)
    : FTerminal(Terminal),
      FEnabled(Enabled),
      FTests(std::max(Tests, 1)),
      FRepeats(std::max(Repeats, 1)),
      FClock(std::move(Clock)),
      FStart(FClock()) {}

TProgress::~TProgress() { Clear(); }

void TProgress::RunDone(const std::string& Name, int Run) {
  FName = Name;
  FRunsDone = std::min(Run, FRepeats);
  Redraw();
}

void TProgress::TestDone() {
  FTestsDone = std::min(FTestsDone + 1, FTests);
  FRunsDone = 0;
  Redraw();
}

void TProgress::Clear() {
  // FShown stops a second erase from wiping text that was written after the first.
  if (!FEnabled || !FShown) return;
  FTerminal << EraseLine << std::flush;
  FShown = false;
}

void TProgress::Redraw() {
  if (!FEnabled) return;
  FTerminal << EraseLine << Line() << std::flush;
  FShown = true;
}

std::string TProgress::Line() const {
  const double elapsed = std::max(0.0, FClock() - FStart);
  const int current = std::min(FTestsDone + 1, FTests);
  std::string line = "test " + std::to_string(current) + " of " + std::to_string(FTests);
  if (!FName.empty() && FRunsDone > 0) line += ": " + FName;
  if (FRepeats > 1 && FRunsDone > 0) line += ", run " + std::to_string(FRunsDone) + " of " + std::to_string(FRepeats);
  line += ", " + DurationText(elapsed) + " elapsed";
  // The tests of a run take alike long on average; the share done so far
  // scales the time spent up to the whole.
  const double done = (FTestsDone + static_cast<double>(FRunsDone) / FRepeats) / FTests;
  // With 2 of 12 tests and 2 of 5 runs done, the share is 2.4 / 12 = 0.2, so 42 s elapsed gives 42
  // * 0.8 / 0.2 = 168 s left.
  if (done > 0 && done < 1) line += ", about " + DurationText(elapsed * (1 - done) / done) + " left";
  return line;
}

bool IsTerminal(const std::ostream& Err) { return &Err == &std::cerr && isatty(STDERR_FILENO) == 1; }

std::string DurationText(double Seconds) {
  // Rounding comes before the split, so 59.6 s reads "1:00", not "0:60".
  const long long total = std::llround(std::max(0.0, Seconds));
  const long long hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
  auto two = [](long long Value) { return (Value < 10 ? "0" : "") + std::to_string(Value); };
  if (hours > 0) return std::to_string(hours) + ":" + two(minutes) + ":" + two(seconds);
  return std::to_string(minutes) + ":" + two(seconds);
}

} // namespace tesrabench
