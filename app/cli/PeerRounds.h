// The peers beside our tests: after each of our runs, each peer runs the
// same work once with each of its calls for it, so that a round takes our
// run and theirs back to back on one thread and machine noise falls on all
// of them alike. Once a test's line is logged, the call with the best
// median stands for each peer, and a line per peer follows with its rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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
  // harness's MinTime each call's count is found as ours is, by doubling,
  // from 1, in the first round: at our count a slow peer would run for
  // minutes where we need a fraction of a second.
  void RunRound(const TBenchResult& Result);
  // Called once the test's line is in the log.
  void LogPeers(const TBenchTestDone& Done);

  // The task of our test Result, with the sizes, count and coordinates it ran with.
  TPeerTask TaskFor(const TPeerEquivalence& Row, const TBenchResult& Result) const;

  // What the peers of Row start from: the bitmap our test drew into (the
  // source of a stretch) and the destination of a stretch, the platform's
  // for its tests.
  const tesra::TBitmap32* SourceFor(const TPeerEquivalence& Row);
  const tesra::TBitmap32* DestFor(const TPeerEquivalence& Row);

  std::vector<std::unique_ptr<TPeer>> Peers;

private:
  int SearchCount(TPeer& Peer, TPeerTask Task);
  // Times Task, doubling its count until the stopwatch resolves the time
  // (MinResolvedTicks); the count it ended with.
  int TimeAboveFloor(TPeer& Peer, TPeerTask Task);
  // Each round's ratio of ours, and each peer's, to the best peer's rate.
  void SetRatios();

  TBenchHarness& FHarness;
  TBenchPages& FPages;
  std::vector<TReportRecord>& FRecords;
  TChronograph FTimer;
  const TPeerEquivalence* FRow = nullptr;
  // This test's, per peer and call: the call names, the counts, every
  // round's rates (0 where a round's time was too short to measure).
  std::vector<std::vector<std::string>> FCalls;
  std::vector<std::vector<int>> FCounts;
  std::vector<std::vector<std::vector<long double>>> FRates;
  // Per round, our record; per peer and round, the peer's.
  std::vector<std::size_t> FOurRecords;
  std::vector<std::vector<std::size_t>> FPeerRecords;
  tesra::TBitmap32 FPlatformSource;
  tesra::TBitmap32 FPlatformDest;
};

// The pixels of Bitmap (straight alpha) into Copy.
void CopyPlatformBitmap(platform::TBitmap& Bitmap, tesra::TBitmap32& Copy);

// "  pixman                      \t12,345\tTesra x1.25\t(call)": a peer's
// median rate and ours as a multiple of it; "n/a" where the peer has no
// such work or no time could be measured.
std::string PeerLine(const std::string& Peer, bool HasWork, long double PeerRate, long double OurRate,
                     const std::string& Separator, const std::string& Call = "");

} // namespace tesrabench
