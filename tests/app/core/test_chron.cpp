#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/core/Chron.h"

namespace tesrabench {
namespace {

// A counter the test sets by hand; the stopwatch reads Ticks at every call.
struct ManualCounter {
  static inline std::int64_t Rate = 0;
  static inline std::int64_t Ticks = 0;
  static inline int FrequencyReads = 0;
  static std::int64_t Frequency() {
    ++FrequencyReads;
    return Rate;
  }
  static std::int64_t Count() { return Ticks; }
  static TPerformanceCounter Make(std::int64_t Rate_, std::int64_t Ticks_) {
    Rate = Rate_;
    Ticks = Ticks_;
    FrequencyReads = 0;
    return {Frequency, Count};
  }
};

// Runs Start, calibration and Stop at the given tick values.
void TimeAt(TChronograph& Timer, std::int64_t Start, std::int64_t CalibStart, std::int64_t CalibStop,
            std::int64_t Stop) {
  ManualCounter::Ticks = Start;
  Timer.Start();
  ManualCounter::Ticks = CalibStart;
  Timer.BeginCalibration();
  ManualCounter::Ticks = CalibStop;
  Timer.EndCalibration();
  ManualCounter::Ticks = Stop;
  Timer.Stop();
}

TEST(Chronograph, CreationReadsTheFrequencyOnceAndStarts) {
  TChronograph timer(nullptr, ManualCounter::Make(1000, 4242));
  // Stopped without a Start: timed from creation, 1500 ticks at 1000 a second.
  ManualCounter::Ticks = 5742;
  timer.Stop();
  EXPECT_EQ(timer.RawElapsed(), 1.5L);
  EXPECT_EQ(timer.Elapsed(), 1.5L);
  ManualCounter::Ticks = 6000;
  timer.Start();
  ManualCounter::Ticks = 6250;
  timer.Stop();
  EXPECT_EQ(timer.RawElapsed(), 0.25L);
  EXPECT_EQ(ManualCounter::FrequencyReads, 1);
}

TEST(Chronograph, TimesAreTickDifferencesOverTheFrequency) {
  struct Case {
    std::int64_t Rate, Start, CalibStart, CalibStop, Stop;
    long double Raw, Elapsed;
  };
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const Case cases[] = {
      // 1500 ticks of run, 250 of calibration, at 1000 a second.
      {1000, 100, 0, 250, 1600, 1.5L, 1.25L},
      {1000000000, 0, 10, 10, 1, 1e-9L, 1e-9L},
      // A third of a second, less the same third.
      {3, 0, 0, 1, 1, 1.0L / 3.0L, 0.0L},
      // Calibration longer than the run: a negative elapsed time.
      {10, 0, 0, 20, 5, 0.5L, -1.5L},
      // A counter running backwards gives negative differences.
      {10, 50, 0, 0, 40, -1.0L, -1.0L},
      {10, 0, 30, 10, 0, 0.0L, 2.0L},
      // The difference is a signed 64-bit one, also across the wrap.
      {1, max, 0, 0, min, 1.0L, 1.0L},
      {1, min, 0, 0, max, -1.0L, -1.0L},
      {2, 0, max, min, 0, 0.0L, -0.5L},
  };
  for (const Case& c : cases) {
    TChronograph timer(nullptr, ManualCounter::Make(c.Rate, 0));
    TimeAt(timer, c.Start, c.CalibStart, c.CalibStop, c.Stop);
    EXPECT_EQ(timer.RawElapsed(), c.Raw) << c.Rate << ' ' << c.Start << ' ' << c.Stop;
    EXPECT_EQ(timer.Elapsed(), c.Elapsed) << c.Rate << ' ' << c.CalibStart << ' ' << c.CalibStop;
  }
}

TEST(Chronograph, FrequencyZeroGivesZeroTimes) {
  TChronograph timer(nullptr, ManualCounter::Make(0, 0));
  TimeAt(timer, 10, 20, 30, 1000);
  EXPECT_EQ(timer.RawElapsed(), 0.0L);
  EXPECT_EQ(timer.Elapsed(), 0.0L);
}

TEST(Chronograph, TheOverheadStaysUntilTheNextCalibration) {
  TChronograph timer(nullptr, ManualCounter::Make(100, 0));
  TimeAt(timer, 0, 0, 10, 100);
  ManualCounter::Ticks = 200;
  timer.Start();
  ManualCounter::Ticks = 250;
  timer.Stop();
  EXPECT_EQ(timer.Elapsed(), 0.5L - 0.1L);
}

TEST(Chronograph, ATimeIsResolvedFromAThousandTicksAfterCalibration) {
  struct Case {
    std::int64_t Rate, Start, CalibStart, CalibStop, Stop;
    std::int64_t Ticks;
    bool Resolved;
  };
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      {1000, 0, 0, 0, 1000, 1000, true},
      {1000, 0, 0, 0, 999, 999, false},
      // The calibration's ticks come off: 1500 - 600.
      {1000000000, 0, 0, 600, 1500, 900, false},
      {1000000000, 0, 0, 500, 1500, 1000, true},
      // A run shorter than its calibration, and one across the wrap.
      {1000000000, 0, 0, 20, 5, -15, false},
      {1, max, 0, 0, std::numeric_limits<std::int64_t>::min() + 999, 1000, true},
      // Without a frequency no time is ever told.
      {0, 0, 0, 0, 5000, 5000, false},
  };
  for (const Case& c : cases) {
    TChronograph timer(nullptr, ManualCounter::Make(c.Rate, 0));
    TimeAt(timer, c.Start, c.CalibStart, c.CalibStop, c.Stop);
    EXPECT_EQ(timer.ElapsedTicks(), c.Ticks) << c.Stop;
    EXPECT_EQ(timer.ElapsedResolved(), c.Resolved) << c.Stop;
  }
}

TEST(Chronograph, TheSteadyClockCounterIsNanosecondsAndMonotonic) {
  const TPerformanceCounter counter = SteadyClockCounter();
  EXPECT_EQ(counter.Frequency(), 1000000000);
  const std::int64_t first = counter.Count();
  EXPECT_GE(counter.Count(), first);
  TChronograph timer;
  timer.Stop();
  EXPECT_GE(timer.RawElapsed(), 0.0L);
}

} // namespace
} // namespace tesrabench
