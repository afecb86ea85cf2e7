/*
 * Takes a test from its button to its line in the log. RunCommand picks the page's click handler,
 * and RunTest receives from it a function that measures one run at a given count. RunTest settles
 * the count, repeats the measurement, reports each run to OnResult and logs one rate, the median
 * where there are several. The test bitmaps live in the harness between tests, so a later test
 * only resizes what an earlier one created.
 */
#include "app/core/BenchHarness.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/BenchErrors.h"

namespace tesrabench {

int RoundValue(long double Value) {
  if (std::isnan(Value)) return 0;
  const long double rounded = std::nearbyint(Value);
  // The limits are compared before the cast, since converting a value outside the int range is
  // undefined; 3e9 gives 2147483647.
  if (rounded <= static_cast<long double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (rounded >= static_cast<long double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(rounded);
}

// Values is a copy, so sorting it leaves the caller's rates in run order, as RunTest needs for
// OnTestDone.
long double Median(std::vector<long double> Values) {
  if (Values.empty()) return 0.0L;
  std::sort(Values.begin(), Values.end());
  const std::size_t middle = Values.size() / 2;
  if (Values.size() % 2 == 1) return Values[middle];
  // For 4, 1, 3, 2 the sorted middle is index 2, and the result is (2 + 3) / 2 = 2.5.
  return (Values[middle - 1] + Values[middle]) / 2.0L;
}

TBenchHarness::TBenchHarness(const TBenchControls& Controls, TPerformanceCounter Counter, TBenchRandom& Random)
    : TBenchControls(Controls), Timer(nullptr, Counter), FRandom(Random) {}

TBenchHarness::~TBenchHarness() { FormDestroy(); }

void TBenchHarness::FormCreate() {
  LogMemo.Add(BannerLine(tesra::MmxPresent, tesra::MmxSetActive()));
  LogMemo.Add(UnitsLine);
}

// Resetting an empty pointer does nothing, so this may run before the destructor calls it again;
// the next Prepare creates the bitmaps anew.
void TBenchHarness::FormDestroy() {
  SrcBitmap.reset();
  SrcBitmap32.reset();
  DstBitmap.reset();
  DstBitmap32.reset();
}

namespace {

// Bytes of one square bitmap of 32-bit pixels.
long double BitmapBytes(int Size) { return 4.0L * static_cast<long double>(Size) * static_cast<long double>(Size); }

// A refused size throws before either bitmap is touched, so those of the last test stay as they
// were.
void Prepare(std::unique_ptr<platform::TBitmap>& Bitmap, std::unique_ptr<tesra::TBitmap32>& Bitmap32, int Size,
             std::uint64_t MemoryLimit) {
  // Both bitmaps are checked before either asks for memory: the platform
  // bitmap fills its pixels as it allocates them, and a size the library
  // refuses, or two bitmaps larger than the machine's memory, would first
  // cost that fill (or end the process) before the error.
  if (!tesra::BitmapSizeAllowed(Size, Size)) throw tesra::Exception("Can't allocate the DIB handle");
  // The sum is made in long double because it outgrows an int: size 30000 needs 3.6e9 bytes a
  // bitmap, 7.2e9 for the pair.
  if (Size > 0 && 2.0L * BitmapBytes(Size) > static_cast<long double>(MemoryLimit))
    throw EOutOfMemory(Size, 2.0L * BitmapBytes(Size), MemoryLimit);
  if (!Bitmap) Bitmap = std::make_unique<platform::TBitmap>();
  Bitmap->SetWidth(Size);
  Bitmap->SetHeight(Size);
  Bitmap->SetPixelFormat(platform::pf32bit);
  Bitmap->Canvas()->MoveTo(0, 0);
  if (!Bitmap32) Bitmap32 = std::make_unique<tesra::TBitmap32>();
  Bitmap32->SetSize(Size, Size);
}

} // namespace

void TBenchHarness::PrepareSource(int Size) { Prepare(SrcBitmap, SrcBitmap32, Size, MemoryLimit); }

void TBenchHarness::PrepareDest(int Size) { Prepare(DstBitmap, DstBitmap32, Size, MemoryLimit); }

std::uint64_t PhysicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 where it cannot tell; the largest value then leaves Prepare's memory check
  // practically without a limit.
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

long double TBenchHarness::RunRate(int Count, long double Seconds) const {
  // Without this, a count of 0 in zero time would raise EInvalidOp in RateOf.
  if (Count <= 0 && Timer.FFrequency > 0) return 0.0L;
  return RateOf(static_cast<long double>(Count), Seconds);
}

void TBenchHarness::LogResult(const std::string& Name, int Count, long double Seconds) {
  LogMemo.Add(ResultLine(Name, RunRate(Count, Seconds), ThousandSeparator));
}

void TBenchHarness::RunCommand(TBenchPage Page, bool RunAll, TBenchCommand* Sender) {
  switch (Page) {
  case bpPixels: RunAll ? bAllPixelClick(Sender) : bPixelClick(Sender); break;
  case bpLines: RunAll ? bAllLinesClick(Sender) : bLineClick(Sender); break;
  case bpTransfer: RunAll ? bAllTransferClick(Sender) : bTransferClick(Sender); break;
  // This page has no sequence, so RunAll makes no difference here.
  case bpMisc: bMiscClick(Sender); break;
  }
}

// One row number indexes both CommandDesigns and Commands, so the two must keep the same order.
void TBenchHarness::RunSequence(TBenchPage Page, void (TBenchHarness::*Click)(TBenchCommand*)) {
  for (std::size_t row = 0; row < CommandCount; ++row)
    if (CommandDesigns[row].Page == Page && !CommandDesigns[row].RunAll) (this->*Click)(Commands[row]);
}

void TBenchHarness::RunTest(TBenchPage Page, TBenchCommand* Sender, const TMeasure& Measure) {
  if (OnTestStart) OnTestStart(Sender);
  FPage = Page;
  const int setCount = RoundValue(CountInput(Page)->Value());
  int count = setCount;
  if (WarmUp || MinTime > 0) count = SettleCount(Measure, count);
  // At least one run is made even for Repeats of 0, so name, seconds and rates are filled before
  // they are logged.
  const int repeats = std::max(Repeats, 1);
  std::vector<long double> rates;
  std::string name;
  long double seconds = 0;
  for (int run = 1; run <= repeats; ++run) {
    // count is passed by reference and may come back larger; the rate uses that count, and the
    // next repeat starts from it.
    name = MeasureResolved(Measure, count);
    seconds = Timer.ResolvedElapsed();
    const long double rate = RunRate(count, seconds);
    if (OnResult) OnResult(TBenchResult{Page, Sender, name, count, seconds, rate, run});
    rates.push_back(rate);
  }
  // Called after the last run, when count can no longer grow, and before the result, because its
  // line belongs above it.
  NameCount(count, setCount);
  if (repeats == 1) {
    LogResult(name, count, seconds);
  } else {
    // The runs only collected their rates; the median is logged once under
    // the name the runs gave.
    LogMemo.Add(ResultLine(name, Median(rates), ThousandSeparator));
  }
  if (OnTestDone) OnTestDone(TBenchTestDone{Page, Sender, name, count, rates});
}

} // namespace tesrabench
