// The instruction-set levels a SIMD-versus-scalar test runs at: every level
// this processor has, scalar first, each selected for the whole library.
#pragma once

#include <vector>

#include "tesra/Tesra_Dispatch.h"

namespace simdtest {

inline std::vector<tesra::TSimdLevel> AvailableLevels() {
  std::vector<tesra::TSimdLevel> levels;
  for (int l = tesra::slScalar; l <= tesra::DetectedSimdLevel(); ++l)
    levels.push_back(static_cast<tesra::TSimdLevel>(l));
  return levels;
}

// Selects Level for the scope and puts back the level in force before.
class LevelScope {
public:
  explicit LevelScope(tesra::TSimdLevel Level) : FSaved(tesra::SimdLevel()) { tesra::SelectSimdLevel(Level); }
  ~LevelScope() { tesra::SelectSimdLevel(FSaved); }
  LevelScope(const LevelScope&) = delete;
  LevelScope& operator=(const LevelScope&) = delete;

private:
  tesra::TSimdLevel FSaved;
};

} // namespace simdtest
