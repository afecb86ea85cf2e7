// The MMX set's spans, eight pixels per instruction; the last four to seven
// pixels take the four-pixel steps of the SSE2 file's lane arithmetic.
#include "tesra/Tesra_Blend_simd.h"

namespace tesra {
namespace mmx {
namespace {

// Q on sixteen lanes, four pixels. The unpacks and the pack work within
// each 128-bit half, so the pixels come back in their own order.
inline __m256i MixQ256(__m256i F, __m256i B, __m256i BHigh, __m256i W) {
  const __m256i q = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(F, B), W), BHigh);
  return _mm256_srli_epi16(q, 8);
}

// The alpha bytes of the first two (Low) or last two pixels of each 128-bit
// half, widened and copied into the four lanes of their pixel by one byte
// shuffle; index 0x80 gives a zero byte.
inline __m256i AlphaLanesLow256(__m256i S) {
  const __m256i pick = _mm256_setr_epi8(3, -128, 3, -128, 3, -128, 3, -128, 7, -128, 7, -128, 7, -128, 7, -128, 3, -128,
                                        3, -128, 3, -128, 3, -128, 7, -128, 7, -128, 7, -128, 7, -128);
  return _mm256_shuffle_epi8(S, pick);
}
inline __m256i AlphaLanesHigh256(__m256i S) {
  const __m256i pick = _mm256_setr_epi8(11, -128, 11, -128, 11, -128, 11, -128, 15, -128, 15, -128, 15, -128, 15, -128,
                                        11, -128, 11, -128, 11, -128, 11, -128, 15, -128, 15, -128, 15, -128, 15, -128);
  return _mm256_shuffle_epi8(S, pick);
}

inline __m256i BlendEight(__m256i S, __m256i D, __m256i BiasBytes) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i mixed = _mm256_packus_epi16(MixQ256(_mm256_unpacklo_epi8(S, zero), _mm256_unpacklo_epi8(D, zero),
                                                    _mm256_unpacklo_epi8(BiasBytes, D), AlphaLanesLow256(S)),
                                            MixQ256(_mm256_unpackhi_epi8(S, zero), _mm256_unpackhi_epi8(D, zero),
                                                    _mm256_unpackhi_epi8(BiasBytes, D), AlphaLanesHigh256(S)));
  const __m256i alpha = _mm256_set1_epi32(AlphaMask);
  const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(S, alpha), alpha);
  return _mm256_blendv_epi8(mixed, S, opaque);
}

inline __m256i BlendEightMaster(__m256i S, __m256i D, __m256i M, __m256i BiasBytes) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i wLow = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_add_epi16(AlphaLanesLow256(S), one), M), 8);
  const __m256i wHigh = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_add_epi16(AlphaLanesHigh256(S), one), M), 8);
  return _mm256_packus_epi16(
      MixQ256(_mm256_unpacklo_epi8(S, zero), _mm256_unpacklo_epi8(D, zero), _mm256_unpacklo_epi8(BiasBytes, D), wLow),
      MixQ256(_mm256_unpackhi_epi8(S, zero), _mm256_unpackhi_epi8(D, zero), _mm256_unpackhi_epi8(BiasBytes, D), wHigh));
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
  const __m256i bias = _mm256_broadcastsi128_si256(bias128);
  const __m256i alpha = _mm256_set1_epi32(AlphaMask);
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const __m256i s = LoadEight(Src + i);
    if (_mm256_testz_si256(s, alpha)) continue;
    if (_mm256_testc_si256(s, alpha)) {
      StoreEight(Dst + i, s);
      continue;
    }
    StoreEight(Dst + i, BlendEight(s, LoadEight(Dst + i), bias));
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
  const __m256i bias = _mm256_broadcastsi128_si256(bias128);
  const __m256i master = _mm256_broadcastsi128_si256(master128);
  const __m256i alpha = _mm256_set1_epi32(AlphaMask);
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const __m256i s = LoadEight(Src + i);
    if (_mm256_testz_si256(s, alpha)) continue;
    StoreEight(Dst + i, BlendEightMaster(s, LoadEight(Dst + i), master, bias));
  }
  if (i + 4 <= Count) {
    BlendFourMasterStep(Src + i, Dst + i, master128, bias128);
    i += 4;
  }
  BlendTailMaster(Src + i, Dst + i, Count - i, master128, bias128);
}

} // namespace mmx
} // namespace tesra
