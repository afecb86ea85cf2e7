// The platform's own drawing that the benchmark sets beside the library,
// at the pages' default sizes: Qt's raster engine behind the canvas.
#include <benchmark/benchmark.h>

#include "app/core/BenchSuites.h"
#include "platform/Graphics.h"

namespace {

using namespace platform;

void Prepare(TBitmap& Bitmap, int Size) {
  Bitmap.SetWidth(Size);
  Bitmap.SetHeight(Size);
  Bitmap.SetPixelFormat(pf32bit);
}

void BM_CanvasPixel(benchmark::State& State) {
  TBitmap bitmap;
  Prepare(bitmap, 256);
  for (auto _ : State) {
    bitmap.Canvas()->SetPixel(5, 5, static_cast<TColor>(tesrabench::TestColor));
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_CanvasPixel);

// One line of the Lines page's fan per iteration (length 100 from the centre).
void BM_CanvasLineTo(benchmark::State& State) {
  TBitmap bitmap;
  Prepare(bitmap, 256);
  int i = 0;
  for (auto _ : State) {
    const tesra::TPoint offset = tesrabench::LineOffset(i++, 100);
    bitmap.Canvas()->MoveTo(128, 128);
    bitmap.Canvas()->LineTo(128 + offset.X, 128 + offset.Y);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_CanvasLineTo);

// Source and destination sides as arguments; items are destination pixels.
void BM_CanvasStretchDraw(benchmark::State& State) {
  const int s = static_cast<int>(State.range(0));
  const int d = static_cast<int>(State.range(1));
  TBitmap src, dst;
  Prepare(src, s);
  Prepare(dst, d);
  for (auto _ : State) {
    dst.Canvas()->StretchDraw(tesra::MakeRect(0, 0, d, d), src);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * d * d);
}
BENCHMARK(BM_CanvasStretchDraw)->Args({128, 128})->Args({128, 256});

// Opaque-ish and transparent sources: Qt skips pixels whose alpha is 0.
void BM_AlphaBlend(benchmark::State& State) {
  const int s = static_cast<int>(State.range(0));
  const int d = static_cast<int>(State.range(1));
  const bool transparent = State.range(2) != 0;
  TBitmap src, dst;
  Prepare(src, s);
  Prepare(dst, d);
  QImage& image = src.Image();
  for (int y = 0; y < s; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < s; ++x) row[x] = transparent ? 0x00102030u : 0x80102030u;
  }
  constexpr TBlendFunction blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  for (auto _ : State) {
    AlphaBlend(dst.Canvas()->Handle(), 0, 0, d, d, src.Canvas()->Handle(), 0, 0, s, s, blend);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * d * d);
}
BENCHMARK(BM_AlphaBlend)->Args({128, 128, 0})->Args({128, 128, 1})->Args({128, 256, 0});

} // namespace
