// The arithmetic of the drag spin button, its position popup and the drag
// spin edit: hit zones, the auto-repeat schedule, drag steps, popup geometry,
// stepping with snapping and the popup's value range. Plain functions over
// numbers and rectangles, so the widgets stay thin and all of it is testable
// without a window system.
#pragma once

#include <cstdint>

#include "tesra/Tesra.h"

namespace controls {

using tesra::TPoint;
using tesra::TRect;

enum TDragBtnKind : std::uint8_t { bkNative, bkUpDown, bkCenter, bkLeftRight, bkPopup };
// The zone of the button held pressed.
enum TDragArea : std::uint8_t { daNone, daCenter, daUp, daDown };
enum TButtonAlign : std::uint8_t { baLeft, baRight };

// Pixels of drag per step; a byte in the form file, 1..63.
using TShiftSensitivity = std::uint8_t;
inline constexpr TShiftSensitivity MinShiftSensitivity = 1;
inline constexpr TShiftSensitivity MaxShiftSensitivity = 63;
inline constexpr TShiftSensitivity DefaultShiftSensitivity = 10;

// Round to nearest, ties to even, whatever the current rounding mode.
std::int32_t RoundHalfEven(long double X);

// ---------------------------------------------------------------------------
// Button zones and auto-repeat
// ---------------------------------------------------------------------------

// The zone under row Y of a button Height pixels high; only Y matters.
TDragArea AreaAt(TDragBtnKind Kind, int Height, int Y);

// A held arrow clicks at once, then waits this long before repeating.
inline constexpr int RepeatFirstDelay = 800;
// Then it repeats at this pace for four ticks...
inline constexpr int RepeatSlowInterval = 200;
// ...and at this pace from then on.
inline constexpr int RepeatFastInterval = 75;

// The timer interval after the tick numbered RepeatCount (0 for the first
// tick after the press), given the interval it ran at; the timer is only
// reprogrammed when the result differs.
int RepeatIntervalAfterTick(int RepeatCount, int Interval);

// ---------------------------------------------------------------------------
// Dragging
// ---------------------------------------------------------------------------

// The pointer's motion since the press in drag units: upward positive for
// bkCenter, rightward positive for bkLeftRight; 0 for the other kinds.
int DragDelta(TDragBtnKind Kind, TPoint PressPoint, TPoint Point);

// The counters of one drag. Step adds a motion of D pixels and tells whether
// the step count changed, i.e. whether OnShift fires with DragSteps.
struct TDragCounter {
  std::int32_t DragAccum = 0;
  std::int32_t DragSteps = 0;
  std::int32_t LastSteps = 0;

  void Reset() { *this = {}; }
  bool Step(std::int32_t D, TShiftSensitivity Sensitivity);
};

// ---------------------------------------------------------------------------
// Position popup
// ---------------------------------------------------------------------------

inline constexpr int PopupWidth = 115;
inline constexpr int PopupHeight = 18;
inline constexpr int PopupThumbSize = 5;
inline constexpr int PopupInitialMaxPosition = 100;

// Scale and thumb area: the client rectangle shrunk by 2, its top 3 lower.
TRect PopupTrackRect(int ClientWidth, int ClientHeight);
// The position under popup column X, not yet clamped.
std::int32_t PopupPositionAt(int X, const TRect& Track, int ThumbSize, std::int32_t MaxPosition);
// The column of the thumb's tip for Position.
int PopupThumbX(const TRect& Track, int ThumbSize, std::int32_t Position, std::int32_t MaxPosition);
// The popup's top left in the coordinates of the button's parent: right
// edges aligned, directly below the button.
TPoint PopupTopLeft(const TRect& ButtonBounds, int Width);
std::int32_t ClampPosition(std::int32_t P, std::int32_t MaxPosition);

// ---------------------------------------------------------------------------
// Drag spin edit
// ---------------------------------------------------------------------------

// The embedded button is as wide as the style's scroll-bar arrow, made even.
int SpinButtonWidthFrom(int ArrowWidth);

// The text rectangle of the box for its button at Align.
TRect SpinEditTextRect(TButtonAlign Align, int ButtonWidth, int ClientWidth, int ClientHeight);

// The value one step up (Up) or down from V before clamping. Decimal boxes
// with SmartIncrement land on the next multiple of Increment.
long double StepFrom(long double V, long double Increment, bool IsFloat, bool SmartIncrement, bool Up);

// The value a drag starts from: snapped to the grid for smart decimal boxes.
long double ShiftBaseFrom(long double V, long double Increment, bool IsFloat, bool SmartIncrement);

// The value Displacement steps away from Base.
long double ShiftValue(long double Base, std::int32_t Displacement, long double Increment);

// What the popup stands for while open: Steps positions from Min to Max.
struct TPopupRange {
  bool Open = false; // false: the popup stays closed
  std::int32_t Steps = 0;
  long double Min = 0;
  long double Max = 0;
  std::int32_t Position = 0; // where the thumb starts
};

TPopupRange PopupRangeFor(bool IsFloat, long double MinValue, long double MaxValue, long double Increment,
                          long double Value);
// The value position P stands for (not clamped).
long double PopupValueAt(const TPopupRange& Range, std::int32_t P);

// Increment after the value type changed: whole for integer notations (1
// when that gives 0), unchanged for decimals.
long double IncrementForValueType(bool IsFloat, long double Increment);

} // namespace controls
