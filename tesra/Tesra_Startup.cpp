// The top of the library: the start-up and finalisation of every unit, in
// the order of their layers, and the choice of the instruction-set level,
// which refills every unit's routine table.
#include "tesra/Tesra_Startup.h"

#include "tesra/Tesra.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_DrawingEx.h"
#include "tesra/Tesra_Theme.h"
#include "tesra/Tesra_Transforms.h"

namespace tesra {

namespace {
// Scalar until the start-up selection: the tables start out scalar too.
TSimdLevel activeLevel = slScalar;
} // namespace

TSimdLevel SimdLevel() { return activeLevel; }

TSimdLevel SelectSimdLevel(TSimdLevel Wanted) {
  const TSimdLevel best = DetectedSimdLevel();
  TSimdLevel level = Wanted < slScalar ? slScalar : Wanted;
  if (level > best) level = best;
  // Blending first: the drawing and transfer tables may take blend routines.
  SelectBlendSpanRoutines(level);
  SelectDrawingRoutines(level);
  SelectTransformRoutines(level);
  activeLevel = level;
  return level;
}

namespace detail {

namespace {
int unitsUsers = 0;
} // namespace

// Start-up in the order of the units: the theme state, the
// blending unit (MMX detection, blend set, MMX table), the bitmap unit,
// then the instruction-set tables of every unit, which need the MMX table.
UnitsInitializer::UnitsInitializer() {
  if (unitsUsers++ == 0) {
    StartThemeState();
    StartBlendUnit();
    StartTesraUnit();
    SelectSimdLevel(DetectedSimdLevel());
  }
}

UnitsInitializer::~UnitsInitializer() {
  if (--unitsUsers == 0) {
    FinishTesraUnit();
    FinishBlendUnit();
    FinishThemeState();
  }
}

} // namespace detail

} // namespace tesra
