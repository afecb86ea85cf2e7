// StretchTransfer side by side with the raster engines of other libraries:
// Qt's (QPainter::drawImage onto a QImage in ARGB32_Premultiplied), pixman
// (pixman_image_composite32 with a scale transform) and Cairo (a surface
// pattern with a scale matrix). The work is the Transfer page's: a 128 x 128
// source of random colours into a square of 256 (up), 64 (down) or 128
// (copy), with each library's nearest, bilinear and cubic filters (Qt has
// no cubic one), copying (source) or blending (source over). The plain copy
// is set beside memcpy of the same bytes, row by row and in one call.
//
// The rounds run interleaved (every benchmark once per repetition, in a
// random order), so that the load of a shared machine falls on all of them
// alike; at the end the table gives, per test, the library's rate over the
// best peer's, from the medians. Run it pinned to one core for steady
// figures: taskset -c 3 bench/tesra_bench_peers_transfer
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <pixman.h>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchOptions.h"
#include "tesra/Tesra.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_Transforms.h"

namespace {

using namespace tesra;

constexpr int SourceSide = 128;

// 0..254 per channel, as the page draws them.
std::vector<TColor32> PageColours() {
  std::vector<TColor32> C(SourceSide * SourceSide);
  std::mt19937 Rng(0);
  std::uniform_int_distribution<unsigned> Channel(0, 254);
  for (TColor32& P : C) {
    const unsigned A = Channel(Rng), B = Channel(Rng), G = Channel(Rng), R = Channel(Rng);
    P = MakeColor32(R, G, B, A);
  }
  return C;
}

// The peers work on premultiplied colours; the values only matter in that
// every pixel takes the general blending path.
std::vector<std::uint32_t> PremultipliedPageColours() {
  std::vector<std::uint32_t> C = PageColours();
  for (std::uint32_t& P : C) {
    const std::uint32_t A = P >> 24;
    auto Mul = [A](std::uint32_t V) { return (V * A + 127) / 255; };
    P = (A << 24) | (Mul((P >> 16) & 255) << 16) | (Mul((P >> 8) & 255) << 8) | Mul(P & 255);
  }
  return C;
}

void DestinationColours(std::uint32_t* D, int Count) {
  for (int i = 0; i < Count; ++i) D[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
}

enum TFilterKind { fkNearest, fkLinear, fkSpline };
const char* const FilterNames[] = {"Nearest", "Linear", "Spline"};

struct TTest {
  std::string Name;
  TFilterKind Filter;
  int Side;
  bool Blend;
};

std::vector<TTest> Tests() {
  std::vector<TTest> T;
  for (const bool Blend : {false, true})
    T.push_back({std::string("Copy 128->128 ") + (Blend ? "on" : "off"), fkNearest, 128, Blend});
  for (const int Side : {256, 64})
    for (const TFilterKind F : {fkNearest, fkLinear, fkSpline})
      for (const bool Blend : {false, true})
        T.push_back(
            {std::string(FilterNames[F]) + " 128->" + std::to_string(Side) + (Blend ? " on" : " off"), F, Side, Blend});
  return T;
}

// ---------------------------------------------------------------------------
// The runners: each sets up its images once and returns the call to time.
// ---------------------------------------------------------------------------

using TRun = std::function<void()>;

struct TTesraRunner {
  std::unique_ptr<TBitmap32> Src, Dst;
  TPixelCombineEvent NoCallBack;
  TTesraRunner(const TTest& T) : Src(std::make_unique<TBitmap32>()), Dst(std::make_unique<TBitmap32>()) {
    Src->SetSize(SourceSide, SourceSide);
    const std::vector<TColor32> C = PageColours();
    std::copy(C.begin(), C.end(), Src->Bits);
    Dst->SetSize(T.Side, T.Side);
    DestinationColours(Dst->Bits, T.Side * T.Side);
  }
};

TRun TesraRun(const TTest& T) {
  auto R = std::make_shared<TTesraRunner>(T);
  const TStretchFilter Filter = T.Filter == fkNearest ? sfNearest : T.Filter == fkLinear ? sfLinear : sfSpline;
  const TDrawMode Mode = T.Blend ? dmBlend : dmOpaque;
  const TRect SrcRect = MakeRect(0, 0, SourceSide, SourceSide);
  const TRect DstRect = MakeRect(0, 0, T.Side, T.Side);
  return [R, Filter, Mode, SrcRect, DstRect] {
    StretchTransfer(R->Dst.get(), DstRect, DstRect, R->Src.get(), SrcRect, Filter, Mode, R->NoCallBack);
    benchmark::DoNotOptimize(R->Dst->Bits);
    benchmark::ClobberMemory();
  };
}

// The bytes a 1:1 copy moves, with the C library's memcpy per row.
TRun MemcpyRun(const TTest& T) {
  auto Src = std::make_shared<std::vector<std::uint32_t>>(PageColours());
  auto Dst = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(T.Side) * T.Side);
  auto RowBytes = std::make_shared<std::size_t>(SourceSide * sizeof(std::uint32_t));
  return [Src, Dst, RowBytes] {
    // Hidden from the optimiser, so that this stays a library call.
    std::size_t Bytes = *RowBytes;
    benchmark::DoNotOptimize(Bytes);
    for (int y = 0; y < SourceSide; ++y) std::memcpy(Dst->data() + y * SourceSide, Src->data() + y * SourceSide, Bytes);
    benchmark::DoNotOptimize(Dst->data());
    benchmark::ClobberMemory();
  };
}

// The same bytes in one memcpy: the rows of both images lie end to end.
TRun MemcpyBlockRun(const TTest& T) {
  auto Src = std::make_shared<std::vector<std::uint32_t>>(PageColours());
  auto Dst = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(T.Side) * T.Side);
  auto Bytes = std::make_shared<std::size_t>(Src->size() * sizeof(std::uint32_t));
  return [Src, Dst, Bytes] {
    std::size_t N = *Bytes;
    benchmark::DoNotOptimize(N);
    std::memcpy(Dst->data(), Src->data(), N);
    benchmark::DoNotOptimize(Dst->data());
    benchmark::ClobberMemory();
  };
}

struct TQtRunner {
  QImage Src, Dst;
  std::unique_ptr<QPainter> Painter;
};

TRun QtRun(const TTest& T) {
  auto R = std::make_shared<TQtRunner>();
  R->Src = QImage(SourceSide, SourceSide, QImage::Format_ARGB32_Premultiplied);
  const std::vector<std::uint32_t> C = PremultipliedPageColours();
  for (int y = 0; y < SourceSide; ++y) std::memcpy(R->Src.scanLine(y), C.data() + y * SourceSide, SourceSide * 4);
  R->Dst = QImage(T.Side, T.Side, QImage::Format_ARGB32_Premultiplied);
  DestinationColours(reinterpret_cast<std::uint32_t*>(R->Dst.bits()), T.Side * T.Side);
  // One painter for the whole run: its start-up is not part of the work.
  R->Painter = std::make_unique<QPainter>(&R->Dst);
  R->Painter->setCompositionMode(T.Blend ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
  R->Painter->setRenderHint(QPainter::SmoothPixmapTransform, T.Filter != fkNearest);
  const QRect Target(0, 0, T.Side, T.Side);
  return [R, Target] {
    R->Painter->drawImage(Target, R->Src);
    benchmark::DoNotOptimize(R->Dst.constBits());
    benchmark::ClobberMemory();
  };
}

struct TPixmanRunner {
  std::vector<std::uint32_t> SrcBits, DstBits;
  pixman_image_t* Src = nullptr;
  pixman_image_t* Dst = nullptr;
  ~TPixmanRunner() {
    if (Src) pixman_image_unref(Src);
    if (Dst) pixman_image_unref(Dst);
  }
};

TRun PixmanRun(const TTest& T) {
  auto R = std::make_shared<TPixmanRunner>();
  R->SrcBits = PremultipliedPageColours();
  R->DstBits.resize(static_cast<std::size_t>(T.Side) * T.Side);
  DestinationColours(R->DstBits.data(), T.Side * T.Side);
  R->Src = pixman_image_create_bits(PIXMAN_a8r8g8b8, SourceSide, SourceSide, R->SrcBits.data(), SourceSide * 4);
  R->Dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, T.Side, T.Side, R->DstBits.data(), T.Side * 4);
  const double Scale = static_cast<double>(SourceSide) / T.Side;
  pixman_transform_t M;
  pixman_transform_init_scale(&M, pixman_double_to_fixed(Scale), pixman_double_to_fixed(Scale));
  pixman_image_set_transform(R->Src, &M);
  if (T.Filter == fkSpline) {
    int Count = 0;
    pixman_fixed_t* Params = pixman_filter_create_separable_convolution(
        &Count, pixman_double_to_fixed(Scale > 1 ? Scale : 1), pixman_double_to_fixed(Scale > 1 ? Scale : 1),
        PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
    pixman_image_set_filter(R->Src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, Params, Count);
    free(Params);
  } else {
    pixman_image_set_filter(R->Src, T.Filter == fkNearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  const pixman_op_t Op = T.Blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
  const int Side = T.Side;
  return [R, Op, Side] {
    pixman_image_composite32(Op, R->Src, nullptr, R->Dst, 0, 0, 0, 0, 0, 0, Side, Side);
    benchmark::DoNotOptimize(R->DstBits.data());
    benchmark::ClobberMemory();
  };
}

// The 1:1 copy as pixman's block transfer.
TRun PixmanBltRun(const TTest& T) {
  auto Src = std::make_shared<std::vector<std::uint32_t>>(PageColours());
  auto Dst = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(T.Side) * T.Side);
  return [Src, Dst] {
    pixman_blt(Src->data(), Dst->data(), SourceSide, SourceSide, 32, 32, 0, 0, 0, 0, SourceSide, SourceSide);
    benchmark::DoNotOptimize(Dst->data());
    benchmark::ClobberMemory();
  };
}

struct TCairoRunner {
  std::vector<std::uint32_t> SrcBits, DstBits;
  cairo_surface_t* Src = nullptr;
  cairo_surface_t* Dst = nullptr;
  cairo_pattern_t* Pattern = nullptr;
  cairo_t* Cr = nullptr;
  ~TCairoRunner() {
    if (Cr) cairo_destroy(Cr);
    if (Pattern) cairo_pattern_destroy(Pattern);
    if (Src) cairo_surface_destroy(Src);
    if (Dst) cairo_surface_destroy(Dst);
  }
};

TRun CairoRun(const TTest& T) {
  auto R = std::make_shared<TCairoRunner>();
  R->SrcBits = PremultipliedPageColours();
  R->DstBits.resize(static_cast<std::size_t>(T.Side) * T.Side);
  DestinationColours(R->DstBits.data(), T.Side * T.Side);
  R->Src = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(R->SrcBits.data()), CAIRO_FORMAT_ARGB32,
                                               SourceSide, SourceSide, SourceSide * 4);
  R->Dst = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(R->DstBits.data()), CAIRO_FORMAT_ARGB32,
                                               T.Side, T.Side, T.Side * 4);
  R->Pattern = cairo_pattern_create_for_surface(R->Src);
  cairo_matrix_t M;
  const double Scale = static_cast<double>(SourceSide) / T.Side;
  cairo_matrix_init_scale(&M, Scale, Scale);
  cairo_pattern_set_matrix(R->Pattern, &M);
  cairo_pattern_set_filter(R->Pattern, T.Filter == fkNearest  ? CAIRO_FILTER_NEAREST
                                       : T.Filter == fkLinear ? CAIRO_FILTER_BILINEAR
                                                              : CAIRO_FILTER_BEST);
  R->Cr = cairo_create(R->Dst);
  cairo_set_operator(R->Cr, T.Blend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
  cairo_set_source(R->Cr, R->Pattern);
  return [R] {
    cairo_paint(R->Cr);
    cairo_surface_flush(R->Dst);
    benchmark::DoNotOptimize(R->DstBits.data());
    benchmark::ClobberMemory();
  };
}

// ---------------------------------------------------------------------------
// Registration and the ratio table
// ---------------------------------------------------------------------------

struct TEntry {
  std::string Test;
  std::string Peer; // empty for the library itself
};
std::map<std::string, TEntry> Entries; // by benchmark name

void Register(const TTest& T, const std::string& Peer, TRun Run) {
  const std::string Name = T.Name + "/" + (Peer.empty() ? "Tesra" : Peer);
  Entries[Name] = {T.Name, Peer};
  benchmark::RegisterBenchmark(Name.c_str(), [Run](benchmark::State& State) {
    // Whatever the run before left in the wide registers' upper halves
    // must not slow this one's SSE2 code.
    ClearUpperVectorState();
    for (auto _ : State) Run();
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()));
  });
}

void RegisterAll() {
  for (const TTest& T : Tests()) {
    Register(T, "", TesraRun(T));
    const bool Copy = T.Side == SourceSide;
    if (Copy && !T.Blend) {
      Register(T, "memcpy", MemcpyRun(T));
      Register(T, "memcpy block", MemcpyBlockRun(T));
      Register(T, "pixman_blt", PixmanBltRun(T));
      continue;
    }
    // Qt's smooth transform is bilinear whatever the scale: no match for a
    // cubic kernel.
    if (T.Filter != fkSpline) Register(T, T.Filter == fkNearest ? "Qt" : "Qt smooth", QtRun(T));
    Register(T,
             T.Filter == fkNearest  ? "pixman nearest"
             : T.Filter == fkLinear ? "pixman bilinear"
                                    : "pixman separable cubic",
             PixmanRun(T));
    Register(T,
             T.Filter == fkNearest  ? "Cairo nearest"
             : T.Filter == fkLinear ? "Cairo bilinear"
                                    : "Cairo best",
             CairoRun(T));
  }
}

// Collects every repetition's time per iteration, then prints the medians'
// ratios after the usual console output.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs) {
      const std::string Name = EntryOf(R.benchmark_name());
      if (Name.empty()) continue;
      if (R.run_type == Run::RT_Iteration && R.iterations > 0) Times[Name].push_back(R.GetAdjustedRealTime());
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median") Medians[Name] = R.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::map<std::string, double> Library;
    std::map<std::string, std::pair<std::string, double>> BestPeer; // shortest time
    std::map<std::string, double> Memcpy, MemcpyBlock;              // by rows, in one call
    for (auto& [Name, List] : Times) {
      std::sort(List.begin(), List.end());
      if (!Medians.count(Name)) Medians[Name] = List[List.size() / 2];
    }
    for (const auto& [Name, Median] : Medians) {
      const TEntry& E = Entries[Name];
      if (E.Peer.empty()) {
        Library[E.Test] = Median;
        continue;
      }
      if (E.Peer == "memcpy") Memcpy[E.Test] = Median;
      if (E.Peer == "memcpy block") MemcpyBlock[E.Test] = Median;
      auto It = BestPeer.find(E.Test);
      if (It == BestPeer.end() || Median < It->second.second) BestPeer[E.Test] = {E.Peer, Median};
    }
    std::printf("\n%-24s %10s %10s  %s\n", "test", "ns", "ratio", "best peer (ns)");
    for (const TTest& T : Tests()) {
      if (!Library.count(T.Name) || !BestPeer.count(T.Name)) continue;
      const double Own = Library[T.Name];
      const auto& [Peer, Time] = BestPeer[T.Name];
      std::printf("%-24s %10.0f %10.2f  %s (%.0f)", T.Name.c_str(), Own, Time / Own, Peer.c_str(), Time);
      if (Memcpy.count(T.Name))
        std::printf("; of memcpy by rows %.2f, in one call %.2f", Memcpy[T.Name] / Own, MemcpyBlock[T.Name] / Own);
      std::printf("\n");
    }
  }

private:
  // The registered name a reported one starts with (the reporter appends
  // the repetition and aggregate parts).
  static std::string EntryOf(const std::string& Reported) {
    std::string Best;
    for (const auto& [Name, E] : Entries)
      if (Reported.compare(0, Name.size(), Name) == 0 && Name.size() > Best.size()) Best = Name;
    return Best;
  }
  std::map<std::string, std::vector<double>> Times;
  std::map<std::string, double> Medians;
};

} // namespace

int main(int argc, char** argv) {
  // Our own options first (--plain-blend, --simd LEVEL); the rest goes to
  // Google Benchmark, with interleaved repetitions unless the command line
  // says otherwise.
  std::vector<std::string> Defaults = {"--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_min_time=0.05", "--benchmark_report_aggregates_only=true"};
  std::vector<char*> Args = tesrabench::BenchArguments(argc, argv, Defaults);
  int Count = static_cast<int>(Args.size());
  benchmark::Initialize(&Count, Args.data());
  if (benchmark::ReportUnrecognizedArguments(Count, Args.data())) return 1;
  benchmark::AddCustomContext("simd", SimdLevelName(SimdLevel()));
  RegisterAll();
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
