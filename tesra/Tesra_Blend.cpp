#include "tesra/Tesra_Blend.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(TESRA_X86)
#include <immintrin.h>
#endif

namespace tesra {

// ===========================================================================
// The plain set
// ===========================================================================

namespace plain {
namespace {

// Red and blue (bits 0..7 and 16..23) each times W, rounded, in one
// multiplication: the two 16-bit lanes cannot carry into each other since
// 255 x 255 + 128 < 65536.
inline TColor32 ScaleRedBlue(TColor32 C, TColor32 W) {
  return (((C & 0x00FF00FFu) * W + 0x00800080u) & 0xFF00FF00u) >> 8;
}
// Alpha and green likewise, left in place.
inline TColor32 ScaleAlphaGreen(TColor32 C, TColor32 W) {
  return (((C & 0xFF00FF00u) >> 8) * W + 0x00800080u) & 0xFF00FF00u;
}
// Green alone: the colour-only routines leave alpha 0 where they mix.
inline TColor32 ScaleGreen(TColor32 C, TColor32 W) {
  return (((C & 0xFF00FF00u) >> 8) * W + 0x00800080u) & 0x0000FF00u;
}

// P(F.c, W) + P(B.c, 255 - W) on all four channels; each sum stays within a
// byte, so the packed words add without carries.
inline TColor32 MixAll(TColor32 F, TColor32 B, TColor32 W) {
  const TColor32 V = W ^ 255u;
  return ScaleRedBlue(F, W) + ScaleAlphaGreen(F, W) + ScaleRedBlue(B, V) + ScaleAlphaGreen(B, V);
}
// The same on red, green and blue, alpha 0.
inline TColor32 MixColour(TColor32 F, TColor32 B, TColor32 W) {
  const TColor32 V = W ^ 255u;
  return ScaleRedBlue(F, W) + ScaleGreen(F, W) + ScaleRedBlue(B, V) + ScaleGreen(B, V);
}

} // namespace

TColor32 CombineColor(TColor32 X, TColor32 Y, TColor32 W) {
  if ((W & 0xFFFFu) == 0) return Y;
  if (W == 255) return X;
  return MixAll(X, Y, W);
}

void CombineColorTo(TColor32 F, TColor32& B, TColor32 W) {
  if ((W & 0xFFFFu) == 0) return;
  if (W == 255) {
    B = F;
    return;
  }
  B = MixColour(F, B, W);
}

TColor32 BlendColor(TColor32 F, TColor32 B) {
  const TColor32 A = F >> 24;
  if (A == 255) return F;
  if (A == 0) return B;
  return MixAll(F, B, A);
}

void BlendColorTo(TColor32 F, TColor32& B) {
  const TColor32 A = F >> 24;
  if (A == 0) return;
  if (A == 255) {
    B = F;
    return;
  }
  B = MixAll(F, B, A);
}

TColor32 BlendColorMaster(TColor32 F, TColor32 B, TColor32 M) {
  const TColor32 A = F >> 24;
  if (A == 0) return B;
  const TColor32 W = ((M + 1) * A) >> 8;
  if (W == 0) return B;
  return MixColour(F, B, W);
}

void BlendColorMasterTo(TColor32 F, TColor32& B, TColor32 M) {
  const TColor32 A = F >> 24;
  if (A == 0) return;
  const TColor32 W = ((M + 1) * A) >> 8;
  if (W == 0) return;
  B = MixColour(F, B, W);
}

void BlendSpan(const TColor32* Src, TColor32* Dst, int Count) {
  for (int i = 0; i < Count; ++i) BlendColorTo(Src[i], Dst[i]);
}

void BlendSpanMaster(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  for (int i = 0; i < Count; ++i) plain::BlendColorMasterTo(Src[i], Dst[i], M);
}

} // namespace plain

// ===========================================================================
// The MMX set: one pixel per call
// ===========================================================================

#if defined(TESRA_X86)
namespace mmx {
namespace {

// A colour's four bytes widened to four 16-bit lanes.
inline __m64 Lanes(TColor32 C) {
  return _mm_unpacklo_pi8(_mm_cvtsi32_si64(static_cast<int>(C)), _mm_setzero_si64());
}

// Four copies of a weight given as a number: one load, no shuffle.
inline __m64 TableWeight(TColor32 W) {
  return *reinterpret_cast<const __m64*>(MmxAlphaTable + W);
}

// The alpha lane of a widened colour copied into all four lanes.
inline __m64 AlphaLanes(__m64 C) {
  const __m64 redRedAlphaAlpha = _mm_unpackhi_pi16(C, C);
  return _mm_unpackhi_pi32(redRedAlphaAlpha, redRedAlphaAlpha);
}

// Q(f, b, W) = (256 b + (f - b) W + 128) >> 8 on each lane. The true value
// lies within 128..65408, so the 16-bit wrap of the product and the sums
// never changes it, as long as the final shift is logical. The pack cannot
// saturate: every lane is at most 255.
inline TColor32 MixQ(__m64 F, __m64 B, __m64 W) {
  __m64 q = _mm_mullo_pi16(_mm_sub_pi16(F, B), W);
  q = _mm_add_pi16(q, _mm_slli_pi16(B, 8));
  q = _mm_add_pi16(q, *reinterpret_cast<const __m64*>(MmxBias));
  q = _mm_srli_pi16(q, 8);
  return static_cast<TColor32>(_mm_cvtsi64_si32(_mm_packs_pu16(q, _mm_setzero_si64())));
}

inline TColor32 MixQ(TColor32 F, TColor32 B, TColor32 W) {
  return MixQ(Lanes(F), Lanes(B), TableWeight(W));
}

inline TColor32 MixQByAlpha(TColor32 F, TColor32 B) {
  const __m64 f = Lanes(F);
  return MixQ(f, Lanes(B), AlphaLanes(f));
}

} // namespace

TColor32 CombineColor(TColor32 X, TColor32 Y, TColor32 W) { return MixQ(X, Y, W); }

void CombineColorTo(TColor32 F, TColor32& B, TColor32 W) {
  if ((W & 0xFFFFu) == 0) return;
  if (W == 255) {
    B = F;
    return;
  }
  B = MixQ(F, B, W);
}

TColor32 BlendColor(TColor32 F, TColor32 B) { return MixQByAlpha(F, B); }

void BlendColorTo(TColor32 F, TColor32& B) {
  const TColor32 A = F >> 24;
  if (A == 0) return;
  if (A == 255) {
    B = F;
    return;
  }
  B = MixQByAlpha(F, B);
}

TColor32 BlendColorMaster(TColor32 F, TColor32 B, TColor32 M) {
  const TColor32 W = ((M + 1) * (F >> 24)) >> 8;
  if (W == 0) return B;
  return MixQ(F, B, W);
}

void BlendColorMasterTo(TColor32 F, TColor32& B, TColor32 M) {
  const TColor32 A = F >> 24;
  if (A == 0) return;
  const TColor32 W = ((M + 1) * A) >> 8;
  if (W == 0) return;
  B = MixQ(F, B, W);
}

void BlendSpanScalar(const TColor32* Src, TColor32* Dst, int Count) {
  for (int i = 0; i < Count; ++i) mmx::BlendColorTo(Src[i], Dst[i]);
}

void BlendSpanMasterScalar(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  for (int i = 0; i < Count; ++i) {
    const TColor32 A = Src[i] >> 24;
    if (A == 0) continue;
    // Alpha plus one times the master, unlike the other master routines.
    const TColor32 W = ((A + 1) * M) >> 8;
    if (W == 0) continue;
    Dst[i] = MixQ(Src[i], Dst[i], W);
  }
}

// ===========================================================================
// The MMX set: spans, several pixels per instruction
// ===========================================================================
//
// The same lane arithmetic as above on four (SSE2) or eight (AVX2) pixels at
// once. The shortcuts come out of the formula itself where it agrees with
// them: Q at weight 0 is b, and a master weight is 0 wherever the alpha is.
// Only the opaque copy of BlendSpan differs from Q (Q at weight 255 is one
// off for a dark channel over a light one), so those pixels are selected
// from the source. A whole vector of transparent pixels is skipped and a
// whole vector of opaque ones copied, as in the clear surround and the solid
// inside of a sprite.

#define TESRA_TARGET_SSE2 __attribute__((target("sse2")))
#define TESRA_TARGET_AVX2 __attribute__((target("avx2")))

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

TESRA_TARGET_SSE2 inline __m128i LoadLanes128(const std::uint64_t* Entry) {
  const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Entry));
  return _mm_unpacklo_epi64(four, four);
}

// Every byte 128: the bias of MmxBias narrowed, so that one unpack of a
// destination with it gives 256 b + 128 in each lane (b in the high byte,
// the bias in the low one) instead of a shift and an add.
TESRA_TARGET_SSE2 inline __m128i LoadBiasBytes() {
  const __m128i bias = LoadLanes128(MmxBias);
  return _mm_packus_epi16(bias, bias);
}

// Q on eight lanes, two pixels: F and B widened, BHigh = 256 b + 128.
TESRA_TARGET_SSE2 inline __m128i MixQ128(__m128i F, __m128i B, __m128i BHigh, __m128i W) {
  const __m128i q = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(F, B), W), BHigh);
  return _mm_srli_epi16(q, 8);
}

TESRA_TARGET_SSE2 inline __m128i AlphaLanes128(__m128i C) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(C, 0xFF), 0xFF);
}

// Four pixels of BlendSpan.
TESRA_TARGET_SSE2 inline __m128i BlendFour(__m128i S, __m128i D, __m128i BiasBytes) {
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
TESRA_TARGET_SSE2 inline __m128i BlendFourMaster(__m128i S, __m128i D, __m128i M, __m128i BiasBytes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i sLow = _mm_unpacklo_epi8(S, zero);
  const __m128i sHigh = _mm_unpackhi_epi8(S, zero);
  const __m128i wLow = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(AlphaLanes128(sLow), one), M), 8);
  const __m128i wHigh = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(AlphaLanes128(sHigh), one), M), 8);
  return _mm_packus_epi16(MixQ128(sLow, _mm_unpacklo_epi8(D, zero), _mm_unpacklo_epi8(BiasBytes, D), wLow),
                          MixQ128(sHigh, _mm_unpackhi_epi8(D, zero), _mm_unpackhi_epi8(BiasBytes, D), wHigh));
}

TESRA_TARGET_SSE2 inline __m128i LoadFour(const TColor32* P) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
}
TESRA_TARGET_SSE2 inline void StoreFour(TColor32* P, __m128i V) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V);
}

TESRA_TARGET_SSE2 inline bool AllAlphaEqual(__m128i S, __m128i Alpha) {
  const __m128i alpha = _mm_and_si128(S, _mm_set1_epi32(AlphaMask));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, Alpha)) == 0xFFFF;
}

TESRA_TARGET_SSE2 inline void BlendFourStep(const TColor32* Src, TColor32* Dst, __m128i BiasBytes) {
  const __m128i s = LoadFour(Src);
  if (AllAlphaEqual(s, _mm_setzero_si128())) return;
  if (AllAlphaEqual(s, _mm_set1_epi32(AlphaMask))) {
    StoreFour(Dst, s);
    return;
  }
  StoreFour(Dst, BlendFour(s, LoadFour(Dst), BiasBytes));
}

TESRA_TARGET_SSE2 inline void BlendFourMasterStep(const TColor32* Src, TColor32* Dst, __m128i M,
                                                  __m128i BiasBytes) {
  const __m128i s = LoadFour(Src);
  if (AllAlphaEqual(s, _mm_setzero_si128())) return;
  StoreFour(Dst, BlendFourMaster(s, LoadFour(Dst), M, BiasBytes));
}

// The last pixels of a span, one at a time in the low lanes.
TESRA_TARGET_SSE2 inline void BlendTail(const TColor32* Src, TColor32* Dst, int Count, __m128i BiasBytes) {
  for (int i = 0; i < Count; ++i) {
    const TColor32 s = Src[i];
    const TColor32 A = s >> 24;
    if (A == 0) continue;
    if (A == 255) {
      Dst[i] = s;
      continue;
    }
    const __m128i mixed = BlendFour(_mm_cvtsi32_si128(static_cast<int>(s)),
                                    _mm_cvtsi32_si128(static_cast<int>(Dst[i])), BiasBytes);
    Dst[i] = static_cast<TColor32>(_mm_cvtsi128_si32(mixed));
  }
}

TESRA_TARGET_SSE2 inline void BlendTailMaster(const TColor32* Src, TColor32* Dst, int Count, __m128i M,
                                              __m128i BiasBytes) {
  for (int i = 0; i < Count; ++i) {
    const TColor32 s = Src[i];
    if ((s >> 24) == 0) continue;
    const __m128i mixed = BlendFourMaster(_mm_cvtsi32_si128(static_cast<int>(s)),
                                          _mm_cvtsi32_si128(static_cast<int>(Dst[i])), M, BiasBytes);
    Dst[i] = static_cast<TColor32>(_mm_cvtsi128_si32(mixed));
  }
}

TESRA_TARGET_SSE2 void SpanSse2(const TColor32* Src, TColor32* Dst, int Count) {
  if (Count <= 0) return;
  if (DstTrailsSrc(Src, Dst, 4)) {
    BlendSpanScalar(Src, Dst, Count);
    return;
  }
  const __m128i bias = LoadBiasBytes();
  int i = 0;
  for (; i + 4 <= Count; i += 4) BlendFourStep(Src + i, Dst + i, bias);
  BlendTail(Src + i, Dst + i, Count - i, bias);
}

TESRA_TARGET_SSE2 void SpanMasterSse2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  if (Count <= 0) return;
  if (DstTrailsSrc(Src, Dst, 4)) {
    BlendSpanMasterScalar(Src, Dst, Count, M);
    return;
  }
  const __m128i bias = LoadBiasBytes();
  const __m128i master = LoadLanes128(MmxAlphaTable + M);
  int i = 0;
  for (; i + 4 <= Count; i += 4) BlendFourMasterStep(Src + i, Dst + i, master, bias);
  BlendTailMaster(Src + i, Dst + i, Count - i, master, bias);
}

// Q on sixteen lanes, four pixels. The unpacks and the pack work within
// each 128-bit half, so the pixels come back in their own order.
TESRA_TARGET_AVX2 inline __m256i MixQ256(__m256i F, __m256i B, __m256i BHigh, __m256i W) {
  const __m256i q = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(F, B), W), BHigh);
  return _mm256_srli_epi16(q, 8);
}

// The alpha bytes of the first two (Low) or last two pixels of each 128-bit
// half, widened and copied into the four lanes of their pixel by one byte
// shuffle; index 0x80 gives a zero byte.
TESRA_TARGET_AVX2 inline __m256i AlphaLanesLow256(__m256i S) {
  const __m256i pick = _mm256_setr_epi8(3, -128, 3, -128, 3, -128, 3, -128, 7, -128, 7, -128, 7, -128, 7, -128, 3,
                                        -128, 3, -128, 3, -128, 3, -128, 7, -128, 7, -128, 7, -128, 7, -128);
  return _mm256_shuffle_epi8(S, pick);
}
TESRA_TARGET_AVX2 inline __m256i AlphaLanesHigh256(__m256i S) {
  const __m256i pick =
      _mm256_setr_epi8(11, -128, 11, -128, 11, -128, 11, -128, 15, -128, 15, -128, 15, -128, 15, -128, 11, -128, 11,
                       -128, 11, -128, 11, -128, 15, -128, 15, -128, 15, -128, 15, -128);
  return _mm256_shuffle_epi8(S, pick);
}

TESRA_TARGET_AVX2 inline __m256i BlendEight(__m256i S, __m256i D, __m256i BiasBytes) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i mixed = _mm256_packus_epi16(MixQ256(_mm256_unpacklo_epi8(S, zero), _mm256_unpacklo_epi8(D, zero),
                                                    _mm256_unpacklo_epi8(BiasBytes, D), AlphaLanesLow256(S)),
                                            MixQ256(_mm256_unpackhi_epi8(S, zero), _mm256_unpackhi_epi8(D, zero),
                                                    _mm256_unpackhi_epi8(BiasBytes, D), AlphaLanesHigh256(S)));
  const __m256i alpha = _mm256_set1_epi32(AlphaMask);
  const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(S, alpha), alpha);
  return _mm256_blendv_epi8(mixed, S, opaque);
}

TESRA_TARGET_AVX2 inline __m256i BlendEightMaster(__m256i S, __m256i D, __m256i M, __m256i BiasBytes) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i wLow = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_add_epi16(AlphaLanesLow256(S), one), M), 8);
  const __m256i wHigh = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_add_epi16(AlphaLanesHigh256(S), one), M), 8);
  return _mm256_packus_epi16(MixQ256(_mm256_unpacklo_epi8(S, zero), _mm256_unpacklo_epi8(D, zero),
                                     _mm256_unpacklo_epi8(BiasBytes, D), wLow),
                             MixQ256(_mm256_unpackhi_epi8(S, zero), _mm256_unpackhi_epi8(D, zero),
                                     _mm256_unpackhi_epi8(BiasBytes, D), wHigh));
}

TESRA_TARGET_AVX2 inline __m256i LoadEight(const TColor32* P) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P));
}
TESRA_TARGET_AVX2 inline void StoreEight(TColor32* P, __m256i V) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V);
}

TESRA_TARGET_AVX2 void SpanAvx2(const TColor32* Src, TColor32* Dst, int Count) {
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

TESRA_TARGET_AVX2 void SpanMasterAvx2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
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

// Upgraded once at start-up, after the alpha table exists.
TBlendSpanProc spanRoutine = BlendSpanScalar;
TBlendSpanMasterProc spanMasterRoutine = BlendSpanMasterScalar;
const char* spanVariant = "scalar";

void ChooseSpanVariants() {
  if (CpuHasAvx2()) {
    spanRoutine = SpanAvx2;
    spanMasterRoutine = SpanMasterAvx2;
    spanVariant = "AVX2";
  } else if (CpuHasSse2()) {
    spanRoutine = SpanSse2;
    spanMasterRoutine = SpanMasterSse2;
    spanVariant = "SSE2";
  }
}

} // namespace

// Plain functions around the target-specific ones: a declaration without
// the target attribute and a definition with it would be two versions of
// one function to the compiler.
void BlendSpanSse2(const TColor32* Src, TColor32* Dst, int Count) { SpanSse2(Src, Dst, Count); }
void BlendSpanAvx2(const TColor32* Src, TColor32* Dst, int Count) { SpanAvx2(Src, Dst, Count); }
void BlendSpanMasterSse2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  SpanMasterSse2(Src, Dst, Count, M);
}
void BlendSpanMasterAvx2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  SpanMasterAvx2(Src, Dst, Count, M);
}

void BlendSpan(const TColor32* Src, TColor32* Dst, int Count) { spanRoutine(Src, Dst, Count); }
void BlendSpanMaster(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  spanMasterRoutine(Src, Dst, Count, M);
}

const char* SpanVariant() { return spanVariant; }

} // namespace mmx
#endif

// ===========================================================================
// Routine variables, selection and the MMX alpha table
// ===========================================================================

TCombineColorProc CombineColor = plain::CombineColor;
TCombineColorToProc CombineColorTo = plain::CombineColorTo;
TBlendColorProc BlendColor = plain::BlendColor;
TBlendColorToProc BlendColorTo = plain::BlendColorTo;
TBlendColorMasterProc BlendColorMaster = plain::BlendColorMaster;
TBlendColorMasterToProc BlendColorMasterTo = plain::BlendColorMasterTo;
TBlendSpanProc BlendSpan = plain::BlendSpan;
TBlendSpanMasterProc BlendSpanMaster = plain::BlendSpanMaster;

bool MmxPresent = false;
const std::uint64_t* MmxAlphaTable = nullptr;
const std::uint64_t* MmxBias = nullptr;

namespace {
void* mmxAlphaBlock = nullptr;
bool mmxSetActive = false;
} // namespace

void SelectBlendSet(bool UseMmx) {
#if defined(TESRA_X86)
  if (UseMmx && MmxPresent) {
    CombineColor = mmx::CombineColor;
    CombineColorTo = mmx::CombineColorTo;
    BlendColor = mmx::BlendColor;
    BlendColorTo = mmx::BlendColorTo;
    BlendColorMaster = mmx::BlendColorMaster;
    BlendColorMasterTo = mmx::BlendColorMasterTo;
    BlendSpan = mmx::BlendSpan;
    BlendSpanMaster = mmx::BlendSpanMaster;
    mmxSetActive = true;
    return;
  }
#else
  (void)UseMmx;
#endif
  CombineColor = plain::CombineColor;
  CombineColorTo = plain::CombineColorTo;
  BlendColor = plain::BlendColor;
  BlendColorTo = plain::BlendColorTo;
  BlendColorMaster = plain::BlendColorMaster;
  BlendColorMasterTo = plain::BlendColorMasterTo;
  BlendSpan = plain::BlendSpan;
  BlendSpanMaster = plain::BlendSpanMaster;
  mmxSetActive = false;
}

bool MmxSetActive() { return mmxSetActive; }

void SelectBlendRoutines() {
  MmxPresent = DetectMmx();
  SelectBlendSet(MmxPresent);
}

void BuildMmxAlphaTable() {
  // 256 entries of 8 bytes plus 8 spare bytes, so that the table can start
  // on the next multiple of 8 whatever the block's own alignment.
  mmxAlphaBlock = std::malloc(2056);
  if (mmxAlphaBlock == nullptr) throw std::bad_alloc();
  const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(mmxAlphaBlock) + 7) & ~std::uintptr_t{7};
  auto* table = reinterpret_cast<std::uint32_t*>(aligned);
  for (std::uint32_t i = 0; i < 256; ++i) {
    table[2 * i] = (i << 16) + i;
    table[2 * i + 1] = (i << 16) + i;
  }
  MmxAlphaTable = reinterpret_cast<const std::uint64_t*>(aligned);
  MmxBias = MmxAlphaTable + 128;
}

void FreeMmxAlphaTable() {
  std::free(mmxAlphaBlock);
  mmxAlphaBlock = nullptr;
  MmxAlphaTable = nullptr;
  MmxBias = nullptr;
}

namespace detail {
void StartBlendUnit() {
  SelectBlendRoutines();
  if (MmxPresent) {
    BuildMmxAlphaTable();
#if defined(TESRA_X86)
    mmx::ChooseSpanVariants();
#endif
  }
}
void FinishBlendUnit() {
  if (MmxPresent) FreeMmxAlphaTable();
}
} // namespace detail

} // namespace tesra
