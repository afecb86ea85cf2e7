// The word routines against the C library's block fill and copy, on a row
// of a small bitmap (256 pixels, 1 KiB) and on a whole 256 x 256 one
// (65,536 pixels, 256 KiB, still within the second-level cache).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tesra/Tesra_LowLevel.h"

namespace {

using tesra::TColor32;

struct FreeDeleter {
  void operator()(void* P) const { std::free(P); }
};
using Pixels = std::unique_ptr<TColor32[], FreeDeleter>;

// Aligned like a bitmap's rows, and written once so that no page fault
// lands in the timed loop.
Pixels AlignedPixels(std::size_t Count) {
  const std::size_t bytes = (Count * sizeof(TColor32) + 63) / 64 * 64;
  Pixels pixels(static_cast<TColor32*>(std::aligned_alloc(64, bytes)));
  for (std::size_t i = 0; i < Count; ++i) pixels[i] = static_cast<TColor32>(i);
  return pixels;
}

void SetRate(benchmark::State& State, int Count) {
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * Count * 4);
  State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * Count);
}

void BM_FillColors(benchmark::State& State) {
  const int count = static_cast<int>(State.range(0));
  Pixels dest = AlignedPixels(static_cast<std::size_t>(count));
  for (auto _ : State) {
    tesra::FillColors(dest.get(), count, 0xFF808080u);
    benchmark::DoNotOptimize(dest.get());
    benchmark::ClobberMemory();
  }
  SetRate(State, count);
}

// memset fills bytes; a colour whose four bytes are equal is the fair match.
void BM_Memset(benchmark::State& State) {
  const int count = static_cast<int>(State.range(0));
  Pixels dest = AlignedPixels(static_cast<std::size_t>(count));
  for (auto _ : State) {
    benchmark::DoNotOptimize(dest.get());
    std::memset(dest.get(), 0x80, static_cast<std::size_t>(count) * sizeof(TColor32));
    benchmark::ClobberMemory();
  }
  SetRate(State, count);
}

// What the compiler makes of a plain word loop: the fill a colour with four
// different bytes would get without the string instruction.
void BM_FillLoop(benchmark::State& State) {
  const int count = static_cast<int>(State.range(0));
  Pixels dest = AlignedPixels(static_cast<std::size_t>(count));
  for (auto _ : State) {
    benchmark::DoNotOptimize(dest.get());
    std::fill_n(dest.get(), count, 0xFF808080u);
    benchmark::ClobberMemory();
  }
  SetRate(State, count);
}

void BM_MoveColors(benchmark::State& State) {
  const int count = static_cast<int>(State.range(0));
  Pixels source = AlignedPixels(static_cast<std::size_t>(count));
  Pixels dest = AlignedPixels(static_cast<std::size_t>(count));
  for (auto _ : State) {
    tesra::MoveColors(source.get(), dest.get(), count);
    benchmark::DoNotOptimize(dest.get());
    benchmark::ClobberMemory();
  }
  SetRate(State, count);
}

void BM_Memcpy(benchmark::State& State) {
  const int count = static_cast<int>(State.range(0));
  Pixels source = AlignedPixels(static_cast<std::size_t>(count));
  Pixels dest = AlignedPixels(static_cast<std::size_t>(count));
  for (auto _ : State) {
    benchmark::DoNotOptimize(source.get());
    benchmark::DoNotOptimize(dest.get());
    std::memcpy(dest.get(), source.get(), static_cast<std::size_t>(count) * sizeof(TColor32));
    benchmark::ClobberMemory();
  }
  SetRate(State, count);
}

BENCHMARK(BM_FillColors)->Arg(256)->Arg(65536);
BENCHMARK(BM_Memset)->Arg(256)->Arg(65536);
BENCHMARK(BM_FillLoop)->Arg(256)->Arg(65536);
BENCHMARK(BM_MoveColors)->Arg(256)->Arg(65536);
BENCHMARK(BM_Memcpy)->Arg(256)->Arg(65536);

} // namespace
