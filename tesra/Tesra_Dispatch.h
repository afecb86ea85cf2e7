// The one place where the library chooses its instruction set. The
// processor is examined once; every unit with vector routines keeps one
// table of routine pointers, filled with the scalar routines first and then
// upgraded to SSE2, AVX2 and AVX-512 as far as the chosen level allows. Tests and the
// terminal runner lower the level to compare the variants.
#pragma once

namespace tesra {

// slAvx512 stands for AVX-512 F, BW and VL together, on top of AVX2.
enum TSimdLevel : int { slScalar, slSse2, slAvx2, slAvx512 };

// The best level this processor and operating system support (AVX2 and
// AVX-512 only where XGETBV reports that their registers are saved).
TSimdLevel DetectedSimdLevel();
// The level the routine tables are filled for now.
TSimdLevel SimdLevel();
// Refills every unit's table for Wanted, lowered to DetectedSimdLevel();
// returns the level in force afterwards. Not thread-safe: call it before
// drawing starts, or between runs.
TSimdLevel SelectSimdLevel(TSimdLevel Wanted);
// "scalar", "sse2", "avx2", "avx512".
const char* SimdLevelName(TSimdLevel Level);

// Clears the upper halves of the 256-bit registers (VZEROUPPER, which also
// clears the upper parts of the 512-bit ones) where the processor has them. Most of the library is SSE2 or base-processor code,
// which some processors run at a fraction of its speed while code built for
// AVX has left those halves set; a program that runs such code between
// calls into the library (another library's drawing, as the side-by-side
// benchmarks do) calls this before handing back to the library.
void ClearUpperVectorState();

// Each unit's refill, called by SelectSimdLevel in this order (and once at
// start-up with DetectedSimdLevel()).
void SelectBlendRoutines(TSimdLevel Level);
void SelectDrawingRoutines(TSimdLevel Level);
void SelectTransformRoutines(TSimdLevel Level);

} // namespace tesra
