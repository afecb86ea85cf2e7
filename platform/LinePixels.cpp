#include "platform/LinePixels.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// The line walk of one line: its longer (major) axis, the other (minor)
// one, and the minor offset after i steps, floor((2 i MinorDelta + Steps) /
// (2 Steps)): the exact offset rounded half up.
struct TLineWalk {
  bool XMajor;
  std::int64_t Steps;
  int MajorStep;
  std::int64_t MinorDelta;
  std::int64_t MajorStart;
  std::int64_t MinorStart;

  TLineWalk(TPoint From, TPoint To) {
    const std::int64_t dx = static_cast<std::int64_t>(To.X) - From.X;
    const std::int64_t dy = static_cast<std::int64_t>(To.Y) - From.Y;
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    XMajor = adx >= ady;
    Steps = XMajor ? adx : ady;
    MajorStep = (XMajor ? dx : dy) < 0 ? -1 : 1;
    MinorDelta = XMajor ? dy : dx;
    MajorStart = XMajor ? From.X : From.Y;
    MinorStart = XMajor ? From.Y : From.X;
  }

  // Products of a step and a delta need 66 bits for lines across the whole
  // coordinate range.
  using TWide = __int128;
  static TWide FloorDivWide(TWide A, TWide B) { return A / B - (A % B != 0 && (A < 0) != (B < 0)); }
  std::int64_t Minor(std::int64_t I) const {
    return MinorStart + static_cast<std::int64_t>(FloorDivWide(2 * TWide(I) * MinorDelta + Steps, 2 * TWide(Steps)));
  }
  std::int64_t Major(std::int64_t I) const { return MajorStart + I * MajorStep; }

  // Appends the pixels of steps First..Last, carrying the quotient and
  // remainder of the offset from step to step; |2 MinorDelta| <= 2 Steps,
  // so one correction at most per step.
  void Walk(std::int64_t First, std::int64_t Last, std::vector<TPoint>& Pixels) const {
    const std::int64_t denominator = 2 * Steps;
    const TWide numerator = 2 * TWide(First) * MinorDelta + Steps;
    const TWide quotient = FloorDivWide(numerator, denominator);
    std::int64_t minor = MinorStart + static_cast<std::int64_t>(quotient);
    std::int64_t remainder = static_cast<std::int64_t>(numerator - quotient * denominator);
    std::int64_t major = Major(First);
    for (std::int64_t i = First; i <= Last; ++i) {
      const int x = static_cast<int>(XMajor ? major : minor), y = static_cast<int>(XMajor ? minor : major);
      Pixels.push_back({x, y});
      major += MajorStep;
      remainder += 2 * MinorDelta;
      if (remainder >= denominator) {
        remainder -= denominator;
        ++minor;
      } else if (remainder < 0) {
        remainder += denominator;
        --minor;
      }
    }
  }
};

} // namespace

void LinePixels(TPoint From, TPoint To, std::vector<TPoint>& Pixels) {
  Pixels.clear();
  const TLineWalk walk(From, To);
  if (walk.Steps == 0) return;
  Pixels.reserve(static_cast<std::size_t>(walk.Steps));
  walk.Walk(0, walk.Steps - 1, Pixels);
}

void LinePixels(TPoint From, TPoint To, const TRect& Clip, std::vector<TPoint>& Pixels) {
  Pixels.clear();
  const TLineWalk walk(From, To);
  if (walk.Steps == 0 || Clip.Right <= Clip.Left || Clip.Bottom <= Clip.Top) return;
  const std::int64_t majorLo = walk.XMajor ? Clip.Left : Clip.Top;
  const std::int64_t majorHi = (walk.XMajor ? Clip.Right : Clip.Bottom) - 1;
  const std::int64_t minorLo = walk.XMajor ? Clip.Top : Clip.Left;
  const std::int64_t minorHi = (walk.XMajor ? Clip.Bottom : Clip.Right) - 1;
  // The steps whose major coordinate lies inside: a range, since it moves
  // by one each step.
  std::int64_t first = 0, last = walk.Steps - 1;
  if (walk.MajorStep > 0) {
    first = std::max(first, majorLo - walk.MajorStart);
    last = std::min(last, majorHi - walk.MajorStart);
  } else {
    first = std::max(first, walk.MajorStart - majorHi);
    last = std::min(last, walk.MajorStart - majorLo);
  }
  if (first > last) return;
  // The minor coordinate is monotonic in the step, so the steps where it
  // lies inside form a range too: found by bisection on the exact offset.
  const bool rising = walk.MinorDelta >= 0;
  const auto inside = [&](std::int64_t I) { return walk.Minor(I) >= minorLo && walk.Minor(I) <= minorHi; };
  // Whether step I comes before the inside range (its minor is still short of it).
  const auto before = [&](std::int64_t I) { return rising ? walk.Minor(I) < minorLo : walk.Minor(I) > minorHi; };
  std::int64_t lo = first, hi = last + 1; // first step not before the range
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (before(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  first = lo;
  if (first > last || !inside(first)) return;
  lo = first;
  hi = last; // last step inside
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    if (inside(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  last = lo;
  Pixels.reserve(static_cast<std::size_t>(last - first + 1));
  walk.Walk(first, last, Pixels);
}

} // namespace platform
