// The window-free rules of the glyph buttons, as tables.
#include <gtest/gtest.h>

#include <vector>

#include "controls/GDIEx.h"
#include "controls/XButtonsLogic.h"

namespace {

using namespace controls;
using platform::clBtnShadow;
using platform::clWhite;

// Checks the rules that the buttons apply, as plain functions of numbers and flags: where a press
// lands, which state results, how wide a combo is, when repeats click, who is down in a group and
// what gets painted. Nothing here needs a window. Results come back as values, except that
// SetGroupDown changes the members it is given and returns whether the request was carried out.
TEST(XButtonsLogic, InButtonAreaLeavesOutTheComboArrowZone) {
  // The edges are half open: (39, 19) is inside, while x = 40 or y = 20 is not. The arrow zone is
  // left out only with both flags set, so x = 35 is inside when either one is missing.
  struct Case {
    int X, Y;
    bool Combo, Active, Inside;
  };
  // A 40 x 20 button; with an active combo arrow its press area ends at 29.
  const Case cases[] = {
      {0, 0, false, false, true},   {39, 19, false, false, true}, {40, 5, false, false, false},
      {5, 20, false, false, false}, {-1, 5, false, false, false}, {5, -1, false, false, false},
      {28, 5, true, true, true},    {29, 5, true, true, false},   {35, 5, true, false, true},
      {35, 5, false, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InButtonArea(c.X, c.Y, 40, 20, c.Combo, c.Active), c.Inside) << c.X << "," << c.Y << " combo " << c.Combo;
}

TEST(XButtonsLogic, MenuPressNeedsAnActiveDropdownAndTheArrowZoneOfACombo) {
  struct Case {
    int X;
    bool Active, Combo, Menu;
  };
  // The counterpart of the table above: in an active combo 28 belongs to the button and 29 to the
  // menu. Without the combo an active dropdown takes a press at any x, here 5.
  const Case cases[] = {{5, false, false, false}, {5, true, false, true}, {28, true, true, false},
                        {29, true, true, true},   {39, true, true, true}, {39, false, true, false}};
  for (const Case& c : cases) EXPECT_EQ(IsMenuPress(c.X, 40, c.Active, c.Combo), c.Menu) << c.X;
}

TEST(XButtonsLogic, TrackedAndRestingStates) {
  EXPECT_EQ(TrackingState(false, true), xsPressed);
  EXPECT_EQ(TrackingState(false, false), xsNormal);
  // Being down wins over the pointer's place, so a latched button looks the same inside and
  // outside.
  EXPECT_EQ(TrackingState(true, true), xsLatched);
  EXPECT_EQ(TrackingState(true, false), xsLatched);
  EXPECT_EQ(RestingState(true, 1), xsLatched);
  // Down counts only together with a group index other than 0.
  EXPECT_EQ(RestingState(true, 0), xsNormal);
  EXPECT_EQ(RestingState(false, 1), xsNormal);
}

TEST(XButtonsLogic, DropdownComboWidensByElevenAndNarrowsToOneAtLeast) {
  EXPECT_EQ(WidthForDropdownCombo(23, true), 34);
  EXPECT_EQ(WidthForDropdownCombo(34, false), 23);
  // 5 - 11 = -6 is raised to 1, 12 - 11 = 1 just reaches the limit, and 13 - 11 = 2 is the first
  // width left as it is.
  EXPECT_EQ(WidthForDropdownCombo(5, false), 1);
  EXPECT_EQ(WidthForDropdownCombo(12, false), 1);
  EXPECT_EQ(WidthForDropdownCombo(13, false), 2);
}

TEST(XButtonsLogic, MnemonicIsTheCharacterAfterASingleAmpersand) {
  struct Case {
    const char* Caption;
    char32_t Mnemonic;
  };
  // A doubled ampersand is passed over as a pair, so "A&&B&c" gives C. The o of "C&opy" comes back
  // as a capital, the two-byte character as its own code point, and an ampersand with nothing or a
  // broken UTF-8 sequence after it gives 0.
  const Case cases[] = {{"&Save", U'S'},  {"C&opy", U'O'},  {"Clear", 0}, {"A&&B", 0},
                        {"A&&B&c", U'C'}, {"Trailing&", 0}, {"", 0},      {"&\xC3\xA9t\xC3\xA9", U'\u00E9'},
                        {"x&\xC3", 0}};
  for (const Case& c : cases) EXPECT_EQ(MnemonicOf(c.Caption), c.Mnemonic) << c.Caption;
}

TEST(XButtonsLogic, RepeatClicksAtOnceThenAfterTheDelayThenEveryInterval) {
  EXPECT_EQ(RepeatClickTimes(400, 100, 350), (std::vector<int>{0}));
  // The end time is exclusive: a click due at 400 is missing from a hold of 400 and present in one
  // of 401.
  EXPECT_EQ(RepeatClickTimes(400, 100, 400), (std::vector<int>{0}));
  EXPECT_EQ(RepeatClickTimes(400, 100, 401), (std::vector<int>{0, 400}));
  EXPECT_EQ(RepeatClickTimes(400, 100, 750), (std::vector<int>{0, 400, 500, 600, 700}));
  EXPECT_EQ(RepeatClickTimes(200, 50, 330), (std::vector<int>{0, 200, 250, 300}));
}

TEST(XButtonsLogic, GroupDownRules) {
  // Three buttons of group 1 and one of group 2, all children of one parent.
  auto fresh = [] {
    // The fields are group index, Down and AllowAllUp. The member at index 2 starts down, so that
    // a change reaching into the other group would show.
    return std::vector<TGroupMember>{{1, false, false}, {1, false, false}, {2, true, false}, {1, false, false}};
  };
  std::vector<TGroupMember> m = fresh();
  EXPECT_TRUE(SetGroupDown(m, 0, true));
  EXPECT_TRUE(m[0].Down);
  EXPECT_TRUE(SetGroupDown(m, 1, true));
  EXPECT_FALSE(m[0].Down);
  EXPECT_TRUE(m[1].Down);
  EXPECT_TRUE(m[2].Down) << "another group is left alone";
  // The down one stays down without AllowAllUp.
  EXPECT_FALSE(SetGroupDown(m, 1, false));
  EXPECT_TRUE(m[1].Down);
  // With AllowAllUp a member going down hands it on, and the down one can be raised.
  m[3].AllowAllUp = true;
  EXPECT_TRUE(SetGroupDown(m, 3, true));
  EXPECT_TRUE(m[0].AllowAllUp && m[1].AllowAllUp);
  EXPECT_FALSE(m[2].AllowAllUp);
  EXPECT_TRUE(SetGroupDown(m, 3, false));
  EXPECT_FALSE(m[0].Down || m[1].Down || m[3].Down);
  // A button outside any group never goes down.
  std::vector<TGroupMember> single{{0, false, false}};
  EXPECT_FALSE(SetGroupDown(single, 0, true));
  EXPECT_FALSE(single[0].Down);
}

TEST(XButtonsLogic, HotToolButtonRingsOnFiftyByTwentyOne) {
  const TColor bg = 0x00C8D0D4, color = clWhite;
  const TToolBtnPaintPlan plan = PlanToolBtnPaint(50, 21, 1, xsHot, true, 3, color, bg);
  const TColor outer = ShadeColor(clBtnShadow, 32);
  const TColor c = MixColors(bg, color, 159);
  // Each ring lies one pixel inside the last and its radius is one less, 3, 2, 1, until the face
  // fills what is left, from 4,4 to 46,17. The content rectangle is inset by the outer ring only.
  const std::vector<TRingStep> rings{{{1, 1, 49, 20}, outer, outer, 3},
                                     {{2, 2, 48, 19}, ShadeColor(c, 16), ShadeColor(c, -8), 2},
                                     {{3, 3, 47, 18}, c, c, 1}};
  EXPECT_EQ(plan.Rings, rings);
  ASSERT_TRUE(plan.HasFace);
  EXPECT_EQ(plan.FaceRect, (TRect{4, 4, 46, 17}));
  EXPECT_EQ(plan.FaceColor, c);
  EXPECT_EQ(plan.ContentRect, (TRect{2, 2, 48, 19}));
  EXPECT_EQ(plan.Offset, (TPoint{0, 0}));
  EXPECT_EQ(plan.LightColor, ShadeColor(c, 64));
  EXPECT_EQ(plan.DarkColor, ShadeColor(c, -64));
}

TEST(XButtonsLogic, ToolButtonPlanByState) {
  const TColor bg = 0x00C8D0D4, color = 0x00F0E0D0;
  struct Case {
    TXBtnState State;
    bool Enabled;
    int Rounding;
    std::size_t Rings;
    TColor Outer;
    TColor FaceTop;
    TPoint Offset;
  };
  const Case cases[] = {
      {xsPressed, true, 3, 3, clBtnShadow, ShadeColor(color, -48), {1, 1}},
      {xsLatched, true, 3, 3, ShadeColor(clBtnShadow, -32), ShadeColor(color, -48), {1, 1}},
      {xsLatched, true, 0, 2, ShadeColor(clBtnShadow, -32), ShadeColor(color, -48), {1, 1}},
      {xsPressed, true, 5, 5, clBtnShadow, ShadeColor(color, -48), {1, 1}},
      {xsNormal, true, 3, 0, 0, 0, {0, 0}},
      {xsDisabled, false, 3, 0, 0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    const TToolBtnPaintPlan plan = PlanToolBtnPaint(30, 22, 0, c.State, c.Enabled, c.Rounding, color, bg);
    // An assertion that ends the test, because the lines below index the first two rings. Rounding
    // 3 and 5 give as many rings, while 0 still gives two: the outer one and the shaded one of the
    // face.
    ASSERT_EQ(plan.Rings.size(), c.Rings) << c.State << " rounding " << c.Rounding;
    EXPECT_EQ(plan.Offset, c.Offset);
    EXPECT_EQ(plan.ContentRect, (TRect{1, 1, 29, 21})) << "one ring or one pixel in";
    if (c.Rings > 0) {
      EXPECT_EQ(plan.Rings[0].TopColor, c.Outer);
      EXPECT_EQ(plan.Rings[0].BottomColor, c.Outer);
      EXPECT_EQ(plan.Rings[1].TopColor, c.FaceTop);
      EXPECT_EQ(plan.Rings[1].BottomColor, color);
      EXPECT_EQ(plan.Rings[1].Rounding, c.Rounding - 1);
      EXPECT_EQ(plan.FaceColor, color);
    } else {
      EXPECT_FALSE(plan.HasFace);
    }
    // A disabled button takes its light and dark colours from the background instead of its own
    // colour.
    const TColor base = c.Enabled ? color : bg;
    EXPECT_EQ(plan.LightColor, ShadeColor(base, 64));
    EXPECT_EQ(plan.DarkColor, ShadeColor(base, -64));
  }
}

} // namespace
