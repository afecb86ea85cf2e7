// The AVX-512 loops of the transfers: the per-pixel blend of a finished row
// on sixteen pixels, the last ones by masked loads and stores. Compiled for
// AVX-512 F, BW and VL; reached only through the routine table, which holds
// it only where the processor and the operating system support them. The
// other loops keep their AVX2 forms.
#include "tesra/Tesra_Transforms_Routines.h"

#include <immintrin.h>

#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Blend_avx512.h"

namespace tesra {
namespace transforms {
namespace {

// The plain rule: W = ((M + 1) x A) >> 8, each colour channel
// P(f, W) + P(b, 255 - W), alpha 0; a pixel whose W is 0 keeps its destination.
inline __m512i BlendSixteenPlain(__m512i S, __m512i D, __m512i MPlusOne) {
  return simd512::MixColourPlain(S, D, simd512::ScaledAlpha(S, MPlusOne));
}

// The MMX rule: the same W, every channel Q (which is b at W = 0).
inline __m512i BlendSixteenMmx(__m512i S, __m512i D, __m512i MPlusOne) {
  return simd512::MixQ(S, D, simd512::ScaledAlpha(S, MPlusOne));
}

template <__m512i (*BlendSixteen)(__m512i, __m512i, __m512i)>
void BlendRowMasterWith(const TColor32* Row, TColor32* D, int Count, TColor32 M) {
  const __m512i MPlusOne = _mm512_set1_epi16(static_cast<short>(M + 1));
  int i = 0;
  for (; i + 16 <= Count; i += 16)
    simd512::StoreSixteen(D + i, BlendSixteen(simd512::LoadSixteen(Row + i), simd512::LoadSixteen(D + i), MPlusOne));
  if (i == Count) return;
  const __mmask16 Rest = simd512::FirstPixels(Count - i);
  const __m512i S = _mm512_maskz_loadu_epi32(Rest, Row + i);
  const __m512i Old = _mm512_maskz_loadu_epi32(Rest, D + i);
  _mm512_mask_storeu_epi32(D + i, Rest, BlendSixteen(S, Old, MPlusOne));
}

void BlendRowMasterAvx512(const TColor32* Row, TColor32* D, int Count, TColor32 M) {
  switch (ActivePixelBlendRule()) {
  case pbPlain: BlendRowMasterWith<BlendSixteenPlain>(Row, D, Count, M); break;
  case pbMmx: BlendRowMasterWith<BlendSixteenMmx>(Row, D, Count, M); break;
  case pbOther:
    for (int i = 0; i < Count; ++i) BlendColorMasterTo(Row[i], D[i], M);
    break;
  }
}

} // namespace

void UpgradeTransformRoutinesAvx512(TTransformRoutines& R) { R.BlendRowMaster = BlendRowMasterAvx512; }

} // namespace transforms
} // namespace tesra
