// The MMX set's spans, eight pixels per instruction, the pixels' bytes kept
// in place; the last four to seven pixels take the four-pixel steps of the
// SSE2 file's lane arithmetic.
#include "tesra/Tesra_Blend_simd.h"

namespace tesra {
namespace lanes {
namespace {

// Q on every byte of eight pixels without widening them: the even bytes
// (blue, red) masked into the low byte of their 16-bit lanes, the odd ones
// (green, alpha) shifted down into them, W each pixel's weight in both of
// its lanes. The 16-bit arithmetic wraps, but the true value lies within
// 128..65408, so the logical shift (even bytes) and the mask of the high
// byte (odd bytes, already in place) give it exactly. Unlike the widening
// form this needs a single shuffle, for the weights.
inline __m256i MixQBytes256(__m256i S, __m256i D, __m256i W) {
  const __m256i even = _mm256_set1_epi32(0x00FF00FF);
  const __m256i odd = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m256i bias = _mm256_set1_epi32(0x00800080);
  // 256 b + 128 in each lane: the destination byte in the high half, the bias below it.
  const __m256i evenBase = _mm256_or_si256(_mm256_slli_epi16(D, 8), bias);
  const __m256i oddBase = _mm256_or_si256(_mm256_and_si256(D, odd), bias);
  const __m256i evenDiff = _mm256_sub_epi16(_mm256_and_si256(S, even), _mm256_and_si256(D, even));
  const __m256i oddDiff = _mm256_sub_epi16(_mm256_srli_epi16(S, 8), _mm256_srli_epi16(D, 8));
  const __m256i evenQ = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(evenDiff, W), evenBase), 8);
  const __m256i oddQ = _mm256_add_epi16(_mm256_mullo_epi16(oddDiff, W), oddBase);
  return _mm256_or_si256(_mm256_and_si256(oddQ, odd), evenQ);
}

// Each pixel's alpha in the low byte of both its 16-bit lanes, zero above.
inline __m256i AlphaWeights256(__m256i S) {
  const __m256i pick = _mm256_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128, 3,
                                        -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128);
  return _mm256_shuffle_epi8(S, pick);
}

// BlendSpan's opaque pixels copy the source, where Q at weight 255 may be
// one off; Q at weight 256 is exactly f, so those pixels take 256: one
// compare and a subtraction instead of a select.
inline __m256i BlendEight(__m256i S, __m256i D) {
  const __m256i a = AlphaWeights256(S);
  return MixQBytes256(S, D, _mm256_sub_epi16(a, _mm256_cmpgt_epi16(a, _mm256_set1_epi16(254))));
}

// The weight ((A + 1) x M) >> 8, M in every 16-bit lane.
inline __m256i BlendEightMaster(__m256i S, __m256i D, __m256i M) {
  const __m256i w =
      _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_add_epi16(AlphaWeights256(S), _mm256_set1_epi16(1)), M), 8);
  return MixQBytes256(S, D, w);
}

inline __m256i LoadEight(const TColor32* P) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)); }
inline void StoreEight(TColor32* P, __m256i V) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V); }

} // namespace

void BlendSpanAvx2(const TColor32* Src, TColor32* Dst, int Count) {
  if (Count <= 0) return;
  if (DstTrailsSrc(Src, Dst, 8)) {
    BlendSpanScalar(Src, Dst, Count);
    return;
  }
  const __m128i bias128 = LoadBiasBytes();
  const __m256i alpha = _mm256_set1_epi32(AlphaMask);
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const __m256i s = LoadEight(Src + i);
    if (_mm256_testz_si256(s, alpha)) continue;
    if (_mm256_testc_si256(s, alpha)) {
      StoreEight(Dst + i, s);
      continue;
    }
    StoreEight(Dst + i, BlendEight(s, LoadEight(Dst + i)));
  }
  if (i + 4 <= Count) {
    BlendFourStep(Src + i, Dst + i, bias128);
    i += 4;
  }
  BlendTail(Src + i, Dst + i, Count - i, bias128);
}

void BlendSpanMasterAvx2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  if (Count <= 0) return;
  if (DstTrailsSrc(Src, Dst, 8)) {
    BlendSpanMasterScalar(Src, Dst, Count, M);
    return;
  }
  const __m128i bias128 = LoadBiasBytes();
  const __m128i master128 = LoadLanes128(MmxAlphaTable + M);
  const __m256i master = _mm256_broadcastsi128_si256(master128);
  const __m256i alpha = _mm256_set1_epi32(AlphaMask);
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const __m256i s = LoadEight(Src + i);
    if (_mm256_testz_si256(s, alpha)) continue;
    StoreEight(Dst + i, BlendEightMaster(s, LoadEight(Dst + i), master));
  }
  if (i + 4 <= Count) {
    BlendFourMasterStep(Src + i, Dst + i, master128, bias128);
    i += 4;
  }
  BlendTailMaster(Src + i, Dst + i, Count - i, master128, bias128);
}

void UpgradeSpanRoutinesAvx2(TSpanRoutines& R) { R = {BlendSpanAvx2, BlendSpanMasterAvx2, "AVX2"}; }

} // namespace lanes
} // namespace tesra
