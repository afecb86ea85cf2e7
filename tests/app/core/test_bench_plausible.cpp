// Rates measured on this machine against what a processor can physically
// do: a timed loop that the optimiser removed, or a stopwatch read in the
// wrong place, shows up as a rate no machine reaches.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "BenchTestSupport.h"

namespace tesrabench {
namespace {

// A generous clock: no test loop does better than one iteration per cycle
// of a 6 GHz core.
constexpr long double CyclesPerSecond = 6e9L;

class PlausibleRateTest : public testing::HarnessTest {
protected:
  PlausibleRateTest() {
    Harness.OnResult = [this](const TBenchResult& Result) { Results.push_back(Result); };
  }
  // Every result so far: positive, and Units (pixels a test operation
  // writes at least) x rate within PerCycle units per cycle.
  void ExpectPlausible(long double Units, long double PerCycle) {
    ASSERT_FALSE(Results.empty());
    for (const TBenchResult& result : Results) {
      EXPECT_GT(result.Rate, 0) << result.Name;
      EXPECT_LE(result.Rate * Units, CyclesPerSecond * PerCycle)
          << result.Name << ": " << static_cast<double>(result.Rate) << " per second";
    }
    Results.clear();
  }

  std::vector<TBenchResult> Results;
};

TEST_F(PlausibleRateTest, PixelWrites) {
  Pages.Count1.SetValue(200000);
  Harness.bAllPixelClick(&Pages.Button1);
  Pages.Randomize1.SetChecked(true);
  Harness.bAllPixelClick(&Pages.Button1);
  ExpectPlausible(1, 1);
}

TEST_F(PlausibleRateTest, Lines) {
  // A line test runs barely longer than its calibration, so a calibration
  // that the system interrupts for a time slice gives one run a negative
  // rate; a loop the optimiser removed is implausible in every run. Each
  // test has to be plausible in one of three runs of the page.
  std::map<std::string, bool> plausible;
  for (int run = 0; run < 3; ++run) {
    Harness.bAllLinesClick(&Pages.Button2);
    ASSERT_FALSE(Results.empty());
    for (const TBenchResult& result : Results)
      // A line of length 100 steps through at least 100 / sqrt(2) pixels, one per cycle at best.
      plausible[result.Name] |= result.Rate > 0 && result.Rate * 70 <= CyclesPerSecond;
    Results.clear();
  }
  for (const auto& [name, ok] : plausible) EXPECT_TRUE(ok) << name;
}

TEST_F(PlausibleRateTest, TransfersAndFlips) {
  Pages.Count3.SetValue(20);
  Harness.bAllTransferClick(&Pages.Button3);
  // Even a wide vector copy moves at most 16 pixels (64 bytes) a cycle.
  ExpectPlausible(128 * 128, 16);
  Pages.eMiscCount.SetValue(50);
  Harness.bMiscClick(&Pages.Button4);
  Harness.bMiscClick(&Pages.Button5);
  ExpectPlausible(256 * 256, 16);
}

} // namespace
} // namespace tesrabench
