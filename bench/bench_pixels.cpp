// The single-pixel setters as the Pixels page runs them: colour 0x7FFF7F00
// on a 256 x 256 bitmap, at a fixed position or cycling through 1024
// random ones, under each blend set.
#include <benchmark/benchmark.h>

#include <string>

#include "app/core/BenchSuites.h"
#include "tesra/Tesra.h"

namespace {

using namespace tesra;
using tesrabench::TestColor;

constexpr int Size = 256;

enum PixelOp { poSetPixel, poSetPixelS, poSetPixelT, poSetPixelTS, poSetPixelF, poSetPixelFS };

template <PixelOp Op>
inline void Apply(TBitmap32& Bitmap, TPoint P, TSinglePoint F) {
  if constexpr (Op == poSetPixel) Bitmap.SetPixel(P.X, P.Y, TestColor);
  if constexpr (Op == poSetPixelS) Bitmap.SetPixelS(P.X, P.Y, TestColor);
  if constexpr (Op == poSetPixelT) Bitmap.SetPixelT(P.X, P.Y, TestColor);
  if constexpr (Op == poSetPixelTS) Bitmap.SetPixelTS(P.X, P.Y, TestColor);
  if constexpr (Op == poSetPixelF) Bitmap.SetPixelF(F.X, F.Y, TestColor);
  if constexpr (Op == poSetPixelFS) Bitmap.SetPixelFS(F.X, F.Y, TestColor);
}

template <PixelOp Op>
void PixelBench(benchmark::State& State, bool Mmx, bool Randomize) {
  if (Mmx && !MmxPresent) {
    State.SkipWithError("the processor has no MMX");
    return;
  }
  SelectBlendSet(Mmx ? bkMmx : bkPlain);
  TBitmap32 bitmap;
  bitmap.SetSize(Size, Size);
  // The page's tables from the page's generator, which starts at 0 and is
  // never reseeded: each benchmark draws on from where the last one left.
  tesrabench::TPixelTables tables;
  tesrabench::BuildPixelTables(tesrabench::BenchRandom(), Size, tables);
  if (!Randomize) {
    // Handed over as values the compiler does not know, as a caller's
    // variables would be; the barrier keeps every store in the loop.
    TPoint p = tesrabench::FixedPixel;
    TSinglePoint f = tesrabench::FixedFloatPixel;
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(f);
    for (auto _ : State) {
      Apply<Op>(bitmap, p, f);
      benchmark::ClobberMemory();
    }
  } else {
    int index = 0;
    for (auto _ : State) {
      Apply<Op>(bitmap, tables.Points[index], tables.FloatPoints[index]);
      if (++index == tesrabench::PixelTableSize) index = 0;
      benchmark::ClobberMemory();
    }
  }
  State.SetItemsProcessed(State.iterations());
  SelectBlendRoutines();
}

template <PixelOp Op>
void Register(const char* Name) {
  for (bool randomize : {false, true})
    for (bool mmx : {false, true}) {
      const std::string name =
          std::string("Pixels/") + Name + (randomize ? "/random" : "/fixed") + (mmx ? "/mmx" : "/plain");
      benchmark::RegisterBenchmark(name.c_str(), PixelBench<Op>, mmx, randomize);
    }
}

const int registered = [] {
  Register<poSetPixel>("SetPixel");
  Register<poSetPixelS>("SetPixelS");
  Register<poSetPixelT>("SetPixelT");
  Register<poSetPixelTS>("SetPixelTS");
  Register<poSetPixelF>("SetPixelF");
  Register<poSetPixelFS>("SetPixelFS");
  return 0;
}();

} // namespace
