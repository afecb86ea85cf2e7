// The two blending sets against formulas written out here, channel by
// channel, and the fixed examples the routines are known by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tesra/Tesra.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"
#include "test_simd_support.h"

namespace {

using namespace tesra;

// ---------------------------------------------------------------------------
// Reference arithmetic
// ---------------------------------------------------------------------------

unsigned Channel(TColor32 C, int Shift) { return (C >> Shift) & 255u; }

// P(F.c, W) + P(B.c, 255 - W) per channel, P(c, W) = (c W + 128) >> 8; the
// colour-only form leaves alpha 0.
TColor32 RefMixP(TColor32 F, TColor32 B, unsigned W, bool ColorOnly) {
  TColor32 result = 0;
  for (int shift = 0; shift < (ColorOnly ? 24 : 32); shift += 8) {
    const unsigned c = ((Channel(F, shift) * W + 128) >> 8) + ((Channel(B, shift) * (255 - W) + 128) >> 8);
    result |= c << shift;
  }
  return result;
}

// Q(f, b, W) = (256 b + (f - b) W + 128) >> 8 per channel, alpha included,
// in plain integers (no 16-bit wrap).
TColor32 RefMixQ(TColor32 F, TColor32 B, unsigned W) {
  TColor32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int f = static_cast<int>(Channel(F, shift));
    const int b = static_cast<int>(Channel(B, shift));
    // For W from 0 to 255 the sum equals f W + b (256 - W) + 128, which lies between 128 and
    // 65408, so the shift sees no negative value and q fits a byte. Equal channels come back
    // unchanged at any such weight, while 255 over 0 at W = 255 gives 254.
    const int q = (256 * b + (f - b) * static_cast<int>(W) + 128) >> 8;
    result |= static_cast<TColor32>(q) << shift;
  }
  return result;
}

namespace ref_plain {
TColor32 CombineColor(TColor32 X, TColor32 Y, TColor32 W) {
  // Only the low 16 bits decide whether the weight is zero, so 0x10000 returns Y just as 0 does.
  if ((W & 0xFFFFu) == 0) return Y;
  // The copy is a case of its own because the mix at weight 255 would turn a channel of 255 into
  // 254.
  if (W == 255) return X;
  return RefMixP(X, Y, W, false);
}
void CombineColorTo(TColor32 F, TColor32& B, TColor32 W) {
  if ((W & 0xFFFFu) == 0) return;
  // Full weight copies F with its alpha; any other nonzero weight goes through the colour-only mix
  // and stores alpha 0, whatever alpha F and B had. CombineColor above mixes the alpha instead.
  B = W == 255 ? F : RefMixP(F, B, W, true);
}
TColor32 BlendColor(TColor32 F, TColor32 B) {
  const unsigned A = F >> 24;
  // Both ends of the alpha range bypass the mix, so an opaque F and the B under a transparent F
  // come back bit for bit.
  if (A == 255) return F;
  if (A == 0) return B;
  return RefMixP(F, B, A, false);
}
void BlendColorTo(TColor32 F, TColor32& B) { B = BlendColor(F, B); }
TColor32 BlendColorMaster(TColor32 F, TColor32 B, TColor32 M) {
  const unsigned A = F >> 24;
  if (A == 0) return B;
  // Master 255 leaves the alpha as it is (256 A >> 8 = A) and master 0 gives 0 for every alpha.
  // There is no copy at W = 255 here, unlike in BlendColor, so an opaque white at full master
  // comes out as 254 per colour channel.
  const unsigned W = ((M + 1) * A) >> 8;
  if (W == 0) return B;
  return RefMixP(F, B, W, true);
}
void BlendColorMasterTo(TColor32 F, TColor32& B, TColor32 M) { B = BlendColorMaster(F, B, M); }
void BlendSpan(const TColor32* Src, TColor32* Dst, int Count) {
  // One pixel at a time in ascending order, each read after the earlier writes. The overlap test
  // takes this order as its definition of the right result, so the loop must not be reversed or
  // batched.
  for (int i = 0; i < Count; ++i) BlendColorTo(Src[i], Dst[i]);
}
void BlendSpanMaster(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  for (int i = 0; i < Count; ++i) BlendColorMasterTo(Src[i], Dst[i], M);
}
} // namespace ref_plain

namespace ref_lanes {
TColor32 CombineColor(TColor32 X, TColor32 Y, TColor32 W) { return RefMixQ(X, Y, W); }
void CombineColorTo(TColor32 F, TColor32& B, TColor32 W) {
  if ((W & 0xFFFFu) == 0) return;
  B = W == 255 ? F : RefMixQ(F, B, W);
}
TColor32 BlendColor(TColor32 F, TColor32 B) { return RefMixQ(F, B, F >> 24); }
void BlendColorTo(TColor32 F, TColor32& B) {
  const unsigned A = F >> 24;
  if (A == 0) return;
  B = A == 255 ? F : RefMixQ(F, B, A);
}
TColor32 BlendColorMaster(TColor32 F, TColor32 B, TColor32 M) {
  const unsigned W = ((M + 1) * (F >> 24)) >> 8;
  return W == 0 ? B : RefMixQ(F, B, W);
}
void BlendColorMasterTo(TColor32 F, TColor32& B, TColor32 M) {
  if ((F >> 24) == 0) return;
  B = BlendColorMaster(F, B, M);
}
void BlendSpan(const TColor32* Src, TColor32* Dst, int Count) {
  for (int i = 0; i < Count; ++i) BlendColorTo(Src[i], Dst[i]);
}
void BlendSpanMaster(const TColor32* Src, TColor32* Dst, int Count, TColor32 M) {
  for (int i = 0; i < Count; ++i) {
    const unsigned A = Src[i] >> 24;
    if (A == 0) continue;
    const unsigned W = ((A + 1) * M) >> 8;
    if (W != 0) Dst[i] = RefMixQ(Src[i], Dst[i], W);
  }
}
} // namespace ref_lanes

// ---------------------------------------------------------------------------
// The sets under test
// ---------------------------------------------------------------------------

// The library's own tables, and the reference sets in the same form.
using Routines = TBlendSet;

// A span routine and the instruction-set level it runs at.
struct SpanVariant {
  std::string Name;
  // The level has to be in force while the two routines run: the dispatched entries hold the same
  // function pointers at every level and differ only in this field.
  TSimdLevel Level;
  TBlendSpanProc BlendSpan;
  TBlendSpanMasterProc BlendSpanMaster;
};

struct BlendSetCase {
  const char* Name;
  // Decides whether the tests are skipped on a processor without MMX, which colour blender is
  // checked and which column of the known examples applies.
  bool UsesMmx;
  Routines Actual;
  Routines Reference;
  // Each variant is compared with the span routines in Reference, so all levels must give
  // identical bits.
  std::vector<SpanVariant> Spans;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const BlendSetCase& Case, std::ostream* Os) { *Os << Case.Name; }

std::vector<BlendSetCase> BlendSets() {
  std::vector<BlendSetCase> sets;
  sets.push_back({"Plain",
                  false,
                  PlainBlendSet,
                  {bkCustom, "plain reference", ref_plain::CombineColor, ref_plain::CombineColorTo,
                   ref_plain::BlendColor, ref_plain::BlendColorTo, ref_plain::BlendColorMaster,
                   ref_plain::BlendColorMasterTo, ref_plain::BlendSpan, ref_plain::BlendSpanMaster},
                  {}});
  for (TSimdLevel level : simdtest::AvailableLevels())
    sets.back().Spans.push_back(
        {std::string("plain at ") + SimdLevelName(level), level, plain::BlendSpan, plain::BlendSpanMaster});
#if defined(TESRA_X86)
  BlendSetCase mmxSet{"Mmx",
                      true,
                      MmxBlendSet,
                      {bkCustom, "mmx reference", ref_lanes::CombineColor, ref_lanes::CombineColorTo,
                       ref_lanes::BlendColor, ref_lanes::BlendColorTo, ref_lanes::BlendColorMaster,
                       ref_lanes::BlendColorMasterTo, ref_lanes::BlendSpan, ref_lanes::BlendSpanMaster},
                      {{"scalar loop", slScalar, lanes::BlendSpanScalar, lanes::BlendSpanMasterScalar}}};
  // The dispatched spans at each level: MmxSpanLevels below.
  sets.push_back(mmxSet);
#endif
  return sets;
}

// Fixed-seed generator, so that a failure replays.
class Random {
public:
  explicit Random(std::uint64_t Seed) : state(Seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 16);
  }
  // Each byte is 0 or 255 a quarter of the time each: the channel values
  // where the rounding of the two sets parts.
  TColor32 Color() {
    TColor32 c = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const std::uint32_t r = Next();
      const std::uint32_t byte = (r & 3u) == 0 ? 0u : (r & 3u) == 1 ? 255u : (r >> 8) & 255u;
      c |= byte << shift;
    }
    return c;
  }

private:
  std::uint64_t state;
};

TColor32 WithAlpha(TColor32 C, unsigned A) { return (C & 0x00FFFFFFu) | (A << 24); }

std::string Hex(TColor32 C) {
  // Eight hex digits and the terminator need 9 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "%08X", C);
  return text;
}

class BlendSetTest : public ::testing::TestWithParam<BlendSetCase> {
protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so no MMX routine is called on a processor
    // that lacks the instructions.
    if (GetParam().UsesMmx && !MmxPresent) GTEST_SKIP() << "the processor has no MMX";
  }
  // GoogleTest runs this after a failed assertion has ended the body too, so a test that stops
  // early still reaches BlendFinish.
  void TearDown() override { BlendFinish(); }
};

// Weights are swept whole; colour pairs per weight are random, so each
// single-colour routine sees about half a million cases per set.
constexpr int PairsPerWeight = 2048;

// Collects the first few differences of a sweep instead of one failure per case.
class Mismatches {
public:
  explicit Mismatches(const char* Routine) : routine(Routine) {}
  void Check(TColor32 Actual, TColor32 Expected, TColor32 F, TColor32 B, TColor32 W) {
    if (Actual == Expected) return;
    // The counter advances on every difference, while only the first five are printed; the
    // destructor reports the total.
    if (count++ < 5)
      ADD_FAILURE() << routine << "(" << Hex(F) << ", " << Hex(B) << ", " << W << ") gave " << Hex(Actual)
                    << ", expected " << Hex(Expected);
  }
  // The verdict falls when the object goes out of scope, so an instance should live exactly as
  // long as the sweep it counts for.
  ~Mismatches() { EXPECT_EQ(count, 0) << "cases of " << routine << " that differ"; }

private:
  const char* routine;
  int count = 0;
};

// ---------------------------------------------------------------------------
// Differential sweeps: every weight, random colours
// ---------------------------------------------------------------------------

// A routine and its To twin, swept over every weight (the alpha for the
// alpha routines, the master for the master routines) with random colours.
struct Sweep {
  const char* Name;
  const char* NameTo;
  // The foreground of pair K at weight W.
  TColor32 (*Foreground)(TColor32 Color, TColor32 W, int K);
  TColor32 (*Call)(const Routines& R, TColor32 F, TColor32 B, TColor32 W);
  void (*CallTo)(const Routines& R, TColor32 F, TColor32& B, TColor32 W);
};

// W means something different in each row: the mixing weight, the foreground alpha, or the master.
// The BlendColor calls ignore it because Foreground has already stored it in the alpha.
const Sweep Sweeps[] = {
    {"CombineColor", "CombineColorTo", [](TColor32 C, TColor32, int) { return C; },
     [](const Routines& R, TColor32 F, TColor32 B, TColor32 W) { return R.CombineColor(F, B, W); },
     [](const Routines& R, TColor32 F, TColor32& B, TColor32 W) { R.CombineColorTo(F, B, W); }},
    {"BlendColor", "BlendColorTo", [](TColor32 C, TColor32 W, int) { return WithAlpha(C, W); },
     [](const Routines& R, TColor32 F, TColor32 B, TColor32) { return R.BlendColor(F, B); },
     [](const Routines& R, TColor32 F, TColor32& B, TColor32) { R.BlendColorTo(F, B); }},
    // Every alpha under every master: the pairs cycle through the alphas.
    {"BlendColorMaster", "BlendColorMasterTo",
     [](TColor32 C, TColor32, int K) { return WithAlpha(C, static_cast<unsigned>(K) & 255u); },
     [](const Routines& R, TColor32 F, TColor32 B, TColor32 M) { return R.BlendColorMaster(F, B, M); },
     [](const Routines& R, TColor32 F, TColor32& B, TColor32 M) { R.BlendColorMasterTo(F, B, M); }},
};

TEST_P(BlendSetTest, SingleColorRoutinesMatchTheFormulaAtEveryWeight) {
  std::uint64_t seed = 1;
  for (const Sweep& sweep : Sweeps) {
    Random random(seed++);
    Mismatches value(sweep.Name), valueTo(sweep.NameTo);
    for (TColor32 W = 0; W < 256; ++W) {
      for (int k = 0; k < PairsPerWeight; ++k) {
        const TColor32 F = sweep.Foreground(random.Color(), W, k), B = random.Color();
        value.Check(sweep.Call(GetParam().Actual, F, B, W), sweep.Call(GetParam().Reference, F, B, W), F, B, W);
        TColor32 actualB = B, expectedB = B;
        sweep.CallTo(GetParam().Actual, F, actualB, W);
        sweep.CallTo(GetParam().Reference, F, expectedB, W);
        valueTo.Check(actualB, expectedB, F, B, W);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Spans: every length to 70 at every start alignment, guards on both sides
// ---------------------------------------------------------------------------

constexpr int MaxSpan = 70;
// Pixels: every start address modulo 32 bytes, for the source and the
// destination, the two misaligned alike and differently.
constexpr int Offsets = 8;
// Beyond the end of the destination: under AddressSanitizer none, so that a
// store past the end faults; otherwise guard pixels that must stay as they were.
#if defined(TESRA_ADDRESS_SANITIZER)
constexpr int BackGuard = 0;
#else
// Eight pixels are 32 bytes, so a full 256-bit store that begins right at the end still lands
// inside the buffer and shows up in the comparison.
constexpr int BackGuard = 8;
#endif
constexpr TColor32 Guard = 0xDEADBEEFu;

// Sources whose alphas take the whole-vector shortcuts as well as the mixed path.
enum AlphaPattern { apMixed, apRuns, apTransparent, apOpaque, apCount };

std::vector<TColor32> SourcePixels(Random& R, int Count, AlphaPattern Pattern) {
  std::vector<TColor32> pixels(static_cast<std::size_t>(Count));
  unsigned runAlpha = 0;
  for (int i = 0; i < Count; ++i) {
    const TColor32 c = R.Color();
    switch (Pattern) {
    case apMixed: pixels[i] = c; break;
    case apRuns:
      if (i % 4 == 0) {
        const std::uint32_t r = R.Next() % 3;
        runAlpha = r == 0 ? 0u : r == 1 ? 255u : 256u;
      }
      pixels[i] = runAlpha == 256u ? c : WithAlpha(c, runAlpha);
      break;
    case apTransparent: pixels[i] = WithAlpha(c, 0); break;
    case apOpaque: pixels[i] = WithAlpha(c, 255); break;
    default: break;
    }
  }
  return pixels;
}

// Runs one span routine at source offset So and destination offset Do and
// compares the whole destination buffer with the reference.
template <typename Call, typename RefCall>
void CheckSpan(Random& R, int Count, int So, int Do, AlphaPattern Pattern, const char* Name, Call&& Run,
               RefCall&& RunRef, int& Failures) {
  const std::vector<TColor32> pixels = SourcePixels(R, Count, Pattern);
  // Sized exactly, so that AddressSanitizer sees a read past the end.
  std::vector<TColor32> src(static_cast<std::size_t>(So + Count));
  for (int i = 0; i < So; ++i) src[i] = Guard;
  std::copy(pixels.begin(), pixels.end(), src.begin() + So);
  std::vector<TColor32> dst(static_cast<std::size_t>(Do + Count + BackGuard), Guard);
  for (int i = 0; i < Count; ++i) dst[Do + i] = R.Color();
  std::vector<TColor32> expected = dst;
  const std::vector<TColor32> srcBefore = src;
  RunRef(src.data() + So, expected.data() + Do, Count);
  Run(src.data() + So, dst.data() + Do, Count);
  BlendFinish();
  if ((dst != expected || src != srcBefore) && Failures++ < 5)
    ADD_FAILURE() << Name << ": count " << Count << ", source offset " << So << ", destination offset " << Do
                  << ", alpha pattern " << Pattern;
}

void CheckMasterSpan(Random& R, int Count, int So, int Do, AlphaPattern Pattern, const SpanVariant& Variant,
                     const Routines& Ref, TColor32 M, int& Failures) {
  // The lambdas bind M so that the four-argument master routines fit the three-argument call in
  // CheckSpan.
  CheckSpan(
      R, Count, So, Do, Pattern, "BlendSpanMaster",
      [&](const TColor32* S, TColor32* D, int N) { Variant.BlendSpanMaster(S, D, N, M); },
      [&](const TColor32* S, TColor32* D, int N) { Ref.BlendSpanMaster(S, D, N, M); }, Failures);
}

void ExpectSpansMatch(const SpanVariant& Variant, const Routines& Ref, Random& R) {
  SCOPED_TRACE(Variant.Name);
  const TColor32 masters[] = {0, 1, 2, 127, 128, 200, 254, 255};
  int failures = 0;
  for (int count = 0; count <= MaxSpan; ++count)
    for (int so = 0; so < Offsets; ++so)
      for (int d : {so, Offsets - 1 - so})
        for (int p = 0; p < apCount; ++p) {
          const auto pattern = static_cast<AlphaPattern>(p);
          CheckSpan(R, count, so, d, pattern, "BlendSpan", Variant.BlendSpan, Ref.BlendSpan, failures);
          const TColor32 M = masters[R.Next() % std::size(masters)];
          CheckMasterSpan(R, count, so, d, pattern, Variant, Ref, M, failures);
        }
  EXPECT_EQ(failures, 0);
}

void ExpectMasterSpansMatch(const SpanVariant& Variant, const Routines& Ref, Random& R) {
  SCOPED_TRACE(Variant.Name);
  int failures = 0;
  for (TColor32 M = 0; M < 256; ++M) CheckMasterSpan(R, 1000, 1, 3, apMixed, Variant, Ref, M, failures);
  EXPECT_EQ(failures, 0);
}

// A transfer within one bitmap hands the span routines overlapping rows; the
// result must be that of the one-pixel ascending order, which reads a source
// pixel after the pixels before it have been written. The margin reaches
// past the widest vector (sixteen pixels).
void ExpectOverlapsKeepTheAscendingOrder(const SpanVariant& Variant, const Routines& Ref, Random& R) {
  constexpr int Count = 40, Margin = 20;
  for (int shift = -Margin + 1; shift < Margin; ++shift) {
    SCOPED_TRACE(Variant.Name + ", destination at source + " + std::to_string(shift));
    std::vector<TColor32> buffer(Count + 2 * Margin);
    for (TColor32& c : buffer) c = R.Color();
    std::vector<TColor32> expected = buffer;
    const TColor32 M = 1 + R.Next() % 255;
    Ref.BlendSpan(expected.data() + Margin, expected.data() + Margin + shift, Count);
    Ref.BlendSpanMaster(expected.data() + Margin, expected.data() + Margin + shift, Count, M);
    Variant.BlendSpan(buffer.data() + Margin, buffer.data() + Margin + shift, Count);
    Variant.BlendSpanMaster(buffer.data() + Margin, buffer.data() + Margin + shift, Count, M);
    BlendFinish();
    EXPECT_EQ(buffer, expected);
  }
}

TEST_P(BlendSetTest, SpansMatchThePixelFormulaAtEveryLengthAndAlignment) {
  Random random(4);
  for (const SpanVariant& variant : GetParam().Spans) {
    tesra::TSimdLevelScope level(variant.Level);
    ExpectSpansMatch(variant, GetParam().Reference, random);
  }
}

TEST_P(BlendSetTest, MasterSpansMatchThePixelFormulaAtEveryMaster) {
  Random random(6);
  for (const SpanVariant& variant : GetParam().Spans) {
    tesra::TSimdLevelScope level(variant.Level);
    ExpectMasterSpansMatch(variant, GetParam().Reference, random);
  }
}

TEST_P(BlendSetTest, OverlappingSpansKeepTheAscendingPixelOrder) {
  Random random(7);
  for (const SpanVariant& variant : GetParam().Spans) {
    tesra::TSimdLevelScope level(variant.Level);
    ExpectOverlapsKeepTheAscendingOrder(variant, GetParam().Reference, random);
  }
}

TEST_P(BlendSetTest, SpansOfNoPixelsWriteNothing) {
  for (const SpanVariant& variant : GetParam().Spans) {
    SCOPED_TRACE(variant.Name);
    tesra::TSimdLevelScope level(variant.Level);
    const TColor32 src[4] = {0xFF123456u, 0x80FFFFFFu, 0xFF000000u, 0x7F7F7F7Fu};
    for (int count : {0, -1, -4, INT32_MIN}) {
      TColor32 dst[4] = {1, 2, 3, 4};
      variant.BlendSpan(src, dst, count);
      variant.BlendSpanMaster(src, dst, count, 255);
      BlendFinish();
      EXPECT_EQ(std::vector<TColor32>(dst, dst + 4), (std::vector<TColor32>{1, 2, 3, 4})) << "count " << count;
    }
  }
}

// ---------------------------------------------------------------------------
// One colour into many pixels
// ---------------------------------------------------------------------------

// The inline forms the lines use, against the set's own routines: every
// alpha with every master, over backgrounds whose channels are often 0 or 255.
template <typename TBlender>
void CheckColorBlender(const Routines& Set, std::uint64_t Seed) {
  Random random(Seed);
  int failures = 0;
  for (TColor32 alpha = 0; alpha < 256; ++alpha) {
    const TColor32 F = (alpha << 24) | (random.Color() & 0x00FFFFFFu);
    const TBlender blender(F);
    for (int k = 0; k < 64; ++k) {
      const TColor32 B = random.Color();
      TColor32 want = B, got = B;
      Set.BlendColorTo(F, want);
      blender.Over(got);
      if (got != want && failures++ < 5) ADD_FAILURE() << std::hex << "Over F " << F << " B " << B;
    }
    for (TColor32 M = 0; M < 256; ++M) {
      const TColor32 B = random.Color();
      TColor32 want = B, got = B;
      Set.BlendColorMasterTo(F, want, M);
      blender.Master(got, M);
      if (got != want && failures++ < 5) ADD_FAILURE() << std::hex << "Master F " << F << " B " << B << " M " << M;
    }
  }
  BlendFinish();
  EXPECT_EQ(failures, 0);
}

TEST_P(BlendSetTest, ColorBlendersGiveTheRoutinesBits) {
  if (GetParam().UsesMmx) {
#if defined(TESRA_X86)
    if (!MmxPresent) GTEST_SKIP() << "the processor has no MMX";
    CheckColorBlender<lanes::TColorBlender>(GetParam().Actual, 11);
#endif
  } else {
    CheckColorBlender<plain::TColorBlender>(GetParam().Actual, 12);
  }
}

// ---------------------------------------------------------------------------
// The examples the routines are known by
// ---------------------------------------------------------------------------

// Low 16 bits zero counts as weight 0: the destination, alpha included, stays.
TEST_P(BlendSetTest, CombineColorToAtWeightZeroLeavesTheDestination) {
  const Routines& act = GetParam().Actual;
  // The last two weights are nonzero as 32-bit numbers but have zero low halves, so a test of the
  // whole value would wrongly start a mix.
  for (TColor32 W : {0x0u, 0x10000u, 0x20000u}) {
    TColor32 B = 0x12345678u;
    act.CombineColorTo(0xFFFFFFFFu, B, W);
    EXPECT_EQ(B, 0x12345678u) << "W " << W;
  }
  TColor32 B = 0x12345678u;
  // At weight 255 both sets copy the foreground whole, alpha 0x9A included, although below that
  // weight the plain form stores alpha 0.
  act.CombineColorTo(0x9ABCDEF0u, B, 255);
  EXPECT_EQ(B, 0x9ABCDEF0u);
}

TEST_P(BlendSetTest, TransparentForegroundReturnsTheBackground) {
  const Routines& act = GetParam().Actual;
  Random random(8);
  for (int k = 0; k < 1000; ++k) {
    const TColor32 F = WithAlpha(random.Color(), 0), B = random.Color();
    ASSERT_EQ(act.BlendColor(F, B), B) << Hex(F) << " over " << Hex(B);
  }
}

struct Example {
  const char* Name;
  TColor32 (*Run)(const Routines&);
  // Expected results per set, written out as constants so that they check the routines
  // independently of the reference functions above.
  TColor32 Plain;
  TColor32 Mmx;
};

const Example Examples[] = {
    // Alpha 64 + 127 under the plain set, Q(128, 255, 128) = 192 under MMX.
    {"BlendColor half red over opaque blue", [](const Routines& r) { return r.BlendColor(0x80FF0000u, 0xFF0000FFu); },
     0xBF80007Fu, 0xC0800080u},
    // Plain copies at alpha 255; Q(0, 255, 255) = 1.
    {"BlendColor opaque black over opaque blue",
     [](const Routines& r) { return r.BlendColor(0xFF000000u, 0xFF0000FFu); }, 0xFF000000u, 0xFF000001u},
    {"CombineColor black over white at weight 255",
     [](const Routines& r) { return r.CombineColor(0x00000000u, 0xFFFFFFFFu, 255); }, 0x00000000u, 0x01010101u},
    // W = ((0 + 1) x 255) >> 8 = 0.
    {"BlendColorMaster at master 0", [](const Routines& r) { return r.BlendColorMaster(0xFFFFFFFFu, 0x11223344u, 0); },
     0x11223344u, 0x11223344u},
    // W = ((255 + 1) x 1) >> 8 = 1: each colour channel 255 over 0 gives 1.
    {"BlendColorMaster at master 255, alpha 1",
     [](const Routines& r) { return r.BlendColorMaster(0x01FFFFFFu, 0xFF000000u, 255); }, 0x00010101u, 0xFE010101u},
    // Plain: 255 mixed at weight 255 is 254, and the alpha goes to 0.
    {"BlendColorMaster opaque white at master 255",
     [](const Routines& r) { return r.BlendColorMaster(0xFFFFFFFFu, 0x00000000u, 255); }, 0x00FEFEFEu, 0xFEFEFEFEu},
    {"BlendColorMasterTo mixes alpha only under MMX",
     [](const Routines& r) {
       // The weight is (256 x 128) >> 8 = 128. A colour channel of 255 over 128 gives 128 + 64 =
       // 192 under the plain set and 49152 >> 8 = 192 under MMX, where the alpha, 128 over 255,
       // also comes to 192.
       TColor32 B = 0xFF808080u;
       r.BlendColorMasterTo(0x80FFFFFFu, B, 255);
       return B;
     },
     0x00C0C0C0u, 0xC0C0C0C0u},
    {"CombineColorTo mixes alpha only under MMX",
     [](const Routines& r) {
       // Both alphas are 255, so the MMX mix keeps 255 while the plain colour-only mix drops it to
       // 0.
       TColor32 B = 0xFF000000u;
       r.CombineColorTo(0xFF000000u, B, 128);
       return B;
     },
     0x00000000u, 0xFF000000u},
    // Master span weight: MMX ((10 + 1) x 200) >> 8 = 8, plain ((200 + 1) x 10) >> 8 = 7.
    {"BlendSpanMaster alpha 10, master 200",
     [](const Routines& r) {
       const TColor32 S = 0x0AFFFFFFu;
       TColor32 D = 0x00000000u;
       r.BlendSpanMaster(&S, &D, 1, 200);
       return D;
     },
     0x00070707u, 0x00080808u},
    {"BlendColorMasterTo alpha 10, master 200",
     [](const Routines& r) {
       // The same pixel and master as in the span example above, but here both sets use ((200 + 1)
       // x 10) >> 8 = 7, so the MMX result is 7 and not 8.
       TColor32 D = 0x00000000u;
       r.BlendColorMasterTo(0x0AFFFFFFu, D, 200);
       return D;
     },
     0x00070707u, 0x00070707u},
};

TEST_P(BlendSetTest, KnownExamples) {
  for (const Example& example : Examples) {
    const TColor32 expected = GetParam().UsesMmx ? example.Mmx : example.Plain;
    // Comparing the hex text instead of the numbers makes a failure print both colours with their
    // channels readable.
    EXPECT_EQ(Hex(example.Run(GetParam().Actual)), Hex(expected)) << example.Name;
  }
}

INSTANTIATE_TEST_SUITE_P(Blend, BlendSetTest, ::testing::ValuesIn(BlendSets()),
                         [](const ::testing::TestParamInfo<BlendSetCase>& info) { return info.param.Name; });

#if defined(TESRA_X86)
// The MMX set's dispatched spans with each level selected, against the
// reference formula; a level the processor lacks is skipped, saying so.
class MmxSpanLevels : public simdtest::LevelTest {
protected:
  void SetUp() override {
    simdtest::LevelTest::SetUp();
    if (IsSkipped()) return;
    if (!MmxPresent) GTEST_SKIP() << "the processor has no MMX";
  }
  void TearDown() override {
    BlendFinish();
    simdtest::LevelTest::TearDown();
  }
  SpanVariant Selected() const {
    return {std::string("selected at ") + SimdLevelName(Level()), Level(), lanes::BlendSpan, lanes::BlendSpanMaster};
  }
  static const Routines& Reference() {
    static const Routines reference = BlendSets()[1].Reference;
    return reference;
  }
};
INSTANTIATE_TEST_SUITE_P(Levels, MmxSpanLevels, simdtest::LevelValues(), simdtest::LevelParamName);

TEST_P(MmxSpanLevels, RunTheVariantOfTheLevel) {
  const char* const names[] = {"scalar", "SSE2", "AVX2", "AVX-512"};
  EXPECT_STREQ(lanes::SpanVariant(), names[Level()]);
}

TEST_P(MmxSpanLevels, MatchThePixelFormulaAtEveryLengthAndAlignment) {
  Random random(4);
  ExpectSpansMatch(Selected(), Reference(), random);
}

TEST_P(MmxSpanLevels, MatchThePixelFormulaAtEveryMaster) {
  Random random(6);
  ExpectMasterSpansMatch(Selected(), Reference(), random);
}

// The vector spans reach Q by another road than the one-pixel formula (a
// rounding multiply of 128 W, the opaque copy from a weight of its own), so
// every pair of source and destination values is taken under every alpha,
// in each channel: the 65536 pixels of a span give each channel every pair
// once (the channels are shifted apart, so that no two lanes hold the same
// values), and the passes give each pixel every alpha. The master spans:
// every weight (master 255 gives weight A), then every alpha under every
// master.
TEST_P(MmxSpanLevels, MatchThePixelFormulaForEveryChannelPairAndWeight) {
  const SpanVariant variant = Selected();
  const Routines& ref = Reference();
  constexpr unsigned Pairs = 65536;
  std::vector<TColor32> src(Pairs), base(Pairs);
  for (unsigned i = 0; i < Pairs; ++i) {
    const unsigned f = i >> 8, b = i & 255u;
    src[i] = ((f + 85u) & 255u) << 16 | ((f + 170u) & 255u) << 8 | f;
    base[i] = b << 24 | ((b + 37u) & 255u) << 16 | ((b + 111u) & 255u) << 8 | b;
  }
  int failures = 0;
  auto compare = [&](const std::vector<TColor32>& Actual, const std::vector<TColor32>& Expected, const char* Span,
                     unsigned Pass) {
    if (Actual == Expected) return;
    const auto at = std::mismatch(Actual.begin(), Actual.end(), Expected.begin()).first - Actual.begin();
    if (failures++ < 5)
      ADD_FAILURE() << variant.Name << " " << Span << ", pass " << Pass << ": pixel " << at << " gave "
                    << Hex(Actual[at]) << ", expected " << Hex(Expected[at]);
  };
  std::vector<TColor32> colours(Pairs), actual, expected;
  for (unsigned a = 0; a < 256; ++a) {
    // Alphas differ from pixel to pixel, so that every vector mixes them
    // (a vector of one alpha takes the copy or the skip); over the 256
    // passes each pixel meets every alpha once.
    for (unsigned i = 0; i < Pairs; ++i) colours[i] = WithAlpha(src[i], (a + i) & 255u);
    actual = expected = base;
    variant.BlendSpan(colours.data(), actual.data(), Pairs);
    ref.BlendSpan(colours.data(), expected.data(), Pairs);
    compare(actual, expected, "BlendSpan", a);
    actual = expected = base;
    variant.BlendSpanMaster(colours.data(), actual.data(), Pairs, 255);
    ref.BlendSpanMaster(colours.data(), expected.data(), Pairs, 255);
    compare(actual, expected, "BlendSpanMaster (master 255)", a);
  }
  Random random(8);
  std::vector<TColor32> alphas(256);
  for (TColor32 M = 0; M < 256; ++M) {
    for (unsigned a = 0; a < 256; ++a) alphas[a] = WithAlpha(random.Color(), a);
    std::vector<TColor32> under(256);
    for (TColor32& c : under) c = random.Color();
    actual = expected = under;
    variant.BlendSpanMaster(alphas.data(), actual.data(), 256, M);
    ref.BlendSpanMaster(alphas.data(), expected.data(), 256, M);
    compare(actual, expected, "BlendSpanMaster over every alpha", M);
  }
  BlendFinish();
  EXPECT_EQ(failures, 0);
}

TEST_P(MmxSpanLevels, OverlappingSpansKeepTheAscendingPixelOrder) {
  Random random(7);
  ExpectOverlapsKeepTheAscendingOrder(Selected(), Reference(), random);
}
#endif

// ---------------------------------------------------------------------------
// Start-up, selection and the MMX alpha table
// ---------------------------------------------------------------------------

// Leaves the routine variables as the unit's start-up chose them.
class BlendSelectionTest : public ::testing::Test {
protected:
  void TearDown() override {
    // The routine variables are shared by the whole process, so a set forced by one test would
    // otherwise stay in place for those that follow.
    SelectBlendRoutines();
    BlendFinish();
  }
};

// The unqualified names are the library's routine variables, reached through the using directive.
// The function pointers themselves are compared, so a set that is only partly switched over fails
// here.
void ExpectVariablesHold(const Routines& R) {
  EXPECT_EQ(CombineColor, R.CombineColor);
  EXPECT_EQ(CombineColorTo, R.CombineColorTo);
  EXPECT_EQ(BlendColor, R.BlendColor);
  EXPECT_EQ(BlendColorTo, R.BlendColorTo);
  EXPECT_EQ(BlendColorMaster, R.BlendColorMaster);
  EXPECT_EQ(BlendColorMasterTo, R.BlendColorMasterTo);
  EXPECT_EQ(BlendSpan, R.BlendSpan);
  EXPECT_EQ(BlendSpanMaster, R.BlendSpanMaster);
}

TEST_F(BlendSelectionTest, SelectionFollowsTheProcessor) {
  SelectBlendRoutines();
  EXPECT_EQ(MmxPresent, DetectMmx());
  EXPECT_EQ(MmxSetActive(), MmxPresent);
  ExpectVariablesHold(BlendSets()[MmxPresent ? 1 : 0].Actual);
}

TEST_F(BlendSelectionTest, EitherSetCanBeForced) {
  SelectBlendSet(bkPlain);
  EXPECT_FALSE(MmxSetActive());
  ExpectVariablesHold(BlendSets()[0].Actual);
  SelectBlendSet(bkMmx);
  EXPECT_EQ(MmxSetActive(), MmxPresent);
  ExpectVariablesHold(BlendSets()[MmxPresent ? 1 : 0].Actual);
}

// A set of the caller's own reaches the variables as it is and is known as
// custom; the scopes put back the set before them, the custom one too.
TEST_F(BlendSelectionTest, AScopeSelectsASetAndPutsTheOneBeforeBack) {
  TBlendSet recording = PlainBlendSet;
  recording.Kind = bkCustom;
  recording.BlendColorTo = [](TColor32, TColor32& B) { B = 0x12345678u; };
  SelectBlendSet(bkPlain);
  {
    const TBlendSetScope custom(recording);
    EXPECT_EQ(ActiveBlendSet().Kind, bkCustom);
    EXPECT_EQ(BlendColorTo, recording.BlendColorTo);
    EXPECT_EQ(BlendColorMasterTo, PlainBlendSet.BlendColorMasterTo);
    {
      const TBlendSetScope mmx(bkMmx);
      EXPECT_EQ(MmxSetActive(), MmxPresent);
      EXPECT_STREQ(ActiveBlendSet().Name, MmxPresent ? "mmx" : "plain");
    }
    EXPECT_EQ(&ActiveBlendSet(), &recording);
    EXPECT_EQ(BlendColorTo, recording.BlendColorTo);
  }
  EXPECT_EQ(&ActiveBlendSet(), &PlainBlendSet);
  ExpectVariablesHold(BlendSets()[0].Actual);
  // A custom set is selected by its table, never by the name alone.
  SelectBlendSet(bkCustom);
  EXPECT_EQ(&ActiveBlendSet(), &PlainBlendSet);
}

TEST(BlendAlphaTable, HoldsFourCopiesOfEachIndexOnAnEightByteBoundary) {
  if (!MmxPresent) {
    EXPECT_EQ(MmxAlphaTable, nullptr);
    GTEST_SKIP() << "the processor has no MMX";
  }
  ASSERT_NE(MmxAlphaTable, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(MmxAlphaTable) % 8, 0u);
  for (std::uint64_t i = 0; i < 256; ++i) ASSERT_EQ(MmxAlphaTable[i], i | i << 16 | i << 32 | i << 48) << "entry " << i;
  EXPECT_EQ(MmxBias, MmxAlphaTable + 128);
}

#if defined(TESRA_X86)
TEST(BlendAlphaTable, StartUpSelectsTheSpansOfTheBestLevel) {
  if (!MmxPresent) GTEST_SKIP() << "the processor has no MMX";
  const char* const names[] = {"scalar", "SSE2", "AVX2", "AVX-512"};
  EXPECT_EQ(SimdLevel(), DetectedSimdLevel()) << "start-up selects the best level";
  EXPECT_STREQ(lanes::SpanVariant(), names[DetectedSimdLevel()]);
}
#endif

} // namespace
