// Vector helpers shared by the SSE2 and AVX2 files of the transfer unit.
// Included only by those files, so each compiles them with its own flags;
// internal linkage keeps the two copies apart.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "tesra/Tesra_Transforms_Routines.h"

namespace tesra {
namespace transforms {
namespace {

// Four 32-bit sums to [high x 4, low x 4]; the saturating pack is exact
// within the range the vector passes are allowed for (every weight sum of a
// cluster at most 32767 in absolute value).
inline __m128i SplitSums(__m128i S) {
  return _mm_packs_epi32(_mm_srai_epi32(S, 8), _mm_and_si128(S, _mm_set1_epi32(255)));
}

// Shifted down by 16 and packed with saturation: for the clamping kernels
// that is exactly the clamp to 0..255; without it the channel is first cut
// to its low byte.
template <bool Clamp>
inline __m128i ChannelsOf(__m128i S) {
  S = _mm_srai_epi32(S, 16);
  return Clamp ? S : _mm_and_si128(S, _mm_set1_epi32(0xFF));
}
template <bool Clamp>
inline TColor32 PackSums(__m128i S) {
  S = ChannelsOf<Clamp>(S);
  S = _mm_packs_epi32(S, S);
  return static_cast<TColor32>(_mm_cvtsi128_si32(_mm_packus_epi16(S, S)));
}
// Two pixels at once, which halves the packing.
template <bool Clamp>
inline void PackSums(__m128i S0, __m128i S1, TColor32* Out) {
  const __m128i S = _mm_packs_epi32(ChannelsOf<Clamp>(S0), ChannelsOf<Clamp>(S1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(S, S));
}
// Four pixels.
template <bool Clamp>
inline void PackSums(__m128i S0, __m128i S1, __m128i S2, __m128i S3, TColor32* Out) {
  const __m128i A = _mm_packs_epi32(ChannelsOf<Clamp>(S0), ChannelsOf<Clamp>(S1));
  const __m128i B = _mm_packs_epi32(ChannelsOf<Clamp>(S2), ChannelsOf<Clamp>(S3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(A, B));
}

// ---------------------------------------------------------------------------
// The per-pixel blend rules on four pixels
// ---------------------------------------------------------------------------

// The plain rule: W = ((M + 1) x A) >> 8; each colour channel
// ((f W + 128) >> 8) + ((b (255 - W) + 128) >> 8), alpha 0; a pixel whose W
// is 0 keeps its destination. Every product and sum fits a 16-bit lane
// unsigned (255 x 255 + 128), so the shifts are logical.
inline __m128i BlendFourPlain(__m128i S, __m128i D, __m128i MPlusOne) {
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Half = _mm_set1_epi16(128);
  const __m128i Full = _mm_set1_epi16(255);
  // The alpha of each pixel in its low lane of 32 bits, then W.
  const __m128i A = _mm_srli_epi32(S, 24);
  const __m128i W32 = _mm_srli_epi32(_mm_mullo_epi16(A, MPlusOne), 8);
  // W on the three colour lanes of a widened pixel, 0 on the alpha lane, so
  // that the mix leaves alpha 0 (the foreground term is 0, the background
  // term (b x 255 + 128) >> 8 must go too: its lane is cleared after).
  const __m128i W16 = _mm_or_si128(W32, _mm_slli_epi32(W32, 16)); // W in both halves
  const __m128i WLo = _mm_shuffle_epi32(W16, 0x50);               // pixels 0, 0, 1, 1
  const __m128i WHi = _mm_shuffle_epi32(W16, 0xFA);               // pixels 2, 2, 3, 3
  const __m128i SLo = _mm_unpacklo_epi8(S, Zero), SHi = _mm_unpackhi_epi8(S, Zero);
  const __m128i DLo = _mm_unpacklo_epi8(D, Zero), DHi = _mm_unpackhi_epi8(D, Zero);
  auto Mix = [&](__m128i F, __m128i B, __m128i W) {
    const __m128i FW = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(F, W), Half), 8);
    const __m128i BV = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(B, _mm_sub_epi16(Full, W)), Half), 8);
    return _mm_add_epi16(FW, BV);
  };
  const __m128i Color =
      _mm_and_si128(_mm_packus_epi16(Mix(SLo, DLo, WLo), Mix(SHi, DHi, WHi)), _mm_set1_epi32(0x00FFFFFF));
  const __m128i Keep = _mm_cmpeq_epi32(W32, Zero);
  return _mm_or_si128(_mm_and_si128(Keep, D), _mm_andnot_si128(Keep, Color));
}

// The MMX rule: W = ((M + 1) x A) >> 8; every channel
// (256 b + (f - b) W + 128) >> 8 on 16-bit lanes, whose wrap never changes
// the true value (within 128..65408) since the shift is logical. At W = 0
// it gives b, so a pixel left alone needs no select.
inline __m128i BlendFourMmx(__m128i S, __m128i D, __m128i MPlusOne) {
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Half = _mm_set1_epi16(128);
  const __m128i A = _mm_srli_epi32(S, 24);
  const __m128i W32 = _mm_srli_epi32(_mm_mullo_epi16(A, MPlusOne), 8);
  const __m128i W16 = _mm_or_si128(W32, _mm_slli_epi32(W32, 16));
  const __m128i WLo = _mm_shuffle_epi32(W16, 0x50);
  const __m128i WHi = _mm_shuffle_epi32(W16, 0xFA);
  auto Mix = [&](__m128i F, __m128i B, __m128i W) {
    const __m128i Q = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(F, B), W), _mm_add_epi16(_mm_slli_epi16(B, 8), Half));
    return _mm_srli_epi16(Q, 8);
  };
  return _mm_packus_epi16(Mix(_mm_unpacklo_epi8(S, Zero), _mm_unpacklo_epi8(D, Zero), WLo),
                          Mix(_mm_unpackhi_epi8(S, Zero), _mm_unpackhi_epi8(D, Zero), WHi));
}

} // namespace
} // namespace transforms
} // namespace tesra
