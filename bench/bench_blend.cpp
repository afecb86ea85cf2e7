// The blend routines of both sets: the single-colour ones in ns per call,
// the spans in pixels per second on a cache-sized and a memory-sized row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_System.h"

namespace {

using namespace tesra;

// Inputs cycle through a table, so that no call sees the same pair twice in
// a row; the alphas are uniform, so the 0 and 255 shortcuts are rare.
constexpr int TableSize = 1024;

struct Inputs {
  std::vector<TColor32> F, B;
  std::vector<TColor32> W;
  Inputs() : F(TableSize), B(TableSize), W(TableSize) {
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 134775813u + 1u; };
    for (int i = 0; i < TableSize; ++i) {
      F[i] = next();
      B[i] = next();
      W[i] = next() >> 24;
    }
  }
};

const Inputs& TheInputs() {
  static const Inputs inputs;
  return inputs;
}

bool SkipUnlessMmx(benchmark::State& State, bool Mmx) {
  if (Mmx && !MmxPresent) {
    State.SkipWithError("the processor has no MMX");
    return true;
  }
  return false;
}

// Each routine is called through a pointer the compiler cannot see through,
// as the library's callers call it through the routine variables.
template <typename Proc>
Proc Opaque(Proc P) {
  benchmark::DoNotOptimize(P);
  return P;
}

void CombineColorBench(benchmark::State& State, TCombineColorProc P, bool Mmx) {
  if (SkipUnlessMmx(State, Mmx)) return;
  const Inputs& in = TheInputs();
  const TCombineColorProc proc = Opaque(P);
  int i = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(proc(in.F[i], in.B[i], in.W[i]));
    i = (i + 1) & (TableSize - 1);
  }
  BlendFinish();
}

void CombineColorToBench(benchmark::State& State, TCombineColorToProc P, bool Mmx) {
  if (SkipUnlessMmx(State, Mmx)) return;
  const Inputs& in = TheInputs();
  std::vector<TColor32> dst = in.B;
  const TCombineColorToProc proc = Opaque(P);
  int i = 0;
  for (auto _ : State) {
    proc(in.F[i], dst[i], in.W[i]);
    i = (i + 1) & (TableSize - 1);
  }
  benchmark::DoNotOptimize(dst.data());
  BlendFinish();
}

void BlendColorBench(benchmark::State& State, TBlendColorProc P, bool Mmx) {
  if (SkipUnlessMmx(State, Mmx)) return;
  const Inputs& in = TheInputs();
  const TBlendColorProc proc = Opaque(P);
  int i = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(proc(in.F[i], in.B[i]));
    i = (i + 1) & (TableSize - 1);
  }
  BlendFinish();
}

void BlendColorToBench(benchmark::State& State, TBlendColorToProc P, bool Mmx) {
  if (SkipUnlessMmx(State, Mmx)) return;
  const Inputs& in = TheInputs();
  std::vector<TColor32> dst = in.B;
  const TBlendColorToProc proc = Opaque(P);
  int i = 0;
  for (auto _ : State) {
    proc(in.F[i], dst[i]);
    i = (i + 1) & (TableSize - 1);
  }
  benchmark::DoNotOptimize(dst.data());
  BlendFinish();
}

void BlendColorMasterBench(benchmark::State& State, TBlendColorMasterProc P, bool Mmx) {
  if (SkipUnlessMmx(State, Mmx)) return;
  const Inputs& in = TheInputs();
  const TBlendColorMasterProc proc = Opaque(P);
  int i = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(proc(in.F[i], in.B[i], in.W[i]));
    i = (i + 1) & (TableSize - 1);
  }
  BlendFinish();
}

void BlendColorMasterToBench(benchmark::State& State, TBlendColorMasterToProc P, bool Mmx) {
  if (SkipUnlessMmx(State, Mmx)) return;
  const Inputs& in = TheInputs();
  std::vector<TColor32> dst = in.B;
  const TBlendColorMasterToProc proc = Opaque(P);
  int i = 0;
  for (auto _ : State) {
    proc(in.F[i], dst[i], in.W[i]);
    i = (i + 1) & (TableSize - 1);
  }
  benchmark::DoNotOptimize(dst.data());
  BlendFinish();
}

// Rows of random colours with uniform alpha: nearly every vector takes the
// mixing path, none the whole-vector shortcuts.
struct Rows {
  std::vector<TColor32> Src, Dst;
  explicit Rows(int Count) : Src(static_cast<std::size_t>(Count)), Dst(static_cast<std::size_t>(Count)) {
    std::uint32_t state = 777;
    for (int i = 0; i < Count; ++i) {
      Src[i] = state = state * 134775813u + 1u;
      Dst[i] = state = state * 134775813u + 1u;
    }
  }
};

enum SpanNeeds { snNothing, snMmx, snSse2, snAvx2 };

bool SkipSpan(benchmark::State& State, SpanNeeds Needs) {
  if (Needs != snNothing && !MmxPresent) {
    State.SkipWithError("the processor has no MMX");
    return true;
  }
  if ((Needs == snSse2 && !CpuHasSse2()) || (Needs == snAvx2 && !CpuHasAvx2())) {
    State.SkipWithError("the processor lacks the instruction set");
    return true;
  }
  return false;
}

void BlendSpanBench(benchmark::State& State, TBlendSpanProc P, SpanNeeds Needs) {
  if (SkipSpan(State, Needs)) return;
  const int count = static_cast<int>(State.range(0));
  Rows rows(count);
  const TBlendSpanProc proc = Opaque(P);
  for (auto _ : State) {
    proc(rows.Src.data(), rows.Dst.data(), count);
    benchmark::ClobberMemory();
  }
  BlendFinish();
  State.SetItemsProcessed(State.iterations() * count);
}

void BlendSpanMasterBench(benchmark::State& State, TBlendSpanMasterProc P, SpanNeeds Needs) {
  if (SkipSpan(State, Needs)) return;
  const int count = static_cast<int>(State.range(0));
  Rows rows(count);
  const TBlendSpanMasterProc proc = Opaque(P);
  for (auto _ : State) {
    proc(rows.Src.data(), rows.Dst.data(), count, 128);
    benchmark::ClobberMemory();
  }
  BlendFinish();
  State.SetItemsProcessed(State.iterations() * count);
}

void RegisterSpans(const std::string& Name, TBlendSpanProc Span, TBlendSpanMasterProc Master, SpanNeeds Needs) {
  benchmark::RegisterBenchmark(("BlendSpan/" + Name).c_str(), BlendSpanBench, Span, Needs)->Arg(256)->Arg(65536);
  benchmark::RegisterBenchmark(("BlendSpanMaster/" + Name).c_str(), BlendSpanMasterBench, Master, Needs)
      ->Arg(256)
      ->Arg(65536);
}

template <typename Proc, typename Bench>
void RegisterPair(const char* Routine, Bench B, Proc Plain, Proc Mmx) {
  benchmark::RegisterBenchmark((std::string(Routine) + "/plain").c_str(), B, Plain, false);
  benchmark::RegisterBenchmark((std::string(Routine) + "/mmx").c_str(), B, Mmx, true);
}

const int registered = [] {
#if defined(TESRA_X86)
  RegisterPair<TCombineColorProc>("CombineColor", CombineColorBench, plain::CombineColor, mmx::CombineColor);
  RegisterPair<TCombineColorToProc>("CombineColorTo", CombineColorToBench, plain::CombineColorTo,
                                    mmx::CombineColorTo);
  RegisterPair<TBlendColorProc>("BlendColor", BlendColorBench, plain::BlendColor, mmx::BlendColor);
  RegisterPair<TBlendColorToProc>("BlendColorTo", BlendColorToBench, plain::BlendColorTo, mmx::BlendColorTo);
  RegisterPair<TBlendColorMasterProc>("BlendColorMaster", BlendColorMasterBench, plain::BlendColorMaster,
                                      mmx::BlendColorMaster);
  RegisterPair<TBlendColorMasterToProc>("BlendColorMasterTo", BlendColorMasterToBench, plain::BlendColorMasterTo,
                                        mmx::BlendColorMasterTo);
  RegisterSpans("plain", plain::BlendSpan, plain::BlendSpanMaster, snNothing);
  RegisterSpans(std::string("mmx(") + (MmxPresent ? mmx::SpanVariant() : "none") + ")", mmx::BlendSpan,
                mmx::BlendSpanMaster, snMmx);
  RegisterSpans("mmx-scalar", mmx::BlendSpanScalar, mmx::BlendSpanMasterScalar, snMmx);
  RegisterSpans("mmx-sse2", mmx::BlendSpanSse2, mmx::BlendSpanMasterSse2, snSse2);
  RegisterSpans("mmx-avx2", mmx::BlendSpanAvx2, mmx::BlendSpanMasterAvx2, snAvx2);
#else
  benchmark::RegisterBenchmark("CombineColor/plain", CombineColorBench, plain::CombineColor, false);
  benchmark::RegisterBenchmark("CombineColorTo/plain", CombineColorToBench, plain::CombineColorTo, false);
  benchmark::RegisterBenchmark("BlendColor/plain", BlendColorBench, plain::BlendColor, false);
  benchmark::RegisterBenchmark("BlendColorTo/plain", BlendColorToBench, plain::BlendColorTo, false);
  benchmark::RegisterBenchmark("BlendColorMaster/plain", BlendColorMasterBench, plain::BlendColorMaster, false);
  benchmark::RegisterBenchmark("BlendColorMasterTo/plain", BlendColorMasterToBench, plain::BlendColorMasterTo,
                               false);
  RegisterSpans("plain", plain::BlendSpan, plain::BlendSpanMaster, snNothing);
#endif
  return 0;
}();

} // namespace
