// The benchmark's main window without the window: its test bitmaps, its
// stopwatch, its results log and the click handlers of the four pages. The
// window derives from this class and hands it its controls; the terminal
// runner hands it the models of BenchPages.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/BenchControls.h"
#include "app/core/BenchDesign.h"
#include "app/core/BenchFormat.h"
#include "app/core/BenchLog.h"
#include "app/core/BenchRandom.h"
#include "app/core/BenchSuites.h"
#include "app/core/Chron.h"
#include "platform/Graphics.h"
#include "tesra/Tesra.h"

namespace tesrabench {

// One timed run of a test, as OnResult receives it.
struct TBenchResult {
  TBenchPage Page;
  // The button the test ran for.
  const TBenchCommand* Sender;
  std::string Name;
  int Count;
  long double Seconds;
  long double Rate;
  // 1 to Repeats.
  int Run;
};

// The machine's physical memory in bytes (the largest value where it cannot be told).
std::uint64_t PhysicalMemory();

// One test once its line is in the log: every run's rate, in run order.
struct TBenchTestDone {
  TBenchPage Page;
  const TBenchCommand* Sender;
  std::string Name;
  int Count;
  std::vector<long double> Rates;
};

class TBenchHarness : public TBenchControls {
public:
  explicit TBenchHarness(const TBenchControls& Controls, TPerformanceCounter Counter = SteadyClockCounter(),
                         TBenchRandom& Random = BenchRandom());
  virtual ~TBenchHarness();
  TBenchHarness(const TBenchHarness&) = delete;
  TBenchHarness& operator=(const TBenchHarness&) = delete;

  // The banner and the units line.
  void FormCreate();
  // Frees the four test bitmaps.
  void FormDestroy();

  // Creates the bitmaps on first use, then only resizes them: the platform
  // bitmap width then height, 32 bits per pixel, pen at (0, 0); the library
  // bitmap by SetSize.
  void PrepareSource(int Size);
  void PrepareDest(int Size);
  // Appends "name padded to 30, tab, rate" (RunRate); a zero time raises
  // EZeroDivide or EInvalidOp and appends nothing.
  void LogResult(const std::string& Name, int Count, long double Seconds);
  // Count / Seconds; 0 for a count of 0 or less, which ran no operation,
  // wherever the counter can tell time at all.
  long double RunRate(int Count, long double Seconds) const;

  void bPixelClick(TBenchCommand* Sender);
  void bAllPixelClick(TBenchCommand* Sender);
  void bLineClick(TBenchCommand* Sender);
  void bAllLinesClick(TBenchCommand* Sender);
  void Size2Change(TBenchInput* Sender);
  void bTransferClick(TBenchCommand* Sender);
  void bAllTransferClick(TBenchCommand* Sender);
  void bMiscClick(TBenchCommand* Sender);
  // The one way in for a button, from the window or the terminal: runs
  // the test Sender selects on Page, or Page's sequence where Sender is
  // its run-all button.
  void RunCommand(TBenchPage Page, bool RunAll, TBenchCommand* Sender);
  void ClearClick() { LogMemo.Clear(); }
  // Writes the log to FileName (the window asks for the name first).
  void SaveLog(const std::string& FileName) const { LogMemo.SaveToFile(FileName); }

  TBenchLog LogMemo;
  TChronograph Timer;
  std::unique_ptr<platform::TBitmap> SrcBitmap;
  std::unique_ptr<tesra::TBitmap32> SrcBitmap32;
  std::unique_ptr<platform::TBitmap> DstBitmap;
  std::unique_ptr<tesra::TBitmap32> DstBitmap32;

  // What the four test bitmaps may take together at most: a pair larger
  // than this is refused before it is allocated.
  std::uint64_t MemoryLimit = PhysicalMemory();

  // The user's thousands separator, read once.
  std::string ThousandSeparator = LocaleThousandSeparator();
  // How often each test runs; the log shows the median rate. The window
  // keeps 1.
  int Repeats = 1;
  // Told as a test begins, before anything of it is measured: the window
  // shows which test it is busy with.
  std::function<void(const TBenchCommand* Sender)> OnTestStart;
  // Told of every run of every test, before its line is logged.
  std::function<void(const TBenchResult&)> OnResult;
  // Told once a test's line (the median's, with Repeats) is in the log.
  std::function<void(const TBenchTestDone&)> OnTestDone;

  // The terminal runner's timing aids; the window leaves both off, so its
  // protocol stays one measured run per click. WarmUp runs each test once
  // unlogged first, so that cold code and caches are paid outside the
  // measurement. MinTime (seconds, 0 for none) doubles the page's count
  // from its set value, through unlogged runs, until one run lasts that
  // long. Unlogged runs draw the same random numbers as the measured run
  // that follows. Either way the box keeps the count the user set.
  bool WarmUp = false;
  long double MinTime = 0.0L;
  // The count box of Page.
  TBenchInput* CountInput(TBenchPage Page) const;
  // The count the test in progress runs at (the last test's, after it).
  int RunningCount() const { return FCount; }

  // The coordinate tables of the last pixel test, so that a comparison
  // drawn beside it can use the same points.
  TPixelTables PixelTables;

private:
  // One timed run of a test at Count, which leaves its time on Timer and
  // returns the name its line carries.
  using TMeasure = std::function<std::string(int Count)>;
  // Runs one test Repeats times at the count of its page's box, or at a
  // larger one where the box's count is too short to time, and logs it.
  void RunTest(TBenchPage Page, TBenchCommand* Sender, const TMeasure& Measure);
  std::string MeasurePixels(TBenchCommand* Sender, int Count);
  std::string MeasureLine(TBenchCommand* Sender, int Count);
  std::string MeasureTransfer(TBenchCommand* Sender, int Count);
  std::string MeasureFlip(TBenchCommand* Sender, int Count);
  // Runs Measure unlogged for WarmUp and MinTime; returns the count
  // MinTime found (BenchTiming.cpp).
  int SettleCount(const TMeasure& Measure, int Count);
  // Runs Measure, again at a doubled Count while the time is too short to
  // become a rate; Count ends as the count of the run that counts.
  std::string MeasureResolved(const TMeasure& Measure, int& Count);
  // Twice Count (1 after 0), held to the limits of the page's box and to
  // 32 bits; Count itself where it can grow no further.
  int DoubledCount(int Count) const;
  // "Test Cycles: N" above a test's line where its count is not the one
  // the log named last and the log should say so.
  void NameCount(int Count, int SetCount);
  // "Test Cycles: N" below the page's header, or above a test's line.
  void AddCyclesLine(int Count);
  // A page's sequence: Click for each of its test buttons (not the
  // run-all), in the order of the design table.
  void RunSequence(TBenchPage Page, void (TBenchHarness::*Click)(TBenchCommand*));

  TBenchRandom& FRandom;
  TBenchPage FPage = bpPixels;
  int FCount = 0;
  int FCyclesShown = -1;
  // The count the log named last differs from its box's.
  bool FCyclesChanged = false;
};

// Round(Value) as the handlers read a box: to the nearest integer, halves to
// even, held to the 32-bit range (NaN reads as 0).
int RoundValue(long double Value);

// The median of Values (the mean of the middle two for an even count).
long double Median(std::vector<long double> Values);

} // namespace tesrabench
