// The MMX set's and the plain set's per-pixel arithmetic on sixteen pixels,
// for the AVX-512 files of the blend and the transfer unit. Included only by
// files built for AVX-512 F, BW and VL; everything has internal linkage, so
// no copy built with those flags can reach another file.
//
// Instead of widening each half of a vector to 16-bit lanes and packing it
// back (four unpacks and a pack per vector), the bytes stay where they are:
// the even bytes of a pixel (blue, red) are masked into the low byte of its
// two 16-bit lanes, the odd ones (green, alpha) shifted down into them, and
// the results are merged back with one ternary-logic instruction.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "tesra/Tesra_Types.h"

namespace tesra {
namespace simd512 {
namespace {

// The bytes of a ternary-logic truth table: A, B and C each as the operand
// it stands for.
constexpr int TernA = 0xF0, TernB = 0xCC, TernC = 0xAA;
// (A and B) or C.
constexpr int AAndBOrC = (TernA & TernB) | TernC;

inline __m512i EvenBytesMask() { return _mm512_set1_epi32(0x00FF00FF); }

// Each pixel's alpha byte in the low byte of both its 16-bit lanes, zero
// above: the weight by alpha in the lanes of the even and the odd bytes.
inline __m512i AlphaLanes(__m512i S) {
  const __m128i pick = _mm_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128);
  return _mm512_shuffle_epi8(S, _mm512_broadcast_i32x4(pick));
}

// Q(f, b, W) = (256 b + (f - b) W + 128) >> 8 on every byte, as the MMX
// set mixes; W holds each pixel's weight (at most 255) in both of its 16-bit
// lanes. As at AVX2 (Tesra_Blend_avx2.h): Q is b + floor(((f - b) W + 128)
// / 256), and the rounding multiply gives that term for 128 W, from the
// differences of the even bytes (masked) and the odd ones (shifted down);
// the destination takes the even terms in its lanes and the odd ones in
// their high bytes, no sum leaving its byte. At W = 0 it is b.
inline __m512i MixQ(__m512i S, __m512i D, __m512i W) {
  const __m512i even = EvenBytesMask();
  const __m512i y = _mm512_slli_epi16(W, 7);
  const __m512i evenDiff = _mm512_sub_epi16(_mm512_and_si512(S, even), _mm512_and_si512(D, even));
  const __m512i oddDiff = _mm512_sub_epi16(_mm512_srli_epi16(S, 8), _mm512_srli_epi16(D, 8));
  const __m512i evenTerm = _mm512_mulhrs_epi16(evenDiff, y);
  const __m512i oddTerm = _mm512_mulhrs_epi16(oddDiff, y);
  return _mm512_add_epi16(_mm512_add_epi16(D, evenTerm), _mm512_slli_epi16(oddTerm, 8));
}

// P(f, W) + P(b, 255 - W) with P(c, W) = (c W + 128) >> 8 on blue, green
// and red, alpha 0, as the plain set's colour-only routines mix; a pixel
// whose W is 0 keeps its destination. Every product and sum fits a 16-bit
// lane unsigned (255 x 255 + 128), so the shifts are logical.
inline __m512i MixColorPlain(__m512i S, __m512i D, __m512i W) {
  const __m512i even = EvenBytesMask();
  const __m512i half = _mm512_set1_epi16(128);
  const __m512i rest = _mm512_sub_epi16(_mm512_set1_epi16(255), W);
  auto part = [half](__m512i C, __m512i Weight) {
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(C, Weight), half), 8);
  };
  const __m512i evenSum = _mm512_add_epi16(part(_mm512_and_si512(S, even), W), part(_mm512_and_si512(D, even), rest));
  const __m512i oddSum = _mm512_add_epi16(part(_mm512_srli_epi16(S, 8), W), part(_mm512_srli_epi16(D, 8), rest));
  // Green moved up into its byte; the alpha lane's sum is dropped.
  const __m512i colour =
      _mm512_ternarylogic_epi32(_mm512_slli_epi16(oddSum, 8), _mm512_set1_epi32(0x0000FF00), evenSum, AAndBOrC);
  return _mm512_mask_mov_epi32(colour, _mm512_testn_epi32_mask(W, W), D);
}

// ((A x Factor) >> 8) in both lanes of each pixel, Factor in every 16-bit
// lane; the product is at most 256 x 255 and fits a lane unsigned.
inline __m512i ScaledAlpha(__m512i S, __m512i Factor) {
  return _mm512_srli_epi16(_mm512_mullo_epi16(AlphaLanes(S), Factor), 8);
}

// The mask of the first Count (0 to 16) pixels of a vector.
inline __mmask16 FirstPixels(int Count) { return static_cast<__mmask16>((1u << Count) - 1u); }

inline __m512i LoadSixteen(const TColor32* P) { return _mm512_loadu_si512(P); }
inline void StoreSixteen(TColor32* P, __m512i V) { _mm512_storeu_si512(P, V); }

} // namespace
} // namespace simd512
} // namespace tesra
