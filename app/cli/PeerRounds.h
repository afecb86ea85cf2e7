// The peers beside our tests: after each of our runs, each peer runs the
// same work once, so that a round takes our run and theirs back to back on
// one thread and machine noise falls on all of them alike. Once a test's
// line is logged, a line per peer follows with its median rate.
#pragma once

#include <memory>
#include <vector>

#include "app/cli/CliReport.h"
#include "app/cli/peers/Peer.h"
#include "app/cli/peers/PeerTable.h"
#include "app/core/BenchHarness.h"
#include "app/core/BenchPages.h"

namespace tesrabench {

class TPeerRounds {
public:
  TPeerRounds(TBenchHarness& Harness, TBenchPages& Pages, std::vector<TReportRecord>& Records,
              TPerformanceCounter Counter = SteadyClockCounter());

  // Called after our run Result was recorded as Records.back(). With the
  // harness's MinTime each peer's count is found as ours is, by doubling,
  // from 1, in the first round: at our count a slow peer would run for
  // minutes where we need a fraction of a second.
  void RunRound(const TBenchResult& Result);
  // Called once the test's line is in the log.
  void LogPeers(const TBenchTestDone& Done);

  // The task of our test Result, with the sizes, count and coordinates it ran with.
  TPeerTask TaskFor(const TPeerEquivalence& Row, const TBenchResult& Result) const;

  std::vector<std::unique_ptr<TPeer>> Peers;

private:
  int SearchCount(TPeer& Peer, TPeerTask Task);

  TBenchHarness& FHarness;
  TBenchPages& FPages;
  std::vector<TReportRecord>& FRecords;
  TChronograph FTimer;
  // This test's rates and counts, per peer.
  std::vector<std::vector<long double>> FRates;
  std::vector<int> FCounts;
  const TPeerEquivalence* FRow = nullptr;
};

// "  pixman                      \t12,345\tTesra x1.25": a peer's median
// rate and ours as a multiple of it; "n/a" where the peer has no such work.
std::string PeerLine(const std::string& Peer, bool HasWork, long double PeerRate, long double OurRate,
                     const std::string& Separator);

} // namespace tesrabench
