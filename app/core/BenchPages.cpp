/*
 * Implements the rule by which a number box accepts a value, and hands out the controls of the
 * four pages in two forms: one structure of pointers for the harness, and tables that pair each
 * control with its page and name. Both forms point at the same members, so a value set through a
 * table entry is the one the harness reads in its next test. The TBenchPages object must therefore
 * outlive whatever holds those pointers.
 */
#include "app/core/BenchPages.h"

#include <cmath>

#include "app/core/BenchErrors.h"

namespace tesrabench {

const char* PageCaption(TBenchPage Page) {
  switch (Page) {
  case bpPixels: return "Pixels";
  case bpLines: return "Lines";
  case bpTransfer: return "Transfer";
  case bpMisc: return "Misc.";
  }
  // Reached only by a value outside the four cases above.
  return "";
}

// The starting value is taken as given: it is neither clamped nor rounded, and OnChange does not
// fire.
TValueBox::TValueBox(long double Value, long double MinValue, long double MaxValue)
    : FValue(Value), FMinValue(MinValue), FMaxValue(MaxValue) {}

// Equal limits count as no limits, so 0 and 0 let everything through. NaN fails both comparisons
// and is returned unchanged, which leaves its rejection to SetValue.
long double TValueBox::ClampValue(long double X) const {
  if (FMinValue >= FMaxValue) return X;
  if (X < FMinValue) return FMinValue;
  if (X > FMaxValue) return FMaxValue;
  return X;
}

void TValueBox::SetValue(long double Value) {
  // Clamping comes first, so a fractional limit is itself rounded: with a maximum of 127.5, a
  // value of 200 becomes 127.5 and then 128.
  const long double rounded = std::nearbyint(ClampValue(Value));
  // 2^63: the first magnitude a signed 64-bit integer cannot hold.
  constexpr long double Limit = 9223372036854775808.0L;
  // The test is written as a negated range so that NaN, for which every comparison is false, is
  // refused too. -2^63 is accepted and 2^63 is not. The throw comes before the store, so the box
  // keeps its old value.
  if (!(rounded >= -Limit && rounded < Limit)) throw EInvalidOp();
  // Setting the value already held stays silent, which also ends the recursion when a handler sets
  // the same value again.
  if (rounded == FValue) return;
  // Stored before the call, so that a handler reading the box sees the new value.
  FValue = rounded;
  if (OnChange) OnChange(this);
}

TBenchPages::TBenchPages() = default;

// The structure is a fresh copy, but its pointers lead into this object. The harness dereferences
// them directly, so a control added to the pages needs its line here as well as its row in the
// tables below.
TBenchControls TBenchPages::Controls() {
  TBenchControls c;
  c.Count1 = &Count1;
  c.Size1 = &Size1;
  c.Randomize1 = &Randomize1;
  c.bSetPixel = &bSetPixel;
  c.bSetPixelS = &bSetPixelS;
  c.bSetPixelT = &bSetPixelT;
  c.bSetPixelTS = &bSetPixelTS;
  c.bSetPixelF = &bSetPixelF;
  c.bSetPixelFs = &bSetPixelFs;
  c.bBitmapCanvasPixel = &bBitmapCanvasPixel;
  c.Button1 = &Button1;
  c.Count2 = &Count2;
  c.Size2 = &Size2;
  c.Length2 = &Length2;
  c.bDrawLine = &bDrawLine;
  c.bDrawLineS = &bDrawLineS;
  c.bDrawLineT = &bDrawLineT;
  c.bDrawLineTS = &bDrawLineTS;
  c.bDrawLineA = &bDrawLineA;
  c.bDrawLineAS = &bDrawLineAS;
  c.bDrawLineF = &bDrawLineF;
  c.bDrawLineFS = &bDrawLineFS;
  c.bLineToS = &bLineToS;
  c.bCanvasLineTo = &bCanvasLineTo;
  c.Button2 = &Button2;
  c.Count3 = &Count3;
  c.SrcSize = &SrcSize;
  c.DstSize = &DstSize;
  c.Blend = &Blend;
  c.bStretchNearest = &bStretchNearest;
  c.bStretchLinear = &bStretchLinear;
  c.bStretchSpline = &bStretchSpline;
  c.bStretchGDI = &bStretchGDI;
  c.Button3 = &Button3;
  c.eMiscCount = &eMiscCount;
  c.eMiscSize = &eMiscSize;
  c.Button4 = &Button4;
  c.Button5 = &Button5;
  return c;
}

std::vector<TBenchPages::TInputEntry> TBenchPages::Inputs() {
  return {
      {bpPixels, "Count1", &Count1},     {bpPixels, "Size1", &Size1},       {bpLines, "Count2", &Count2},
      {bpLines, "Size2", &Size2},        {bpLines, "Length2", &Length2},    {bpTransfer, "Count3", &Count3},
      {bpTransfer, "SrcSize", &SrcSize}, {bpTransfer, "DstSize", &DstSize}, {bpMisc, "eMiscCount", &eMiscCount},
      {bpMisc, "eMiscSize", &eMiscSize},
  };
}

// Both boxes start unchecked; unlike the inputs and buttons, they take nothing from the design
// tables.
std::vector<TBenchPages::TCheckEntry> TBenchPages::Checks() {
  return {{bpPixels, "Randomize1", &Randomize1}, {bpTransfer, "Blend", &Blend}};
}

// The last field is true for Button1, Button2 and Button3 only. Both buttons of the Misc page are
// marked false, so a caller that skips the run-all entries still gets them.
std::vector<TBenchPages::TCommandEntry> TBenchPages::Commands() {
  return {
      {bpPixels, "bSetPixel", &bSetPixel, false},
      {bpPixels, "bSetPixelS", &bSetPixelS, false},
      {bpPixels, "bSetPixelT", &bSetPixelT, false},
      {bpPixels, "bSetPixelTS", &bSetPixelTS, false},
      {bpPixels, "bSetPixelF", &bSetPixelF, false},
      {bpPixels, "bSetPixelFs", &bSetPixelFs, false},
      {bpPixels, "bBitmapCanvasPixel", &bBitmapCanvasPixel, false},
      {bpPixels, "Button1", &Button1, true},
      {bpLines, "bDrawLine", &bDrawLine, false},
      {bpLines, "bDrawLineS", &bDrawLineS, false},
      {bpLines, "bDrawLineT", &bDrawLineT, false},
      {bpLines, "bDrawLineTS", &bDrawLineTS, false},
      {bpLines, "bDrawLineA", &bDrawLineA, false},
      {bpLines, "bDrawLineAS", &bDrawLineAS, false},
      {bpLines, "bDrawLineF", &bDrawLineF, false},
      {bpLines, "bDrawLineFS", &bDrawLineFS, false},
      {bpLines, "bLineToS", &bLineToS, false},
      {bpLines, "bCanvasLineTo", &bCanvasLineTo, false},
      {bpLines, "Button2", &Button2, true},
      {bpTransfer, "bStretchNearest", &bStretchNearest, false},
      {bpTransfer, "bStretchLinear", &bStretchLinear, false},
      {bpTransfer, "bStretchSpline", &bStretchSpline, false},
      {bpTransfer, "bStretchGDI", &bStretchGDI, false},
      {bpTransfer, "Button3", &Button3, true},
      {bpMisc, "Button4", &Button4, false},
      {bpMisc, "Button5", &Button5, false},
  };
}

} // namespace tesrabench
