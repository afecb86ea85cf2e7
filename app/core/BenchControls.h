// What the harness sees of the window's controls: a numeric input with its
// limits, a check box, a command button. The window implements these with
// its drag spin edits, check boxes and buttons; the terminal runner and the
// tests with the plain models of BenchPages.h.
#pragma once

#include <array>
#include <string>

#include "app/core/BenchDesign.h"

namespace tesrabench {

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

// The controls of the four pages, one per row of the design tables, in
// their order. Not owned: the window (or the models of BenchPages.h) keeps
// them.
struct TBenchControls {
  std::array<TBenchInput*, InputCount> Inputs{};
  std::array<TBenchCheck*, CheckCount> Checks{};
  std::array<TBenchCommand*, CommandCount> Commands{};

  TBenchInput*& Input(TInputName Name) { return Inputs[Name.Row]; }
  TBenchInput* Input(TInputName Name) const { return Inputs[Name.Row]; }
  TBenchCheck*& Check(TCheckName Name) { return Checks[Name.Row]; }
  TBenchCheck* Check(TCheckName Name) const { return Checks[Name.Row]; }
  TBenchCommand*& Command(TCommandName Name) { return Commands[Name.Row]; }
  TBenchCommand* Command(TCommandName Name) const { return Commands[Name.Row]; }
};

} // namespace tesrabench
