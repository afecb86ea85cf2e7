// The tool button's pixels in each state, against images the test paints
// from the look's own steps (outer ring by state, the face's rings and
// fill, then the content), with a pinned palette and a fixed font; and the
// glyph read from picture files keeping their format.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "controls/GDIEx.h"
#include "controls/XButtons.h"
#include "tests/platform/FixedPalette.h"

namespace {

using namespace controls;
using platform::clBtnShadow;
using platform::TCanvas;

// The parent's background: whatever the button leaves unpainted keeps it.
constexpr QRgb Background = 0xFF204060;
// The six colours of the test glyph; the last is the bottom-left one, so
// it is the transparent colour.
const QList<QRgb> GlyphColours{0xFF000000, 0xFF800000, 0xFF008000, 0xFFC0C0C0, 0xFF0000FF, 0xFFFF00FF};

// A 16 x 16 picture in six colours with a diagonal pattern.
QImage GlyphPicture() {
  QImage image(16, 16, QImage::Format_Indexed8);
  image.setColorTable(GlyphColours);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image.setPixel(x, y, static_cast<uint>((x + y) % 5));
  for (int x = 0; x < 4; ++x) image.setPixel(x, 15, 5);
  for (int y = 10; y < 16; ++y) image.setPixel(0, y, 5);
  return image;
}

// The picture as an 8-bit bitmap file with a palette of exactly its six
// colours, as the window's glyphs are stored (Qt would write it in 4 bits).
bool SaveIndexedBitmap(const QImage& Image, const QString& Path) {
  const int w = Image.width(), h = Image.height(), stride = (w + 3) / 4 * 4;
  const auto colours = static_cast<int>(Image.colorCount());
  const int offset = 14 + 40 + 4 * colours, size = offset + stride * h;
  QByteArray data;
  auto put16 = [&](int v) { data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  auto put32 = [&](int v) {
    put16(v & 0xFFFF);
    put16((v >> 16) & 0xFFFF);
  };
  data.append("BM");
  put32(size);
  put32(0);
  put32(offset);
  put32(40);
  put32(w);
  put32(h);
  put16(1);
  put16(8);
  put32(0);
  put32(stride * h);
  put32(2835);
  put32(2835);
  put32(colours);
  put32(colours);
  for (QRgb c : Image.colorTable())
    data.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
  for (int y = h - 1; y >= 0; --y) {
    data.append(reinterpret_cast<const char*>(Image.constScanLine(y)), w);
    data.append(QByteArray(stride - w, '\0'));
  }
  QFile file(Path);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QFont FixedFont() {
  QFont font(QString::fromUtf8(platform::DefaultFontName));
  font.setPixelSize(platform::DefaultFontPixelSize);
  return font;
}

class XToolBtnPaint : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    GlyphPath = Dir.filePath("save.bmp");
    ASSERT_TRUE(SaveIndexedBitmap(GlyphPicture(), GlyphPath));
    Window = std::make_unique<QWidget>();
    Window->setGeometry(100, 100, 200, 80);
    Button = new TXToolBtn(Window.get());
    Button->setGeometry(10, 10, 50, 21);
    Button->setFont(FixedFont());
    Button->SetCaption("Save");
    Button->SetColor(platform::clWhite);
    Button->SetDisplayMode(dmBoth);
    Button->SetRounding(3);
    Button->SetEdgeDistance(1);
    Button->SetSpacing(2);
    Button->SetGlyphSource(GlyphPath);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    QCursor::setPos(Window->mapToGlobal(QPoint(190, 70)));
    QCoreApplication::processEvents();
  }

  // What the button paints, on the background.
  QImage Painted() {
    QImage image(Button->size(), QImage::Format_RGB32);
    image.fill(Background);
    TCanvas canvas(&image);
    Button->PaintTo(canvas);
    canvas.Release();
    return image;
  }

  // The look computed step by step for State; Arrow: the arrow beside the
  // content, Combo: the arrow in its own zone at the right edge.
  QImage Expected(TXBtnState State, bool Arrow = false, bool Combo = false) {
    const int w = Button->width(), h = Button->height(), k = Button->Rounding();
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Background);
    TCanvas canvas(&image);
    const int e = Button->EdgeDistance();
    TRect r{e, e, w - e, h - e};
    const TPoint offset = State == xsPressed || State == xsLatched ? TPoint{1, 1} : TPoint{0, 0};
    switch (State) {
    case xsPressed: DrawRoundedFrame(canvas, r, clBtnShadow, clBtnShadow, k); break;
    case xsLatched: DrawRoundedFrame(canvas, r, ShadeColor(clBtnShadow, -32), ShadeColor(clBtnShadow, -32), k); break;
    case xsHot: DrawRoundedFrame(canvas, r, ShadeColor(clBtnShadow, 32), ShadeColor(clBtnShadow, 32), k); break;
    default: r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}; break;
    }
    TColor c = Button->Color();
    if (State == xsPressed || State == xsLatched || State == xsHot) {
      if (State == xsHot) c = MixColors(Button->BgColor(), Button->Color(), 159);
      TRect r2 = r;
      if (State == xsHot)
        DrawRoundedFrame(canvas, r2, ShadeColor(c, 16), ShadeColor(c, -8), k - 1);
      else
        DrawRoundedFrame(canvas, r2, ShadeColor(c, -48), c, k - 1);
      for (int radius = k - 2; radius >= 1; --radius) DrawRoundedFrame(canvas, r2, c, c, radius);
      canvas.Brush().SetColor(c);
      canvas.FillRect(r2);
    }
    if (State == xsDisabled) c = Button->BgColor();
    canvas.Font().AssignQFont(FixedFont());
    canvas.Font().SetColor(Button->FontColor());
    TButtonGlyph glyph;
    glyph.SetGlyph(&Button->Glyph());
    glyph.PaintContent(canvas, r, offset, true, true, "Save", false, taCenter, blGlyphLeft, -1, 2, Arrow, State,
                       ShadeColor(c, 64), ShadeColor(c, -64));
    if (Combo) glyph.DrawDropArrow(canvas, w - 13, h / 2 - 1, State);
    canvas.Release();
    return image;
  }

  QTemporaryDir Dir;
  QString GlyphPath;
  testsupport::TPinnedPalette Pin;
  std::unique_ptr<QWidget> Window;
  TXToolBtn* Button = nullptr;
};

// The first pixel where two images differ, for the failure message.
std::string FirstDifference(const QImage& A, const QImage& B) {
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x)
      if (A.pixel(x, y) != B.pixel(x, y))
        return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
               QString::number(A.pixel(x, y), 16).toStdString() + " vs " +
               QString::number(B.pixel(x, y), 16).toStdString();
  return "none";
}

TEST_F(XToolBtnPaint, EveryStateMatchesItsComputedLook) {
  struct Case {
    TXBtnState State;
    std::function<void(TXToolBtn*)> Reach;
  };
  const Case cases[] = {
      {xsNormal, [](TXToolBtn*) {}},
      {xsHot,
       [](TXToolBtn* b) {
         QTest::mouseMove(b, {5, 5});
       }},
      {xsPressed,
       [](TXToolBtn* b) {
         QTest::mousePress(b, Qt::LeftButton, {}, {5, 5});
       }},
      {xsLatched,
       [](TXToolBtn* b) {
         b->SetGroupIndex(1);
         b->SetDown(true);
       }},
      {xsDisabled, [](TXToolBtn* b) { b->setEnabled(false); }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.Reach(Button);
    ASSERT_EQ(Button->State(), c.State);
    const QImage painted = Painted(), expected = Expected(c.State);
    EXPECT_TRUE(painted == expected) << "state " << c.State << ", first difference "
                                     << FirstDifference(painted, expected);
    if (c.State == xsPressed) QTest::mouseRelease(Button, Qt::LeftButton, {}, {5, 5});
  }
}

TEST_F(XToolBtnPaint, DropdownArrowBesideTheContentOrInItsOwnZone) {
  struct Case {
    bool Combo;
    bool Arrow;
    bool Disabled;
  };
  const Case cases[] = {{false, true, false}, {false, false, false}, {true, true, false}, {true, false, true}};
  for (const Case& c : cases) {
    SetUp();
    Button->resize(70, 21);
    Button->SetDropdownAlways(true);
    Button->SetDropdownArrow(c.Arrow);
    Button->SetDropdownCombo(c.Combo);
    Button->resize(70, 21);
    if (c.Disabled) Button->setEnabled(false);
    const TXBtnState state = c.Disabled ? xsDisabled : xsNormal;
    const QImage painted = Painted(), expected = Expected(state, c.Arrow && !c.Combo, c.Combo);
    EXPECT_TRUE(painted == expected) << "combo " << c.Combo << " arrow " << c.Arrow << ", first difference "
                                     << FirstDifference(painted, expected);
  }
}

TEST_F(XToolBtnPaint, HotRingsOnFiftyByTwentyOneAtTheirPlaces) {
  // Text only, so that the face's edges are clear of the picture.
  Button->SetDisplayMode(dmTextOnly);
  QTest::mouseMove(Button, {5, 5});
  ASSERT_EQ(Button->State(), xsHot);
  const QImage image = Painted();
  auto at = [&](int x, int y) {
    return static_cast<TColor>(platform::ColorToRGB(platform::QColorToColor(QColor(image.pixel(x, y)))));
  };
  const TColor outer = ShadeColor(clBtnShadow, 32);
  const TColor face = MixColors(Button->BgColor(), platform::clWhite, 159);
  // The empty border and the corner of the radius-3 ring keep the background.
  EXPECT_EQ(image.pixel(0, 0), Background);
  EXPECT_EQ(image.pixel(49, 20), Background);
  EXPECT_EQ(image.pixel(1, 1), Background);
  // The outer ring's straight runs, top and bottom.
  EXPECT_EQ(at(4, 1), outer);
  EXPECT_EQ(at(45, 19), outer);
  EXPECT_EQ(at(1, 10), outer);
  // The face ring (radius 2) and the fill, where no content lies.
  EXPECT_EQ(at(10, 2), ShadeColor(face, 16));
  EXPECT_EQ(at(10, 18), ShadeColor(face, -8));
  EXPECT_EQ(at(4, 4), face);
}

TEST_F(XToolBtnPaint, PaintEventDrawsWhatPaintToDraws) {
  QTest::mouseMove(Button, {5, 5});
  QImage rendered(Button->size(), QImage::Format_RGB32);
  rendered.fill(Background);
  Button->render(&rendered, QPoint(), QRegion(), QWidget::RenderFlags());
  const QImage painted = Painted();
  EXPECT_TRUE(rendered == painted) << FirstDifference(rendered, painted);
}

TEST(XButtonGlyphFile, PicturesKeepTheirFormatAndPalette) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString indexed = dir.filePath("save.bmp"), rgb = dir.filePath("copy.bmp");
  ASSERT_TRUE(SaveIndexedBitmap(GlyphPicture(), indexed));
  ASSERT_TRUE(GlyphPicture().convertToFormat(QImage::Format_RGB888).save(rgb, "BMP"));
  TXToolBtn b;
  b.setProperty("Glyph", indexed);
  EXPECT_EQ(b.GlyphSource(), indexed);
  EXPECT_EQ(int(b.Glyph().PixelFormat()), int(platform::pf8bit));
  EXPECT_EQ(b.Glyph().Width(), 16);
  EXPECT_EQ(b.Glyph().Height(), 16);
  EXPECT_EQ(b.GlyphPalette(), GlyphColours);
  EXPECT_EQ(b.NumGlyphs(), 1);
  // The transparent colour is the bottom-left pixel's.
  EXPECT_EQ(b.ButtonGlyph().TransparentColor(), 0xFF00FF);
  b.SetGlyphSource(rgb);
  EXPECT_EQ(int(b.Glyph().PixelFormat()), int(platform::pf24bit));
  EXPECT_TRUE(b.GlyphPalette().isEmpty());
  EXPECT_EQ(b.Glyph().Image().pixel(1, 0), GlyphColours[1]);
  // A path that cannot be read leaves no glyph.
  b.SetGlyphSource(dir.filePath("missing.bmp"));
  EXPECT_EQ(b.Glyph().Width(), 0);
  b.SetGlyphSource("");
  EXPECT_EQ(b.Glyph().Width(), 0);
}

} // namespace
