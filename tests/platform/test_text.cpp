// Text: the line layout of the DT_ flags (prefixes, line breaks, word wrap,
// end ellipsis) on a measure of one pixel per byte, then DrawText on a real
// font: placement, measuring, the prefix underline, the brush and clipping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/TextLayout.h"

namespace platform {
namespace {

// With this measure a width is just a byte count, so the expected breaks can be counted by hand
// and no font is involved.
int OnePixelPerByte(std::string_view Text) { return static_cast<int>(Text.size()); }

// Lines and Underlines run in parallel, one entry per line. An underline is the offset in the
// finished line, after the prefixes are taken out, or -1 for none: "A&&&B" becomes "A&B" with the
// underline at 2.
struct LayoutCase {
  const char* Text;
  int Width;
  unsigned Format;
  std::vector<std::string> Lines;
  std::vector<int> Underlines;
};

TEST(TextLayout, LinesOfEveryFormat) {
  // At width 10 "the quick" (9) fits but "the quick brown" (15) does not, and the space at the
  // break is dropped. A word longer than the width, such as "abcdefghij" at 4, stays whole. The
  // ellipsis takes 3 of the width: at 6 three letters remain, while "abcdef" fits exactly and is
  // left alone. At 2 the three dots stay although they are too wide. If the underlined letter is
  // cut off, as in "ab&cdefgh", its underline goes too.
  const LayoutCase cases[] = {
      {"Hello", 100, DT_LEFT, {"Hello"}, {-1}},
      {"&File", 100, DT_LEFT, {"File"}, {0}},
      {"Save && Exit", 100, DT_LEFT, {"Save & Exit"}, {-1}},
      {"A&&&B", 100, DT_LEFT, {"A&B"}, {2}},
      {"x&", 100, DT_LEFT, {"x"}, {-1}},
      {"&File", 100, DT_NOPREFIX, {"&File"}, {-1}},
      {"&File", 100, DT_HIDEPREFIX, {"File"}, {-1}},
      {"", 100, DT_LEFT, {""}, {-1}},
      {"one\ntwo\r\nthree\rfour", 100, DT_LEFT, {"one", "two", "three", "four"}, {-1, -1, -1, -1}},
      {"one\ntwo", 100, DT_SINGLELINE, {"one\ntwo"}, {-1}},
      {"the quick brown fox", 10, DT_WORDBREAK, {"the quick", "brown fox"}, {-1, -1}},
      {"the quick brown fox", 8, DT_WORDBREAK, {"the", "quick", "brown", "fox"}, {-1, -1, -1, -1}},
      {"the quick brown fox", 8, DT_WORDBREAK | DT_SINGLELINE, {"the quick brown fox"}, {-1}},
      {"abcdefghij k", 4, DT_WORDBREAK, {"abcdefghij", "k"}, {-1, -1}},
      {"one &two", 4, DT_WORDBREAK, {"one", "two"}, {-1, 0}},
      {"a b\nc d", 3, DT_WORDBREAK, {"a b", "c d"}, {-1, -1}},
      {"abcdefghij", 6, DT_SINGLELINE | DT_END_ELLIPSIS, {"abc..."}, {-1}},
      {"abcdef", 6, DT_SINGLELINE | DT_END_ELLIPSIS, {"abcdef"}, {-1}},
      {"&abcdefgh", 5, DT_SINGLELINE | DT_END_ELLIPSIS, {"ab..."}, {0}},
      {"ab&cdefgh", 5, DT_SINGLELINE | DT_END_ELLIPSIS, {"ab..."}, {-1}},
      {"abcdef", 2, DT_SINGLELINE | DT_END_ELLIPSIS, {"..."}, {-1}},
  };
  for (const LayoutCase& c : cases) {
    const TTextLayout layout = LayoutText(c.Text, c.Width, c.Format, OnePixelPerByte);
    std::vector<std::string> lines;
    std::vector<int> underlines;
    int widest = 0;
    for (const TTextLine& line : layout.Lines) {
      lines.push_back(line.Text);
      underlines.push_back(line.Underline);
      EXPECT_EQ(line.Width, static_cast<int>(line.Text.size())) << c.Text;
      widest = std::max(widest, line.Width);
    }
    EXPECT_EQ(lines, c.Lines) << c.Text;
    EXPECT_EQ(underlines, c.Underlines) << c.Text;
    // The layout is as wide as its widest line, not as the width it was given.
    EXPECT_EQ(layout.Width, widest) << c.Text;
  }
}

// ---------------------------------------------------------------------------

constexpr QRgb Background = 0xFF808080u;
constexpr TColor TextColor = 0x00000080; // dark red
// The text colour in QImage's order: red 0x80 moves from the lowest byte up to bits 16 to 23, and
// alpha is 255.
constexpr QRgb TextRgb = 0xFF800000u;

// An image with its own canvas, so a test can draw several variants and compare them. Image must
// be declared before Canvas, which takes its address when constructed and is destroyed first. A
// copy's canvas could still point to the old image, so objects are not copied.
struct DrawnText {
  QImage Image{80, 30, QImage::Format_RGB32};
  TCanvas Canvas{&Image};
  DrawnText() {
    Image.fill(Background);
    Canvas.Font().SetName("DejaVu Sans");
    Canvas.Font().SetPixelSize(12);
    Canvas.Font().SetColor(TextColor);
    // A clear brush leaves the background around the letters, so a changed pixel belongs to the
    // text.
    Canvas.Brush().SetStyle(bsClear);
  }
  // Rect is a copy because DrawText can write the measured size back into its rectangle. The
  // caller's rectangle stays as it was and can be used for several draws.
  int Draw(std::string_view Text, TRect Rect, unsigned Format) {
    const int height = Canvas.DrawText(Text, Rect, Format);
    Canvas.Release();
    return height;
  }
};

// Image moved by (Dx, Dy), background where nothing comes in.
QImage Shifted(const QImage& Image, int Dx, int Dy) {
  QImage moved(Image.size(), Image.format());
  moved.fill(Background);
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      const int tx = x + Dx, ty = y + Dy;
      // Pixels moved past an edge are dropped.
      if (tx >= 0 && ty >= 0 && tx < Image.width() && ty < Image.height()) moved.setPixel(tx, ty, Image.pixel(x, y));
    }
  return moved;
}

// Half of V rounded down, for negative values too: 5 gives 2 and -5 gives -3, where plain division
// gives -2. The spare space is negative when the text is larger than the rectangle.
int FloorHalf(int V) { return V >= 0 ? V / 2 : -((-V + 1) / 2); }

TEST(DrawText, TextIsDrawnInTheFontColourOnly) {
  DrawnText t;
  t.Draw("Wag&gy", {0, 0, 80, 30}, DT_LEFT);
  int painted = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      const QRgb c = t.Image.pixel(x, y);
      // Blended edge pixels would fail here, so the text has to be drawn without antialiasing.
      ASSERT_TRUE(c == Background || c == TextRgb) << x << "," << y;
      painted += c == TextRgb;
    }
  // Without this a blank image would pass.
  EXPECT_GT(painted, 20);
}

TEST(DrawText, AlignmentMovesTheTextByTheLeftoverSpace) {
  const TRect rect{3, 2, 77, 28};
  DrawnText left, centre, right, middle, bottom;
  const char* text = "Wy";
  left.Draw(text, rect, DT_SINGLELINE);
  centre.Draw(text, rect, DT_SINGLELINE | DT_CENTER);
  right.Draw(text, rect, DT_SINGLELINE | DT_RIGHT);
  middle.Draw(text, rect, DT_SINGLELINE | DT_VCENTER);
  bottom.Draw(text, rect, DT_SINGLELINE | DT_BOTTOM);
  const TSize extent = left.Canvas.TextExtent(text);
  // The space left in the 74 x 26 rectangle: right and bottom alignment move the text by all of
  // it, centring by half.
  const int spareX = rect.Right - rect.Left - extent.cx, spareY = rect.Bottom - rect.Top - extent.cy;
  EXPECT_EQ(centre.Image, Shifted(left.Image, FloorHalf(spareX), 0));
  EXPECT_EQ(right.Image, Shifted(left.Image, spareX, 0));
  EXPECT_EQ(middle.Image, Shifted(left.Image, 0, FloorHalf(spareY)));
  EXPECT_EQ(bottom.Image, Shifted(left.Image, 0, spareY));
}

TEST(DrawText, VerticalPlacementNeedsASingleLine) {
  DrawnText top, centred;
  top.Draw("Wy", {0, 0, 80, 30}, DT_LEFT);
  // DT_VCENTER without DT_SINGLELINE must have no effect, so both images are equal.
  centred.Draw("Wy", {0, 0, 80, 30}, DT_VCENTER);
  EXPECT_EQ(top.Image, centred.Image);
}

TEST(DrawText, CalcRectMeasuresAndDrawsNothing) {
  DrawnText t;
  TRect rect{5, 4, 200, 300};
  const int height = t.Canvas.DrawText("&Open", rect, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(height, t.Canvas.TextHeight("Open"));
  // Left and Top stay; Right and Bottom move to the measured size, here inward from 200 and 300.
  // The prefix sign does not count towards the width.
  EXPECT_EQ(rect, (TRect{5, 4, 5 + t.Canvas.TextWidth("Open"), 4 + height}));

  // The width holds exactly "one two", so "three" wraps to a second line. The starting Bottom of 0
  // is no limit; it is replaced by the height of both lines.
  TRect wrapped{0, 0, t.Canvas.TextWidth("one two"), 0};
  const int wrappedHeight = t.Canvas.DrawText("one two three", wrapped, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(wrappedHeight, 2 * t.Canvas.TextHeight("x"));
  EXPECT_EQ(wrapped.Bottom, wrappedHeight);
  EXPECT_EQ(wrapped.Right, t.Canvas.TextWidth("one two"));
  t.Canvas.Release();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(t.Image.pixel(x, y), Background);
}

TEST(DrawText, APrefixUnderlinesItsCharacterAndADoublePrefixIsOneAmpersand) {
  DrawnText plain, prefixed, doubled, noPrefix;
  plain.Draw("xay", {2, 2, 80, 30}, DT_SINGLELINE);
  prefixed.Draw("x&ay", {2, 2, 80, 30}, DT_SINGLELINE);
  doubled.Draw("x&&y", {2, 2, 80, 30}, DT_SINGLELINE);
  noPrefix.Draw("x&y", {2, 2, 80, 30}, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(doubled.Image, noPrefix.Image);

  // The prefixed text is the plain text plus one run under the "a".
  const int start = 2 + plain.Canvas.TextWidth("x");
  const int width = plain.Canvas.TextWidth("a");
  // Stays -1 until the first differing pixel; every later difference must then be on that same
  // row.
  int underlineRow = -1;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      const QRgb a = plain.Image.pixel(x, y), b = prefixed.Image.pixel(x, y);
      if (a == b) continue;
      ASSERT_EQ(b, TextRgb) << x << "," << y;
      ASSERT_GE(x, start);
      ASSERT_LT(x, start + width);
      if (underlineRow < 0) underlineRow = y;
      ASSERT_EQ(y, underlineRow) << "the underline is one row";
    }
  ASSERT_GE(underlineRow, 0);
  // Checks the whole run again, because the loop above skips pixels that the plain text had
  // already painted.
  for (int x = start; x < start + width; ++x) EXPECT_EQ(prefixed.Image.pixel(x, underlineRow), TextRgb) << x;
}

TEST(DrawText, ASolidBrushFillsTheTextCell) {
  DrawnText t;
  // Turns the fixture's clear brush into a solid one.
  t.Canvas.Brush().SetStyle(bsSolid);
  t.Canvas.Brush().SetColor(0x00FFFFFF);
  t.Draw("ab", {4, 3, 80, 30}, DT_SINGLELINE);
  const TSize extent = t.Canvas.TextExtent("ab");
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      // The filled cell is the measured text size from (4, 3), not the rectangle, so the rest of
      // the rectangle keeps its background.
      const bool inCell = x >= 4 && x < 4 + extent.cx && y >= 3 && y < 3 + extent.cy;
      const QRgb c = t.Image.pixel(x, y);
      if (inCell)
        ASSERT_TRUE(c == 0xFFFFFFFFu || c == TextRgb) << x << "," << y;
      else
        ASSERT_EQ(c, Background) << x << "," << y;
    }
}

TEST(DrawText, TextIsClippedToTheRectangleUnlessNoClip) {
  DrawnText clipped, unclipped;
  const TRect rect{0, 0, 8, 30};
  clipped.Draw("WWWW", rect, DT_SINGLELINE);
  unclipped.Draw("WWWW", rect, DT_SINGLELINE | DT_NOCLIP);
  bool outside = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 8; x < 80; ++x) {
      ASSERT_EQ(clipped.Image.pixel(x, y), Background);
      // Proves that the text really reaches past x = 8; otherwise the check on the clipped image
      // would mean nothing.
      outside = outside || unclipped.Image.pixel(x, y) != Background;
    }
  EXPECT_TRUE(outside);
}

TEST(DrawText, EllipsisShortensTheDrawnText) {
  DrawnText t, expected;
  // The rectangle is just wide enough for "abc...", so the long text must come out as exactly
  // that.
  const int width = t.Canvas.TextWidth("abc...");
  t.Draw("abcdefghijkl", {0, 0, width, 30}, DT_SINGLELINE | DT_END_ELLIPSIS);
  expected.Draw("abc...", {0, 0, width, 30}, DT_SINGLELINE);
  EXPECT_EQ(t.Image, expected.Image);
}

TEST(DrawText, FontStyleAndSizeChangeTheMeasure) {
  DrawnText t;
  const int regular = t.Canvas.TextWidth("Bold text");
  t.Canvas.Font().SetStyle(fsBold);
  EXPECT_GT(t.Canvas.TextWidth("Bold text"), regular);
  // Measured after the switch to bold, so only the pixel size, 12 against 20, differs between the
  // two heights.
  const int height = t.Canvas.TextHeight("x");
  t.Canvas.Font().SetPixelSize(20);
  EXPECT_GT(t.Canvas.TextHeight("x"), height);
}

} // namespace
} // namespace platform
