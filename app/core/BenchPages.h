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
  explicit TValueBox(const TInputDesign& Design) : TValueBox(Design.Value, Design.MinValue, Design.MaxValue) {}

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
  explicit TCommandButton(const TCommandDesign& Design) : TCommandButton(Design.Caption, Design.Tag) {}
  std::string Caption() const override { return FCaption; }
  int Tag() const override { return FTag; }

private:
  std::string FCaption;
  int FTag;
};

// Every input, check box and button of the four pages: one model per row
// of the tables of BenchDesign.h, set up from it.
class TBenchPages {
public:
  TBenchPages();
  TBenchPages(const TBenchPages&) = delete;
  TBenchPages& operator=(const TBenchPages&) = delete;

  // Pointers to the models, for the harness.
  TBenchControls Controls();

  TValueBox& Input(TInputName Name) { return FInputs[Name.Row]; }
  TCheckState& Check(TCheckName Name) { return FChecks[Name.Row]; }
  TCommandButton& Command(TCommandName Name) { return FCommands[Name.Row]; }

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

private:
  // Made once, one per row, and never resized: the harness keeps pointers.
  std::vector<TValueBox> FInputs;
  std::vector<TCheckState> FChecks;
  std::vector<TCommandButton> FCommands;
};

} // namespace tesrabench
