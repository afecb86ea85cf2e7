/*
 * Runs BenchArguments on made-up command lines and checks both what it returns and what it changes
 * in the library. The fixture turns strings into an argv, passes its defaults along and hands the
 * result back as strings. The tests then read the SIMD level and blend set, which are process-wide
 * state, so the fixture's scope members restore them after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/BenchOptions.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"

namespace tesrabench {
namespace {

// BenchArguments over a command line given as strings; the library's
// choices are put back afterwards.
class BenchOptionsTest : public ::testing::Test {
protected:
  std::vector<std::string> Arguments(std::vector<std::string> CommandLine) {
    FStorage = std::move(CommandLine);
    FStorage.insert(FStorage.begin(), "bench");
    std::vector<char*> argv;
    // Pointers are taken only once "bench" is in place: the insert moves the strings, which would
    // leave earlier pointers dangling. The member keeps the characters alive after the call.
    for (std::string& argument : FStorage) argv.push_back(argument.data());
    const std::vector<char*> result = BenchArguments(static_cast<int>(argv.size()), argv.data(), FDefaults);
    return std::vector<std::string>(result.begin(), result.end());
  }

  std::vector<std::string> FDefaults = {"--benchmark_repetitions=9"};

private:
  std::vector<std::string> FStorage;
  // Each selects what is in force now and puts it back when the test ends,
  // whatever the options chose meanwhile.
  const tesra::TBlendSetScope FBlendSet{tesra::ActiveBlendSet()};
  const tesra::TSimdLevelScope FLevel{tesra::SimdLevel()};
};

TEST_F(BenchOptionsTest, TakesOurOptionsOutAndLeavesTheRestAfterTheDefaults) {
  // "--simd scalar" disappears as two arguments. The caller's repetitions=3 does not replace the
  // default 9 but stays behind it.
  EXPECT_EQ(Arguments({"--benchmark_filter=Flip", "--simd", "scalar", "--plain-blend", "--benchmark_repetitions=3"}),
            (std::vector<std::string>{"bench", "--benchmark_repetitions=9", "--benchmark_filter=Flip",
                                      "--benchmark_repetitions=3"}));
  EXPECT_EQ(tesra::SimdLevel(), tesra::slScalar);
  EXPECT_FALSE(tesra::MmxSetActive());
}

TEST_F(BenchOptionsTest, AcceptsTheOlderBlendSetSpelling) {
  EXPECT_EQ(Arguments({"--blend-set=plain", "--simd=scalar"}),
            (std::vector<std::string>{"bench", "--benchmark_repetitions=9"}));
  EXPECT_FALSE(tesra::MmxSetActive());
  EXPECT_EQ(tesra::SimdLevel(), tesra::slScalar);
  tesra::SelectBlendSet(tesra::bkMmx);
  // Records what direct selection gives instead of assuming true, so the option is held to the
  // same outcome.
  const bool mmx = tesra::MmxSetActive();
  Arguments({"--blend-set=mmx"});
  EXPECT_EQ(tesra::MmxSetActive(), mmx);
}

TEST_F(BenchOptionsTest, RefusesWhatTheRunnerRefusesWithStatusTwo) {
  struct Case {
    std::vector<std::string> Arguments;
    const char* Message;
  };
  const Case cases[] = {
      {{"--simd=mmx"}, "bench: --simd: 'mmx' is not one of scalar, sse2, avx2"},
      {{"--simd"}, "bench: --simd needs a value"},
      {{"--plain-blend=yes"}, "bench: --plain-blend takes no value"},
      {{"--blend-set=fast"}, "bench: --blend-set: 'fast' is not one of plain, mmx"},
  };
  // EXPECT_EXIT runs the call in a child process, so its exit leaves this loop running. The
  // message is matched as a regular expression against stderr.
  for (const Case& c : cases)
    EXPECT_EXIT(Arguments(c.Arguments), ::testing::ExitedWithCode(2), c.Message) << c.Arguments[0];
}

} // namespace
} // namespace tesrabench
