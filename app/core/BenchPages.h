// The controls of the four pages without a window: plain models of a count
// or size box, a check box and a button, set up with the captions, Tags,
// values and limits the window's form gives them. The terminal runner and
// the tests drive the harness through these.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/BenchControls.h"

namespace tesrabench {

// An integer box: a committed value is clamped to the limits (none while
// MaxValue is not above MinValue), then rounded to a whole number, halves to
// even, as the box shows it.
class TValueBox : public TBenchInput {
public:
  TValueBox(long double Value, long double MinValue, long double MaxValue);

  long double Value() override { return FValue; }
  // EInvalidOp when the rounded value does not fit 64 bits (or is not a number).
  void SetValue(long double Value) override;
  long double MinValue() const override { return FMinValue; }
  long double MaxValue() const override { return FMaxValue; }
  void SetMaxValue(long double Value) override { FMaxValue = Value; }
  long double ClampValue(long double X) const;

  // Fires when a committed value differs from the one held.
  std::function<void(TValueBox* Sender)> OnChange;

private:
  long double FValue = 0;
  long double FMinValue;
  long double FMaxValue;
};

class TCheckState : public TBenchCheck {
public:
  bool Checked() const override { return FChecked; }
  void SetChecked(bool Value) override { FChecked = Value; }

private:
  bool FChecked = false;
};

class TCommandButton : public TBenchCommand {
public:
  TCommandButton(std::string Caption, int Tag) : FCaption(std::move(Caption)), FTag(Tag) {}
  std::string Caption() const override { return FCaption; }
  int Tag() const override { return FTag; }

private:
  std::string FCaption;
  int FTag;
};

// Every input, check box and button of the four pages, with their design values.
class TBenchPages {
public:
  TBenchPages();
  TBenchPages(const TBenchPages&) = delete;
  TBenchPages& operator=(const TBenchPages&) = delete;

  // Pointers to the members below, for the harness.
  TBenchControls Controls();

  struct TInputEntry {
    TBenchPage Page;
    const char* Name;
    TValueBox* Input;
  };
  struct TCheckEntry {
    TBenchPage Page;
    const char* Name;
    TCheckState* Check;
  };
  struct TCommandEntry {
    TBenchPage Page;
    const char* Name;
    TCommandButton* Command;
    // One of the page's run-all buttons.
    bool RunAll;
  };
  // In the order of the pages and, within a page, of the tables of the form.
  std::vector<TInputEntry> Inputs();
  std::vector<TCheckEntry> Checks();
  std::vector<TCommandEntry> Commands();

  TValueBox Count1{1000000, 10, 100000000};
  TValueBox Size1{256, 16, 512};
  TCheckState Randomize1;
  TCommandButton bSetPixel{"SetPixel", 0};
  TCommandButton bSetPixelS{"SetPixelS", 1};
  TCommandButton bSetPixelT{"SetPixelT", 2};
  TCommandButton bSetPixelTS{"SetPixelTS", 3};
  TCommandButton bSetPixelF{"SetPixelF", 4};
  TCommandButton bSetPixelFs{"SetPixelFS", 5};
  TCommandButton bBitmapCanvasPixel{"Canvas.Pixels", 6};
  TCommandButton Button1{"All Pixel Functions", 6};

  TValueBox Count2{1000, 0, 0};
  TValueBox Size2{256, 16, 512};
  TValueBox Length2{100, 1, 127};
  TCommandButton bDrawLine{"Line", 0};
  TCommandButton bDrawLineS{"LineS", 1};
  TCommandButton bDrawLineT{"LineT", 2};
  TCommandButton bDrawLineTS{"LineTS", 3};
  TCommandButton bDrawLineA{"LineA", 4};
  TCommandButton bDrawLineAS{"LineAS", 5};
  TCommandButton bDrawLineF{"LineF", 6};
  TCommandButton bDrawLineFS{"LineFS", 7};
  TCommandButton bLineToS{"LineToS", 8};
  TCommandButton bCanvasLineTo{"Canvas.LineTo", 9};
  TCommandButton Button2{"All Line Functions", 6};

  TValueBox Count3{100, 0, 0};
  TValueBox SrcSize{128, 0, 0};
  TValueBox DstSize{128, 0, 0};
  TCheckState Blend;
  TCommandButton bStretchNearest{"StretchTransfer (Nearest)", 1};
  TCommandButton bStretchLinear{"StretchTransfer (Linear)", 2};
  TCommandButton bStretchSpline{"StretchTransfer (Spline)", 4};
  TCommandButton bStretchGDI{"GDI Stretching", 5};
  TCommandButton Button3{"All Transfer Functions", 6};

  TValueBox eMiscCount{1000, 1, 100000};
  TValueBox eMiscSize{256, 1, 10000};
  TCommandButton Button4{"FlipHorz", 1};
  TCommandButton Button5{"FlipVert", 2};
};

} // namespace tesrabench
