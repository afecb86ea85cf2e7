#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../core/BenchTestSupport.h"

namespace tesrabench {
namespace {

// A clock on which a test's run lasts one microsecond per operation and its
// calibration nothing: only the read that stops the run moves the clock on,
// by the count the boxes hold (the sum, where a test runs on two pages).
// The stopwatch reads once when it is made, then four times a run
// (calibration begin and end, start, stop).
struct CountClock {
  static inline std::vector<TBenchInput*> Counts;
  static inline std::int64_t Now = 0;
  static inline std::int64_t Reads = 0;
  static std::int64_t Frequency() { return 1000000; }
  static std::int64_t Read() {
    ++Reads;
    const bool stop = Reads > 1 && (Reads - 1) % 4 == 0;
    std::int64_t operations = 0;
    for (TBenchInput* count : Counts) operations += static_cast<std::int64_t>(count->Value());
    Now += stop ? operations : 0;
    return Now;
  }
  static TPerformanceCounter Make(std::vector<TBenchInput*> CountBoxes) {
    Counts = std::move(CountBoxes);
    Now = 0;
    Reads = 0;
    return {&CountClock::Frequency, &CountClock::Read};
  }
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
  Pages.Length2.SetValue(1);
  for (const Case& c : cases) {
    Pages.Count2.SetValue(c.SetCount);
    TBenchHarness harness(Pages.Controls(), CountClock::Make({&Pages.Count2}), Random);
    harness.ThousandSeparator = ",";
    harness.MinTime = c.MinTime;
    std::vector<TBenchResult> results;
    std::vector<TBenchTestDone> done;
    harness.OnResult = [&](const TBenchResult& R) { results.push_back(R); };
    harness.OnTestDone = [&](const TBenchTestDone& D) { done.push_back(D); };
    harness.bLineClick(&Pages.bDrawLineAS);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Count, c.Found) << c.MinTime;
    EXPECT_EQ(results[0].Seconds, c.Found / 1e6L) << c.MinTime;
    EXPECT_GE(results[0].Seconds, c.MinTime);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Count, c.Found);
    // The count found heads the test's line; the box goes back to its value.
    const auto& lines = harness.LogMemo.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Test Cycles: " + std::to_string(c.Found));
    EXPECT_EQ(lines[1], ResultLine("LineAS", 1e6L, ","));
    EXPECT_EQ(Pages.Count2.Value(), c.SetCount);
  }
}

TEST_F(MinTimeTest, APageHeaderIsRepeatedOnlyWhereTheCountChanged) {
  Pages.Count2.SetValue(1000);
  TBenchHarness harness(Pages.Controls(), CountClock::Make({&Pages.Count2}), Random);
  harness.MinTime = 0.001L;
  harness.bAllLinesClick(&Pages.Button2);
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
  Pages.Count1.SetValue(30000000);
  TBenchHarness harness(Pages.Controls(), CountClock::Make({&Pages.Count1}), Random);
  harness.MinTime = 3600;
  std::vector<int> counts;
  harness.OnResult = [&](const TBenchResult& R) { counts.push_back(R.Count); };
  harness.bPixelClick(&Pages.bSetPixel);
  EXPECT_EQ(counts, std::vector<int>{100000000});
  EXPECT_EQ(Pages.Count1.Value(), 30000000);
}

TEST_F(MinTimeTest, UnloggedRunsDrawTheNumbersTheMeasuredRunDraws) {
  // The same test with and without the warm-up and the search leaves the
  // generator where it was, and logs the same lines apart from the count.
  std::uint32_t states[2];
  for (bool aided : {false, true}) {
    TBenchRandom random;
    TBenchPages pages;
    pages.Randomize1.SetChecked(true);
    pages.Count1.SetValue(10);
    TBenchHarness harness(pages.Controls(), CountClock::Make({&pages.Count1, &pages.Count3}), random);
    harness.WarmUp = aided;
    harness.MinTime = aided ? 0.001L : 0;
    harness.bPixelClick(&pages.bSetPixelTS);
    harness.bTransferClick(&pages.bStretchLinear);
    states[aided] = random.State;
  }
  EXPECT_EQ(states[0], states[1]);
}

} // namespace
} // namespace tesrabench
