// The single-pixel setters as the Pixels page runs them: colour 0x7FFF7F00
// on a 256 x 256 bitmap, at a fixed position or cycling through 1024
// random ones, under each blend set.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tesra/Tesra.h"

namespace {

using namespace tesra;

constexpr TColor32 TestColour = 0x7FFF7F00u;
constexpr int Size = 256;
constexpr int TableSize = 1024;

// The page's generator: starts at 0, never reseeded, shared by every test.
std::uint32_t randomState = 0;
std::uint32_t NextState() { return randomState = randomState * 134775813u + 1u; }
int RandomBelow(int N) {
  NextState();
  return static_cast<int>((static_cast<std::uint64_t>(N) * randomState) >> 32);
}
double RandomReal() {
  NextState();
  return randomState / 4294967296.0;
}

struct Tables {
  std::vector<TPoint> Ints;
  std::vector<TSinglePoint> Floats;
  Tables() : Ints(TableSize), Floats(TableSize) {
    for (int i = 0; i < TableSize; ++i) {
      const int y = RandomBelow(Size);
      const int x = RandomBelow(Size);
      Ints[i] = MakePoint(x, y);
      const float fx = static_cast<float>(RandomReal() * (Size - 1));
      const float fy = static_cast<float>(RandomReal() * (Size - 1));
      Floats[i] = MakeFloatPoint(fx, fy);
    }
  }
};

enum PixelOp { poSetPixel, poSetPixelS, poSetPixelT, poSetPixelTS, poSetPixelF, poSetPixelFS };

template <PixelOp Op>
inline void Apply(TBitmap32& Bitmap, TPoint P, TSinglePoint F) {
  if constexpr (Op == poSetPixel) Bitmap.SetPixel(P.X, P.Y, TestColour);
  if constexpr (Op == poSetPixelS) Bitmap.SetPixelS(P.X, P.Y, TestColour);
  if constexpr (Op == poSetPixelT) Bitmap.SetPixelT(P.X, P.Y, TestColour);
  if constexpr (Op == poSetPixelTS) Bitmap.SetPixelTS(P.X, P.Y, TestColour);
  if constexpr (Op == poSetPixelF) Bitmap.SetPixelF(F.X, F.Y, TestColour);
  if constexpr (Op == poSetPixelFS) Bitmap.SetPixelFS(F.X, F.Y, TestColour);
}

template <PixelOp Op>
void PixelBench(benchmark::State& State, bool Mmx, bool Randomize) {
  if (Mmx && !MmxPresent) {
    State.SkipWithError("the processor has no MMX");
    return;
  }
  SelectBlendSet(Mmx);
  TBitmap32 bitmap;
  bitmap.SetSize(Size, Size);
  const Tables tables;
  if (!Randomize) {
    // Handed over as values the compiler does not know, as a caller's
    // variables would be; the barrier keeps every store in the loop.
    TPoint p = MakePoint(5, 5);
    TSinglePoint f = MakeFloatPoint(5.4f, 5.6f);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(f);
    for (auto _ : State) {
      Apply<Op>(bitmap, p, f);
      benchmark::ClobberMemory();
    }
  } else {
    int index = 0;
    for (auto _ : State) {
      Apply<Op>(bitmap, tables.Ints[index], tables.Floats[index]);
      if (++index == TableSize) index = 0;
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
