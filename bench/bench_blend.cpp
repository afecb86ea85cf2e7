// The blend routines of both sets: the single-colour ones in ns per call,
// the spans in pixels per second on a short row and a long one (256 and
// 65,536 pixels).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_System.h"

namespace {

using namespace tesra;

// Inputs cycle through a table, so that no call sees the same pair twice in
// a row; the alphas are uniform, so the 0 and 255 shortcuts are rare.
constexpr int TableSize = 1024;

// Foregrounds, backgrounds and weights drawn in turn from one generator with a fixed seed, so
// every routine and every run of the program works on the same values.
struct Inputs {
  std::vector<TColor32> F, B;
  std::vector<TColor32> W;
  Inputs() : F(TableSize), B(TableSize), W(TableSize) {
    std::uint32_t state = 12345;
    // The product wraps modulo 2^32, which is well defined for an unsigned type and serves as the
    // generator's modulus.
    auto next = [&state] { return state = state * 134775813u + 1u; };
    for (int i = 0; i < TableSize; ++i) {
      F[i] = next();
      B[i] = next();
      // The top byte alone gives a weight from 0 to 255: 0xAB123456 becomes 0xAB, or 171.
      W[i] = next() >> 24;
    }
  }
};

// Built on the first call and shared read-only by all the routine benchmarks after that.
const Inputs& TheInputs() {
  static const Inputs inputs;
  return inputs;
}

// Each routine is called through a pointer the compiler cannot see through,
// as the library's callers call it through the routine variables.
template <typename Proc>
Proc Opaque(Proc P) {
  // The compiler must assume P was read and possibly changed here, so it can neither inline the
  // routine nor fold its calls.
  benchmark::DoNotOptimize(P);
  return P;
}

// Times one call per iteration, Call(Proc, inputs, index, destinations),
// the index cycling through the table; the To forms write into a copy of
// the backgrounds.
template <typename Proc, typename Call>
void RoutineBench(benchmark::State& State, Proc P, Call C) {
  // A null routine marks a set that cannot run here; the benchmark is reported as skipped and
  // nothing is called.
  if (P == nullptr) {
    State.SkipWithError("the processor has no MMX");
    return;
  }
  const Inputs& in = TheInputs();
  // A fresh copy per run keeps the shared table unchanged. From the second pass over the table on,
  // the To forms blend onto their own earlier results.
  std::vector<TColor32> dst = in.B;
  const Proc proc = Opaque(P);
  int i = 0;
  for (auto _ : State) {
    C(proc, in, i, dst.data());
    // The mask wraps the index only because TableSize is a power of two: 1023 + 1 = 1024, and 1024
    // & 1023 = 0.
    i = (i + 1) & (TableSize - 1);
  }
  benchmark::DoNotOptimize(dst.data());
  // Called once after the loop, so the time per call does not include it.
  BlendFinish();
}

// Registers one routine under two names, so that its plain and MMX forms stand side by side in the
// report. Plain and Mmx must share the type Proc, and MmxPresent is read when the benchmark runs,
// not when it is registered.
template <typename Proc, typename Call>
void RegisterRoutine(const char* Routine, Proc Plain, Proc Mmx, Call C) {
  benchmark::RegisterBenchmark((std::string(Routine) + "/plain").c_str(),
                               [=](benchmark::State& State) { RoutineBench(State, Plain, C); });
  benchmark::RegisterBenchmark((std::string(Routine) + "/mmx").c_str(),
                               [=](benchmark::State& State) { RoutineBench(State, MmxPresent ? Mmx : nullptr, C); });
}

// Rows of random colours with uniform alpha: nearly every vector takes the
// mixing path, none the whole-vector shortcuts.
struct Rows {
  // Source and destination pixels take alternate values of one sequence, so the two rows differ.
  std::vector<TColor32> Src, Dst;
  explicit Rows(int Count) : Src(static_cast<std::size_t>(Count)), Dst(static_cast<std::size_t>(Count)) {
    std::uint32_t state = 777;
    for (int i = 0; i < Count; ++i) {
      Src[i] = state = state * 134775813u + 1u;
      Dst[i] = state = state * 134775813u + 1u;
    }
  }
};

// What a span routine requires of the processor; SkipSpan turns it into a run or a skip.
enum SpanNeeds { snNothing, snMmx, snSse2, snAvx2, snAvx512 };

// Returns true after marking the benchmark as skipped, and the caller must then return before
// calling the routine. Each need except snNothing implies MMX, so that is tested first, also for
// the SSE2, AVX2 and AVX-512 variants.
bool SkipSpan(benchmark::State& State, SpanNeeds Needs) {
  if (Needs != snNothing && !MmxPresent) {
    State.SkipWithError("the processor has no MMX");
    return true;
  }
  if ((Needs == snSse2 && !CpuHasSse2()) || (Needs == snAvx2 && !CpuHasAvx2()) ||
      (Needs == snAvx512 && DetectedSimdLevel() < slAvx512)) {
    State.SkipWithError("the processor lacks the instruction set");
    return true;
  }
  return false;
}

// Dst is not refilled between iterations: each blend takes the previous result as its background,
// while Src stays the same.
void BlendSpanBench(benchmark::State& State, TBlendSpanProc P, SpanNeeds Needs) {
  if (SkipSpan(State, Needs)) return;
  const int count = static_cast<int>(State.range(0));
  Rows rows(count);
  const TBlendSpanProc proc = Opaque(P);
  for (auto _ : State) {
    proc(rows.Src.data(), rows.Dst.data(), count);
    // Makes the compiler treat the row as read by someone else, so the stores of each iteration
    // have to be carried out.
    benchmark::ClobberMemory();
  }
  BlendFinish();
  // Items are pixels, so 1000 iterations on the short row count 256,000 and the two lengths can be
  // compared as rates.
  State.SetItemsProcessed(State.iterations() * count);
}

void BlendSpanMasterBench(benchmark::State& State, TBlendSpanMasterProc P, SpanNeeds Needs) {
  if (SkipSpan(State, Needs)) return;
  const int count = static_cast<int>(State.range(0));
  Rows rows(count);
  const TBlendSpanMasterProc proc = Opaque(P);
  for (auto _ : State) {
    // The master value is the same on every call, so the rows alone vary the work.
    proc(rows.Src.data(), rows.Dst.data(), count, 128);
    benchmark::ClobberMemory();
  }
  BlendFinish();
  State.SetItemsProcessed(State.iterations() * count);
}

void RegisterSpans(const std::string& Name, TBlendSpanProc Span, TBlendSpanMasterProc Master, SpanNeeds Needs) {
  // Each Arg makes a benchmark of its own and arrives as State.range(0), the row length.
  benchmark::RegisterBenchmark(("BlendSpan/" + Name).c_str(), BlendSpanBench, Span, Needs)->Arg(256)->Arg(65536);
  benchmark::RegisterBenchmark(("BlendSpanMaster/" + Name).c_str(), BlendSpanMasterBench, Master, Needs)
      ->Arg(256)
      ->Arg(65536);
}

#if defined(TESRA_X86)
#define TESRA_MMX_ROUTINE(Name) lanes::Name
#else
// With nullptr the registrations below still compile, and RoutineBench skips the MMX entries when
// they run.
#define TESRA_MMX_ROUTINE(Name) nullptr
#endif

// The initializer runs the registrations during static initialization, before main; the value
// itself carries nothing.
const int registered = [] {
  // The procedure type is spelled out because it could not be deduced from a nullptr in the MMX
  // place.
  RegisterRoutine<TCombineColorProc>("CombineColor", plain::CombineColor, TESRA_MMX_ROUTINE(CombineColor),
                                     [](TCombineColorProc P, const Inputs& In, int I, TColor32*) {
                                       // The result is returned, not stored, so it has to be
                                       // consumed here or the call could be dropped.
                                       benchmark::DoNotOptimize(P(In.F[I], In.B[I], In.W[I]));
                                     });
  RegisterRoutine<TCombineColorToProc>(
      "CombineColorTo", plain::CombineColorTo, TESRA_MMX_ROUTINE(CombineColorTo),
      [](TCombineColorToProc P, const Inputs& In, int I, TColor32* Dst) { P(In.F[I], Dst[I], In.W[I]); });
  RegisterRoutine<TBlendColorProc>(
      "BlendColor", plain::BlendColor, TESRA_MMX_ROUTINE(BlendColor),
      [](TBlendColorProc P, const Inputs& In, int I, TColor32*) { benchmark::DoNotOptimize(P(In.F[I], In.B[I])); });
  RegisterRoutine<TBlendColorToProc>(
      "BlendColorTo", plain::BlendColorTo, TESRA_MMX_ROUTINE(BlendColorTo),
      [](TBlendColorToProc P, const Inputs& In, int I, TColor32* Dst) { P(In.F[I], Dst[I]); });
  RegisterRoutine<TBlendColorMasterProc>("BlendColorMaster", plain::BlendColorMaster,
                                         TESRA_MMX_ROUTINE(BlendColorMaster),
                                         [](TBlendColorMasterProc P, const Inputs& In, int I, TColor32*) {
                                           benchmark::DoNotOptimize(P(In.F[I], In.B[I], In.W[I]));
                                         });
  RegisterRoutine<TBlendColorMasterToProc>(
      "BlendColorMasterTo", plain::BlendColorMasterTo, TESRA_MMX_ROUTINE(BlendColorMasterTo),
      [](TBlendColorMasterToProc P, const Inputs& In, int I, TColor32* Dst) { P(In.F[I], Dst[I], In.W[I]); });
  RegisterSpans("plain", plain::BlendSpan, plain::BlendSpanMaster, snNothing);
#if defined(TESRA_X86)
  // The name records which variant the MMX set's span entry reports, so its figures can be matched
  // to one of the fixed variants below.
  RegisterSpans(std::string("mmx(") + (MmxPresent ? lanes::SpanVariant() : "none") + ")", lanes::BlendSpan,
                lanes::BlendSpanMaster, snMmx);
  RegisterSpans("mmx-scalar", lanes::BlendSpanScalar, lanes::BlendSpanMasterScalar, snMmx);
  RegisterSpans("mmx-sse2", lanes::BlendSpanSse2, lanes::BlendSpanMasterSse2, snSse2);
  RegisterSpans("mmx-avx2", lanes::BlendSpanAvx2, lanes::BlendSpanMasterAvx2, snAvx2);
  // The fixed variants are registered on every x86 machine; one the processor lacks shows up as
  // skipped instead of missing.
  RegisterSpans("mmx-avx512", lanes::BlendSpanAvx512, lanes::BlendSpanMasterAvx512, snAvx512);
#endif
  return 0;
}();

} // namespace
