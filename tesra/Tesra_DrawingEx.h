// Drawing helpers: the segment clipper of the clipped line operations and
// the pixel reversal of the mirror operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_Startup.h"
#include "tesra/Tesra_Target.h"

namespace tesra {

// Clips the segment (X1, Y1)-(X2, Y2) in place to the inclusive rectangle
// MinX..MaxX x MinY..MaxY; returns whether any part of it is visible (never
// in a box with MinX > MaxX or MinY > MaxY, which holds no point). When
// it returns false the points may have been changed and are to be discarded.
// A moved end point is the integer point on the edge nearest to where the
// true segment crosses it, for any 32-bit coordinates.
bool ClipLine(int& X1, int& Y1, int& X2, int& Y2, int MinX, int MinY, int MaxX, int MaxY);

// ---------------------------------------------------------------------------
// Pixel reversal
// ---------------------------------------------------------------------------

// Pixels are TColor32 words (the alias of Tesra.h, repeated so that this
// unit stands alone).
using TReverseColorsProc = void (*)(std::uint32_t* Row, int Count);
using TReverseCopyColorsProc = void (*)(const std::uint32_t* Src, std::uint32_t* Dst, int Count);
using TSwapColorsProc = void (*)(std::uint32_t* A, std::uint32_t* B, int Count);

// Mirrors Count words in place: word i trades places with word Count - 1 - i
// (the middle one of an odd count stays). Nothing when Count <= 1.
// Runs the routine of the instruction-set level in force (Tesra_Dispatch.h).
void ReverseColors(std::uint32_t* Row, int Count);
// Dst[Count - 1 - i] = Src[i] for i = 0 to Count - 1; the ranges must not overlap.
void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count);

// Trades A[i] and B[i] for i = 0 to Count - 1; the ranges must not overlap.
// The vertical mirror in place swaps its rows with it, in one pass over
// both instead of three copies through a spare row.
void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count);

// The routines the three above dispatch to, for callers that fetch them
// once per image, and for the tests that hold the sets equal.
TReverseColorsProc ReverseColorsRoutine();
TReverseCopyColorsProc ReverseCopyColorsRoutine();
TSwapColorsProc SwapColorsRoutine();

// ---------------------------------------------------------------------------
// Walks of sub-pixel splats
// ---------------------------------------------------------------------------

// Count splats of Value, as the bitmap's SetPixelFixed makes them: the k-th
// (from 0) at the 24.8 position ((X + k StepX) >> 8, (Y + k StepY) >> 8),
// blended into the four pixels around it by CombineColorTo's rules of one
// set. Every splat lies inside the bitmap (its right and lower neighbours
// too) and Width is at least 2, so that the two rows never share a pixel.
struct TSplatWalk {
  std::uint32_t* Bits;
  int Width;
  std::int64_t X, Y;
  std::int64_t StepX, StepY;
  std::int64_t Count;
  std::uint32_t Value;
  const std::uint8_t* Gamma;
};
using TSplatWalkProc = void (*)(const TSplatWalk& Walk);

// The walk for the plain (MmxRules false) or the MMX set's rules at the
// level in force; null where the level has no vector form, and the caller
// splats one pixel at a time through the routine variables.
TSplatWalkProc SplatWalkRoutine(bool MmxRules);

// The walk of LineA after its start pixel (Tesra_LineWalk.h): from P, DMajor
// steps of StepMajor (one fewer without L), the minor coordinate stepping
// by the 32-bit fraction Q32, Value blended into the pixel on the line and
// its neighbour by BlendColorMasterTo's rules of one set, weighted by Gamma.
struct TAntialiasedWalk {
  std::uint32_t* P;
  int DMajor;
  std::uint64_t Q32;
  std::ptrdiff_t StepMajor, StepMinor;
  std::uint32_t Value;
  bool L;
  const std::uint8_t* Gamma;
};
using TAntialiasedWalkProc = void (*)(const TAntialiasedWalk& Walk);

// As SplatWalkRoutine, for the anti-aliased walk.
TAntialiasedWalkProc AntialiasedWalkRoutine(bool MmxRules);

// The walk of LineT between two points that are neither in one row nor in
// one column: from P, DMajor steps of StepMajor, each followed by one of
// StepMinor where the Bresenham term passes DMajor (as Tesra.cpp's
// WalkBresenham), Value, whose alpha lies within 1..254, mixed into every
// pixel but the last by the MMX set's rule.
struct TBresenhamWalk {
  std::uint32_t* P;
  int DMajor, DMinor;
  std::ptrdiff_t StepMajor, StepMinor;
  std::uint32_t Value;
};
using TBresenhamWalkProc = void (*)(const TBresenhamWalk& Walk);

// The blended walk at the level in force; null where the level has no
// vector form, and the caller walks with its own scalar mixer.
TBresenhamWalkProc BlendedWalkRoutine();

// ---------------------------------------------------------------------------
// The routine table
// ---------------------------------------------------------------------------

// What the routines above dispatch to: the plain routines (and no vector
// walks), upgraded by the file of each instruction set the level allows,
// each setting what it speeds up.
struct TDrawingRoutines {
  TReverseColorsProc Reverse;
  TReverseCopyColorsProc ReverseCopy;
  TSwapColorsProc Swap;
  TSplatWalkProc SplatPlain;
  TSplatWalkProc SplatMmx;
  TAntialiasedWalkProc AntialiasedPlain;
  TAntialiasedWalkProc AntialiasedMmx;
  TBresenhamWalkProc BlendedWalkMmx;
};

// Refills the table for Level (SelectSimdLevel calls it for every unit).
void SelectDrawingRoutines(TSimdLevel Level);

// The upgrades, in the files of their instruction sets.
void UpgradeDrawingRoutinesSse2(TDrawingRoutines& R);
void UpgradeDrawingRoutinesAvx2(TDrawingRoutines& R);
void UpgradeDrawingRoutinesAvx512(TDrawingRoutines& R);

namespace plain {
void ReverseColors(std::uint32_t* Row, int Count);
void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count);
void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count);
} // namespace plain

#if defined(TESRA_X86)
// Four pixels per instruction (Tesra_DrawingEx_sse2.cpp); callable only
// when DetectedSimdLevel() is slSse2 or higher.
namespace sse2 {
void ReverseColors(std::uint32_t* Row, int Count);
void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count);
void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count);
// The whole splat, four pixels, in one go.
void SplatWalkPlain(const TSplatWalk& Walk);
void SplatWalkMmx(const TSplatWalk& Walk);
// Both pixels of a step in one go.
void AntialiasedWalkPlain(const TAntialiasedWalk& Walk);
void AntialiasedWalkMmx(const TAntialiasedWalk& Walk);
} // namespace sse2
// Eight pixels per instruction (Tesra_DrawingEx_avx2.cpp); callable only
// when DetectedSimdLevel() is slAvx2 or higher.
namespace avx2 {
void ReverseColors(std::uint32_t* Row, int Count);
void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count);
void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count);
// The splat's four pixels in one vector.
void SplatWalkPlain(const TSplatWalk& Walk);
void SplatWalkMmx(const TSplatWalk& Walk);
} // namespace avx2
// Sixteen pixels per instruction (Tesra_DrawingEx_avx512.cpp); callable
// only when DetectedSimdLevel() is slAvx512.
namespace avx512 {
void ReverseColors(std::uint32_t* Row, int Count);
void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count);
void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count);
} // namespace avx512
#endif

} // namespace tesra
