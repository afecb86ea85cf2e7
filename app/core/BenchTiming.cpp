// The terminal runner's timing aids: a warm-up run and the search for a
// count whose run lasts long enough to rise above the counter's noise.

#include "app/core/BenchHarness.h"

namespace tesrabench {

namespace {

// Doubling stops here: one more would leave the 32-bit range the handlers
// round a count into.
constexpr long double LargestSearchedCount = 1073741824.0L;

} // namespace

TBenchInput* TBenchHarness::CountInput(TBenchPage Page) const {
  switch (Page) {
  case bpPixels: return Count1;
  case bpLines: return Count2;
  case bpTransfer: return Count3;
  case bpMisc: return eMiscCount;
  }
  return Count1;
}

void TBenchHarness::SettleCount(const std::function<void()>& Measure) {
  TBenchInput* input = CountInput(FPage);
  // Every unlogged run starts from the generator's state before the test,
  // so the measured run draws what it would have drawn without them.
  const std::uint32_t state = FRandom.State;
  auto unloggedRun = [&]() -> long double {
    struct Silence {
      TBenchHarness& Harness;
      std::uint32_t State;
      ~Silence() {
        Harness.FSilent = false;
        Harness.FRandom.State = State;
      }
    } silence{*this, state};
    FSilent = true;
    Measure();
    return Timer.RawElapsed();
  };
  long double seconds = unloggedRun();
  if (MinTime > 0) {
    while (seconds < MinTime) {
      const long double count = input->Value();
      if (count >= LargestSearchedCount) break;
      input->SetValue(count < 1 ? 1 : count * 2);
      // A box held at its limit cannot go further.
      if (input->Value() <= count) break;
      seconds = unloggedRun();
    }
    // The page's header named the count it started from; a test that runs
    // at another one says so above its line.
    const int count = RoundValue(input->Value());
    if (count != FCyclesShown) AddCyclesLine(count);
  }
}

void TBenchHarness::AddCyclesLine(int Count) {
  LogMemo.Add("Test Cycles: " + std::to_string(Count));
  FCyclesShown = Count;
}

} // namespace tesrabench
