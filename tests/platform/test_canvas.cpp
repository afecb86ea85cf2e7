// The canvas's fills, frames, polygons, pixels and notices, pixel by pixel
// on an image.
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "tests/platform/FixedPalette.h"

namespace platform {
namespace {

// QRgb is 0xAARRGGBB while the canvas takes 0x00BBGGRR, so this red 0x20, green 0x40, blue 0x60
// reads back through Pixels as 0x00604020.
constexpr QRgb Background = 0xFF204060u;

// The image as rows of characters: '.' background, 'B' brush, 'P' pen.
std::vector<std::string> Picture(const QImage& Image, QRgb Brush, QRgb Pen) {
  std::vector<std::string> rows;
  for (int y = 0; y < Image.height(); ++y) {
    std::string row;
    for (int x = 0; x < Image.width(); ++x) {
      const QRgb c = Image.pixel(x, y);
      // Pen is compared before Brush, so a shape drawn with both in one colour shows as 'P'
      // throughout. A '?' is a colour that nobody set, such as a blended edge, and fails the
      // comparison.
      row += c == Background ? '.' : c == Pen ? 'P' : c == Brush ? 'B' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Each test gets its own 8 by 6 image. RGB32 pixels read back with alpha 0xFF, which is why the
// expected colours carry it.
struct CanvasFixture : testing::Test {
  QImage Image{8, 6, QImage::Format_RGB32};
  void SetUp() override { Image.fill(Background); }
  // Brush 0x0000FF (red), pen 0x00FF00 (green).
  static constexpr QRgb BrushRgb = 0xFFFF0000u;
  static constexpr QRgb PenRgb = 0xFF00FF00u;
  static void Tools(TCanvas& Canvas) {
    Canvas.Brush().SetColor(0x0000FF);
    Canvas.Pen().SetColor(0x00FF00);
  }
  std::vector<std::string> Result() { return Picture(Image, BrushRgb, PenRgb); }
};

TEST_F(CanvasFixture, FillRectFillsRightAndBottomExclusive) {
  {
    // The inner block destroys the canvas before Result reads the image, so no painting is still
    // open on it.
    TCanvas canvas(&Image);
    Tools(canvas);
    canvas.Brush().SetStyle(bsClear); // a fill uses the colour whatever the style
    // Covers columns 1 to 3 and rows 1 to 2: three pixels by two.
    canvas.FillRect({1, 1, 4, 3});
    canvas.FillRect({6, 2, 6, 5}); // empty
  }
  EXPECT_EQ(Result(), (std::vector<std::string>{"........", ".BBB....", ".BBB....", "........", "........", "........"}));
}

TEST_F(CanvasFixture, FrameRectDrawsOnePixelInsideWithTheBrush) {
  {
    TCanvas canvas(&Image);
    Tools(canvas);
    // The frame lies on columns 1 and 5 and on rows 0 and 4; the inside keeps the background.
    canvas.FrameRect({1, 0, 6, 5});
    // At one pixel wide the left and right edges are the same column 7, in rows 0 and 1.
    canvas.FrameRect({7, 0, 8, 2});
  }
  EXPECT_EQ(Result(), (std::vector<std::string>{".BBBBB.B", ".B...B.B", ".B...B..", ".B...B..", ".BBBBB..", "........"}));
}

TEST_F(CanvasFixture, RectangleIsOutlinedByThePenAndFilledByTheBrush) {
  {
    TCanvas canvas(&Image);
    Tools(canvas);
    canvas.Rectangle({0, 0, 5, 4});
    canvas.Brush().SetStyle(bsClear);
    // The outline takes columns 5 and 7 and rows 1 and 5. With the clear brush, column 6 keeps the
    // background in rows 2 to 4.
    canvas.Rectangle({5, 1, 8, 6});
  }
  EXPECT_EQ(Result(), (std::vector<std::string>{"PPPPP...", "PBBBPPPP", "PBBBPP.P", "PPPPPP.P", ".....P.P", ".....PPP"}));
}

TEST_F(CanvasFixture, PolygonFillStopsShortOfTheRightAndBottomWithoutAPen) {
  {
    TCanvas canvas(&Image);
    Tools(canvas);
    canvas.Pen().SetStyle(psClear);
    // The corners reach x = 6 and y = 5, but the fill ends at column 5 and row 4.
    canvas.Polygon({{1, 1}, {6, 1}, {6, 5}, {1, 5}});
  }
  EXPECT_EQ(Result(), (std::vector<std::string>{"........", ".BBBBB..", ".BBBBB..", ".BBBBB..", ".BBBBB..", "........"}));
}

TEST_F(CanvasFixture, ATriangleInOneColourIsFiveThreeOnePixelsWide) {
  // The drop-down arrow: (x+4, y), (x+8, y), (x+6, y+2) with x = -3, y = 1.
  {
    TCanvas canvas(&Image);
    canvas.Brush().SetColor(0x00FF00);
    canvas.Pen().SetColor(0x00FF00);
    // The outline adds the right and bottom pixels that a fill alone leaves out, which gives
    // columns 1 to 5, then 2 to 4, then 3.
    canvas.Polygon({{1, 1}, {5, 1}, {3, 3}});
  }
  EXPECT_EQ(Result(), (std::vector<std::string>{"........", ".PPPPP..", "..PPP...", "...P....", "........", "........"}));
}

TEST_F(CanvasFixture, PolygonOutlineAloneClosesThePath) {
  {
    TCanvas canvas(&Image);
    Tools(canvas);
    canvas.Brush().SetStyle(bsClear);
    // Only two sides are listed; the diagonal through (1,1), (2,2) and (3,3) is the side that
    // Polygon adds back to the first point.
    canvas.Polygon({{0, 0}, {4, 0}, {4, 4}});
  }
  EXPECT_EQ(Result(), (std::vector<std::string>{"PPPPP...", ".P..P...", "..P.P...", "...PP...", "....P...", "........"}));
}

TEST_F(CanvasFixture, PixelsReadBackAndOutsideIsMinusOne) {
  TCanvas canvas(&Image);
  canvas.SetPixels(2, 3, 0x00112233);
  canvas.SetPixel(-1, 0, 0x00FFFFFF);
  // The image is 8 wide, so x = 8 is the first column outside; both outside writes are dropped.
  canvas.SetPixel(8, 0, 0x00FFFFFF);
  EXPECT_EQ(canvas.Pixels(2, 3), 0x00112233);
  EXPECT_EQ(canvas.Pixels(0, 0), 0x00604020);
  EXPECT_EQ(canvas.Pixels(8, 0), -1);
  EXPECT_EQ(canvas.Pixels(0, -1), -1);
}

TEST(Canvas, SystemColoursResolveThroughThePalette) {
  // Declared first, so it is destroyed last and the palette stays pinned for the whole life of the
  // canvas.
  testsupport::TPinnedPalette palette;
  QImage image(3, 1, QImage::Format_RGB32);
  TCanvas canvas(&image);
  canvas.SetPixel(0, 0, clBtnFace);
  canvas.Pen().SetColor(clBtnShadow);
  canvas.MoveTo(1, 0);
  canvas.LineTo(2, 0);
  canvas.Brush().SetColor(clHighlight);
  // Comes after the line, so column 2 holds the brush colour whatever the line did at its end
  // point.
  canvas.FillRect({2, 0, 3, 1});
  // Button is role 1 and Active is group 0, so red is 23, green 191 and blue 31: 0x001FBF17.
  EXPECT_EQ(static_cast<COLORREF>(canvas.Pixels(0, 0)), testsupport::FixedRoleColor(QPalette::Active, QPalette::Button));
  EXPECT_EQ(static_cast<COLORREF>(canvas.Pixels(1, 0)), testsupport::FixedRoleColor(QPalette::Active, QPalette::Dark));
  EXPECT_EQ(static_cast<COLORREF>(canvas.Pixels(2, 0)), testsupport::FixedRoleColor(QPalette::Active, QPalette::Highlight));
}

TEST(Canvas, EveryDrawingCallIsBracketedByTheNotices) {
  QImage image(8, 8, QImage::Format_RGB32);
  TCanvas canvas(&image);
  std::string log;
  canvas.OnChanging = [&](tesra::TObject* Sender) { log += Sender == &canvas ? '(' : '!'; };
  canvas.OnChange = [&](tesra::TObject* Sender) { log += Sender == &canvas ? ')' : '!'; };
  canvas.FillRect({0, 0, 2, 2});
  canvas.FrameRect({0, 0, 2, 2});
  canvas.LineTo(3, 3);
  canvas.Polyline({{0, 0}, {1, 1}});
  canvas.Polygon({{0, 0}, {1, 1}, {0, 1}});
  canvas.SetPixel(1, 1, clBlack);
  canvas.TextOut(0, 0, "b");
  // Seven calls give seven pairs. A drawing call that notified again from inside would show as
  // "(())", and a wrong sender as '!'.
  EXPECT_EQ(log, "()()()()()()()");
  // DrawText is the device's own call: whoever uses it brackets it.
  TRect r{0, 0, 8, 8};
  canvas.DrawText("a", r, DT_LEFT);
  canvas.GetPixel(1, 1);
  canvas.TextWidth("abc");
  EXPECT_EQ(log.size(), 14u);
}

TEST(Canvas, DrawsOnADeviceThatIsNotAnImage) {
  QPixmap pixmap(6, 4);
  pixmap.fill(QColor(0, 0, 0));
  {
    TCanvas canvas(&pixmap);
    EXPECT_FALSE(canvas.HasImage());
    canvas.Pen().SetColor(0x0000FF);
    canvas.MoveTo(0, 1);
    canvas.LineTo(6, 1);
    canvas.SetPixel(2, 3, 0x00FF00);
    // The pixel at (0, 1) has just been drawn, yet without an image there is nothing to read back,
    // so the answer is -1.
    EXPECT_EQ(canvas.Pixels(0, 1), -1);
  }
  const QImage image = pixmap.toImage();
  for (int x = 0; x < 6; ++x) EXPECT_EQ(image.pixel(x, 1), 0xFFFF0000u) << x;
  EXPECT_EQ(image.pixel(2, 3), 0xFF00FF00u);
  EXPECT_EQ(image.pixel(2, 2), 0xFF000000u);
}

// A widget that paints through a canvas made in its paint event.
class TPaintedWidget : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    // Qt lets a widget be painted only during its paint event, so the canvas must not outlive this
    // call.
    TCanvas canvas(this);
    canvas.Brush().SetColor(0x00FF0000); // blue
    canvas.FillRect({0, 0, width(), height()});
    canvas.Pen().SetColor(0x000000FF);
    canvas.Polyline({{1, 1}, {5, 1}, {5, 4}});
  }
};

TEST(Canvas, PaintsAWidgetInItsPaintEvent) {
  TPaintedWidget widget;
  widget.resize(8, 6);
  // grab renders the widget into a pixmap and runs paintEvent without the widget being shown.
  const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(8, 6));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      // The end point (5, 4) is not drawn, hence y < 4 in column 5.
      const bool onLine = (y == 1 && x >= 1 && x <= 5) || (x == 5 && y >= 1 && y < 4);
      EXPECT_EQ(image.pixel(x, y), onLine ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;
    }
}

TEST(Canvas, CopyRectAndDrawPlaceAnotherImagesPixels) {
  TBitmap source;
  source.SetWidth(4);
  source.SetHeight(3);
  source.Canvas()->Brush().SetColor(0x00000080);
  source.Canvas()->FillRect({0, 0, 4, 3});
  source.Canvas()->SetPixel(1, 1, 0x00008000);
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Background);
  {
    TCanvas canvas(&image);
    // The green source pixel (1, 1) lands at (6, 1).
    canvas.CopyRect({5, 0, 7, 2}, *source.Canvas(), {0, 0, 2, 2});
    // Draw uses the source's own size, 4 by 3, so it covers columns 0 to 3 and rows 3 to 5, with
    // the green pixel at (1, 4).
    canvas.Draw(0, 3, source);
  }
  const auto at = [&](int X, int Y) { return image.pixel(X, Y) & 0xFFFFFFu; };
  EXPECT_EQ(at(5, 0), 0x800000u);
  EXPECT_EQ(at(6, 1), 0x008000u);
  EXPECT_EQ(at(7, 1), Background & 0xFFFFFFu);
  EXPECT_EQ(at(1, 4), 0x008000u);
  EXPECT_EQ(at(3, 5), 0x800000u);
  EXPECT_EQ(at(4, 5), Background & 0xFFFFFFu);
  EXPECT_EQ(at(0, 2), Background & 0xFFFFFFu);
}

TEST(Canvas, ANullImageIgnoresDrawing) {
  QImage image;
  TCanvas canvas(&image);
  // A null QImage has no storage; each call must simply return, and reading gives -1 as for any
  // point outside.
  canvas.FillRect({0, 0, 5, 5});
  canvas.LineTo(4, 4);
  canvas.Polygon({{0, 0}, {3, 0}, {0, 3}});
  TRect r{0, 0, 10, 10};
  canvas.DrawText("x", r, DT_LEFT);
  EXPECT_EQ(canvas.Pixels(0, 0), -1);
}

} // namespace
} // namespace platform
