// What the stretches (Tesra_Transforms.cpp) and the kernel resampler
// (Tesra_Resampler.cpp) share: the rounding helpers, the combine rule and
// the resampler's entry. Internal to those two files, both built for the
// base processor; everything here has internal linkage, as it had while
// the two were one file, so no vector file may include it.
#pragma once

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

#include "tesra/Tesra.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_LowLevel.h"
#include "tesra/Tesra_Resampler.h"
#include "tesra/Tesra_Transforms_Routines.h"

namespace tesra {

using transforms::TTransformRoutines;

namespace {

[[noreturn]] void AssertionFailure() { throw EAssertionFailed("Assertion failure"); }

// A / B computed in extended precision, then rounded to single.
float SingleRatio(std::int64_t A, std::int64_t B) {
  return static_cast<float>(static_cast<long double>(A) / static_cast<long double>(B));
}

// Round to nearest with ties to even, in the rounding mode every thread
// starts with: the value of nearbyint, without its saving and restoring of
// the floating-point environment, which cost more than the rest of a table
// entry. Saturated to the 32-bit range, so that absurd arguments of the
// public table builder cannot overflow a conversion.
std::int64_t RoundInt(long double V) {
  if (!(V > -2147483648.0L)) return INT32_MIN;
  if (V > 2147483647.0L) return INT32_MAX;
  return std::llrint(V);
}

// Round to nearest, ties to even, of |V| < 2^31 in the rounding mode every
// thread starts with: adding 1.5 x 2^52 leaves no fraction bits, so the
// addition itself rounds, and subtracting it again is exact (the optimiser
// may not fold the pair away without fast-math). Where double arithmetic is
// carried out in wider registers that would not round, nearbyint does.
std::int32_t RoundSmall(double V) {
#if FLT_EVAL_METHOD == 0
  constexpr double Shifter = 6755399441055744.0; // 1.5 x 2^52
  return static_cast<std::int32_t>((V + Shifter) - Shifter);
#else
  return static_cast<std::int32_t>(std::nearbyint(V));
#endif
}

std::int64_t FloorInt(long double V) {
  const std::int64_t R = RoundInt(V);
  return static_cast<long double>(R) > V ? R - 1 : R;
}

// True when the two axes of a transfer have the same ranges, so that one
// table serves both (the square transfers of the benchmark, for one).
bool AxesAlike(const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect) {
  return DstRect.Left == DstRect.Top && DstRect.Right == DstRect.Bottom && DstClip.Left == DstClip.Top &&
         DstClip.Right == DstClip.Bottom && SrcRect.Left == SrcRect.Top && SrcRect.Right == SrcRect.Bottom;
}

} // namespace

// ===========================================================================
// The combine rule
// ===========================================================================

namespace transforms {
struct TCombine {
  TDrawMode Op;
  // Src.MasterAlpha as stored: what the callback receives and what the row
  // rule compares with 255.
  TColor32 Master;
  // The per-pixel blend weighs by MasterAlpha + 1, and its weight must stay
  // within a byte, so a larger MasterAlpha acts as 255 there, as it does in
  // the row rule.
  TColor32 PixelMaster;
  const TPixelCombineEvent* CallBack;
  // The loops for this transfer's instruction set.
  const TTransformRoutines* R;
};
} // namespace transforms
using transforms::TCombine;

namespace {

inline void CombinePixel(const TCombine& C, TColor32 Color, TColor32& D) {
  switch (C.Op) {
  case dmOpaque: D = Color; break;
  case dmBlend: BlendColorMasterTo(Color, D, C.PixelMaster); break;
  case dmCustom: (*C.CallBack)(Color, D, C.Master); break;
  }
}

// The rule by rows: whole spans, so that the accelerated span routines do the work.
void CombineRow(const TCombine& C, const TColor32* Row, TColor32* D, int Count) {
  switch (C.Op) {
  case dmOpaque: MoveColors(Row, D, Count); break;
  case dmBlend:
    if (C.Master >= 255)
      BlendSpan(Row, D, Count);
    else
      BlendSpanMaster(Row, D, Count, C.Master);
    break;
  case dmCustom:
    for (int i = 0; i < Count; ++i) (*C.CallBack)(Row[i], D[i], C.Master);
    break;
  }
}

// The rule by pixels, applied to a finished row of computed colours.
void CombinePixels(const TCombine& C, const TColor32* Row, TColor32* D, int Count) {
  if (C.Op == dmBlend) {
    C.R->BlendRowMaster(Row, D, Count, C.PixelMaster);
    return;
  }
  CombineRow(C, Row, D, Count);
}

} // namespace

// The kernel resampler (Tesra_Resampler.cpp): SrcRect of Src onto DstRect
// of Dst through Filter's mapping tables, only DstClip written.
void ResampleKernel(TBitmap32* Dst, const TRect& DstRect, const TRect& DstClip, TBitmap32* Src, const TRect& SrcRect,
                    TStretchFilter Filter, const TCombine& C);

} // namespace tesra
