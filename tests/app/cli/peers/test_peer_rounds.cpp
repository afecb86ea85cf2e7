// The rounds of the peers beside our runs, on a scripted clock: no record is
// dropped, no time too short to resolve becomes a rate, and the call with
// the best median stands for its peer in every round.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../core/BenchTestSupport.h"
#include "app/cli/PeerRounds.h"

namespace tesrabench {
namespace {

// The peers of FlipHorz and their calls in the order the rounds time them:
// Qt's mirror and mirrored, pixman, Cairo, memcpy.
constexpr int FlipCalls = 5;

// A clock of a million ticks a second for timed runs whose net times are
// given: each run reads four times (calibration begin and end, start,
// stop), with a calibration of 10 ticks; the stopwatch reads once when it
// is made. Past the script every run lasts longer than the one before, so
// that a round that times more often than the script says ends anyway.
struct RunClock {
  static inline std::vector<std::int64_t> Ticks;
  static inline std::size_t Next = 0;
  static std::int64_t Frequency() { return 1000000; }
  static std::int64_t Read() {
    if (Next < Ticks.size()) return Ticks[Next++];
    const auto beyond = static_cast<std::int64_t>(++Next - Ticks.size());
    return Ticks.back() + beyond * beyond * 1000000;
  }
  static TPerformanceCounter Make(const std::vector<std::int64_t>& Nets) {
    Ticks = {0};
    std::int64_t now = 0;
    for (std::int64_t net : Nets) {
      Ticks.insert(Ticks.end(), {now, now + 10, now + 10, now + 20 + net});
      now += 100000;
    }
    Next = 0;
    return {&RunClock::Frequency, &RunClock::Read};
  }
  // Whether every scripted tick was read, and no more.
  static bool Spent() { return Next == Ticks.size(); }
};

class PeerRoundsTest : public ::testing::Test {
protected:
  explicit PeerRoundsTest() : Harness(Pages.Controls(), testing::GrowingCounter(), Random) {
    Harness.ThousandSeparator = ",";
    Pages.Input("eMiscSize").SetValue(16);
    Harness.PrepareSource(16);
  }

  // Our run Run of FlipHorz at Count, recorded, then the peers' round.
  void Round(TPeerRounds& Rounds, int Run, int Count) {
    const TBenchResult result{bpMisc, &Pages.Command("Button4"),       "FlipHorz", Count,
                              1.0L,   static_cast<long double>(Count), Run};
    Records.push_back(MakeRecord(result, Pages));
    Rounds.RunRound(result);
  }

  TBenchPages Pages;
  TBenchRandom Random;
  TBenchHarness Harness;
  std::vector<TReportRecord> Records;
};

TEST_F(PeerRoundsTest, ATimeBelowTheFloorIsTimedAgainAtTwiceTheCount) {
  // Each call first times less than its calibration (a negative time),
  // then, at twice the count, 2000 ticks.
  std::vector<std::int64_t> nets;
  for (int call = 0; call < FlipCalls; ++call) nets.insert(nets.end(), {-5, 2000});
  TPeerRounds rounds(Harness, Pages, Records, RunClock::Make(nets));
  Round(rounds, 1, 3);
  EXPECT_TRUE(RunClock::Spent());
  ASSERT_EQ(Records.size(), 5u) << "our record and one per peer";
  for (std::size_t i = 1; i < Records.size(); ++i) {
    const TReportRecord& record = Records[i];
    SCOPED_TRACE(record.Peer);
    EXPECT_EQ(record.Count, 6);
    EXPECT_DOUBLE_EQ(static_cast<double>(record.Seconds), 0.002);
    EXPECT_DOUBLE_EQ(static_cast<double>(record.Rate), 3000.0);
    ASSERT_FALSE(record.Calls.empty());
    for (const auto& call : record.Calls) EXPECT_EQ(call.Count, 6) << call.Call;
  }
  EXPECT_EQ(Records[1].Calls.size(), 2u);
  EXPECT_DOUBLE_EQ(static_cast<double>(Records.front().RatioToBestPeer), 3.0 / 3000.0);
}

TEST_F(PeerRoundsTest, WithoutAClockEveryRecordStaysAndNoRateIsPrinted) {
  TPeerRounds rounds(Harness, Pages, Records, testing::ZeroFrequencyCounter());
  Round(rounds, 1, 3);
  ASSERT_EQ(Records.size(), 5u);
  for (std::size_t i = 1; i < Records.size(); ++i) {
    EXPECT_EQ(Records[i].Rate, 0) << Records[i].Peer;
    // Not doubled without end: no count is long enough without a clock.
    EXPECT_EQ(Records[i].Count, 3) << Records[i].Peer;
  }
  EXPECT_EQ(Records.front().RatioToBestPeer, 0);
  rounds.LogPeers({bpMisc, &Pages.Command("Button4"), "FlipHorz", 3, {3.0L}});
  const std::vector<std::string>& lines = Harness.LogMemo.Lines();
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("\tn/a"), std::string::npos) << line;
    EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    EXPECT_EQ(line.find('-'), std::string::npos) << line;
  }
}

TEST_F(PeerRoundsTest, TheCallWithTheBestMedianStandsForThePeerInEveryRound) {
  // Qt's mirror is the faster call in the first round (2000 ticks against
  // 8000), mirrored in the next two (2000 against 1000): by the median
  // mirrored stands for Qt throughout. The other peers take 1500 ticks.
  const std::vector<std::int64_t> nets = {2000, 8000, 1500, 1500, 1500, 2000, 1000, 1500,
                                          1500, 1500, 2000, 1000, 1500, 1500, 1500};
  TPeerRounds rounds(Harness, Pages, Records, RunClock::Make(nets));
  for (int run = 1; run <= 3; ++run) Round(rounds, run, 4);
  EXPECT_TRUE(RunClock::Spent());
  ASSERT_EQ(Records.size(), 15u);
  const std::vector<double> qtRates = {500, 4000, 4000};
  const std::vector<double> bestRates = {4 / 0.0015, 4000, 4000};
  for (int run = 0; run < 3; ++run) {
    const TReportRecord& ours = Records[static_cast<std::size_t>(run * 5)];
    const TReportRecord& qt = Records[static_cast<std::size_t>(run * 5 + 1)];
    EXPECT_EQ(qt.Peer, "Qt raster");
    EXPECT_EQ(qt.Call, "QImage::mirrored into a new image");
    EXPECT_DOUBLE_EQ(static_cast<double>(qt.Rate), qtRates[static_cast<std::size_t>(run)]) << run;
    ASSERT_EQ(qt.Calls.size(), 2u);
    EXPECT_DOUBLE_EQ(static_cast<double>(qt.Calls[0].Rate), 2000) << run;
    // The best peer of a round is the fastest of Qt, pixman and Cairo;
    // memcpy, a limit, never is.
    EXPECT_DOUBLE_EQ(static_cast<double>(ours.RatioToBestPeer), 4 / bestRates[static_cast<std::size_t>(run)]) << run;
    EXPECT_EQ(Records[static_cast<std::size_t>(run * 5 + 4)].Peer, "memcpy");
  }
  rounds.LogPeers({bpMisc, &Pages.Command("Button4"), "FlipHorz", 4, {4.0L, 4.0L, 4.0L}});
  const std::string qtLine = Harness.LogMemo.Lines().front();
  EXPECT_NE(qtLine.find("\t4,000\t"), std::string::npos) << qtLine;
  EXPECT_NE(qtLine.find("(QImage::mirrored into a new image)"), std::string::npos) << qtLine;
}

} // namespace
} // namespace tesrabench
