/*
 * Builds the shared generator on the first call and returns it thereafter.
 */
#include "app/core/BenchRandom.h"

namespace tesrabench {

TBenchRandom& BenchRandom() {
  static TBenchRandom generator;
  return generator;
}

} // namespace tesrabench
