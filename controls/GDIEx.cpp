#include "controls/GDIEx.h"

#include <algorithm>

namespace controls {

using platform::ColorToRGB;
using tesra::TPoint;

namespace {

constexpr int Channel(platform::COLORREF Rgb, int Shift) { return static_cast<int>((Rgb >> Shift) & 0xFFu); }

constexpr TColor FromChannels(int Red, int Green, int Blue) {
  return static_cast<TColor>(static_cast<unsigned>(Red) | static_cast<unsigned>(Green) << 8 |
                             static_cast<unsigned>(Blue) << 16);
}

// A corner pixel of the rounded frame: (a, b) from the lower-left corner
// inwards, and the weight of the top colour there.
struct TBlendEntry {
  int A;
  int B;
  int Weight;
};

// The upper-left stroke of a rounded frame as offsets from the corners:
// each point is (L or R) + Dx, (T or B) + Dy.
struct TStrokePoint {
  bool FromRight;
  int Dx;
  bool FromBottom;
  int Dy;
};

struct TRounding {
  TStrokePoint Points[5];
  int PointCount;
  TBlendEntry Blends[5];
  int BlendCount;
};

// Radius 1..5. The blend weights fall from the top colour towards the
// bottom colour: the pixel nearest the top stroke carries the highest.
constexpr TRounding Roundings[5] = {
    {{{false, 0, true, -1}, {false, 0, false, 1}, {false, 1, false, 0}, {true, 0, false, 0}}, 4, {}, 0},
    {{{false, 0, true, -2}, {false, 0, false, 2}, {false, 2, false, 0}, {true, -1, false, 0}}, 4, {{1, 1, 127}}, 1},
    {{{false, 0, true, -3}, {false, 0, false, 3}, {false, 3, false, 0}, {true, -2, false, 0}},
     4,
     {{1, 2, 191}, {1, 1, 127}, {2, 1, 63}},
     3},
    {{{false, 0, true, -4}, {false, 0, false, 4}, {false, 2, false, 1}, {false, 5, false, 0}, {true, -3, false, 0}},
     5,
     {{1, 3, 205}, {1, 2, 153}, {2, 1, 102}, {3, 1, 51}},
     4},
    {{{false, 0, true, -5}, {false, 0, false, 5}, {false, 2, false, 2}, {false, 5, false, 0}, {true, -4, false, 0}},
     5,
     {{1, 4, 213}, {1, 3, 170}, {2, 2, 127}, {3, 1, 85}, {4, 1, 43}},
     5},
};

// The weight of the two stroke colours where they meet in a square frame.
constexpr int SquareCornerWeight = 127;
constexpr int MaxRounding = 5;

} // namespace

TColor ShadeColor(TColor Color, int Delta) {
  const platform::COLORREF rgb = ColorToRGB(Color);
  const auto shade = [Delta](int Value) { return std::clamp(Value + Delta, 0, 255); };
  return FromChannels(shade(Channel(rgb, 0)), shade(Channel(rgb, 8)), shade(Channel(rgb, 16)));
}

TColor MixColors(TColor Color1, TColor Color2, int Weight) {
  Weight = std::clamp(Weight, 0, 255);
  const platform::COLORREF rgb1 = ColorToRGB(Color1);
  const platform::COLORREF rgb2 = ColorToRGB(Color2);
  const auto mix = [&](int Shift) { return (Weight * Channel(rgb1, Shift) + (255 - Weight) * Channel(rgb2, Shift)) / 255; };
  return FromChannels(mix(0), mix(8), mix(16));
}

void DrawBevelFrame(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor) {
  Canvas.Pen().SetWidth(1);
  --Rect.Bottom;
  --Rect.Right;
  const int l = Rect.Left, t = Rect.Top, r = Rect.Right, b = Rect.Bottom;
  Canvas.Pen().SetColor(TopColor);
  Canvas.Polyline({{l, b}, {l, t}, {r, t}});
  Canvas.Pen().SetColor(BottomColor);
  Canvas.Polyline({{r, t}, {r, b}, {l - 1, b}});
  ++Rect.Left;
  ++Rect.Top;
}

void DrawRoundedFrame(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Rounding) {
  Canvas.Pen().SetWidth(1);
  --Rect.Bottom;
  --Rect.Right;
  const int l = Rect.Left, t = Rect.Top, r = Rect.Right, b = Rect.Bottom;
  if (Rounding <= 0) {
    Canvas.Pen().SetColor(TopColor);
    Canvas.Polyline({{l, b}, {l, t}, {r, t}});
    Canvas.Pen().SetColor(BottomColor);
    Canvas.Polyline({{r, t}, {r, b}, {l, b}});
    const TColor corner = MixColors(TopColor, BottomColor, SquareCornerWeight);
    Canvas.SetPixel(r, t, corner);
    Canvas.SetPixel(l, b, corner);
  } else {
    const TRounding& rounding = Roundings[std::min(Rounding, MaxRounding) - 1];
    TPoint stroke[5];
    TPoint reflected[5];
    for (int i = 0; i < rounding.PointCount; ++i) {
      const TStrokePoint& p = rounding.Points[i];
      stroke[i] = {(p.FromRight ? r : l) + p.Dx, (p.FromBottom ? b : t) + p.Dy};
      reflected[i] = {l + r - stroke[i].X, t + b - stroke[i].Y};
    }
    const auto count = static_cast<std::size_t>(rounding.PointCount);
    Canvas.Pen().SetColor(TopColor);
    Canvas.Polyline(std::span<const TPoint>(stroke, count));
    Canvas.Pen().SetColor(BottomColor);
    Canvas.Polyline(std::span<const TPoint>(reflected, count));
    if (Rounding == 3) {
      // Radius 3 alone needs its inner corner pixels filled to read as round.
      Canvas.SetPixel(l + 1, t + 1, TopColor);
      Canvas.SetPixel(r - 1, b - 1, BottomColor);
    }
    for (int i = 0; i < rounding.BlendCount; ++i) {
      const TBlendEntry& entry = rounding.Blends[i];
      const TColor color = MixColors(TopColor, BottomColor, entry.Weight);
      Canvas.SetPixel(l + entry.A, b - entry.B, color);
      Canvas.SetPixel(r - entry.B, t + entry.A, color);
    }
  }
  ++Rect.Left;
  ++Rect.Top;
}

void DrawTextInRect(TCanvas& Canvas, std::string_view Text, const TRect& Rect, unsigned Format) {
  TRect local = Rect;
  Canvas.Changing();
  Canvas.DrawText(Text, local, Format);
  Canvas.Changed();
}

} // namespace controls
