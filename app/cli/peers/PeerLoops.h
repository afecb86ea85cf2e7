// The timed loops of the peers: the same iterations, coordinates and
// calibration as our own suites run, with the peer's call in the body.
#pragma once

#include "app/cli/peers/Peer.h"
#include "app/core/BenchLoop.h"

namespace tesrabench {

// Op(X, Y) Count times at the fixed point, or at the table's points in
// turn; integer or float coordinates as the pixel test uses them.
template <typename Point, typename Operation>
void PeerPixelLoop(const TPeerTask& Task, const std::array<Point, PixelTableSize>& Table, Point Fixed, Operation&& Op) {
  if (!Task.Randomize || Task.Tables == nullptr) {
    RepeatLoop(Task.Count, [&] { Op(Fixed.X, Fixed.Y); });
    return;
  }
  int index = 0;
  RepeatLoop(Task.Count, [&] {
    const Point& p = Table[static_cast<std::size_t>(index)];
    Op(p.X, p.Y);
    if (++index == PixelTableSize) index = 0;
  });
}

// The pixel suite takes no calibration loop.
template <typename Operation>
void TimeIntPixels(const TPeerTask& Task, TChronograph& Timer, Operation&& Op) {
  static const TPixelTables none{};
  const auto& table = Task.Tables ? Task.Tables->Points : none.Points;
  TimeTest(
      Timer, [] {}, [&] { PeerPixelLoop(Task, table, FixedPixel, Op); });
}

template <typename Operation>
void TimeFloatPixels(const TPeerTask& Task, TChronograph& Timer, Operation&& Op) {
  static const TPixelTables none{};
  const auto& table = Task.Tables ? Task.Tables->FloatPoints : none.FloatPoints;
  TimeTest(
      Timer, [] {}, [&] { PeerPixelLoop(Task, table, FixedFloatPixel, Op); });
}

// Draw(C, X2, Y2) for each line of the fan, after the end-point arithmetic
// alone as calibration.
template <typename Operation>
void TimeLines(const TPeerTask& Task, TChronograph& Timer, Operation&& Draw) {
  const int c = Task.Size / 2;
  TimeTest(
      Timer,
      [&] {
        for (int i = 0; i < Task.Count; ++i) {
          const tesra::TPoint offset = LineOffset(i, Task.Length);
          Consume(offset.X);
          Consume(offset.Y);
          LoopBarrier();
        }
      },
      [&] {
        for (int i = 0; i < Task.Count; ++i) {
          const tesra::TPoint offset = LineOffset(i, Task.Length);
          Draw(c, c + offset.X, c + offset.Y);
          LoopBarrier();
        }
      });
}

} // namespace tesrabench
