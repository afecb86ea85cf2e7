#include "app/cli/PeerRounds.h"

#include <algorithm>
#include <exception>

#include "app/cli/RunSummary.h"
#include "app/core/BenchFormat.h"
#include "tesra/Tesra_Dispatch.h"

namespace tesrabench {

TPeerRounds::TPeerRounds(TBenchHarness& Harness, TBenchPages& Pages, std::vector<TReportRecord>& Records,
                         TPerformanceCounter Counter)
    : Peers(MakePeers()), FHarness(Harness), FPages(Pages), FRecords(Records), FTimer(nullptr, Counter) {}

TPeerTask TPeerRounds::TaskFor(const TPeerEquivalence& Row, const TBenchResult& Result) const {
  TPeerTask task = TaskOf(Row);
  task.Count = Result.Count;
  switch (Result.Page) {
  case bpPixels:
    task.Size = RoundValue(FPages.Input("Size1").Value());
    task.Randomize = FPages.Check("Randomize1").Checked();
    task.Tables = &FHarness.PixelTables;
    break;
  case bpLines:
    task.Size = RoundValue(FPages.Input("Size2").Value());
    task.Length = RoundValue(FPages.Input("Length2").Value());
    break;
  case bpTransfer:
    task.Size = RoundValue(FPages.Input("SrcSize").Value());
    task.DstSize = RoundValue(FPages.Input("DstSize").Value());
    break;
  case bpMisc: task.Size = RoundValue(FPages.Input("eMiscSize").Value()); break;
  }
  return task;
}

int TPeerRounds::SearchCount(TPeer& Peer, TPeerTask Task) {
  // As the harness's search: one more doubling would leave 32 bits.
  constexpr int LargestCount = 1 << 30;
  for (Task.Count = 1;; Task.Count *= 2) {
    Peer.Prepare(Task, FHarness.SrcBitmap32.get());
    Peer.Time(Task, FTimer);
    if (FTimer.RawElapsed() >= FHarness.MinTime || Task.Count >= LargestCount) return Task.Count;
  }
}

void TPeerRounds::RunRound(const TBenchResult& Result) {
  if (Result.Run == 1) {
    FRates.assign(Peers.size(), {});
    FCounts.assign(Peers.size(), 0);
    FRow = FindEquivalence(Result.Name, FPages.Check("Blend").Checked());
  }
  if (FRow == nullptr || FRecords.empty()) return;
  TPeerTask task = TaskFor(*FRow, Result);
  // Nothing to draw: a peer would time empty calls, or refuse the size.
  if (task.Count <= 0 || task.Size <= 0 || (task.Shape == psStretch && task.DstSize <= 0)) return;

  const TReportRecord ours = FRecords.back();
  const std::size_t oursIndex = FRecords.size() - 1;
  long double best = 0;
  std::vector<std::size_t> added;
  for (std::size_t column = 0; column < Peers.size(); ++column) {
    if (!HasPeerWork(*FRow, static_cast<int>(column))) continue;
    TPeer& peer = *Peers[column];
    if (Result.Run == 1) FCounts[column] = FHarness.MinTime > 0 ? SearchCount(peer, task) : task.Count;
    task.Count = FCounts[column];
    peer.Prepare(task, FHarness.SrcBitmap32.get());
    // The peers' code is as cold as ours was before our warm-up.
    if (Result.Run == 1 && FHarness.WarmUp) peer.Time(task, FTimer);
    tesra::ClearUpperVectorState();
    peer.Time(task, FTimer);
    const long double seconds = FTimer.Elapsed();
    if (!(seconds > 0)) continue;
    const long double rate = static_cast<long double>(task.Count) / seconds;
    FRates[column].push_back(rate);
    if (!peer.IsLimit()) best = std::max(best, rate);
    TReportRecord record = ours;
    record.Peer = peer.Name();
    record.Seconds = seconds;
    record.Count = task.Count;
    record.Rate = rate;
    if (ours.PixelsPerSecond != 0) record.PixelsPerSecond = ours.PixelsPerSecond / ours.Rate * rate;
    added.push_back(FRecords.size());
    FRecords.push_back(record);
  }
  // A peer's AVX code may leave the wide registers' upper halves set, which
  // would slow our next run's SSE2 code: it starts as clean as the peers'.
  tesra::ClearUpperVectorState();
  if (best <= 0) return;
  FRecords[oursIndex].RatioToBestPeer = ours.Rate / best;
  for (std::size_t i : added) FRecords[i].RatioToBestPeer = FRecords[i].Rate / best;
}

void TPeerRounds::LogPeers(const TBenchTestDone& Done) {
  const TPeerEquivalence* row = FindEquivalence(Done.Name, FPages.Check("Blend").Checked());
  if (row == nullptr) return;
  const long double ours = Median(Done.Rates);
  for (std::size_t column = 0; column < Peers.size(); ++column) {
    const bool work = HasPeerWork(*row, static_cast<int>(column));
    // memcpy stands only beside the flips; elsewhere it would be noise.
    if (!work && column + 1 == Peers.size()) continue;
    const bool measured = work && column < FRates.size() && !FRates[column].empty();
    FHarness.LogMemo.Add(PeerLine(Peers[column]->Name(), measured, measured ? Median(FRates[column]) : 0, ours,
                                  FHarness.ThousandSeparator));
  }
}

std::string PeerLine(const std::string& Peer, bool HasWork, long double PeerRate, long double OurRate,
                     const std::string& Separator) {
  const std::string name = PadName("  " + Peer);
  if (!HasWork || !(PeerRate > 0)) return name + "\tn/a";
  return name + "\t" + FormatRate(PeerRate, Separator) + "\tTesra x" + RatioText(OurRate / PeerRate);
}

} // namespace tesrabench
