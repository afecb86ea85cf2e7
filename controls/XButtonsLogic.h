// The window-free rules of the glyph buttons: where a press counts, which
// state a held button shows, when a held repeating button clicks, how a
// group reacts to a member going down, and the rings a tool button paints.
// The widgets in XButtons call these, so tests can check each rule in a
// table without a display.
#pragma once

#include <string_view>
#include <vector>

#include "controls/ButtonGlyph.h"

namespace controls {

// The arrow zone at the right edge of a combined drop-down button.
inline constexpr int DropdownComboWidth = 11;
// The process-wide hover poll, and the repeat pace of a held button.
inline constexpr int HoverPollInterval = 125;
inline constexpr int DefaultRepeatDelay = 400;
inline constexpr int DefaultRepeatInterval = 100;

// A press at (X, Y) still counts as a press of the button: inside the client
// area, left of the arrow zone when the button has one.
bool InButtonArea(int X, int Y, int ClientWidth, int ClientHeight, bool DropdownCombo, bool DropdownActive);

// Whether a left press at X opens the drop-down instead of pressing.
bool IsMenuPress(int X, int Width, bool DropdownActive, bool DropdownCombo);

// The state a tracked button shows while the pointer is inside or not.
TXBtnState TrackingState(bool Down, bool Inside);

// The state after the hover ends or a click is over, for a button that is
// latched down in a group or not.
TXBtnState RestingState(bool Down, int GroupIndex);

// The width a button takes when DropdownCombo is switched on or off.
int WidthForDropdownCombo(int Width, bool ComboOn);

// The caption's mnemonic character (the one after a single "&", upper-cased
// for ASCII letters), or 0 when there is none; "&&" is a plain "&".
char32_t MnemonicOf(std::string_view Caption);

// The times (ms after the press) at which a repeating button clicks while
// held inside for HoldMs: at once, then RepeatDelay later, then every
// RepeatInterval. A release at HoldMs itself gives no click.
std::vector<int> RepeatClickTimes(int RepeatDelay, int RepeatInterval, int HoldMs);

// One member of a group as the rule for Down sees it.
struct TGroupMember {
  int GroupIndex = 0;
  bool Down = false;
  bool AllowAllUp = false;
};

// Down := Value on member Index of Members (all children of one parent, in
// the parent's order): applies the rules for a group and returns whether the
// member's Down changed. Siblings of the same group are raised when the
// member goes down, and all of them take its AllowAllUp.
bool SetGroupDown(std::vector<TGroupMember>& Members, std::size_t Index, bool Value);

// One rounded ring of a tool button's face.
struct TRingStep {
  TRect Rect;
  TColor TopColor;
  TColor BottomColor;
  int Rounding;
  friend bool operator==(const TRingStep&, const TRingStep&) = default;
};

// How a tool button paints itself in one state: the rings from the outside
// in, the rectangle filled with FaceColor (when HasFace), where the content
// goes, and the colours of a disabled caption.
struct TToolBtnPaintPlan {
  std::vector<TRingStep> Rings;
  bool HasFace = false;
  TRect FaceRect{};
  TColor FaceColor = 0;
  TRect ContentRect{};
  TPoint Offset{0, 0};
  TColor LightColor = 0;
  TColor DarkColor = 0;
};

TToolBtnPaintPlan PlanToolBtnPaint(int Width, int Height, int EdgeDistance, TXBtnState State, bool Enabled,
                                   int Rounding, TColor Color, TColor BgColor);

} // namespace controls
