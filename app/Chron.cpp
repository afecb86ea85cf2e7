/*
 * Measures elapsed time in seconds as the difference of two counter readings divided by the
 * counter's frequency. The counter is a pair of functions, so another clock can be passed in; the
 * constructor reads the frequency once and starts at once.
 */
#include "app/Chron.h"

#include <chrono>

namespace tesrabench {

namespace {
std::int64_t SteadyFrequency() {
  using period = std::chrono::steady_clock::period;
  // A period of 1/1000000000 second gives 1000000000 ticks per second.
  return static_cast<std::int64_t>(period::den / period::num);
}
std::int64_t SteadyCount() {
  return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
} // namespace

TPerformanceCounter SteadyClockCounter() { return {SteadyFrequency, SteadyCount}; }

TChronograph::TChronograph(tesra::TObject*, TPerformanceCounter Counter) : FCounter(Counter) {
  FFrequency = FCounter.Frequency();
  Start();
}

void TChronograph::EndCalibration() {
  FCalibStop = FCounter.Count();
  FOverhead = FFrequency == 0
                  ? 0.0L
                  : static_cast<long double>(FCalibStop - FCalibStart) * 1.0L / static_cast<long double>(FFrequency);
}

long double TChronograph::RawElapsed() const {
  // A counter that reports no frequency yields 0 seconds instead of a division by zero.
  if (FFrequency == 0) return 0.0L;
  return static_cast<long double>(FStopCount - FStartCount) * 1.0L / static_cast<long double>(FFrequency);
}

} // namespace tesrabench
