// The window-free arithmetic of the drag spin button, its popup and the
// drag spin edit, over the examples the controls are designed around.
#include <gtest/gtest.h>

#include <vector>

#include "controls/DragSpinsLogic.h"

using namespace controls;

namespace {

// One run of rows that must all give the same area; the test walks the run row by row, so both
// ends of a zone are covered.
struct AreaCase {
  TDragBtnKind Kind;
  int Height;
  int FromY, ToY; // inclusive
  TDragArea Area;
};

// Up-down buttons split in half: rows 0 to 9 and 10 to 19 of 20. A centre button of 20 rows has 8
// up, 5 centre and 7 down, and one of 21 rows has 9, 4 and 8, so its zones are not mirror images
// and the extra row does not go to the centre. Left-right and popup buttons are centre on every
// row.
TEST(DragSpinsLogic, AreaAtByKindAndRow) {
  const AreaCase Cases[] = {
      {bkUpDown, 20, 0, 9, daUp},     {bkUpDown, 20, 10, 19, daDown},     {bkNative, 20, 0, 9, daUp},
      {bkNative, 20, 10, 19, daDown}, {bkCenter, 20, 0, 7, daUp},         {bkCenter, 20, 8, 12, daCenter},
      {bkCenter, 20, 13, 19, daDown}, {bkCenter, 21, 0, 8, daUp},         {bkCenter, 21, 9, 12, daCenter},
      {bkCenter, 21, 13, 20, daDown}, {bkLeftRight, 20, 0, 19, daCenter}, {bkPopup, 20, 0, 19, daCenter},
  };
  for (const AreaCase& C : Cases)
    for (int Y = C.FromY; Y <= C.ToY; ++Y)
      EXPECT_EQ(AreaAt(C.Kind, C.Height, Y), C.Area) << "kind " << int(C.Kind) << " H " << C.Height << " Y " << Y;
}

// Simulates the timer: the press clicks at once and arms 800 ms; each tick
// clicks and may reprogram the interval, which restarts the count.
std::vector<int> ClickTimes(int HeldMs) {
  // The 0 is the click made by the press itself, before any timer tick.
  std::vector<int> Times{0};
  int Interval = RepeatFirstDelay;
  int Next = Interval;
  // Count is the number of ticks before the current one. The limit is inclusive, so a tick due
  // exactly at HeldMs still clicks, as the one at 1900 does.
  for (int Count = 0; Next <= HeldMs; ++Count) {
    Times.push_back(Next);
    Interval = RepeatIntervalAfterTick(Count, Interval);
    Next += Interval;
  }
  return Times;
}

// The first gap is 800 ms, the next four are 200 ms each, and from the sixth tick on the gap is 75
// ms. Held for 1700 ms, the last click falls at 1675, as the next would come at 1750; a release at
// 799 leaves only the press click.
TEST(DragSpinsLogic, HeldArrowRepeatSchedule) {
  EXPECT_EQ(ClickTimes(1700), (std::vector<int>{0, 800, 1000, 1200, 1400, 1600, 1675}));
  EXPECT_EQ(ClickTimes(799), (std::vector<int>{0}));
  EXPECT_EQ(ClickTimes(1900), (std::vector<int>{0, 800, 1000, 1200, 1400, 1600, 1675, 1750, 1825, 1900}));
}

struct DragCase {
  const char* Name;
  TShiftSensitivity Sensitivity;
  std::vector<int> Moves;    // drag units per move (up positive)
  std::vector<int> Reported; // OnShift values, in order
};

// The counter adds up the units and rounds the total, not each move. For 4, 4, 7, -10 the totals
// are 4, 8, 15 and 5, which at sensitivity 10 round to 0, 1, 2 and 0. The first move reports
// nothing because the step count is still 0.
TEST(DragSpinsLogic, DragStepsRoundTiesToEvenAndReportTotals) {
  const DragCase Cases[] = {
      {"4, 4, 7 up then 10 down", 10, {4, 4, 7, -10}, {1, 2, 0}},
      {"35 up", 10, {35}, {4}},
      {"25 up", 10, {25}, {2}},
      {"30 down", 10, {-30}, {-3}},
      {"-5 is a tie to 0", 10, {-5}, {}},
      {"-15 is a tie to -2", 10, {-15}, {-2}},
      {"sensitivity 1 reports each pixel", 1, {1, 1, -3}, {1, 2, -1}},
      {"no motion, no step", 10, {0, 0}, {}},
  };
  for (const DragCase& C : Cases) {
    // A new counter for each case, because it carries its total from move to move.
    TDragCounter Counter;
    std::vector<int> Reported;
    for (int D : C.Moves)
      if (Counter.Step(D, C.Sensitivity)) Reported.push_back(Counter.DragSteps);
    EXPECT_EQ(Reported, C.Reported) << C.Name;
  }
}

// From (10, 10) to (13, 6) a centre button counts 4 rows up as +4, since screen rows grow
// downwards, and a left-right button counts 3 columns to the right as +3. The other kinds do not
// drag and give 0.
TEST(DragSpinsLogic, DragDeltaByKind) {
  const TPoint Press{10, 10};
  EXPECT_EQ(DragDelta(bkCenter, Press, {13, 6}), 4);
  EXPECT_EQ(DragDelta(bkLeftRight, Press, {13, 6}), 3);
  EXPECT_EQ(DragDelta(bkUpDown, Press, {13, 6}), 0);
  EXPECT_EQ(DragDelta(bkPopup, Press, {13, 6}), 0);
}

// The thumb's tip runs from X 7 to X 107, so 100 pixels stand for the whole range and a position
// is (X - 7) * max / 100, rounded to the nearest. Points off the scale give positions outside the
// range, such as -7 or 193; ClampPosition has to bring them back.
TEST(DragSpinsLogic, PopupGeometry) {
  const TRect Track = PopupTrackRect(PopupWidth, PopupHeight);
  EXPECT_EQ(Track.Left, 2);
  EXPECT_EQ(Track.Top, 5);
  EXPECT_EQ(Track.Right, 113);
  EXPECT_EQ(Track.Bottom, 16);

  struct {
    int X;
    int Max;
    int Position;
  } Points[] = {
      {57, 100, 50},   {0, 100, -7}, {7, 100, 0}, {107, 100, 100},
      {200, 100, 193}, {57, 4, 2},   {32, 4, 1}, // 25 * 4 / 100 = 1.0; 1.0 exactly
      {20, 4, 1},                                // 13 * 4 / 100 = 0.52
      {19, 4, 0},                                // 12 * 4 / 100 = 0.48
  };
  for (const auto& P : Points)
    EXPECT_EQ(PopupPositionAt(P.X, Track, PopupThumbSize, P.Max), P.Position) << "X " << P.X << " max " << P.Max;

  EXPECT_EQ(ClampPosition(-7, 100), 0);
  EXPECT_EQ(ClampPosition(193, 100), 100);
  EXPECT_EQ(ClampPosition(50, 100), 50);

  EXPECT_EQ(PopupThumbX(Track, PopupThumbSize, 0, 100), 7);
  EXPECT_EQ(PopupThumbX(Track, PopupThumbSize, 50, 100), 57);
  EXPECT_EQ(PopupThumbX(Track, PopupThumbSize, 100, 100), 107);
  EXPECT_EQ(PopupThumbX(Track, PopupThumbSize, 1, 3), 40); // 100 / 3 truncates to 33

  // The popup hangs below the button with their right edges aligned: 216 - 115 = 101 for the left
  // edge, and the button's bottom, 57, for the top.
  const TPoint At = PopupTopLeft(tesra::MakeRect(200, 40, 216, 57), PopupWidth);
  EXPECT_EQ(At.X, 216 - 115);
  EXPECT_EQ(At.Y, 57);
}

// An odd width loses one pixel and an even one is kept, so the result never exceeds the width
// passed in.
TEST(DragSpinsLogic, SpinButtonWidthIsEven) {
  EXPECT_EQ(SpinButtonWidthFrom(17), 16);
  EXPECT_EQ(SpinButtonWidthFrom(16), 16);
  EXPECT_EQ(SpinButtonWidthFrom(15), 14);
}

// In a client area 89 wide, a 16-wide button on the right leaves the text from 1 to 89 - 16 - 3 =
// 70. On the left, the text starts at 16 + 2 = 18 and ends at 89 - 2 = 87. The bottom is one past
// the client height, 18 for 17.
TEST(DragSpinsLogic, TextRectangleBesideTheButton) {
  const TRect Right = SpinEditTextRect(baRight, 16, 89, 17);
  EXPECT_EQ(Right.Left, 1);
  EXPECT_EQ(Right.Top, 0);
  EXPECT_EQ(Right.Right, 70);
  EXPECT_EQ(Right.Bottom, 18);
  const TRect Left = SpinEditTextRect(baLeft, 16, 89, 17);
  EXPECT_EQ(Left.Left, 18);
  EXPECT_EQ(Left.Right, 87);
  EXPECT_EQ(Left.Bottom, 18);
}

struct StepCase {
  long double V, Increment;
  bool IsFloat, Smart, Up;
  long double Expected;
};

// Snapping goes in the direction of the step, not towards zero: -1.3 is -5.2 steps, so up gives -5
// (-1.25) and down gives -6 (-1.5). 1.49999 is 5.99996 steps and counts as 6, so a step up gives
// 1.75 instead of creeping to 1.5.
TEST(DragSpinsLogic, StepsSnapForSmartDecimalsOnly) {
  const StepCase Cases[] = {
      {1.3L, 0.25L, true, true, true, 1.5L},
      {1.3L, 0.25L, true, true, false, 1.25L},
      {1.5L, 0.25L, true, true, true, 1.75L},
      {1.5L, 0.25L, true, true, false, 1.25L},
      {1.3L, 0.25L, true, false, true, 1.55L},
      {1.3L, 0.25L, true, false, false, 1.05L},
      // Within a ten-thousandth of a step of a grid point counts as on it.
      {1.49999L, 0.25L, true, true, true, 1.75L},
      {1.50001L, 0.25L, true, true, false, 1.25L},
      // Integer boxes never snap; Value rounds their result.
      {1.3L, 0.25L, false, true, true, 1.55L},
      {512, 1, false, true, true, 513},
      {512, 1, false, true, false, 511},
      // An increment of 0 leaves the value where it is.
      {1.3L, 0, true, true, true, 1.3L},
      {-1.3L, 0.25L, true, true, true, -1.25L},
      {-1.3L, 0.25L, true, true, false, -1.5L},
  };
  for (const StepCase& C : Cases)
    EXPECT_NEAR(static_cast<double>(StepFrom(C.V, C.Increment, C.IsFloat, C.Smart, C.Up)),
                static_cast<double>(C.Expected), 1e-12)
        << "V " << static_cast<double>(C.V) << " up " << C.Up << " smart " << C.Smart;
}

// A smart decimal drag starts from the nearest grid point, ties to even, and other drags start
// from the value itself. Each drag value is the base plus steps times increment, 1000 - 3 * 1 =
// 997, so rounding errors do not pile up from move to move.
TEST(DragSpinsLogic, DragBaseAndValues) {
  EXPECT_NEAR(static_cast<double>(ShiftBaseFrom(1.3L, 0.25L, true, true)), 1.25, 1e-12);
  EXPECT_NEAR(static_cast<double>(ShiftBaseFrom(1.3L, 0.25L, true, false)), 1.3, 1e-12);
  EXPECT_NEAR(static_cast<double>(ShiftBaseFrom(1.375L, 0.25L, true, true)), 1.5, 1e-12); // 5.5 to 6
  EXPECT_NEAR(static_cast<double>(ShiftBaseFrom(1.125L, 0.25L, true, true)), 1.0, 1e-12); // 4.5 to 4
  EXPECT_EQ(ShiftBaseFrom(1000, 1, false, true), 1000);
  EXPECT_NEAR(static_cast<double>(ShiftValue(1.25L, 1, 0.25L)), 1.5, 1e-12);
  EXPECT_EQ(ShiftValue(1000, 4, 1), 1004);
  EXPECT_EQ(ShiftValue(1000, -3, 1), 997);
}

struct RangeCase {
  const char* Name;
  bool IsFloat;
  long double Min, Max, Increment, Value;
  // When false, the test skips the remaining columns of the row, so their numbers promise nothing.
  bool Open;
  int Steps;
  // PopupMax is the lowest value plus whole steps and can pass Max, as 1.2 does for 0 to 1 by 0.3.
  long double PopupMin, PopupMax;
  int Position;
};

// The steps are the span divided by the increment, rounded up: 10 / 3 gives 4 steps and a top of
// 12, and the value 5 sits at 1.67, rounded to position 2. Integer boxes first round their bounds,
// so 0.5 to 10.5 becomes 0 to 10. A range of a single step, or a decimal increment of zero or
// less, opens no popup.
TEST(DragSpinsLogic, PopupRanges) {
  const RangeCase Cases[] = {
      {"integer 10..110", false, 10, 110, 1, 60, true, 100, 10, 110, 50},
      {"decimal 0..1 by 0.3", true, 0, 1, 0.3L, 0.6L, true, 4, 0, 1.2L, 2},
      {"no limits", false, 0, 0, 1, 5, false, 0, 0, 0, 0},
      {"no limits, decimal", true, 0, 0, 1, 5, false, 0, 0, 0, 0},
      {"one step only", false, 0, 1, 1, 0, false, 1, 0, 0, 0},
      {"integer increment below 1 counts as 1", false, 0, 10, 0.4L, 3, true, 10, 0, 10, 3},
      {"integer increment 3 over 10", false, 0, 10, 3, 5, true, 4, 0, 12, 2},
      {"integer bounds round to even", false, 0.5L, 10.5L, 1, 5, true, 10, 0, 10, 5},
      {"decimal increment 0", true, 0, 1, 0, 0.5L, false, 0, 0, 1, 0},
      {"decimal increment negative", true, 0, 1, -0.1L, 0.5L, false, 0, 0, 1, 0},
  };
  for (const RangeCase& C : Cases) {
    const TPopupRange R = PopupRangeFor(C.IsFloat, C.Min, C.Max, C.Increment, C.Value);
    EXPECT_EQ(R.Open, C.Open) << C.Name;
    if (!C.Open) continue;
    EXPECT_EQ(R.Steps, C.Steps) << C.Name;
    EXPECT_NEAR(static_cast<double>(R.Min), static_cast<double>(C.PopupMin), 1e-12) << C.Name;
    EXPECT_NEAR(static_cast<double>(R.Max), static_cast<double>(C.PopupMax), 1e-12) << C.Name;
    EXPECT_EQ(R.Position, C.Position) << C.Name;
  }

  const TPopupRange Ints = PopupRangeFor(false, 10, 110, 1, 60);
  EXPECT_EQ(PopupValueAt(Ints, 100), 110);
  EXPECT_EQ(PopupValueAt(Ints, 0), 10);
  EXPECT_EQ(PopupValueAt(Ints, 50), 60);
  const TPopupRange Decimals = PopupRangeFor(true, 0, 1, 0.3L, 0.6L);
  // The top position gives 1.2 although the limit is 1: this function does not clamp, and the box
  // has to.
  EXPECT_NEAR(static_cast<double>(PopupValueAt(Decimals, 4)), 1.2, 1e-12);
}

TEST(DragSpinsLogic, IncrementAfterValueTypeChange) {
  EXPECT_EQ(IncrementForValueType(false, 0.4L), 1);
  EXPECT_EQ(IncrementForValueType(false, 2.5L), 2);
  EXPECT_EQ(IncrementForValueType(false, 3.5L), 4);
  EXPECT_EQ(IncrementForValueType(false, 0), 1);
  EXPECT_EQ(IncrementForValueType(false, 7), 7);
  EXPECT_EQ(IncrementForValueType(true, 0.4L), 0.4L);
}

// Results outside the 32-bit int range stop at its ends, because converting such a value directly
// to int is undefined in C++. The lowest int is written as a subtraction because the literal
// 2147483648 does not fit an int.
TEST(DragSpinsLogic, RoundHalfEvenSaturates) {
  EXPECT_EQ(RoundHalfEven(2.5L), 2);
  EXPECT_EQ(RoundHalfEven(3.5L), 4);
  EXPECT_EQ(RoundHalfEven(-2.5L), -2);
  EXPECT_EQ(RoundHalfEven(-0.5L), 0);
  EXPECT_EQ(RoundHalfEven(1e30L), 2147483647);
  EXPECT_EQ(RoundHalfEven(-1e30L), -2147483647 - 1);
}

} // namespace
