// The Lines page: a fan of lines from the bitmap's centre, one line per
// iteration, through the library's ten line variants and the platform canvas.
#include "app/core/BenchHarness.h"
#include "app/core/BenchLoop.h"
#include "app/core/BenchSuites.h"

namespace tesrabench {

namespace {

// Count lines from (C, C); Draw receives the far end of each.
template <typename Operation>
void LineLoop(int Count, int C, int L, Operation&& Draw) {
  // A count of 0 or less draws nothing.
  for (int i = 0; i < Count; ++i) {
    const tesra::TPoint offset = LineOffset(i, L);
    Draw(C + offset.X, C + offset.Y);
    LoopBarrier();
  }
}

// The end-point arithmetic of LineLoop alone, its results thrown away.
void LineCalibration(int Count, int L) {
  // The loop mirrors LineLoop step by step, so that the two differ only in the drawing; a change
  // to the one's arithmetic belongs in the other too.
  for (int i = 0; i < Count; ++i) {
    const tesra::TPoint offset = LineOffset(i, L);
    Consume(offset.X);
    Consume(offset.Y);
    LoopBarrier();
  }
}

} // namespace

void TBenchHarness::bLineClick(TBenchCommand* Sender) {
  // Count is chosen by RunTest and can be larger than the box's, so MeasureLine must not read the
  // box itself.
  RunTest(bpLines, Sender, [&](int Count) { return MeasureLine(Sender, Count); });
}

std::string TBenchHarness::MeasureLine(TBenchCommand* Sender, int Count) {
  const int size = RoundValue(Input("Size2")->Value());
  const int length = RoundValue(Input("Length2")->Value());
  // Resizing happens here, ahead of TimeTest, so it is not part of the loop being timed.
  PrepareSource(size);
  const int c = size / 2;

  tesra::TBitmap32& bitmap = *SrcBitmap32;
  platform::TBitmap& canvasBitmap = *SrcBitmap;
  // Each case hands over its own Draw, so the variant is chosen once by the switch and not again
  // for every line.
  auto run = [&](auto&& Draw) {
    TimeTest(
        Timer, [&] { LineCalibration(Count, length); }, [&] { LineLoop(Count, c, length, Draw); });
  };
  // The centre is converted once, outside the loop; the far end changes with each line, so its
  // conversion falls within the timed drawing.
  const float fc = static_cast<float>(c);
  switch (Sender->Tag()) {
  case ltLine: run([&](int X2, int Y2) { bitmap.Line(c, c, X2, Y2, TestColor, false); }); break;
  case ltLineS: run([&](int X2, int Y2) { bitmap.LineS(c, c, X2, Y2, TestColor, false); }); break;
  case ltLineT: run([&](int X2, int Y2) { bitmap.LineT(c, c, X2, Y2, TestColor, false); }); break;
  case ltLineTS: run([&](int X2, int Y2) { bitmap.LineTS(c, c, X2, Y2, TestColor, false); }); break;
  case ltLineA: run([&](int X2, int Y2) { bitmap.LineA(c, c, X2, Y2, TestColor, false); }); break;
  case ltLineAS: run([&](int X2, int Y2) { bitmap.LineAS(c, c, X2, Y2, TestColor, false); }); break;
  case ltLineF:
    run([&](int X2, int Y2) {
      bitmap.LineF(fc, fc, static_cast<float>(X2), static_cast<float>(Y2), TestColor, false);
    });
    break;
  case ltLineFS:
    run([&](int X2, int Y2) {
      bitmap.LineFS(fc, fc, static_cast<float>(X2), static_cast<float>(Y2), TestColor, false);
    });
    break;
  case ltLineToS:
    run([&](int X2, int Y2) {
      // LineToS starts at the current position, so each line must first return to the centre, or
      // it would continue from the end of the last one.
      bitmap.MoveTo(c, c);
      bitmap.LineToS(X2, Y2);
    });
    break;
  case ltCanvasLineTo:
    run([&](int X2, int Y2) {
      canvasBitmap.Canvas()->MoveTo(c, c);
      canvasBitmap.Canvas()->LineTo(X2, Y2);
    });
    break;
  // An unknown tag still runs the loop with nothing drawn, so that Timer holds a time of this run
  // when RunTest reads it.
  default: run([](int, int) {}); break;
  }
  return Sender->Caption();
}

void TBenchHarness::bAllLinesClick(TBenchCommand*) {
  LogMemo.Add(" ");
  LogMemo.Add("*** Line Tests ***");
  AddCyclesLine(RoundValue(Input("Count2")->Value()));
  LogMemo.Add("Line Length: " + std::to_string(RoundValue(Input("Length2")->Value())));
  RunSequence(bpLines, &TBenchHarness::bLineClick);
}

void TBenchHarness::Size2Change(TBenchInput*) {
  TBenchInput& length = *Input("Length2");
  // With size 256 the centre is 128 and the longest length 127, so an offset of that length ends
  // between 1 and 255, inside the bitmap. The new maximum is set first because the next line
  // compares against it: a length of 200 drops to 127, while a smaller one stays, and enlarging
  // the bitmap later does not bring the 200 back.
  length.SetMaxValue(Input("Size2")->Value() / 2.0L - 1.0L);
  if (length.Value() > length.MaxValue()) length.SetValue(length.MaxValue());
}

} // namespace tesrabench
