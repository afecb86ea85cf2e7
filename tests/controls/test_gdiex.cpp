// The shading helpers: colour arithmetic on its examples, and the two frame
// drawers pixel by pixel against a model that follows their definition
// step by step (every painted and every untouched pixel), for every
// rounding 0..7 on several rectangles.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "controls/GDIEx.h"
#include "tests/platform/FixedPalette.h"

namespace controls {
namespace {

using platform::COLORREF;
using tesra::TPoint;

// Red sits in the low byte and blue in the third, so Rgb(250, 200, 40) is 0x28C8FA. The channels
// are not masked: a value outside 0..255 would spill into its neighbours.
constexpr TColor Rgb(int R, int G, int B) { return R | G << 8 | B << 16; }

TEST(ShadeColor, AddsAndClampsEachChannel) {
  struct Case {
    TColor Color;
    int Delta;
    TColor Expected;
  };
  // Channels are clamped one by one: 250 + 10 = 260 stops at 255 instead of carrying into the next
  // byte, and 10 - 20 stops at 0 while the other two channels still drop by the full 20.
  const Case cases[] = {
      {Rgb(128, 128, 128), -32, Rgb(96, 96, 96)},
      {Rgb(240, 240, 240), 32, Rgb(255, 255, 255)},
      {Rgb(10, 200, 250), 10, Rgb(20, 210, 255)},
      {Rgb(10, 200, 250), -20, Rgb(0, 180, 230)},
      {Rgb(1, 2, 3), 0, Rgb(1, 2, 3)},
      {static_cast<TColor>(0x7F000000 | Rgb(1, 2, 3)), 0, Rgb(1, 2, 3)}, // the top byte is dropped
      {Rgb(0, 128, 255), 1000, Rgb(255, 255, 255)},
      {Rgb(0, 128, 255), -1000, Rgb(0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(ShadeColor(c.Color, c.Delta), c.Expected) << std::hex << c.Color << " " << c.Delta;
}

TEST(ShadeColor, ResolvesASystemColourFirst) {
  testsupport::TPinnedPalette palette;
  const COLORREF face = platform::GetSysColor(platform::COLOR_BTNFACE);
  const TColor shaded = ShadeColor(platform::clBtnFace, 5);
  // The result has to be a plain RGB value, with nothing of the symbolic colour left in the top
  // byte.
  EXPECT_EQ(shaded & 0xFF000000, 0);
  // The expectation is computed from the palette's own face colour, so the test holds whatever
  // that colour is.
  for (int shift : {0, 8, 16})
    EXPECT_EQ((shaded >> shift) & 0xFF, std::min(255, static_cast<int>((face >> shift) & 0xFF) + 5)) << shift;
}

TEST(MixColors, WeighsColor1AgainstColor2) {
  struct Case {
    TColor Color1, Color2;
    int Weight;
    TColor Expected;
  };
  const TColor white = platform::clWhite, black = platform::clBlack;
  // Each channel is (Weight * Color1 + (255 - Weight) * Color2) / 255, cut off rather than
  // rounded: grey 128 against white at 159 gives 44832 / 255 = 175.8, hence 175. Weights outside
  // 0..255 act like the nearer end.
  const Case cases[] = {
      {white, black, 127, Rgb(127, 127, 127)},
      {white, black, 191, Rgb(191, 191, 191)},
      {Rgb(128, 128, 128), white, 159, Rgb(175, 175, 175)},
      {Rgb(10, 20, 30), Rgb(200, 100, 0), 300, Rgb(10, 20, 30)},
      {Rgb(10, 20, 30), Rgb(200, 100, 0), -5, Rgb(200, 100, 0)},
      {Rgb(10, 20, 30), Rgb(200, 100, 0), 255, Rgb(10, 20, 30)},
      {Rgb(10, 20, 30), Rgb(200, 100, 0), 0, Rgb(200, 100, 0)},
      // (100 * 10 + 155 * 200) / 255 = 125.49.., (100 * 20 + 155 * 100) / 255 = 68.6.., (100 * 30) / 255 = 11.7..
      {Rgb(10, 20, 30), Rgb(200, 100, 0), 100, Rgb(125, 68, 11)},
  };
  for (const Case& c : cases) EXPECT_EQ(MixColors(c.Color1, c.Color2, c.Weight), c.Expected) << c.Weight;
  // With equal colours the sum is 255 times the channel and divides exactly, so no weight may
  // shift the colour, including the three steps tried beyond either end.
  for (int w = -3; w <= 258; ++w) EXPECT_EQ(MixColors(Rgb(9, 99, 199), Rgb(9, 99, 199), w), Rgb(9, 99, 199)) << w;
}

TEST(MixColors, ResolvesSystemColours) {
  testsupport::TPinnedPalette palette;
  // Weights 255 and 0 let a single argument through unmixed, so each parameter's system colour is
  // checked without any rounding.
  EXPECT_EQ(MixColors(platform::clBtnShadow, platform::clWhite, 255),
            static_cast<TColor>(platform::GetSysColor(platform::COLOR_BTNSHADOW)));
  EXPECT_EQ(MixColors(platform::clWhite, platform::clBtnHighlight, 0),
            static_cast<TColor>(platform::GetSysColor(platform::COLOR_BTNHIGHLIGHT)));
}

// ---------------------------------------------------------------------------
// The model: a map of the pixels painted, built from the definitions.
// ---------------------------------------------------------------------------

constexpr int ImageSize = 16;
// The fill colour of TDrawn in COLORREF order, red in the low byte; the two must be changed
// together.
constexpr COLORREF Untouched = 0x00563412;
// Top and Bottom differ in every channel, so a pixel from the wrong half or a missing blend cannot
// pass unnoticed.
constexpr TColor Top = Rgb(250, 200, 40);
constexpr TColor Bottom = Rgb(20, 60, 180);

using TModel = std::map<std::pair<int, int>, COLORREF>;

// Rounds towards minus infinity, where C++ division cuts towards zero: FloorDiv(-1, 6) is -1, not
// 0. B must be positive.
long long FloorDiv(long long A, long long B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

// A one-pixel line without its end point: the exact line rounded half up.
void ModelLine(TModel& Model, TPoint A, TPoint B, TColor Color) {
  // The longer axis advances one pixel a step, the other by floor(i * d / n + 1/2), kept in
  // integers by doubling. From (2,1) to (5,0), n is 3 and the y offsets are 0, 0 and floor(-1 / 6)
  // = -1, so (2,1), (3,1) and (4,0) are painted.
  const long long dx = B.X - A.X, dy = B.Y - A.Y;
  const long long n = std::max(std::llabs(dx), std::llabs(dy));
  // Equal end points give n = 0: the loop does not run, and nothing is divided by zero.
  for (long long i = 0; i < n; ++i)
    Model[{static_cast<int>(A.X + FloorDiv(2 * i * dx + n, 2 * n)), static_cast<int>(A.Y + FloorDiv(2 * i * dy + n, 2 * n))}] =
        static_cast<COLORREF>(Color);
}

// Each segment paints its own start, so joints are covered once and only the last point of the
// whole line stays unpainted. Writing i + 1 < size keeps an empty list from wrapping around.
void ModelPolyline(TModel& Model, const std::vector<TPoint>& Points, TColor Color) {
  for (std::size_t i = 0; i + 1 < Points.size(); ++i) ModelLine(Model, Points[i], Points[i + 1], Color);
}

// Weight is the share of Top out of 255. At 127 red is (127 * 250 + 128 * 20) / 255 = 134.5, cut
// to 134, and the whole mix is Rgb(134, 129, 110).
TColor ModelMix(int Weight) {
  const auto channel = [Weight](int Shift) { return (Weight * ((Top >> Shift) & 0xFF) + (255 - Weight) * ((Bottom >> Shift) & 0xFF)) / 255; };
  return Rgb(channel(0), channel(8), channel(16));
}

TModel ModelBevel(const TRect& Rect) {
  TModel m;
  // Right and Bottom of the rectangle are exclusive; R and B are the last column and row inside
  // it.
  const int L = Rect.Left, T = Rect.Top, R = Rect.Right - 1, B = Rect.Bottom - 1;
  ModelPolyline(m, {{L, B}, {L, T}, {R, T}}, Top);
  // Ending at L - 1 makes the line include (L, B), which the first polyline had already given the
  // Top colour. The order of the two calls decides that corner.
  ModelPolyline(m, {{R, T}, {R, B}, {L - 1, B}}, Bottom);
  return m;
}

// One mixed pixel near the lower left corner: A columns right of L and B rows above the bottom
// row, with W the weight of Top. ModelRounded also paints its mirror image near the upper right
// corner.
struct TBlend {
  int A, B, W;
};

TModel ModelRounded(const TRect& Rect, int Rounding) {
  TModel m;
  const int L = Rect.Left, T = Rect.Top, R = Rect.Right - 1, B = Rect.Bottom - 1;
  // A square frame: the two corners where the halves meet belong to neither colour, so they are
  // overwritten with an even mix after both lines are drawn.
  if (Rounding <= 0) {
    ModelPolyline(m, {{L, B}, {L, T}, {R, T}}, Top);
    ModelPolyline(m, {{R, T}, {R, B}, {L, B}}, Bottom);
    m[{R, T}] = static_cast<COLORREF>(ModelMix(127));
    m[{L, B}] = static_cast<COLORREF>(ModelMix(127));
    return m;
  }
  std::vector<TPoint> stroke;
  std::vector<TBlend> blends;
  // Roundings above 5 share the shape of 5. Each case gives only the upper left stroke, from the
  // left edge round to the top edge, and the mixed pixels that join the halves.
  switch (std::min(Rounding, 5)) {
  case 1:
    stroke = {{L, B - 1}, {L, T + 1}, {L + 1, T}, {R, T}};
    break;
  case 2:
    stroke = {{L, B - 2}, {L, T + 2}, {L + 2, T}, {R - 1, T}};
    blends = {{1, 1, 127}};
    break;
  case 3:
    stroke = {{L, B - 3}, {L, T + 3}, {L + 3, T}, {R - 2, T}};
    blends = {{1, 2, 191}, {1, 1, 127}, {2, 1, 63}};
    break;
  case 4:
    stroke = {{L, B - 4}, {L, T + 4}, {L + 2, T + 1}, {L + 5, T}, {R - 3, T}};
    blends = {{1, 3, 205}, {1, 2, 153}, {2, 1, 102}, {3, 1, 51}};
    break;
  default:
    stroke = {{L, B - 5}, {L, T + 5}, {L + 2, T + 2}, {L + 5, T}, {R - 4, T}};
    blends = {{1, 4, 213}, {1, 3, 170}, {2, 2, 127}, {3, 1, 85}, {4, 1, 43}};
    break;
  }
  ModelPolyline(m, stroke, Top);
  std::vector<TPoint> reflected;
  // A half turn about the centre maps the stroke onto the lower right half. For rounding 1 on a 10
  // by 10 rectangle, (0,8), (0,1), (1,0), (9,0) become (9,1), (9,8), (8,9), (0,9); the end points
  // stay unpainted, which leaves the corners free.
  for (const TPoint& p : stroke) reflected.push_back({L + R - p.X, T + B - p.Y});
  ModelPolyline(m, reflected, Bottom);
  // The diagonal of this case runs through (L + 1, T + 2) and (L + 2, T + 1) and misses this
  // pixel, so it is added by hand in both halves.
  if (Rounding == 3) {
    m[{L + 1, T + 1}] = static_cast<COLORREF>(Top);
    m[{R - 1, B - 1}] = static_cast<COLORREF>(Bottom);
  }
  // Blends come last and win where a small rectangle makes strokes and blends overlap. With
  // rounding 3 on 10 by 10, {1, 2, 191} paints (1,7) and (7,1); the weight falls as the pixels
  // near the Bottom half.
  for (const TBlend& b : blends) {
    m[{L + b.A, B - b.B}] = static_cast<COLORREF>(ModelMix(b.W));
    m[{R - b.B, T + b.A}] = static_cast<COLORREF>(ModelMix(b.W));
  }
  return m;
}

struct TDrawn {
  QImage Image{ImageSize, ImageSize, QImage::Format_RGB32};
  TDrawn() { Image.fill(QColor(0x12, 0x34, 0x56)); }
  // QRgb keeps red in the third byte and COLORREF in the lowest, so the channels are reordered for
  // comparison.
  COLORREF At(int X, int Y) const {
    const QRgb c = Image.pixel(X, Y);
    return static_cast<COLORREF>(qRed(c) | qGreen(c) << 8 | qBlue(c) << 16);
  }
};

// Every pixel of the image against the model.
void ExpectModel(const TDrawn& Drawn, const TModel& Model, const std::string& What) {
  for (int y = 0; y < ImageSize; ++y)
    for (int x = 0; x < ImageSize; ++x) {
      // A pixel the model lacks must still have the fill colour. Model points outside the image,
      // which small rectangles with large roundings produce, are never looked up.
      const auto found = Model.find({x, y});
      const COLORREF expected = found != Model.end() ? found->second : Untouched;
      // ASSERT leaves only this function: the first wrong pixel is reported and the caller goes on
      // with its next case.
      ASSERT_EQ(Drawn.At(x, y), expected) << What << " at " << x << "," << y;
    }
}

// Wide, tall and square shapes, one touching the image's right and bottom edges, and two so small
// that the larger roundings make their strokes overlap.
const TRect Rects[] = {{0, 0, 10, 10}, {2, 1, 14, 9}, {1, 3, 8, 15}, {3, 3, 16, 16}, {0, 0, 4, 4}, {5, 5, 8, 7}};

std::string Describe(const TRect& R, int Rounding) {
  return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom) + ") rounding " + std::to_string(Rounding);
}

TEST(DrawBevelFrame, PaintsTheTwoHalvesAndShrinksTheRect) {
  for (const TRect& rect : Rects) {
    TDrawn drawn;
    TRect r = rect;
    {
      // The block ends the canvas before the image is read.
      TCanvas canvas(&drawn.Image);
      DrawBevelFrame(canvas, r, Top, Bottom);
    }
    EXPECT_EQ(r, (TRect{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1}));
    ExpectModel(drawn, ModelBevel(rect), Describe(rect, -1));
  }
}

TEST(DrawBevelFrame, OnTenByTen) {
  TDrawn drawn;
  TRect r{0, 0, 10, 10};
  {
    TCanvas canvas(&drawn.Image);
    DrawBevelFrame(canvas, r, Top, Bottom);
  }
  EXPECT_EQ(r, (TRect{1, 1, 9, 9}));
  EXPECT_EQ(drawn.At(0, 0), static_cast<COLORREF>(Top));
  EXPECT_EQ(drawn.At(8, 0), static_cast<COLORREF>(Top));
  EXPECT_EQ(drawn.At(9, 0), static_cast<COLORREF>(Bottom)); // the top edge stops short of (R, T)
  EXPECT_EQ(drawn.At(0, 9), static_cast<COLORREF>(Bottom)); // painted over by the bottom edge
  EXPECT_EQ(drawn.At(9, 9), static_cast<COLORREF>(Bottom));
  // Column 10 is the exclusive right edge and (1,1) the first pixel inside the frame; neither
  // belongs to it.
  EXPECT_EQ(drawn.At(10, 9), Untouched);
  EXPECT_EQ(drawn.At(1, 1), Untouched);
}

TEST(DrawRoundedFrame, EveryRoundingOnEveryRectMatchesTheModel) {
  // Roundings from -1 to 7 cover both ends where the value stops mattering.
  for (const TRect& rect : Rects)
    for (int rounding = -1; rounding <= 7; ++rounding) {
      TDrawn drawn;
      TRect r = rect;
      {
        TCanvas canvas(&drawn.Image);
        DrawRoundedFrame(canvas, r, Top, Bottom, rounding);
      }
      EXPECT_EQ(r, (TRect{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1})) << Describe(rect, rounding);
      ExpectModel(drawn, ModelRounded(rect, rounding), Describe(rect, rounding));
    }
}

// Rect is passed by value, so the shrinking done by DrawRoundedFrame stays in here.
TDrawn Rounded(int Rounding, TColor TopColor = Top, TColor BottomColor = Bottom, TRect Rect = {0, 0, 10, 10}) {
  TDrawn drawn;
  TCanvas canvas(&drawn.Image);
  DrawRoundedFrame(canvas, Rect, TopColor, BottomColor, Rounding);
  return drawn;
}

TEST(DrawRoundedFrame, TheCornerExamples) {
  const TDrawn one = Rounded(1);
  for (const auto& [x, y] : {std::pair{0, 0}, {9, 0}, {0, 9}, {9, 9}}) EXPECT_EQ(one.At(x, y), Untouched) << x << "," << y;

  const TDrawn two = Rounded(2);
  EXPECT_EQ(two.At(1, 8), static_cast<COLORREF>(ModelMix(127)));
  EXPECT_EQ(two.At(8, 1), static_cast<COLORREF>(ModelMix(127)));

  const TDrawn square = Rounded(0);
  EXPECT_EQ(square.At(9, 0), static_cast<COLORREF>(ModelMix(127)));
  EXPECT_EQ(square.At(0, 9), static_cast<COLORREF>(ModelMix(127)));
  EXPECT_EQ(square.At(0, 0), static_cast<COLORREF>(Top));
  EXPECT_EQ(square.At(9, 9), static_cast<COLORREF>(Bottom));

  for (int rounding = 1; rounding <= 7; ++rounding) {
    const TDrawn d = Rounded(rounding);
    for (const auto& [x, y] : {std::pair{0, 0}, {9, 0}, {0, 9}, {9, 9}}) EXPECT_EQ(d.At(x, y), Untouched) << rounding;
  }
  EXPECT_EQ(Rounded(7).Image, Rounded(5).Image);
  EXPECT_EQ(Rounded(6).Image, Rounded(5).Image);
  EXPECT_EQ(Rounded(-4).Image, Rounded(0).Image);
}

TEST(DrawRoundedFrame, OneColourGivesOneColourEverywhere) {
  const TColor only = Rgb(33, 66, 99);
  for (int rounding = 0; rounding <= 5; ++rounding) {
    const TDrawn d = Rounded(rounding, only, only);
    // Counting keeps the test from passing on an empty image. The threshold is close: for rounding
    // 5 the model has 24 pixels, seven in each stroke and ten blends.
    int painted = 0;
    for (int y = 0; y < ImageSize; ++y)
      for (int x = 0; x < ImageSize; ++x) {
        const COLORREF c = d.At(x, y);
        if (c == Untouched) continue;
        ++painted;
        EXPECT_EQ(c, static_cast<COLORREF>(only)) << rounding << " at " << x << "," << y;
      }
    EXPECT_GT(painted, 20) << rounding;
  }
}

TEST(DrawRoundedFrame, SystemColoursAreResolved) {
  testsupport::TPinnedPalette palette;
  const TDrawn d = Rounded(2, platform::clBtnHighlight, platform::clBtnShadow);
  EXPECT_EQ(d.At(0, 4), platform::GetSysColor(platform::COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(d.At(9, 4), platform::GetSysColor(platform::COLOR_BTNSHADOW));
  // ModelMix is tied to Top and Bottom, so the expected blend comes from MixColors, which has its
  // own tests above.
  EXPECT_EQ(d.At(1, 8), static_cast<COLORREF>(MixColors(platform::clBtnHighlight, platform::clBtnShadow, 127)));
}

TEST(DrawTextInRect, DrawsLikeTheCanvasBetweenTheNoticesAndKeepsTheRect) {
  QImage viaHelper(60, 20, QImage::Format_RGB32), direct(60, 20, QImage::Format_RGB32);
  viaHelper.fill(Qt::white);
  direct.fill(Qt::white);
  std::string log;
  const TRect rect{2, 2, 58, 18};
  {
    TCanvas canvas(&viaHelper);
    canvas.Brush().SetStyle(platform::bsClear);
    // The handlers are attached after the brush is set, so the log holds only what DrawTextInRect
    // raises.
    canvas.OnChanging = [&](tesra::TObject*) { log += '('; };
    canvas.OnChange = [&](tesra::TObject*) { log += ')'; };
    DrawTextInRect(canvas, "&Tab one", rect, platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_CENTER);
    TRect calc = rect;
    // Measuring would normally write the text's size into the rectangle; the helper must leave the
    // caller's copy alone, yet still raise its pair of notices.
    DrawTextInRect(canvas, "measured only", calc, platform::DT_CALCRECT);
    EXPECT_EQ(calc, rect);
  }
  {
    TCanvas canvas(&direct);
    canvas.Brush().SetStyle(platform::bsClear);
    TRect r = rect;
    canvas.DrawText("&Tab one", r, platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_CENTER);
  }
  EXPECT_EQ(log, "()()");
  // Equality also shows that the measuring call drew nothing, since the direct canvas never made
  // one.
  EXPECT_EQ(viaHelper, direct);
  EXPECT_NE(viaHelper.pixel(30, 10), 0u);
}

TEST(DrawTextInRect, PassesTheWholeTextEvenWithZeroBytes) {
  QImage a(60, 20, QImage::Format_RGB32), b(60, 20, QImage::Format_RGB32);
  a.fill(Qt::white);
  b.fill(Qt::white);
  {
    TCanvas canvas(&a);
    DrawTextInRect(canvas, std::string_view("ab\0cd", 2), {0, 0, 60, 20}, platform::DT_SINGLELINE);
  }
  {
    TCanvas canvas(&b);
    DrawTextInRect(canvas, "ab", {0, 0, 60, 20}, platform::DT_SINGLELINE);
  }
  EXPECT_EQ(a, b);
}

} // namespace
} // namespace controls
