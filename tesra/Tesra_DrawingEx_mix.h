// The 16-bit lane mixes of the splat and anti-aliased walks, shared by
// the SSE2 and AVX2 files of the drawing unit; each file compiles them
// under its own flags, and internal linkage keeps the copies apart. A mix
// takes two pixels in eight 16-bit lanes (B), the colour the same way (F)
// and each pixel's weight in its four lanes (W).
#pragma once

#include <immintrin.h>

namespace tesra {
namespace {

// Q(f, b, W) = (256 b + (f - b) W + 128) >> 8 of the MMX set's
// CombineColorTo, for a walk whose pixels depend on the step before (the
// splats share pixels): modulo 2^16 the sum is b (256 - W) + (f W + 128),
// whose second term does not wait for the pixel, leaving one
// multiplication and one addition between one step's pixels and the
// next's. Where pixels are independent the SSE2 file's form with one
// multiplication is the faster.
struct TMmxChainMix {
  __m128i F;
  __m128i Mix(__m128i B, __m128i W) const {
    const __m128i own = _mm_add_epi16(_mm_mullo_epi16(F, W), _mm_set1_epi16(128));
    const __m128i q = _mm_add_epi16(_mm_mullo_epi16(B, _mm_sub_epi16(_mm_set1_epi16(256), W)), own);
    return _mm_srli_epi16(q, 8);
  }
};

// P(f, W) + P(b, 255 - W) with P(c, W) = (c W + 128) >> 8 on red, green and
// blue, alpha 0, as the plain set's CombineColorTo mixes; b itself at W = 0.
// Every product and sum fits an unsigned 16-bit lane (255 x 255 + 128).
struct TPlainMix {
  __m128i F;
  __m128i Mix(__m128i B, __m128i W) const {
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), W);
    const __m128i f = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(F, W), bias), 8);
    const __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(B, rest), bias), 8);
    // Lanes 3 and 7 are the alphas of the two pixels.
    const __m128i colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i mixed = _mm_and_si128(_mm_add_epi16(f, b), colour);
    const __m128i keep = _mm_cmpeq_epi16(W, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(keep, B), _mm_andnot_si128(keep, mixed));
  }
};

} // namespace
} // namespace tesra
