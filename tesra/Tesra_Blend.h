// Per-pixel and per-row colour blending, in a plain and an MMX set.
#pragma once

#include <cstdint>

#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_Startup.h"
#include "tesra/Tesra_Target.h"
#include "tesra/Tesra_Types.h"

#if defined(TESRA_X86)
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

// The eight routine variables, copied from one set's table (TBlendSet
// below) by SelectBlendRoutines at start-up. They hold the plain set before
// that, so they are never null. Other routines come in as a table of their
// own (SelectBlendSet), not by writing a variable: the lines and transfers
// take their inline forms by the kind of the table in force.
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

// ---------------------------------------------------------------------------
// Blend sets
// ---------------------------------------------------------------------------

// The blend sets by name: the plain one, the MMX one, and any other a caller
// puts together (a test that records the calls).
enum TBlendSetKind : int { bkPlain, bkMmx, bkCustom };

// The eight routines of one set, which SelectBlendSet copies into the
// eight variables; Name is what reports call it ("plain", "mmx").
struct TBlendSet {
  TBlendSetKind Kind;
  const char* Name;
  TCombineColorProc CombineColor;
  TCombineColorToProc CombineColorTo;
  TBlendColorProc BlendColor;
  TBlendColorToProc BlendColorTo;
  TBlendColorMasterProc BlendColorMaster;
  TBlendColorMasterToProc BlendColorMasterTo;
  TBlendSpanProc BlendSpan;
  TBlendSpanMasterProc BlendSpanMaster;
};

extern const TBlendSet PlainBlendSet;
#if defined(TESRA_X86)
extern const TBlendSet MmxBlendSet;
#endif

// Points the eight variables at the set of that name, so that the sets can
// be compared in one run: bkMmx only while MmxPresent (the plain set
// otherwise), bkCustom not at all (it names no set of the library's).
// MmxPresent keeps what the processor has.
void SelectBlendSet(TBlendSetKind Kind);
// Points the eight variables at Set's routines; Set must outlive its use.
void SelectBlendSet(const TBlendSet& Set);
// The set the eight variables hold, as the last selection left them.
const TBlendSet& ActiveBlendSet();
// True while the eight variables hold the MMX set.
inline bool MmxSetActive() { return ActiveBlendSet().Kind == bkMmx; }

// Selects a blend set for the scope's lifetime, then the one before it.
class TBlendSetScope {
public:
  explicit TBlendSetScope(TBlendSetKind Kind) : FSaved(&ActiveBlendSet()) { SelectBlendSet(Kind); }
  explicit TBlendSetScope(const TBlendSet& Set) : FSaved(&ActiveBlendSet()) { SelectBlendSet(Set); }
  ~TBlendSetScope() { SelectBlendSet(*FSaved); }
  TBlendSetScope(const TBlendSetScope&) = delete;
  TBlendSetScope& operator=(const TBlendSetScope&) = delete;

private:
  const TBlendSet* FSaved;
};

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
// The MMX set: four 16-bit lanes per pixel. Its namespace is named for that
// arithmetic, not for one instruction set: the one-pixel routines are MMX
// code, the spans run it in SSE2, AVX2 or AVX-512 as the level allows, and
// the inline blender below in plain integers. Callable only while
// MmxPresent (the routines read MmxAlphaTable).
namespace lanes {
TColor32 CombineColor(TColor32 X, TColor32 Y, TColor32 W);
void CombineColorTo(TColor32 F, TColor32& B, TColor32 W);
TColor32 BlendColor(TColor32 F, TColor32 B);
void BlendColorTo(TColor32 F, TColor32& B);
TColor32 BlendColorMaster(TColor32 F, TColor32 B, TColor32 M);
void BlendColorMasterTo(TColor32 F, TColor32& B, TColor32 M);
void BlendSpan(const TColor32* Src, TColor32* Dst, int Count);
void BlendSpanMaster(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);

// The span routines above run one of these, the one of the instruction-set
// level in force (SelectBlendSpanRoutines); every
// one gives each pixel exactly as the one-pixel routines would. The Sse2
// forms (Tesra_Blend_sse2.cpp) need DetectedSimdLevel() >= slSse2, the Avx2
// forms (Tesra_Blend_avx2.cpp) slAvx2, the Avx512 forms
// (Tesra_Blend_avx512.cpp) slAvx512.
void BlendSpanScalar(const TColor32* Src, TColor32* Dst, int Count);
void BlendSpanSse2(const TColor32* Src, TColor32* Dst, int Count);
void BlendSpanAvx2(const TColor32* Src, TColor32* Dst, int Count);
void BlendSpanAvx512(const TColor32* Src, TColor32* Dst, int Count);
void BlendSpanMasterScalar(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);
void BlendSpanMasterSse2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);
void BlendSpanMasterAvx2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);
void BlendSpanMasterAvx512(const TColor32* Src, TColor32* Dst, int Count, TColor32 M);
// "AVX-512", "AVX2", "SSE2" or "scalar": the variant BlendSpan and BlendSpanMaster run
// now (scalar on a processor without MMX, where the alpha table is missing).
const char* SpanVariant();

// The table the two span routines above run through: the scalar loops,
// upgraded by the file of each instruction set the level allows, each
// setting what it speeds up.
struct TSpanRoutines {
  TBlendSpanProc Span;
  TBlendSpanMasterProc SpanMaster;
  const char* Variant;
};
void UpgradeSpanRoutinesSse2(TSpanRoutines& R);
void UpgradeSpanRoutinesAvx2(TSpanRoutines& R);
void UpgradeSpanRoutinesAvx512(TSpanRoutines& R);
} // namespace lanes
#endif

// ---------------------------------------------------------------------------
// One colour into many pixels, inline
// ---------------------------------------------------------------------------
//
// The lines blend one colour into every pixel they touch. These are the
// per-pixel rules of each set written out for that case, so that a line
// takes no call per pixel: Over(B) is BlendColorTo(F, B) and Master(B, M) is
// BlendColorMasterTo(F, B, M) of the set, bit for bit (the tests hold them
// to the routines at every alpha and master). The parts that depend on F
// alone are worked out once.

namespace plain {
class TColorBlender {
public:
  explicit TColorBlender(TColor32 F)
      : FF(F),
        FA(F >> 24),
        FFixedPart(ScaleRedBlue(F, F >> 24) + ScaleAlphaGreen(F, F >> 24)),
        FRest((F >> 24) ^ 255u) {}
  // The tests of FA are the same for every pixel of a line, so they cost
  // next to nothing.
  void Over(TColor32& B) const {
    if (FA == 0) return;
    if (FA == 255) {
      B = FF;
      return;
    }
    Mixed(B);
  }
  // Over for an alpha of 1 to 254, for callers that test it once.
  TColor32 Alpha() const { return FA; }
  void Mixed(TColor32& B) const { B = FFixedPart + ScaleRedBlue(B, FRest) + ScaleAlphaGreen(B, FRest); }
  void Master(TColor32& B, TColor32 M) const {
    if (FA == 0) return;
    const TColor32 W = ((M + 1) * FA) >> 8;
    if (W == 0) return;
    const TColor32 V = W ^ 255u;
    B = ScaleRedBlue(FF, W) + ScaleGreen(FF, W) + ScaleRedBlue(B, V) + ScaleGreen(B, V);
  }

  // Two channels per multiplication, as the plain routines compute them:
  // red and blue (or alpha and green, or green alone) times W, rounded.
  static TColor32 ScaleRedBlue(TColor32 C, TColor32 W) {
    return (((C & 0x00FF00FFu) * W + 0x00800080u) & 0xFF00FF00u) >> 8;
  }
  static TColor32 ScaleAlphaGreen(TColor32 C, TColor32 W) {
    return (((C & 0xFF00FF00u) >> 8) * W + 0x00800080u) & 0xFF00FF00u;
  }
  static TColor32 ScaleGreen(TColor32 C, TColor32 W) {
    return (((C & 0xFF00FF00u) >> 8) * W + 0x00800080u) & 0x0000FF00u;
  }

private:
  TColor32 FF, FA, FFixedPart, FRest;
};
} // namespace plain

namespace lanes {
// Q(f, b, W) = (256 b + (f - b) W + 128) >> 8 with a true value within
// 128..65408, so two channels share one 32-bit word: the arithmetic is
// linear, a lane's negative f - b borrows from the lane above and the
// product gives it back, and every lane's sum ends inside its 16 bits. The
// 16-bit wrap of the lane arithmetic never shows.
class TColorBlender {
public:
  explicit TColorBlender(TColor32 F)
      : FF(F), FRedBlue(F & 0x00FF00FFu), FAlphaGreen((F >> 8) & 0x00FF00FFu), FA(F >> 24) {}
  void Over(TColor32& B) const {
    if (FA == 0) return;
    if (FA == 255) {
      B = FF;
      return;
    }
    Mixed(B);
  }
  // Over for an alpha of 1 to 254, for callers that test it once.
  TColor32 Alpha() const { return FA; }
  void Mixed(TColor32& B) const { B = Mix(B, FA); }
  void Master(TColor32& B, TColor32 M) const {
    if (FA == 0) return;
    const TColor32 W = ((M + 1) * FA) >> 8;
    if (W == 0) return;
    B = Mix(B, W);
  }

private:
  TColor32 Mix(TColor32 B, TColor32 W) const {
    const TColor32 redBlue = B & 0x00FF00FFu, alphaGreen = (B >> 8) & 0x00FF00FFu;
    return ((((redBlue << 8) + (FRedBlue - redBlue) * W + 0x00800080u) >> 8) & 0x00FF00FFu) |
           (((alphaGreen << 8) + (FAlphaGreen - alphaGreen) * W + 0x00800080u) & 0xFF00FF00u);
  }
  TColor32 FF, FRedBlue, FAlphaGreen, FA;
};
} // namespace lanes

// Refills the span table for Level (SelectSimdLevel calls it for every unit).
void SelectBlendSpanRoutines(TSimdLevel Level);

namespace detail {
void StartBlendUnit();
void FinishBlendUnit();
} // namespace detail

} // namespace tesra
