// The Transfer page (stretched transfers between two bitmaps, beside the
// platform's stretch-draw and blending call) and the Misc. page (flips).
#include "app/core/BenchHarness.h"
#include "app/core/BenchLoop.h"
#include "app/core/BenchSuites.h"
#include "tesra/Tesra_Transforms.h"

namespace tesrabench {

namespace {

// Source over, no flags, the source's own alpha unscaled.
constexpr platform::TBlendFunction BenchBlendFunction{platform::AC_SRC_OVER, 0, 255, platform::AC_SRC_ALPHA};

} // namespace

void TBenchHarness::bTransferClick(TBenchCommand* Sender) {
  RunTest(bpTransfer, Sender, [&](int Count) { return MeasureTransfer(Sender, Count); });
}

// All preparation, from sizing the bitmaps to filling the source, happens before run is called, so
// the stopwatch covers only the transfers.
std::string TBenchHarness::MeasureTransfer(TBenchCommand* Sender, int Count) {
  const int s = RoundValue(Input("SrcSize")->Value());
  const int d = RoundValue(Input("DstSize")->Value());
  PrepareSource(s);
  PrepareDest(d);
  const tesra::TRect srcRect = tesra::MakeRect(0, 0, s, s);
  const tesra::TRect dstRect = tesra::MakeRect(0, 0, d, d);
  const bool blend = Check("Blend")->Checked();

  tesra::TBitmap32& src32 = *SrcBitmap32;
  tesra::TBitmap32& dst32 = *DstBitmap32;
  platform::TBitmap& src = *SrcBitmap;
  platform::TBitmap& dst = *DstBitmap;
  // Every channel below 255, so that no blended pixel is opaque.
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      // RandomInt(255) yields 0 to 254. Each pixel takes four draws in the order alpha, blue,
      // green, red, so a 2 x 2 source advances the shared generator by 16 steps; changing the
      // order or the number of draws changes this picture and the numbers later tests get.
      const unsigned a = static_cast<unsigned>(FRandom.RandomInt(255));
      const unsigned b = static_cast<unsigned>(FRandom.RandomInt(255));
      const unsigned g = static_cast<unsigned>(FRandom.RandomInt(255));
      const unsigned r = static_cast<unsigned>(FRandom.RandomInt(255));
      src32.SetPixel(x, y, tesra::MakeColor32(r, g, b, a));
      // The colour is read back from src32, so the library's and the platform's source bitmaps are
      // filled from the same draws.
      src.Canvas()->SetPixel(x, y, static_cast<platform::TColor>(src32.GetPixel(x, y)));
    }
  }

  const tesra::TDrawMode mode = blend ? tesra::dmBlend : tesra::dmOpaque;
  const tesra::TPixelCombineEvent noCallback;
  // TimeRepeated first times an empty loop of Count iterations, which Elapsed later subtracts as
  // overhead.
  auto run = [&](auto&& Op) { TimeRepeated(Timer, Count, Op); };
  auto stretch = [&](tesra::TStretchFilter Filter) {
    run([&] { tesra::StretchTransfer(&dst32, dstRect, dstRect, &src32, srcRect, Filter, mode, noCallback); });
  };
  switch (Sender->Tag()) {
  case ttNearest: stretch(tesra::sfNearest); break;
  case ttLinear: stretch(tesra::sfLinear); break;
  case ttSpline: stretch(tesra::sfSpline); break;
  case ttPlatform:
    // StretchDraw takes no blend function, so the blended case needs a different platform call.
    if (blend) {
      run([&] {
        platform::AlphaBlend(dst.Canvas()->Handle(), 0, 0, d, d, src.Canvas()->Handle(), 0, 0, s, s,
                             BenchBlendFunction);
      });
    } else {
      run([&] { dst.Canvas()->StretchDraw(dstRect, src); });
    }
    break;
  // An unknown Tag still times an empty operation, so the stopwatch holds readings of this run and
  // not those of the test before.
  default: run([] {}); break;
  }

  // This button stands for two platform calls, so the returned name tells which one ran instead of
  // giving the caption.
  if (Sender == Command("bStretchGDI")) return blend ? "AlphaBlend" : "Canvas.StretchDraw";
  return Sender->Caption();
}

void TBenchHarness::bAllTransferClick(TBenchCommand*) {
  const std::string s = std::to_string(RoundValue(Input("SrcSize")->Value()));
  const std::string d = std::to_string(RoundValue(Input("DstSize")->Value()));
  LogMemo.Add(" ");
  LogMemo.Add("*** Transfer Tests ***");
  // Also records the count as the one last shown, so that NameCount stays silent until a test runs
  // at another.
  AddCyclesLine(RoundValue(Input("Count3")->Value()));
  LogMemo.Add("Source Size: " + s + " x " + s);
  LogMemo.Add("Destination Size: " + d + " x " + d);
  for (bool on : {false, true}) {
    LogMemo.Add(on ? "Blending: ON" : "Blending: OFF");
    // MeasureTransfer reads the blend mode from this box, so it must be set before the sequence
    // runs. The box is left checked after the second pass.
    Check("Blend")->SetChecked(on);
    RunSequence(bpTransfer, &TBenchHarness::bTransferClick);
  }
}

void TBenchHarness::bMiscClick(TBenchCommand* Sender) {
  RunTest(bpMisc, Sender, [&](int Count) { return MeasureFlip(Sender, Count); });
}

// Draws no random numbers itself, unlike the transfer test: the flips are timed on the bitmap as
// PrepareSource leaves it. Each flip works on the result of the one before, because the bitmap is
// not prepared again between iterations.
std::string TBenchHarness::MeasureFlip(TBenchCommand* Sender, int Count) {
  PrepareSource(RoundValue(Input("eMiscSize")->Value()));
  tesra::TBitmap32& bitmap = *SrcBitmap32;
  auto run = [&](auto&& Op) { TimeRepeated(Timer, Count, Op); };
  switch (Sender->Tag()) {
  case ftFlipHorz: run([&] { bitmap.FlipHorz(nullptr); }); break;
  case ftFlipVert: run([&] { bitmap.FlipVert(nullptr); }); break;
  default: run([] {}); break;
  }
  return Sender->Caption();
}

} // namespace tesrabench
