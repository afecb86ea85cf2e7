// The SSE2 loops of the transfers. Compiled with SSE2 enabled; reached only
// through the routine table, which holds them only where the processor has
// SSE2.
#include "tesra/Tesra_Transforms_Routines.h"

#include <emmintrin.h>

#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Transforms_simd.h"

namespace tesra {
namespace transforms {
namespace {

// ===========================================================================
// The per-pixel blend of a finished row
// ===========================================================================

template <__m128i (*BlendFour)(__m128i, __m128i, __m128i)>
void BlendRowMasterWith(const TColor32* Row, TColor32* D, int Count, TColor32 M) {
  const __m128i MPlusOne = _mm_set1_epi32(static_cast<int>(M + 1));
  int i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + i));
    __m128i* P = reinterpret_cast<__m128i*>(D + i);
    _mm_storeu_si128(P, BlendFour(S, _mm_loadu_si128(P), MPlusOne));
  }
  for (; i < Count; ++i) BlendColorMasterTo(Row[i], D[i], M);
}

void BlendRowMasterSse2(const TColor32* Row, TColor32* D, int Count, TColor32 M) {
  switch (ActivePixelBlendRule()) {
  case pbPlain: BlendRowMasterWith<BlendFourPlain>(Row, D, Count, M); break;
  case pbMmx: BlendRowMasterWith<BlendFourMmx>(Row, D, Count, M); break;
  case pbOther:
    for (int i = 0; i < Count; ++i) BlendColorMasterTo(Row[i], D[i], M);
    break;
  }
}

// ===========================================================================
// Bilinear enlargement
// ===========================================================================
//
// Each destination row first blends the two source rows over every source
// column it needs (V), then each pixel blends two neighbours of V. Per
// channel both are (W x a + (256 - W) x b) >> 8, as the plain lane
// arithmetic computes, since no lane sum exceeds 16 bits.

void LinearVerticalSse2(const TColor32* Row0, const TColor32* Row1, TColor32* V, int Count, TColor32 W) {
  const __m128i Zero = _mm_setzero_si128();
  const __m128i W0 = _mm_set1_epi16(static_cast<short>(W));
  const __m128i W1 = _mm_set1_epi16(static_cast<short>(256 - W));
  int x = 0;
  for (; x + 4 <= Count; x += 4) {
    const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row0 + x));
    const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row1 + x));
    // Products up to 256 x 255 fit a 16-bit lane as unsigned, and so does
    // their sum; the shift is logical.
    const __m128i Lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(A, Zero), W0), _mm_mullo_epi16(_mm_unpacklo_epi8(B, Zero), W1)),
        8);
    const __m128i Hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(A, Zero), W0), _mm_mullo_epi16(_mm_unpackhi_epi8(B, Zero), W1)),
        8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(V + x), _mm_packus_epi16(Lo, Hi));
  }
  for (; x < Count; ++x) V[x] = LinearVerticalPixel(Row0[x], Row1[x], W);
}

// The pair of column i times its weights, eight 16-bit lanes.
inline __m128i WeighedPair(const TColor32* V, const TLinearColumns& Cols, int i) {
  const __m128i Q = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(V + Cols.Offset[i]));
  return _mm_mullo_epi16(_mm_unpacklo_epi8(Q, _mm_setzero_si128()),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cols.Lanes + 8 * i)));
}

void LinearHorizontalSse2(const TColor32* V, const TLinearColumns& Cols, TColor32* D, int Count) {
  int i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128i P0 = WeighedPair(V, Cols, i);
    const __m128i P1 = WeighedPair(V, Cols, i + 1);
    const __m128i P2 = WeighedPair(V, Cols, i + 2);
    const __m128i P3 = WeighedPair(V, Cols, i + 3);
    const __m128i S01 = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(P0, P1), _mm_unpackhi_epi64(P0, P1)), 8);
    const __m128i S23 = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(P2, P3), _mm_unpackhi_epi64(P2, P3)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i), _mm_packus_epi16(S01, S23));
  }
  for (; i < Count; ++i)
    D[i] = LinearHorizontalPixel(V[Cols.Offset[i]], V[Cols.Offset[i] + 1], static_cast<TColor32>(Cols.W[i]));
}

// ===========================================================================
// The kernel resampler
// ===========================================================================

void ResampleVerticalSse2(const TRowPair* Pairs, int PairCount, int Columns, std::int16_t* Split) {
  const __m128i Zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 4 <= Columns; x += 4) {
    __m128i S0 = Zero, S1 = Zero, S2 = Zero, S3 = Zero;
    for (int p = 0; p < PairCount; ++p) {
      const TRowPair& P = Pairs[p];
      const __m128i W = _mm_set1_epi32(P.Weights);
      const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P.Row0 + x));
      const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P.Row1 + x));
      const __m128i Lo = _mm_unpacklo_epi8(A, B); // columns 0 and 1, rows interleaved
      const __m128i Hi = _mm_unpackhi_epi8(A, B); // columns 2 and 3
      S0 = _mm_add_epi32(S0, _mm_madd_epi16(_mm_unpacklo_epi8(Lo, Zero), W));
      S1 = _mm_add_epi32(S1, _mm_madd_epi16(_mm_unpackhi_epi8(Lo, Zero), W));
      S2 = _mm_add_epi32(S2, _mm_madd_epi16(_mm_unpacklo_epi8(Hi, Zero), W));
      S3 = _mm_add_epi32(S3, _mm_madd_epi16(_mm_unpackhi_epi8(Hi, Zero), W));
    }
    __m128i* C = reinterpret_cast<__m128i*>(Split + SplitLanes * x);
    _mm_storeu_si128(C + 0, SplitSums(S0));
    _mm_storeu_si128(C + 1, SplitSums(S1));
    _mm_storeu_si128(C + 2, SplitSums(S2));
    _mm_storeu_si128(C + 3, SplitSums(S3));
  }
  ResampleVerticalTail(Pairs, PairCount, x, Columns, Split);
}

void ResamplePairUpSse2(const std::int16_t* Split, int Columns, std::int16_t* Paired) {
  for (int x = 0; x < Columns; ++x) {
    const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Split + SplitLanes * x));
    const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Split + SplitLanes * (x + 1)));
    __m128i* P = reinterpret_cast<__m128i*>(Paired + PairedLanes * x);
    _mm_storeu_si128(P, _mm_unpacklo_epi16(A, B));
    _mm_storeu_si128(P + 1, _mm_unpackhi_epi16(A, B));
  }
}

// The sums of destination pixel i, in units of 1/65536:
// W x v = 256 x (W x high) + W x low.
inline __m128i ClusterSum(const TPairedView& Map, const std::int16_t* Paired, int i) {
  const __m128i* W = reinterpret_cast<const __m128i*>(Map.Weights);
  __m128i High = _mm_setzero_si128(), Low = _mm_setzero_si128();
  const __m128i* P = reinterpret_cast<const __m128i*>(Paired + Map.Offset[i]);
  for (std::int32_t q = Map.First[i]; q < Map.First[i + 1]; ++q, P += 4) {
    const __m128i Wq = _mm_loadu_si128(W + q);
    High = _mm_add_epi32(High, _mm_madd_epi16(_mm_loadu_si128(P), Wq));
    Low = _mm_add_epi32(Low, _mm_madd_epi16(_mm_loadu_si128(P + 1), Wq));
  }
  return _mm_add_epi32(_mm_slli_epi32(High, 8), Low);
}

template <bool Clamp>
void ResampleHorizontalSse2(const TPairedView& Map, const std::int16_t* Paired, TColor32* Line, int Count) {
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

void ResampleVerticalU16Sse2(const TRowTap* Taps, int TapCount, int Columns, int Shift, std::int16_t* Records) {
  // Too narrow for a whole step: no load may pass the row's end.
  if (Columns < 4) {
    ResampleVerticalU16Tail(Taps, TapCount, 0, Columns, Shift, Records);
    return;
  }
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Flip = _mm_set1_epi16(static_cast<short>(0x8000));
  __m128i Held[HeldTaps];
  const bool Hold = TapCount <= HeldTaps;
  if (Hold)
    for (int t = 0; t < TapCount; ++t) Held[t] = _mm_set1_epi16(static_cast<short>(Taps[t].Weight));
  // The records' columns v = 0 .. N - 1: column v - Shift of the rows, v =
  // 0 unused where Shift is 1. Steps start at even v, so that their records
  // are whole.
  const int N = Columns + Shift;
  // Four columns from v on, their pixels from Load(row of tap t).
  auto Four = [&](int v, auto Load) {
    __m128i Lo = Zero, Hi = Zero; // columns v, v + 1 and v + 2, v + 3
    for (int t = 0; t < TapCount; ++t) {
      const __m128i W = Hold ? Held[t] : _mm_set1_epi16(static_cast<short>(Taps[t].Weight));
      const __m128i A = Load(Taps[t].Row);
      // Products and their sum stay within 16 bits unsigned (the table's
      // condition), so the wrapping adds are exact.
      Lo = _mm_add_epi16(Lo, _mm_mullo_epi16(_mm_unpacklo_epi8(A, Zero), W));
      Hi = _mm_add_epi16(Hi, _mm_mullo_epi16(_mm_unpackhi_epi8(A, Zero), W));
    }
    // [b0 g0 r0 a0 b1 g1 r1 a1] to the record's [b0 b1 g0 g1 r0 r1 a0 a1].
    Lo = _mm_unpacklo_epi16(Lo, _mm_srli_si128(Lo, 8));
    Hi = _mm_unpacklo_epi16(Hi, _mm_srli_si128(Hi, 8));
    __m128i* P = reinterpret_cast<__m128i*>(Records + RecordLanes * (v / 2));
    _mm_storeu_si128(P, _mm_xor_si128(Lo, Flip));
    _mm_storeu_si128(P + 1, _mm_xor_si128(Hi, Flip));
  };
  auto Plain = [Shift](int v) {
    return [Offset = v - Shift](const TColor32* Row) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + Offset));
    };
  };
  int v = 0;
  // Columns 0 .. 2 of the row one pixel up, the unused column 0.
  if (Shift != 0) {
    Four(0,
         [](const TColor32* Row) { return _mm_slli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Row)), 4); });
    v = 4;
  }
  for (; v + 4 <= N; v += 4) Four(v, Plain(v));
  // The last columns by a step that overlaps the one before: it writes what
  // that step wrote. For an odd N it starts at N - 3 and takes the row's
  // last four pixels one pixel down; its last column is the unused one
  // after the row.
  if (v < N) {
    if (N % 2 == 0)
      Four(N - 4, Plain(N - 4));
    else
      Four(N - 3, [Columns](const TColor32* Row) {
        return _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + Columns - 4)), 4);
      });
  }
}

template <int FixedPairs>
inline __m128i PackedSum(const TPackedColumns& Map, const std::int16_t* Records, int i) {
  const int Pairs = FixedPairs > 0 ? FixedPairs : Map.Pairs;
  const std::int32_t* W = Map.Weights + ((i >> 1) * Pairs) * 8 + (i & 1) * 4;
  const std::int16_t* V = Records + Map.Record[i];
  __m128i Acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Map.Bias + (i >> 1) * 8 + (i & 1) * 4));
#pragma GCC unroll 4
  for (int q = 0; q < Pairs; ++q)
    Acc = _mm_add_epi32(Acc, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(V + RecordLanes * q)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(W + 8 * q))));
  return Acc;
}

template <int FixedPairs>
void HorizontalU16(const TPackedColumns& Map, const std::int16_t* Records, TColor32* Line, int Count) {
  int i = 0;
  for (; i + 2 <= Count; i += 2)
    PackSums<false>(PackedSum<FixedPairs>(Map, Records, i), PackedSum<FixedPairs>(Map, Records, i + 1), Line + i);
  if (i < Count) Line[i] = PackSums<false>(PackedSum<FixedPairs>(Map, Records, i));
}

// Pairs fixed for the common lengths, so that the loop unrolls.
void ResampleHorizontalU16Sse2(const TPackedColumns& Map, const std::int16_t* Records, TColor32* Line, int Count) {
  switch (Map.Pairs) {
  case 1: HorizontalU16<1>(Map, Records, Line, Count); break;
  case 2: HorizontalU16<2>(Map, Records, Line, Count); break;
  case 3: HorizontalU16<3>(Map, Records, Line, Count); break;
  case 4: HorizontalU16<4>(Map, Records, Line, Count); break;
  default: HorizontalU16<0>(Map, Records, Line, Count); break;
  }
}

} // namespace

void UpgradeTransformRoutinesSse2(TTransformRoutines& R) {
  R.ResampleVerticalU16 = ResampleVerticalU16Sse2;
  R.ResampleHorizontalU16 = ResampleHorizontalU16Sse2;
  R.BlendRowMaster = BlendRowMasterSse2;
  R.LinearVertical = LinearVerticalSse2;
  R.LinearHorizontal = LinearHorizontalSse2;
  R.ResampleVertical = ResampleVerticalSse2;
  R.ResamplePairUp = ResamplePairUpSse2;
  R.ResampleHorizontal[0] = ResampleHorizontalSse2<false>;
  R.ResampleHorizontal[1] = ResampleHorizontalSse2<true>;
}

} // namespace transforms
} // namespace tesra
