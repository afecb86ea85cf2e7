// The stopwatch of the benchmark, on the platform's high-resolution counter.
#pragma once

#include <cstdint>

#include "tesra/Tesra.h"

namespace tesrabench {

// The counter a stopwatch reads: its tick rate and a monotonic tick count.
// Replaceable, so that a rate of 0 and exact tick values can be tested.
struct TPerformanceCounter {
  std::int64_t (*Frequency)();
  std::int64_t (*Count)();
};

// A time of fewer ticks than this lies too close to the counter's
// resolution, and to the noise of the calibration subtracted from it, to be
// turned into a rate: whoever times a loop times it again at a larger count
// until the time is at least this long.
inline constexpr std::int64_t MinResolvedTicks = 1000;

// The machine's counter: std::chrono::steady_clock.
TPerformanceCounter SteadyClockCounter();

class TChronograph : public tesra::TObject {
public:
  // Reads the counter's frequency once, then starts.
  explicit TChronograph(tesra::TObject* Owner = nullptr, TPerformanceCounter Counter = SteadyClockCounter());

  void Start() { FStartCount = FCounter.Count(); }
  void Stop() { FStopCount = FCounter.Count(); }
  void BeginCalibration() { FCalibStart = FCounter.Count(); }
  void EndCalibration();
  // Seconds between Start and Stop; 0 when the frequency is 0.
  long double RawElapsed() const;
  // RawElapsed less the calibration time.
  long double Elapsed() const { return RawElapsed() - FOverhead; }
  // The ticks of Elapsed: those between Start and Stop less the
  // calibration's, the differences wrapping as the counter does.
  std::int64_t ElapsedTicks() const;
  // Whether Elapsed is at least MinResolvedTicks long; never on a counter
  // without a frequency, where no time can be told.
  bool ElapsedResolved() const { return FFrequency > 0 && ElapsedTicks() >= MinResolvedTicks; }
  // Elapsed, held to MinResolvedTicks where it is shorter: the time of a
  // loop that could be made no longer. The work took less, so a rate from
  // it errs low, never negative or infinite. Elapsed (0) without a frequency.
  long double ResolvedElapsed() const;

  const char* ClassName() const override { return "TChronograph"; }

  std::int64_t FFrequency = 0;
  std::int64_t FStartCount = 0;
  std::int64_t FStopCount = 0;
  std::int64_t FCalibStart = 0;
  std::int64_t FCalibStop = 0;
  long double FOverhead = 0.0L;

private:
  TPerformanceCounter FCounter;
};

} // namespace tesrabench
