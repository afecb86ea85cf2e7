#include "controls/XButtonsLogic.h"

#include "controls/GDIEx.h"

namespace controls {

using platform::clBtnShadow;

bool InButtonArea(int X, int Y, int ClientWidth, int ClientHeight, bool DropdownCombo, bool DropdownActive) {
  const int right = DropdownCombo && DropdownActive ? ClientWidth - DropdownComboWidth : ClientWidth;
  return X >= 0 && Y >= 0 && Y < ClientHeight && X < right;
}

bool IsMenuPress(int X, int Width, bool DropdownActive, bool DropdownCombo) {
  return DropdownActive && (!DropdownCombo || X >= Width - DropdownComboWidth);
}

TXBtnState TrackingState(bool Down, bool Inside) {
  if (Down) return xsLatched;
  return Inside ? xsPressed : xsNormal;
}

TXBtnState RestingState(bool Down, int GroupIndex) { return Down && GroupIndex != 0 ? xsLatched : xsNormal; }

int WidthForDropdownCombo(int Width, bool ComboOn) {
  if (ComboOn) return Width + DropdownComboWidth;
  // A button narrower than the zone keeps one column rather than vanishing.
  const int narrowed = Width - DropdownComboWidth;
  return narrowed < 1 ? 1 : narrowed;
}

char32_t MnemonicOf(std::string_view Caption) {
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    // Decode one UTF-8 character after the "&".
    const auto lead = static_cast<unsigned char>(Caption[i + 1]);
    char32_t c = lead;
    std::size_t extra = 0;
    if (lead >= 0xF0) {
      c = lead & 0x07;
      extra = 3;
    } else if (lead >= 0xE0) {
      c = lead & 0x0F;
      extra = 2;
    } else if (lead >= 0xC0) {
      c = lead & 0x1F;
      extra = 1;
    }
    if (i + 1 + extra >= Caption.size()) return 0; // cut off inside the character
    for (std::size_t k = 0; k < extra; ++k) c = (c << 6) | (static_cast<unsigned char>(Caption[i + 2 + k]) & 0x3F);
    if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
    return c;
  }
  return 0;
}

std::vector<int> RepeatClickTimes(int RepeatDelay, int RepeatInterval, int HoldMs) {
  std::vector<int> times{0};
  // A non-positive interval would click without end; a timer treats it as
  // firing at every turn of the loop, which the held button cannot outpace.
  if (RepeatDelay <= 0) RepeatDelay = 1;
  if (RepeatInterval <= 0) RepeatInterval = 1;
  for (int t = RepeatDelay; t < HoldMs; t += RepeatInterval) times.push_back(t);
  return times;
}

bool SetGroupDown(std::vector<TGroupMember>& Members, std::size_t Index, bool Value) {
  TGroupMember& self = Members[Index];
  if (self.GroupIndex == 0) Value = false;
  if (Value == self.Down) return false;
  // A down member of a group is raised only by another one going down.
  if (self.Down && !self.AllowAllUp) return false;
  self.Down = Value;
  if (Value) {
    for (std::size_t i = 0; i < Members.size(); ++i) {
      if (i == Index || Members[i].GroupIndex != self.GroupIndex) continue;
      Members[i].Down = false;
      Members[i].AllowAllUp = self.AllowAllUp;
    }
  }
  return true;
}

TToolBtnPaintPlan PlanToolBtnPaint(int Width, int Height, int EdgeDistance, TXBtnState State, bool Enabled,
                                   int Rounding, TColor Color, TColor BgColor) {
  TToolBtnPaintPlan plan;
  TRect r{EdgeDistance, EdgeDistance, Width - EdgeDistance, Height - EdgeDistance};
  const TXBtnState s = State;
  if (s == xsPressed || s == xsLatched) plan.Offset = {1, 1};
  const int k = Rounding;
  auto shrunk = [](TRect a) { return TRect{a.Left + 1, a.Top + 1, a.Right - 1, a.Bottom - 1}; };

  // The outer ring tells the state: darker than the shadow when latched,
  // lighter when only hovered.
  TColor outer = 0;
  bool hasOuter = true;
  switch (s) {
  case xsPressed: outer = clBtnShadow; break;
  case xsLatched: outer = ShadeColor(clBtnShadow, -32); break;
  case xsHot: outer = ShadeColor(clBtnShadow, 32); break;
  default: hasOuter = false; break;
  }
  if (hasOuter) plan.Rings.push_back({r, outer, outer, k});
  r = shrunk(r);

  TColor c = Color;
  if (s == xsPressed || s == xsLatched || s == xsHot) {
    // The hot face is mostly the surroundings, so a hover only tints it.
    if (s == xsHot) c = MixColors(BgColor, Color, 159);
    TRect r2 = r;
    if (s == xsHot)
      plan.Rings.push_back({r2, ShadeColor(c, 16), ShadeColor(c, -8), k - 1});
    else
      plan.Rings.push_back({r2, ShadeColor(c, -48), c, k - 1});
    r2 = shrunk(r2);
    for (int radius = k - 2; radius >= 1; --radius) {
      plan.Rings.push_back({r2, c, c, radius});
      r2 = shrunk(r2);
    }
    plan.HasFace = true;
    plan.FaceRect = r2;
    plan.FaceColor = c;
  }
  if (!Enabled) c = BgColor;
  plan.ContentRect = r;
  plan.LightColor = ShadeColor(c, 64);
  plan.DarkColor = ShadeColor(c, -64);
  return plan;
}

} // namespace controls
