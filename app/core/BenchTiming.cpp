// How the harness finds a test's count: a warm-up run, the search for a
// count whose run lasts a given time, and the floor below which a time is
// too close to the counter's resolution to be turned into a rate.

#include <algorithm>

#include "app/core/BenchHarness.h"

namespace tesrabench {

namespace {

// Doubling stops here: one more would leave the 32-bit range the handlers
// round a count into.
constexpr int LargestSearchedCount = 1 << 30;

// Puts the generator back as it was before unlogged runs, whose numbers
// the measured run must draw again, also when one of them raises.
class TRandomReplay {
public:
  explicit TRandomReplay(TBenchRandom& Random) : FRandom(Random), FState(Random.State) {}
  ~TRandomReplay() { Rewind(); }
  TRandomReplay(const TRandomReplay&) = delete;
  TRandomReplay& operator=(const TRandomReplay&) = delete;
  void Rewind() { FRandom.State = FState; }

private:
  TBenchRandom& FRandom;
  std::uint32_t FState;
};

} // namespace

TBenchInput* TBenchHarness::CountInput(TBenchPage Page) const {
  switch (Page) {
  case bpPixels: return Input("Count1");
  case bpLines: return Input("Count2");
  case bpTransfer: return Input("Count3");
  case bpMisc: return Input("eMiscCount");
  }
  return Input("Count1");
}

int TBenchHarness::DoubledCount(int Count) const {
  if (Count >= LargestSearchedCount) return Count;
  long double next = Count < 1 ? 1.0L : 2.0L * static_cast<long double>(Count);
  // A box held at its limit cannot go further.
  const TBenchInput& box = *CountInput(FPage);
  if (box.MinValue() < box.MaxValue()) next = std::clamp(next, box.MinValue(), box.MaxValue());
  return std::max(Count, RoundValue(next));
}

int TBenchHarness::SettleCount(const TMeasure& Measure, int Count) {
  // Every unlogged run starts from the generator's state before the test,
  // so the measured run draws what it would have drawn without them.
  TRandomReplay replay(FRandom);
  auto unloggedRun = [&]() -> long double {
    FCount = Count;
    Measure(Count);
    replay.Rewind();
    return Timer.RawElapsed();
  };
  long double seconds = unloggedRun();
  if (MinTime <= 0) return Count;
  while (seconds < MinTime) {
    const int next = DoubledCount(Count);
    if (next == Count) break;
    Count = next;
    seconds = unloggedRun();
  }
  return Count;
}

std::string TBenchHarness::MeasureResolved(const TMeasure& Measure, int& Count) {
  // A run too short to time is run again, from the same random numbers, at
  // twice the count: its time would be noise, and its rate anything from
  // negative to infinite. A count of 0 or less has nothing to time, and a
  // counter without a frequency no time to give.
  const std::uint32_t state = FRandom.State;
  for (;;) {
    FCount = Count;
    std::string name = Measure(Count);
    if (Count <= 0 || Timer.FFrequency <= 0 || Timer.ElapsedResolved()) return name;
    const int next = DoubledCount(Count);
    if (next == Count) return name;
    Count = next;
    FRandom.State = state;
  }
}

void TBenchHarness::NameCount(int Count, int SetCount) {
  if (Count == FCyclesShown) return;
  // The page's header named the count it started from; a test that runs
  // at another one says so above its line, and the next test at the set
  // count says so again. With MinTime every test names its count, as its
  // search may end anywhere.
  const bool changed = Count != SetCount;
  if (MinTime > 0 || changed || FCyclesChanged) {
    AddCyclesLine(Count);
    FCyclesChanged = changed;
  }
}

void TBenchHarness::AddCyclesLine(int Count) {
  LogMemo.Add("Test Cycles: " + std::to_string(Count));
  FCyclesShown = Count;
  FCyclesChanged = false;
}

} // namespace tesrabench
