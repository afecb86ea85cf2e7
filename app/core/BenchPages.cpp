/*
 * Builds the windowless controls from the design tables and hands them out as bare pointers for
 * the harness or as lists that add page and name. The row number ties these together: row N of a
 * table describes element N of the matching vector. The vectors are filled in the constructor and
 * keep their size, so the pointers hold for the object's lifetime.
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
  return "";
}

TValueBox::TValueBox(long double Value, long double MinValue, long double MaxValue)
    : FValue(Value), FMinValue(MinValue), FMaxValue(MaxValue) {}

long double TValueBox::ClampValue(long double X) const {
  if (FMinValue >= FMaxValue) return X;
  if (X < FMinValue) return FMinValue;
  if (X > FMaxValue) return FMaxValue;
  return X;
}

void TValueBox::SetValue(long double Value) {
  // Clamping comes before rounding: with limits 1 to 10, 0.4 becomes 1, and 2.5 becomes 2 in the
  // default rounding mode.
  const long double rounded = std::nearbyint(ClampValue(Value));
  // 2^63: the first magnitude a signed 64-bit integer cannot hold.
  constexpr long double Limit = 9223372036854775808.0L;
  // The negated range test also refuses NaN, which fails both comparisons in ClampValue and comes
  // through unchanged. -2^63 is accepted, 2^63 is not.
  if (!(rounded >= -Limit && rounded < Limit)) throw EInvalidOp();
  // Compared after clamping and rounding, so an entry that ends at the held value fires no event.
  if (rounded == FValue) return;
  FValue = rounded;
  if (OnChange) OnChange(this);
}

TBenchPages::TBenchPages() {
  FInputs.reserve(InputCount);
  for (const TInputDesign& d : InputDesigns) FInputs.emplace_back(d);
  FChecks.resize(CheckCount);
  FCommands.reserve(CommandCount);
  for (const TCommandDesign& d : CommandDesigns) FCommands.emplace_back(d);
}

TBenchControls TBenchPages::Controls() {
  TBenchControls c;
  for (std::size_t row = 0; row < InputCount; ++row) c.Inputs[row] = &FInputs[row];
  for (std::size_t row = 0; row < CheckCount; ++row) c.Checks[row] = &FChecks[row];
  for (std::size_t row = 0; row < CommandCount; ++row) c.Commands[row] = &FCommands[row];
  return c;
}

std::vector<TBenchPages::TInputEntry> TBenchPages::Inputs() {
  std::vector<TInputEntry> entries;
  for (std::size_t row = 0; row < InputCount; ++row)
    entries.push_back({InputDesigns[row].Page, InputDesigns[row].Name, &FInputs[row]});
  return entries;
}

std::vector<TBenchPages::TCheckEntry> TBenchPages::Checks() {
  std::vector<TCheckEntry> entries;
  for (std::size_t row = 0; row < CheckCount; ++row)
    entries.push_back({CheckDesigns[row].Page, CheckDesigns[row].Name, &FChecks[row]});
  return entries;
}

std::vector<TBenchPages::TCommandEntry> TBenchPages::Commands() {
  std::vector<TCommandEntry> entries;
  for (std::size_t row = 0; row < CommandCount; ++row) {
    const TCommandDesign& d = CommandDesigns[row];
    entries.push_back({d.Page, d.Name, &FCommands[row], d.RunAll});
  }
  return entries;
}

} // namespace tesrabench
