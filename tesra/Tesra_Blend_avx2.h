// The MMX set's mix Q on eight pixels at AVX2 with the pixels' bytes kept
// in place, for the blend spans (Tesra_Blend_avx2.cpp) and the blended
// stretches' row blend (Tesra_Transforms_avx2.cpp). Included only by files
// built for AVX2; everything has internal linkage, so no copy built with
// these flags can reach another file.
#pragma once

#include <immintrin.h>

namespace tesra {
namespace lanes {
namespace {

// Q(f, b, W) = (256 b + (f - b) W + 128) >> 8 on every byte of eight pixels
// without widening them. Since 256 b is a whole multiple of 256, Q is
// b + ((f - b) W + 128) >> 8 with the shift taken as a floor, and the
// rounding multiply gives that term in one instruction: vpmulhrsw yields
// floor((x y + 2^14) / 2^15), which for x = f - b and y = 128 W is exactly
// floor(((f - b) W + 128) / 256). Y holds 128 W in both 16-bit lanes of each
// pixel (W at most 255, so that 128 W fits a signed lane); the differences
// of the even bytes (blue, red) come from masking, those of the odd ones
// (green, alpha) from shifting them down. Each lane then adds its even term
// to the destination and its odd one to the high byte: both sums are the
// bytes of Q, which lie within 0..255, so nothing carries between them.
inline __m256i MixQBytes256(__m256i S, __m256i D, __m256i Y) {
  const __m256i even = _mm256_set1_epi32(0x00FF00FF);
  const __m256i evenDiff = _mm256_sub_epi16(_mm256_and_si256(S, even), _mm256_and_si256(D, even));
  const __m256i oddDiff = _mm256_sub_epi16(_mm256_srli_epi16(S, 8), _mm256_srli_epi16(D, 8));
  const __m256i evenTerm = _mm256_mulhrs_epi16(evenDiff, Y);
  const __m256i oddTerm = _mm256_mulhrs_epi16(oddDiff, Y);
  return _mm256_add_epi16(_mm256_add_epi16(D, evenTerm), _mm256_slli_epi16(oddTerm, 8));
}

// Each pixel's alpha byte in the high byte of both its 16-bit lanes (High)
// or in the low byte (Low), zero in the other.
inline __m256i AlphaHigh256(__m256i S) {
  const __m256i pick = _mm256_setr_epi8(-128, 3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15,
                                        -128, 3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15);
  return _mm256_shuffle_epi8(S, pick);
}
inline __m256i AlphaLow256(__m256i S) {
  const __m256i pick = _mm256_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128, 3,
                                        -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128);
  return _mm256_shuffle_epi8(S, pick);
}

} // namespace
} // namespace lanes
} // namespace tesra
