// The design values of the four pages in one place: the names, captions,
// Tags, defaults and limits that the window's form gives its controls, that
// the handlers select their tests by, and that the terminal runner's models
// start from. The harness's controls, the models, the window's adapters and
// the run-all sequences all walk these tables: a new test is a row here, a
// button in the form and its case in its suite. A test holds the form file
// to these tables.
#pragma once

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace tesrabench {

// The four pages, in the order of the page tabs.
enum TBenchPage : int { bpPixels, bpLines, bpTransfer, bpMisc };
inline constexpr int BenchPageCount = 4;
// "Pixels", "Lines", "Transfer", "Misc.".
const char* PageCaption(TBenchPage Page);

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
  long double Value;
  long double MinValue;
  long double MaxValue;
};

struct TCheckDesign {
  TBenchPage Page;
  const char* Name;
  const char* Caption;
};

struct TCommandDesign {
  TBenchPage Page;
  const char* Name;
  const char* Caption;
  int Tag;
  bool RunAll;
};

// In the order of the pages and, within a page, of the tables of the form.
inline constexpr TInputDesign InputDesigns[] = {
    {bpPixels, "Count1", 1000000, 10, 100000000},
    {bpPixels, "Size1", 256, 16, 512},
    {bpLines, "Count2", 1000, 0, 0},
    {bpLines, "Size2", 256, 16, 512},
    {bpLines, "Length2", 100, 1, 127},
    {bpTransfer, "Count3", 100, 0, 0},
    {bpTransfer, "SrcSize", 128, 0, 0},
    {bpTransfer, "DstSize", 128, 0, 0},
    {bpMisc, "eMiscCount", 1000, 1, 100000},
    {bpMisc, "eMiscSize", 256, 1, 10000},
};

inline constexpr TCheckDesign CheckDesigns[] = {
    {bpPixels, "Randomize1", "Randomize Coordinates"},
    {bpTransfer, "Blend", "Blend mode"},
};

inline constexpr TCommandDesign CommandDesigns[] = {
    {bpPixels, "bSetPixel", "SetPixel", ptSetPixel, false},
    {bpPixels, "bSetPixelS", "SetPixelS", ptSetPixelS, false},
    {bpPixels, "bSetPixelT", "SetPixelT", ptSetPixelT, false},
    {bpPixels, "bSetPixelTS", "SetPixelTS", ptSetPixelTS, false},
    {bpPixels, "bSetPixelF", "SetPixelF", ptSetPixelF, false},
    {bpPixels, "bSetPixelFs", "SetPixelFS", ptSetPixelFS, false},
    {bpPixels, "bBitmapCanvasPixel", "Canvas.Pixels", ptCanvasPixels, false},
    {bpPixels, "Button1", "All Pixel Functions", RunAllTag, true},
    {bpLines, "bDrawLine", "Line", ltLine, false},
    {bpLines, "bDrawLineS", "LineS", ltLineS, false},
    {bpLines, "bDrawLineT", "LineT", ltLineT, false},
    {bpLines, "bDrawLineTS", "LineTS", ltLineTS, false},
    {bpLines, "bDrawLineA", "LineA", ltLineA, false},
    {bpLines, "bDrawLineAS", "LineAS", ltLineAS, false},
    {bpLines, "bDrawLineF", "LineF", ltLineF, false},
    {bpLines, "bDrawLineFS", "LineFS", ltLineFS, false},
    {bpLines, "bLineToS", "LineToS", ltLineToS, false},
    {bpLines, "bCanvasLineTo", "Canvas.LineTo", ltCanvasLineTo, false},
    {bpLines, "Button2", "All Line Functions", RunAllTag, true},
    {bpTransfer, "bStretchNearest", "StretchTransfer (Nearest)", ttNearest, false},
    {bpTransfer, "bStretchLinear", "StretchTransfer (Linear)", ttLinear, false},
    {bpTransfer, "bStretchSpline", "StretchTransfer (Spline)", ttSpline, false},
    {bpTransfer, "bStretchGDI", "GDI Stretching", ttPlatform, false},
    {bpTransfer, "Button3", "All Transfer Functions", RunAllTag, true},
    {bpMisc, "Button4", "FlipHorz", ftFlipHorz, false},
    {bpMisc, "Button5", "FlipVert", ftFlipVert, false},
};

inline constexpr std::size_t InputCount = std::size(InputDesigns);
inline constexpr std::size_t CheckCount = std::size(CheckDesigns);
inline constexpr std::size_t CommandCount = std::size(CommandDesigns);

// The row of the control named Name in Table; a name that is not in the
// table does not compile.
template <typename Design, std::size_t Rows>
consteval std::size_t DesignRow(const Design (&Table)[Rows], std::string_view Name) {
  for (std::size_t row = 0; row < Rows; ++row)
    if (Name == Table[row].Name) return row;
  throw std::logic_error("no such control");
}

// A control named in code, as in Input("Count1"): the name is looked up
// while compiling, so a misspelt one is an error there, not a null pointer.
struct TInputName {
  consteval TInputName(const char* Name) : Row(DesignRow(InputDesigns, Name)) {}
  std::size_t Row;
};
struct TCheckName {
  consteval TCheckName(const char* Name) : Row(DesignRow(CheckDesigns, Name)) {}
  std::size_t Row;
};
struct TCommandName {
  consteval TCommandName(const char* Name) : Row(DesignRow(CommandDesigns, Name)) {}
  std::size_t Row;
};

} // namespace tesrabench
