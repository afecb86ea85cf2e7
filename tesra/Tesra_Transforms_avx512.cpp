// The AVX-512 loops of the transfers: the per-pixel blend of a finished row
// on sixteen pixels, the last ones by masked loads and stores, and the
// nearest fill's two-window blocks by one permutation. Compiled for
// AVX-512 F, BW and VL; reached only through the routine table, which holds
// it only where the processor and the operating system support them. The
// other loops keep their AVX2 forms.
#include "tesra/Tesra_Transforms_Routines.h"

#include <immintrin.h>

#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Blend_avx512.h"
#include "tesra/Tesra_Transforms_nearest.h"

namespace tesra {
namespace transforms {
namespace {

// The plain rule: W = ((M + 1) x A) >> 8, each colour channel
// P(f, W) + P(b, 255 - W), alpha 0; a pixel whose W is 0 keeps its destination.
inline __m512i BlendSixteenPlain(__m512i S, __m512i D, __m512i MPlusOne) {
  return simd512::MixColorPlain(S, D, simd512::ScaledAlpha(S, MPlusOne));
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

// The AVX2 nearest blocks, but a block of two windows takes one two-source
// permutation of AVX-512VL on 256-bit vectors (entries 8 to 15 pick from
// the second window, as the table is laid out) in place of two
// permutations, a compare and a byte blend.
struct TNearestWindows {
  static __m256i Control(const TNearestBlocks& Blocks, int b) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Blocks.Control + NearestBlock * b));
  }
  static __m256i One(const TColor32* SrcRow, const TNearestBlocks& Blocks, int b) {
    return _mm256_permutexvar_epi32(Control(Blocks, b),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(SrcRow + Blocks.Base[b])));
  }
  static __m256i Two(const TColor32* SrcRow, const TNearestBlocks& Blocks, int b) {
    const __m256i* S = reinterpret_cast<const __m256i*>(SrcRow + Blocks.Base[b]);
    return _mm256_permutex2var_epi32(_mm256_loadu_si256(S), Control(Blocks, b), _mm256_loadu_si256(S + 1));
  }
  static void Store(TColor32* Out, __m256i V) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), V); }
};

void FillNearestBlocksAvx512(const TNearestRows& Rows, const TNearestBlocks& Blocks, const std::int32_t* Map,
                             int Count) {
  FillNearestBlocksWith<TNearestWindows>(Rows, Blocks, Map, Count);
}

} // namespace

void UpgradeTransformRoutinesAvx512(TTransformRoutines& R) {
  R.BlendRowMaster = BlendRowMasterAvx512;
  R.FillNearestBlocks = FillNearestBlocksAvx512;
}

} // namespace transforms
} // namespace tesra
