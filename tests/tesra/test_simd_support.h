// The instruction-set levels a SIMD-versus-scalar test runs at: every level
// this processor has, scalar first, each selected for the whole library;
// and a fixture for tests of one level, skipped with the reason where the
// processor lacks it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tesra/Tesra_Dispatch.h"

namespace simdtest {

inline std::vector<tesra::TSimdLevel> AvailableLevels() {
  std::vector<tesra::TSimdLevel> levels;
  for (int l = tesra::slScalar; l <= tesra::DetectedSimdLevel(); ++l)
    levels.push_back(static_cast<tesra::TSimdLevel>(l));
  return levels;
}

// Every level the library has, whether this processor has it or not.
inline std::vector<tesra::TSimdLevel> AllLevels() {
  std::vector<tesra::TSimdLevel> levels;
  for (int l = tesra::slScalar; l <= tesra::slAvx512; ++l) levels.push_back(static_cast<tesra::TSimdLevel>(l));
  return levels;
}

// Why the routines of Level cannot run on this processor; empty where they can.
inline std::string MissingLevelText(tesra::TSimdLevel Level) {
  if (Level <= tesra::DetectedSimdLevel()) return {};
  std::string text =
      std::string("this processor (or its operating system) lacks the ") + tesra::SimdLevelName(Level) + " level";
  if (Level == tesra::slAvx512)
    return text +
           " (AVX-512 F, BW and VL with the opmask and all ZMM state saved in XCR0): its routines were not run here; "
           "the avx512-emulated build runs them on an emulation of the instructions";
  return text + ": its routines were not run here";
}

// A test run once per level of AllLevels() (instantiate it with
// INSTANTIATE_TEST_SUITE_P(Levels, Fixture, LevelValues(), LevelParamName)),
// with its level selected, or skipped with MissingLevelText.
class LevelTest : public ::testing::TestWithParam<tesra::TSimdLevel> {
protected:
  void SetUp() override {
    const std::string missing = MissingLevelText(GetParam());
    if (!missing.empty()) GTEST_SKIP() << missing;
    FScope.emplace(GetParam());
  }
  void TearDown() override { FScope.reset(); }
  tesra::TSimdLevel Level() const { return GetParam(); }

private:
  std::optional<tesra::TSimdLevelScope> FScope;
};

inline auto LevelValues() { return ::testing::ValuesIn(AllLevels()); }
inline std::string LevelParamName(const ::testing::TestParamInfo<tesra::TSimdLevel>& Info) {
  return tesra::SimdLevelName(Info.param);
}

} // namespace simdtest
