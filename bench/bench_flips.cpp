// The Misc. page's two flips in place on a 256 x 256 bitmap (256 KiB), with
// memcpy of the same buffer into another as the yardstick: a flip reads and
// writes every pixel once, as a copy does. Bytes per second count the image
// once per flip. The flip over the plain reversal shows what the vector
// reversal buys.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "tesra/Tesra.h"
#include "tesra/Tesra_DrawingEx.h"

namespace {

using tesra::TBitmap32;
using tesra::TColor32;

constexpr int Side = 256;

void SetImageRate(benchmark::State& State) {
  const std::int64_t bytes = static_cast<std::int64_t>(Side) * Side * sizeof(TColor32);
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * bytes);
  State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()));
}

void FillRandom(TBitmap32& B) {
  std::mt19937 rng(1);
  for (int y = 0; y < B.Height; ++y)
    for (int x = 0; x < B.Width; ++x) B.SetPixel(x, y, static_cast<TColor32>(rng()));
}

template <typename TFlip>
void Flip(benchmark::State& State, TFlip FlipOnce) {
  TBitmap32 bitmap;
  bitmap.SetSize(Side, Side);
  FillRandom(bitmap);
  for (auto _ : State) {
    FlipOnce(bitmap);
    benchmark::DoNotOptimize(bitmap.Bits);
    benchmark::ClobberMemory();
  }
  SetImageRate(State);
}

struct FlipHorzInPlace {
  void operator()(TBitmap32& B) const { B.FlipHorz(); }
};
struct FlipVertInPlace {
  void operator()(TBitmap32& B) const { B.FlipVert(); }
};
struct FlipHorzPlainReversal {
  void operator()(TBitmap32& B) const {
    for (int y = 0; y < B.Height; ++y) tesra::plain::ReverseColors(B.RowPtr(y), B.Width);
  }
};

BENCHMARK_CAPTURE(Flip, FlipHorz, FlipHorzInPlace{})->Name("Misc/FlipHorz");
BENCHMARK_CAPTURE(Flip, FlipVert, FlipVertInPlace{})->Name("Misc/FlipVert");
BENCHMARK_CAPTURE(Flip, FlipHorzPlain, FlipHorzPlainReversal{})->Name("Misc/FlipHorz (plain reversal)");

void Memcpy(benchmark::State& State) {
  TBitmap32 source, dest;
  source.SetSize(Side, Side);
  dest.SetSize(Side, Side);
  FillRandom(source);
  FillRandom(dest);
  const std::size_t bytes = static_cast<std::size_t>(Side) * Side * sizeof(TColor32);
  for (auto _ : State) {
    benchmark::DoNotOptimize(source.Bits);
    benchmark::DoNotOptimize(dest.Bits);
    std::memcpy(dest.Bits, source.Bits, bytes);
    benchmark::ClobberMemory();
  }
  SetImageRate(State);
}
BENCHMARK(Memcpy)->Name("Misc/memcpy");

} // namespace
