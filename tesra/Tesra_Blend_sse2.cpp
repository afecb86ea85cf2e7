// The MMX set's spans, four pixels per instruction.
#include "tesra/Tesra_Blend_simd.h"

namespace tesra {
namespace lanes {

void BlendSpanSse2(const TColor32* Src, TColor32* Dst, int Count) {
  if (Count <= 0) return;
  // Decided before the first store, so the scalar routine receives the whole span untouched.
  if (DstTrailsSrc(Src, Dst, 4)) {
    BlendSpanScalar(Src, Dst, Count);
    return;
  }
  const __m128i bias = LoadBiasBytes();
  int i = 0;
  // With Count = 10 the groups start at 0 and 4, and i = 8 leaves two pixels for the tail, which
  // gets at most three.
  for (; i + 4 <= Count; i += 4) BlendFourStep(Src + i, Dst + i, bias);
  BlendTail(Src + i, Dst + i, Count - i, bias);
}

void BlendSpanMasterSse2(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  if (Count <= 0) return;
  if (DstTrailsSrc(Src, Dst, 4)) {
    BlendSpanMasterScalar(Src, Dst, Count, M);
    return;
  }
  const __m128i bias = LoadBiasBytes();
  // M indexes the table unchecked, so callers must keep it in range; the entry serves the whole
  // span.
  const __m128i master = LoadLanes128(MmxAlphaTable + M);
  int i = 0;
  for (; i + 4 <= Count; i += 4) BlendFourMasterStep(Src + i, Dst + i, master, bias);
  BlendTailMaster(Src + i, Dst + i, Count - i, master, bias);
}

// Replaces every member of R, so it must run before a higher level's upgrade, not after.
void UpgradeSpanRoutinesSse2(TSpanRoutines& R) { R = {BlendSpanSse2, BlendSpanMasterSse2, "SSE2"}; }

} // namespace lanes
} // namespace tesra
