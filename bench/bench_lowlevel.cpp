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

// Times FillRow(Dest, Count) on one row of State.range(0) pixels.
template <typename Fill>
void TimeFill(benchmark::State& State, Fill&& FillRow) {
  const int count = static_cast<int>(State.range(0));
  Pixels dest = AlignedPixels(static_cast<std::size_t>(count));
  for (auto _ : State) {
    benchmark::DoNotOptimize(dest.get());
    FillRow(dest.get(), count);
    benchmark::ClobberMemory();
  }
  SetRate(State, count);
}

// Times CopyRow(Source, Dest, Count) between two rows of State.range(0) pixels.
template <typename Copy>
void TimeCopy(benchmark::State& State, Copy&& CopyRow) {
  const int count = static_cast<int>(State.range(0));
  Pixels source = AlignedPixels(static_cast<std::size_t>(count));
  Pixels dest = AlignedPixels(static_cast<std::size_t>(count));
  for (auto _ : State) {
    benchmark::DoNotOptimize(source.get());
    benchmark::DoNotOptimize(dest.get());
    CopyRow(source.get(), dest.get(), count);
    benchmark::ClobberMemory();
  }
  SetRate(State, count);
}

void BM_FillColors(benchmark::State& State) {
  TimeFill(State, [](TColor32* Dest, int Count) { tesra::FillColors(Dest, Count, 0xFF808080u); });
}

// memset fills bytes; a colour whose four bytes are equal is the fair match.
void BM_Memset(benchmark::State& State) {
  TimeFill(State, [](TColor32* Dest, int Count) {
    std::memset(Dest, 0x80, static_cast<std::size_t>(Count) * sizeof(TColor32));
  });
}

// What the compiler makes of a plain word loop: the fill a colour with four
// different bytes would get without the string instruction.
void BM_FillLoop(benchmark::State& State) {
  TimeFill(State, [](TColor32* Dest, int Count) { std::fill_n(Dest, Count, 0xFF808080u); });
}

void BM_MoveColors(benchmark::State& State) {
  TimeCopy(State, [](const TColor32* Source, TColor32* Dest, int Count) { tesra::MoveColors(Source, Dest, Count); });
}

void BM_Memcpy(benchmark::State& State) {
  TimeCopy(State, [](const TColor32* Source, TColor32* Dest, int Count) {
    std::memcpy(Dest, Source, static_cast<std::size_t>(Count) * sizeof(TColor32));
  });
}

BENCHMARK(BM_FillColors)->Arg(256)->Arg(65536);
BENCHMARK(BM_Memset)->Arg(256)->Arg(65536);
BENCHMARK(BM_FillLoop)->Arg(256)->Arg(65536);
BENCHMARK(BM_MoveColors)->Arg(256)->Arg(65536);
BENCHMARK(BM_Memcpy)->Arg(256)->Arg(65536);

} // namespace
