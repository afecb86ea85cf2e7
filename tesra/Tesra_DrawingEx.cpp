#include "tesra/Tesra_DrawingEx.h"

#include <utility>

#include "tesra/Tesra_Dispatch.h"

namespace tesra {

// ===========================================================================
// Segment clipping
// ===========================================================================

namespace {

// A x B / C with halves rounded away from zero, for differences of 32-bit
// coordinates, which take 33 bits. The callers keep |A| <= |C| (A reaches
// an edge that lies between the two end points) and C non-zero, so the
// magnitudes of A and B stay below 2^32, their product fits in 64 unsigned
// bits and the quotient is at most |B|.
std::int64_t MulDivRound64(std::int64_t A, std::int64_t B, std::int64_t C) {
  const bool negative = ((A < 0) != (B < 0)) != (C < 0);
  auto magnitude = [](std::int64_t V) {
    return V < 0 ? 0u - static_cast<std::uint64_t>(V) : static_cast<std::uint64_t>(V);
  };
  const std::uint64_t c = magnitude(C);
  const std::uint64_t p = magnitude(A) * magnitude(B);
  std::uint64_t q = p / c;
  const std::uint64_t r = p % c;
  if (r >= c - r) ++q;
  return negative ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q);
}

enum : int { ocLeft = 1, ocRight = 2, ocTop = 4, ocBottom = 8, ocVertical = ocTop | ocBottom };

int HorzOutcode(std::int64_t X, std::int64_t MinX, std::int64_t MaxX) {
  return (X < MinX ? ocLeft : 0) | (X > MaxX ? ocRight : 0);
}

int Outcode(std::int64_t X, std::int64_t Y, std::int64_t MinX, std::int64_t MinY, std::int64_t MaxX,
            std::int64_t MaxY) {
  return HorzOutcode(X, MinX, MaxX) | (Y < MinY ? ocTop : 0) | (Y > MaxY ? ocBottom : 0);
}

std::int64_t Clamp64(std::int64_t V, std::int64_t Lo, std::int64_t Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }

} // namespace

bool ClipLine(int& X1, int& Y1, int& X2, int& Y2, int MinX, int MinY, int MaxX, int MaxY) {
  // A box with no point in it shows nothing. The outcodes below cannot tell:
  // a point may lie before MinX and beyond MaxX at once, and the two end
  // points would be moved onto edges that bound nothing.
  if (MinX > MaxX || MinY > MaxY) return false;
  // Every crossing is computed from the original end points in 64 bits: the
  // 32-bit differences of far-apart points overflow, and a crossing taken
  // from a point that an earlier step had already rounded would no longer
  // lie on the true segment.
  const std::int64_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
  const std::int64_t dx = x2 - x1, dy = y2 - y1;
  std::int64_t cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;

  int C1 = Outcode(x1, y1, MinX, MinY, MaxX, MaxY);
  int C2 = Outcode(x2, y2, MinX, MinY, MaxX, MaxY);
  if ((C1 & C2) != 0) return false;
  if ((C1 | C2) == 0) return true;

  // Both points on one side of a horizontal edge were refused above, so a
  // point outside vertically makes dy non-zero.
  if ((C1 & ocVertical) != 0) {
    cy1 = C1 < ocBottom ? MinY : MaxY;
    cx1 = x1 + MulDivRound64(cy1 - y1, dx, dy);
    C1 = HorzOutcode(cx1, MinX, MaxX);
  }
  if ((C2 & ocVertical) != 0) {
    cy2 = C2 < ocBottom ? MinY : MaxY;
    cx2 = x2 + MulDivRound64(cy2 - y2, dx, dy);
    C2 = HorzOutcode(cx2, MinX, MaxX);
  }
  if ((C1 & C2) != 0) return false;

  // The rounded points now share no outside half, so dx is non-zero. When
  // the true segment passes a corner within half a pixel, its crossing with
  // the vertical edge lies just beyond the horizontal one; the clamp keeps
  // that point on the corner.
  if (C1 != 0) {
    cx1 = C1 == ocLeft ? MinX : MaxX;
    cy1 = Clamp64(y1 + MulDivRound64(cx1 - x1, dy, dx), MinY, MaxY);
  }
  if (C2 != 0) {
    cx2 = C2 == ocLeft ? MinX : MaxX;
    cy2 = Clamp64(y2 + MulDivRound64(cx2 - x2, dy, dx), MinY, MaxY);
  }
  X1 = static_cast<int>(cx1);
  Y1 = static_cast<int>(cy1);
  X2 = static_cast<int>(cx2);
  Y2 = static_cast<int>(cy2);
  return true;
}

// ===========================================================================
// Pixel reversal
// ===========================================================================

namespace plain {

void ReverseColors(std::uint32_t* Row, int Count) {
  if (Count <= 1) return;
  std::uint32_t* lo = Row;
  std::uint32_t* hi = Row + (Count - 1);
  while (lo < hi) std::swap(*lo++, *hi--);
}

void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count) {
  std::uint32_t* d = Dst + Count;
  for (int i = 0; i < Count; ++i) *--d = Src[i];
}

void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count) {
  for (int i = 0; i < Count; ++i) std::swap(A[i], B[i]);
}

} // namespace plain

// ===========================================================================
// The routine table
// ===========================================================================

namespace {
constexpr TDrawingRoutines ScalarRoutines = {
    plain::ReverseColors, plain::ReverseCopyColors, plain::SwapColors, nullptr, nullptr, nullptr, nullptr, nullptr};
// Scalar until the start-up selection.
constinit TDrawingRoutines routines = ScalarRoutines;
} // namespace

void SelectDrawingRoutines(TSimdLevel Level) {
  TDrawingRoutines R = ScalarRoutines;
#if defined(TESRA_X86)
  if (Level >= slSse2) UpgradeDrawingRoutinesSse2(R);
  if (Level >= slAvx2) UpgradeDrawingRoutinesAvx2(R);
  if (Level >= slAvx512) UpgradeDrawingRoutinesAvx512(R);
#else
  (void)Level;
#endif
  routines = R;
}

TReverseColorsProc ReverseColorsRoutine() { return routines.Reverse; }
TReverseCopyColorsProc ReverseCopyColorsRoutine() { return routines.ReverseCopy; }
TSwapColorsProc SwapColorsRoutine() { return routines.Swap; }
TSplatWalkProc SplatWalkRoutine(bool MmxRules) { return MmxRules ? routines.SplatMmx : routines.SplatPlain; }
TAntialiasedWalkProc AntialiasedWalkRoutine(bool MmxRules) {
  return MmxRules ? routines.AntialiasedMmx : routines.AntialiasedPlain;
}

TBresenhamWalkProc BlendedWalkRoutine() { return routines.BlendedWalkMmx; }

void ReverseColors(std::uint32_t* Row, int Count) { ReverseColorsRoutine()(Row, Count); }

void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count) {
  ReverseCopyColorsRoutine()(Src, Dst, Count);
}

void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count) { SwapColorsRoutine()(A, B, Count); }

} // namespace tesra
