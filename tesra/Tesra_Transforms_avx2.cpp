// The AVX2 loops of the transfers: the SSE2 ones twice as wide where the
// width pays. Compiled with AVX2 enabled; reached only through the routine
// table, which holds them only where the processor and the operating
// system support AVX2.
#include "tesra/Tesra_Transforms_Routines.h"

#include <cstddef>
#include <cstring>
#include <immintrin.h>

#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Blend_avx2.h"
#include "tesra/Tesra_Transforms_nearest.h"
#include "tesra/Tesra_Transforms_packed_avx2.h"
#include "tesra/Tesra_Transforms_simd.h"

namespace tesra {
namespace transforms {
namespace {

// ===========================================================================
// The per-pixel blend of a finished row
// ===========================================================================

// 128 W for the plain rule's mix, W = ((M + 1) x A) >> 8: the product
// shifted down by one with the low seven bits cleared; at MasterAlpha 255
// W is the alpha itself, one shift and the same mask.
inline __m256i PlainWeight(__m256i S, __m256i MPlusOne) {
  return _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(S, 24), MPlusOne), 1),
                          _mm256_set1_epi32(0x7F80));
}
inline __m256i PlainWeightFullMaster(__m256i S, __m256i) {
  return _mm256_and_si256(_mm256_srli_epi32(S, 17), _mm256_set1_epi32(0x7F80));
}

// The rules of the SSE2 file on eight pixels; every step works within
// 128-bit halves, so each half is exactly the four-pixel form. Each of the
// mix's terms (x W + 128) >> 8 (x, W at most 255) is the rounding high
// multiply of x by 128 W: (128 x W + 2^14) >> 15.
template <__m256i (*Weight)(__m256i, __m256i)>
inline __m256i BlendEightPlain(__m256i S, __m256i D, __m256i MPlusOne) {
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i W32 = Weight(S, MPlusOne);
  const __m256i W16 = _mm256_or_si256(W32, _mm256_slli_epi32(W32, 16));
  const __m256i WLo = _mm256_shuffle_epi32(W16, 0x50);
  const __m256i WHi = _mm256_shuffle_epi32(W16, 0xFA);
  auto Mix = [](__m256i F, __m256i B, __m256i W) {
    return _mm256_add_epi16(_mm256_mulhrs_epi16(F, W),
                            _mm256_mulhrs_epi16(B, _mm256_sub_epi16(_mm256_set1_epi16(255 * 128), W)));
  };
  const __m256i Color =
      _mm256_and_si256(_mm256_packus_epi16(Mix(_mm256_unpacklo_epi8(S, Zero), _mm256_unpacklo_epi8(D, Zero), WLo),
                                           Mix(_mm256_unpackhi_epi8(S, Zero), _mm256_unpackhi_epi8(D, Zero), WHi)),
                       _mm256_set1_epi32(0x00FFFFFF));
  return _mm256_blendv_epi8(Color, D, _mm256_cmpeq_epi32(W32, Zero));
}

// The weight ((M + 1) x A) >> 8 is at most 255, so the span's mix takes it
// as 128 W: the product shifted down by one with the low seven bits cleared.
// M + 1 is wanted in both lanes of a pixel (the loop lifts that out).
inline __m256i BlendEightMmx(__m256i S, __m256i D, __m256i MPlusOne) {
  const __m256i factor = _mm256_or_si256(MPlusOne, _mm256_slli_epi32(MPlusOne, 16));
  const __m256i product = _mm256_mullo_epi16(lanes::AlphaLow256(S), factor);
  const __m256i y = _mm256_and_si256(_mm256_srli_epi16(product, 1), _mm256_set1_epi16(0x7F80));
  return lanes::MixQBytes256(S, D, y);
}

// At MasterAlpha 255 that weight is the pixel's alpha itself, (256 A) >> 8,
// so 128 W is half the alpha byte lifted into the high byte: two
// operations in place of the multiply and its mask.
inline __m256i BlendEightMmxFullMaster(__m256i S, __m256i D, __m256i) {
  return lanes::MixQBytes256(S, D, _mm256_srli_epi16(lanes::AlphaHigh256(S), 1));
}

template <__m256i (*BlendEight)(__m256i, __m256i, __m256i), __m128i (*BlendFour)(__m128i, __m128i, __m128i)>
void BlendRowMasterWith(const TColor32* Row, TColor32* D, int Count, TColor32 M) {
  const __m256i MPlusOne = _mm256_set1_epi32(static_cast<int>(M + 1));
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row + i));
    __m256i* P = reinterpret_cast<__m256i*>(D + i);
    _mm256_storeu_si256(P, BlendEight(S, _mm256_loadu_si256(P), MPlusOne));
  }
  if (i + 4 <= Count) {
    const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + i));
    __m128i* P = reinterpret_cast<__m128i*>(D + i);
    _mm_storeu_si128(P, BlendFour(S, _mm_loadu_si128(P), _mm256_castsi256_si128(MPlusOne)));
    i += 4;
  }
  for (; i < Count; ++i) BlendColorMasterTo(Row[i], D[i], M);
}

void BlendRowMasterAvx2(const TColor32* Row, TColor32* D, int Count, TColor32 M) {
  switch (ActivePixelBlendRule()) {
  case pbPlain:
    if (M == 255)
      BlendRowMasterWith<BlendEightPlain<PlainWeightFullMaster>, BlendFourPlain>(Row, D, Count, M);
    else
      BlendRowMasterWith<BlendEightPlain<PlainWeight>, BlendFourPlain>(Row, D, Count, M);
    break;
  case pbMmx:
    if (M == 255)
      BlendRowMasterWith<BlendEightMmxFullMaster, BlendFourMmx>(Row, D, Count, M);
    else
      BlendRowMasterWith<BlendEightMmx, BlendFourMmx>(Row, D, Count, M);
    break;
  case pbOther:
    for (int i = 0; i < Count; ++i) BlendColorMasterTo(Row[i], D[i], M);
    break;
  }
}

// ===========================================================================
// Nearest-neighbour rows
// ===========================================================================

// A block is one or two loads of eight source pixels and a permutation, in
// place of eight dependent loads; the gather instruction was measured slower
// than the plain loop, this is not.
struct TNearestWindows {
  static __m256i One(const TColor32* SrcRow, const TNearestBlocks& Blocks, int b) {
    return _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(SrcRow + Blocks.Base[b])),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Blocks.Control + NearestBlock * b)));
  }
  // The permutation uses the low three bits of each entry; entries from
  // eight on come from the second load.
  static __m256i Two(const TColor32* SrcRow, const TNearestBlocks& Blocks, int b) {
    const __m256i* S = reinterpret_cast<const __m256i*>(SrcRow + Blocks.Base[b]);
    const __m256i Control = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Blocks.Control + NearestBlock * b));
    const __m256i Low = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(S), Control);
    const __m256i High = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(S + 1), Control);
    return _mm256_blendv_epi8(Low, High, _mm256_cmpgt_epi32(Control, _mm256_set1_epi32(NearestBlock - 1)));
  }
  static void Store(TColor32* Out, __m256i V) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), V); }
};

void FillNearestBlocksAvx2(const TNearestRows& Rows, const TNearestBlocks& Blocks, const std::int32_t* Map, int Count) {
  FillNearestBlocksWith<TNearestWindows>(Rows, Blocks, Map, Count);
}

// ===========================================================================
// Bilinear enlargement
// ===========================================================================

void LinearVerticalAvx2(const TColor32* Row0, const TColor32* Row1, TColor32* V, int Count, TColor32 W) {
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i W0 = _mm256_set1_epi16(static_cast<short>(W));
  const __m256i W1 = _mm256_set1_epi16(static_cast<short>(256 - W));
  int x = 0;
  for (; x + 8 <= Count; x += 8) {
    const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row0 + x));
    const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row1 + x));
    // Unpacking and packing both stay within 128-bit lanes, so the pixel
    // order comes out as it went in.
    const __m256i Lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(A, Zero), W0),
                                                          _mm256_mullo_epi16(_mm256_unpacklo_epi8(B, Zero), W1)),
                                         8);
    const __m256i Hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(A, Zero), W0),
                                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(B, Zero), W1)),
                                         8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(V + x), _mm256_packus_epi16(Lo, Hi));
  }
  for (; x < Count; ++x) V[x] = LinearVerticalPixel(Row0[x], Row1[x], W);
}

void LinearHorizontalBlocksAvx2(const TColor32* V, const TLinearBlocks& Blocks, const TLinearColumns& Cols, TColor32* D,
                                int Count) {
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i One = _mm256_set1_epi32(1);
  // Held in locals: the stores to D could alias the table as far as the
  // compiler knows, which would reload every field per block.
  const std::int32_t* const Base = Blocks.Base;
  const std::int32_t* const Controls = Blocks.Control;
  const std::int16_t* const Weights = Blocks.Weights;
  const int Count8 = Blocks.Blocks;
  for (int b = 0; b < Count8; ++b) {
    const __m256i Window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(V + Base[b]));
    const __m256i Control = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Controls + 8 * b));
    const __m256i L = _mm256_permutevar8x32_epi32(Window, Control);
    const __m256i R = _mm256_permutevar8x32_epi32(Window, _mm256_add_epi32(Control, One));
    const __m256i* W = reinterpret_cast<const __m256i*>(Weights + 64 * b);
    // (W x l + (256 - W) x r) >> 8 per channel; the sum fits 16 bits unsigned.
    const __m256i Lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(L, Zero), _mm256_loadu_si256(W)),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(R, Zero), _mm256_loadu_si256(W + 2))),
        8);
    const __m256i Hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(L, Zero), _mm256_loadu_si256(W + 1)),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(R, Zero), _mm256_loadu_si256(W + 3))),
        8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + 8 * b), _mm256_packus_epi16(Lo, Hi));
  }
  for (int i = 8 * Count8; i < Count; ++i)
    D[i] = LinearHorizontalPixel(V[Cols.Offset[i]], V[Cols.Offset[i] + 1], static_cast<TColor32>(Cols.W[i]));
}

// ===========================================================================
// The kernel resampler
// ===========================================================================

inline __m256i SplitSums256(__m256i S) {
  return _mm256_packs_epi32(_mm256_srai_epi32(S, 8), _mm256_and_si256(S, _mm256_set1_epi32(255)));
}

void ResampleVerticalAvx2(const TRowPair* Pairs, int PairCount, int Columns, std::int16_t* Split) {
  const __m256i Zero = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= Columns; x += 8) {
    // Unpacking works within 128-bit halves: S0 holds columns 0 | 4,
    // S1 1 | 5, S2 2 | 6, S3 3 | 7; they are put in order when stored.
    __m256i S0 = Zero, S1 = Zero, S2 = Zero, S3 = Zero;
    for (int p = 0; p < PairCount; ++p) {
      const TRowPair& P = Pairs[p];
      const __m256i W = _mm256_set1_epi32(P.Weights);
      const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P.Row0 + x));
      const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P.Row1 + x));
      const __m256i Lo = _mm256_unpacklo_epi8(A, B);
      const __m256i Hi = _mm256_unpackhi_epi8(A, B);
      S0 = _mm256_add_epi32(S0, _mm256_madd_epi16(_mm256_unpacklo_epi8(Lo, Zero), W));
      S1 = _mm256_add_epi32(S1, _mm256_madd_epi16(_mm256_unpackhi_epi8(Lo, Zero), W));
      S2 = _mm256_add_epi32(S2, _mm256_madd_epi16(_mm256_unpacklo_epi8(Hi, Zero), W));
      S3 = _mm256_add_epi32(S3, _mm256_madd_epi16(_mm256_unpackhi_epi8(Hi, Zero), W));
    }
    S0 = SplitSums256(S0);
    S1 = SplitSums256(S1);
    S2 = SplitSums256(S2);
    S3 = SplitSums256(S3);
    __m256i* C = reinterpret_cast<__m256i*>(Split + SplitLanes * x);
    _mm256_storeu_si256(C + 0, _mm256_permute2x128_si256(S0, S1, 0x20));
    _mm256_storeu_si256(C + 1, _mm256_permute2x128_si256(S2, S3, 0x20));
    _mm256_storeu_si256(C + 2, _mm256_permute2x128_si256(S0, S1, 0x31));
    _mm256_storeu_si256(C + 3, _mm256_permute2x128_si256(S2, S3, 0x31));
  }
  ResampleVerticalTail(Pairs, PairCount, x, Columns, Split);
}

// Highs in the lower half, lows in the upper one.
inline __m128i ClusterSum(const TPairedView& Map, const std::int16_t* Paired, int i) {
  const __m128i* W = reinterpret_cast<const __m128i*>(Map.Weights);
  __m256i Acc = _mm256_setzero_si256();
  const __m256i* P = reinterpret_cast<const __m256i*>(Paired + Map.Offset[i]);
  for (std::int32_t q = Map.First[i]; q < Map.First[i + 1]; ++q, P += 2)
    Acc = _mm256_add_epi32(
        Acc, _mm256_madd_epi16(_mm256_loadu_si256(P), _mm256_broadcastsi128_si256(_mm_loadu_si128(W + q))));
  return _mm_add_epi32(_mm_slli_epi32(_mm256_castsi256_si128(Acc), 8), _mm256_extracti128_si256(Acc, 1));
}

template <bool Clamp>
void ResampleHorizontalAvx2(const TPairedView& Map, const std::int16_t* Paired, TColor32* Line, int Count) {
  int i = 0;
  for (; i + 2 <= Count; i += 2) PackSums<Clamp>(ClusterSum(Map, Paired, i), ClusterSum(Map, Paired, i + 1), Line + i);
  if (i < Count) Line[i] = PackSums<Clamp>(ClusterSum(Map, Paired, i));
}

// ---------------------------------------------------------------------------
// Tables without negative weights: 16-bit vertical sums
// ---------------------------------------------------------------------------

// The taps' weights broadcast once per row rather than once per step;
// clusters longer than this (reductions beyond about 1:60) broadcast in the loop.
constexpr int HeldTaps = 32;

// Pixels 0 .. 6 of a row one lane up, the lane below them 0: the first
// step of records that start one column early.
inline __m256i LoadUp(const TColor32* Row) {
  return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row)),
                                                        _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)),
                            _mm256_setzero_si256(), 0x01);
}

// The last eight pixels of a row of Columns one lane down, the lane above
// them 0: the last step of an odd count of record columns.
inline __m256i LoadDown(const TColor32* Row, int Columns) {
  return _mm256_blend_epi32(
      _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row + Columns - 8)),
                                  _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7)),
      _mm256_setzero_si256(), 0x80);
}

// The loader of eight pixels for record column v: pixel v - Shift of a row.
inline auto PixelsFrom(int v, int Shift) {
  return [Offset = v - Shift](const TColor32* Row) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row + Offset));
  };
}

// Stores the records of eight columns from v on, Lo holding columns 0, 1 |
// 4, 5 and Hi 2, 3 | 6, 7 (unpacking works within 128-bit halves).
inline void StoreRecordPairs(std::int16_t* Records, int v, __m256i Lo, __m256i Hi) {
  __m256i* P = reinterpret_cast<__m256i*>(Records + RecordLanes * (v / 2));
  _mm256_storeu_si256(P, _mm256_permute2x128_si256(Lo, Hi, 0x20));
  _mm256_storeu_si256(P + 1, _mm256_permute2x128_si256(Lo, Hi, 0x31));
}

// The first step of a row's N = Columns + Shift record columns, Eight(v,
// Load): where Shift is 1, columns 0 .. 6 of the row one lane up with the
// unused column 0. Returns the next v.
template <typename TEight>
int FirstRecordStep(int Shift, TEight& Eight) {
  if (Shift == 0) return 0;
  Eight(0, LoadUp);
  return 8;
}

// The record columns from v on by steps of eight, and the last ones by a
// step that overlaps the one before: it writes what that step wrote. For
// an odd N it starts at N - 7 and takes the row's last eight pixels one
// lane down; its last column is the unused one after the row.
template <typename TEight>
void RemainingRecordSteps(int v, int Columns, int Shift, TEight& Eight) {
  const int N = Columns + Shift;
  for (; v + 8 <= N; v += 8) Eight(v, PixelsFrom(v, Shift));
  if (v >= N) return;
  if (N % 2 == 0)
    Eight(N - 8, PixelsFrom(N - 8, Shift));
  else
    Eight(N - 7, [Columns](const TColor32* Row) { return LoadDown(Row, Columns); });
}

void ResampleVerticalU16Avx2(const TRowTap* Taps, int TapCount, int Columns, int Shift, std::int16_t* Records) {
  // Too narrow for a whole step: no load may pass the row's end.
  if (Columns < 8) {
    ResampleVerticalU16Tail(Taps, TapCount, 0, Columns, Shift, Records);
    return;
  }
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i Flip = _mm256_set1_epi16(static_cast<short>(0x8000));
  __m256i Held[HeldTaps];
  const bool Hold = TapCount <= HeldTaps;
  if (Hold)
    for (int t = 0; t < TapCount; ++t) Held[t] = _mm256_set1_epi16(static_cast<short>(Taps[t].Weight));
  // The records' columns v = 0 .. N - 1: column v - Shift of the rows, v =
  // 0 unused where Shift is 1. Steps start at even v, so that their records
  // are whole.
  const int N = Columns + Shift;
  // Stores the sums of eight columns from v on: Lo holds columns 0, 1 | 4, 5
  // and Hi 2, 3 | 6, 7 (unpacking works within 128-bit halves).
  auto Store = [Records, Flip](int v, __m256i Lo, __m256i Hi) {
    StoreRecordPairs(Records, v, _mm256_xor_si256(_mm256_unpacklo_epi16(Lo, _mm256_srli_si256(Lo, 8)), Flip),
                     _mm256_xor_si256(_mm256_unpacklo_epi16(Hi, _mm256_srli_si256(Hi, 8)), Flip));
  };
  // Eight columns from v on, their pixels from Load(row of tap t).
  auto Eight = [&](int v, auto Load) {
    __m256i Lo = Zero, Hi = Zero;
    for (int t = 0; t < TapCount; ++t) {
      const __m256i W = Hold ? Held[t] : _mm256_set1_epi16(static_cast<short>(Taps[t].Weight));
      const __m256i A = Load(Taps[t].Row);
      Lo = _mm256_add_epi16(Lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(A, Zero), W));
      Hi = _mm256_add_epi16(Hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(A, Zero), W));
    }
    Store(v, Lo, Hi);
  };
  int v = FirstRecordStep(Shift, Eight);
  // Sixteen columns a step where the weights are held: each load widens
  // four pixels to sixteen lanes (two in each half), which leaves every
  // half one record apart from the interleaving of its two pixels.
  if (Hold)
    for (; v + 16 <= N; v += 16) {
      __m256i S0 = Zero, S1 = Zero, S2 = Zero, S3 = Zero;
      for (int t = 0; t < TapCount; ++t) {
        const __m256i W = Held[t];
        const __m128i* Row = reinterpret_cast<const __m128i*>(Taps[t].Row + v - Shift);
        S0 = _mm256_add_epi16(S0, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(Row)), W));
        S1 = _mm256_add_epi16(S1, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(Row + 1)), W));
        S2 = _mm256_add_epi16(S2, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(Row + 2)), W));
        S3 = _mm256_add_epi16(S3, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(Row + 3)), W));
      }
      __m256i* P = reinterpret_cast<__m256i*>(Records + RecordLanes * (v / 2));
      auto Records4 = [Flip](__m256i S) {
        return _mm256_xor_si256(_mm256_unpacklo_epi16(S, _mm256_srli_si256(S, 8)), Flip);
      };
      _mm256_storeu_si256(P, Records4(S0));
      _mm256_storeu_si256(P + 1, Records4(S1));
      _mm256_storeu_si256(P + 2, Records4(S2));
      _mm256_storeu_si256(P + 3, Records4(S3));
    }
  RemainingRecordSteps(v, Columns, Shift, Eight);
}

// The byte pairs of a row cluster, rows and weights held in registers
// where FixedPairs (then the count) lets them, and the vertical step of
// eight record columns from them: one multiply-add takes two rows of a
// channel. Interleaving the rows' bytes works within 128-bit halves, so Lo
// holds records a, a + 2 and Hi a + 1, a + 3 (columns 0, 1 | 4, 5 and
// 2, 3 | 6, 7), each as the record's [b b g g r r a a], v - 32768.
template <int FixedPairs>
struct THeldPairs {
  static constexpr int Room = FixedPairs > 0 ? FixedPairs : HeldTaps;
  int Count;
  __m256i W[Room];
  const TColor32* Row0[Room];
  const TColor32* Row1[Room];

  THeldPairs(const TRowBytePair* Pairs, int PairCount) : Count(FixedPairs > 0 ? FixedPairs : PairCount) {
    for (int p = 0; p < Count; ++p) {
      W[p] = _mm256_set1_epi16(static_cast<short>(Pairs[p].Weights));
      Row0[p] = Pairs[p].Row0;
      Row1[p] = Pairs[p].Row1;
    }
  }

  // Load(row) gives the step's eight pixels of a row; Lo and Hi receive
  // the vertical sums of its pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, each pixel
  // as [b g r a] (not yet records).
  template <class TLoad>
  void Sums(TLoad Load, __m256i& Lo, __m256i& Hi) const {
    __m256i A = Load(Row0[0]), B = Load(Row1[0]);
    // Each pair's sum is at most 32640 and the whole at most 65535: the
    // wrapping 16-bit adds keep it exactly, as an unsigned number.
    Lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(A, B), W[0]);
    Hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(A, B), W[0]);
    for (int p = 1; p < Count; ++p) {
      A = Load(Row0[p]);
      B = Load(Row1[p]);
      Lo = _mm256_add_epi16(Lo, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(A, B), W[p]));
      Hi = _mm256_add_epi16(Hi, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(A, B), W[p]));
    }
  }

  // The sums of two pixels side by side to their record [b0 b1 g0 g1 r0
  // r1 a0 a1], v - 32768, in each half.
  static __m256i ToRecords(__m256i Sums) {
    const __m256i ToRecord = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3,
                                              10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    return _mm256_xor_si256(_mm256_shuffle_epi8(Sums, ToRecord), _mm256_set1_epi16(static_cast<short>(0x8000)));
  }

  template <class TLoad>
  void Step(TLoad Load, __m256i& Lo, __m256i& Hi) const {
    Sums(Load, Lo, Hi);
    Lo = ToRecords(Lo);
    Hi = ToRecords(Hi);
  }

  // The record of the rows' pixel Last and a zero one after it, in the
  // lower half (the upper one is 0).
  __m256i LastRecord(int Last) const {
    auto Pixel = [Last](const TColor32* Row) { return _mm_cvtsi32_si128(static_cast<int>(Row[Last])); };
    auto Pair = [&](int p) {
      return _mm_maddubs_epi16(_mm_unpacklo_epi8(Pixel(Row0[p]), Pixel(Row1[p])), _mm256_castsi256_si128(W[p]));
    };
    __m128i Sum = Pair(0);
    for (int p = 1; p < Count; ++p) Sum = _mm_add_epi16(Sum, Pair(p));
    return ToRecords(_mm256_zextsi128_si256(Sum));
  }
};

// The same records from byte pairs of rows, half the multiply-adds of the
// pass above.
template <int FixedPairs>
void BytePairsAvx2(const TRowBytePair* Pairs, int PairCount, int Columns, int Shift, std::int16_t* Records) {
  const THeldPairs<FixedPairs> Held(Pairs, PairCount);
  // Eight record columns from v on, from the rows' pixels Load(row).
  auto Eight = [&Held, Records](int v, auto Load) {
    __m256i Lo, Hi;
    Held.Step(Load, Lo, Hi);
    StoreRecordPairs(Records, v, Lo, Hi);
  };
  RemainingRecordSteps(FirstRecordStep(Shift, Eight), Columns, Shift, Eight);
}

// Both passes of a row of a linear reduction by two (see the routine
// table): the vertical step of eight record columns leaves records a, a + 2
// in Lo and a + 1, a + 3 in Hi. Pixel k takes records k and k + 1, and the
// weights in the order of ArrangeRowBytePairsAvx2 meet them where they
// stand: Lo and Hi give pixels a | a + 2 at once, Hi and [a + 2 | a + 4]
// (one lane move from Lo and the next step's Lo) pixels a + 1 | a + 3.
template <int FixedPairs>
void RowBytePairsAvx2(const TRowBytePair* Pairs, int PairCount, const TPackedColumns& Map, TColor32* Line, int Count) {
  static_assert(FusedPairs <= HeldTaps, "the held pairs take every row");
  const THeldPairs<FixedPairs> Held(Pairs, PairCount);
  // Step b takes record columns 8 b .. 8 b + 7, pixels 8 b - 1 .. 8 b + 6
  // of the rows. Step 0 starts with the unused column: its sums are those
  // of pixels 0 .. 7 moved up by one pixel (four words), 0 below.
  auto Step = [&Held](int b, __m256i& Lo, __m256i& Hi) {
    if (b == 0) {
      Held.Sums([](const TColor32* Row) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row)); }, Lo, Hi);
      const __m256i Below = _mm256_permute2x128_si256(Hi, Hi, 0x08);
      const __m256i Up = _mm256_alignr_epi8(Hi, Lo, 8);
      Lo = _mm256_alignr_epi8(Lo, Below, 8);
      Hi = Up;
      Lo = Held.ToRecords(Lo);
      Hi = Held.ToRecords(Hi);
    } else {
      Held.Step(
          [b](const TColor32* Row) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row + 8 * b - 1)); },
          Lo, Hi);
    }
  };
  // The sums of pixels 4 b .. 4 b + 3 (0 | 2 in S02, 1 | 3 in S13), less
  // 128 x 65536 (WholeEight), shifted; Lo2 is Lo's upper half and the next
  // step's lower one.
  auto Horizontal = [Weights = Map.Weights](int b, __m256i Lo, __m256i Hi, __m256i Lo2, __m256i& S02, __m256i& S13) {
    const __m256i* Wb = reinterpret_cast<const __m256i*>(Weights + 32 * b);
    S02 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(Lo, _mm256_loadu_si256(Wb)),
                                             _mm256_madd_epi16(Hi, _mm256_loadu_si256(Wb + 1))),
                            16);
    S13 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(Hi, _mm256_loadu_si256(Wb + 2)),
                                             _mm256_madd_epi16(Lo2, _mm256_loadu_si256(Wb + 3))),
                            16);
  };
  // The packs leave pixels 0, 1, 4, 5 in the lower half, 2, 3, 6, 7 in the
  // upper one: pairs of pixels, put in order by a permutation of 64-bit
  // lanes (on a Zen 3 core the 32-bit permutation made the row alone about
  // a tenth slower).
  const __m256i High = _mm256_set1_epi8(static_cast<char>(0x80));
  const int Steps = Count / 4;
  // Each round packs the steps b, b + 1 of the round before and makes b +
  // 2, b + 3 (Steps is even): the vertical sums come a round ahead of
  // their use.
  __m256i Lo, Hi, Lo1, Hi1;
  Step(0, Lo, Hi);
  Step(1, Lo1, Hi1);
  for (int b = 0; b < Steps; b += 2) {
    __m256i Lo2, Hi2, Lo3, Hi3, Next;
    if (b + 2 < Steps) {
      Step(b + 2, Lo2, Hi2);
      Step(b + 3, Lo3, Hi3);
      Next = _mm256_permute2x128_si256(Lo1, Lo2, 0x21);
    } else {
      // Record Count, the last pixel's second: the last pixel and the
      // unused column after the row.
      Next = _mm256_permute2x128_si256(Lo1, Held.LastRecord(2 * Count - 1), 0x21);
      Lo2 = Hi2 = Lo3 = Hi3 = Lo1;
    }
    __m256i S0, S1, S2, S3;
    Horizontal(b, Lo, Hi, _mm256_permute2x128_si256(Lo, Lo1, 0x21), S0, S1);
    Horizontal(b + 1, Lo1, Hi1, Next, S2, S3);
    const __m256i Bytes =
        _mm256_xor_si256(_mm256_packs_epi16(_mm256_packs_epi32(S0, S1), _mm256_packs_epi32(S2, S3)), High);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Line + 4 * b), _mm256_permute4x64_epi64(Bytes, 0xD8));
    Lo = Lo2;
    Hi = Hi2;
    Lo1 = Lo3;
    Hi1 = Hi3;
  }
}

// The weights of a table for RowBytePairsAvx2: per four pixels, the
// table's 128-bit groups (pixel, record) (0, 0) (1, 0) (0, 1) (1, 1) (2, 0)
// (3, 0) (2, 1) (3, 1) in the order (0, 0) (2, 0) (0, 1) (2, 1) (1, 0) (3, 0)
// (1, 1) (3, 1): pixels 0 | 2 and 1 | 3 side by side, as the records stand.
void ArrangeRowBytePairsAvx2(std::int32_t* Weights, int Count) {
  for (int b = 0; b < Count / 4; ++b) {
    __m256i* W = reinterpret_cast<__m256i*>(Weights + 32 * b);
    const __m256i A = _mm256_loadu_si256(W), B = _mm256_loadu_si256(W + 1);
    const __m256i C = _mm256_loadu_si256(W + 2), D = _mm256_loadu_si256(W + 3);
    _mm256_storeu_si256(W, _mm256_permute2x128_si256(A, C, 0x20));
    _mm256_storeu_si256(W + 1, _mm256_permute2x128_si256(B, D, 0x20));
    _mm256_storeu_si256(W + 2, _mm256_permute2x128_si256(A, C, 0x31));
    _mm256_storeu_si256(W + 3, _mm256_permute2x128_si256(B, D, 0x31));
  }
}

void ResampleRowBytePairsAvx2(const TRowBytePair* Pairs, int PairCount, const TPackedColumns& Map, TColor32* Line,
                              int Count) {
  switch (PairCount) {
  case 2: RowBytePairsAvx2<2>(Pairs, PairCount, Map, Line, Count); break;
  case 3: RowBytePairsAvx2<3>(Pairs, PairCount, Map, Line, Count); break;
  default: RowBytePairsAvx2<0>(Pairs, PairCount, Map, Line, Count); break;
  }
}

void ResampleVerticalBytePairsAvx2(const TRowBytePair* Pairs, int PairCount, int Columns, int Shift,
                                   std::int16_t* Records) {
  if (Columns < 8 || PairCount > HeldTaps || PairCount < 1) {
    ResampleVerticalBytePairsTail(Pairs, PairCount, 0, Columns, Shift, Records);
    return;
  }
  switch (PairCount) {
  case 1: BytePairsAvx2<1>(Pairs, PairCount, Columns, Shift, Records); break;
  case 2: BytePairsAvx2<2>(Pairs, PairCount, Columns, Shift, Records); break;
  case 3: BytePairsAvx2<3>(Pairs, PairCount, Columns, Shift, Records); break;
  default: BytePairsAvx2<0>(Pairs, PairCount, Columns, Shift, Records); break;
  }
}

// Pixels i and i + 1 (i even) in the two halves; W and Bias are the pair's
// weights and bias. Pairs is the table's, fixed for the common lengths so
// that the loop unrolls.
template <int FixedPairs>
inline __m256i PackedSumTwo(int Pairs, const std::int16_t* V0, const std::int16_t* V1, const std::int32_t* W,
                            const std::int32_t* Bias) {
  if (FixedPairs > 0) Pairs = FixedPairs;
  __m256i Acc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Bias));
#pragma GCC unroll 4
  for (int q = 0; q < Pairs; ++q) {
    const __m256i V = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(V0 + RecordLanes * q))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(V1 + RecordLanes * q)), 1);
    Acc = _mm256_add_epi32(Acc, _mm256_madd_epi16(V, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(W + 8 * q))));
  }
  return Acc;
}

inline __m128i PackedSumOne(const TPackedColumns& Map, const std::int16_t* Records, int i) {
  const std::int32_t* W = Map.Weights + ((i >> 1) * Map.Pairs) * 8 + (i & 1) * 4;
  const std::int16_t* V = Records + Map.Record[i];
  __m128i Acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Map.Bias + (i >> 1) * 8 + (i & 1) * 4));
  for (int q = 0; q < Map.Pairs; ++q)
    Acc = _mm_add_epi32(Acc, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(V + RecordLanes * q)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(W + 8 * q))));
  return Acc;
}

template <int FixedPairs>
void HorizontalU16(const TPackedColumns& Map, const std::int16_t* Records, TColor32* Line, int Count) {
  const int Pairs = FixedPairs > 0 ? FixedPairs : Map.Pairs;
  const int WeightStep = 8 * Pairs;
  const std::int32_t* Record = Map.Record;
  const std::int32_t* W = Map.Weights;
  const std::int32_t* Bias = Map.Bias;
  // Four pixels a step: two pairs of the table's layout.
  auto Four = [&](int i) {
    const __m256i A = PackedSumTwo<FixedPairs>(Pairs, Records + Record[0], Records + Record[1], W, Bias);
    const __m256i B =
        PackedSumTwo<FixedPairs>(Pairs, Records + Record[2], Records + Record[3], W + WeightStep, Bias + 8);
    PackSums<false>(_mm256_castsi256_si128(A), _mm256_extracti128_si256(A, 1), _mm256_castsi256_si128(B),
                    _mm256_extracti128_si256(B, 1), Line + i);
    Record += 4;
    W += 2 * WeightStep;
    Bias += 16;
  };
  int i = 0;
  if (Map.Consecutive && Map.Whole)
    for (; i + 8 <= Count; i += 8) {
      WholeEight<FixedPairs>(Pairs, Records, Record, W, Line + i);
      Record += 8;
      W += 4 * WeightStep;
      Bias += 32;
    }
  for (; i + 8 <= Count; i += 8)
    if (ConsecutivePairs(Record)) {
      ConsecutiveEight<FixedPairs>(Pairs, Records, Record, W, Bias, Line + i);
      Record += 8;
      W += 4 * WeightStep;
      Bias += 32;
    } else {
      Four(i);
      Four(i + 4);
    }
  for (; i + 4 <= Count; i += 4) Four(i);
  for (; i < Count; ++i) Line[i] = PackSums<false>(PackedSumOne(Map, Records, i));
}

void ResampleHorizontalU16Avx2(const TPackedColumns& Map, const std::int16_t* Records, TColor32* Line, int Count) {
  switch (Map.Pairs) {
  case 1: HorizontalU16<1>(Map, Records, Line, Count); break;
  case 2: HorizontalU16<2>(Map, Records, Line, Count); break;
  case 3: HorizontalU16<3>(Map, Records, Line, Count); break;
  case 4: HorizontalU16<4>(Map, Records, Line, Count); break;
  default: HorizontalU16<0>(Map, Records, Line, Count); break;
  }
}

// ===========================================================================
// Mapping tables of linear reductions
// ===========================================================================

// Four clusters in the lanes of a vector, each step the scalar one's: the
// centres and the test of their arithmetic in the same operations, the
// bounds rounded up and down exactly (below 2^29 where the arithmetic is
// exact; the other lanes are not used), the products in double rounded to
// single by the conversion, which rounds as the scalar cast does, |x|
// capped at 1 by the minimum (x is never NaN here, so the kernel's
// handling of NaN is not needed), and the weights rounded to the nearest
// whole number, ties to even, by the conversion in the rounding mode every
// thread starts with, as the scalar rounding.
template <int Groups>
void LinearTapsGroupsAvx2(double N, const TLinearTaps& T, TLinearFour* Out) {
  const __m128 Magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m256d Step = _mm256_set1_pd(T.Step), Origin = _mm256_set1_pd(T.Origin), Tight = _mm256_set1_pd(T.Tight);
  const __m128 Limit = _mm_set1_ps(T.Radius + 2.0f);
  const bool RadiusSmall = T.Radius < 268435456.0f;
  __m256d D[Groups];
  for (int g = 0; g < Groups; ++g) {
    TLinearFour& O = Out[g];
    const __m256d Index = _mm256_add_pd(_mm256_set1_pd(N + 4.0 * g), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
    const __m128 Centre = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(Index, Step), Origin));
    _mm_storeu_ps(O.Centre, Centre);
    const __m128 A = _mm_and_ps(Centre, Magnitude);
    const __m128 Small =
        _mm_and_ps(_mm_cmplt_ps(A, _mm_set1_ps(67108864.0f)), _mm_cmplt_ps(Limit, _mm_mul_ps(_mm_set1_ps(16.0f), A)));
    const int Exact = RadiusSmall ? _mm_movemask_ps(_mm_or_ps(_mm_cmpeq_ps(A, _mm_setzero_ps()), Small)) : 0;
    for (int i = 0; i < 4; ++i) O.Exact[i] = (Exact >> i) & 1;
    const __m256d C = _mm256_cvtps_pd(Centre);
    const __m128i Lo =
        _mm256_cvttpd_epi32(_mm256_round_pd(_mm256_sub_pd(C, Tight), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
    const __m128i Hi =
        _mm256_cvttpd_epi32(_mm256_round_pd(_mm256_add_pd(C, Tight), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(O.JLo), Lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(O.JHi), Hi);
    D[g] = _mm256_sub_pd(C, _mm256_cvtepi32_pd(Lo));
  }
  const __m256d Scale = _mm256_set1_pd(T.Scale), Factor = _mm256_set1_pd(T.Factor), One = _mm256_set1_pd(1.0);
  const __m128 OneSingle = _mm_set1_ps(1.0f);
  const int Taps = T.Taps;
  for (int t = 0; t < Taps; ++t)
    for (int g = 0; g < Groups; ++g) {
      const __m128 X = _mm_and_ps(_mm256_cvtpd_ps(_mm256_mul_pd(D[g], Scale)), Magnitude);
      const __m128 K = _mm_sub_ps(OneSingle, _mm_min_ps(X, OneSingle));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out[g].W[t]),
                       _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(K), Factor)));
      D[g] = _mm256_sub_pd(D[g], One);
    }
}

void LinearTapsFourAvx2(double N, const TLinearTaps& T, TLinearFour* Out, int Groups) {
  static_assert(LinearFourGroups == 4, "a case for every count of groups");
  switch (Groups) {
  case 1: LinearTapsGroupsAvx2<1>(N, T, Out); break;
  case 2: LinearTapsGroupsAvx2<2>(N, T, Out); break;
  case 3: LinearTapsGroupsAvx2<3>(N, T, Out); break;
  default: LinearTapsGroupsAvx2<4>(N, T, Out); break;
  }
}

} // namespace

void UpgradeTransformRoutinesAvx2(TTransformRoutines& R) {
  R.ResampleVerticalU16 = ResampleVerticalU16Avx2;
  R.ResampleHorizontalU16 = ResampleHorizontalU16Avx2;
  R.ResampleVerticalBytePairs = ResampleVerticalBytePairsAvx2;
  R.ResampleRowBytePairs = ResampleRowBytePairsAvx2;
  R.ArrangeRowBytePairs = ArrangeRowBytePairsAvx2;
  R.BlendRowMaster = BlendRowMasterAvx2;
  R.FillNearestBlocks = FillNearestBlocksAvx2;
  R.LinearTapsFour = LinearTapsFourAvx2;
  R.LinearVertical = LinearVerticalAvx2;
  R.LinearHorizontalBlocks = LinearHorizontalBlocksAvx2;
  R.ResampleVertical = ResampleVerticalAvx2;
  R.ResampleHorizontal[0] = ResampleHorizontalAvx2<false>;
  R.ResampleHorizontal[1] = ResampleHorizontalAvx2<true>;
}

} // namespace transforms
} // namespace tesra
