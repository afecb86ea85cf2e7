// Drawing helpers: the segment clipper of the clipped line operations and
// the pixel reversal of the mirror operations.
#pragma once

#include <cstdint>

#include "tesra/Tesra_System.h"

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

// Mirrors Count words in place: word i trades places with word Count - 1 - i
// (the middle one of an odd count stays). Nothing when Count <= 1.
// Dispatched to the vector set when the processor has it, chosen on first use.
void ReverseColors(std::uint32_t* Row, int Count);
// Dst[Count - 1 - i] = Src[i] for i = 0 to Count - 1; the ranges must not overlap.
void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count);

// The routines the two above dispatch to, for callers that fetch them once
// per image, and for the tests that hold the sets equal.
TReverseColorsProc ReverseColorsRoutine();
TReverseCopyColorsProc ReverseCopyColorsRoutine();

namespace plain {
void ReverseColors(std::uint32_t* Row, int Count);
void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count);
} // namespace plain

#if defined(__x86_64__) || defined(__i386__)
// Four pixels per instruction; callable only when CpuHasSse2 is true. A
// mirror of a bitmap in the second-level cache runs at the speed of a block
// copy with it, so wider vectors buy nothing (and on processors that split
// them in two, the lane-crossing permute makes them slower).
namespace sse2 {
void ReverseColors(std::uint32_t* Row, int Count);
void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count);
} // namespace sse2
#endif

} // namespace tesra
