#include "controls/DragSpinsLogic.h"

#include <cmath>
#include <limits>

namespace controls {

namespace {

constexpr long double Int32Lo = static_cast<long double>(std::numeric_limits<std::int32_t>::min());
constexpr long double Int32Hi = static_cast<long double>(std::numeric_limits<std::int32_t>::max());

// Ties to even in extended precision, the result still a float so that
// increments beyond 32 bits survive.
long double RoundHalfEvenL(long double X) {
  if (!std::isfinite(X)) return X;
  const long double Lower = std::floor(X);
  const long double Frac = X - Lower;
  if (Frac > 0.5L) return Lower + 1;
  if (Frac < 0.5L) return Lower;
  return std::fmod(Lower, 2.0L) == 0 ? Lower : Lower + 1;
}

// A 32-bit result from a float that may lie outside 32 bits or be NaN:
// saturate rather than invoke undefined conversion.
std::int32_t SaturateToInt32(long double X) {
  if (std::isnan(X)) return 0;
  if (X <= Int32Lo) return std::numeric_limits<std::int32_t>::min();
  if (X >= Int32Hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(X);
}

} // namespace

std::int32_t RoundHalfEven(long double X) { return SaturateToInt32(RoundHalfEvenL(X)); }

// ---------------------------------------------------------------------------
// Button zones and auto-repeat
// ---------------------------------------------------------------------------

TDragArea AreaAt(TDragBtnKind Kind, int Height, int Y) {
  switch (Kind) {
  case bkNative:
  case bkUpDown: return Y < Height / 2 ? daUp : daDown;
  case bkCenter: {
    // The grip is the few rows around the middle; the arrows take the rest.
    const int C = (Height - 1) / 2 - 1;
    if (Y < C) return daUp;
    if (Y <= Height - C) return daCenter;
    return daDown;
  }
  case bkLeftRight:
  case bkPopup: break;
  }
  return daCenter;
}

int RepeatIntervalAfterTick(int RepeatCount, int Interval) {
  if (RepeatCount == 0) return RepeatSlowInterval;
  if (RepeatCount == 4) return RepeatFastInterval;
  return Interval;
}

// ---------------------------------------------------------------------------
// Dragging
// ---------------------------------------------------------------------------

int DragDelta(TDragBtnKind Kind, TPoint PressPoint, TPoint Point) {
  switch (Kind) {
  case bkCenter: return PressPoint.Y - Point.Y;
  case bkLeftRight: return Point.X - PressPoint.X;
  default: return 0;
  }
}

bool TDragCounter::Step(std::int32_t D, TShiftSensitivity Sensitivity) {
  if (D == 0) return false;
  if (Sensitivity < MinShiftSensitivity) Sensitivity = MinShiftSensitivity;
  // A drag long enough to leave 32 bits is outside the design; saturate
  // instead of wrapping so that the value at least stays at its end.
  const std::int64_t Sum = std::int64_t{DragAccum} + D;
  DragAccum = SaturateToInt32(static_cast<long double>(Sum));
  // Integer quotient with ties to even, exact where a float division of
  // large counts would not be.
  const std::int64_t Q = DragAccum / Sensitivity;
  const std::int64_t R = DragAccum % Sensitivity;
  std::int64_t Steps = Q;
  const std::int64_t Twice = 2 * (R < 0 ? -R : R);
  if (Twice > Sensitivity || (Twice == Sensitivity && (Q % 2) != 0)) Steps += R < 0 ? -1 : 1;
  DragSteps = static_cast<std::int32_t>(Steps);
  if (DragSteps == LastSteps) return false;
  LastSteps = DragSteps;
  return true;
}

// ---------------------------------------------------------------------------
// Position popup
// ---------------------------------------------------------------------------

TRect PopupTrackRect(int ClientWidth, int ClientHeight) {
  // A two-pixel frame round the scale, and three rows of air above the
  // scale line so that the thumb's shadow stays inside.
  return tesra::MakeRect(2, 2 + 3, ClientWidth - 2, ClientHeight - 2);
}

std::int32_t PopupPositionAt(int X, const TRect& Track, int ThumbSize, std::int32_t MaxPosition) {
  const int Divisor = Track.Right - Track.Left - 2 * ThumbSize - 1;
  if (Divisor <= 0) return 0;
  const std::int64_t Product = std::int64_t{X - Track.Left - ThumbSize} * MaxPosition;
  return RoundHalfEven(static_cast<long double>(Product) / Divisor);
}

int PopupThumbX(const TRect& Track, int ThumbSize, std::int32_t Position, std::int32_t MaxPosition) {
  const int Span = Track.Right - Track.Left - 2 * ThumbSize - 1;
  const std::int64_t Offset = MaxPosition > 0 ? std::int64_t{Span} * Position / MaxPosition : 0;
  return static_cast<int>(Offset) + Track.Left + ThumbSize;
}

TPoint PopupTopLeft(const TRect& ButtonBounds, int Width) {
  return tesra::MakePoint(ButtonBounds.Right - Width, ButtonBounds.Bottom);
}

std::int32_t ClampPosition(std::int32_t P, std::int32_t MaxPosition) {
  if (P > MaxPosition) P = MaxPosition;
  if (P < 0) P = 0;
  return P;
}

// ---------------------------------------------------------------------------
// Drag spin edit
// ---------------------------------------------------------------------------

int SpinButtonWidthFrom(int ArrowWidth) { return ArrowWidth % 2 != 0 ? ArrowWidth - 1 : ArrowWidth; }

TRect SpinEditTextRect(TButtonAlign Align, int ButtonWidth, int ClientWidth, int ClientHeight) {
  // One row more than the client height, as the base edit does, so that the
  // descenders are not clipped in a 17-pixel box.
  if (Align == baLeft) return tesra::MakeRect(ButtonWidth + 2, 0, ClientWidth - 2, ClientHeight + 1);
  return tesra::MakeRect(1, 0, ClientWidth - ButtonWidth - 3, ClientHeight + 1);
}

namespace {

// Grid snapping tolerates a ten-thousandth of a step, so that a value that
// only just misses a grid point through decimal rounding counts as on it.
constexpr long double SnapTolerance = 0.0001L;

bool Snaps(bool IsFloat, bool SmartIncrement, long double Increment) {
  return IsFloat && SmartIncrement && Increment != 0;
}

} // namespace

long double StepFrom(long double V, long double Increment, bool IsFloat, bool SmartIncrement, bool Up) {
  if (Snaps(IsFloat, SmartIncrement, Increment)) {
    const long double Steps = V / Increment;
    V = (Up ? std::floor(Steps + SnapTolerance) : std::ceil(Steps - SnapTolerance)) * Increment;
  }
  return Up ? V + Increment : V - Increment;
}

long double ShiftBaseFrom(long double V, long double Increment, bool IsFloat, bool SmartIncrement) {
  if (Snaps(IsFloat, SmartIncrement, Increment)) return RoundHalfEvenL(V / Increment) * Increment;
  return V;
}

long double ShiftValue(long double Base, std::int32_t Displacement, long double Increment) {
  return Displacement * Increment + Base;
}

namespace {

// Fewer than two positions would make a slider with nothing to choose.
constexpr std::int32_t MinPopupSteps = 2;

std::int32_t CeilToInt32(long double X) { return SaturateToInt32(std::ceil(X)); }

} // namespace

TPopupRange PopupRangeFor(bool IsFloat, long double MinValue, long double MaxValue, long double Increment,
                          long double Value) {
  TPopupRange R;
  if (IsFloat) {
    R.Min = MinValue;
    R.Max = MaxValue;
    if (!(Increment > 0)) return R;
    R.Steps = CeilToInt32((MaxValue - MinValue) / Increment);
    if (R.Steps < MinPopupSteps) return R;
    R.Max = R.Steps * Increment + MinValue;
    R.Position = RoundHalfEven((Value - MinValue) / Increment);
  } else {
    const std::int32_t Lo = RoundHalfEven(MinValue);
    const std::int32_t Hi = RoundHalfEven(MaxValue);
    std::int32_t Step = RoundHalfEven(Increment);
    if (Step < 1) Step = 1;
    R.Steps = CeilToInt32(static_cast<long double>(std::int64_t{Hi} - Lo) / Step);
    if (R.Steps < MinPopupSteps) return R;
    R.Min = Lo;
    R.Max = Lo + static_cast<long double>(R.Steps) * Step;
    R.Position = RoundHalfEven((Value - Lo) / Step);
  }
  R.Open = true;
  return R;
}

long double PopupValueAt(const TPopupRange& Range, std::int32_t P) {
  if (Range.Steps == 0) return Range.Min;
  return (Range.Max - Range.Min) * P / Range.Steps + Range.Min;
}

long double IncrementForValueType(bool IsFloat, long double Increment) {
  if (IsFloat) return Increment;
  const long double Whole = RoundHalfEvenL(Increment);
  return Whole == 0 ? 1 : Whole;
}

} // namespace controls
