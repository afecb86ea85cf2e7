// The Transfer page's library tests: StretchTransfer from a 128 x 128 source
// of random colours (every channel 0..254, as the page draws them) into
// square destinations of 64, 128, 256 and 512, with the nearest, linear and
// spline filters, opaque and blended; each with the scalar loops and with the
// SSE2, AVX2 and AVX-512 ones (as far as the processor has them: the label names the
// set that ran). Beside them the 1:1 path (128 into 128) and memcpy of the
// same rows.
//
// items_per_second counts transfers; DstPixels counts destination pixels
// per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "tesra/Tesra.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_Transforms.h"

namespace {

using namespace tesra;

constexpr int SourceSide = 128;

std::unique_ptr<TBitmap32> PageSource() {
  auto B = std::make_unique<TBitmap32>();
  B->SetSize(SourceSide, SourceSide);
  std::mt19937 Rng(0);
  std::uniform_int_distribution<unsigned> Channel(0, 254);
  for (int i = 0; i < SourceSide * SourceSide; ++i) {
    const unsigned A = Channel(Rng), Bl = Channel(Rng), G = Channel(Rng), R = Channel(Rng);
    B->Bits[i] = MakeColor32(R, G, Bl, A);
  }
  return B;
}

std::unique_ptr<TBitmap32> Destination(int Side) {
  auto B = std::make_unique<TBitmap32>();
  B->SetSize(Side, Side);
  for (int i = 0; i < Side * Side; ++i) B->Bits[i] = 0xFF000000u | static_cast<TColor32>(i * 2654435761u >> 8);
  return B;
}

const char* const FilterNames[] = {"Nearest", "Linear", "Spline"};
const char* const SetNames[] = {"scalar", "sse2", "avx2", "avx512"};

void SetRates(benchmark::State& State, int Side) {
  State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()));
  State.counters["DstPixels"] =
      benchmark::Counter(static_cast<double>(Side) * Side, benchmark::Counter::kIsIterationInvariantRate);
}

// Arguments: filter (0 nearest, 1 linear, 2 spline), blend (0 or 1),
// destination side, instruction set (0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512).
void BM_StretchTransfer(benchmark::State& State) {
  const auto Filter = static_cast<TStretchFilter>(State.range(0));
  const TDrawMode Mode = State.range(1) != 0 ? dmBlend : dmOpaque;
  const int Side = static_cast<int>(State.range(2));
  const TSimdLevel Saved = SimdLevel();
  const TSimdLevel Set = SelectSimdLevel(static_cast<TSimdLevel>(State.range(3)));

  const std::unique_ptr<TBitmap32> Src = PageSource();
  const std::unique_ptr<TBitmap32> Dst = Destination(Side);
  const TRect SrcRect = MakeRect(0, 0, SourceSide, SourceSide);
  const TRect DstRect = MakeRect(0, 0, Side, Side);
  const TPixelCombineEvent NoCallBack;
  for (auto _ : State) {
    StretchTransfer(Dst.get(), DstRect, DstRect, Src.get(), SrcRect, Filter, Mode, NoCallBack);
    benchmark::DoNotOptimize(Dst->Bits);
    benchmark::ClobberMemory();
  }
  SelectSimdLevel(Saved);
  SetRates(State, Side);
  State.SetLabel(std::string(FilterNames[Filter]) + (Mode == dmBlend ? " blend " : " opaque ") + SetNames[Set]);
}

// What the 1:1 path amounts to: one memcpy per row.
void BM_MemcpyRows(benchmark::State& State) {
  const std::unique_ptr<TBitmap32> Src = PageSource();
  const std::unique_ptr<TBitmap32> Dst = Destination(SourceSide);
  // Hidden from the optimiser, so that this is the C library's memcpy and
  // not an inlined string move of a known size.
  std::size_t RowBytes = SourceSide * sizeof(TColor32);
  benchmark::DoNotOptimize(RowBytes);
  for (auto _ : State) {
    for (int y = 0; y < SourceSide; ++y) std::memcpy(Dst->RowPtr(y), Src->RowPtr(y), RowBytes);
    benchmark::DoNotOptimize(Dst->Bits);
    benchmark::ClobberMemory();
  }
  SetRates(State, SourceSide);
}

// The 1:1 copy of a Side x Side bitmap (whole rows, one span) beside one
// memcpy of the same bytes: at the smallest sides the difference is the
// fixed cost of a call to StretchTransfer.
std::unique_ptr<TBitmap32> SquareSource(int Side) {
  auto B = std::make_unique<TBitmap32>();
  B->SetSize(Side, Side);
  for (int i = 0; i < Side * Side; ++i) B->Bits[i] = static_cast<TColor32>(i * 2654435761u);
  return B;
}

void BM_CopyOneToOne(benchmark::State& State) {
  const int Side = static_cast<int>(State.range(0));
  const std::unique_ptr<TBitmap32> Src = SquareSource(Side);
  const std::unique_ptr<TBitmap32> Dst = Destination(Side);
  const TRect Rect = MakeRect(0, 0, Side, Side);
  const TPixelCombineEvent NoCallBack;
  for (auto _ : State) {
    StretchTransfer(Dst.get(), Rect, Rect, Src.get(), Rect, sfNearest, dmOpaque, NoCallBack);
    benchmark::DoNotOptimize(Dst->Bits);
    benchmark::ClobberMemory();
  }
  SetRates(State, Side);
}

void BM_MemcpyImage(benchmark::State& State) {
  const int Side = static_cast<int>(State.range(0));
  const std::unique_ptr<TBitmap32> Src = SquareSource(Side);
  const std::unique_ptr<TBitmap32> Dst = Destination(Side);
  std::size_t Bytes = static_cast<std::size_t>(Side) * Side * sizeof(TColor32);
  benchmark::DoNotOptimize(Bytes);
  for (auto _ : State) {
    std::memcpy(Dst->Bits, Src->Bits, Bytes);
    benchmark::DoNotOptimize(Dst->Bits);
    benchmark::ClobberMemory();
  }
  SetRates(State, Side);
}

BENCHMARK(BM_CopyOneToOne)->Arg(1)->Arg(8)->Arg(128);
BENCHMARK(BM_MemcpyImage)->Arg(1)->Arg(8)->Arg(128);

void TransferArguments(benchmark::internal::Benchmark* B) {
  for (int Filter = 0; Filter < 3; ++Filter)
    for (int Blend = 0; Blend < 2; ++Blend)
      for (int Side : {64, 128, 256, 512})
        for (int Set = slScalar; Set <= slAvx512; ++Set) B->Args({Filter, Blend, Side, Set});
}

BENCHMARK(BM_StretchTransfer)->Apply(TransferArguments)->ArgNames({"filter", "blend", "dst", "set"});

// One axis's mapping table of a transfer from the page's 128 pixels to 64
// or 256, as the builder makes it and as its extended-precision twin does.
// Arguments: filter (TStretchFilter), destination side, twin (0 or 1).
void BM_MappingTable(benchmark::State& State) {
  const auto Filter = static_cast<TStretchFilter>(State.range(0));
  const auto Side = static_cast<std::int32_t>(State.range(1));
  const bool Twin = State.range(2) != 0;
  // The table in the one block a transfer uses, without the per-cluster
  // vectors of the public form.
  for (auto _ : State) {
    detail::TMappingCost Cost = detail::MappingTableCost(0, Side, 0, Side, 0, SourceSide, Filter, Twin);
    benchmark::DoNotOptimize(Cost);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * Side);
}
BENCHMARK(BM_MappingTable)
    ->ArgsProduct({{sfNearest, sfLinear, sfSpline, sfLanczos, sfMitchell}, {64, 256}, {0, 1}})
    ->ArgNames({"filter", "dst", "twin"});
BENCHMARK(BM_MemcpyRows);

} // namespace
