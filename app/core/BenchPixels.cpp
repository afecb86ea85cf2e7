// The Pixels page: the library's six pixel setters and the platform
// canvas's pixel write, one pixel per iteration.
#include "app/core/BenchHarness.h"
#include "app/core/BenchLoop.h"
#include "app/core/BenchSuites.h"

namespace tesrabench {

float LastSplatCoordinate(int Size) { return static_cast<float>((Size - 1) * 256 - 1) / 256.0f; }

void BuildPixelTables(TBenchRandom& Random, int Size, TPixelTables& Tables) {
  const long double scale = static_cast<long double>(Size - 1);
  // r x (Size - 1) lies below Size - 1, but the single it is stored as, and
  // then its rounding to 24.8 fixed point, can reach Size - 1 itself: the
  // splat would then write one column (or row) past the bitmap.
  const std::int32_t lastFixed = (Size - 1) * 256 - 1;
  const float last = LastSplatCoordinate(Size);
  auto inside = [&](float V) { return Size >= 2 && tesra::RoundSingle(V * 256.0f) > lastFixed ? last : V; };
  for (int i = 0; i < PixelTableSize; ++i) {
    const std::int32_t y = Random.RandomInt(Size);
    const std::int32_t x = Random.RandomInt(Size);
    Tables.Points[static_cast<std::size_t>(i)] = {x, y};
    const float fx = static_cast<float>(Random.RandomReal() * scale);
    const float fy = static_cast<float>(Random.RandomReal() * scale);
    Tables.FloatPoints[static_cast<std::size_t>(i)] = {inside(fx), inside(fy)};
  }
}

namespace {

// Count calls of Op at Fixed, or at the table's entries in turn, from entry
// 0, back to 0 after the last.
template <typename Point, typename Operation>
void PixelLoop(int Count, bool Randomize, const std::array<Point, PixelTableSize>& Table, Point Fixed, Operation&& Op) {
  if (!Randomize) {
    RepeatLoop(Count, [&] { Op(Fixed.X, Fixed.Y); });
    return;
  }
  int index = 0;
  RepeatLoop(Count, [&] {
    const Point& p = Table[static_cast<std::size_t>(index)];
    Op(p.X, p.Y);
    if (++index == PixelTableSize) index = 0;
  });
}

} // namespace

void TBenchHarness::bPixelClick(TBenchCommand* Sender) {
  RunTest(bpPixels, Sender, [&](int Count) { return MeasurePixels(Sender, Count); });
}

std::string TBenchHarness::MeasurePixels(TBenchCommand* Sender, int Count) {
  const bool randomize = Check("Randomize1")->Checked();
  const int size = RoundValue(Input("Size1")->Value());
  PrepareSource(size);
  TPixelTables& tables = PixelTables;
  BuildPixelTables(FRandom, size, tables);

  tesra::TBitmap32& bitmap = *SrcBitmap32;
  platform::TBitmap& canvasBitmap = *SrcBitmap;
  auto run = [&](auto&& Loop) {
    TimeTest(
        Timer, [] {}, Loop);
  };
  auto integers = [&](auto&& Op) { run([&] { PixelLoop(Count, randomize, tables.Points, FixedPixel, Op); }); };
  auto floats = [&](auto&& Op) { run([&] { PixelLoop(Count, randomize, tables.FloatPoints, FixedFloatPixel, Op); }); };
  switch (Sender->Tag()) {
  case ptSetPixel: integers([&](int X, int Y) { bitmap.SetPixel(X, Y, TestColor); }); break;
  case ptSetPixelS: integers([&](int X, int Y) { bitmap.SetPixelS(X, Y, TestColor); }); break;
  case ptSetPixelT: integers([&](int X, int Y) { bitmap.SetPixelT(X, Y, TestColor); }); break;
  case ptSetPixelTS: integers([&](int X, int Y) { bitmap.SetPixelTS(X, Y, TestColor); }); break;
  case ptSetPixelF: floats([&](float X, float Y) { bitmap.SetPixelF(X, Y, TestColor); }); break;
  case ptSetPixelFS: floats([&](float X, float Y) { bitmap.SetPixelFS(X, Y, TestColor); }); break;
  case ptCanvasPixels:
    integers([&](int X, int Y) { canvasBitmap.Canvas()->SetPixel(X, Y, static_cast<platform::TColor>(TestColor)); });
    break;
  default: run([] {}); break;
  }
  return Sender->Caption();
}

void TBenchHarness::bAllPixelClick(TBenchCommand*) {
  LogMemo.Add(" ");
  LogMemo.Add("*** Pixel Tests ***");
  AddCyclesLine(RoundValue(Input("Count1")->Value()));
  LogMemo.Add(Check("Randomize1")->Checked() ? "Randomize: ON" : "Randomize: OFF");
  RunSequence(bpPixels, &TBenchHarness::bPixelClick);
}

} // namespace tesrabench
