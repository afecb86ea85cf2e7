// The inner loops of the transfers, as one table of routine pointers that
// SelectTransformRoutines fills for an instruction-set level: the plain
// routines first, then those the SSE2 and AVX2 files speed up. Internal to
// the transfer unit and its per-instruction-set files.
//
// The routines take raw pointers only: the SIMD files are compiled with
// their instruction set's flags, and an inline library template expanded
// there could be the copy the linker keeps for everyone.
#pragma once

#include <cstdint>

#include "tesra/Tesra_Dispatch.h"

namespace tesra {

using TColor32 = std::uint32_t;

namespace transforms {

// ---------------------------------------------------------------------------
// Layouts shared by the plain core and the vector loops
// ---------------------------------------------------------------------------

// Kernel resampler, vertical pass: the entries of a row cluster two at a
// time, with both weights in one word (W0 in the low half), the operand of
// a multiply-add over the interleaved bytes of the two rows.
struct TRowPair {
  const TColor32* Row0;
  const TColor32* Row1;
  std::int32_t Weights;
};

// Per column of the vertical sums: [high b, g, r, a, low b, g, r, a] with
// v = 256 x high + low.
constexpr int SplitLanes = 8;
// Two neighbouring columns' split sums, interleaved lane by lane.
constexpr int PairedLanes = 16;

// Kernel resampler, horizontal pass: per destination pixel the offset of its
// first pair in the paired sums and its pairs' weights, each pair as four
// copies of its weight word.
struct TPairedView {
  const std::int32_t* Offset;
  const std::int32_t* First; // pairs of pixel i: First[i] .. First[i + 1] - 1
  const std::int32_t* Weights;
};

// Bilinear enlargement, horizontal step: per destination pixel the offset of
// its left neighbour in the vertically blended row, its weight W, and the
// weights as eight 16-bit lanes (W four times, then 256 - W four times).
struct TLinearColumns {
  const std::int32_t* Offset;
  const std::int32_t* W;
  const std::int16_t* Lanes;
};

// The plain arithmetic of single pixels, for the vector loops' tails.
TColor32 LinearVerticalPixel(TColor32 C0, TColor32 C1, TColor32 W);
TColor32 LinearHorizontalPixel(TColor32 L, TColor32 R, TColor32 W);
// Columns From .. Columns - 1 of the vertical pass.
void ResampleVerticalTail(const TRowPair* Pairs, int PairCount, int From, int Columns,
                          std::int16_t* Split);

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

struct TTransformRoutines {
  // The per-pixel blend rule of the active blend set on a finished row:
  // BlendColorMasterTo(Row[i], D[i], M) for each i, M at most 255.
  void (*BlendRowMaster)(const TColor32* Row, TColor32* D, int Count, TColor32 M);
  // D[i] = SrcRow[Map[i]].
  void (*FillNearest)(const TColor32* SrcRow, const std::int32_t* Map, TColor32* D, int Count);

  // The vector forms below are null in the plain table, whose loops are
  // organised differently (they keep the reading order that a transfer
  // within one bitmap relies on).

  // V[x] = the two rows blended by W (of 256) on every channel.
  void (*LinearVertical)(const TColor32* Row0, const TColor32* Row1, TColor32* V, int Count,
                         TColor32 W);
  void (*LinearHorizontal)(const TColor32* V, const TLinearColumns& Cols, TColor32* D, int Count);

  void (*ResampleVertical)(const TRowPair* Pairs, int PairCount, int Columns, std::int16_t* Split);
  // Split holds one more column than Columns, always 0.
  void (*ResamplePairUp)(const std::int16_t* Split, int Columns, std::int16_t* Paired);
  // Indexed by whether the kernel clamps its channels (negative lobes).
  void (*ResampleHorizontal[2])(const TPairedView& Map, const std::int16_t* Paired, TColor32* Line,
                                int Count);
};

// The table in force, and the plain one (for transfers within one bitmap).
extern TTransformRoutines TransformRoutines;
extern const TTransformRoutines PlainTransformRoutines;

// Upgrades of the table, in the files of their instruction sets; each sets
// only what it speeds up.
void UpgradeTransformRoutinesSse2(TTransformRoutines& R);
void UpgradeTransformRoutinesAvx2(TTransformRoutines& R);

// The blend rules the vector blend loops reproduce, known by the routine
// that BlendColorMasterTo points at.
enum TPixelBlendRule { pbPlain, pbMmx, pbOther };
TPixelBlendRule ActivePixelBlendRule();

} // namespace transforms
} // namespace tesra
