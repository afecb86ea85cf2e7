// The MMX set's spans, eight pixels per instruction, the pixels' bytes kept
// in place (Tesra_Blend_avx2.h); the last four to seven pixels take the
// four-pixel steps of the SSE2 file's lane arithmetic.
#include "tesra/Tesra_Blend_avx2.h"
#include "tesra/Tesra_Blend_simd.h"

namespace tesra {
namespace lanes {
namespace {

// BlendSpan's opaque pixels copy the source, where Q at weight 255 may be
// one off, and 128 x 256 does not fit the multiply's signed lane. But any y
// within 32704..32767 makes the rounding multiply give f - b itself
// (floor((d y + 2^14) / 2^15) = d for every |d| <= 255), so Q is f there: with
// A in the high byte (256 A), the average of 256 A and its excess over
// 255 x 256 - 127 (127 at alpha 255, 0 below) is 128 A below alpha 255 and
// 32704 at it, in two operations and without a select.
inline __m256i BlendEight(__m256i S, __m256i D) {
  const __m256i a = AlphaHigh256(S);
  const __m256i excess = _mm256_subs_epu16(a, _mm256_set1_epi16(static_cast<short>(0xFF00 - 127)));
  return MixQBytes256(S, D, _mm256_avg_epu16(a, excess));
}

// The weight W = ((A + 1) x M) >> 8 as 128 W: the high half of (A + 1)
// times 256 M is W exactly ((A + 1) x M is at most 256 x 255). M256 holds
// 256 M in every lane.
inline __m256i BlendEightMaster(__m256i S, __m256i D, __m256i M256) {
  const __m256i w = _mm256_mulhi_epu16(_mm256_add_epi16(AlphaLow256(S), _mm256_set1_epi16(1)), M256);
  return MixQBytes256(S, D, _mm256_slli_epi16(w, 7));
}

inline __m256i LoadEight(const TColor32* P) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)); }
inline void StoreEight(TColor32* P, __m256i V) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V); }

} // namespace

// Both spans start on a cache line: where the link happened to put them
// moved the blended 1:1 copy of 128 x 128 by 6 % (the loop's fetch blocks).
[[gnu::aligned(64)]] void BlendSpanAvx2(const TColor32* Src, TColor32* Dst, int Count) {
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

[[gnu::aligned(64)]] void BlendSpanMasterAvx2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  if (Count <= 0) return;
  if (DstTrailsSrc(Src, Dst, 8)) {
    BlendSpanMasterScalar(Src, Dst, Count, M);
    return;
  }
  const __m128i bias128 = LoadBiasBytes();
  const __m128i master128 = LoadLanes128(MmxAlphaTable + M);
  const __m256i master256 = _mm256_slli_epi16(_mm256_broadcastsi128_si256(master128), 8);
  const __m256i alpha = _mm256_set1_epi32(AlphaMask);
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const __m256i s = LoadEight(Src + i);
    if (_mm256_testz_si256(s, alpha)) continue;
    StoreEight(Dst + i, BlendEightMaster(s, LoadEight(Dst + i), master256));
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
