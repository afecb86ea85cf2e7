// The pieces every timed loop is built from.
#pragma once

#include "app/core/Chron.h"

namespace tesrabench {

// Ends one iteration of a timed loop: the compiler must assume that memory
// was read and written here, so it neither folds the repeated stores of a
// pixel setter into one nor drops a loop whose body it sees no use for.
inline void LoopBarrier() { asm volatile("" ::: "memory"); }

// Makes a value count as used, so that arithmetic whose result is thrown
// away (the calibration loop of the line tests) is still computed.
template <typename T>
inline void Consume(const T& Value) {
  asm volatile("" : : "r"(Value));
}

// The timing protocol of every test: the calibration loop measured as the
// stopwatch's overhead, then the test loop, with nothing else in between.
template <typename Calibration, typename Test>
inline void TimeTest(TChronograph& Timer, Calibration&& CalibrationLoop, Test&& TestLoop) {
  Timer.BeginCalibration();
  CalibrationLoop();
  Timer.EndCalibration();
  Timer.Start();
  TestLoop();
  Timer.Stop();
}

// An empty loop of Count iterations (nothing for 0 or less).
inline void EmptyLoop(int Count) {
  for (int n = Count; n > 0; --n) LoopBarrier();
}

// Runs Operation Count times (nothing for 0 or less).
template <typename Operation>
inline void RepeatLoop(int Count, Operation&& Op) {
  for (int n = Count; n > 0; --n) {
    Op();
    LoopBarrier();
  }
}

// Count calls of Op, timed after an empty loop of as many iterations.
template <typename Operation>
inline void TimeRepeated(TChronograph& Timer, int Count, Operation&& Op) {
  TimeTest(
      Timer, [&] { EmptyLoop(Count); }, [&] { RepeatLoop(Count, Op); });
}

} // namespace tesrabench
