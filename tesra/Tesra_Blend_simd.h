// The lane arithmetic of the MMX set's spans on four pixels at once, shared
// by the SSE2 and the AVX2 file (the AVX2 spans finish their last pixels
// with it; the AVX-512 file takes only the overlap test and the masks).
// Everything here has internal linkage: each file compiles its
// own copy under its own flags, so the linker can never hand a function
// built for AVX2 to a caller in the SSE2 file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#include "tesra/Tesra_Blend.h"

namespace tesra {
namespace lanes {

// The one-pixel MMX arithmetic (Tesra_Blend.cpp) on four (SSE2) or eight
// (AVX2) pixels at once. The shortcuts come out of the formula itself where it agrees with
// them: Q at weight 0 is b, and a master weight is 0 wherever the alpha is.
// Only the opaque copy of BlendSpan differs from Q (Q at weight 255 is one
// off for a dark channel over a light one), so those pixels are selected
// from the source. A whole vector of transparent pixels is skipped and a
// whole vector of opaque ones copied, as in the clear surround and the solid
// inside of a sprite.

namespace {

constexpr int AlphaMask = static_cast<int>(0xFF000000u);

// The one-pixel order lets a pixel read a source pixel that an earlier one
// has just written, when the destination starts less than a vector after
// the source (a transfer within one bitmap, shifted right by a few pixels).
// Such spans keep the one-pixel loop; any other overlap reads each source
// vector before it is written, as the one-pixel loop would.
inline bool DstTrailsSrc(const TColor32* Src, const TColor32* Dst, std::size_t VectorPixels) {
  const std::uintptr_t gap = reinterpret_cast<std::uintptr_t>(Dst) - reinterpret_cast<std::uintptr_t>(Src);
  return gap != 0 && gap < VectorPixels * sizeof(TColor32);
}

inline __m128i LoadLanes128(const std::uint64_t* Entry) {
  const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Entry));
  return _mm_unpacklo_epi64(four, four);
}

// Every byte 128: the bias of MmxBias narrowed, so that one unpack of a
// destination with it gives 256 b + 128 in each lane (b in the high byte,
// the bias in the low one) instead of a shift and an add.
inline __m128i LoadBiasBytes() {
  const __m128i bias = LoadLanes128(MmxBias);
  return _mm_packus_epi16(bias, bias);
}

// Q on eight lanes, two pixels: F and B widened, BHigh = 256 b + 128.
inline __m128i MixQ128(__m128i F, __m128i B, __m128i BHigh, __m128i W) {
  const __m128i q = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(F, B), W), BHigh);
  return _mm_srli_epi16(q, 8);
}

inline __m128i AlphaLanes128(__m128i C) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(C, 0xFF), 0xFF); }

// Four pixels of BlendSpan.
inline __m128i BlendFour(__m128i S, __m128i D, __m128i BiasBytes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sLow = _mm_unpacklo_epi8(S, zero);
  const __m128i sHigh = _mm_unpackhi_epi8(S, zero);
  const __m128i mixed = _mm_packus_epi16(
      MixQ128(sLow, _mm_unpacklo_epi8(D, zero), _mm_unpacklo_epi8(BiasBytes, D), AlphaLanes128(sLow)),
      MixQ128(sHigh, _mm_unpackhi_epi8(D, zero), _mm_unpackhi_epi8(BiasBytes, D), AlphaLanes128(sHigh)));
  const __m128i alpha = _mm_set1_epi32(AlphaMask);
  const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(S, alpha), alpha);
  return _mm_or_si128(_mm_and_si128(opaque, S), _mm_andnot_si128(opaque, mixed));
}

// Four pixels of BlendSpanMaster; M holds the master in every lane. The
// weight ((A + 1) x M) >> 8 is at most 256 x 255 before the shift, so it
// fits the 16-bit product.
inline __m128i BlendFourMaster(__m128i S, __m128i D, __m128i M, __m128i BiasBytes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i sLow = _mm_unpacklo_epi8(S, zero);
  const __m128i sHigh = _mm_unpackhi_epi8(S, zero);
  const __m128i wLow = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(AlphaLanes128(sLow), one), M), 8);
  const __m128i wHigh = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(AlphaLanes128(sHigh), one), M), 8);
  return _mm_packus_epi16(MixQ128(sLow, _mm_unpacklo_epi8(D, zero), _mm_unpacklo_epi8(BiasBytes, D), wLow),
                          MixQ128(sHigh, _mm_unpackhi_epi8(D, zero), _mm_unpackhi_epi8(BiasBytes, D), wHigh));
}

inline __m128i LoadFour(const TColor32* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
inline void StoreFour(TColor32* P, __m128i V) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V); }

inline bool AllAlphaEqual(__m128i S, __m128i Alpha) {
  const __m128i alpha = _mm_and_si128(S, _mm_set1_epi32(AlphaMask));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, Alpha)) == 0xFFFF;
}

inline void BlendFourStep(const TColor32* Src, TColor32* Dst, __m128i BiasBytes) {
  const __m128i s = LoadFour(Src);
  if (AllAlphaEqual(s, _mm_setzero_si128())) return;
  if (AllAlphaEqual(s, _mm_set1_epi32(AlphaMask))) {
    StoreFour(Dst, s);
    return;
  }
  StoreFour(Dst, BlendFour(s, LoadFour(Dst), BiasBytes));
}

inline void BlendFourMasterStep(const TColor32* Src, TColor32* Dst, __m128i M, __m128i BiasBytes) {
  const __m128i s = LoadFour(Src);
  if (AllAlphaEqual(s, _mm_setzero_si128())) return;
  StoreFour(Dst, BlendFourMaster(s, LoadFour(Dst), M, BiasBytes));
}

// The last pixels of a span, one at a time in the low lanes.
inline void BlendTail(const TColor32* Src, TColor32* Dst, int Count, __m128i BiasBytes) {
  for (int i = 0; i < Count; ++i) {
    const TColor32 s = Src[i];
    const TColor32 A = s >> 24;
    if (A == 0) continue;
    if (A == 255) {
      Dst[i] = s;
      continue;
    }
    const __m128i mixed =
        BlendFour(_mm_cvtsi32_si128(static_cast<int>(s)), _mm_cvtsi32_si128(static_cast<int>(Dst[i])), BiasBytes);
    Dst[i] = static_cast<TColor32>(_mm_cvtsi128_si32(mixed));
  }
}

inline void BlendTailMaster(const TColor32* Src, TColor32* Dst, int Count, __m128i M, __m128i BiasBytes) {
  for (int i = 0; i < Count; ++i) {
    const TColor32 s = Src[i];
    if ((s >> 24) == 0) continue;
    const __m128i mixed = BlendFourMaster(_mm_cvtsi32_si128(static_cast<int>(s)),
                                          _mm_cvtsi32_si128(static_cast<int>(Dst[i])), M, BiasBytes);
    Dst[i] = static_cast<TColor32>(_mm_cvtsi128_si32(mixed));
  }
}

} // namespace
} // namespace lanes
} // namespace tesra
