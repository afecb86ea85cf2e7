// The MMX set's spans, sixteen pixels per instruction, with the pixels
// bytes kept in place (Tesra_Blend_avx512.h), the opaque pixels selected in
// a mask register and the last pixels of a span taken by masked loads and
// stores.
#include "tesra/Tesra_Blend_avx512.h"
#include "tesra/Tesra_Blend_simd.h"

namespace tesra {
namespace lanes {
namespace {

constexpr int VectorPixels = 16;

// Sixteen pixels of BlendSpan: Q by each pixel's alpha, the opaque ones
// copied from the source.
inline __m512i BlendSixteen(__m512i S, __m512i D, __mmask16 Opaque) {
  return _mm512_mask_mov_epi32(simd512::MixQ(S, D, simd512::AlphaLanes(S)), Opaque, S);
}

// Sixteen pixels of BlendSpanMaster: the weight ((A + 1) x M) >> 8, M in
// every 16-bit lane of Master.
inline __m512i BlendSixteenMaster(__m512i S, __m512i D, __m512i Master) {
  const __m512i w =
      _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_add_epi16(simd512::AlphaLanes(S), _mm512_set1_epi16(1)), Master), 8);
  return simd512::MixQ(S, D, w);
}

} // namespace

void BlendSpanAvx512(const TColor32* Src, TColor32* Dst, int Count) {
  if (Count <= 0) return;
  if (DstTrailsSrc(Src, Dst, VectorPixels)) {
    BlendSpanScalar(Src, Dst, Count);
    return;
  }
  // A pixel is opaque exactly when it is at least 0xFF000000 as a number.
  const __m512i alpha = _mm512_set1_epi32(AlphaMask);
  int i = 0;
  for (; i + VectorPixels <= Count; i += VectorPixels) {
    const __m512i s = simd512::LoadSixteen(Src + i);
    const __mmask16 opaque = _mm512_cmpge_epu32_mask(s, alpha);
    if (opaque == 0xFFFF) {
      simd512::StoreSixteen(Dst + i, s);
      continue;
    }
    if (_mm512_test_epi32_mask(s, alpha) == 0) continue;
    simd512::StoreSixteen(Dst + i, BlendSixteen(s, simd512::LoadSixteen(Dst + i), opaque));
  }
  if (i == Count) return;
  // The pixels past the span are neither read nor written; a transparent
  // pixel inside it is written back as it was.
  const __mmask16 rest = simd512::FirstPixels(Count - i);
  const __m512i s = _mm512_maskz_loadu_epi32(rest, Src + i);
  const __m512i d = _mm512_maskz_loadu_epi32(rest, Dst + i);
  _mm512_mask_storeu_epi32(Dst + i, rest, BlendSixteen(s, d, _mm512_cmpge_epu32_mask(s, alpha)));
}

void BlendSpanMasterAvx512(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  if (Count <= 0) return;
  if (DstTrailsSrc(Src, Dst, VectorPixels)) {
    BlendSpanMasterScalar(Src, Dst, Count, M);
    return;
  }
  const __m512i master = _mm512_set1_epi16(static_cast<short>(M));
  const __m512i alpha = _mm512_set1_epi32(AlphaMask);
  int i = 0;
  for (; i + VectorPixels <= Count; i += VectorPixels) {
    const __m512i s = simd512::LoadSixteen(Src + i);
    if (_mm512_test_epi32_mask(s, alpha) == 0) continue;
    simd512::StoreSixteen(Dst + i, BlendSixteenMaster(s, simd512::LoadSixteen(Dst + i), master));
  }
  if (i == Count) return;
  const __mmask16 rest = simd512::FirstPixels(Count - i);
  const __m512i s = _mm512_maskz_loadu_epi32(rest, Src + i);
  const __m512i d = _mm512_maskz_loadu_epi32(rest, Dst + i);
  _mm512_mask_storeu_epi32(Dst + i, rest, BlendSixteenMaster(s, d, master));
}

void UpgradeSpanRoutinesAvx512(TSpanRoutines& R) { R = {BlendSpanAvx512, BlendSpanMasterAvx512, "AVX-512"}; }

} // namespace lanes
} // namespace tesra
