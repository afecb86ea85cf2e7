// Word-level fill, copy, clamp, shift and rounding-division routines.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tesra/Tesra_Startup.h"
#include "tesra/Tesra_Target.h"
#include "tesra/Tesra_Types.h"

#if defined(TESRA_X86)
#include <xmmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TESRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESRA_ADDRESS_SANITIZER 1
#endif
#endif

namespace tesra {

// Stores Value into Count consecutive words from Dest upward; nothing when Count <= 0.
inline void FillColors(TColor32* Dest, int Count, TColor32 Value) {
  if (Count <= 0) return;
#if defined(TESRA_X86) && !defined(TESRA_ADDRESS_SANITIZER)
  // One repeated store: the string instruction is the block fill the
  // processor optimises best, with no per-word test.
  void* d = Dest;
  std::size_t n = static_cast<std::size_t>(Count);
  asm volatile("rep stosl" : "+D"(d), "+c"(n) : "a"(Value) : "memory");
#else
  // Under AddressSanitizer the stores must be visible to it, which the
  // string instruction is not.
  for (int i = 0; i < Count; ++i) Dest[i] = Value;
#endif
}

// Copies Count words from Source to Dest in ascending order; nothing when
// Dest equals Source or Count <= 0. The ranges may overlap only when Dest
// lies below Source.
inline void MoveColors(const TColor32* Source, TColor32* Dest, int Count) {
  if (Count <= 0 || Dest == Source) return;
  // memmove copies as if through a buffer, which equals the ascending word
  // copy for every overlap the callers may use (Dest below Source).
  std::memmove(Dest, Source, static_cast<std::size_t>(Count) * sizeof(TColor32));
}

// Min when Value < Min; otherwise Max when Value > Max; otherwise Value.
inline int ClampInt(int Value, int Min, int Max) {
  if (Value < Min) return Min;
  if (Value > Max) return Max;
  return Value;
}

// Arithmetic shifts (round towards minus infinity); C++20 defines >> on
// negative values as arithmetic.
inline int SignedShr8(int Value) { return Value >> 8; }
inline int SignedShr9(int Value) { return Value >> 9; }

// A x B / C with a 64-bit product, rounded half away from zero; -1 when C is
// 0 or the quotient does not fit in 31 bits.
int MulDivRound(int A, int B, int C);

// Round to nearest, ties to even, of a single to a 32-bit integer. The caller
// keeps the value in range (out of range gives 0x80000000 on x86).
inline std::int32_t RoundSingle(float X) {
#if defined(TESRA_X86)
  // cvtss2si rounds by MXCSR, which is to-nearest-even unless changed.
  return _mm_cvtss_si32(_mm_set_ss(X));
#else
  return static_cast<std::int32_t>(std::nearbyint(X));
#endif
}

// Round to nearest, ties to even, saturated to the 32-bit range (NaN gives
// the lowest value): for the clipped forms, whose callers may pass anything.
inline std::int32_t RoundSingleSaturated(float X) {
  if (!(X > -2147483648.0f)) return INT32_MIN;
  if (X >= 2147483648.0f) return INT32_MAX;
  return RoundSingle(X);
}

} // namespace tesra
