// The timed loops of the peers: the same iterations, coordinates and
// calibration as our own suites run, with the peer's call in the body.
#pragma once

#include <algorithm>
#include <vector>

#include "app/cli/peers/Peer.h"
#include "app/core/BenchLoop.h"

namespace tesrabench {

// The points a pixel test visits from its first on: the table's in turn, or
// the fixed point throughout. A batch of calls takes at most this many.
std::vector<tesra::TPoint> IntPoints(const TPeerTask& Task);
std::vector<tesra::TSinglePoint> FloatPoints(const TPeerTask& Task);

// Op(X, Y) Count times at the points IntPoints or FloatPoints gives, from
// the first, back to it after the last.
template <typename Point, typename Operation>
void PeerPixelLoop(int Count, const std::vector<Point>& Points, Operation&& Op) {
  std::size_t index = 0;
  RepeatLoop(Count, [&] {
    const Point& p = Points[index];
    Op(p.X, p.Y);
    if (++index == Points.size()) index = 0;
  });
}

// The pixel suite takes no calibration loop.
template <typename Operation>
void TimeIntPixels(const TPeerTask& Task, TChronograph& Timer, Operation&& Op) {
  const std::vector<tesra::TPoint> points = IntPoints(Task);
  TimeTest(
      Timer, [] {}, [&] { PeerPixelLoop(Task.Count, points, Op); });
}

template <typename Operation>
void TimeFloatPixels(const TPeerTask& Task, TChronograph& Timer, Operation&& Op) {
  const std::vector<tesra::TSinglePoint> points = FloatPoints(Task);
  TimeTest(
      Timer, [] {}, [&] { PeerPixelLoop(Task.Count, points, Op); });
}

// Op(N) for the Count points of a pixel test in batches: each call takes
// the first N of the points IntPoints gives, as the loop above would have
// visited them.
template <typename Operation>
void TimePixelBatches(const TPeerTask& Task, TChronograph& Timer, Operation&& Op) {
  const int batch = PixelTableSize;
  TimeTest(
      Timer, [] {},
      [&] {
        for (int done = 0; done < Task.Count; done += batch) {
          Op(std::min(batch, Task.Count - done));
          LoopBarrier();
        }
      });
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

// Whether the test colour of Task is opaque: Source and SourceOver then
// give the same pixels, and a peer may take the faster.
inline bool OpaqueColor(const TPeerTask& Task) { return (Task.Color >> 24) == 0xFF; }

} // namespace tesrabench
