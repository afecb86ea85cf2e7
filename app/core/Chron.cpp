#include "app/core/Chron.h"

#include <chrono>

namespace tesrabench {

namespace {
std::int64_t SteadyFrequency() {
  using period = std::chrono::steady_clock::period;
  return static_cast<std::int64_t>(period::den / period::num);
}
std::int64_t SteadyCount() {
  return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
// Later - Earlier, wrapping instead of overflowing.
std::int64_t TickDifference(std::int64_t Later, std::int64_t Earlier) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(Later) - static_cast<std::uint64_t>(Earlier));
}
// Seconds from Earlier to Later at Frequency ticks per second, 0 at a
// frequency of 0. The difference wraps instead of overflowing, whatever
// values a replaced counter hands out.
long double TicksToSeconds(std::int64_t Later, std::int64_t Earlier, std::int64_t Frequency) {
  if (Frequency == 0) return 0.0L;
  return static_cast<long double>(TickDifference(Later, Earlier)) * 1.0L / static_cast<long double>(Frequency);
}
} // namespace

TPerformanceCounter SteadyClockCounter() { return {SteadyFrequency, SteadyCount}; }

TChronograph::TChronograph(tesra::TObject*, TPerformanceCounter Counter) : FCounter(Counter) {
  FFrequency = FCounter.Frequency();
  Start();
}

void TChronograph::EndCalibration() {
  FCalibStop = FCounter.Count();
  FOverhead = TicksToSeconds(FCalibStop, FCalibStart, FFrequency);
}

std::int64_t TChronograph::ElapsedTicks() const {
  return TickDifference(TickDifference(FStopCount, FStartCount), TickDifference(FCalibStop, FCalibStart));
}

long double TChronograph::ResolvedElapsed() const {
  if (FFrequency <= 0 || ElapsedResolved()) return Elapsed();
  return static_cast<long double>(MinResolvedTicks) / static_cast<long double>(FFrequency);
}

long double TChronograph::RawElapsed() const { return TicksToSeconds(FStopCount, FStartCount, FFrequency); }

} // namespace tesrabench
