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
