// The glyph buttons' caption, drop-down arrow and whole content, pixel by
// pixel on an image canvas with the fixed palette and the canvas's default font.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/ButtonGlyph.h"
#include "platform/Graphics.h"
#include "tests/platform/FixedPalette.h"

namespace {

using namespace controls;
using platform::bsClear;
using platform::bsSolid;
using platform::clBtnHighlight;
using platform::clBtnShadow;
using platform::COLORREF;
using platform::ColorToRGB;
using platform::PixelToRGB;
using platform::RGBToPixel;

constexpr TColor Background = 0x00E0F0D0; // a colour nothing paints with
constexpr TColor FontColour = 0x00203040;
// The two colours of a disabled caption: Light draws the copy shifted by one pixel and Dark the
// copy in place. They are passed in every state, so a normal caption that used either one would
// fail the comparison.
constexpr TColor Light = 0x00A0C0E0, Dark = 0x00102030;

QImage Blank(int W, int H) {
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(RGBToPixel(ColorToRGB(Background)));
  return image;
}

COLORREF At(const QImage& Image, int X, int Y) { return PixelToRGB(Image.pixel(X, Y)); }

// The size check is an ASSERT, which leaves only this helper, so the calling test carries on.
// Pixels are compared as COLORREF values, not as raw image data.
void ExpectSameImage(const QImage& Actual, const QImage& Expected) {
  ASSERT_EQ(Actual.size(), Expected.size());
  // The order of the tests in the condition matters: every differing pixel raises the count, but a
  // failure is written for the first five alone. Twelve wrong pixels give five messages and a
  // final count of 12.
  int differing = 0;
  for (int y = 0; y < Expected.height(); ++y)
    for (int x = 0; x < Expected.width(); ++x)
      if (At(Actual, x, y) != At(Expected, x, y) && ++differing <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << At(Actual, x, y) << " instead of "
                      << At(Expected, x, y);
  EXPECT_EQ(differing, 0);
}

class GlyphPaint : public ::testing::Test {
protected:
  // Face, shadow and highlight apart from the white, grey and silver the
  // pictures treat specially, so every colour mapping shows.
  testsupport::TPinnedPalette Palette;
  // The tests hold their TButtonGlyph objects as locals of the body, so these are destroyed before
  // TearDown runs. The shared cache must be gone by then, or one test's pictures would reach the
  // next.
  void TearDown() override { EXPECT_EQ(GlyphCache, nullptr); }
};

// ---------------------------------------------------------------------------
// Drop-down arrow
// ---------------------------------------------------------------------------

// The arrow's pixels with its top row at (X + 4..X + 8, Y): five, three, one.
std::vector<TPoint> ArrowPixels(int X, int Y) {
  // For X = 3, Y = 2 this gives x 7 to 11 on row 2, x 8 to 10 on row 3 and x 9 on row 4.
  std::vector<TPoint> p;
  for (int row = 0; row < 3; ++row)
    for (int x = X + 4 + row; x <= X + 8 - row; ++x) p.push_back({x, Y + row});
  return p;
}

TEST_F(GlyphPaint, DropArrowInEveryState) {
  // The position leaves room for the disabled state's second arrow, one pixel right and down,
  // which reaches x 12 and y 5 inside the 16 x 8 image.
  const int X = 3, Y = 2;
  for (TXBtnState state : {xsNormal, xsDisabled, xsPressed, xsLatched, xsHot}) {
    SCOPED_TRACE(state);
    TButtonGlyph glyph;
    QImage actual = Blank(16, 8);
    {
      TCanvas canvas(&actual);
      canvas.Font().SetColor(FontColour);
      // A pen colour and brush style that differ from what the arrow is drawn with, so that a tool
      // left changed is noticed below.
      canvas.Pen().SetColor(Light);
      canvas.Brush().SetStyle(bsClear);
      glyph.DrawDropArrow(canvas, X, Y, state);
      // The caller's tools are as it left them.
      EXPECT_EQ(canvas.Pen().Color(), Light);
      EXPECT_EQ(canvas.Brush().Style(), bsClear);
    }
    QImage expected = Blank(16, 8);
    if (state == xsDisabled) {
      // The highlight goes first because the shadow arrow covers part of it. On row 3 the
      // highlight spans x 8 to 12 and the shadow then takes 8 to 10, leaving 11 and 12 light; the
      // reverse order would give another picture.
      for (TPoint p : ArrowPixels(X + 1, Y + 1)) expected.setPixel(p.X, p.Y, RGBToPixel(ColorToRGB(clBtnHighlight)));
      for (TPoint p : ArrowPixels(X, Y)) expected.setPixel(p.X, p.Y, RGBToPixel(ColorToRGB(clBtnShadow)));
    } else {
      // The pressed arrow is expected at the same X, Y as the normal one: DrawDropArrow adds no
      // shift of its own, since the pressed offset is already part of the layout's ArrowPos.
      for (TPoint p : ArrowPixels(X, Y)) expected.setPixel(p.X, p.Y, RGBToPixel(ColorToRGB(FontColour)));
    }
    ExpectSameImage(actual, expected);
  }
}

// ---------------------------------------------------------------------------
// Caption
// ---------------------------------------------------------------------------

// The caption as the canvas draws it: clear brush, one colour, shifted by D.
void DrawExpectedText(QImage& Image, std::string_view Caption, TRect Rect, unsigned Format, TColor Colour, int D) {
  // The reference uses the same default font as the canvas under test, so the comparison holds
  // whatever font the machine provides.
  TCanvas canvas(&Image);
  canvas.Brush().SetStyle(bsClear);
  canvas.Font().SetColor(Colour);
  TRect r{Rect.Left + D, Rect.Top + D, Rect.Right + D, Rect.Bottom + D};
  canvas.DrawText(Caption, r, Format);
}

TEST_F(GlyphPaint, CaptionPerAlignmentWrapAndState) {
  using namespace platform;
  struct Case {
    const char* Caption;
    bool WordWrap;
    TAlignment Alignment;
    TXBtnState State;
    unsigned Format;
  } cases[] = {
      {"Save", false, taCenter, xsNormal, DT_CENTER | DT_VCENTER | DT_SINGLELINE},
      {"Save", false, taLeftJustify, xsHot, DT_LEFT | DT_VCENTER | DT_SINGLELINE},
      {"Save", false, taRightJustify, xsDisabled, DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
      {"&Copy all", true, taCenter, xsPressed, DT_CENTER | DT_VCENTER | DT_WORDBREAK},
      {"&Copy all", true, taLeftJustify, xsDisabled, DT_LEFT | DT_VCENTER | DT_WORDBREAK},
  };
  // Inset from the 56 x 36 image, so the disabled state's copy, shifted to 5, 4, 45, 31, still
  // lies inside it.
  const TRect rect{4, 3, 44, 30};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Caption) + " " + std::to_string(c.State));
    TButtonGlyph glyph;
    QImage actual = Blank(56, 36);
    {
      TCanvas canvas(&actual);
      canvas.Font().SetColor(FontColour);
      // A solid brush would fill behind the letters. The caption must be drawn with a clear one
      // and the solid style put back afterwards, which the check after the call confirms.
      canvas.Brush().SetStyle(bsSolid);
      glyph.DrawCaptionText(canvas, c.Caption, rect, c.WordWrap, c.Alignment, c.State, Light, Dark);
      EXPECT_EQ(canvas.Font().Color(), FontColour);
      EXPECT_EQ(canvas.Brush().Style(), bsSolid);
    }
    QImage expected = Blank(56, 36);
    if (c.State == xsDisabled) {
      // Light is drawn before Dark so that the dark letters stay whole and the light ones show
      // just at their lower right edges. FontColour plays no part in this state.
      DrawExpectedText(expected, c.Caption, rect, c.Format, Light, 1);
      DrawExpectedText(expected, c.Caption, rect, c.Format, Dark, 0);
    } else {
      DrawExpectedText(expected, c.Caption, rect, c.Format, FontColour, 0);
    }
    ExpectSameImage(actual, expected);
    // Without this check the test would also pass if both the caption and its reference drew
    // nothing.
    EXPECT_NE(actual, Blank(56, 36)) << "nothing drawn";
  }
}

TEST_F(GlyphPaint, AmpersandsTakeNoRoomAndUnderline) {
  using namespace platform;
  TButtonGlyph glyph;
  QImage image = Blank(80, 20);
  TCanvas canvas(&image);
  struct Case {
    const char* Caption;
    const char* Shown;
  } cases[] = {{"&Save", "Save"}, {"A&&B", "A&B"}, {"Sa&ve", "Save"}};
  for (const Case& c : cases) {
    // No glyph, margin or spacing is asked for, so the size of TextRect is the measured caption
    // alone and can be held against the plain text's width and height.
    const TGlyphLayout layout =
        glyph.ComputeLayout(canvas, {0, 0, 80, 20}, {0, 0}, false, true, c.Caption, false, blGlyphLeft, 0, 0, false);
    EXPECT_EQ(layout.TextRect.Right - layout.TextRect.Left, canvas.TextWidth(c.Shown)) << c.Caption;
    EXPECT_EQ(layout.TextRect.Bottom - layout.TextRect.Top, canvas.TextHeight(c.Shown)) << c.Caption;
  }
  canvas.Release();

  // "&Save" draws "Save" with only an underline added, under the S.
  const TRect rect{2, 2, 60, 18};
  QImage prefixed = Blank(64, 20), plain = Blank(64, 20);
  {
    TCanvas c1(&prefixed);
    c1.Font().SetColor(FontColour);
    glyph.DrawCaptionText(c1, "&Save", rect, false, taLeftJustify, xsNormal, Light, Dark);
  }
  // The reference has no underline, so whatever differs between the two images comes from the
  // prefix.
  DrawExpectedText(plain, "Save", rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, FontColour, 0);
  TCanvas measure(&plain);
  // The S starts at the left edge of the rectangle because the caption is left-justified, so its
  // columns run from rect.Left up to, but not including, this value.
  const int underlineRight = rect.Left + measure.TextWidth("S");
  measure.Release();
  int added = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 64; ++x)
      if (At(prefixed, x, y) != At(plain, x, y)) {
        // Each differing pixel has to be in the font colour and within the columns of the S. That
        // rules out shifted letters as well as an underline that runs on below "ave".
        ++added;
        EXPECT_EQ(At(prefixed, x, y), ColorToRGB(FontColour));
        EXPECT_GE(x, rect.Left);
        EXPECT_LT(x, underlineRight);
      }
  // An underline that is missing altogether would leave no differing pixel and pass the loop, so
  // at least one is required.
  EXPECT_GT(added, 0);

  // "&&" draws one "&" and underlines nothing.
  QImage doubled = Blank(64, 20), single = Blank(64, 20);
  {
    TCanvas c2(&doubled);
    c2.Font().SetColor(FontColour);
    glyph.DrawCaptionText(c2, "A&&B", rect, false, taLeftJustify, xsNormal, Light, Dark);
  }
  // DT_NOPREFIX is needed here: without it the reference's own "&B" would be read as a prefix,
  // dropping the ampersand and underlining the B.
  DrawExpectedText(single, "A&B", rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, FontColour, 0);
  ExpectSameImage(doubled, single);
}

// ---------------------------------------------------------------------------
// The whole content
// ---------------------------------------------------------------------------

std::unique_ptr<TBitmap> Glyph16() {
  auto b = std::make_unique<TBitmap>();
  b->SetWidth(16);
  b->SetHeight(16);
  // Diagonal stripes of one colour over a ground that changes with both x and y. The largest
  // additions, 0x78 and 0x7800, stay within their own bytes, so no two ground pixels are alike and
  // a shift or a flip shows.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      b->Image().setPixel(x, y, (x + y) % 4 == 0 ? RGBToPixel(0x0000FF) : RGBToPixel(0x00800000 + 8 * x + 0x800 * y));
  return b;
}

TEST_F(GlyphPaint, ContentIsGlyphCaptionArrowWhereTheLayoutPutsThem) {
  const TRect client{2, 3, 62, 23};
  const TPoint offset{1, 1};
  for (TXBtnState state : {xsNormal, xsDisabled}) {
    SCOPED_TRACE(state);
    TButtonGlyph glyph;
    auto b = Glyph16();
    glyph.SetGlyph(b.get());
    QImage actual = Blank(66, 26);
    TRect textRect{};
    {
      TCanvas canvas(&actual);
      canvas.Font().SetColor(FontColour);
      // The content is painted in one call here and rebuilt below from the separate steps, so the
      // test covers how PaintContent joins layout, glyph, caption and arrow, and the text
      // rectangle it returns.
      textRect = glyph.PaintContent(canvas, client, offset, true, true, "Go", false, taCenter, blGlyphLeft, -1, -1,
                                    true, state, Light, Dark);
    }
    // The layout from the caption's measured size: automatic margin and spacing.
    QImage expected = Blank(66, 26);
    TCanvas canvas(&expected);
    // The caption is measured on the canvas instead of being given as a number, so the expected
    // layout follows the font in use.
    const platform::TSize size = canvas.TextExtent("Go");
    const TGlyphLayout layout = ComputeGlyphLayout(
        client, offset, 16, 16, true,
        [&](const TRect&) {
          return TPoint{size.cx, size.cy};
        },
        blGlyphLeft, -1, -1, true);
    EXPECT_EQ(textRect.Left, layout.TextRect.Left);
    EXPECT_EQ(textRect.Top, layout.TextRect.Top);
    EXPECT_EQ(textRect.Right, layout.TextRect.Right);
    EXPECT_EQ(textRect.Bottom, layout.TextRect.Bottom);
    // The one position worked out independently of ComputeGlyphLayout. With a caption 20 wide and
    // an arrow of 9 the margin is (60 - 45) / 3 = 5, which puts the glyph at 2 + 1 + 5 = 8.
    EXPECT_EQ(layout.GlyphPos.X, client.Left + offset.X + (60 - 16 - size.cx - DropArrowWidth) / 3);
    canvas.Font().SetColor(FontColour);
    glyph.DrawGlyphImage(canvas, layout.GlyphPos, state);
    glyph.DrawCaptionText(canvas, "Go", layout.TextRect, false, taCenter, state, Light, Dark);
    glyph.DrawDropArrow(canvas, layout.ArrowPos.X, layout.ArrowPos.Y, state);
    // Drawing on the expected image ends here, before its pixels are read.
    canvas.Release();
    ExpectSameImage(actual, expected);
  }
}

TEST_F(GlyphPaint, ImageListWithoutIndexDrawsNothingButKeepsItsRoom) {
  platform::TImageList images(16, 16);
  TButtonGlyph glyph;
  glyph.SetImages(&images);
  QImage actual = Blank(60, 20);
  TGlyphLayout layout{};
  {
    TCanvas canvas(&actual);
    // The layout is asked for separately because PaintContent's effect on the image is nil in this
    // case, and the reserved room can be seen in GlyphPos alone.
    layout = glyph.ComputeLayout(canvas, {0, 0, 60, 20}, {0, 0}, true, false, "", false, blGlyphRight, -1, -1, false);
    glyph.PaintContent(canvas, {0, 0, 60, 20}, {0, 0}, true, false, "", false, taCenter, blGlyphRight, -1, -1, false,
                       xsNormal, Light, Dark);
  }
  // 16 pixels reserved: margin (60 - 16 + 1) div 2 from the right edge.
  EXPECT_EQ(layout.GlyphPos.X, 60 - 22 - 16);
  EXPECT_EQ(layout.GlyphPos.Y, 2);
  ExpectSameImage(actual, Blank(60, 20));
  glyph.SetImages(nullptr);
}

} // namespace
