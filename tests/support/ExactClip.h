// The exact reference a line clipper is held to: whether a segment meets a
// closed box, in 128-bit integer arithmetic, with no rounding anywhere.
// Shared by the clipper's tests and its fuzz target.
#pragma once

#include <cstdint>

namespace tesratest {

__extension__ typedef __int128 Int128;

// A fraction with a positive denominator, compared exactly.
struct TFraction {
  Int128 Num, Den;
};
inline bool Less(const TFraction& A, const TFraction& B) { return A.Num * B.Den < B.Num * A.Den; }

// Whether the segment meets the closed box (Liang-Barsky with fractions).
// The products stay below 2^70 for coordinates of up to 34 bits.
inline bool SegmentMeetsBox(Int128 X1, Int128 Y1, Int128 X2, Int128 Y2, Int128 MinX, Int128 MinY, Int128 MaxX,
                            Int128 MaxY) {
  TFraction t0{0, 1}, t1{1, 1};
  auto edge = [&](Int128 P, Int128 Q) {
    // The part of the segment with P x t <= Q lies inside this edge.
    if (P == 0) return Q >= 0;
    const TFraction t = P > 0 ? TFraction{Q, P} : TFraction{-Q, -P};
    if (P < 0) {
      if (Less(t0, t)) t0 = t;
    } else if (Less(t, t1)) {
      t1 = t;
    }
    return !Less(t1, t0);
  };
  const Int128 dx = X2 - X1, dy = Y2 - Y1;
  return edge(-dx, X1 - MinX) && edge(dx, MaxX - X1) && edge(-dy, Y1 - MinY) && edge(dy, MaxY - Y1);
}

// Whether the true segment passes within half a pixel (both axes) of the
// integer point (X, Y): it meets the pixel's square. Coordinates doubled so
// that the square's edges are integers.
inline bool NearSegment(std::int64_t X1, std::int64_t Y1, std::int64_t X2, std::int64_t Y2, std::int64_t X,
                        std::int64_t Y) {
  return SegmentMeetsBox(2 * Int128(X1), 2 * Int128(Y1), 2 * Int128(X2), 2 * Int128(Y2), 2 * Int128(X) - 1,
                         2 * Int128(Y) - 1, 2 * Int128(X) + 1, 2 * Int128(Y) + 1);
}

} // namespace tesratest
