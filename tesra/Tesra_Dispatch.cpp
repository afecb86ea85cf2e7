// Compiled without any instruction-set flag, like Tesra_System.cpp: the
// compiler may place instructions of the flags it is given anywhere in a
// file, and the code that decides which instructions are safe has to run on
// every processor of the family.
#include "tesra/Tesra_Dispatch.h"

#include "tesra/Tesra_System.h"
#include "tesra/Tesra_Target.h"

namespace tesra {

namespace {

TSimdLevel Detect() {
  // CpuHasAvx2 also asks XGETBV whether the operating system saves the wide
  // registers; a processor with AVX2 under a system that does not is an
  // SSE2 machine to us.
  // The AVX-512 level builds on the AVX2 routines, so it needs both.
  if (CpuHasAvx2() && CpuHasAvx512()) return slAvx512;
  if (CpuHasAvx2()) return slAvx2;
  if (CpuHasSse2()) return slSse2;
  return slScalar;
}

} // namespace

TSimdLevel DetectedSimdLevel() {
  static const TSimdLevel detected = Detect();
  return detected;
}

void ClearUpperVectorState() {
#if defined(TESRA_X86)
  // The assembler takes the instruction whatever this file's flags; it runs
  // only where the processor has the wide registers.
  if (DetectedSimdLevel() >= slAvx2) asm volatile("vzeroupper" ::: "memory");
#endif
}

const char* SimdLevelName(TSimdLevel Level) {
  switch (Level) {
  case slScalar: return "scalar";
  case slSse2: return "sse2";
  case slAvx2: return "avx2";
  case slAvx512: return "avx512";
  }
  return "scalar";
}

} // namespace tesra
