// What the harness sees of the window's controls: a numeric input with its
// limits, a check box, a command button. The window implements these with
// its drag spin edits, check boxes and buttons; the terminal runner and the
// tests with the plain models of BenchPages.h.
#pragma once

#include <string>

namespace tesrabench {

// The four pages, in the order of the page tabs.
enum TBenchPage : int { bpPixels, bpLines, bpTransfer, bpMisc };
inline constexpr int BenchPageCount = 4;
// "Pixels", "Lines", "Transfer", "Misc.".
const char* PageCaption(TBenchPage Page);

// A count or size box.
class TBenchInput {
public:
  virtual ~TBenchInput() = default;
  // The number the box holds now (reading may parse the text).
  virtual long double Value() = 0;
  // Clamps to the limits and shows the value as the box does when a value is committed.
  virtual void SetValue(long double Value) = 0;
  // Both 0 (or MaxValue not above MinValue): no limits.
  virtual long double MinValue() const = 0;
  virtual long double MaxValue() const = 0;
  virtual void SetMaxValue(long double Value) = 0;
};

class TBenchCheck {
public:
  virtual ~TBenchCheck() = default;
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool Value) = 0;
};

// A test button: the handler reads its caption and its Tag.
class TBenchCommand {
public:
  virtual ~TBenchCommand() = default;
  virtual std::string Caption() const = 0;
  virtual int Tag() const = 0;
};

// The controls of the four pages, by the names the window gives them. Not
// owned: the window (or the models of BenchPages.h) keeps them.
struct TBenchControls {
  // Pixels
  TBenchInput* Count1 = nullptr;
  TBenchInput* Size1 = nullptr;
  TBenchCheck* Randomize1 = nullptr;
  TBenchCommand* bSetPixel = nullptr;
  TBenchCommand* bSetPixelS = nullptr;
  TBenchCommand* bSetPixelT = nullptr;
  TBenchCommand* bSetPixelTS = nullptr;
  TBenchCommand* bSetPixelF = nullptr;
  TBenchCommand* bSetPixelFs = nullptr;
  TBenchCommand* bBitmapCanvasPixel = nullptr;
  TBenchCommand* Button1 = nullptr;
  // Lines
  TBenchInput* Count2 = nullptr;
  TBenchInput* Size2 = nullptr;
  TBenchInput* Length2 = nullptr;
  TBenchCommand* bDrawLine = nullptr;
  TBenchCommand* bDrawLineS = nullptr;
  TBenchCommand* bDrawLineT = nullptr;
  TBenchCommand* bDrawLineTS = nullptr;
  TBenchCommand* bDrawLineA = nullptr;
  TBenchCommand* bDrawLineAS = nullptr;
  TBenchCommand* bDrawLineF = nullptr;
  TBenchCommand* bDrawLineFS = nullptr;
  TBenchCommand* bLineToS = nullptr;
  TBenchCommand* bCanvasLineTo = nullptr;
  TBenchCommand* Button2 = nullptr;
  // Transfer
  TBenchInput* Count3 = nullptr;
  TBenchInput* SrcSize = nullptr;
  TBenchInput* DstSize = nullptr;
  TBenchCheck* Blend = nullptr;
  TBenchCommand* bStretchNearest = nullptr;
  TBenchCommand* bStretchLinear = nullptr;
  TBenchCommand* bStretchSpline = nullptr;
  TBenchCommand* bStretchGDI = nullptr;
  TBenchCommand* Button3 = nullptr;
  // Misc.
  TBenchInput* eMiscCount = nullptr;
  TBenchInput* eMiscSize = nullptr;
  TBenchCommand* Button4 = nullptr;
  TBenchCommand* Button5 = nullptr;
};

} // namespace tesrabench
