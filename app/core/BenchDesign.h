// The design values of the four pages in one place: the names, captions,
// Tags, defaults and limits that the window's form gives its controls, that
// the handlers select their tests by, and that the terminal runner's models
// start from. A test holds the form file to these tables.
#pragma once

#include <stdexcept>
#include <string_view>

#include "app/core/BenchControls.h"

namespace tesrabench {

// The Tag of a test button: the number its page's handler selects the test by.
enum TPixelTest : int { ptSetPixel, ptSetPixelS, ptSetPixelT, ptSetPixelTS, ptSetPixelF, ptSetPixelFS, ptCanvasPixels };
enum TLineTest : int {
  ltLine,
  ltLineS,
  ltLineT,
  ltLineTS,
  ltLineA,
  ltLineAS,
  ltLineF,
  ltLineFS,
  ltLineToS,
  ltCanvasLineTo
};
enum TTransferTest : int { ttNearest = 1, ttLinear = 2, ttSpline = 4, ttPlatform = 5 };
enum TFlipTest : int { ftFlipHorz = 1, ftFlipVert = 2 };
// The Tag of the three run-all buttons, which no handler reads.
inline constexpr int RunAllTag = 6;

// A count or size box: both limits 0 means none.
struct TInputDesign {
  TBenchPage Page;
  const char* Name;
  // Where the harness finds the control.
  TBenchInput* TBenchControls::*Field;
  long double Value;
  long double MinValue;
  long double MaxValue;
};

struct TCheckDesign {
  TBenchPage Page;
  const char* Name;
  TBenchCheck* TBenchControls::*Field;
  const char* Caption;
};

struct TCommandDesign {
  TBenchPage Page;
  const char* Name;
  TBenchCommand* TBenchControls::*Field;
  const char* Caption;
  int Tag;
  bool RunAll;
};

// In the order of the pages and, within a page, of the tables of the form.
inline constexpr TInputDesign InputDesigns[] = {
    {bpPixels, "Count1", &TBenchControls::Count1, 1000000, 10, 100000000},
    {bpPixels, "Size1", &TBenchControls::Size1, 256, 16, 512},
    {bpLines, "Count2", &TBenchControls::Count2, 1000, 0, 0},
    {bpLines, "Size2", &TBenchControls::Size2, 256, 16, 512},
    {bpLines, "Length2", &TBenchControls::Length2, 100, 1, 127},
    {bpTransfer, "Count3", &TBenchControls::Count3, 100, 0, 0},
    {bpTransfer, "SrcSize", &TBenchControls::SrcSize, 128, 0, 0},
    {bpTransfer, "DstSize", &TBenchControls::DstSize, 128, 0, 0},
    {bpMisc, "eMiscCount", &TBenchControls::eMiscCount, 1000, 1, 100000},
    {bpMisc, "eMiscSize", &TBenchControls::eMiscSize, 256, 1, 10000},
};

inline constexpr TCheckDesign CheckDesigns[] = {
    {bpPixels, "Randomize1", &TBenchControls::Randomize1, "Randomize Coordinates"},
    {bpTransfer, "Blend", &TBenchControls::Blend, "Blend mode"},
};

inline constexpr TCommandDesign CommandDesigns[] = {
    {bpPixels, "bSetPixel", &TBenchControls::bSetPixel, "SetPixel", ptSetPixel, false},
    {bpPixels, "bSetPixelS", &TBenchControls::bSetPixelS, "SetPixelS", ptSetPixelS, false},
    {bpPixels, "bSetPixelT", &TBenchControls::bSetPixelT, "SetPixelT", ptSetPixelT, false},
    {bpPixels, "bSetPixelTS", &TBenchControls::bSetPixelTS, "SetPixelTS", ptSetPixelTS, false},
    {bpPixels, "bSetPixelF", &TBenchControls::bSetPixelF, "SetPixelF", ptSetPixelF, false},
    {bpPixels, "bSetPixelFs", &TBenchControls::bSetPixelFs, "SetPixelFS", ptSetPixelFS, false},
    {bpPixels, "bBitmapCanvasPixel", &TBenchControls::bBitmapCanvasPixel, "Canvas.Pixels", ptCanvasPixels, false},
    {bpPixels, "Button1", &TBenchControls::Button1, "All Pixel Functions", RunAllTag, true},
    {bpLines, "bDrawLine", &TBenchControls::bDrawLine, "Line", ltLine, false},
    {bpLines, "bDrawLineS", &TBenchControls::bDrawLineS, "LineS", ltLineS, false},
    {bpLines, "bDrawLineT", &TBenchControls::bDrawLineT, "LineT", ltLineT, false},
    {bpLines, "bDrawLineTS", &TBenchControls::bDrawLineTS, "LineTS", ltLineTS, false},
    {bpLines, "bDrawLineA", &TBenchControls::bDrawLineA, "LineA", ltLineA, false},
    {bpLines, "bDrawLineAS", &TBenchControls::bDrawLineAS, "LineAS", ltLineAS, false},
    {bpLines, "bDrawLineF", &TBenchControls::bDrawLineF, "LineF", ltLineF, false},
    {bpLines, "bDrawLineFS", &TBenchControls::bDrawLineFS, "LineFS", ltLineFS, false},
    {bpLines, "bLineToS", &TBenchControls::bLineToS, "LineToS", ltLineToS, false},
    {bpLines, "bCanvasLineTo", &TBenchControls::bCanvasLineTo, "Canvas.LineTo", ltCanvasLineTo, false},
    {bpLines, "Button2", &TBenchControls::Button2, "All Line Functions", RunAllTag, true},
    {bpTransfer, "bStretchNearest", &TBenchControls::bStretchNearest, "StretchTransfer (Nearest)", ttNearest, false},
    {bpTransfer, "bStretchLinear", &TBenchControls::bStretchLinear, "StretchTransfer (Linear)", ttLinear, false},
    {bpTransfer, "bStretchSpline", &TBenchControls::bStretchSpline, "StretchTransfer (Spline)", ttSpline, false},
    {bpTransfer, "bStretchGDI", &TBenchControls::bStretchGDI, "GDI Stretching", ttPlatform, false},
    {bpTransfer, "Button3", &TBenchControls::Button3, "All Transfer Functions", RunAllTag, true},
    {bpMisc, "Button4", &TBenchControls::Button4, "FlipHorz", ftFlipHorz, false},
    {bpMisc, "Button5", &TBenchControls::Button5, "FlipVert", ftFlipVert, false},
};

// The entry of the control named Name; a name that is not in the table
// does not compile.
consteval const TInputDesign& InputDesign(std::string_view Name) {
  for (const TInputDesign& d : InputDesigns)
    if (Name == d.Name) return d;
  throw std::logic_error("no such input");
}
consteval const TCommandDesign& CommandDesign(std::string_view Name) {
  for (const TCommandDesign& d : CommandDesigns)
    if (Name == d.Name) return d;
  throw std::logic_error("no such command");
}

} // namespace tesrabench
