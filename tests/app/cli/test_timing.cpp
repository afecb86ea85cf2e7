#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../core/BenchTestSupport.h"

namespace tesrabench {
namespace {

// A clock on which a test's run lasts one microsecond per operation and its
// calibration nothing: only the read that stops the run moves the clock on,
// by the count the harness runs at. The stopwatch reads once when it is
// made, then four times a run (calibration begin and end, start, stop).
struct CountClock {
  static inline const TBenchHarness* Harness = nullptr;
  static inline std::int64_t Now = 0;
  static inline std::int64_t Reads = 0;
  // 0: operations that cost nothing the clock can see.
  static inline std::int64_t TicksPerOperation = 1;
  static std::int64_t Frequency() { return 1000000; }
  static std::int64_t Read() {
    ++Reads;
    const bool stop = Reads > 1 && (Reads - 1) % 4 == 0;
    if (stop && Harness != nullptr) Now += TicksPerOperation * Harness->RunningCount();
    return Now;
  }
  static TPerformanceCounter Make(std::int64_t Ticks = 1) {
    Harness = nullptr;
    Now = 0;
    Reads = 0;
    TicksPerOperation = Ticks;
    return {&CountClock::Frequency, &CountClock::Read};
  }
  // The harness whose count moves the clock.
  static void Follow(const TBenchHarness& Timed) { Harness = &Timed; }
};

class MinTimeTest : public ::testing::Test {
protected:
  TBenchPages Pages;
  TBenchRandom Random;
};

TEST_F(MinTimeTest, DoublesTheCountUntilARunLastsLongEnough) {
  struct Case {
    long double MinTime;
    int SetCount;
    int Found;
  } cases[] = {
      {0.5L, 1000, 512000}, // 1000 x 2^9 lines take 0.512 s
      {0.001L, 1000, 1000}, // the set count already lasts long enough
      {0.004L, 3, 6144},    // from an odd count on, not only powers of two
  };
  // Short lines: the search really draws them.
  Pages.Input("Length2").SetValue(1);
  for (const Case& c : cases) {
    Pages.Input("Count2").SetValue(c.SetCount);
    TBenchHarness harness(Pages.Controls(), CountClock::Make(), Random);
    CountClock::Follow(harness);
    // The search hands its counts to the loops: it never writes the box.
    int boxChanges = 0;
    Pages.Input("Count2").OnChange = [&](TValueBox*) { ++boxChanges; };
    harness.ThousandSeparator = ",";
    harness.MinTime = c.MinTime;
    std::vector<TBenchResult> results;
    std::vector<TBenchTestDone> done;
    harness.OnResult = [&](const TBenchResult& R) { results.push_back(R); };
    harness.OnTestDone = [&](const TBenchTestDone& D) { done.push_back(D); };
    harness.bLineClick(&Pages.Command("bDrawLineAS"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Count, c.Found) << c.MinTime;
    EXPECT_EQ(results[0].Seconds, c.Found / 1e6L) << c.MinTime;
    EXPECT_GE(results[0].Seconds, c.MinTime);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Count, c.Found);
    // The count found heads the test's line; the box keeps its value.
    const auto& lines = harness.LogMemo.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Test Cycles: " + std::to_string(c.Found));
    EXPECT_EQ(lines[1], ResultLine("LineAS", 1e6L, ","));
    EXPECT_EQ(Pages.Input("Count2").Value(), c.SetCount);
    EXPECT_EQ(boxChanges, 0);
    Pages.Input("Count2").OnChange = nullptr;
  }
}

TEST_F(MinTimeTest, APageHeaderIsRepeatedOnlyWhereTheCountChanged) {
  Pages.Input("Count2").SetValue(1000);
  TBenchHarness harness(Pages.Controls(), CountClock::Make(), Random);
  CountClock::Follow(harness);
  harness.MinTime = 0.001L;
  harness.bAllLinesClick(&Pages.Command("Button2"));
  const auto& lines = harness.LogMemo.Lines();
  // Every test already lasts long enough at the set count: the header's
  // "Test Cycles" line is the only one.
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(), [](const std::string& L) { return L.rfind("Test Cycles: ", 0) == 0; }),
      1);
  EXPECT_EQ(lines.size(), 4u + 10u);
}

TEST_F(MinTimeTest, StopsAtTheLimitOfTheBox) {
  // The pixel count box ends at 100000000.
  Pages.Input("Count1").SetValue(30000000);
  TBenchHarness harness(Pages.Controls(), CountClock::Make(), Random);
  CountClock::Follow(harness);
  harness.MinTime = 3600;
  std::vector<int> counts;
  harness.OnResult = [&](const TBenchResult& R) { counts.push_back(R.Count); };
  harness.bPixelClick(&Pages.Command("bSetPixel"));
  EXPECT_EQ(counts, std::vector<int>{100000000});
  EXPECT_EQ(Pages.Input("Count1").Value(), 30000000);
}

TEST_F(MinTimeTest, UnloggedRunsDrawTheNumbersTheMeasuredRunDraws) {
  // The same test with and without the warm-up and the search leaves the
  // generator where it was, and logs the same lines apart from the count.
  std::uint32_t states[2];
  for (bool aided : {false, true}) {
    TBenchRandom random;
    TBenchPages pages;
    pages.Check("Randomize1").SetChecked(true);
    pages.Input("Count1").SetValue(10);
    TBenchHarness harness(pages.Controls(), CountClock::Make(), random);
    CountClock::Follow(harness);
    harness.WarmUp = aided;
    harness.MinTime = aided ? 0.001L : 0;
    harness.bPixelClick(&pages.Command("bSetPixelTS"));
    harness.bTransferClick(&pages.Command("bStretchLinear"));
    states[aided] = random.State;
  }
  EXPECT_EQ(states[0], states[1]);
}

// A time below a thousand ticks is never turned into a rate: the test runs
// again at twice the count, from the same random numbers, until its time is
// that long, and its line names the count it ran at.
class ResolutionFloorTest : public ::testing::Test {
protected:
  std::vector<std::string> Run(TBenchPage Page, TCommandName Button, int Count, std::int64_t TicksPerOperation = 1) {
    TBenchHarness harness(Pages.Controls(), CountClock::Make(TicksPerOperation), Random);
    CountClock::Follow(harness);
    harness.ThousandSeparator = ",";
    harness.OnResult = [&](const TBenchResult& R) { Results.push_back(R); };
    TValueBox& count = Page == bpLines ? Pages.Input("Count2") : Pages.Input("eMiscCount");
    count.SetValue(Count);
    Pages.Input("Length2").SetValue(1);
    Pages.Input("eMiscSize").SetValue(4);
    count.OnChange = [&](TValueBox*) { ++BoxChanges; };
    harness.RunCommand(Page, false, &Pages.Command(Button));
    count.OnChange = nullptr;
    return harness.LogMemo.Lines();
  }
  TBenchPages Pages;
  TBenchRandom Random;
  std::vector<TBenchResult> Results;
  int BoxChanges = 0;
};

TEST_F(ResolutionFloorTest, AShortRunIsRepeatedAtADoubledCountUntilItLastsAThousandTicks) {
  struct Case {
    int SetCount;
    std::vector<std::string> Lines;
    int Count;
  } cases[] = {
      // 100 ticks, 200, 400, 800, then 1600: one microsecond per line.
      {100, {"Test Cycles: 1600", PadName("LineS") + "\t1,000,000"}, 1600},
      {999, {"Test Cycles: 1998", PadName("LineS") + "\t1,000,000"}, 1998},
      // Exactly a thousand ticks is long enough: the window's log as it was.
      {1000, {PadName("LineS") + "\t1,000,000"}, 1000},
      // Nothing ran, so nothing to time, and no rate but 0 (never a
      // negative one for a negative count).
      {0, {PadName("LineS") + "\t0"}, 0},
      {-5, {PadName("LineS") + "\t0"}, -5},
  };
  for (const Case& c : cases) {
    Results.clear();
    EXPECT_EQ(Run(bpLines, "bDrawLineS", c.SetCount), c.Lines) << c.SetCount;
    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Count, c.Count);
    EXPECT_EQ(Pages.Input("Count2").Value(), c.SetCount);
  }
  EXPECT_EQ(BoxChanges, 0);
}

TEST_F(ResolutionFloorTest, TheRunThatCountsDrawsWhatASingleRunWouldHaveDrawn) {
  // Transfers draw their source pixels from the generator: the runs too
  // short to time leave it where a single run starts.
  std::uint32_t states[2];
  for (std::int64_t ticks : {0, 1}) {
    TBenchRandom random;
    TBenchPages pages;
    pages.Input("Count3").SetValue(ticks == 0 ? 1 : 3);
    pages.Input("SrcSize").SetValue(4);
    TBenchHarness harness(pages.Controls(), CountClock::Make(ticks == 0 ? 10000 : 1), random);
    CountClock::Follow(harness);
    harness.bTransferClick(&pages.Command("bStretchNearest"));
    EXPECT_EQ(harness.RunningCount(), ticks == 0 ? 1 : 1536);
    states[ticks] = random.State;
  }
  EXPECT_EQ(states[0], states[1]);
}

TEST_F(ResolutionFloorTest, ACountThatCannotGrowGivesARateThatErrsLow) {
  // Free operations at the limit of the flip count's box (100000): the time
  // is taken as a thousand ticks, the least the work could not have beaten.
  const std::vector<std::string> lines = Run(bpMisc, "Button4", 10, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"Test Cycles: 100000", PadName("FlipHorz") + "\t100,000,000"}));
  ASSERT_EQ(Results.size(), 1u);
  EXPECT_EQ(Results[0].Seconds, 0.001L);
}

TEST_F(ResolutionFloorTest, ARunShorterThanItsCalibrationIsTimedAgain) {
  // The first run ends 100 ticks before its calibration's length, the
  // second lasts 2000 ticks longer: only the second becomes a rate.
  TBenchHarness harness(Pages.Controls(),
                        testing::ScriptedCounter::Make(1000, {0, 0, 500, 500, 900, 1000, 1500, 1500, 4000}), Random);
  harness.ThousandSeparator = ",";
  Pages.Input("Count2").SetValue(10);
  std::vector<TBenchResult> results;
  harness.OnResult = [&](const TBenchResult& R) { results.push_back(R); };
  harness.bLineClick(&Pages.Command("bDrawLineT"));
  EXPECT_EQ(harness.LogMemo.Lines(), (std::vector<std::string>{"Test Cycles: 20", PadName("LineT") + "\t10"}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Seconds, 2.0L);
}

TEST_F(ResolutionFloorTest, TheLogNamesTheSetCountAgainAfterAChangedOne) {
  TBenchHarness harness(Pages.Controls(), CountClock::Make(), Random);
  CountClock::Follow(harness);
  harness.ThousandSeparator = ",";
  Pages.Input("Count2").SetValue(100);
  Pages.Input("Length2").SetValue(1);
  harness.bAllLinesClick(&Pages.Command("Button2"));
  harness.bMiscClick(&Pages.Command("Button4"));
  harness.bMiscClick(&Pages.Command("Button5"));
  std::vector<std::string> expected = {" ", "*** Line Tests ***", "Test Cycles: 100", "Line Length: 1",
                                       "Test Cycles: 1600"};
  for (const char* name :
       {"Line", "LineS", "LineT", "LineTS", "LineA", "LineAS", "LineF", "LineFS", "LineToS", "Canvas.LineTo"})
    expected.push_back(PadName(name) + "\t1,000,000");
  // The flips run at the count of their box, which the log named last as
  // another: it says so once.
  expected.insert(expected.end(),
                  {"Test Cycles: 1000", PadName("FlipHorz") + "\t1,000,000", PadName("FlipVert") + "\t1,000,000"});
  EXPECT_EQ(harness.LogMemo.Lines(), expected);
}

} // namespace
} // namespace tesrabench
