// Stand-in for the dispatch unit until it lands: detects the level and
// refills the transfer routines only.
#include "tesra/Tesra_Dispatch.h"

#include "tesra/Tesra_System.h"

namespace tesra {

namespace {
TSimdLevel currentLevel = slScalar;
} // namespace

TSimdLevel DetectedSimdLevel() {
  if (CpuHasAvx2()) return slAvx2;
  if (CpuHasSse2()) return slSse2;
  return slScalar;
}

TSimdLevel SimdLevel() { return currentLevel; }

TSimdLevel SelectSimdLevel(TSimdLevel Wanted) {
  currentLevel = Wanted < DetectedSimdLevel() ? Wanted : DetectedSimdLevel();
  SelectTransformRoutines(currentLevel);
  return currentLevel;
}

const char* SimdLevelName(TSimdLevel Level) {
  switch (Level) {
  case slScalar: return "scalar";
  case slSse2: return "sse2";
  case slAvx2: return "avx2";
  }
  return "scalar";
}

namespace {
const bool started = (SelectSimdLevel(DetectedSimdLevel()), true);
} // namespace

} // namespace tesra
