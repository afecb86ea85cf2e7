#include "tesra/Tesra.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_System.h"
#include "tesra/Tesra_Target.h"

namespace tesra {
namespace {

// What this file's own start-up saw. Its initializer runs during static
// initialisation, in whatever order the linker put the units: the library
// must have started before it all the same.
struct SeenAtStartUp {
  bool Mmx;
  std::uint8_t Gamma1, Gamma128, Gamma255;
  HFONT Font;
  bool BitmapWorked;
};

SeenAtStartUp LookAtTheLibrary() {
  SeenAtStartUp seen{MmxPresent, GammaTable[1], GammaTable[128], GammaTable[255], StockFont, false};
  TBitmap32 bitmap;
  bitmap.SetSize(3, 2);
  seen.BitmapWorked = bitmap.Bits != nullptr && bitmap.Bits[5] == 0;
  return seen;
}

const SeenAtStartUp seenAtStartUp = LookAtTheLibrary();

TEST(UnitStartUp, IsDoneBeforeAnotherUnitsStaticInitializerRuns) {
  EXPECT_EQ(seenAtStartUp.Mmx, DetectMmx());
  EXPECT_EQ(seenAtStartUp.Gamma1, 5);
  EXPECT_EQ(seenAtStartUp.Gamma128, 157);
  EXPECT_EQ(seenAtStartUp.Gamma255, 255);
  EXPECT_NE(seenAtStartUp.Font, nullptr);
  EXPECT_TRUE(seenAtStartUp.BitmapWorked);
}

TEST(UnitStartUp, ChoseTheBlendRoutinesByTheProcessor) {
  EXPECT_EQ(MmxPresent, DetectMmx());
  EXPECT_EQ(MmxSetActive(), MmxPresent);
  EXPECT_EQ(MmxAlphaTable != nullptr, MmxPresent);
}

TEST(DetectMmx, NeedsTheIdentificationInstructionFamilyFiveAndBit23) {
  struct Case {
    bool Cpuid;
    std::uint32_t Signature, FeatureFlags;
    bool Mmx;
  };
  constexpr std::uint32_t mmxBit = 1u << 23;
  const Case cases[] = {
      {false, 0x00000543u, mmxBit, false},                                        // no identification instruction
      {true, 0x00000480u, mmxBit, false},                                         // family 4, even with the bit set
      {true, 0x00000480u, 0xFFFFFFFFu, false}, {true, 0x00000543u, mmxBit, true}, // family 5
      {true, 0x00000543u, ~mmxBit, false},     {true, 0x000006F6u, 0x0383FBFFu, true}, // family 6 with its usual flags
      {true, 0x00A00F11u, 0x178BFBFFu, true}, // extended family: bits 8..11 read 15
      {true, 0x0FF00380u, mmxBit, false},     // the extended family bits do not count
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetectMmxFrom(c.Cpuid, c.Signature, c.FeatureFlags), c.Mmx) << std::hex << c.Signature;
}

TEST(DetectMmx, ReadsThisProcessor) {
#if defined(TESRA_X86_64)
  // Every x86-64 processor identifies itself, is family 6 or 15 in the low
  // family bits, and has MMX and SSE2.
  EXPECT_TRUE(CpuidPresent());
  const std::uint32_t family = (ProcessorSignature() >> 8) & 0xFu;
  EXPECT_TRUE(family == 6 || family == 15) << family;
  EXPECT_NE(ProcessorFeatureFlags() & (1u << 23), 0u);
  EXPECT_TRUE(DetectMmx());
  EXPECT_TRUE(CpuHasSse2());
#elif !defined(TESRA_X86)
  EXPECT_FALSE(CpuidPresent());
  EXPECT_EQ(ProcessorSignature(), 0u);
  EXPECT_EQ(ProcessorFeatureFlags(), 0u);
  EXPECT_FALSE(DetectMmx());
#endif
  if (CpuHasAvx2()) {
    EXPECT_TRUE(CpuHasSse2());
  }
  EXPECT_NE(ProcessorName()[0], '\0');
}

// ---------------------------------------------------------------------------
// Instruction-set levels
// ---------------------------------------------------------------------------

TEST(SimdLevel, StartUpSelectsTheDetectedLevel) {
  EXPECT_EQ(SimdLevel(), DetectedSimdLevel());
#if defined(TESRA_X86_64)
  EXPECT_GE(DetectedSimdLevel(), slSse2) << "every x86-64 processor has SSE2";
#endif
  EXPECT_EQ(DetectedSimdLevel() >= slAvx2, CpuHasAvx2());
  EXPECT_EQ(DetectedSimdLevel() == slAvx512, CpuHasAvx2() && CpuHasAvx512());
}

#if defined(__linux__) && defined(TESRA_X86)
// The kernel lists a processor flag only where it also saves the state the
// extension needs, which makes its list a second opinion on the detection.
TEST(SimdLevel, Avx512DetectionAgreesWithTheKernelsFlags) {
#if defined(TESRA_EMULATED_AVX512)
  GTEST_SKIP() << "this build runs its AVX-512 routines on AVX2 and reports the level wherever AVX2 is";
#endif
  std::ifstream cpuinfo("/proc/cpuinfo");
  if (!cpuinfo) GTEST_SKIP() << "no /proc/cpuinfo to compare with";
  std::string line;
  std::set<std::string> flags;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string word; words >> word;) flags.insert(word);
    break;
  }
  const bool listed = flags.count("avx512f") && flags.count("avx512bw") && flags.count("avx512vl");
  EXPECT_EQ(CpuHasAvx512(), listed);
}
#endif

// The AVX-512 level needs the three extensions and the system's saving of
// the opmask and of both parts of the 512-bit register file (bits 5 to 7 of
// XCR0) besides the SSE and AVX state; each missing piece refuses it.
TEST(SimdLevel, Avx512IsTrustedOnlyWithItsRegisterStateSaved) {
  constexpr std::uint32_t F = 1u << 16, BW = 1u << 30, VL = 1u << 31;
  constexpr std::uint64_t Sse = 1u << 1, Avx = 1u << 2, Opmask = 1u << 5, ZmmHi256 = 1u << 6, Hi16Zmm = 1u << 7;
  constexpr std::uint64_t AllState = 1u | Sse | Avx | Opmask | ZmmHi256 | Hi16Zmm;
  const struct {
    const char* Name;
    bool Osxsave;
    std::uint64_t Xcr0;
    std::uint32_t Leaf7Ebx;
    bool Usable;
  } cases[] = {
      {"everything", true, AllState, F | BW | VL, true},
      {"everything, other bits set too", true, AllState | (1u << 9), 0xFFFFFFFFu, true},
      {"no XSAVE in the system", false, AllState, F | BW | VL, false},
      {"no opmask state", true, AllState & ~Opmask, F | BW | VL, false},
      {"no ZMM_Hi256 state", true, AllState & ~ZmmHi256, F | BW | VL, false},
      {"no Hi16_ZMM state", true, AllState & ~Hi16Zmm, F | BW | VL, false},
      {"no AVX state", true, AllState & ~Avx, F | BW | VL, false},
      {"no SSE state", true, AllState & ~Sse, F | BW | VL, false},
      {"AVX and SSE state only", true, 1u | Sse | Avx, F | BW | VL, false},
      {"no AVX512F", true, AllState, BW | VL, false},
      {"no AVX512BW", true, AllState, F | VL, false},
      {"no AVX512VL", true, AllState, F | BW, false},
      {"no extensions", true, AllState, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Avx512UsableFrom(c.Osxsave, c.Xcr0, c.Leaf7Ebx), c.Usable) << c.Name;
}

TEST(SimdLevel, SelectionIsLoweredToWhatTheProcessorHas) {
  const TSimdLevel detected = DetectedSimdLevel();
  const struct {
    TSimdLevel Wanted;
    TSimdLevel Expected;
  } cases[] = {
      {slScalar, slScalar},
      {slSse2, detected < slSse2 ? detected : slSse2},
      {slAvx2, detected < slAvx2 ? detected : slAvx2},
      {slAvx512, detected},
      {slSse2, detected < slSse2 ? detected : slSse2}, // back down from the top
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelectSimdLevel(c.Wanted), c.Expected) << SimdLevelName(c.Wanted);
    EXPECT_EQ(SimdLevel(), c.Expected);
  }
  SelectSimdLevel(detected);
  EXPECT_EQ(SimdLevel(), detected);
}

// Nested scopes, each putting back the level of the one outside it.
TEST(SimdLevel, AScopeSelectsALevelAndPutsTheOneBeforeBack) {
  const TSimdLevel before = SimdLevel();
  {
    const TSimdLevelScope outer(slScalar);
    EXPECT_EQ(SimdLevel(), slScalar);
    {
      const TSimdLevelScope inner(DetectedSimdLevel());
      EXPECT_EQ(SimdLevel(), DetectedSimdLevel());
    }
    EXPECT_EQ(SimdLevel(), slScalar);
  }
  EXPECT_EQ(SimdLevel(), before);
}

TEST(SimdLevel, Names) {
  EXPECT_STREQ(SimdLevelName(slScalar), "scalar");
  EXPECT_STREQ(SimdLevelName(slSse2), "sse2");
  EXPECT_STREQ(SimdLevelName(slAvx2), "avx2");
  EXPECT_STREQ(SimdLevelName(slAvx512), "avx512");
}

} // namespace
} // namespace tesra
