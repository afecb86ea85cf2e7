// The library beside Qt's raster engine on the work of the Pixels, Lines and
// Misc. pages: the same colour 0x7FFF7F00 (premultiplied for Qt), the same
// coordinates, a 256 x 256 image, QPainter on a QImage of format
// ARGB32_Premultiplied as the peer. Each pair runs in one process, every
// benchmark repeated with the repetitions interleaved at random, so that
// the load of a shared machine falls on both sides alike; the closing
// table gives, per test, the median over the repetitions of
//   peer time per item / library time per item
// that is how many times faster the library is (above 1: ahead).
//
// Options besides Google Benchmark's own, as the terminal runner spells
// them: --plain-blend (or --blend-set=plain|mmx), --simd LEVEL (default:
// what start-up chose).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/core/BenchRandom.h"
#include "app/core/BenchSuites.h"
#include "bench/BenchOptions.h"
#include "tesra/Tesra.h"
#include "tesra/Tesra_Dispatch.h"

namespace {

using tesra::TBitmap32;
using tesra::TColor32;
using tesra::TPoint;

constexpr int Size = 256;
constexpr int Length = 100;
constexpr int FanLines = 1000;
constexpr int Centre = Size / 2;
constexpr TColor32 Colour = tesrabench::TestColor;

// ---------------------------------------------------------------------------
// Shared inputs
// ---------------------------------------------------------------------------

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

const tesrabench::TPixelTables& PixelTables() {
  static const tesrabench::TPixelTables tables = [] {
    tesrabench::TPixelTables t;
    tesrabench::TBenchRandom random;
    tesrabench::BuildPixelTables(random, Size, t);
    return t;
  }();
  return tables;
}

// The test colour as Qt stores it: premultiplied.
QRgb PremultipliedColour() { return qPremultiply(static_cast<QRgb>(Colour)); }

QImage PeerImage() {
  QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
  image.fill(0);
  return image;
}

// A painter as the peer's lines and points use it: a cosmetic pen of the
// test colour, antialiased or not, blending (SourceOver) or storing (Source).
void SetUpPainter(QPainter& Painter, bool Antialiased, bool Store, bool Opaque = false) {
  QPen pen(QColor::fromRgba(static_cast<QRgb>(Opaque ? Colour | 0xFF000000u : Colour)));
  pen.setWidth(0);
  pen.setCapStyle(Qt::FlatCap);
  Painter.setPen(pen);
  Painter.setRenderHint(QPainter::Antialiasing, Antialiased);
  Painter.setCompositionMode(Store ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
}

// ---------------------------------------------------------------------------
// Pixels: one item per pixel, cycling through the page's random table
// ---------------------------------------------------------------------------

enum PixelOp { poSetPixel, poSetPixelS, poSetPixelT, poSetPixelTS, poSetPixelF, poSetPixelFS };

template <PixelOp Op>
void TesraPixels(benchmark::State& State) {
  TBitmap32 bitmap;
  bitmap.SetSize(Size, Size);
  const auto& t = PixelTables();
  int i = 0;
  for (auto _ : State) {
    const TPoint p = t.Points[i];
    const tesra::TSinglePoint f = t.FloatPoints[i];
    if constexpr (Op == poSetPixel) bitmap.SetPixel(p.X, p.Y, Colour);
    if constexpr (Op == poSetPixelS) bitmap.SetPixelS(p.X, p.Y, Colour);
    if constexpr (Op == poSetPixelT) bitmap.SetPixelT(p.X, p.Y, Colour);
    if constexpr (Op == poSetPixelTS) bitmap.SetPixelTS(p.X, p.Y, Colour);
    if constexpr (Op == poSetPixelF) bitmap.SetPixelF(f.X, f.Y, Colour);
    if constexpr (Op == poSetPixelFS) bitmap.SetPixelFS(f.X, f.Y, Colour);
    if (++i == tesrabench::PixelTableSize) i = 0;
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
}

// Opaque pixels: QImage::setPixel (bounds-checked). Blended ones: a point
// drawn with the painter, antialiased at float positions.
template <PixelOp Op>
void QtPixels(benchmark::State& State) {
  QImage image = PeerImage();
  const auto& t = PixelTables();
  int i = 0;
  if constexpr (Op == poSetPixel || Op == poSetPixelS) {
    const QRgb colour = PremultipliedColour();
    for (auto _ : State) {
      image.setPixel(t.Points[i].X, t.Points[i].Y, colour);
      if (++i == tesrabench::PixelTableSize) i = 0;
      benchmark::ClobberMemory();
    }
  } else {
    QPainter painter(&image);
    constexpr bool Float = Op == poSetPixelF || Op == poSetPixelFS;
    SetUpPainter(painter, Float, false);
    for (auto _ : State) {
      if constexpr (Float)
        painter.drawPoint(QPointF(t.FloatPoints[i].X, t.FloatPoints[i].Y));
      else
        painter.drawPoint(QPoint(t.Points[i].X, t.Points[i].Y));
      if (++i == tesrabench::PixelTableSize) i = 0;
      benchmark::ClobberMemory();
    }
  }
  State.SetItemsProcessed(State.iterations());
}

// ---------------------------------------------------------------------------
// Lines: one iteration draws the page's fan; items are lines
// ---------------------------------------------------------------------------

enum LineOp { loLine, loLineS, loLineT, loLineTS, loLineA, loLineAS, loLineF, loLineFS, loLineToS };

template <LineOp Op>
void TesraLines(benchmark::State& State) {
  TBitmap32 bitmap;
  bitmap.SetSize(Size, Size);
  const std::vector<TPoint>& ends = FanEnds();
  constexpr float C = static_cast<float>(Centre);
  for (auto _ : State) {
    for (const TPoint& e : ends) {
      if constexpr (Op == loLine) bitmap.Line(Centre, Centre, e.X, e.Y, Colour, false);
      if constexpr (Op == loLineS) bitmap.LineS(Centre, Centre, e.X, e.Y, Colour, false);
      if constexpr (Op == loLineT) bitmap.LineT(Centre, Centre, e.X, e.Y, Colour, false);
      if constexpr (Op == loLineTS) bitmap.LineTS(Centre, Centre, e.X, e.Y, Colour, false);
      if constexpr (Op == loLineA) bitmap.LineA(Centre, Centre, e.X, e.Y, Colour, false);
      if constexpr (Op == loLineAS) bitmap.LineAS(Centre, Centre, e.X, e.Y, Colour, false);
      if constexpr (Op == loLineF) bitmap.LineF(C, C, static_cast<float>(e.X), static_cast<float>(e.Y), Colour, false);
      if constexpr (Op == loLineFS)
        bitmap.LineFS(C, C, static_cast<float>(e.X), static_cast<float>(e.Y), Colour, false);
      if constexpr (Op == loLineToS) {
        bitmap.MoveTo(Centre, Centre);
        bitmap.PenColor = Colour;
        bitmap.LineToS(e.X, e.Y);
      }
    }
    benchmark::DoNotOptimize(bitmap.Bits);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * FanLines);
}

// Opaque lines store the colour (Source); the T forms blend it aliased, the
// A forms antialiased between integer points, the F forms antialiased
// between float points. Qt's raster engine draws a line of a translucent
// pen many times slower than one of an opaque pen, so the blended forms are
// also set beside the same lines drawn opaque ("qt-opaque"): the stricter
// yardstick, the one the goals are read against.
template <LineOp Op, bool Opaque = false>
void QtLines(benchmark::State& State) {
  QImage image = PeerImage();
  const std::vector<TPoint>& ends = FanEnds();
  constexpr bool Store = Op == loLine || Op == loLineS || Op == loLineToS;
  constexpr bool Antialiased = Op == loLineA || Op == loLineAS || Op == loLineF || Op == loLineFS;
  constexpr bool Float = Op == loLineF || Op == loLineFS;
  QPainter painter(&image);
  SetUpPainter(painter, Antialiased, Store, Opaque);
  for (auto _ : State) {
    for (const TPoint& e : ends) {
      if constexpr (Float)
        painter.drawLine(QLineF(Centre, Centre, e.X, e.Y));
      else
        painter.drawLine(QPoint(Centre, Centre), QPoint(e.X, e.Y));
    }
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * FanLines);
}

// ---------------------------------------------------------------------------
// Flips: one item per flip of the whole image, in place
// ---------------------------------------------------------------------------

void FillRandom(std::uint32_t* P, std::size_t Count) {
  std::uint32_t s = 1;
  for (std::size_t i = 0; i < Count; ++i) P[i] = s = s * 1664525u + 1013904223u;
}

template <bool Horizontal>
void TesraFlip(benchmark::State& State) {
  TBitmap32 bitmap;
  bitmap.SetSize(Size, Size);
  FillRandom(bitmap.Bits, static_cast<std::size_t>(Size) * Size);
  for (auto _ : State) {
    if constexpr (Horizontal)
      bitmap.FlipHorz();
    else
      bitmap.FlipVert();
    benchmark::DoNotOptimize(bitmap.Bits);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
}

template <bool Horizontal>
void QtFlip(benchmark::State& State) {
  QImage image = PeerImage();
  FillRandom(reinterpret_cast<std::uint32_t*>(image.bits()), static_cast<std::size_t>(Size) * Size);
  for (auto _ : State) {
    image.mirror(Horizontal, !Horizontal);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
}

// The yardstick of the flips: one copy of the image's bytes.
void MemcpyImage(benchmark::State& State) {
  std::vector<std::uint32_t> source(static_cast<std::size_t>(Size) * Size), dest(source.size());
  FillRandom(source.data(), source.size());
  for (auto _ : State) {
    benchmark::DoNotOptimize(source.data());
    std::memcpy(dest.data(), source.data(), source.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
}

// ---------------------------------------------------------------------------
// Registration and the ratio table
// ---------------------------------------------------------------------------

struct TPair {
  std::string Test;
  std::string Peer; // the peer's column name
  double Goal;      // the ratio the library should reach
};
std::vector<TPair> pairs;

void Pair(const std::string& Test, benchmark::internal::Function* Tesra, const std::string& PeerName,
          benchmark::internal::Function* Peer, double Goal) {
  // A second peer of a test shares the library's run (null here).
  // Every run starts with the wide registers' upper halves clear, whatever
  // the run before it left: the library's SSE2 code would otherwise pay for
  // a peer's AVX code that did not clear them.
  auto Clean = [](benchmark::internal::Function* Run) {
    return [Run](benchmark::State& State) {
      tesra::ClearUpperVectorState();
      Run(State);
    };
  };
  if (Tesra != nullptr) benchmark::RegisterBenchmark(("Peers/" + Test + "/tesra").c_str(), Clean(Tesra));
  benchmark::RegisterBenchmark(("Peers/" + Test + "/" + PeerName).c_str(), Clean(Peer));
  pairs.push_back({Test, PeerName, Goal});
}

void RegisterAll() {
  Pair("SetPixel", TesraPixels<poSetPixel>, "qt", QtPixels<poSetPixel>, 2);
  Pair("SetPixelS", TesraPixels<poSetPixelS>, "qt", QtPixels<poSetPixelS>, 2);
  Pair("SetPixelT", TesraPixels<poSetPixelT>, "qt", QtPixels<poSetPixelT>, 2);
  Pair("SetPixelTS", TesraPixels<poSetPixelTS>, "qt", QtPixels<poSetPixelTS>, 2);
  Pair("SetPixelF", TesraPixels<poSetPixelF>, "qt", QtPixels<poSetPixelF>, 2);
  Pair("SetPixelFS", TesraPixels<poSetPixelFS>, "qt", QtPixels<poSetPixelFS>, 2);
  Pair("Line", TesraLines<loLine>, "qt", QtLines<loLine>, 2);
  Pair("LineS", TesraLines<loLineS>, "qt", QtLines<loLineS>, 2);
  Pair("LineToS", TesraLines<loLineToS>, "qt", QtLines<loLineToS>, 2);
  Pair("LineT", TesraLines<loLineT>, "qt", QtLines<loLineT>, 2);
  Pair("LineTS", TesraLines<loLineTS>, "qt", QtLines<loLineTS>, 2);
  Pair("LineA", TesraLines<loLineA>, "qt", QtLines<loLineA>, 2);
  Pair("LineAS", TesraLines<loLineAS>, "qt", QtLines<loLineAS>, 2);
  // A splat per step is looser work than an antialiased line: level is the goal.
  Pair("LineF", TesraLines<loLineF>, "qt", QtLines<loLineF>, 1);
  Pair("LineFS", TesraLines<loLineFS>, "qt", QtLines<loLineFS>, 1);
  Pair("LineT", nullptr, "qt-opaque", QtLines<loLineT, true>, 2);
  Pair("LineA", nullptr, "qt-opaque", QtLines<loLineA, true>, 2);
  Pair("LineF", nullptr, "qt-opaque", QtLines<loLineF, true>, 1);
  Pair("FlipHorz", TesraFlip<true>, "qt", QtFlip<true>, 2);
  Pair("FlipVert", TesraFlip<false>, "qt", QtFlip<false>, 2);
  // A flip reads and writes every pixel once, as a copy does.
  Pair("FlipHorz-vs-memcpy", TesraFlip<true>, "memcpy", MemcpyImage, 0.95);
  Pair("FlipVert-vs-memcpy", TesraFlip<false>, "memcpy", MemcpyImage, 0.95);
}

// Keeps every repetition's time per item, then prints the table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& Reports) override {
    for (const Run& run : Reports)
      // Processor time per iteration: on a shared machine it leaves out
      // the time the thread waited for a core.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
        FTimes[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
    ConsoleReporter::ReportRuns(Reports);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-20s %-8s %9s %9s %9s %6s\n", "test", "peer", "ratio", "min", "max", "goal");
    for (const TPair& p : pairs) {
      const auto& ours = FTimes["Peers/" + p.Test + "/tesra"];
      const auto& theirs = FTimes["Peers/" + p.Test + "/" + p.Peer];
      const std::size_t n = std::min(ours.size(), theirs.size());
      if (n == 0) continue;
      std::vector<double> ratios;
      for (std::size_t i = 0; i < n; ++i) ratios.push_back(theirs[i] / ours[i]);
      std::sort(ratios.begin(), ratios.end());
      const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
      std::printf("%-20s %-8s %9.2f %9.2f %9.2f %6.2f%s\n", p.Test.c_str(), p.Peer.c_str(), median, ratios.front(),
                  ratios.back(), p.Goal, median >= p.Goal ? "" : "  below goal");
    }
    std::printf("blend set %s, instruction set %s\n", tesra::MmxSetActive() ? "mmx" : "plain",
                tesra::SimdLevelName(tesra::SimdLevel()));
  }

private:
  std::map<std::string, std::vector<double>> FTimes;
};

} // namespace

int main(int argc, char** argv) {
  // Our own options first; the rest goes to Google Benchmark, with
  // interleaved repetitions unless the caller chose otherwise.
  std::vector<std::string> defaults = {"--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_min_time=0.05", "--benchmark_report_aggregates_only=false"};
  std::vector<char*> args = tesrabench::BenchArguments(argc, argv, defaults);
  int count = static_cast<int>(args.size());
  RegisterAll();
  benchmark::Initialize(&count, args.data());
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
