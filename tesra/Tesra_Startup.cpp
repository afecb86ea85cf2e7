// The top of the library: the start-up and finalisation of every unit, in
// the order of their layers.
#include "tesra/Tesra_Startup.h"

#include "tesra/Tesra.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_Theme.h"

namespace tesra {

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
