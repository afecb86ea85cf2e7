// The ten operations of the Lines page at the page's defaults: a 256 x 256
// bitmap and a fan of 1000 lines of length 100 from its centre, line i
// pointing at angle i radians, in the test colour 0x7FFF7F00 without the
// end point. One benchmark iteration draws the whole fan; the rate is lines
// per second. The end points are computed once, outside the timed loop,
// which is what the page's calibration loop takes out of its figure.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/core/BenchSuites.h"
#include "platform/Graphics.h"
#include "tesra/Tesra.h"

namespace {

using tesra::TBitmap32;
using tesra::TColor32;
using tesra::TPoint;

constexpr int Size = 256;
constexpr int Length = 100;
constexpr int FanLines = 1000;
constexpr int Centre = Size / 2;
constexpr TColor32 TestColour = tesrabench::TestColor;

// The far ends of the page's fan, from the page's own offsets.
const std::vector<TPoint>& FanEnds() {
  static const std::vector<TPoint> ends = [] {
    std::vector<TPoint> v;
    for (int i = 0; i < FanLines; ++i) {
      const TPoint offset = tesrabench::LineOffset(i, Length);
      v.push_back({Centre + offset.X, Centre + offset.Y});
    }
    return v;
  }();
  return ends;
}

void SetLineRate(benchmark::State& State) {
  State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * FanLines);
}

// Draw(Bitmap, EndPoint) for every line of the fan, the lines piling up on
// one bitmap as they do on the page.
template <typename TDraw>
void Lines(benchmark::State& State, TDraw Draw) {
  TBitmap32 bitmap;
  bitmap.SetSize(Size, Size);
  const std::vector<TPoint>& ends = FanEnds();
  for (auto _ : State) {
    for (const TPoint& end : ends) Draw(bitmap, end);
    benchmark::DoNotOptimize(bitmap.Bits);
    benchmark::ClobberMemory();
  }
  SetLineRate(State);
}

struct DrawLine {
  void operator()(TBitmap32& B, TPoint E) const { B.Line(Centre, Centre, E.X, E.Y, TestColour, false); }
};
struct DrawLineS {
  void operator()(TBitmap32& B, TPoint E) const { B.LineS(Centre, Centre, E.X, E.Y, TestColour, false); }
};
struct DrawLineT {
  void operator()(TBitmap32& B, TPoint E) const { B.LineT(Centre, Centre, E.X, E.Y, TestColour, false); }
};
struct DrawLineTS {
  void operator()(TBitmap32& B, TPoint E) const { B.LineTS(Centre, Centre, E.X, E.Y, TestColour, false); }
};
struct DrawLineA {
  void operator()(TBitmap32& B, TPoint E) const { B.LineA(Centre, Centre, E.X, E.Y, TestColour, false); }
};
struct DrawLineAS {
  void operator()(TBitmap32& B, TPoint E) const { B.LineAS(Centre, Centre, E.X, E.Y, TestColour, false); }
};
struct DrawLineF {
  void operator()(TBitmap32& B, TPoint E) const {
    B.LineF(static_cast<float>(Centre), static_cast<float>(Centre), static_cast<float>(E.X), static_cast<float>(E.Y),
            TestColour, false);
  }
};
struct DrawLineFS {
  void operator()(TBitmap32& B, TPoint E) const {
    B.LineFS(static_cast<float>(Centre), static_cast<float>(Centre), static_cast<float>(E.X), static_cast<float>(E.Y),
             TestColour, false);
  }
};
struct DrawLineToS {
  void operator()(TBitmap32& B, TPoint E) const {
    B.MoveTo(Centre, Centre);
    B.LineToS(E.X, E.Y);
  }
};

BENCHMARK_CAPTURE(Lines, Line, DrawLine{});
BENCHMARK_CAPTURE(Lines, LineS, DrawLineS{});
BENCHMARK_CAPTURE(Lines, LineT, DrawLineT{});
BENCHMARK_CAPTURE(Lines, LineTS, DrawLineTS{});
BENCHMARK_CAPTURE(Lines, LineA, DrawLineA{});
BENCHMARK_CAPTURE(Lines, LineAS, DrawLineAS{});
BENCHMARK_CAPTURE(Lines, LineF, DrawLineF{});
BENCHMARK_CAPTURE(Lines, LineFS, DrawLineFS{});
BENCHMARK_CAPTURE(Lines, LineToS, DrawLineToS{});

// The platform's own line, for comparison: Qt's raster engine drawing with
// the canvas's default pen on a 32-bit image. The canvas is fetched from the
// bitmap anew for each of the two calls, as the page does.
void CanvasLineTo(benchmark::State& State) {
  platform::TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf32bit);
  bitmap.SetWidth(Size);
  bitmap.SetHeight(Size);
  const std::vector<TPoint>& ends = FanEnds();
  for (auto _ : State) {
    for (const TPoint& end : ends) {
      bitmap.Canvas()->MoveTo(Centre, Centre);
      bitmap.Canvas()->LineTo(end.X, end.Y);
    }
    benchmark::ClobberMemory();
  }
  // The lines are drawn by the time the painter is released.
  bitmap.Canvas()->Release();
  benchmark::DoNotOptimize(bitmap.Image().constBits());
  SetLineRate(State);
}
BENCHMARK(CanvasLineTo)->Name("Lines/Canvas.LineTo");

} // namespace
