// The first test after a resize against the same test on a bitmap already
// drawn on: the Lines page's fan (1000 lines of length 100 in the test
// colour) on a 256 x 256 bitmap, made anew before each iteration (untimed)
// or made once. A bitmap that left its storage to be mapped by the first
// drawing paid a page fault per page there, so the fresh case read well
// below the reused one; with the storage mapped at allocation the two agree
// within noise.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "app/core/BenchSuites.h"
#include "tesra/Tesra.h"

namespace {

constexpr int Size = 256;
constexpr int Length = 100;
constexpr int FanLines = 1000;
constexpr int Centre = Size / 2;

void DrawFan(tesra::TBitmap32& Bitmap) {
  for (int i = 0; i < FanLines; ++i) {
    const tesra::TPoint offset = tesrabench::LineOffset(i, Length);
    Bitmap.Line(Centre, Centre, Centre + offset.X, Centre + offset.Y, tesrabench::TestColor, false);
  }
}

void BM_FanOnFreshBitmap(benchmark::State& State) {
  // The C library would otherwise raise its threshold for mapping blocks
  // after the first is freed, and hand later bitmaps recycled pages that the
  // program's first bitmap never gets: keep every bitmap a fresh mapping.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  for (auto _ : State) {
    State.PauseTiming();
    auto bitmap = std::make_unique<tesra::TBitmap32>();
    bitmap->SetSize(Size, Size);
    State.ResumeTiming();
    DrawFan(*bitmap);
    benchmark::DoNotOptimize(bitmap->Bits);
    State.PauseTiming();
    bitmap.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * FanLines);
}
BENCHMARK(BM_FanOnFreshBitmap);

void BM_FanOnUsedBitmap(benchmark::State& State) {
  tesra::TBitmap32 bitmap;
  bitmap.SetSize(Size, Size);
  DrawFan(bitmap);
  for (auto _ : State) {
    DrawFan(bitmap);
    benchmark::DoNotOptimize(bitmap.Bits);
  }
  State.SetItemsProcessed(State.iterations() * FanLines);
}
BENCHMARK(BM_FanOnUsedBitmap);

} // namespace
