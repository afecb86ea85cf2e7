// The one place where the library chooses its instruction set. The
// processor is examined once; every unit with vector routines keeps one
// table of routine pointers, filled with the scalar routines first and then
// upgraded by the file of each instruction set (Name_sse2.cpp, _avx2.cpp,
// _avx512.cpp) as far as the chosen level allows. Tests and the terminal
// runner lower the level to compare the variants.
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
// drawing starts, or between runs. Defined with the start-up in
// Tesra_Startup.cpp, the one file that knows every unit's table.
TSimdLevel SelectSimdLevel(TSimdLevel Wanted);
// "scalar", "sse2", "avx2", "avx512".
const char* SimdLevelName(TSimdLevel Level);

// Selects a level for the scope's lifetime, then the one before it.
class TSimdLevelScope {
public:
  explicit TSimdLevelScope(TSimdLevel Level) : FSaved(SimdLevel()) { SelectSimdLevel(Level); }
  ~TSimdLevelScope() { SelectSimdLevel(FSaved); }
  TSimdLevelScope(const TSimdLevelScope&) = delete;
  TSimdLevelScope& operator=(const TSimdLevelScope&) = delete;

private:
  TSimdLevel FSaved;
};

// Clears the upper halves of the 256-bit registers (VZEROUPPER, which also
// clears the upper parts of the 512-bit ones) where the processor has them. Most of the library is SSE2 or base-processor code,
// which some processors run at a fraction of its speed while code built for
// AVX has left those halves set; a program that runs such code between
// calls into the library (another library's drawing, as the side-by-side
// benchmarks do) calls this before handing back to the library.
void ClearUpperVectorState();

} // namespace tesra
