// Per-pixel and per-row colour blending, in a plain and an MMX set.
#pragma once

#include <cstdint>

#include "tesra/Tesra_System.h"
#include "tesra/Tesra_Types.h"

#if defined(__x86_64__) || defined(__i386__)
#define TESRA_X86 1
#include <mmintrin.h>
#endif

namespace tesra {

using TCombineColorProc = TColor32 (*)(TColor32 X, TColor32 Y, TColor32 W);
using TCombineColorToProc = void (*)(TColor32 F, TColor32& B, TColor32 W);
using TBlendColorProc = TColor32 (*)(TColor32 F, TColor32 B);
using TBlendColorToProc = void (*)(TColor32 F, TColor32& B);
using TBlendColorMasterProc = TColor32 (*)(TColor32 F, TColor32 B, TColor32 M);
using TBlendColorMasterToProc = void (*)(TColor32 F, TColor32& B, TColor32 M);
using TBlendSpanProc = void (*)(const TColor32* Src, TColor32* Dst, int Count);
using TBlendSpanMasterProc = void (*)(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);

// The eight routine variables, pointed at one set by SelectBlendRoutines at
// start-up. They hold the plain set before that, so they are never null.
extern TCombineColorProc CombineColor;
extern TCombineColorToProc CombineColorTo;
extern TBlendColorProc BlendColor;
extern TBlendColorToProc BlendColorTo;
extern TBlendColorMasterProc BlendColorMaster;
extern TBlendColorMasterToProc BlendColorMasterTo;
extern TBlendSpanProc BlendSpan;
extern TBlendSpanMasterProc BlendSpanMaster;

// The processor has MMX (DetectMmx), set by SelectBlendRoutines.
extern bool MmxPresent;

// 256 entries of four 16-bit copies of the entry's index, aligned to 8;
// null unless MmxPresent.
extern const std::uint64_t* MmxAlphaTable;
// Entry 128 of MmxAlphaTable: the rounding bias of every MMX routine.
extern const std::uint64_t* MmxBias;

void SelectBlendRoutines();
void BuildMmxAlphaTable();
void FreeMmxAlphaTable();

// Points the eight variables at the MMX set (UseMmx, allowed only while
// MmxPresent) or at the plain set, so that the two can be compared in one
// run. MmxPresent keeps what the processor has.
void SelectBlendSet(bool UseMmx);
// True while the eight variables hold the MMX set.
bool MmxSetActive();

// Ends a series of blend calls: clears the MMX state so that floating-point
// arithmetic works again.
inline void BlendFinish() {
#if defined(TESRA_X86)
  if (MmxPresent) _mm_empty();
#endif
}

// The plain set: 32-bit integer code, two channels per multiplication.
namespace plain {
TColor32 CombineColor(TColor32 X, TColor32 Y, TColor32 W);
void CombineColorTo(TColor32 F, TColor32& B, TColor32 W);
TColor32 BlendColor(TColor32 F, TColor32 B);
void BlendColorTo(TColor32 F, TColor32& B);
TColor32 BlendColorMaster(TColor32 F, TColor32 B, TColor32 M);
void BlendColorMasterTo(TColor32 F, TColor32& B, TColor32 M);
void BlendSpan(const TColor32* Src, TColor32* Dst, int Count);
void BlendSpanMaster(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);
} // namespace plain

#if defined(TESRA_X86)
// The MMX set: four 16-bit lanes per pixel. Callable only while MmxPresent
// (the routines read MmxAlphaTable).
namespace mmx {
TColor32 CombineColor(TColor32 X, TColor32 Y, TColor32 W);
void CombineColorTo(TColor32 F, TColor32& B, TColor32 W);
TColor32 BlendColor(TColor32 F, TColor32 B);
void BlendColorTo(TColor32 F, TColor32& B);
TColor32 BlendColorMaster(TColor32 F, TColor32 B, TColor32 M);
void BlendColorMasterTo(TColor32 F, TColor32& B, TColor32 M);
void BlendSpan(const TColor32* Src, TColor32* Dst, int Count);
void BlendSpanMaster(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);

// The span routines above run one of these, chosen once at start-up from
// what the processor has; every one gives each pixel exactly as the
// one-pixel routines would. The Sse2 forms need CpuHasSse2, the Avx2 forms
// CpuHasAvx2.
void BlendSpanScalar(const TColor32* Src, TColor32* Dst, int Count);
void BlendSpanSse2(const TColor32* Src, TColor32* Dst, int Count);
void BlendSpanAvx2(const TColor32* Src, TColor32* Dst, int Count);
void BlendSpanMasterScalar(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);
void BlendSpanMasterSse2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);
void BlendSpanMasterAvx2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);
// "AVX2", "SSE2" or "scalar": the variant BlendSpan and BlendSpanMaster run.
const char* SpanVariant();
} // namespace mmx
#endif

namespace detail {
void StartBlendUnit();
void FinishBlendUnit();
} // namespace detail

} // namespace tesra
