// Shared pieces of the harness tests: a counter with scripted ticks and a
// harness on the page models with a generator of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/BenchHarness.h"
#include "app/core/BenchPages.h"

namespace tesrabench::testing {

// A counter whose ticks are given in advance, read one per call (the last
// one repeats); the stopwatch's constructor takes the first.
struct ScriptedCounter {
  static inline std::int64_t Rate = 1000;
  static inline std::vector<std::int64_t> Ticks;
  static inline std::size_t Next = 0;

  static std::int64_t Frequency() { return Rate; }
  static std::int64_t Count() {
    if (Ticks.empty()) return 0;
    return Next < Ticks.size() ? Ticks[Next++] : Ticks.back();
  }
  static TPerformanceCounter Make(std::int64_t Frequency, std::vector<std::int64_t> Script) {
    Rate = Frequency;
    Ticks = std::move(Script);
    Next = 0;
    return {&ScriptedCounter::Frequency, &ScriptedCounter::Count};
  }
};

// A counter whose gaps grow by 2000 ticks per read, so that every test
// takes 4000 ticks longer than its calibration, however short both are:
// the time is always long enough to become a rate at the count as set, and
// the rate is never the division error.
inline TPerformanceCounter GrowingCounter() {
  return {[]() -> std::int64_t { return 1000000000; },
          []() -> std::int64_t {
            static std::int64_t reads = 0;
            ++reads;
            return reads * reads * MinResolvedTicks;
          }};
}

// The counter of a machine without a high-resolution counter.
inline TPerformanceCounter ZeroFrequencyCounter() {
  return {[]() -> std::int64_t { return 0; }, []() -> std::int64_t { return 0; }};
}

// Ticks that make every test of a page last 1 s after calibration: each
// test reads the counter four times (calibration begin and end, start,
// stop); the constructor once before.
inline std::vector<std::int64_t> OneSecondTests(int Tests) {
  std::vector<std::int64_t> ticks{0};
  for (int i = 0; i < Tests; ++i) {
    const std::int64_t base = 10000 * (i + 1);
    ticks.insert(ticks.end(), {base, base, base + 1, base + 1001});
  }
  return ticks;
}

class HarnessTest : public ::testing::Test {
protected:
  explicit HarnessTest(TPerformanceCounter Counter = SteadyClockCounter())
      : Harness(Pages.Controls(), Counter, Random) {
    Harness.ThousandSeparator = std::string(1, ',');
    Pages.Input("Size2").OnChange = [this](TValueBox* Sender) { Harness.Size2Change(Sender); };
  }

  const std::vector<std::string>& Lines() const { return Harness.LogMemo.Lines(); }
  // The name part of a result line, without its padding.
  static std::string NameOf(const std::string& Line) {
    std::string name = Line.substr(0, Line.find('\t'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }

  TBenchPages Pages;
  TBenchRandom Random;
  TBenchHarness Harness;
};

} // namespace tesrabench::testing
