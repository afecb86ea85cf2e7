/*
 * Times the peer libraries on the same work after each run of ours and adds their records beside
 * our own. RunRound expects our record to be the last in FRecords; run 1 resets the state for a
 * new test and later runs build on its calls and counts. Each round ends in SetRatios, which
 * rewrites the headline figures of this test's earlier rounds as well. LogPeers then reads those
 * records, so it has to come after the test's rounds and before the next test's first.
 */
#include "app/cli/PeerRounds.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include <QImage>

#include "app/cli/RunSummary.h"
#include "app/core/BenchFormat.h"
#include "tesra/Tesra_Dispatch.h"

namespace tesrabench {

namespace {

// As the harness's search: one more doubling would leave 32 bits.
constexpr int LargestCount = 1 << 30;

// The median of the rates that were measured; 0 where none was.
long double MeasuredMedian(const std::vector<long double>& Rates) {
  // An unresolved timing is stored as rate 0 and would pull the median down: 0, 100, 110, 120
  // gives 110, the median of the three measured rates.
  std::vector<long double> measured;
  for (long double rate : Rates)
    if (rate > 0) measured.push_back(rate);
  return measured.empty() ? 0 : Median(measured);
}

} // namespace

TPeerRounds::TPeerRounds(TBenchHarness& Harness, TBenchPages& Pages, std::vector<TReportRecord>& Records,
                         TPerformanceCounter Counter)
    : Peers(MakePeers()), FHarness(Harness), FPages(Pages), FRecords(Records), FTimer(nullptr, Counter) {}

// Starts from our run's count and takes the sizes from the inputs of the test's page. Fields that
// a page does not set keep what TaskOf gave them.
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

void CopyPlatformBitmap(platform::TBitmap& Bitmap, tesra::TBitmap32& Copy) {
  // The row copy below relies on 32-bit pixels, so other formats are converted first.
  const QImage image = Bitmap.Image().convertToFormat(QImage::Format_ARGB32);
  Copy.SetSize(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(Copy.Bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()),
                image.constScanLine(y), static_cast<std::size_t>(image.width()) * sizeof(tesra::TColor32));
}

// For a platform test the bitmap is copied afresh on each call into a member. The pointer
// therefore shows the contents as of this call, and the next call overwrites them.
const tesra::TBitmap32* TPeerRounds::SourceFor(const TPeerEquivalence& Row) {
  if (!PlatformTest(Row) || !FHarness.SrcBitmap) return FHarness.SrcBitmap32.get();
  CopyPlatformBitmap(*FHarness.SrcBitmap, FPlatformSource);
  return &FPlatformSource;
}

// Uses its own buffer, because Prepare receives source and destination together.
const tesra::TBitmap32* TPeerRounds::DestFor(const TPeerEquivalence& Row) {
  if (!PlatformTest(Row) || !FHarness.DstBitmap) return FHarness.DstBitmap32.get();
  CopyPlatformBitmap(*FHarness.DstBitmap, FPlatformDest);
  return &FPlatformDest;
}

// Doubles the count from 1 until one timing reaches MinTime: with 3 ms a call and a minimum of 100
// ms, 32 calls take 96 ms and 64 are returned. The cap keeps the doubling within an int.
int TPeerRounds::SearchCount(TPeer& Peer, TPeerTask Task) {
  for (Task.Count = 1;; Task.Count *= 2) {
    Peer.Prepare(Task, SourceFor(*FRow), DestFor(*FRow));
    Peer.Time(Task, FTimer);
    if (FTimer.RawElapsed() >= FHarness.MinTime || Task.Count >= LargestCount) return Task.Count;
  }
}

// Returns the count that belongs to the timing left in FTimer; RunRound reads the timer right
// afterwards, so nothing may be timed in between.
int TPeerRounds::TimeAboveFloor(TPeer& Peer, TPeerTask Task) {
  for (;;) {
    Peer.Time(Task, FTimer);
    // Without a clock no count is long enough.
    if (FTimer.ElapsedResolved() || Task.Count >= LargestCount || FTimer.FFrequency <= 0) return Task.Count;
    Task.Count *= 2;
  }
}

void TPeerRounds::RunRound(const TBenchResult& Result) {
  if (Result.Run == 1) {
    FRow = FindEquivalence(Result.Name, FPages.Check("Blend").Checked());
    FCalls.assign(Peers.size(), {});
    FCounts.assign(Peers.size(), {});
    FRates.assign(Peers.size(), {});
    FOurRecords.clear();
    FPeerRecords.assign(Peers.size(), {});
  }
  // Tests without an equivalent row get no peer records.
  if (FRow == nullptr || FRecords.empty()) return;
  TPeerTask task = TaskFor(*FRow, Result);
  // Nothing to draw: a peer would time empty calls, or refuse the size.
  if (task.Count <= 0 || task.Size <= 0 || (task.Shape == psStretch && task.DstSize <= 0)) return;
  if (Result.Run == 1)
    for (std::size_t column = 0; column < Peers.size(); ++column) {
      // An empty list of calls means this peer has nothing for the test; the loops below and
      // SetRatios skip such a column.
      FCalls[column] = Peers[column]->Calls(task);
      FCounts[column].assign(FCalls[column].size(), task.Count);
      FRates[column].assign(FCalls[column].size(), {});
    }

  // A copy, not a reference: the push_back below may reallocate FRecords. Records are remembered
  // by index for the same reason.
  const TReportRecord ours = FRecords.back();
  FOurRecords.push_back(FRecords.size() - 1);
  for (std::size_t column = 0; column < Peers.size(); ++column) {
    if (FCalls[column].empty()) continue;
    TPeer& peer = *Peers[column];
    TReportRecord record = ours;
    record.Peer = peer.Name();
    for (std::size_t call = 0; call < FCalls[column].size(); ++call) {
      task.Call = static_cast<int>(call);
      // The search runs in the first round; later rounds reuse its count. Without a minimum time
      // the peer starts from our own count.
      if (Result.Run == 1 && FHarness.MinTime > 0) FCounts[column][call] = SearchCount(peer, task);
      task.Count = FCounts[column][call];
      peer.Prepare(task, SourceFor(*FRow), DestFor(*FRow));
      // The peers' code is as cold as ours was before our warm-up.
      if (Result.Run == 1 && FHarness.WarmUp) peer.Time(task, FTimer);
      tesra::ClearUpperVectorState();
      const int count = TimeAboveFloor(peer, task);
      // Keeps a count that had to be raised, so the next round starts from it instead of repeating
      // the short timings.
      FCounts[column][call] = count;
      const long double seconds = FTimer.Elapsed();
      // A time the clock cannot resolve gives no rate, but the record stays.
      const long double rate = FTimer.ElapsedResolved() && seconds > 0 ? static_cast<long double>(count) / seconds : 0;
      FRates[column][call].push_back(rate);
      // Every call's timing is kept, because SetRatios may later choose a different call to stand
      // for the peer.
      record.Calls.push_back({FCalls[column][call], count, seconds, rate});
    }
    // The size before the push is the index the new record will get.
    FPeerRecords[column].push_back(FRecords.size());
    FRecords.push_back(record);
  }
  // A peer's AVX code may leave the wide registers' upper halves set, which
  // would slow our next run's SSE2 code: it starts as clean as the peers'.
  tesra::ClearUpperVectorState();
  SetRatios();
}

void TPeerRounds::SetRatios() {
  // The call with the best median so far stands for each peer in every round.
  for (std::size_t column = 0; column < Peers.size(); ++column) {
    if (FCalls[column].empty()) continue;
    std::size_t chosen = 0;
    for (std::size_t call = 1; call < FRates[column].size(); ++call)
      if (MeasuredMedian(FRates[column][call]) > MeasuredMedian(FRates[column][chosen])) chosen = call;
    // Entry number round in FPeerRecords and in FOurRecords belongs to the same round. Earlier
    // rounds are rewritten too, as new rates can change the chosen call.
    for (std::size_t round = 0; round < FPeerRecords[column].size(); ++round) {
      TReportRecord& record = FRecords[FPeerRecords[column][round]];
      const TReportRecord::TCallTiming& timing = record.Calls[chosen];
      const TReportRecord& ours = FRecords[FOurRecords[round]];
      record.Call = timing.Call;
      record.Count = timing.Count;
      record.Seconds = timing.Seconds;
      record.Rate = timing.Rate;
      // Our pixels per call times the peer's rate: 200 million pixels/s at 200 calls/s is a
      // million a call, so a peer at 300 calls/s gets 300 million. It stays 0 where our record has
      // no pixel rate.
      record.PixelsPerSecond =
          ours.PixelsPerSecond != 0 && ours.Rate > 0 ? ours.PixelsPerSecond / ours.Rate * timing.Rate : 0;
    }
  }
  for (std::size_t round = 0; round < FOurRecords.size(); ++round) {
    // Limits do not compete for the best but still get a ratio. With peers at 400 and 500, a limit
    // at 900 and ours at 600, best is 500, our ratio 1.2 and the limit's 1.8. With no measured
    // peer the ratios are 0.
    long double best = 0;
    for (std::size_t column = 0; column < Peers.size(); ++column)
      if (!FPeerRecords[column].empty() && !Peers[column]->IsLimit())
        best = std::max(best, FRecords[FPeerRecords[column][round]].Rate);
    const auto ratio = [best](long double Rate) { return best > 0 ? Rate / best : 0; };
    FRecords[FOurRecords[round]].RatioToBestPeer = ratio(FRecords[FOurRecords[round]].Rate);
    for (std::size_t column = 0; column < Peers.size(); ++column)
      if (!FPeerRecords[column].empty()) {
        TReportRecord& record = FRecords[FPeerRecords[column][round]];
        record.RatioToBestPeer = ratio(record.Rate);
      }
  }
}

void TPeerRounds::LogPeers(const TBenchTestDone& Done) {
  // Guards against logging figures left from another test: the finished test must map to the row
  // the last first run selected.
  if (FRow == nullptr || FindEquivalence(Done.Name, FPages.Check("Blend").Checked()) != FRow) return;
  const long double ours = Median(Done.Rates);
  for (std::size_t column = 0; column < Peers.size(); ++column) {
    const bool work = column < FCalls.size() && !FCalls[column].empty();
    // A limit (memcpy) stands only beside the work it bounds; elsewhere it would be noise.
    if (!work && Peers[column]->IsLimit()) continue;
    std::vector<long double> rates;
    std::string call;
    if (work)
      for (std::size_t index : FPeerRecords[column]) {
        rates.push_back(FRecords[index].Rate);
        // SetRatios gave all these records the same call, so whichever comes last will do.
        call = FRecords[index].Call;
      }
    FHarness.LogMemo.Add(
        PeerLine(Peers[column]->Name(), work, MeasuredMedian(rates), ours, FHarness.ThousandSeparator, call));
  }
}

std::string PeerLine(const std::string& Peer, bool HasWork, long double PeerRate, long double OurRate,
                     const std::string& Separator, const std::string& Call) {
  const std::string name = PadName("  " + Peer);
  // Written as a negated comparison so that a NaN rate also ends as "n/a".
  if (!HasWork || !(PeerRate > 0)) return name + "\tn/a";
  std::string line = name + "\t" + FormatRate(PeerRate, Separator);
  // Above 1 means ours is faster: 600 against a peer's 400 is 1.5. This is our overall median over
  // the peer's, not the per-round ratio stored in the records.
  if (OurRate > 0) line += "\tTesra x" + RatioText(OurRate / PeerRate);
  return Call.empty() ? line : line + "\t(" + Call + ")";
}

} // namespace tesrabench
