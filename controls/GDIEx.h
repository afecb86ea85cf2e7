// Colour shading and one-pixel outlines the controls paint themselves with.
#pragma once

#include <string_view>

#include "platform/Graphics.h"

namespace controls {

using platform::TCanvas;
using platform::TColor;
using tesra::TRect;

// Each channel plus Delta, clamped to 0..255; a system colour is resolved
// first. The result is a plain colour (bits 24..31 clear).
TColor ShadeColor(TColor Color, int Delta);
// Per channel Weight/255 of Color1 and the rest of Color2 (Weight clamped to
// 0..255, the division truncating); a plain colour.
TColor MixColors(TColor Color1, TColor Color2, int Weight);

// A one-pixel frame inside Rect: left and top edges in TopColor, right and
// bottom edges in BottomColor. Rect comes back shrunk by one on every side.
void DrawBevelFrame(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor);
// As DrawBevelFrame with corners rounded by Rounding (1..5, more drawn as 5)
// and smoothed by blended pixels; 0 or less gives square corners whose two
// meeting points are blended. Rect comes back shrunk by one on every side.
void DrawRoundedFrame(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Rounding);
// Text drawn into Rect with the DT_ flags, with the canvas's font and brush,
// between its changing and changed notices; Rect itself is never changed.
void DrawTextInRect(TCanvas& Canvas, std::string_view Text, const TRect& Rect, unsigned Format);

} // namespace controls
