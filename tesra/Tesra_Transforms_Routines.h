// The inner loops of the transfers, as one table of routine pointers that
// SelectTransformRoutines fills for an instruction-set level: the plain
// routines first, then those the SSE2, AVX2 and AVX-512 files speed up. Internal to
// the transfer unit and its per-instruction-set files.
//
// The routines take raw pointers only: the SIMD files are compiled with
// their instruction set's flags, and an inline library template expanded
// there could be the copy the linker keeps for everyone.
#pragma once

#include <cstdint>

#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_Types.h"

namespace tesra {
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

// Kernel resampler for tables without negative weights, whose clusters
// each sum to at most 257: a vertical sum v = sum of W x byte is then at
// most 65535 and fits a 16-bit lane, which halves the work of both passes.
//
// Vertical: one tap per source row of the cluster.
struct TRowTap {
  const TColor32* Row;
  std::int32_t Weight;
};
// The vertical sums are stored in records of two neighbouring columns c, c + 1
// (c - XLo + Shift even), channel by channel: [b c, b c+1, g c, g c+1, r .., a ..], each
// as v - 32768 (v xor 0x8000), so that a signed multiply-add takes them; the
// horizontal pass adds 32768 x (its weights' sum) back.
constexpr int RecordLanes = 8;
// The records may start one column early (Shift 1), so that they pair each
// odd column with the next one: see PackColumns.
//
// Vertical on bytes, the same records: the taps of a row cluster in pairs
// whose weights are each at most 127 and add up to at most 128, so that a
// multiply-add of the rows' unsigned bytes by signed byte weights takes two
// rows at once and never saturates (255 x 128 = 32640). A tap without a
// partner is paired with itself at weight 0.
struct TRowBytePair {
  const TColor32* Row0;
  const TColor32* Row1;
  std::int32_t Weights; // W0 in bits 0 to 7, W1 in bits 8 to 15
};
// Horizontal: every cluster made dense from an even column on and padded to
// the same number of records, Pairs; the weights of a record as four
// copies of their weight word. Pixels i and i + 1 (i even) are laid out side
// by side, so that a 256-bit step takes both: pixel i's record q weights at
// ((i / 2) x Pairs + q) x 8 + (i and 1) x 4, its bias (four copies) at
// (i / 2) x 8 + (i and 1) x 4.
struct TPackedColumns {
  const std::int32_t* Record; // per pixel: the first record's offset in lanes
  const std::int32_t* Weights;
  const std::int32_t* Bias;
  int Pairs;
  // Pixel i + 1's records start one record after pixel i's, for every even i.
  bool Consecutive;
  // Every cluster's weights add up to 256: every bias is 128 x 65536.
  bool Whole;
};

// The most byte pairs a row of ResampleRowBytePairs takes.
constexpr int FusedPairs = 32;

// Nearest-neighbour rows in blocks of eight pixels: block b takes source
// pixels Base[b] .. Base[b] + 7 (Kind 1) or .. + 15 (Kind 2), inside the
// source rectangle, and picks pixel Control[8 b + k] of them for its k-th;
// Kind 0 blocks are gathered one pixel at a time.
constexpr int NearestBlock = 8;
struct TNearestBlocks {
  const std::int32_t* Base;
  const std::int32_t* Control;
  const std::uint8_t* Kind;
  int Blocks;
  int Uniform; // the Kind of every block where they agree, else -1
};
// The rows a nearest fill writes: row r of Dst (Dst + r x DstPitch) from
// source row Index[r] (Src + Index[r] x SrcPitch); a row whose index
// equals the one before it is a copy of the row before.
struct TNearestRows {
  const TColor32* Src;
  int SrcPitch;
  const std::int32_t* Index;
  TColor32* Dst;
  int DstPitch;
  int Count;
};

// The plain arithmetic of single pixels, for the vector loops' tails.
TColor32 LinearVerticalPixel(TColor32 C0, TColor32 C1, TColor32 W);
TColor32 LinearHorizontalPixel(TColor32 L, TColor32 R, TColor32 W);
// Columns From .. Columns - 1 of the vertical pass.
void ResampleVerticalTail(const TRowPair* Pairs, int PairCount, int From, int Columns, std::int16_t* Split);
void ResampleVerticalU16Tail(const TRowTap* Taps, int TapCount, int From, int Columns, int Shift,
                             std::int16_t* Records);
void ResampleVerticalBytePairsTail(const TRowBytePair* Pairs, int PairCount, int From, int Columns, int Shift,
                                   std::int16_t* Records);

// Bilinear enlargement in blocks of eight pixels, where each block's left
// and right neighbours lie among eight neighbouring entries of V: block b
// reads V[Base[b]] .. V[Base[b] + 7], takes entry Control[8 b + k] as the
// left neighbour of its k-th pixel and the next one as the right. Weights
// holds per block the 16-bit lanes as the unpacking of a 256-bit register
// lays the pixels out (0, 1 | 4, 5 then 2, 3 | 6, 7), four copies each: W
// for the low unpack, W for the high, then 256 - W for both.
struct TLinearBlocks {
  const std::int32_t* Base;
  const std::int32_t* Control;
  const std::int16_t* Weights; // 64 per block
  int Blocks;
};

// Mapping tables of linear reductions, four clusters at a time: clusters
// N .. N + 3 of a table, cluster n's centre C = float(n x Step + Origin)
// (in double, then rounded to single), and whether its arithmetic is exact
// in double (the table builder's test: |C| = 0, or |C| below 2^26 and
// Radius + 2 below 16 |C|, in single; Radius below 2^28). For an exact
// cluster, its tight window's taps JLo = ceil(C - Tight) to
// JHi = floor(C + Tight), and the weights of the Taps taps from JLo on
// (Taps at most LinearFourTaps, those past JHi computed all the same):
// W[t][i] = the nearest whole number (ties to even) to
// LinearFilter(float((C - JLo - t) x Scale)) x Factor, each product in
// double, as the builder computes them one tap at a time.
constexpr int LinearFourTaps = 8;
struct TLinearTaps {
  double Step, Origin, Tight, Scale, Factor;
  float Radius;
  int Taps;
};
struct TLinearFour {
  float Centre[4];
  bool Exact[4];
  std::int32_t JLo[4], JHi[4];
  std::int32_t W[LinearFourTaps][4];
};
// The same one cluster at a time, in the plain arithmetic: the twin the
// tests hold the vector forms to.
void LinearTapsFourScalar(double N, const TLinearTaps& T, TLinearFour& Out);
// The vector forms take up to this many groups of four clusters a call.
constexpr int LinearFourGroups = 4;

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

  // FillNearest of every row of Rows, with the blocks prepared for the
  // rows' columns.
  void (*FillNearestBlocks)(const TNearestRows& Rows, const TNearestBlocks& Blocks, const std::int32_t* Map, int Count);
  // V[x] = the two rows blended by W (of 256) on every channel.
  void (*LinearVertical)(const TColor32* Row0, const TColor32* Row1, TColor32* V, int Count, TColor32 W);
  void (*LinearHorizontal)(const TColor32* V, const TLinearColumns& Cols, TColor32* D, int Count);
  // The same with blocks prepared for every whole eight pixels.
  void (*LinearHorizontalBlocks)(const TColor32* V, const TLinearBlocks& Blocks, const TLinearColumns& Cols,
                                 TColor32* D, int Count);

  void (*ResampleVertical)(const TRowPair* Pairs, int PairCount, int Columns, std::int16_t* Split);
  // Split holds one more column than Columns, always 0.
  void (*ResamplePairUp)(const std::int16_t* Split, int Columns, std::int16_t* Paired);
  // Indexed by whether the kernel clamps its channels (negative lobes).
  void (*ResampleHorizontal[2])(const TPairedView& Map, const std::int16_t* Paired, TColor32* Line, int Count);

  // Column x of the rows into record slot x + Shift (Shift 0 or 1; with 1,
  // slot 0 of the first record is left as it is).
  void (*ResampleVerticalU16)(const TRowTap* Taps, int TapCount, int Columns, int Shift, std::int16_t* Records);
  // ResampleVerticalU16 of the pairs' taps (null below AVX2).
  void (*ResampleVerticalBytePairs)(const TRowBytePair* Pairs, int PairCount, int Columns, int Shift,
                                    std::int16_t* Records);
  // ResampleVerticalBytePairs then ResampleHorizontalU16 of one row, the
  // records kept in registers, for the layout of a linear reduction by
  // two: Shift 1, Columns = 2 x Count, Count a multiple of eight, and a
  // table of two records a pixel, consecutive and whole, pixel i's first
  // record record i; at most FusedPairs pairs (null below AVX2). Its
  // table's Weights are first put in the order it reads them, once for all
  // rows, by ArrangeRowBytePairs (Count pixels).
  void (*ResampleRowBytePairs)(const TRowBytePair* Pairs, int PairCount, const TPackedColumns& Map, TColor32* Line,
                               int Count);
  void (*ArrangeRowBytePairs)(std::int32_t* Weights, int Count);
  void (*ResampleHorizontalU16)(const TPackedColumns& Map, const std::int16_t* Records, TColor32* Line, int Count);
  // LinearTapsFourScalar's results for Groups (1 to LinearFourGroups)
  // groups of four clusters from N on, group g's into Out[g] (null below
  // AVX2). The groups' steps run side by side: one group's are a chain of
  // conversions that leaves the pipes idle.
  void (*LinearTapsFour)(double N, const TLinearTaps& T, TLinearFour* Out, int Groups);
};

// The table in force, and the plain one (for transfers within one bitmap).
extern TTransformRoutines TransformRoutines;
extern const TTransformRoutines PlainTransformRoutines;

// Upgrades of the table, in the files of their instruction sets; each sets
// only what it speeds up.
void UpgradeTransformRoutinesSse2(TTransformRoutines& R);
void UpgradeTransformRoutinesAvx2(TTransformRoutines& R);
void UpgradeTransformRoutinesAvx512(TTransformRoutines& R);

// The blend rules the vector blend loops reproduce, known by the blend set
// in force (pbOther for a set of the caller's own).
enum TPixelBlendRule { pbPlain, pbMmx, pbOther };
TPixelBlendRule ActivePixelBlendRule();

} // namespace transforms
} // namespace tesra
