#include "tesra/Tesra_Blend.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_System.h"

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
inline TColor32 MixColor(TColor32 F, TColor32 B, TColor32 W) {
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
  B = MixColor(F, B, W);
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
  return MixColor(F, B, W);
}

void BlendColorMasterTo(TColor32 F, TColor32& B, TColor32 M) {
  const TColor32 A = F >> 24;
  if (A == 0) return;
  const TColor32 W = ((M + 1) * A) >> 8;
  if (W == 0) return;
  B = MixColor(F, B, W);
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
namespace lanes {
namespace {

// A colour's four bytes widened to four 16-bit lanes.
inline __m64 Lanes(TColor32 C) { return _mm_unpacklo_pi8(_mm_cvtsi32_si64(static_cast<int>(C)), _mm_setzero_si64()); }

// Four copies of a weight given as a number: one load, no shuffle.
inline __m64 TableWeight(TColor32 W) { return *reinterpret_cast<const __m64*>(MmxAlphaTable + W); }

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

inline TColor32 MixQ(TColor32 F, TColor32 B, TColor32 W) { return MixQ(Lanes(F), Lanes(B), TableWeight(W)); }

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
  for (int i = 0; i < Count; ++i) lanes::BlendColorTo(Src[i], Dst[i]);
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
// The MMX set: the span table
// ===========================================================================

namespace {
// Filled by SelectBlendSpanRoutines; scalar until then (and on a processor
// without MMX, where the vector spans' alpha table does not exist).
constexpr TSpanRoutines ScalarSpans = {BlendSpanScalar, BlendSpanMasterScalar, "scalar"};
constinit TSpanRoutines spans = ScalarSpans;
} // namespace

void BlendSpan(const TColor32* Src, TColor32* Dst, int Count) { spans.Span(Src, Dst, Count); }
void BlendSpanMaster(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  spans.SpanMaster(Src, Dst, Count, M);
}

const char* SpanVariant() { return spans.Variant; }

} // namespace lanes
#endif

// ===========================================================================
// Routine variables, selection and the MMX alpha table
// ===========================================================================

constinit const TBlendSet PlainBlendSet = {
    bkPlain,
    "plain",
    plain::CombineColor,
    plain::CombineColorTo,
    plain::BlendColor,
    plain::BlendColorTo,
    plain::BlendColorMaster,
    plain::BlendColorMasterTo,
    plain::BlendSpan,
    plain::BlendSpanMaster,
};

#if defined(TESRA_X86)
constinit const TBlendSet MmxBlendSet = {
    bkMmx,
    "mmx",
    lanes::CombineColor,
    lanes::CombineColorTo,
    lanes::BlendColor,
    lanes::BlendColorTo,
    lanes::BlendColorMaster,
    lanes::BlendColorMasterTo,
    lanes::BlendSpan,
    lanes::BlendSpanMaster,
};
#endif

// The plain set until the start-up selection, so that they are never null.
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
const TBlendSet* activeSet = &PlainBlendSet;
} // namespace

void SelectBlendSet(const TBlendSet& Set) {
  CombineColor = Set.CombineColor;
  CombineColorTo = Set.CombineColorTo;
  BlendColor = Set.BlendColor;
  BlendColorTo = Set.BlendColorTo;
  BlendColorMaster = Set.BlendColorMaster;
  BlendColorMasterTo = Set.BlendColorMasterTo;
  BlendSpan = Set.BlendSpan;
  BlendSpanMaster = Set.BlendSpanMaster;
  activeSet = &Set;
}

void SelectBlendSet(TBlendSetKind Kind) {
#if defined(TESRA_X86)
  if (Kind == bkMmx && MmxPresent) {
    SelectBlendSet(MmxBlendSet);
    return;
  }
#else
  (void)Kind;
#endif
  SelectBlendSet(PlainBlendSet);
}

const TBlendSet& ActiveBlendSet() { return *activeSet; }

void SelectBlendRoutines() {
  MmxPresent = DetectMmx();
  SelectBlendSet(MmxPresent ? bkMmx : bkPlain);
}

void SelectBlendSpanRoutines(TSimdLevel Level) {
#if defined(TESRA_X86)
  lanes::TSpanRoutines R = lanes::ScalarSpans;
  if (MmxAlphaTable != nullptr) {
    if (Level >= slSse2) lanes::UpgradeSpanRoutinesSse2(R);
    if (Level >= slAvx2) lanes::UpgradeSpanRoutinesAvx2(R);
    if (Level >= slAvx512) lanes::UpgradeSpanRoutinesAvx512(R);
  }
  lanes::spans = R;
#else
  (void)Level;
#endif
}

void BuildMmxAlphaTable() {
  // 256 entries of 8 bytes plus 8 spare bytes, so that the table can start
  // on the next multiple of 8 whatever the block's own alignment.
  constexpr std::size_t EntryBytes = 8;
  constexpr std::size_t AlignmentSlack = 8;
  constexpr std::size_t AlphaBlockBytes = 256 * EntryBytes + AlignmentSlack; // 2056
  mmxAlphaBlock = std::malloc(AlphaBlockBytes);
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
  }
}
void FinishBlendUnit() {
  if (MmxPresent) FreeMmxAlphaTable();
}
} // namespace detail

} // namespace tesra
